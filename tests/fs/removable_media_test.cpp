// Renaming and copying on the file systems of USB sticks, memory cards and external drives, as
// desktop systems mount them: FAT32, exFAT and NTFS images through their FUSE drivers. None of the
// three has RENAME_NOREPLACE there, FAT and exFAT have no hard links either and fold names to one
// case, fusefat keeps no permissions; each has its own limits on names and file sizes.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "fs/copy_temporaries.h"
#include "fs/file_operations.h"
#include "names/folder_listing.h"
#include "fs/no_replace.h"
#include "fs/safe_copy.h"
#include "tests/support/fuse_image.h"
#include "tests/support/killed_child.h"
#include "tests/support/refused_call.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using testing::FuseFileSystem;
using testing::FuseImage;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr std::size_t kMiB = std::size_t{1024} * 1024;

std::vector<std::string> rawNames(const NameList& names) {
    std::vector<std::string> raw;
    for (const NameView name : names) {
        raw.emplace_back(name.raw);
    }
    return raw;
}

// Every name in `folder`, temporaries included, sorted bytewise.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every name in the image's root, or in its `folder`, once the driver has taken in every close
// made before: until then it may keep a name removed meanwhile as a hidden file.
std::vector<std::string> entriesOf(const FuseImage& image, const std::string& folder = "") {
    image.waitUntilIdle();
    return entriesOf(folder.empty() ? image.root() : image.file(folder));
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Whether the file at `path` holds exactly `content` (compared so that a failure does not print
// megabytes).
::testing::AssertionResult holds(const std::string& path, const std::string& content) {
    const std::string actual = contentOf(path);
    if (actual == content) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << path << " holds " << actual.size() << " bytes, not the " << content.size() << " expected";
}

// Bytes that no two files share by chance and that a copy cannot get right by accident
// (splitmix64, eight bytes at a time: quick even unoptimised).
std::string randomBytes(std::size_t size, std::uint64_t seed) {
    std::string bytes(size + 8, '\0');
    std::uint64_t state = seed;
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        std::memcpy(bytes.data() + at, &z, 8);
    }
    bytes.resize(size);
    return bytes;
}

Failure failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the step did not fail";
    return Failure(0, "");
}

bool foldsCase(FuseFileSystem kind) {
    return kind != FuseFileSystem::ntfs;  // ntfs-3g keeps names as POSIX does
}

class RemovableMedia : public ::testing::TestWithParam<FuseFileSystem> {
protected:
    // Skips the test where the image cannot be mounted.
    FuseImage& mountImage(std::size_t mebibytes = 8) {
        image_ = std::make_unique<FuseImage>(GetParam(), mebibytes);
        return *image_;
    }

private:
    std::unique_ptr<FuseImage> image_;
};

#define MOUNT_OR_SKIP(image)           \
    if (!(image).mounted()) {          \
        GTEST_SKIP() << (image).why(); \
    }

TEST_P(RemovableMedia, listFiles_seesCyrillicNamesPutOnTheImage) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put({{"Привет мир.txt", "hello"}, {"Отчёт.doc", "report"}})) << image.why();
    EXPECT_THAT(rawNames(listFiles(image.root())), UnorderedElementsAre("Привет мир.txt", "Отчёт.doc"));
}

TEST_P(RemovableMedia, renameAndCopy_giveExactlyTheProposedNames_andTheCopyEqualsItsSourceByteForByte) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    const std::string photo = randomBytes(std::size_t{700} * 1024, 1);
    const std::string report = randomBytes(3000, 2);
    const std::string song = randomBytes(50000, 3);
    ASSERT_TRUE(image.put({{"Фото на память.jpg", photo}, {"Отчёт за год.doc", report}, {"Ёлка.mp3", song}}))
        << image.why();

    {
        FolderHandle handle(image.root());
        handle.renameFile("Отчёт за год.doc", "Otchyot za god.doc");
        handle.copyFile("Фото на память.jpg", "Foto na pamyat.jpg");
        handle.renameFile("Ёлка.mp3", "Yolka.mp3");  // the second rename goes the way the first found
    }

    EXPECT_THAT(entriesOf(image),
                ElementsAre("Foto na pamyat.jpg", "Otchyot za god.doc", "Yolka.mp3", "Фото на память.jpg"));
    EXPECT_TRUE(holds(image.file("Foto na pamyat.jpg"), photo));
    EXPECT_TRUE(holds(image.file("Фото на память.jpg"), photo));
    EXPECT_TRUE(holds(image.file("Otchyot za god.doc"), report));
    EXPECT_TRUE(holds(image.file("Yolka.mp3"), song));
    if (GetParam() != FuseFileSystem::fat32) {  // fusefat does not keep times as FAT has them
        struct stat source {};
        struct stat copy {};
        ASSERT_EQ(stat(image.file("Фото на память.jpg").c_str(), &source), 0);
        ASSERT_EQ(stat(image.file("Foto na pamyat.jpg").c_str(), &copy), 0);
        EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
    }

    // And all of it as the image holds it, after the driver has written it back.
    ASSERT_TRUE(image.remount()) << image.why();
    EXPECT_TRUE(holds(image.file("Foto na pamyat.jpg"), photo));
    EXPECT_TRUE(holds(image.file("Otchyot za god.doc"), report));
}

