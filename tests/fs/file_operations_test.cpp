/*
 * Runs the rename and copy operations of a folder against real files, and checks both what they
 * report and what they leave on the disk. A step that should fail goes through failureOf, which
 * turns the thrown Failure into a value to compare; the folder is then listed or read to show that
 * nothing else changed. Renames and copies are parameterised fixtures, so one set of expectations
 * holds for each way of doing the work, whether through FolderHandle or through the functions that
 * take a bare directory descriptor. Conditions that need a mount, such as a read-only or a full
 * file system, are set up on the spot, and the test is skipped where mounting is not possible.
 */
#include "fs/file_operations.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

#include "core/failure.h"
#include "fs/no_replace.h"
#include "fs/safe_copy.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using testing::ScopedMount;
using testing::TempFolder;

constexpr std::size_t kKiB = 1024;

// Runs `step` and gives back the failure it threw; fails the test if it threw none.
Failure failureOf(const std::function<void()>& step) {
    // Only Failure is caught. An exception of another type passes through, so it cannot be
    // mistaken for the expected refusal.
    try {
        step();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the step did not fail";
    // ADD_FAILURE records the error without leaving the function, so a value is still needed. Its
    // number 0 is no error number, so a caller that expects ENOENT or EEXIST fails its own check
    // as well.
    return Failure(0, "");
}

// lstat describes a symbolic link itself. With stat, the links to "nowhere" in the tests below
// would give ENOENT instead of showing that the link is still there. If the call fails, the test
// is marked failed and the zeroed status is returned.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

// The raw names in `folder`, sorted bytewise.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no set order, while ElementsAre compares position by
    // position. Bytewise order puts Latin names before Cyrillic ones, whose UTF-8 bytes start at
    // 0xD0, so expected lists are written as "Otchyot.txt", "Отчёт.txt".
    std::sort(names.begin(), names.end());
    return names;
}

// Counts pieces, not bytes: 127 times "щ" is 254 bytes, since the letter takes two bytes in UTF-8,
// and 127 times "shch" is 508.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// Names that would leave the folder or name something else.

TEST(PlainFileName, acceptsAnyNameOfTheFolderItselfAndNothingElse) {
    // These look odd but are ordinary names to Linux: only "/" and the zero byte cannot be in a
    // name, and only "." and ".." are reserved.
    for (const char* name : {"Otchyot.txt", " ", "...", ".hidden", "-rf", "a\\b", "имя"}) {
        EXPECT_TRUE(isPlainFileName(name)) << name;
    }
    // The names are std::string because of the last one: with its length given as 3 it keeps the
    // zero byte, while a plain C string would end there and be the valid name "a".
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("../escape"), std::string("a/b"),
          std::string("/etc/passwd"), std::string("a\0b", 3)}) {
        EXPECT_FALSE(isPlainFileName(name)) << name;
    }
}

// The parameter is one bad name, which the test tries as source and as target of both operations.
class BadNameTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BadNameTest, renameAndCopyRefuseItInEitherPlaceAndTouchNothing) {
    // The folder worked in lies inside another, so that a name such as "../escape", if it were
    // followed, would leave a visible entry in the parent's listing.
    TempFolder parent;
    parent.makeFolder("папка");
    const std::string folder = parent.file("папка");
    parent.write("папка/Отчёт.txt", "report");
    FolderHandle handle(folder);
    // Number and description are both compared, so that an error the kernel gives for the same
    // name does not pass for the refusal of the name itself.
    const Failure expected = badFileNameFailure();
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"rename to", [&] { handle.renameFile("Отчёт.txt", GetParam()); }},
        {"rename from", [&] { handle.renameFile(GetParam(), "Otchyot.txt"); }},
        {"copy to", [&] { handle.copyFile("Отчёт.txt", GetParam()); }},
        {"copy from", [&] { handle.copyFile(GetParam(), "Otchyot.txt"); }},
    };
    for (const auto& [label, step] : steps) {
        const Failure failure = failureOf(step);
        EXPECT_EQ(failure.number(), expected.number()) << label;
        EXPECT_EQ(failure.description(), expected.description()) << label;
    }
    EXPECT_THAT(parent.entries(), ElementsAre("папка"));
    EXPECT_THAT(entriesOf(folder), ElementsAre("Отчёт.txt"));
    EXPECT_EQ(parent.read("папка/Отчёт.txt"), "report");
}

