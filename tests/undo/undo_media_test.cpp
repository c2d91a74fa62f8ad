// Undo on the media a run meets: USB sticks and memory cards through their FUSE drivers, where a
// rename may give a file a new inode number and a stick unplugged and plugged back (a remount)
// gives the folder and every file new ones. The run is still taken back whole.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "fs/file_operations.h"
#include "journal/journal_store.h"
#include "journal/run_journal.h"
#include "tests/support/fuse_image.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"
#include "undo/undo_plan.h"
#include "undo/undo_run.h"

namespace korvane {
namespace {

using testing::FuseFileSystem;
using testing::FuseImage;
using testing::ScopedStateHome;
using testing::TempFolder;

// The name a file had before the run. fusefat cannot create a name beyond ASCII, so on FAT32
// through it no Russian name could be given back: there the originals are ASCII names (what
// is checked, telling the files again, does not depend on the names).
std::string original(FuseFileSystem kind, const std::string& russian, const std::string& ascii) {
    return kind == FuseFileSystem::fat32 ? ascii : russian;
}

// Every file of the folder (name and content), hidden ones included.
std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// Rewrites the journal of `folder` as a remount would have it seem: every device number in it
// `deviceBy` higher, and the folder's inode `inodeBy` higher (each line with its checksum).
void moveJournal(const std::string& folder, std::uint64_t deviceBy, std::uint64_t inodeBy) {
    const std::string path = journalPathFor(folder);
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string text;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; split >> field;) {
            fields.push_back(field);
        }
        fields.pop_back();  // the checksum
        const auto add = [&](std::size_t at, std::uint64_t by) {
            fields[at] = std::to_string(std::stoull(fields[at]) + by);
        };
        if (fields[0] == "korvane-journal") {
            add(3, deviceBy);
            add(4, inodeBy);
        } else if (fields[0] == "B") {
            add(5, deviceBy);
        } else if (fields[0] == "D") {
            add(2, deviceBy);
        }
        std::string joined;
        for (const std::string& field : fields) {
            joined += (joined.empty() ? "" : " ") + field;
        }
        const auto crc = static_cast<unsigned>(
            ::crc32(0, reinterpret_cast<const Bytef*>(joined.data()), static_cast<uInt>(joined.size())));
        char crcText[9];
        std::snprintf(crcText, sizeof crcText, "%08x", crc);
        text += joined + ' ' + crcText + '\n';
    }
    in.close();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct MediumCase {
    FuseFileSystem kind;
    bool remount;
};

std::string caseName(const ::testing::TestParamInfo<MediumCase>& info) {
    return std::string(testing::fileSystemName(info.param.kind)) +
           (info.param.remount ? "_afterARemount" : "");
}

class UndoOnMedia : public ::testing::TestWithParam<MediumCase> {
protected:
    ScopedStateHome state_;
};

TEST_P(UndoOnMedia, takesTheWholeRunBack) {
    FuseImage image(GetParam().kind);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const FuseFileSystem kind = GetParam().kind;
    const std::string zhuk = original(kind, "Жук.txt", "zhuk-before-the-run.txt");
    const std::string yolka = original(kind, "Ёлка.doc", "yolka-before-the-run.doc");
    const std::string myod = original(kind, "Мёд.txt", "myod-before-the-run.txt");
    // Files of one size each: what tells them apart is their content.
    ASSERT_TRUE(image.put({{zhuk, "жук 1"},
                           {"Фото.jpg", std::string(200000, 'f') + "1"},
                           {yolka, "жук 2"},
                           {"Чай.txt", "жук 3"},
                           {myod, "жук 4"}}))
        << image.why();
    const std::map<std::string, std::string> before = filesOf(image.root());
    {
        FolderHandle handle(image.root());
        RunJournal journal(handle);
        journal.renameFile(zhuk, "Zhuk.txt");
        journal.copyFile("Фото.jpg", "Foto.jpg");
        journal.renameFile(yolka, "Yolka.doc");
        journal.copyFile("Чай.txt", "Chay.txt");
        journal.renameFile(myod, "Myod.txt");
    }
    if (GetParam().remount) {
        ASSERT_TRUE(image.remount()) << image.why();
    }
    std::optional<UndoPlan> plan;
    ASSERT_NO_THROW(plan = planUndo(image.root()));
    ASSERT_TRUE(plan) << "nothing to take back";
    EXPECT_EQ(undoQuestion(*plan), "Undo the last run: 3 renamed, 2 copied?");
    const UndoResult result = runUndo(*plan, {});
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    image.waitUntilIdle();
    EXPECT_EQ(filesOf(image.root()), before);
}

// A file changed after the run is still told from the one the run renamed, by its content,
// where its size and time are kept.
TEST_P(UndoOnMedia, aFileChangedAfterTheRunInItsContentAlone_isLeftAlone) {
    FuseImage image(GetParam().kind);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const std::string zhuk = original(GetParam().kind, "Жук.txt", "zhuk-before-the-run.txt");
    const std::string chay = original(GetParam().kind, "Чай.txt", "chay-before-the-run.txt");
    ASSERT_TRUE(image.put({{zhuk, "жук 1"}, {chay, "чай 3"}})) << image.why();
    {
        FolderHandle handle(image.root());
        RunJournal journal(handle);
        journal.renameFile(zhuk, "Zhuk.txt");
        journal.renameFile(chay, "Chay.txt");
    }
    if (GetParam().remount) {
        ASSERT_TRUE(image.remount()) << image.why();
    }
    // The same size and modification time, other bytes.
    struct stat status {};
    ASSERT_EQ(stat(image.file("Zhuk.txt").c_str(), &status), 0);
    {
        std::fstream out(image.file("Zhuk.txt"), std::ios::binary | std::ios::in | std::ios::out);
        out.write("ЖУК", 3);
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, image.file("Zhuk.txt").c_str(), times, 0), 0);