TEST_P(RemovableMedia, anExistingNewName_isNeverReplaced_evenInAnotherCase) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    std::vector<std::pair<std::string, std::string>> files = {
        {"Привет.txt", "new"}, {"Privet.txt", "old"}, {"Ёж.txt", "hedgehog"}, {"Ёлка.txt", "tree"}};
    if (foldsCase(GetParam())) {
        files.emplace_back("YOZH.TXT", "old in capitals");
    }
    ASSERT_TRUE(image.put(files)) << image.why();
    FolderHandle handle(image.root());
    // As in a run, a rename that works first: the handle then keeps the way it found.
    handle.renameFile("Ёлка.txt", "Yolka.txt");
    files[3].first = "Yolka.txt";
    const std::vector<std::string> before = entriesOf(image);

    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"rename", [&] { handle.renameFile("Привет.txt", "Privet.txt"); }},
        {"copy", [&] { handle.copyFile("Привет.txt", "Privet.txt"); }},
    };
    for (const auto& [label, step] : steps) {
        EXPECT_EQ(failureOf(step).number(), EEXIST) << label;
    }
    if (foldsCase(GetParam())) {
        EXPECT_EQ(failureOf([&] { handle.renameFile("Ёж.txt", "Yozh.txt"); }).number(), EEXIST);
        EXPECT_EQ(failureOf([&] { handle.copyFile("Ёж.txt", "yozh.txt"); }).number(), EEXIST);
    }

    EXPECT_EQ(entriesOf(image), before);
    for (const auto& [name, content] : files) {
        EXPECT_EQ(contentOf(image.file(name)), content) << name;
    }
}

TEST_P(RemovableMedia, aCopyOntoAFullDisk_failsWithEnospc_andLeavesNothingBehind) {
    FuseImage& image = mountImage(4);
    MOUNT_OR_SKIP(image);
    const std::string photo = randomBytes(std::size_t{600} * 1024, 4);
    ASSERT_TRUE(image.put("Фото.jpg", photo)) << image.why();
    ASSERT_TRUE(image.fill("Filler.bin")) << image.why();
    FolderHandle handle(image.root());

    EXPECT_EQ(failureOf([&] { handle.copyFile("Фото.jpg", "Foto.jpg"); }).number(), ENOSPC);

    EXPECT_THAT(entriesOf(image), ElementsAre("Filler.bin", "Фото.jpg"));
    EXPECT_TRUE(holds(image.file("Фото.jpg"), photo));
}

TEST_P(RemovableMedia, onAReadOnlyMount_renameAndCopyFailWithErofs_andTouchNothing) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put("Отчёт.txt", "report")) << image.why();
    ASSERT_TRUE(image.remount(true)) << image.why();
    FolderHandle handle(image.root());

    EXPECT_EQ(failureOf([&] { handle.renameFile("Отчёт.txt", "Otchyot.txt"); }).number(), EROFS);
    EXPECT_EQ(failureOf([&] { handle.copyFile("Отчёт.txt", "Otchyot.txt"); }).number(), EROFS);

    EXPECT_THAT(entriesOf(image), ElementsAre("Отчёт.txt"));
    EXPECT_EQ(contentOf(image.file("Отчёт.txt")), "report");
}