// "../папка/Отчёт.txt" leads back to the file that exists, so as a source the kernel would find
// it: only a check of the name can refuse it. "x\0y", cut at its zero byte by a system call, would
// become the harmless-looking "x".
INSTANTIATE_TEST_SUITE_P(Names, BadNameTest,
                         ::testing::Values(std::string(), std::string("."), std::string(".."),
                                           std::string("../escape"), std::string("a/b"),
                                           std::string("../папка/Отчёт.txt"), std::string("x\0y", 3)));

// ---------------------------------------------------------------------------------------
// Renaming: through renameat2, and through the link-then-unlink fallback that file
// systems without RENAME_NOREPLACE get.

struct RenameWay {
    const char* label;
    // Takes both a handle and a bare descriptor of the same folder, so that ways with different
    // interfaces fit one type; each way below uses one and ignores the other.
    std::function<void(FolderHandle&, int, const std::string&, const std::string&)> rename;
};

// Each test of this fixture runs once for every RenameWay, so an expectation added here must hold
// for renameat2 and for the link-then-unlink fallback alike.
class RenameTest : public ::testing::TestWithParam<RenameWay> {
protected:
    void rename(const std::string& from, const std::string& to) { rename(folder.path(), from, to); }
    void rename(const std::string& folderPath, const std::string& from, const std::string& to) {
        // An O_PATH descriptor cannot be read from, but it is enough as the starting folder for
        // calls such as linkat and unlinkat.
        const int fd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // A failed ASSERT returns from this helper only, and the calling test goes on. It also
        // requires the helper to return void.
        ASSERT_GE(fd, 0);
        FolderHandle handle(folderPath);
        try {
            GetParam().rename(handle, fd, from, to);
        } catch (...) {
            // The descriptor is closed before the exception goes on, because failureOf in the test
            // needs to see that same exception.
            close(fd);
            throw;
        }
        close(fd);
    }
    TempFolder folder;
};

TEST_P(RenameTest, givesTheFileItsNewNameWithItsContent) {
    folder.write("Отчёт.txt", "report");
    rename("Отчёт.txt", "Otchyot.txt");
    EXPECT_THAT(folder.entries(), ElementsAre("Otchyot.txt"));
    EXPECT_EQ(folder.read("Otchyot.txt"), "report");
}

TEST_P(RenameTest, ontoAnExistingName_failsWithEexistAndBothFilesKeepTheirContent) {
    folder.write("Отчёт.txt", "new report");
    folder.write("Otchyot.txt", "old report");
    // The link points to nothing, so a check for the target that follows links would take "Ssylka"
    // for a free name. The name is taken all the same, and the link must survive.
    ASSERT_EQ(symlink("nowhere", folder.file("Ssylka").c_str()), 0);
    folder.write("Ссылка", "linked");
    for (const auto& [from, to] : {std::pair{"Отчёт.txt", "Otchyot.txt"}, std::pair{"Ссылка", "Ssylka"}}) {
        // The names are captured as new variables because a lambda cannot capture structured
        // bindings directly before C++20.
        const Failure failure = failureOf([&, from = from, to = to] { rename(from, to); });
        EXPECT_EQ(failure.number(), EEXIST) << to;
        EXPECT_EQ(failure.description(), std::strerror(EEXIST));
    }
    EXPECT_EQ(folder.read("Отчёт.txt"), "new report");
    EXPECT_EQ(folder.read("Otchyot.txt"), "old report");
    EXPECT_EQ(folder.read("Ссылка"), "linked");
    EXPECT_TRUE(S_ISLNK(statusOf(folder.file("Ssylka")).st_mode));
}

