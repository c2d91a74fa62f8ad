#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "core/field_reader.h"
#include "core/letter_table.h"
#include "core/program_folder.h"
#include "core/text.h"
#include "tests/core/letter_files.h"
#include "tests/support/refused_call.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::editorRows;
using testing::kDefaultLatin;
using testing::slotOfRecord;

std::optional<Failure> saveFailure(const std::vector<std::u32string>& rows,
                                   const std::optional<std::string>& path = std::nullopt) {
    try {
        if (path) {
            SaveLetters(rows, *path);
        } else {
            SaveLetters(rows);
        }
    } catch (const Failure& f) {
        return f;
    }
    return std::nullopt;
}

class SaveLettersTest : public ::testing::Test {
protected:
    // Must stand before programFolder, whose initializer takes its path; members are destroyed in
    // reverse, so the override ends first.
    testing::TempFolder folder;
    ScopedProgramFolder programFolder{folder.path()};
};

TEST_F(SaveLettersTest, writesTheByteExactForm) {
    auto latin = kDefaultLatin;
    latin[0] = U"";  // ё with an empty text
    SaveLetters(editorRows(latin));
    const std::string bytes = folder.read("Letters.txt");
    // In Windows-1251 B8 is ё and E0 is а. The empty text still gets its comma and space, which
    // makes 5 bytes, and "а, a" with its CR LF makes 6: 11 in all.
    EXPECT_EQ(bytes.substr(0, 11), std::string("\xB8\x2C\x20\x0D\x0A"
                                               "\xE0\x2C\x20\x61\x0D\x0A"));
    EXPECT_EQ(bytes.substr(bytes.size() - 7), std::string("\xFF\x2C\x20\x79\x61\x0D\x0A"));
    std::size_t lines = 0;
    // Each step passes both bytes of the CR LF just found, so a pair is counted once.
    for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) {
        ++lines;
    }
    EXPECT_EQ(lines, 33u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Letters.txt"});  // no temporary left
}

// The row is the letter, " - " and the Latin text from position 5: what stands at
// positions 2 to 4 is never written, and a row of fewer than 5 characters has no text.
TEST_F(SaveLettersTest, writesTheLetterAndTheRowFromItsFifthCharacter) {
    auto rows = editorRows(kDefaultLatin);
    // Rows of 1 and 3 characters both end before position 5 and must give an empty text, not a
    // failure.
    rows[1] = U"а";
    rows[2] = U"б -";
    rows[3] = U"вXYZvv";
    // Position 5 is the second space, so the text is " g" and the written line has two spaces
    // after its comma.
    rows[4] = U"г -  g";
    SaveLetters(rows);
    const std::u32string text = fromCp1251(folder.read("Letters.txt"));
    const std::u32string expected = U"ё, yo\r\nа, \r\nб, \r\nв, vv\r\nг,  g\r\nд, d\r\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
}

TEST_F(SaveLettersTest, roundTrip_givesBackEveryLatinText) {
    // Upper case, a digit, an apostrophe, a Cyrillic letter and empty texts must all survive. No
    // text begins with a space, because the loader skips spaces after the comma.
    const std::vector<std::u32string> latin = {U"jo", U"A",  U"bb", U"w",  U"gh", U"dd", U"je", U"ZH", U"zz",
                                               U"ii", U"j",  U"kk", U"ll", U"mm", U"nn", U"oo", U"pp", U"rr",
                                               U"ss", U"tt", U"uu", U"ff", U"x",  U"c",  U"4",  U"sh", U"щ",
                                               U"",   U"y'", U"",   U"eh", U"ju", U"ja"};
    SaveLetters(editorRows(latin));
    LetterTable table;
    LoadLetters(table);
    for (std::size_t i = 0; i < latin.size(); ++i) {
        EXPECT_EQ(table[slotOfRecord(i)], latin[i]) << "record " << i;
    }
}

// The user's own table may be the first: its folders are made, and the table is the user's alone.
TEST_F(SaveLettersTest, createsTheFileAndItsFoldersWhenThereAreNone_theUsersAlone) {
    const std::string path = folder.file("config/korvane/Letters.txt");
    SaveLetters(editorRows(kDefaultLatin), path);
    LetterTable table;
    LoadLetters(table, path);
    EXPECT_EQ(table[255], U"ya");
    for (const auto& [made, mode] :
         {std::pair{folder.file("config"), 0700u}, {folder.file("config/korvane"), 0700u}, {path, 0600u}}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, mode) << made;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("config/korvane")), {}), 1);
}

TEST_F(SaveLettersTest, keepsTheFilesPermissionsAndALinkToIt) {
    folder.makeFolder("real");
    folder.write("real/table.txt", "old");
    // With the common umask 022 a new file would get 0644, and a private temporary 0600, so 0640
    // shows that the old file's mode was carried over.
    ASSERT_EQ(::chmod(folder.file("real/table.txt").c_str(), 0640), 0);
    std::filesystem::create_symlink("real/table.txt", folder.file("Letters.txt"));

    SaveLetters(editorRows(kDefaultLatin));

    // A rename onto the link's own name would have put a regular file in its place; the save has
    // to reach the file behind it.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("Letters.txt")));
    struct stat st {};
    ASSERT_EQ(::stat(folder.file("real/table.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    LetterTable table;
    LoadLetters(table);
    EXPECT_EQ(table[230], U"zh");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"Letters.txt", "real"}));
    EXPECT_EQ(std::filesystem::directory_iterator(folder.file("real"))->path().filename(), "table.txt");
}