// FAT, exFAT and NTFS count a name's length in UTF-16 units, not bytes: 255 Cyrillic letters fit
// there (510 bytes), 256 ASCII letters nowhere.
TEST_P(RemovableMedia, aNewNameOverTheLimit_failsWithEnametoolong_andOneAtTheLimitIsTaken) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put("Отчёт.txt", "report")) << image.why();
    FolderHandle handle(image.root());
    std::string cyrillic256;
    for (int i = 0; i < 256; ++i) {
        cyrillic256 += "й";
    }
    for (const std::string& name : {std::string(256, 'a'), cyrillic256}) {
        EXPECT_EQ(failureOf([&] { handle.renameFile("Отчёт.txt", name); }).number(), ENAMETOOLONG);
        EXPECT_EQ(failureOf([&] { handle.copyFile("Отчёт.txt", name); }).number(), ENAMETOOLONG);
    }
    EXPECT_THAT(entriesOf(image), ElementsAre("Отчёт.txt"));

    handle.copyFile("Отчёт.txt", std::string(255, 'c'));
    handle.renameFile("Отчёт.txt", std::string(255, 'r'));
    EXPECT_THAT(entriesOf(image), ElementsAre(std::string(255, 'c'), std::string(255, 'r')));
    EXPECT_EQ(contentOf(image.file(std::string(255, 'r'))), "report");
}

// Names that FAT and exFAT refuse, as a table text may make them: the driver's own answer (EPERM
// from fusefat, ENOENT from exfat-fuse) would say nothing useful, and fusefat would lose the file
// on a plain rename onto such a name.
// (ntfs-3g takes them, as POSIX names.)
using FatFamily = RemovableMedia;

TEST_P(FatFamily, aNewNameWithACharacterTheFileSystemRefuses_failsWithEinval_andTouchesNothing) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put("Отчёт.txt", "report")) << image.why();
    FolderHandle handle(image.root());
    std::vector<std::string> names = {"Otchyot: 2024.txt", "Otchyot?.txt", "Otchyot*.txt",
                                      "Otchyot <1>.txt",   "Otchyot|.txt", "Otchyot \"A\".txt",
                                      "Otchyot\\.txt",     "Otchyot\t.txt"};
    if (GetParam() == FuseFileSystem::fat32) {
        names.emplace_back("Otchët.txt");  // fusefat writes ASCII long names only
    }
    for (const std::string& name : names) {
        EXPECT_EQ(failureOf([&] { handle.renameFile("Отчёт.txt", name); }).number(), EINVAL) << name;
        EXPECT_EQ(failureOf([&] { handle.copyFile("Отчёт.txt", name); }).number(), EINVAL) << name;
    }
    EXPECT_THAT(entriesOf(image), ElementsAre("Отчёт.txt"));
    EXPECT_EQ(contentOf(image.file("Отчёт.txt")), "report");
}

// The way of renaming without replacing is found by the first rename that works and then kept;
// a failure that may be the name's own (EINVAL for ":" on FAT) decides nothing.
TEST_P(RemovableMedia, theWayOfRenamingIsFoundByTheFirstRenameThatWorks) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put({{"Отчёт.txt", "report"}, {"Фото.jpg", "photo"}})) << image.why();
    const int fd = open(image.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    NoReplaceWay way = NoReplaceWay::untried;
    if (GetParam() != FuseFileSystem::ntfs) {
        EXPECT_NE(failureOf([&] { renameNoReplace(fd, "Отчёт.txt", "Otchyot?.txt", way); }).number(), 0);
        EXPECT_EQ(way, NoReplaceWay::untried);
    }
    renameNoReplace(fd, "Отчёт.txt", "Otchyot.txt", way);
    EXPECT_EQ(way, GetParam() == FuseFileSystem::ntfs ? NoReplaceWay::link : NoReplaceWay::reservation);
    renameNoReplace(fd, "Фото.jpg", "Foto.jpg", way);
    close(fd);
    EXPECT_THAT(entriesOf(image), ElementsAre("Foto.jpg", "Otchyot.txt"));
    EXPECT_EQ(contentOf(image.file("Otchyot.txt")), "report");
}