// Two names of one file (ln) are the user's: the new name is taken like any other, and both
// stay. Only the journal can tell a rename by link that a kill cut off (journal/run_recovery.h).
TEST_P(RenameTest, twoNamesOfOneFile_areAClash_andBothStay) {
    folder.write("Отчёт.txt", "report");
    ASSERT_EQ(link(folder.file("Отчёт.txt").c_str(), folder.file("Otchyot.txt").c_str()), 0);
    // A plain rename between two names of one file does nothing and reports success, so success
    // here would hide that the old name is still there.
    EXPECT_EQ(failureOf([&] { rename("Отчёт.txt", "Otchyot.txt"); }).number(), EEXIST);
    EXPECT_THAT(folder.entries(), ElementsAre("Otchyot.txt", "Отчёт.txt"));
    EXPECT_EQ(folder.read("Otchyot.txt"), "report");
    // A count of 1 would mean that the fallback had removed one of the user's names after finding
    // that both lead to the same file.
    EXPECT_EQ(statusOf(folder.file("Otchyot.txt")).st_nlink, 2U);
}

TEST_P(RenameTest, aMissingSource_failsWithEnoent) {
    EXPECT_EQ(failureOf([&] { rename("Нет.txt", "Net.txt"); }).number(), ENOENT);
    EXPECT_TRUE(folder.entries().empty());
}

TEST_P(RenameTest, onAReadOnlyFileSystem_failsWithErofs) {
    folder.makeFolder("данные");
    folder.write("данные/Отчёт.txt", "report");
    folder.makeFolder("только чтение");
    const std::string readOnly = folder.file("только чтение");
    // The same folder is now seen twice: read-only through this path, and still writable through
    // "данные", where the result is checked below.
    const auto mount = ScopedMount::readOnlyBind(folder.file("данные"), readOnly);
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs a read-only bind mount: " << mount.why();
    }
    EXPECT_EQ(failureOf([&] { rename(readOnly, "Отчёт.txt", "Otchyot.txt"); }).number(), EROFS);
    EXPECT_THAT(entriesOf(folder.file("данные")), ElementsAre("Отчёт.txt"));
}

// The label becomes part of the test's name, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, RenameTest,
    ::testing::Values(RenameWay{"renameFile", [](FolderHandle& handle, int, const std::string& from,
                                                 const std::string& to) { handle.renameFile(from, to); }},
                      RenameWay{"renameByLink", [](FolderHandle&, int fd, const std::string& from,
                                                   const std::string& to) { renameByLink(fd, from, to); }}),
    [](const auto& info) { return info.param.label; });

// ---------------------------------------------------------------------------------------
// Names at the 255-byte limit: a Cyrillic name of 127 letters is 254 bytes, and its
// Latin form may be far longer.

TEST(NameLength, aNewNameOf255BytesIsTakenAndOneOf256FailsWithEnametoolong) {
    TempFolder folder;
    const std::string source = repeated("щ", 127);
    folder.write(source, "content");
    FolderHandle handle(folder.path());
    // Both operations are tried with 508 and with 256 bytes, one past the limit. The listing after
    // each pair shows that a copy refused for its name leaves no temporary behind.
    for (const auto& step : std::vector<std::function<void(const std::string&)>>{
             [&](const std::string& to) { handle.renameFile(source, to); },
             [&](const std::string& to) { handle.copyFile(source, to); }}) {
        EXPECT_EQ(failureOf([&] { step(repeated("shch", 127)); }).number(), ENAMETOOLONG);
        EXPECT_EQ(failureOf([&] { step(std::string(256, 'a')); }).number(), ENAMETOOLONG);
        EXPECT_THAT(folder.entries(), ElementsAre(source));
    }
    // The copy comes first because the rename takes the source's name away. The exact limit of 255
    // bytes must pass for both.
    handle.copyFile(source, std::string(255, 'c'));
    handle.renameFile(source, std::string(255, 'r'));
    EXPECT_THAT(folder.entries(), ElementsAre(std::string(255, 'c'), std::string(255, 'r')));
    EXPECT_EQ(folder.read(std::string(255, 'r')), "content");
}

