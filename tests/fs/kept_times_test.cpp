// Renamed files and copies keep their modification times on every medium, also where the
// driver gives a file the time of the rename (fusefat, for every rename over a reservation): a
// folder of photos sorted by date must stay sorted after its files are renamed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "fs/file_operations.h"
#include "tests/support/fuse_image.h"

namespace korvane {
namespace {

using testing::FuseFileSystem;
using testing::FuseImage;

// 2001-02-03 04:05:06 UTC: an even second, which FAT keeps exactly.
constexpr time_t kOld = 981173106;

class KeptTimes : public ::testing::TestWithParam<FuseFileSystem> {};

TEST_P(KeptTimes, ofRenamedFilesAndCopies_surviveARemount) {
    FuseImage image(GetParam());
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const char* originals[] = {"Фото1.jpg", "Фото2.jpg", "Фото3.jpg", "Фото4.jpg"};
    ASSERT_TRUE(image.put(
        {{originals[0], "one"}, {originals[1], "two"}, {originals[2], "three"}, {originals[3], "four"}}))
        << image.why();
    for (int i = 0; i < 4; ++i) {
        // Each a day apart, so a time given to the wrong file shows too.
        const struct timespec times[2] = {{kOld + static_cast<time_t>(i) * 86400, 0},
                                          {kOld + static_cast<time_t>(i) * 86400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, image.file(originals[i]).c_str(), times, 0), 0) << std::strerror(errno);
    }
    {
        FolderHandle handle(image.root());
        handle.renameFile(originals[0], "Foto1.jpg");
        handle.copyFile(originals[1], "Foto2.jpg");
        handle.copyFile(originals[2], "Foto3.jpg");
        handle.renameFile(originals[3], "Foto4.jpg");
    }
    ASSERT_TRUE(image.remount()) << image.why();

    const char* made[] = {"Foto1.jpg", "Foto2.jpg", "Foto3.jpg", "Foto4.jpg"};
    for (int i = 0; i < 4; ++i) {
        struct stat status {};
        ASSERT_EQ(stat(image.file(made[i]).c_str(), &status), 0) << made[i];
        EXPECT_EQ(status.st_mtim.tv_sec, kOld + static_cast<time_t>(i) * 86400) << made[i];
    }
    for (int i : {1, 2}) {
        struct stat status {};
        ASSERT_EQ(stat(image.file(originals[i]).c_str(), &status), 0) << originals[i];
        EXPECT_EQ(status.st_mtim.tv_sec, kOld + static_cast<time_t>(i) * 86400) << originals[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Media, KeptTimes, ::testing::ValuesIn(testing::kAllFuseFileSystems),
                         [](const ::testing::TestParamInfo<FuseFileSystem>& info) {
                             return std::string(testing::fileSystemName(info.param));
                         });

}  // namespace
}  // namespace korvane