// A folder (korvane-cli --folders, or Undo of such a run) cannot be renamed over a file, so it
// takes a folder as its reservation. exfat-fuse and ntfs-3g rename a folder over an empty one;
// fusefat will not (and loses a folder's entries on a plain rename), so there the folder keeps
// its name. Either way it holds its file, and nothing else is left on the stick.
TEST_P(RemovableMedia, aFolderIsRenamedWithWhatItHolds_orKeepsItsNameAndNothingIsLeft) {
    FuseImage& image = mountImage();
    MOUNT_OR_SKIP(image);
    // fusefat makes no name beyond ASCII.
    const std::string folder = GetParam() == FuseFileSystem::fat32 ? "Papka 1" : "Папка";
    ASSERT_EQ(mkdir(image.file(folder).c_str(), 0755), 0) << std::strerror(errno);
    std::ofstream(image.file(folder + "/Otchyot.txt"), std::ios::binary) << "report";
    {
        FolderHandle handle(image.root());
        try {
            handle.renameFile(folder, "Papka");
        } catch (const Failure& failure) {
            EXPECT_EQ(GetParam(), FuseFileSystem::fat32) << failure.description();
        }
    }

    ASSERT_TRUE(image.remount()) << image.why();
    const std::vector<std::string> left = entriesOf(image);
    ASSERT_EQ(left.size(), 1U) << ::testing::PrintToString(left);
    if (GetParam() != FuseFileSystem::fat32) {
        EXPECT_EQ(left[0], "Papka");
    }
    EXPECT_THAT(entriesOf(image, left[0]), ElementsAre("Otchyot.txt"));
    EXPECT_EQ(contentOf(image.file(left[0] + "/Otchyot.txt")), "report");
}

// Copies `name` (12 MiB of `content`) in `root` to `copy` in a child that is killed at its third
// write of content, or as it sets the complete but unpublished copy's mode where the kernel copies
// it all in one call; then runs the folder again as a user would, the folder read for the lists,
// then the copy. `temporariesLeft` is how many temporaries the killed copy leaves: one where the
// temporary has a name, none where it has none until it is published (O_TMPFILE). Whatever is
// left goes once the folder is run again; the original is whole, and the new name holds the
// whole copy or nothing. `settle` waits, before each look at the folder, until the disk has done
// with the calls made before (a FUSE driver takes in a close after close() has returned).
void killCopyThenRunAgain(const std::string& root, const std::string& name, const std::string& copy,
                          const std::string& content, int temporariesLeft,
                          const std::function<void()>& settle) {
    const testing::KillOutcome outcome = testing::runAndKillAtNthWrite(
        [&] {
            FolderHandle handle(root);
            handle.copyFile(name, copy);
        },
        3);
    if (!outcome.killed && outcome.why == "ptrace is not allowed here") {
        GTEST_SKIP() << outcome.why;
    }
    ASSERT_TRUE(outcome.killed) << outcome.why;
    settle();
    const std::vector<std::string> left = entriesOf(root);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& entry) { return isCopyTemporaryName(entry); }),
              temporariesLeft)
        << "temporaries left by the killed copy";
    EXPECT_EQ(std::count(left.begin(), left.end(), copy), 0);

    EXPECT_THAT(rawNames(listFiles(root)), ElementsAre(name));
    settle();
    EXPECT_THAT(entriesOf(root), ElementsAre(name));
    {
        FolderHandle handle(root);
        handle.copyFile(name, copy);
    }
    settle();
    EXPECT_THAT(entriesOf(root), UnorderedElementsAre(copy, name));
    EXPECT_TRUE(holds(root + "/" + name, content));
    EXPECT_TRUE(holds(root + "/" + copy, content));
}

TEST_P(RemovableMedia, aCopyKilledHalfWay_leavesNothingOnceTheFolderIsRunAgain) {
    FuseImage& image = mountImage(40);
    MOUNT_OR_SKIP(image);
    const std::string film = randomBytes(12 * kMiB, 5);
    ASSERT_TRUE(image.put("Фильм.mkv", film)) << image.why();
    killCopyThenRunAgain(image.root(), "Фильм.mkv", "Film.mkv", film, 1, [&] { image.waitUntilIdle(); });
}

const auto kName = [](const auto& info) { return std::string(testing::fileSystemName(info.param)); };
INSTANTIATE_TEST_SUITE_P(FuseDrivers, RemovableMedia, ::testing::ValuesIn(testing::kAllFuseFileSystems),
                         kName);
INSTANTIATE_TEST_SUITE_P(FuseDrivers, FatFamily,
                         ::testing::Values(FuseFileSystem::fat32, FuseFileSystem::exfat), kName);

// An edit that changes only the case of a name's letters ("Ёж.txt" to "ёж.txt"). Where the file
// system ignores case, the new name is the file's own already: the file takes it all the same,
// and Undo takes it back. Where the file system tells cases apart and both names exist, nothing
// is replaced. A rename that leaves the name as it was listed fails, and is not taken for done.
struct CaseOnlyCase {
    const char* label;
    FuseFileSystem kind;
    std::vector<std::pair<std::string, std::string>> files;
    std::string from;
    std::string to;
    int failure;  // 0 when the file is renamed
};