// ---------------------------------------------------------------------------------------
// A name that stays the same.

TEST(SameName, renameAndCopyToTheSameNameSucceedWithoutTouchingTheFile) {
    TempFolder folder;
    folder.write("Отчёт.txt", "report");
    // The inode number shows whether the file was replaced by a new one, and the change time
    // whether it was renamed or altered in place, which its content alone would not tell.
    const struct stat before = statusOf(folder.file("Отчёт.txt"));
    usleep(20000);  // so that any change to the file would show in its change time
    FolderHandle handle(folder.path());
    handle.renameFile("Отчёт.txt", "Отчёт.txt");
    handle.copyFile("Отчёт.txt", "Отчёт.txt");
    const struct stat after = statusOf(folder.file("Отчёт.txt"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_THAT(folder.entries(), ElementsAre("Отчёт.txt"));
    EXPECT_EQ(folder.read("Отчёт.txt"), "report");
}

// Equal names mean there is nothing to do, but only if the file is there: the shortcut must still
// look for it, or a missing file would be reported as done.
TEST(SameName, ofAMissingFile_failsWithEnoent) {
    TempFolder folder;
    FolderHandle handle(folder.path());
    EXPECT_EQ(failureOf([&] { handle.renameFile("Нет.txt", "Нет.txt"); }).number(), ENOENT);
    EXPECT_EQ(failureOf([&] { handle.copyFile("Нет.txt", "Нет.txt"); }).number(), ENOENT);
}

// ---------------------------------------------------------------------------------------
// The folder handle.

TEST(FolderHandleTest, aMissingFolder_failsWithEnoent) {
    TempFolder folder;
    EXPECT_EQ(failureOf([&] { FolderHandle handle(folder.file("нет")); }).number(), ENOENT);
}

TEST(FolderHandleTest, aFolderSwappedForALinkMidRun_stillWorksInTheFolderFirstOpened) {
    TempFolder parent;
    parent.makeFolder("папка");
    parent.makeFolder("чужая");
    parent.write("папка/Отчёт.txt", "report");
    parent.write("чужая/Отчёт.txt", "someone else's");
    // The handle is opened before the swap. From then on the path "папка" leads to "чужая", so an
    // operation that looked the path up again would rename the other folder's file, which has the
    // same name on purpose.
    FolderHandle handle(parent.file("папка"));
    std::filesystem::rename(parent.file("папка"), parent.file("перенесённая"));
    ASSERT_EQ(symlink("чужая", parent.file("папка").c_str()), 0);

    handle.renameFile("Отчёт.txt", "Otchyot.txt");
    handle.copyFile("Otchyot.txt", "Kopiya.txt");

    EXPECT_THAT(entriesOf(parent.file("перенесённая")), ElementsAre("Kopiya.txt", "Otchyot.txt"));
    EXPECT_THAT(entriesOf(parent.file("чужая")), ElementsAre("Отчёт.txt"));
}

// ---------------------------------------------------------------------------------------
// Copying, through an O_TMPFILE and through a named temporary.

struct CopyWay {
    // Used as the suffix of the test's name, so it must be unique among the ways.
    const char* label;
    CopyTemporary temporary;
};

// Runs each copy test with both kinds of temporary, so that neither depends on which kind the file
// system under the test folder would normally get.
class CopyTest : public ::testing::TestWithParam<CopyWay> {
protected:
    void copy(const std::string& folderPath, const std::string& from, const std::string& to) {
        const int fd = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        try {
            // Called directly rather than through FolderHandle, because here the kind of temporary
            // can be chosen.
            copyRegularFile(fd, from, to, GetParam().temporary);
        } catch (...) {
            close(fd);
            throw;
        }
        close(fd);
    }
    void copy(const std::string& from, const std::string& to) { copy(folder.path(), from, to); }
    TempFolder folder;
};

TEST_P(CopyTest, keepsContentPermissionsAndTimesAndLeavesTheSourceAlone) {
    std::string content;
    // 7 and 256 share no factor, so the bytes run through all 256 values, zero included, before
    // they repeat. A copy that stopped at a zero byte or lost a block would differ.
    for (int i = 0; i < 300000; ++i) {
        content.push_back(static_cast<char>(i * 7));
    }
    folder.write("Фото.jpg", content);
    // Mode and times are set after the content, since writing changes the modification time and
    // may clear the set-user-ID and set-group-ID bits. 06751 is those two bits plus 0751.
    ASSERT_EQ(chmod(folder.file("Фото.jpg").c_str(), 06751), 0);
    // utimensat takes the access time first and the modification time second. Two different values
    // reveal a copy that swaps them.
    const struct timespec times[2] = {{1000000000, 123456789}, {987654321, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.file("Фото.jpg").c_str(), times, 0), 0);

    copy("Фото.jpg", "Foto.jpg");

    // Status first: reading the copy would update its access time.
    const struct stat copied = statusOf(folder.file("Foto.jpg"));
    EXPECT_TRUE(S_ISREG(copied.st_mode));
    EXPECT_EQ(copied.st_mode & 07777, 0751) << "permission bits kept, set-user-ID and set-group-ID dropped";
    EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
    // A different inode number proves a real copy: a second hard link would have the same content,
    // mode and times.
    EXPECT_NE(copied.st_ino, statusOf(folder.file("Фото.jpg")).st_ino);
    EXPECT_THAT(folder.entries(), ElementsAre("Foto.jpg", "Фото.jpg"));
    EXPECT_EQ(folder.read("Foto.jpg"), content);
    EXPECT_EQ(folder.read("Фото.jpg"), content);
}

// With no bytes to copy, the first read already meets the end of the file, yet the empty file must
// still be published under its name.
TEST_P(CopyTest, anEmptyFile_givesAnEmptyFile) {
    folder.write("Пусто", "");
    copy("Пусто", "Pusto");
    EXPECT_TRUE(S_ISREG(statusOf(folder.file("Pusto")).st_mode));
    EXPECT_EQ(folder.read("Pusto"), "");
}

TEST_P(CopyTest, ontoAnExistingName_failsWithEexistAndBothFilesKeepTheirContent) {
    folder.write("Отчёт.txt", "new report");
    folder.write("Otchyot.txt", "old report");
    ASSERT_EQ(symlink("nowhere", folder.file("Ssylka").c_str()), 0);
    EXPECT_EQ(failureOf([&] { copy("Отчёт.txt", "Otchyot.txt"); }).number(), EEXIST);
    EXPECT_EQ(failureOf([&] { copy("Отчёт.txt", "Ssylka"); }).number(), EEXIST);
    EXPECT_EQ(folder.read("Отчёт.txt"), "new report");
    EXPECT_EQ(folder.read("Otchyot.txt"), "old report");
    EXPECT_TRUE(S_ISLNK(statusOf(folder.file("Ssylka")).st_mode));
    // The whole listing is compared, so a temporary left by either refused copy would show up as a
    // fourth entry.
    EXPECT_THAT(folder.entries(), ElementsAre("Otchyot.txt", "Ssylka", "Отчёт.txt"));
}

// A source that is not a regular file is refused at once: a pipe would otherwise wait
// for a writer for ever, and a device would be read as if it were a file.
TEST_P(CopyTest, aSourceThatIsNotARegularFile_isRefusedAtOnce) {
    ASSERT_EQ(mkfifo(folder.file("Канал").c_str(), 0644), 0);
    folder.makeFolder("Папка");
    for (const char* source : {"Канал", "Папка"}) {
        // The copy runs in another thread, so that a hang becomes a failed test after 60 seconds
        // instead of blocking the whole run.
        auto attempt =
            std::async(std::launch::async, [&] { return failureOf([&] { copy(source, "Kopiya"); }); });
        if (attempt.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Release the copy that hangs on the pipe, so that the test can end.
            close(open(folder.file("Канал").c_str(), O_WRONLY | O_NONBLOCK));
            ADD_FAILURE() << "copying " << source << " hung";
        }
        // This waits for the thread to end, as would the destructor of a future from std::async.
        // That is why a hanging copy has to be released above and cannot just be abandoned.
        const Failure failure = attempt.get();
        EXPECT_EQ(failure.number(), notRegularFileFailure().number()) << source;
        EXPECT_EQ(failure.description(), notRegularFileFailure().description()) << source;
        EXPECT_FALSE(folder.exists("Kopiya"));
    }
}

TEST_P(CopyTest, aMissingSource_failsWithEnoent) {
    EXPECT_EQ(failureOf([&] { copy("Нет.txt", "Net.txt"); }).number(), ENOENT);
    EXPECT_TRUE(folder.entries().empty());
}

// Keeps the file-size limit low while alive. SIGXFSZ keeps its default action, which
// ends the process: the copy itself must turn a write past the limit into EFBIG.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
    // A copy of the guard would put the old limit back as soon as one of the two was destroyed,
    // while the other was still meant to hold it down.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous_{};
};

// Shows what a listing cannot: an unnamed temporary, or a removed one whose descriptor is still
// open, has no entry but keeps its blocks.
unsigned long long freeBlocks(const std::string& path) {
    struct statvfs status {};
    EXPECT_EQ(statvfs(path.c_str(), &status), 0);
    return status.f_bfree;
}

// A copy that cannot be completed leaves the folder exactly as it was: no partial file
// under the new name, no temporary, and the space of the temporary given back.
TEST_P(CopyTest, ontoAFullDisk_failsWithEnospcAndLeavesNothingBehind) {
    folder.makeFolder("диск");
    const std::string disk = folder.file("диск");
    const auto mount = ScopedMount::tmpfs(disk, 64 * kKiB);
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs a small tmpfs for a full disk: " << mount.why();
    }
    // Written after the mount, so the photo lands on the small disk: 40 of its 64 KiB are used and
    // at most 24 are left, which is too little for a second 40.
    folder.write("диск/Фото.jpg", std::string(40 * kKiB, 'x'));
    const auto freeBefore = freeBlocks(disk);

    EXPECT_EQ(failureOf([&] { copy(disk, "Фото.jpg", "Foto.jpg"); }).number(), ENOSPC);

    EXPECT_THAT(entriesOf(disk), ElementsAre("Фото.jpg"));
    EXPECT_EQ(folder.read("диск/Фото.jpg"), std::string(40 * kKiB, 'x'));
    EXPECT_EQ(freeBlocks(disk), freeBefore);
}

