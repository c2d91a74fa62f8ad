// A copy of a sparse file is as sparse as its source: only the data regions are written, so a
// disk image or a database file with large holes does not fill the disk it is copied on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fs/file_operations.h"
#include "fs/safe_copy.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::ScopedMount;
using testing::TempFolder;

constexpr off_t kMiB = off_t{1024} * 1024;
constexpr off_t kGiB = 1024 * kMiB;

enum class Medium { tmpfs, ext4 };

struct SparseCase {
    const char* name;
    Medium medium;
    CopyTemporary temporary;
    bool endsInHole;
};

void PrintTo(const SparseCase& c, std::ostream* out) {
    *out << c.name;
}

// Writes `bytes` at `offset` of the open file.
void putAt(int fd, off_t offset, const std::string& bytes) {
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()))
        << std::strerror(errno);
}

// Whether the two files hold the same bytes, read through in full.
bool sameBytes(const std::string& a, const std::string& b) {
    const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> bufferA(4 * kMiB);
    std::vector<char> bufferB(bufferA.size());
    bool same = fa >= 0 && fb >= 0;
    while (same) {
        const ssize_t gotA = read(fa, bufferA.data(), bufferA.size());
        const ssize_t gotB = read(fb, bufferB.data(), bufferB.size());
        same = gotA == gotB && gotA >= 0 && std::memcmp(bufferA.data(), bufferB.data(), gotA) == 0;
        if (gotA <= 0) {
            break;
        }
    }
    close(fa);
    close(fb);
    return same;
}

class SparseCopyTest : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseCopyTest, aGibibyteWithAFewDataBlocks_givesTheSameBytesInAboutTheSameBlocks) {
    const SparseCase& c = GetParam();
    TempFolder temp;
    temp.makeFolder("mounted");
    const std::string root = temp.file("mounted");
    const ScopedMount mount = c.medium == Medium::tmpfs
                                  ? ScopedMount::tmpfs(root, 64 * kMiB)
                                  : ScopedMount::ext4(temp.file("ext4.img"), root, 64 * kMiB);
    if (!mount.mounted()) {
        GTEST_SKIP() << mount.why();
    }
    // 1 GiB on a file system of 64 MiB: a copy written out in full fails with ENOSPC.
    const std::string source = root + "/Образ.img";
    const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    putAt(fd, 0, std::string(8192, 'a'));
    putAt(fd, 300 * kMiB + 4096, std::string(4096, 'b'));
    putAt(fd, 700 * kMiB, std::string(3 * kMiB, 'c'));
    if (c.endsInHole) {
        ASSERT_EQ(ftruncate(fd, kGiB), 0);
    } else {
        putAt(fd, kGiB - 100, std::string(100, 'd'));
    }
    close(fd);

    FolderHandle(root).copyFile("Образ.img", "Obraz.img");
    // Through the temporary the test names too: the named one (FAT, exFAT) takes the same path.
    const int folder = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    copyRegularFile(folder, "Образ.img", "Obraz2.img", c.temporary);
    close(folder);

    struct stat original {};
    ASSERT_EQ(stat(source.c_str(), &original), 0);
    for (const char* copy : {"Obraz.img", "Obraz2.img"}) {
        struct stat made {};
        ASSERT_EQ(stat((root + "/" + copy).c_str(), &made), 0) << copy;
        EXPECT_EQ(made.st_size, kGiB) << copy;
        // st_blocks counts 512-byte units; a few file-system blocks of slack for where the
        // regions fall against the blocks.
        EXPECT_LE(made.st_blocks, original.st_blocks + 64) << copy << " is written out";
        EXPECT_GE(made.st_blocks * 512, 3 * kMiB) << copy << " lost data";
        EXPECT_TRUE(sameBytes(source, root + "/" + copy)) << copy;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, SparseCopyTest,
    ::testing::Values(SparseCase{"tmpfs_unnamed_endsInHole", Medium::tmpfs, CopyTemporary::unnamed, true},
                      SparseCase{"tmpfs_named_endsInData", Medium::tmpfs, CopyTemporary::named, false},
                      SparseCase{"ext4_unnamed_endsInData", Medium::ext4, CopyTemporary::unnamed, false},
                      SparseCase{"ext4_named_endsInHole", Medium::ext4, CopyTemporary::named, true}),
    [](const ::testing::TestParamInfo<SparseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
