#include "names/folder_change.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/fuse_image.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::FuseFileSystem;
using testing::FuseImage;
using testing::TempFolder;

// The folder's look, taken as a caller takes it: its status first, then the look.
FolderLook lookAt(int fd) {
    struct stat status {};
    EXPECT_EQ(::fstat(fd, &status), 0);
    return lookAtFolder(fd, status);
}

// Longer than the tick within which a change could leave the folder's times as they were.
void waitPastTheTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

struct Change {
    const char* what;
    std::function<void(const TempFolder&)> make;
    bool unchanged;
};

class FolderChangeTest : public ::testing::TestWithParam<Change> {};

TEST_P(FolderChangeTest, tellsAnEntryChangeFromNone) {
    const TempFolder folder;
    folder.write("Жук.txt", "жук");
    folder.makeFolder("Папка");
    waitPastTheTick();
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FolderLook look = lookAt(fd);
    ASSERT_TRUE(look.trusted) << "the temporary folders' file system keeps its folders' times";
    GetParam().make(folder);
    EXPECT_EQ(unchangedSince(fd, look), GetParam().unchanged);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderChangeTest,
    ::testing::Values(
        Change{"nothing", [](const TempFolder&) {}, true},
        Change{"aFileWritten", [](const TempFolder& f) { f.write("Жук.txt", "другой жук"); }, true},
        Change{"aFileInASubfolder", [](const TempFolder& f) { f.write("Папка/Мышь.txt", "мышь"); }, true},
        Change{"aFileAdded", [](const TempFolder& f) { f.write("Кот.txt", "кот"); }, false},
        Change{"aFileRemoved", [](const TempFolder& f) { ::unlink(f.file("Жук.txt").c_str()); }, false},
        Change{
            "aFileRenamed",
            [](const TempFolder& f) { std::rename(f.file("Жук.txt").c_str(), f.file("Zhuk.txt").c_str()); },
            false},
        // rsync -a and cp -a put a folder's modification time back after changing it.
        Change{"aFileAddedAndTheTimePutBack",
               [](const TempFolder& f) {
                   struct stat before {};
                   ::stat(f.path().c_str(), &before);
                   f.write("Кот.txt", "кот");
                   const struct timespec times[2] = {before.st_atim, before.st_mtim};
                   ::utimensat(AT_FDCWD, f.path().c_str(), times, 0);
               },
               false}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.what); });

// A folder changed just before the look could change again within the same tick of the clock
// and keep its times: it is never taken for unchanged.
TEST(FolderChange, aFolderChangedJustBeforeTheLook_isNeverTakenForUnchanged) {
    const TempFolder folder;
    folder.write("Жук.txt", "жук");
    const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FolderLook look = lookAt(fd);
    EXPECT_FALSE(unchangedSince(fd, look));
    ::close(fd);
}

// A FUSE file system may take a folder's times from its driver late or never: not trusted.
TEST(FolderChange, aFolderOnFuse_isNeverTakenForUnchanged) {
    FuseImage image(FuseFileSystem::exfat);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    waitPastTheTick();
    const int fd = ::open(image.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const FolderLook look = lookAt(fd);
    EXPECT_FALSE(look.trusted);
    EXPECT_FALSE(unchangedSince(fd, look));
    ::close(fd);
}

}  // namespace
}  // namespace korvane