void PrintTo(const CaseOnlyCase& c, std::ostream* out) {
    *out << c.label;
}

class CaseOnlyRename : public ::testing::TestWithParam<CaseOnlyCase> {};

TEST_P(CaseOnlyRename, theFileTakesItsNameInTheNewCase_andNothingIsReplaced) {
    const CaseOnlyCase& c = GetParam();
    FuseImage image(c.kind, 8);
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put(c.files)) << image.why();
    const std::vector<std::string> before = entriesOf(image);

    if (c.failure != 0) {
        FolderHandle handle(image.root());
        EXPECT_EQ(failureOf([&] { handle.renameFile(c.from, c.to); }).number(), c.failure);
        EXPECT_EQ(entriesOf(image), before);
    } else {
        {
            FolderHandle handle(image.root());
            // A copy would be a second file under the name of its source: never.
            EXPECT_EQ(failureOf([&] { handle.copyFile(c.from, c.to); }).number(), EEXIST);
            EXPECT_EQ(entriesOf(image), before);
            handle.renameFile(c.from, c.to);
        }
        std::vector<std::string> after = before;
        std::replace(after.begin(), after.end(), c.from, c.to);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(entriesOf(image), after);
        ASSERT_TRUE(image.remount()) << image.why();
        EXPECT_EQ(entriesOf(image), after) << "as the image holds it";
        FolderHandle handle(image.root());
        handle.renameFile(c.to, c.from);  // as Undo takes it back
        EXPECT_EQ(entriesOf(image), before);
    }
    for (const auto& [name, content] : c.files) {
        EXPECT_EQ(contentOf(image.file(name)), content) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FuseDrivers, CaseOnlyRename,
    ::testing::Values(
        CaseOnlyCase{"exFAT", FuseFileSystem::exfat, {{"Ёж.txt", "hedgehog"}, {"Ёлка.txt", "tree"}}, "Ёж.txt",
                     "ёж.txt", 0},
        CaseOnlyCase{"exFAT_capitals", FuseFileSystem::exfat, {{"Ёж.txt", "hedgehog"}}, "Ёж.txt", "ЁЖ.TXT", 0},
        // lowntfs-3g with ignore_case lists every name in lower case, so no rename can give
        // a file capitals that it shows: the file keeps the name it is listed by.
        CaseOnlyCase{"NTFSIgnoringCase", FuseFileSystem::ntfsIgnoringCase,
                     {{"ёж.txt", "hedgehog"}, {"ёлка.txt", "tree"}}, "ёж.txt", "Ёж.txt", EEXIST},
        CaseOnlyCase{"FAT32", FuseFileSystem::fat32, {{"Zhuk.txt", "beetle"}, {"Yolka.txt", "tree"}}, "Zhuk.txt",
                     "zhuk.txt", 0},
        CaseOnlyCase{"NTFS_bothNamesThere", FuseFileSystem::ntfs, {{"Ёж.txt", "hedgehog"}, {"ёж.txt", "other"}},
                     "Ёж.txt", "ёж.txt", EEXIST}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A bind-mounted file stands in for a film of just over 4 GiB on the stick: FAT32 cannot hold the
// copy, which must fail before writing anything (the sparse source takes no room).
TEST(RemovableMediaLimits, onFat32_aCopyOfAFileOver4GiB_failsWithEfbigBeforeWritingAnything) {
    testing::TempFolder outside;
    const int fd = open(outside.file("film").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t{4} << 30) + 1), 0) << std::strerror(errno);
    close(fd);
    FuseImage image(FuseFileSystem::fat32);
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put("Фильм.mkv", "")) << image.why();
    if (mount(outside.file("film").c_str(), image.file("Фильм.mkv").c_str(), nullptr, MS_BIND, nullptr) !=
        0) {
        GTEST_SKIP() << "cannot bind-mount a file: " << std::strerror(errno);
    }
    struct Unbind {
        std::string where;
        ~Unbind() { umount2(where.c_str(), MNT_DETACH); }
    } unbind{image.file("Фильм.mkv")};

    {
        FolderHandle handle(image.root());
        EXPECT_EQ(failureOf([&] { handle.copyFile("Фильм.mkv", "Film.mkv"); }).number(), EFBIG);
    }
    EXPECT_THAT(entriesOf(image), ElementsAre("Фильм.mkv"));
}