TEST_P(CopyTest, pastTheFileSizeLimit_failsWithEfbigAndLeavesNothingBehind) {
    folder.write("Фото.jpg", std::string(40 * kKiB, 'x'));
    {
        // Set only once the source is written, because the limit holds for the whole process and
        // would stop the test's own 40 KiB write at 16 KiB too.
        const ScopedFileSizeLimit limit(16 * kKiB);
        EXPECT_EQ(failureOf([&] { copy("Фото.jpg", "Foto.jpg"); }).number(), EFBIG);
    }
    EXPECT_THAT(folder.entries(), ElementsAre("Фото.jpg"));
}

TEST_P(CopyTest, onAReadOnlyFileSystem_failsWithErofs) {
    folder.makeFolder("данные");
    folder.write("данные/Отчёт.txt", "report");
    folder.makeFolder("только чтение");
    const std::string readOnly = folder.file("только чтение");
    const auto mount = ScopedMount::readOnlyBind(folder.file("данные"), readOnly);
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs a read-only bind mount: " << mount.why();
    }
    EXPECT_EQ(failureOf([&] { copy(readOnly, "Отчёт.txt", "Otchyot.txt"); }).number(), EROFS);
    EXPECT_THAT(entriesOf(folder.file("данные")), ElementsAre("Отчёт.txt"));
}

