// The named temporaries of copies: never listed as files, removed once abandoned, left alone while
// a copy holds them.

#include "fs/copy_temporaries.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fs/file_operations.h"
#include "names/folder_listing.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;
using ::testing::UnorderedElementsAre;

constexpr const char* kAbandoned = ".korvane-abandoned123.tmp";
constexpr const char* kHeld = ".korvane-heldbycopy99.tmp";

std::vector<std::string> rawNames(const NameList& names) {
    std::vector<std::string> raw;
    for (const NameView name : names) {
        raw.emplace_back(name.raw);
    }
    return raw;
}

// Opens `path` and locks it as a running copy holds its temporary; closes it when it goes.
class HeldAsByACopy {
public:
    explicit HeldAsByACopy(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_CLOEXEC)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        locked_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldAsByACopy() { close(fd_); }
    HeldAsByACopy(const HeldAsByACopy&) = delete;
    HeldAsByACopy& operator=(const HeldAsByACopy&) = delete;
    bool locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

TEST(CopyTemporaryName, isTheCopysFormAndNothingLikeIt) {
    EXPECT_TRUE(isCopyTemporaryName(kAbandoned));
    EXPECT_TRUE(isCopyTemporaryName(".korvane-000000000000.tmp"));
    for (const char* name :
         {".korvane-ABANDONED123.tmp", ".korvane-abandoned12.tmp", ".korvane-abandoned1234.tmp",
          "korvane-abandoned123.tmp", ".korvane-abandoned123.tmp.bak", ".korvane-abandoned-23.tmp",
          ".korvane-abandoned123.txt", ".korvane-.tmp", ""}) {
        EXPECT_FALSE(isCopyTemporaryName(name)) << name;
    }
}

// The folder as a killed copy and a running one leave it, beside the user's own files, some of
// which only look like temporaries.
class FolderWithTemporaries : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("Отчёт.txt", "report");
        folder.write(kAbandoned, "half a copy");
        folder.write(kHeld, "a copy under way");
        folder.write(".korvane-ABANDONED123.tmp", "the user's");
        folder.write(".korvane-abandoned123.tmp.bak", "the user's");
        folder.makeFolder(".korvane-afolder12345.tmp");
        ASSERT_EQ(symlink("Отчёт.txt", folder.file(".korvane-alink1234567.tmp").c_str()), 0);
    }
    TempFolder folder;
};

TEST_F(FolderWithTemporaries, listFiles_neverListsATemporary_andRemovesOnlyTheAbandonedOne) {
    const HeldAsByACopy copy(folder.file(kHeld));
    ASSERT_TRUE(copy.locked());

    EXPECT_THAT(
        rawNames(listFiles(folder.path())),
        UnorderedElementsAre("Отчёт.txt", ".korvane-ABANDONED123.tmp", ".korvane-abandoned123.tmp.bak"));

    EXPECT_FALSE(folder.exists(kAbandoned));
    EXPECT_EQ(folder.read(kHeld), "a copy under way");
    EXPECT_EQ(folder.read(".korvane-ABANDONED123.tmp"), "the user's");
    EXPECT_TRUE(folder.exists(".korvane-afolder12345.tmp"));
    EXPECT_TRUE(folder.exists(".korvane-alink1234567.tmp"));
}

TEST_F(FolderWithTemporaries, listSubfolders_removesNothing) {
    EXPECT_THAT(rawNames(listSubfolders(folder.path())), ElementsAre(".korvane-afolder12345.tmp"));
    EXPECT_TRUE(folder.exists(kAbandoned));
}

TEST_F(FolderWithTemporaries, aFolderHandle_removesTheAbandonedOneBeforeAnythingIsWritten) {
    const HeldAsByACopy copy(folder.file(kHeld));
    ASSERT_TRUE(copy.locked());

    FolderHandle handle(folder.path());

    EXPECT_FALSE(folder.exists(kAbandoned));
    EXPECT_TRUE(folder.exists(kHeld));
    EXPECT_TRUE(folder.exists(".korvane-ABANDONED123.tmp"));
}

// The protocol end to end: a temporary as a copy creates it is held for as long as it is open.
TEST(CopyTemporary, isHeldWhileOpen_andAbandonedOnceClosed) {
    TempFolder folder;
    const int folderFd = open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    std::string name;
    const int fd = createCopyTemporary(folderFd, name);
    EXPECT_TRUE(isCopyTemporaryName(name)) << name;
    ASSERT_EQ(write(fd, "data", 4), 4);

    removeAbandonedTemporaries(folderFd);
    EXPECT_THAT(folder.entries(), ElementsAre(name));

    close(fd);
    removeAbandonedTemporaries(folderFd);
    EXPECT_TRUE(folder.entries().empty());
    close(folderFd);
}

}  // namespace
}  // namespace korvane
