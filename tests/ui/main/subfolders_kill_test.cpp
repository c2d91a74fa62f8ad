// A run over a tree killed in the middle: korvane-cli -r --folders, killed as it enters one of
// its renames (a moment set by what it does, not by time: tests/support/killed_child.h), and
// then Undo in the main window, started afresh on the top folder: every file and folder the
// run had renamed gets its old name again, to the byte, whichever folder the kill fell in.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>

#include "tests/e2e/folder_snapshot.h"
#include "tests/support/killed_child.h"
#include "tests/ui/main/subfolders_fixture.h"

namespace korvane::testing {
namespace {

class SubfoldersKillTest : public SubfoldersTest, public ::testing::WithParamInterface<int> {};

// Three levels: 6 files and 2 folder names in the top folder, 8 and 1 in Альбом, 8 in Диск:
// 25 renames, the folders' last.
void makeKillTree(TempFolder& folder) {
    folder.makeFolder("Альбом");
    folder.makeFolder("Альбом/Диск");
    folder.makeFolder("Книги");
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        if (i < 6) {
            folder.write("Жук " + n + ".txt", "top " + n);
        }
        folder.write("Альбом/Песня " + n + ".mp3", "song " + n);
        folder.write("Альбом/Диск/Шар " + n + ".png", "ball " + n);
    }
}

TEST_P(SubfoldersKillTest, undoInTheWindowBringsEveryFileAndFolderBack) {
    makeKillTree(folder_);
    const FolderSnapshot before = FolderSnapshot::of(folder_.path());
    const std::string top = folder_.path();
    const int nth = GetParam();

    const KillOutcome outcome = runAndKillAtCall(
        [&] {
            ::execl(KORVANE_CLI, "korvane-cli", "-r", "--folders", "-q", top.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        },
        [](const EnteredCall& call) { return call.number == SYS_renameat2; }, nth);
    ASSERT_TRUE(outcome.killed) << outcome.why;

    frmMain& w = startWindow();
    auto* undo = w.findChild<QPushButton*>(QStringLiteral("cmdUndo"));
    if (nth == 1) {
        // Killed as it made its first rename: nothing to take back, nothing changed.
        EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(top)));
        return;
    }
    ASSERT_TRUE(undo->isEnabled()) << undo->toolTip().toStdString();
    dialogs_.answerMessage(MessageAnswer::Yes);
    undo->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(dialogs_.shown().size(), 1U) << dialogs_.shown().back().text.toStdString();
    EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(top)));
}

// In the deepest folder, just after it (the first of Альбом's), among the top folder's files,
// and at the folder names, the last.
INSTANTIATE_TEST_SUITE_P(Kills, SubfoldersKillTest, ::testing::Values(1, 5, 10, 18, 24, 25));

}  // namespace
}  // namespace korvane::testing