// Before Linux 6.10 a user without root's capabilities cannot link an O_TMPFILE by its
// descriptor alone; whatever the kernel, an ordinary user's copy must be published.
TEST_P(CopyTest, asAnUnprivilegedUser_stillPublishesTheCopy) {
    // Only root can become another user for the child process below.
    if (geteuid() != 0) {
        GTEST_SKIP() << "already unprivileged: every other copy test runs as such a user";
    }
    // User 65534 does not own the folder, so others need write permission to add a name to it.
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    folder.write("Отчёт.txt", "report");
    // Giving up all three user IDs cannot be undone, so it happens in a child process, and the
    // tests that follow keep their privileges.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The groups go first and the user last: once the process is no longer root, it may not
        // change its groups any more.
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
            setresuid(65534, 65534, 65534) != 0) {
            // _exit skips destructors and exit handlers, so the child neither cleans up objects it
            // shares in copy with the parent nor reports test results a second time.
            _exit(200);
        }
        try {
            copy("Отчёт.txt", "Otchyot.txt");
        } catch (const Failure& failure) {
            // The error number travels as the exit status, which holds only 8 bits: EEXIST arrives
            // as 17. 0 stands for success, 200 for a failed change of user, and 201 for a number
            // outside 1 to 199.
            _exit(failure.number() > 0 && failure.number() < 200 ? failure.number() : 201);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 200) << "could not become user 65534";
    EXPECT_EQ(WEXITSTATUS(status), 0) << std::strerror(WEXITSTATUS(status));
    EXPECT_EQ(folder.read("Otchyot.txt"), "report");
    // The owner confirms that the copy was made by the unprivileged child and not with root's
    // rights.
    EXPECT_EQ(statusOf(folder.file("Otchyot.txt")).st_uid, 65534u);
}