// A Latin text with a character that Windows-1251 lacks cannot be written: the save fails
// before anything is touched.
TEST_F(SaveLettersTest, characterWithoutCode_failsAndLeavesTheOldFileByteIdentical) {
    const std::string old = "\xB8, yo\r\n";  // any old content, even a short one
    folder.write("Letters.txt", old);
    // A Chinese character, one beyond 16 bits, and a Cyrillic letter that the code page lacks
    // although it has its neighbours in the alphabet.
    for (const char32_t c : {U'\u4E2D', U'\U0001F600', U'\u0400'}) {
        auto rows = editorRows(kDefaultLatin);
        // A row in the middle: the 20 before it convert without trouble, so a save that wrote row
        // by row would already have changed the file.
        rows[20] += c;
        const auto failure = saveFailure(rows);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->description(), noCodePageCharFailure().description());
        EXPECT_EQ(folder.read("Letters.txt"), old);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"Letters.txt"});
    }
}

// The reader refuses a field longer than its limit, so a save must not write one: the
// program could not start with the table it had just saved.
TEST_F(SaveLettersTest, latinTextLongerThanTheReaderTakes_failsAndLeavesTheOldFileByteIdentical) {
    const std::string old = "\xB8, yo\r\n";
    folder.write("Letters.txt", old);
    auto rows = editorRows(kDefaultLatin);
    // The first four characters are the letter and " - ", so the text itself is one character over
    // the limit.
    rows[7] = U"ж - " + std::u32string(kMaxFieldBytes + 1, U'z');
    const auto failure = saveFailure(rows);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), fieldTooLongFailure().description());
    EXPECT_EQ(folder.read("Letters.txt"), old);

    // Exactly at the limit the save must pass and the loader must take the field back whole, so
    // both sides agree on the same bound.
    rows[7] = U"ж - " + std::u32string(kMaxFieldBytes, U'z');
    SaveLetters(rows);
    LetterTable table;
    LoadLetters(table);
    EXPECT_EQ(table[230].size(), kMaxFieldBytes);
}

// A disk that fills while the new table is written: the old file must stay whole (writing
// it in place would have emptied it first), and no temporary file is left behind.
TEST_F(SaveLettersTest, fullDisk_failsAndLeavesTheOldFileByteIdentical) {
    folder.makeFolder("disk");
    auto disk = testing::ScopedMount::tmpfs(folder.file("disk"), std::size_t{64} * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "a full disk cannot be made here: " << disk.why();
    }
    ScopedProgramFolder onDisk(folder.file("disk"));
    const std::string old = *toCp1251(testing::tableText(kDefaultLatin));
    folder.write("disk/Letters.txt", old);
    // Runs after the old table is written, so that the table has its space and the save finds
    // none.
    testing::fillFileSystem(folder.file("disk"), "filler");

    // Each line takes 3 + 9 + 2 = 14 bytes, 462 for the table, so it is the filler and not the
    // table's size that exhausts the disk.
    const auto failure = saveFailure(editorRows(std::vector<std::u32string>(33, U"long text")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), ENOSPC);
    EXPECT_EQ(folder.read("disk/Letters.txt"), old);
    // Just Letters.txt and the filler.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("disk")), {}), 2);
}

// A write() that returns 0 wrote nothing and will write nothing if asked again: the save fails as
// on a full disk instead of asking for ever. (Every write to the save's temporary is answered with
// 0 before it reaches the kernel; the process's other writes go on.)
TEST_F(SaveLettersTest, aWriteOfNoByte_failsAsAFullDisk_andLeavesTheOldFile) {
    const std::string old = *toCp1251(testing::tableText(kDefaultLatin));
    folder.write("Letters.txt", old);
    const testing::RefusedOutcome outcome = testing::runWithCallAnswered(
        SYS_write,
        [](pid_t thread, const std::array<std::uint64_t, 6>& args) -> std::optional<long> {
            if (testing::descriptorPath(thread, args[0]).find("/.Letters.txt.") == std::string::npos) {
                return std::nullopt;
            }
            return 0;
        },
        [] { SaveLetters(editorRows(kDefaultLatin)); });
    ASSERT_FALSE(outcome.hung) << "the save never ended";
    if (!outcome.ran) {
        GTEST_SKIP() << outcome.why;
    }
    EXPECT_EQ(outcome.failure, ENOSPC);
    EXPECT_EQ(folder.read("Letters.txt"), old);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Letters.txt"});
}

TEST_F(SaveLettersTest, readOnlyFolder_failsAndLeavesTheOldFileByteIdentical) {
    folder.makeFolder("source");
    folder.makeFolder("readonly");
    const std::string old = *toCp1251(testing::tableText(kDefaultLatin));
    folder.write("source/Letters.txt", old);
    auto readOnly = testing::ScopedMount::readOnlyBind(folder.file("source"), folder.file("readonly"));
    if (!readOnly.mounted()) {
        GTEST_SKIP() << "a read-only folder cannot be made here: " << readOnly.why();
    }

    const auto failure =
        saveFailure(editorRows(std::vector<std::u32string>(33, U"x")), folder.file("readonly/Letters.txt"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), EROFS);
    EXPECT_EQ(failure->description(), "Read-only file system");
    EXPECT_EQ(folder.read("source/Letters.txt"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("source")), {}), 1);
}

TEST_F(SaveLettersTest, folderThatCannotBeMade_failsWithTheSystemsDescription) {
    folder.write("plain", "a file, not a folder");
    const auto failure = saveFailure(editorRows(kDefaultLatin), folder.file("plain/korvane/Letters.txt"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number(), ENOTDIR);
    EXPECT_EQ(folder.read("plain"), "a file, not a folder");
}

}  // namespace
}  // namespace korvane
