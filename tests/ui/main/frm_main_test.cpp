// The main window end to end: real widgets, a real sample folder with Cyrillic names, the
// real Letters.txt format, and the dialogs answered from a script.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "core/int16.h"
#include "fs/drives.h"
#include "tests/ui/main/main_window_fixture.h"
#include "ui/controls/qt_text.h"

namespace korvane::testing {
namespace {

const QColor kRed(255, 0, 0);

// Counts the Show events a widget receives.
class ShowCounter : public QObject {
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
        }
        return false;
    }
};

QPushButton* button(frmMain& w, const char* name) {
    return w.findChild<QPushButton*>(QLatin1String(name));
}

QColor buttonText(const frmMain& w) {
    return w.palette().color(QPalette::ButtonText);
}

TEST_F(MainWindowTest, noLettersFile_showsTheTableFileMessage_andTheWindowIsNeverShown) {
    frmMain& w = makeWindow();
    ShowCounter counter;
    w.installEventFilter(&counter);
    QSignalSpy finished(&w, &QDialog::finished);
    dialogs_.answerMessage(MessageAnswer::Ok);

    EXPECT_FALSE(w.load());

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    const ShownBox& box = dialogs_.shown()[0];
    // The program's folder can be written, so that is where the table was looked for first.
    const QString head = QStringLiteral("Error of file \"%1\": ")
                             .arg(QString::fromStdString(programFolder_.file("Letters.txt")));
    EXPECT_TRUE(box.text.startsWith(head)) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(QStringLiteral("\r\nProgram terminated.")));
    EXPECT_GT(box.text.size(), (head + QStringLiteral("\r\nProgram terminated.")).size());
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(counter.shows, 0);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ListTrans().count(), 0);
}

TEST_F(MainWindowTest, aShortLettersFile_isReportedTheSameWay) {
    programFolder_.write("Letters.txt", "\xb8, yo\r\n\xe0, a\r\n");
    frmMain& w = makeWindow();
    dialogs_.answerMessage(MessageAnswer::Ok);
    EXPECT_FALSE(w.load());
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_TRUE(dialogs_.shown()[0].text.startsWith(
        QStringLiteral("Error of file \"%1\": ")
            .arg(QString::fromStdString(programFolder_.file("Letters.txt")))));
}

// A folder of every kind of name: only the files whose names hold Russian letters are
// candidates, hidden ones and a Windows-1251 one included, sub-folders never.
TEST_F(MainWindowTest, startUp_listsExactlyTheCandidates_pairedCheckedRowZeroCurrent) {
    folder_.write("Жук.txt", "1");
    folder_.write("plain.txt", "2");
    folder_.write(".скрытый", "3");
    folder_.write("Отчёт 15.doc", "4");
    folder_.write("README", "5");
    folder_.write("\xcc\xfb\xf8\xfc.doc", "6");  // "Мышь.doc" in Windows-1251: not valid UTF-8
    folder_.makeFolder("Папка");
    folder_.write("Папка/Внутри.txt", "7");

    frmMain& w = startWindow();

    const std::map<QString, QString> expected{
        {QStringLiteral("Жук.txt"), QStringLiteral("Zhuk.txt")},
        {QStringLiteral(".скрытый"), QStringLiteral(".skrytyy")},
        {QStringLiteral("Отчёт 15.doc"), QStringLiteral("Otchyot 15.doc")},
        {QStringLiteral("Мышь.doc"), QStringLiteral("Mysh.doc")},
    };
    ASSERT_EQ(w.ListRus().count(), 4);
    ASSERT_EQ(w.ListTrans().count(), 4);
    for (int i = 0; i < 4; ++i) {
        const QString original = w.ListRus().text(i);
        ASSERT_TRUE(expected.count(original)) << original.toStdString();
        EXPECT_EQ(w.ListTrans().text(i), expected.at(original)) << "row " << i << " is not paired";
        EXPECT_TRUE(w.ListTrans().checked(i));
        if (original == QStringLiteral("Мышь.doc")) {
            EXPECT_EQ(w.ListRus().raw(i), "\xcc\xfb\xf8\xfc.doc");  // the original bytes, for the rename
        }
    }
    // The rows follow the file list's order: no gaps where the non-candidates stood.
    QStringList candidatesInFileOrder;
    for (int i = 0; i < w.File1().count(); ++i) {
        const QString text = toQString(w.File1().name(i).text);
        if (expected.count(text)) {
            candidatesInFileOrder << text;
        }
    }
    EXPECT_EQ(rusRows(), candidatesInFileOrder);
    EXPECT_EQ(w.ListTrans().currentRow(), 0);
    EXPECT_EQ(w.ListTrans().checkedCount(), 4);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("4 files with russian letters"));
    EXPECT_EQ(w.Label1().textColor(), buttonText(w));
    EXPECT_EQ(w.Dir1().path(), folder_.path());
    EXPECT_EQ(w.File1().path(), folder_.path());
}

TEST_F(MainWindowTest, noCandidates_countsZeroInPureRed_withNoCurrentRow) {
    folder_.write("plain.txt", "");
    folder_.makeFolder("Папка");  // a Cyrillic sub-folder is not a candidate
    frmMain& w = startWindow();
    EXPECT_EQ(w.ListTrans().count(), 0);
    EXPECT_EQ(w.ListRus().count(), 0);
    EXPECT_EQ(w.ListTrans().currentRow(), -1);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("0 files with russian letters"));
    EXPECT_EQ(w.Label1().textColor(), kRed);
}

TEST_F(MainWindowTest, oneCandidate_countsOneInTheButtonTextColour) {
    folder_.write("Я", "");
    frmMain& w = startWindow();
    EXPECT_EQ(w.Label1().text(), QStringLiteral("1 files with russian letters"));
    EXPECT_EQ(w.Label1().textColor(), buttonText(w));
    EXPECT_EQ(transRows(), QStringList{QStringLiteral("Ya")});
}

TEST_F(MainWindowTest, selectNoneClearsEveryMark_selectAllSetsThemAgain_rowZeroCurrent) {
    for (const char* name : {"а1", "б2", "в3"}) {
        folder_.write(name, "");
    }
    frmMain& w = startWindow();
    w.ListTrans().setCurrentRow(2);
    button(w, "cmdNone")->click();
    EXPECT_EQ(w.ListTrans().checkedCount(), 0);
    EXPECT_EQ(w.ListTrans().currentRow(), 0);
    w.ListTrans().setCurrentRow(1);
    button(w, "cmdAll")->click();
    EXPECT_EQ(w.ListTrans().checkedCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w.ListTrans().checked(i));
    }
    EXPECT_EQ(w.ListTrans().currentRow(), 0);
    EXPECT_FALSE(w.ListTrans().isHidden());
}

TEST_F(MainWindowTest, selectAllAndNone_onEmptyLists_changeNothing) {
    frmMain& w = startWindow();
    button(w, "cmdNone")->click();
    button(w, "cmdAll")->click();
    EXPECT_EQ(w.ListTrans().count(), 0);
    EXPECT_EQ(w.ListTrans().currentRow(), -1);
}

struct EditCase {
    const char* label;
    QString answer;
    QString rowAfter;
};

void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.label;
}

class MainWindowEdit : public MainWindowTest, public ::testing::WithParamInterface<EditCase> {};

// The answer replaces the proposal exactly as typed; an empty answer (Cancel, or a cleared
// field) leaves the row as it was. The mark and the original name never change.
TEST_P(MainWindowEdit, editTheCurrentRow) {
    folder_.write("Жук.txt", "");
    frmMain& w = startWindow();
    dialogs_.answerInput(GetParam().answer);
    button(w, "cmdEdit")->click();

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, QStringLiteral("Original name:\r\n\r\nЖук.txt"));
    EXPECT_EQ(dialogs_.shown()[0].defaultText, QStringLiteral("Zhuk.txt"));
    EXPECT_EQ(w.ListTrans().text(0), GetParam().rowAfter);
    EXPECT_EQ(w.ListRus().text(0), QStringLiteral("Жук.txt"));
    EXPECT_TRUE(w.ListTrans().checked(0));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MainWindowEdit,
    ::testing::Values(EditCase{"ok", QStringLiteral("Beetle.txt"), QStringLiteral("Beetle.txt")},
                      EditCase{"cancelOrEmpty", QString(), QStringLiteral("Zhuk.txt")},
                      EditCase{"spacesKept", QStringLiteral("  a b  "), QStringLiteral("  a b  ")},
                      EditCase{"notTransliterated", QStringLiteral("Жук 2"), QStringLiteral("Жук 2")}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.label); });

TEST_F(MainWindowTest, edit_withNoCurrentRow_showsNoBox) {
    frmMain& w = startWindow();
    button(w, "cmdEdit")->click();  // an input box here would fail as unscripted
    EXPECT_TRUE(dialogs_.shown().empty());
}

TEST_F(MainWindowTest, doubleClickOnAProposal_editsThatRow) {
    folder_.write("а.txt", "");
    folder_.write("б.txt", "");
    frmMain& w = startWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    CheckList& list = w.ListTrans();
    const QPoint second = list.visualRect(list.model()->index(1, 0)).center() + QPoint(40, 0);
    dialogs_.answerInput(QStringLiteral("second.txt"));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(transRows(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("second.txt")}));
}

TEST_F(MainWindowTest, refresh_showsTheFolderAsOtherProgramsLeftIt_andDropsEdits) {
    folder_.write("старый.txt", "");
    folder_.write("другой.txt", "");
    frmMain& w = startWindow();
    dialogs_.answerInput(QStringLiteral("edited"));
    button(w, "cmdEdit")->click();
    button(w, "cmdNone")->click();

    std::filesystem::rename(folder_.file("старый.txt"), folder_.file("новый.txt"));
    folder_.write("ещё.txt", "");
    button(w, "cmdRefresh")->click();

    QStringList rus = rusRows();
    rus.sort();
    EXPECT_EQ(rus, (QStringList{QStringLiteral("другой.txt"), QStringLiteral("ещё.txt"),
                                QStringLiteral("новый.txt")}));
    EXPECT_FALSE(transRows().contains(QStringLiteral("edited")));
    EXPECT_EQ(w.ListTrans().checkedCount(), 3);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("3 files with russian letters"));
}

