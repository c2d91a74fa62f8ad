// Go! end to end: the real main window and progress window over a real folder with Cyrillic
// names, the real file operations, and the question answered from a script.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/ui/main/main_window_fixture.h"
#include "ui/progress/frm_status.h"

namespace korvane::testing {
namespace {

void pressGo(frmMain& w) {
    w.findChild<QPushButton*>(QStringLiteral("cmdGo"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The progress window while it is shown, else null.
frmStatus* visibleProgress() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* status = qobject_cast<frmStatus*>(top); status != nullptr && status->isVisible()) {
            return status;
        }
    }
    return nullptr;
}

class GoTest : public MainWindowTest {};

TEST_F(GoTest, renamesTheCheckedFiles_andRebuildsTheListsFromTheFolder) {
    folder_.write("Жук.txt", "beetle");
    folder_.write("\xD1\xEE\xE2\xE0.jpg", "owl");  // "Сова.jpg" in Windows-1251 bytes
    folder_.write("Ёлка.png", "tree");
    folder_.write("plain.txt", "plain");
    frmMain& w = startWindow();
    w.show();
    ASSERT_EQ(rusRows(), (QStringList{"Ёлка.png", "Жук.txt", "Сова.jpg"}));
    w.ListTrans().setChecked(0, false);  // Ёлка.png keeps its name

    pressGo(w);

    EXPECT_EQ(folder_.entries(), (std::vector<std::string>{"Sova.jpg", "Zhuk.txt", "plain.txt", "Ёлка.png"}));
    EXPECT_EQ(folder_.read("Zhuk.txt"), "beetle");
    EXPECT_EQ(folder_.read("Sova.jpg"), "owl");
    // The lists show the folder as it now is, every row checked again.
    EXPECT_EQ(rusRows(), (QStringList{"Ёлка.png"}));
    EXPECT_TRUE(w.ListTrans().checked(0));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(visibleProgress(), nullptr);
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(GoTest, copyMode_leavesEveryOriginalByteIdentical) {
    const std::string bytes("\0\xff\r\n binary", 11);
    folder_.write("Отчёт.doc", bytes);
    folder_.write("Щука.txt", "pike");
    frmMain& w = startWindow();
    w.show();
    w.chkCopy().setValue(1);

    pressGo(w);

    EXPECT_EQ(folder_.entries(),
              (std::vector<std::string>{"Otchyot.doc", "Shchuka.txt", "Отчёт.doc", "Щука.txt"}));
    EXPECT_EQ(folder_.read("Отчёт.doc"), bytes);
    EXPECT_EQ(folder_.read("Otchyot.doc"), bytes);
    EXPECT_EQ(folder_.read("Щука.txt"), "pike");
    EXPECT_EQ(folder_.read("Shchuka.txt"), "pike");
    EXPECT_EQ(rusRows(), (QStringList{"Отчёт.doc", "Щука.txt"}));
}

// A proposed name that already exists is never overwritten: the question appears, over the
// progress window showing where the run stands, and Ignore keeps both files intact.
TEST_F(GoTest, aProposedNameThatExists_asksAndIgnoreKeepsBothFiles) {
    folder_.write("Жук.txt", "beetle");
    folder_.write("Zhuk.txt", "already here");
    folder_.write("Юла.txt", "top");
    frmMain& w = startWindow();
    w.show();
    QString titleDuringQuestion;
    dialogs_.answerMessage([&](const ShownBox&) {
        if (frmStatus* status = visibleProgress()) {
            titleDuringQuestion = status->Title();
        }
        return MessageAnswer::Ignore;
    });

    pressGo(w);

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    const ShownBox& box = dialogs_.shown()[0];
    EXPECT_EQ(box.text, QStringLiteral("Error %1: %2\r\n\r\nRename\r\nЖук.txt\r\nto\r\nZhuk.txt")
                            .arg(EEXIST)
                            .arg(QString::fromUtf8(std::strerror(EEXIST))));
    EXPECT_EQ(box.buttons, MessageButtons::AbortRetryIgnore);
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(titleDuringQuestion, QStringLiteral("Rename 0 files of 2"));

    EXPECT_EQ(folder_.read("Жук.txt"), "beetle");
    EXPECT_EQ(folder_.read("Zhuk.txt"), "already here");
    EXPECT_EQ(folder_.read("Yula.txt"), "top") << "the run goes on after Ignore";
    EXPECT_EQ(rusRows(), (QStringList{"Жук.txt"}));
}

TEST_F(GoTest, abort_stopsTheRunAndBringsTheWindowBack) {
    folder_.write("Жук.txt", "beetle");
    folder_.write("Zhuk.txt", "already here");
    folder_.write("Юла.txt", "top");
    frmMain& w = startWindow();
    w.show();
    dialogs_.answerMessage(MessageAnswer::Abort);

    pressGo(w);

    EXPECT_FALSE(folder_.exists("Yula.txt")) << "rows after the failing one are not treated";
    EXPECT_EQ(rusRows(), (QStringList{"Жук.txt", "Юла.txt"}));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(visibleProgress(), nullptr);
}

// The folder vanishes while the question is open (another program removed it): the end
// actions cannot re-read it, and the user is told so with the main window back.
TEST_F(GoTest, folderRemovedDuringTheQuestion_isReportedWithTheWindowBack) {
    const std::string sub = folder_.file("Папка");
    folder_.makeFolder("Папка");
    frmMain& w = startWindow();
    w.show();
    w.Dir1().setPath(sub);
    {
        std::ofstream(sub + "/Жук.txt") << "beetle";
        std::ofstream(sub + "/Zhuk.txt") << "already here";
    }
    w.findChild<QPushButton*>(QStringLiteral("cmdRefresh"))->click();
    ASSERT_EQ(rusRows(), (QStringList{"Жук.txt"}));
    dialogs_.answerMessage([&](const ShownBox&) {
        std::filesystem::remove_all(sub);
        return MessageAnswer::Abort;
    });
    dialogs_.answerMessage(MessageAnswer::Ok);

    pressGo(w);

    ASSERT_EQ(dialogs_.shown().size(), 2u);
    EXPECT_EQ(dialogs_.shown()[1].text,
              QStringLiteral("Error %1: %2").arg(ENOENT).arg(QString::fromUtf8(std::strerror(ENOENT))));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(visibleProgress(), nullptr);
}

}  // namespace
}  // namespace korvane::testing
