// Go! and Undo with "Sub-folders" on the real windows over real trees: one run renames exactly
// the rows checked, folders after everything inside them; one Undo, also from a window started
// afresh, takes the whole tree back to the byte; a tree larger than the lists is done in two.

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <QApplication>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "batch/tree_record.h"
#include "core/failure.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/refused_call.h"
#include "tests/ui/main/subfolders_fixture.h"

namespace korvane::testing {
namespace {

void click(frmMain& w, const char* name) {
    w.findChild<QPushButton*>(QLatin1String(name))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::size_t filesBelow(const std::string& root) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        files += entry.is_regular_file() ? 1U : 0U;
    }
    return files;
}

// The snapshot after the folder `from` and everything in it took the name `to`.
void moveFolder(FolderSnapshot& snapshot, const std::string& from, const std::string& to) {
    std::vector<std::string> paths;
    for (const auto& [path, entry] : snapshot.entries()) {
        if (path == from || path.rfind(from + "/", 0) == 0) {
            paths.push_back(path);
        }
    }
    for (const std::string& path : paths) {
        snapshot.renamed(path, to + path.substr(from.size()));
    }
}

class SubfoldersRunTest : public SubfoldersTest {};

TEST_F(SubfoldersRunTest, goRenamesWhatIsChecked_foldersLast_andUndoAfterARestartTakesTheTreeBack) {
    makeTree();
    const FolderSnapshot before = FolderSnapshot::of(folder_.path());
    frmMain& w = startWindow();
    w.show();
    showTree(w, true);
    ASSERT_EQ(w.ListTrans().text(5), QStringLiteral("Альбом/Zhuk.txt"));
    ASSERT_EQ(w.ListTrans().text(8), QStringLiteral("Альбом/Диск 1/Mysh.doc"));
    ASSERT_EQ(w.ListTrans().text(2), QStringLiteral("Books/Kniga.pdf"));
    // The two clashes are left out, and one row that does not clash.
    w.ListTrans().setChecked(5, false);
    w.ListTrans().setChecked(8, false);
    w.ListTrans().setChecked(2, false);

    click(w, "cmdGo");

    // Every folder's run found its folder under the name it was read by: a folder renamed
    // before the folders inside it would have failed them (and asked).
    EXPECT_TRUE(dialogs_.shown().empty()) << dialogs_.shown()[0].text.toStdString();
    FolderSnapshot expected = before;
    expected.renamed("Жук.txt", "Zhuk.txt")
        .renamed("Books/Ссылка", "Books/Ssylka")
        .renamed("Альбом/01 Песня.mp3", "Альбом/01 Pesnya.mp3")
        .renamed("Альбом/Диск 1/Мыш.doc", "Альбом/Диск 1/Mysh.doc")
        .renamed("Альбом/Диск 1/Ёлки/Шар.png", "Альбом/Диск 1/Ёлки/Shar.png");
    moveFolder(expected, "Альбом/Диск 1/Ёлки", "Альбом/Диск 1/Yolki");
    moveFolder(expected, "Альбом/Диск 1", "Альбом/Disk 1");
    moveFolder(expected, "Альбом", "Albom");
    EXPECT_TRUE(sameEntries(expected, FolderSnapshot::of(folder_.path())));
    waitForTree(w);
    EXPECT_EQ(rusRows(), (QStringList{"Albom/Жук.txt", "Albom/Disk 1/Мышь.doc", "Books/Книга.pdf"}));

    // A window started afresh offers to take the whole tree back, whatever "Sub-folders" says.
    window_.reset();
    frmMain& again = startWindow();
    auto* undo = again.findChild<QPushButton*>(QStringLiteral("cmdUndo"));
    ASSERT_TRUE(undo->isEnabled()) << undo->toolTip().toStdString();
    dialogs_.answerMessage(MessageAnswer::Yes);
    click(again, "cmdUndo");

    ASSERT_EQ(dialogs_.shown().size(), 1U);
    EXPECT_EQ(dialogs_.shown()[0].text,
              QStringLiteral("Undo the last run in this folder and its sub-folders: 5 folders?"));
    EXPECT_TRUE(sameEntries(before, FolderSnapshot::of(folder_.path())));
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(SubfoldersRunTest, copyLeavesTheFoldersAsTheyAre) {
    makeTree();
    frmMain& w = startWindow();
    showTree(w, true);
    w.chkCopy().setChecked(true);
    w.ListTrans().setChecked(5, false);
    w.ListTrans().setChecked(8, false);

    click(w, "cmdGo");

    EXPECT_TRUE(dialogs_.shown().empty());
    EXPECT_TRUE(folder_.exists("Альбом/Диск 1/Ёлки/Шар.png"));
    EXPECT_EQ(folder_.read("Альбом/Диск 1/Ёлки/Shar.png"), "ball");
    EXPECT_FALSE(folder_.exists("Albom"));
    EXPECT_FALSE(folder_.exists("Альбом/Disk 1"));
}

// The tree's record is synced off the window's thread, with the folders' journals: one that does
// not reach the disk fails no step, and is said once the run is done. (The kernel refuses the
// record's syncs in a child process that runs the window.)
TEST_F(SubfoldersRunTest, aRecordThatCannotBeSynced_isSaidAfterTheRun_theFilesRenamedAllTheSame) {
    makeTree();
    frmMain& w = startWindow();
    w.show();
    showTree(w);
    // The two clashes are left out: no step fails.
    for (int row = 0; row < w.ListTrans().listModel()->rowCount(); ++row) {
        const QString text = w.ListTrans().text(row);
        if (text == QStringLiteral("Альбом/Zhuk.txt") || text == QStringLiteral("Альбом/Диск 1/Mysh.doc")) {
            w.ListTrans().setChecked(row, false);
        }
    }
    const std::string record = treeRecordPath(folder_.path());
    const RefusedOutcome outcome = runWithCallAnswered(
        SYS_fdatasync,
        [record](pid_t thread, const std::array<std::uint64_t, 6>& args) -> std::optional<long> {
            return descriptorPath(thread, args[0]) == record ? std::optional<long>(-EIO) : std::nullopt;
        },
        [&] {
            dialogs_.answerMessage(MessageAnswer::Ok);
            click(w, "cmdGo");
            const std::vector<ShownBox>& shown = dialogs_.shown();
            if (shown.size() != 1 || shown[0].buttons != MessageButtons::Ok ||
                !shown[0].text.startsWith(
                    QStringLiteral("The run is done, but its journal could not be written")) ||
                !shown[0].text.contains(QString::fromUtf8(std::strerror(EIO)))) {
                throw Failure(-1, "the window did not say, once, that the record was lost");
            }
            throw Failure(EIO, "said");
        });
    ASSERT_TRUE(outcome.ran) << outcome.why;
    EXPECT_EQ(outcome.failure, EIO) << "the window did not say, once, that the record was lost";
    EXPECT_TRUE(folder_.exists("Zhuk.txt"));
    EXPECT_TRUE(folder_.exists("Альбом/Диск 1/Ёлки/Shar.png"));
}

TEST_F(SubfoldersRunTest, aTreeLargerThanTheLists_isDoneByASecondGo) {
    makeWideTree(50, 1000);
    frmMain& w = startWindow();
    w.show();
    showTree(w);
    ASSERT_EQ(w.ListTrans().count(), 32767);

    click(w, "cmdGo");
    waitForTree(w);
    EXPECT_EQ(w.ListTrans().count(), 50000 - 32767);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("17233 files with russian letters"));
    click(w, "cmdGo");
    waitForTree(w);

    EXPECT_EQ(w.ListTrans().count(), 0);
    EXPECT_TRUE(dialogs_.shown().empty());
    EXPECT_EQ(filesBelow(folder_.path()), 50000U);
    EXPECT_TRUE(folder_.exists("Папка 100/Fayl 999"));
    EXPECT_TRUE(folder_.exists("Папка 149/Fayl 0"));
}

}  // namespace
}  // namespace korvane::testing
