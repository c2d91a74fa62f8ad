// Renaming, copying and taking a run back on network shares, through the FUSE clients a desktop
// mounts them with: sshfs (no RENAME_NOREPLACE, hard links that come with new inode numbers),
// rclone's mount of WebDAV (no hard links: linkat answers EIO) and smbnetfs (no hard links, and
// an open file cannot be renamed: EBUSY). Each share is served on 127.0.0.1 by the test itself.

#include "tests/support/network_share.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/run_journal.h"
#include "tests/support/killed_child.h"
#include "tests/support/scoped_state_home.h"
#include "undo/undo_plan.h"
#include "undo/undo_run.h"

namespace korvane {
namespace {

using testing::NetworkShare;
using testing::ScopedStateHome;
using testing::ShareKind;

std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

long modifiedSeconds(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_mtim.tv_sec) : -1;
}

class NetworkShares : public ::testing::TestWithParam<ShareKind> {
protected:
    // A run over the share: two renames, two copies and a clash, each checked as it is made.
    void runOnce(NetworkShare& share) {
        FolderHandle handle(share.root());
        RunJournal journal(handle);
        journal.renameFile("Жук.txt", "Zhuk.txt");
        journal.copyFile("Фото.jpg", "Foto.jpg");
        journal.copyFile("Чай.txt", "Chay.txt");
        journal.renameFile("Ёлка.doc", "Yolka.doc");
        try {
            journal.renameFile("Мёд.txt", "Myod.txt");
            ADD_FAILURE() << "a rename replaced Myod.txt";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), EEXIST) << failure.description();
        }
    }

    ScopedStateHome state_;
};

TEST_P(NetworkShares, renameCopyClashAndUndo_alsoAfterARemount) {
    NetworkShare share(GetParam());
    if (!share.mounted()) {
        GTEST_SKIP() << share.why();
    }
    ASSERT_TRUE(share.put({{"Жук.txt", "жук"},
                           {"Фото.jpg", std::string(300000, 'f')},
                           {"Чай.txt", "чай"},
                           {"Ёлка.doc", "ёлка"},
                           {"Мёд.txt", "мёд"},
                           {"Myod.txt", "another file"}}))
        << share.why();
    const std::map<std::string, std::string> before = filesOf(share.root());

    for (const bool remount : {false, true}) {
        SCOPED_TRACE(remount ? "Undo after a remount" : "Undo");
        runOnce(share);
        std::map<std::string, std::string> expected = before;
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"Жук.txt", "Zhuk.txt"}, {"Ёлка.doc", "Yolka.doc"}}) {
            expected[to] = expected[from];
            expected.erase(from);
        }
        expected["Foto.jpg"] = expected["Фото.jpg"];
        expected["Chay.txt"] = expected["Чай.txt"];
        EXPECT_EQ(filesOf(share.root()), expected);
        EXPECT_EQ(modifiedSeconds(share.file("Foto.jpg")), modifiedSeconds(share.file("Фото.jpg")));

        if (remount) {
            ASSERT_TRUE(share.remount()) << share.why();
        }
        std::optional<UndoPlan> plan;
        ASSERT_NO_THROW(plan = planUndo(share.root()));
        ASSERT_TRUE(plan) << "nothing to take back";
        EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 2 renamed, 2 copied?");
        const UndoResult result = runUndo(*plan, {});
        EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
        EXPECT_EQ(filesOf(share.root()), before);
    }
}

// sshfs renames by link, and gives each name of a file an inode number of its own and one link:
// two names a killed rename left can only be told for one file by the journal's record and by
// content. The next run finishes the rename before its own first step, and Undo takes both back.
TEST(Sshfs, aRenameByLinkKilledBetweenItsTwoCalls_isFinishedByTheNextRun) {
    ScopedStateHome state;
    NetworkShare share(ShareKind::sshfs);
    if (!share.mounted()) {
        GTEST_SKIP() << share.why();
    }
    ASSERT_TRUE(share.put({{"Отчёт.txt", "report"}, {"Жук.txt", "жук"}})) << share.why();
    const testing::KillOutcome outcome = testing::runAndKillAtCall(
        [&] {
            FolderHandle handle(share.root());
            RunJournal journal(handle);
            journal.renameFile("Отчёт.txt", "Otchyot.txt");
        },
        [](const testing::EnteredCall& call) {
            return call.number == SYS_unlinkat && call.path == "Отчёт.txt";
        });
    if (!outcome.killed && outcome.why == "ptrace is not allowed here") {
        GTEST_SKIP() << outcome.why;
    }
    ASSERT_TRUE(outcome.killed) << outcome.why;
    ASSERT_EQ(filesOf(share.root()).size(), 3u) << "the kill left two names of the report";

    {
        FolderHandle handle(share.root());
        RunJournal journal(handle);  // the next run, before its first step
        journal.renameFile("Жук.txt", "Zhuk.txt");
    }
    EXPECT_EQ(filesOf(share.root()),
              (std::map<std::string, std::string>{{"Otchyot.txt", "report"}, {"Zhuk.txt", "жук"}}));
    const std::optional<UndoPlan> plan = planUndo(share.root());
    ASSERT_TRUE(plan);
    const UndoResult result = runUndo(*plan, {});
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    // Both runs are taken back: the one the kill cut off as well, once its rename was finished.
    EXPECT_EQ(filesOf(share.root()),
              (std::map<std::string, std::string>{{"Отчёт.txt", "report"}, {"Жук.txt", "жук"}}));
}

INSTANTIATE_TEST_SUITE_P(Shares, NetworkShares,
                         ::testing::Values(ShareKind::sshfs, ShareKind::rcloneWebdav, ShareKind::smbnetfs),
                         [](const ::testing::TestParamInfo<ShareKind>& info) {
                             return std::string(testing::shareKindName(info.param));
                         });

}  // namespace
}  // namespace korvane