    const std::optional<UndoPlan> plan = planUndo(image.root());
    ASSERT_TRUE(plan);
    const UndoResult result = runUndo(*plan, {});
    ASSERT_EQ(result.notChangedBack.size(), 1u) << notChangedBackMessage(result.notChangedBack);
    EXPECT_EQ(result.notChangedBack[0].name, "Zhuk.txt");
    image.waitUntilIdle();
    EXPECT_THAT(filesOf(image.root()), ::testing::Contains(::testing::Key(chay)));
    EXPECT_THAT(filesOf(image.root()), ::testing::Contains(::testing::Key("Zhuk.txt")));
}

// A stick plugged back may come with another device number, and where inode numbers do not
// hold the folder has another inode too: the journal's header says other numbers than the
// folder shows (made here by rewriting them, with the line's checksum).
TEST_P(UndoOnMedia, aFolderBackUnderOtherDeviceAndInodeNumbers_isStillTheRunsFolder) {
    FuseImage image(GetParam().kind);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const std::string zhuk = original(GetParam().kind, "Жук.txt", "zhuk-before-the-run.txt");
    ASSERT_TRUE(image.put({{zhuk, "жук 1"}, {"Фото.jpg", "фото"}})) << image.why();
    {
        FolderHandle handle(image.root());
        RunJournal journal(handle);
        journal.renameFile(zhuk, "Zhuk.txt");
        journal.copyFile("Фото.jpg", "Foto.jpg");
    }
    moveJournal(image.root(), 7, 1000);

    std::optional<UndoPlan> plan;
    ASSERT_NO_THROW(plan = planUndo(image.root()));
    ASSERT_TRUE(plan);
    const UndoResult result = runUndo(*plan, {});
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    image.waitUntilIdle();
    EXPECT_THAT(filesOf(image.root()),
                ::testing::ElementsAre(::testing::Key(zhuk), ::testing::Key("Фото.jpg")));
}

// A disk of the kernel's own file system (ext4 here) keeps its inode numbers when it comes back
// under another device number: the run is still taken back. One whose folder has another inode
// there is another folder, and refused.
TEST(UndoOnARemountedDisk, underAnotherDeviceNumber_takesTheRunBack_butAnotherFolderInodeIsRefused) {
    ScopedStateHome state;
    TempFolder folder;
    folder.write("Жук.txt", "жук");
    folder.write("Фото.jpg", "фото");
    {
        FolderHandle handle(folder.path());
        RunJournal journal(handle);
        journal.renameFile("Жук.txt", "Zhuk.txt");
        journal.copyFile("Фото.jpg", "Foto.jpg");
    }
    moveJournal(folder.path(), 7, 0);
    std::optional<UndoPlan> plan;
    ASSERT_NO_THROW(plan = planUndo(folder.path()));
    ASSERT_TRUE(plan);
    const UndoResult result = runUndo(*plan, {});
    EXPECT_TRUE(result.notChangedBack.empty()) << notChangedBackMessage(result.notChangedBack);
    EXPECT_THAT(folder.entries(), ::testing::ElementsAre("Жук.txt", "Фото.jpg"));

    {
        FolderHandle handle(folder.path());
        RunJournal journal(handle);
        journal.renameFile("Жук.txt", "Zhuk.txt");
    }
    moveJournal(folder.path(), 7, 1);
    try {
        planUndo(folder.path());
        ADD_FAILURE() << "a folder of another inode was taken for the run's";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.description(), ::testing::HasSubstr("not the one the run was in"));
    }
}

INSTANTIATE_TEST_SUITE_P(Media, UndoOnMedia,
                         ::testing::Values(MediumCase{FuseFileSystem::fat32, false},
                                           MediumCase{FuseFileSystem::fat32, true},
                                           MediumCase{FuseFileSystem::exfat, false},
                                           MediumCase{FuseFileSystem::exfat, true},
                                           MediumCase{FuseFileSystem::ntfs, true}),
                         caseName);

}  // namespace
}  // namespace korvane