// The same kill on the working disk (ext4 here) and on a tmpfs, where the copy's temporary has no
// name until it is published.
enum class LocalDisk { workingDisk, tmpfs };

class LocalDisks : public ::testing::TestWithParam<LocalDisk> {};

TEST_P(LocalDisks, aCopyKilledHalfWay_leavesNothing_andTheNextRunCopiesWhole) {
    testing::TempFolder folder;
    std::string root = folder.path();
    std::optional<testing::ScopedMount> mount;
    if (GetParam() == LocalDisk::tmpfs) {
        root = folder.file("диск");
        std::filesystem::create_directory(root);
        mount.emplace(testing::ScopedMount::tmpfs(root, 40 * kMiB));
        if (!mount->mounted()) {
            GTEST_SKIP() << "needs a tmpfs: " << mount->why();
        }
    }
    const std::string film = randomBytes(12 * kMiB, 6);
    {
        std::ofstream out(root + "/Фильм.mkv", std::ios::binary);
        out << film;
    }
    killCopyThenRunAgain(root, "Фильм.mkv", "Film.mkv", film, 0, [] {});
}

INSTANTIATE_TEST_SUITE_P(Local, LocalDisks, ::testing::Values(LocalDisk::workingDisk, LocalDisk::tmpfs),
                         [](const auto& info) {
                             return std::string(info.param == LocalDisk::tmpfs ? "tmpfs" : "workingDisk");
                         });

// Two names of one file that the user made are a clash where renames go by link too (ntfs-3g):
// both stay. A rename by link that a kill cut off is finished from the journal's record of it
// (tests/journal/interrupted_run_test.cpp).
TEST(RemovableMediaLimits, twoNamesOfOneFileThatTheUserMade_areAClashWhereRenamesGoByLink) {
    FuseImage image(FuseFileSystem::ntfs);
    MOUNT_OR_SKIP(image);
    ASSERT_TRUE(image.put("Отчёт.txt", "report")) << image.why();
    ASSERT_EQ(link(image.file("Отчёт.txt").c_str(), image.file("Otchyot.txt").c_str()), 0)
        << std::strerror(errno);
    {
        FolderHandle handle(image.root());
        EXPECT_EQ(failureOf([&] { handle.renameFile("Отчёт.txt", "Otchyot.txt"); }).number(), EEXIST);
    }
    EXPECT_THAT(entriesOf(image), ElementsAre("Otchyot.txt", "Отчёт.txt"));
    EXPECT_EQ(contentOf(image.file("Otchyot.txt")), "report");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A refused chmod or utimes is no failure only where the file system keeps no such thing
// (fusefat's ENOSYS is taken in the copies on the FAT32 image above). On the working disk, which
// keeps both, the same refusal fails the copy, whichever temporary it writes, and leaves nothing.
struct RefusedAttribute {
    const char* label;
    long call;
    CopyTemporary temporary;
};

void PrintTo(const RefusedAttribute& refused, std::ostream* out) {
    *out << refused.label;
}

class CopyOnADiskThatKeepsAttributes : public ::testing::TestWithParam<RefusedAttribute> {};

TEST_P(CopyOnADiskThatKeepsAttributes, aRefusedModeOrTime_failsTheCopy_andLeavesNothing) {
    testing::TempFolder folder;
    folder.write("Фото.jpg", "photo");
    const testing::RefusedOutcome outcome = testing::runWithCallRefused(GetParam().call, EPERM, [&] {
        const int fd = open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        copyRegularFile(fd, "Фото.jpg", "Foto.jpg", GetParam().temporary);
    });
    if (!outcome.ran) {
        GTEST_SKIP() << outcome.why;
    }
    EXPECT_EQ(outcome.failure, EPERM);
    EXPECT_THAT(entriesOf(folder.path()), ElementsAre("Фото.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, CopyOnADiskThatKeepsAttributes,
                         ::testing::Values(RefusedAttribute{"chmodUnnamed", SYS_fchmod, CopyTemporary::unnamed},
                                           RefusedAttribute{"chmodNamed", SYS_fchmod, CopyTemporary::named},
                                           RefusedAttribute{"utimesUnnamed", SYS_utimensat,
                                                            CopyTemporary::unnamed},
                                           RefusedAttribute{"utimesNamed", SYS_utimensat, CopyTemporary::named}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvane
