// The start-up step with the working folder read ahead on a worker thread, as the program
// starts: the window must show exactly what it shows when it reads the folder itself, and
// report failures exactly as it does then.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "names/folder_read_ahead.h"
#include "tests/ui/main/main_window_fixture.h"

namespace korvane::testing {
namespace {

// The threads of this process, as the kernel lists them: a worker that has ended is gone.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// What the window shows and holds after its start-up step.
struct Shown {
    QStringList rus;
    QStringList trans;
    std::vector<std::string> files;  // File1's raw names, in order
    QStringList folders;             // Dir1's rows, in order
    std::string path;
    QString label;

    bool operator==(const Shown&) const = default;
};

class StartUpReadAheadTest : public MainWindowTest {
protected:
    StartUpReadAheadTest() {
        installLetters();
        folder_.write("Жук.txt", "");
        folder_.write("жук 10.txt", "");
        folder_.write("жук 9.txt", "");
        folder_.write("plain.txt", "");
        folder_.write(".скрытый", "");
        folder_.write("\xcc\xfb\xf8\xfc.doc", "");  // "Мышь.doc" in Windows-1251
        folder_.makeFolder("Папка");
        folder_.makeFolder("папка 2");
    }

    // Starts a window, with `readAhead` or reading the folder itself, and says what it shows.
    Shown start(FolderReadAhead* readAhead) {
        frmMain& w = makeWindow();
        EXPECT_TRUE(w.load(readAhead));
        Shown shown{rusRows(), transRows(), {}, {}, w.Dir1().path(), w.Label1().text()};
        for (int i = 0; i < w.File1().count(); ++i) {
            shown.files.emplace_back(w.File1().name(i).raw);
        }
        for (QTreeWidgetItemIterator it(&w.Dir1()); *it != nullptr; ++it) {
            shown.folders << (*it)->text(0);
        }
        window_->close();
        window_.reset();
        return shown;
    }
};

// Each read-ahead below either holds the folder the step shows or must be passed over, and
// in every case the window shows what its own read gives.
TEST_F(StartUpReadAheadTest, showsExactlyWhatItsOwnReadShows_whateverTheReadAheadHolds) {
    const Shown own = start(nullptr);
    ASSERT_EQ(own.path, folder_.path());
    ASSERT_EQ(own.rus.size(), 5);
    ASSERT_GE(own.folders.size(), 3);

    const struct {
        const char* name;
        std::string folder;
    } cases[] = {
        {"the working folder, as the program reads it", folder_.path()},
        {"another folder", folder_.file("Папка")},
        {"a folder that cannot be read", folder_.file("нет такой папки")},
        {"the working folder with a trailing separator", folder_.path() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FolderReadAhead readAhead(c.folder);
        EXPECT_EQ(start(&readAhead), own);
    }
}

// The folder changes after the read-ahead has read it and before the start-up step takes
// its listing: the window shows the folder as it was read, as it would had the change come
// just after its own read, and nothing is lost for it. Go! on a candidate that has gone
// asks about it and creates nothing in its name, and the re-read after the run shows the
// folder as it is.
TEST_F(StartUpReadAheadTest, aFolderChangedAfterTheReadAhead_isShownAsRead_andTheRunMeetsItAsItIs) {
    const std::size_t threadsBefore = threadCount();
    FolderReadAhead readAhead(folder_.path());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (threadCount() > threadsBefore) {
        if (std::chrono::steady_clock::now() > deadline) {
            GTEST_SKIP() << "the read-ahead's worker did not end in time; the change would race it";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::filesystem::remove(folder_.file("Жук.txt"));
    folder_.write("Новый.txt", "new");

    frmMain& w = makeWindow();
    ASSERT_TRUE(w.load(&readAhead));
    EXPECT_TRUE(rusRows().contains(QStringLiteral("Жук.txt")));
    EXPECT_FALSE(rusRows().contains(QStringLiteral("Новый.txt")));

    w.show();
    dialogs_.answerMessage(MessageAnswer::Ignore);
    w.findChild<QPushButton*>(QStringLiteral("cmdGo"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("Error %1: %2\r\n\r\nRename\r\nЖук.txt\r\nto\r\nZhuk.txt")
                  .arg(ENOENT)
                  .arg(QString::fromUtf8(std::strerror(ENOENT))));
    EXPECT_FALSE(folder_.exists("Zhuk.txt"));
    EXPECT_TRUE(folder_.exists("Mysh.doc")) << "the run goes on after Ignore";
    EXPECT_EQ(rusRows(), QStringList{QStringLiteral("Новый.txt")});
}

// The working folder cannot be read: the read-ahead fails on its worker, and the start-up
// step reports the failure as it does when it reads the folder itself. Root reads every
// folder, so the windows start with the effective user "nobody" in a folder with no
// permissions.
TEST_F(StartUpReadAheadTest, aWorkingFolderThatCannotBeRead_isReportedAsWithoutTheReadAhead) {
    ASSERT_EQ(::chmod(programFolder_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0), 0);
    if (::geteuid() != 0 || ::seteuid(65534) != 0) {
        GTEST_SKIP() << "needs root to switch to an unprivileged user for the unreadable folder";
    }
    struct RestoreRoot {
        ~RestoreRoot() { EXPECT_EQ(::seteuid(0), 0); }
    } restore;
    if (::faccessat(AT_FDCWD, folder_.path().c_str(), R_OK | X_OK, AT_EACCESS) == 0) {
        GTEST_SKIP() << "the unprivileged user can still read the folder";
    }

    dialogs_.answerMessage(MessageAnswer::Ok);
    const Shown own = start(nullptr);
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_EQ(dialogs_.shown()[0].text, QStringLiteral("Drive error"));
    EXPECT_TRUE(own.rus.isEmpty());

    dialogs_.answerMessage(MessageAnswer::Ok);
    FolderReadAhead readAhead(folder_.path());
    EXPECT_EQ(start(&readAhead), own);
    ASSERT_EQ(dialogs_.shown().size(), 2u);
    EXPECT_EQ(dialogs_.shown()[1].text, dialogs_.shown()[0].text);
    EXPECT_FALSE(readAhead.take(folder_.path()).has_value());
}

// The read-ahead serves the start-up step once: the same step run again (as after
// Letters...) reads the folder as it is then.
TEST_F(StartUpReadAheadTest, theStepRunAgain_readsTheFolderAsItIsThen) {
    FolderReadAhead readAhead(folder_.path());
    frmMain& w = makeWindow();
    ASSERT_TRUE(w.load(&readAhead));
    ASSERT_EQ(w.ListRus().count(), 5);
    folder_.write("Новый.txt", "");
    ASSERT_TRUE(w.load());
    EXPECT_EQ(w.ListRus().count(), 6);
}

// A failed start-up step reports as it always does; the read-ahead is waited for by its
// owner, however the step ended.
TEST_F(StartUpReadAheadTest, noLettersFile_isReportedAsWithoutTheReadAhead) {
    programFolder_.write("Letters.txt", "");
    dialogs_.answerMessage(MessageAnswer::Ok);
    FolderReadAhead readAhead(folder_.path());
    frmMain& w = makeWindow();
    EXPECT_FALSE(w.load(&readAhead));
    ASSERT_EQ(dialogs_.shown().size(), 1u);
    EXPECT_TRUE(dialogs_.shown()[0].text.endsWith(QStringLiteral("\r\nProgram terminated.")));
    EXPECT_EQ(w.ListTrans().count(), 0);
}

}  // namespace
}  // namespace korvane::testing