INSTANTIATE_TEST_SUITE_P(Ways, CopyTest,
                         ::testing::Values(CopyWay{"unnamedTemporary", CopyTemporary::unnamed},
                                           CopyWay{"namedTemporary", CopyTemporary::named}),
                         [](const auto& info) { return info.param.label; });

// The read-and-write path, which file systems without copy_file_range take, checks
// every write just the same.
TEST(CopyContent, byReadAndWrite_reportsAFullDiskAndTheFileSizeLimit) {
    TempFolder folder;
    folder.makeFolder("диск");
    const std::string disk = folder.file("диск");
    const auto mount = ScopedMount::tmpfs(disk, 64 * kKiB);
    if (!mount.mounted()) {
        GTEST_SKIP() << "needs a small tmpfs for a full disk: " << mount.why();
    }
    // The source is kept off the small disk, and its 100 KiB are more than that disk's 64 KiB even
    // when empty, so the copy must fail partway.
    folder.write("Фото.jpg", std::string(100 * kKiB, 'x'));
    const int source = open(folder.file("Фото.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    const auto copyTo = [&](const std::string& target) {
        // Both calls read through one descriptor, whose offset the first leaves further on.
        // Without going back to the start, the second would copy only what remained.
        lseek(source, 0, SEEK_SET);
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return a number.
        EXPECT_GE(fd, 0);
        const Failure failure = failureOf([&] { copyContent(source, fd, CopyMethod::readWrite); });
        close(fd);
        return failure.number();
    };
    EXPECT_EQ(copyTo(disk + "/Foto.jpg"), ENOSPC);
    {
        // The second target is in the ordinary folder, which has room, so that the limit of 16 KiB
        // and not a full disk ends the copy.
        const ScopedFileSizeLimit limit(16 * kKiB);
        EXPECT_EQ(copyTo(folder.file("Foto.jpg")), EFBIG);
    }
    close(source);
}

}  // namespace
}  // namespace korvane