TEST_F(MainWindowTest, openingASubfolder_listsItsCandidatesAtOnce) {
    folder_.write("верх.txt", "");
    folder_.makeFolder("Папка");
    folder_.write("Папка/низ.txt", "");
    folder_.write("Папка/тоже.txt", "");
    frmMain& w = startWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    FolderList& dir = w.Dir1();
    QTreeWidgetItem* sub =
        dir.findItems(QStringLiteral("Папка"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(sub, nullptr);
    dir.setCurrentItem(sub);
    dir.setFocus();
    QTest::keyClick(&dir, Qt::Key_Return);

    EXPECT_EQ(w.Dir1().path(), folder_.file("Папка"));
    EXPECT_EQ(w.File1().path(), folder_.file("Папка"));
    QStringList trans = transRows();
    trans.sort();
    EXPECT_EQ(trans, (QStringList{QStringLiteral("niz.txt"), QStringLiteral("tozhe.txt")}));
    EXPECT_EQ(w.ListTrans().checkedCount(), 2);
    EXPECT_EQ(w.ListTrans().currentRow(), 0);
}

// Failures the window has no step for (a folder removed by another program) are shown as a
// message, never let out of an event handler, where they would end the program.
TEST_F(MainWindowTest, refreshAfterTheFolderWasRemoved_showsTheFailure_andTheProgramGoesOn) {
    folder_.makeFolder("Папка");
    folder_.write("Папка/файл", "");
    frmMain& w = startWindow();
    w.Dir1().setPath(folder_.file("Папка"));
    std::filesystem::remove_all(folder_.file("Папка"));
    dialogs_.answerMessage(MessageAnswer::Ok);
    button(w, "cmdRefresh")->click();
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_TRUE(dialogs_.shown()[0].text.startsWith(QStringLiteral("Error 2: ")))
        << dialogs_.shown()[0].text.toStdString();
    EXPECT_EQ(dialogs_.shown()[0].icon, MessageIcon::Critical);
}

TEST_F(MainWindowTest, openingAFolderThatWasRemoved_showsTheFailure_andKeepsTheLists) {
    folder_.write("остаюсь.txt", "");
    folder_.makeFolder("Папка");
    frmMain& w = startWindow();
    std::filesystem::remove(folder_.file("Папка"));
    FolderList& dir = w.Dir1();
    dir.setCurrentItem(
        dir.findItems(QStringLiteral("Папка"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
    dialogs_.answerMessage(MessageAnswer::Ok);
    QTest::keyClick(&dir, Qt::Key_Return);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_TRUE(dialogs_.shown()[0].text.startsWith(QStringLiteral("Error 2: ")));
    EXPECT_EQ(w.Dir1().path(), folder_.path());
    EXPECT_EQ(transRows(), QStringList{QStringLiteral("ostayus.txt")});
}

// A drive that is listed but cannot be opened, as a removed medium or a mount the user may
// not read. Root reads every folder, so the pick runs with the effective user "nobody" on a
// real folder with no permissions; the drive list is told of that folder as a drive.
TEST_F(MainWindowTest, aDriveThatCannotBeReached_saysDriveError_andFallsBackToTheFolderShown) {
    folder_.write("здесь.txt", "");
    folder_.makeFolder("usb");
    const std::string usb = folder_.file("usb");
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(usb.c_str(), 0), 0);

    frmMain& w = startWindow([usb] {
        std::vector<std::string> drives = systemDrives();
        drives.push_back(usb);
        return drives;
    });
    const std::string homeDrive = w.Drive1().drive();
    ASSERT_NE(homeDrive, usb);

    if (::geteuid() != 0 || ::seteuid(65534) != 0) {
        GTEST_SKIP() << "needs root to switch to an unprivileged user for the unreachable drive";
    }
    struct RestoreRoot {
        ~RestoreRoot() { EXPECT_EQ(::seteuid(0), 0); }
    } restore;
    if (::faccessat(AT_FDCWD, usb.c_str(), R_OK | X_OK, AT_EACCESS) == 0) {
        GTEST_SKIP()
            << "the unprivileged user can still read the folder; cannot make an unreachable drive here";
    }

    dialogs_.answerMessage(MessageAnswer::Ok);
    DriveList& drives = w.Drive1();
    const int index = drives.findText(QString::fromStdString(usb));
    ASSERT_GE(index, 0);
    drives.setCurrentIndex(index);
    emit drives.activated(index);  // the user's pick

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, QStringLiteral("Drive error"));
    EXPECT_EQ(dialogs_.shown()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(dialogs_.shown()[0].icon, MessageIcon::None);
    EXPECT_EQ(w.Drive1().drive(), homeDrive);
    EXPECT_EQ(w.Dir1().path(), currentFolderOf(homeDrive));
    EXPECT_EQ(transRows(), QStringList{QStringLiteral("zdes.txt")});
}

TEST_F(MainWindowTest, esc_closesTheWindow_andEndsTheProgram) {
    frmMain& w = startWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSignalSpy finished(&w, &QDialog::finished);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(finished.count(), 1);  // the program's main() quits on this
}

TEST_F(MainWindowTest, exit_closesTheWindow) {
    frmMain& w = startWindow();
    w.show();
    QSignalSpy finished(&w, &QDialog::finished);
    button(w, "cmdExit")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(MainWindowTest, enter_pressesGo_unlessAnotherButtonHasTheFocus) {
    folder_.write("я.txt", "");
    frmMain& w = startWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSignalSpy go(button(w, "cmdGo"), &QPushButton::clicked);
    QSignalSpy refresh(button(w, "cmdRefresh"), &QPushButton::clicked);

    w.ListTrans().setFocus();
    QTest::keyClick(&w.ListTrans(), Qt::Key_Return);
    EXPECT_EQ(go.count(), 1);

    button(w, "cmdRefresh")->setFocus();
    QTest::keyClick(button(w, "cmdRefresh"), Qt::Key_Return);
    EXPECT_EQ(go.count(), 1);
    EXPECT_EQ(refresh.count(), 1);
}

// More candidates than a list holds: the first 32767 are listed and the user is told how
// many were left out. Nothing may overflow on the way (the row count is 16-bit).
TEST_F(MainWindowTest, moreCandidatesThanTheListsHold_takesTheFirst32767_andSaysHowManyAreLeftOut) {
    const int files = kMaxRows + 3;
    for (int i = 0; i < files; ++i) {
        const std::string name = folder_.file("ф" + std::to_string(i));
        const int fd = ::creat(name.c_str(), 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    dialogs_.answerMessage(MessageAnswer::Ok);
    frmMain& w = startWindow();
    EXPECT_EQ(w.ListRus().count(), kMaxRows);
    EXPECT_EQ(w.ListTrans().count(), kMaxRows);
    EXPECT_EQ(w.ListTrans().checkedCount(), kMaxRows);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("32767 files with russian letters"));
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_TRUE(dialogs_.shown()[0].text.contains(QStringLiteral("32770")))
        << dialogs_.shown()[0].text.toStdString();
    EXPECT_TRUE(dialogs_.shown()[0].text.contains(QStringLiteral("3 are left out")));
    EXPECT_EQ(dialogs_.shown()[0].icon, MessageIcon::None);
    // The rows listed are the first candidates in the file list's order.
    EXPECT_EQ(w.ListRus().text(kMaxRows - 1), toQString(w.File1().name(kMaxRows - 1).text));
}

}  // namespace
}  // namespace korvane::testing
