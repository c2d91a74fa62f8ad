// A copy's data is on the disk before its name appears, and copies made ahead of their turn to
// group those syncs behave, one by one, exactly as copies made in their turn.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "fs/safe_copy.h"
#include "tests/support/fuse_image.h"
#include "tests/support/refused_call.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using testing::FuseFileSystem;
using testing::FuseImage;
using testing::TempFolder;

std::vector<std::pair<std::string, std::string>> numbered(int count) {
    std::vector<std::pair<std::string, std::string>> copies;
    for (int i = 0; i < count; ++i) {
        copies.emplace_back("Файл" + std::to_string(i) + ".txt", "Fayl" + std::to_string(i) + ".txt");
    }
    return copies;
}

class DurableCopy : public ::testing::TestWithParam<bool> {};  // made ahead or in its turn

// Were the copy linked in before its sync, a power cut could leave it empty under its name: a
// sync that fails must stop it from appearing at all.
TEST_P(DurableCopy, aCopyWhoseDataCannotBeSynced_failsAndLeavesNothingUnderItsName) {
    TempFolder folder;
    folder.write("Отчёт.txt", "report");
    const bool ahead = GetParam();
    const testing::RefusedOutcome outcome = testing::runWithCallRefused(SYS_fdatasync, EIO, [&] {
        FolderHandle handle(folder.path());
        if (ahead) {
            handle.expectCopies({{"Отчёт.txt", "Otchyot.txt"}});
        }
        handle.copyFile("Отчёт.txt", "Otchyot.txt");
    });
    if (!outcome.ran) {
        GTEST_SKIP() << outcome.why;
    }
    EXPECT_EQ(outcome.failure, EIO);
    EXPECT_THAT(folder.entries(), ElementsAre("Отчёт.txt"));
}

INSTANTIATE_TEST_SUITE_P(Turns, DurableCopy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "madeAhead" : "inItsTurn");
                         });

TEST(CopyAhead, manyCopies_areEachPublishedInTheirTurnWithTheirContent) {
    TempFolder folder;
    const auto copies = numbered(300);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        folder.write(copies[i].first, std::string(i * 37 % 5000, static_cast<char>('a' + i % 26)));
    }
    FolderHandle handle(folder.path());
    handle.expectCopies(copies);
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_FALSE(folder.exists(copies[i].second)) << "published before its turn: " << copies[i].second;
        handle.copyFile(copies[i].first, copies[i].second);
        EXPECT_EQ(folder.read(copies[i].second), folder.read(copies[i].first));
    }
}

TEST(CopyAhead, aSourceChangedOrANameTakenAfterTheCopyWasMadeAhead_isSeenInItsTurn) {
    TempFolder folder;
    const auto copies = numbered(3);
    for (const auto& [from, to] : copies) {
        folder.write(from, "old " + from);
    }
    FolderHandle handle(folder.path());
    handle.expectCopies(copies);
    handle.copyFile(copies[0].first, copies[0].second);  // the others are made meanwhile
    folder.write(copies[1].first, "new content, longer than the old");
    folder.write(copies[2].second, "another program's");

    handle.copyFile(copies[1].first, copies[1].second);
    EXPECT_EQ(folder.read(copies[1].second), "new content, longer than the old");
    try {
        handle.copyFile(copies[2].first, copies[2].second);
        ADD_FAILURE() << "a taken name was replaced";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), EEXIST);
    }
    EXPECT_EQ(folder.read(copies[2].second), "another program's");
}

// On FAT and exFAT a copy's temporary has a name: those made ahead for rows the run passed by,
// or never reached (after Abort), are removed.
TEST(CopyAhead, copiesPassedByOrNeverReached_leaveNoTemporaryBehind) {
    FuseImage image(FuseFileSystem::exfat);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const auto copies = numbered(6);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [from, to] : copies) {
        files.emplace_back(from, "content of " + from);
    }
    ASSERT_TRUE(image.put(files)) << image.why();
    {
        FolderHandle handle(image.root());
        handle.expectCopies(copies);
        handle.copyFile(copies[0].first, copies[0].second);
        handle.copyFile(copies[3].first, copies[3].second);  // 1 and 2 passed by; 4 and 5 never reached
    }
    image.waitUntilIdle();
    std::vector<std::string> names;
    for (const auto& [from, to] : copies) {
        names.push_back(from);
    }
    names.push_back(copies[0].second);
    names.push_back(copies[3].second);
    std::sort(names.begin(), names.end());
    std::vector<std::string> actual;
    for (const auto& entry : std::filesystem::directory_iterator(image.root())) {
        actual.push_back(entry.path().filename().string());
    }
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, names);
}

}  // namespace
}  // namespace korvane
