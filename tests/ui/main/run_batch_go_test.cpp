// Go! end to end: the real main window and progress window over a real folder with Cyrillic
// names, the real file operations, and the question answered from a script.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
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

// A temporary that a copy killed in another program left after the folder was listed is
// taken away by the folder's re-read that ends the run, in either mode, and never shown.
TEST_F(GoTest, aTemporaryAKilledCopyLeftSinceTheListing_isGoneOnceTheRunEnds) {
    frmMain& w = startWindow();
    w.show();
    for (const int copy : {0, 1}) {
        SCOPED_TRACE(copy);
        folder_.write(copy == 0 ? "Жук.txt" : "Щука.txt", "x");
        w.cmdRefresh_Click();
        folder_.write(".korvane-abandoned123.tmp", "half a copy");
        w.chkCopy().setValue(copy);

        pressGo(w);

        const std::vector<std::string> left = folder_.entries();
        EXPECT_EQ(std::count(left.begin(), left.end(), ".korvane-abandoned123.tmp"), 0);
        EXPECT_EQ(std::count(left.begin(), left.end(), copy == 0 ? "Zhuk.txt" : "Shchuka.txt"), 1);
        EXPECT_TRUE(dialogs_.shown().empty());
    }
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

// Stop during a copy of many files: the run ends after the file in hand, as Abort ends it,
// and Undo then removes exactly the copies made. The user's input reaches the run only
// through the progress window: Esc sent to the hidden main window at the same moment (which
// would close it) is dropped. Esc is pressed at the run's first look at the input, after
// row 0, so exactly one copy is made; Stop at a later look, once the bar has moved, so the
// run is seen to look more than once.
struct StopCase {
    const char* name;
    bool escape;  // Esc on the progress window, else a click on Stop
};

class StopTest : public MainWindowTest, public ::testing::WithParamInterface<StopCase> {};

// Counts the key presses that reach a widget.
class KeyPresses : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::KeyPress ? 1 : 0;
        return false;
    }
};

TEST_P(StopTest, endsTheRunAfterTheFileInHand_andUndoRemovesExactlyTheCopiesMade) {
    constexpr int kFiles = 3000;
    std::vector<std::string> originals;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Файл %04d.txt", i);
        originals.emplace_back(name);
        folder_.write(name, std::to_string(i));
    }
    frmMain& w = startWindow();
    w.show();
    w.chkCopy().setValue(1);

    // Timers run only while the run lets events in; this one acts as the user.
    bool pressed = false;
    double pressedAt = -1;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        frmStatus* status = visibleProgress();
        if (pressed || status == nullptr || (!GetParam().escape && status->Progress() == 0.0)) {
            return;
        }
        pressed = true;
        pressedAt = status->Progress();
        QTest::keyClick(&w, Qt::Key_Escape);
        if (GetParam().escape) {
            QTest::keyClick(status, Qt::Key_Escape);
        } else {
            QTest::mouseClick(status->findChild<QPushButton*>(QStringLiteral("cmdStop")), Qt::LeftButton);
        }
    });
    KeyPresses mainKeys;
    w.installEventFilter(&mainKeys);
    int finished = 0;
    QObject::connect(&w, &QDialog::finished, [&] { ++finished; });
    user.start();
    pressGo(w);
    user.stop();
    w.removeEventFilter(&mainKeys);

    ASSERT_TRUE(pressed) << "the run never let the user's input in";
    EXPECT_EQ(mainKeys.count, 0) << "the main window's Esc was not dropped";
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(visibleProgress(), nullptr);
    std::vector<std::string> copies;
    for (const std::string& e : folder_.entries()) {
        if (e.rfind("Fayl ", 0) == 0) {
            copies.push_back(e);
        }
    }
    const int made = static_cast<int>(copies.size());
    if (GetParam().escape) {
        EXPECT_EQ(made, 1);
    } else {
        EXPECT_GT(made, 1);
        EXPECT_GE(made, static_cast<int>(pressedAt * kFiles)) << "the rows before the stop were all done";
    }
    ASSERT_LT(made, kFiles) << "the run went on to its end";
    for (int i = 0; i < made; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Fayl %04d.txt", i);
        EXPECT_EQ(copies[static_cast<std::size_t>(i)], name) << "the rows are done in order, none skipped";
    }
    EXPECT_TRUE(dialogs_.shown().empty()) << "a stop asks nothing";
    EXPECT_EQ(w.ListRus().count(), kFiles) << "the lists show the folder as it now is";

    dialogs_.answerMessage(MessageAnswer::Yes);
    w.findChild<QPushButton*>(QStringLiteral("cmdUndo"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, QStringLiteral("Undo the last run: 0 renamed, %1 copied?").arg(made));
    EXPECT_EQ(folder_.entries(), originals);
}

INSTANTIATE_TEST_SUITE_P(, StopTest,
                         ::testing::Values(StopCase{"escape", true}, StopCase{"stopButton", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane::testing
