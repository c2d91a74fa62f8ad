/*
 * Checks how a folder's entries are listed, decoded and sorted, using real entries made in a
 * temporary folder. A listed name carries its raw bytes beside its decoded text: tests about which
 * entries are kept compare the bytes, tests about how a name is read compare the text. The listing
 * functions are also held against one another, since one pass over the folder must agree with
 * separate passes for files and sub-folders. Tables of cases cover the match between bytes and
 * text, the errors for a folder that cannot be read, and the joining of paths.
 */
#include "names/folder_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include "core/failure.h"
#include "core/text.h"
#include "fs/drives.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;
using ::testing::UnorderedElementsAre;

// Copies the bytes out of the views, so the result may outlive a temporary list passed in. The
// list's order is kept, which the sorting test relies on.
std::vector<std::string> rawNames(const NameList& names) {
    std::vector<std::string> raw;
    raw.reserve(names.size());
    for (const NameView name : names) {
        raw.emplace_back(name.raw);
    }
    return raw;
}

// Binding a Unix socket to a path is what creates its entry in the folder. A failed ASSERT here
// returns from this helper only, so the caller goes on without the socket.
void makeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the copy below also takes the terminating zero: a path as long as
    // sun_path would write one byte past its end.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << std::strerror(errno);
    // Closing the descriptor does not remove the bound entry, so the socket stays in the folder to
    // be listed.
    close(fd);
}

// "Привет.doc" in Windows-1251: not valid UTF-8, so a UTF-8-only listing would drop it.
const std::string kCp1251Name = "\xCF\xF0\xE8\xE2\xE5\xF2.doc";

// Ten entries, which the listings must split with none lost: seven count as files and three as
// sub-folders. Links go by what they point to, and a link to nothing counts as a file.
class FolderWithEveryKindOfEntry : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("Отчёт.txt", "report");
        folder.write(kCp1251Name, "old archive");
        folder.write(".скрытый", "hidden");
        folder.makeFolder("Папка");
        folder.makeFolder(".скрытая папка");
        // Link targets are relative, so they resolve from the folder that holds the link, whatever
        // the test's working directory is.
        ASSERT_EQ(symlink("Папка", folder.file("ссылка на папку").c_str()), 0);
        ASSERT_EQ(symlink("Отчёт.txt", folder.file("ссылка на файл").c_str()), 0);
        ASSERT_EQ(symlink("нет такого", folder.file("битая ссылка").c_str()), 0);
        ASSERT_EQ(mkfifo(folder.file("канал").c_str(), 0644), 0);
        makeSocket(folder.file("гнездо"));
    }
    TempFolder folder;
};

TEST_F(FolderWithEveryKindOfEntry, listFiles_keepsEveryEntryThatIsNotAFolderWithItsRawBytes) {
    const auto files = listFiles(folder.path());
    EXPECT_THAT(rawNames(files), UnorderedElementsAre("Отчёт.txt", kCp1251Name, ".скрытый", "ссылка на файл",
                                                      "битая ссылка", "канал", "гнездо"));
}

TEST_F(FolderWithEveryKindOfEntry, listFiles_decodesANameThatIsNotUtf8AsWindows1251) {
    std::map<std::string, std::u32string> texts;
    // The texts are copied into the map because the list they are views into ends with the loop.
    for (const NameView file : listFiles(folder.path())) {
        texts[std::string(file.raw)] = file.text;
    }
    // A name missing from the listing would get an empty text from operator[], so the comparison
    // fails for it too.
    EXPECT_EQ(texts[kCp1251Name], U"Привет.doc");
    EXPECT_EQ(texts["Отчёт.txt"], U"Отчёт.txt");
}

TEST_F(FolderWithEveryKindOfEntry, listSubfolders_keepsFoldersAndLinksToFoldersOnly) {
    EXPECT_THAT(rawNames(listSubfolders(folder.path())),
                UnorderedElementsAre("Папка", ".скрытая папка", "ссылка на папку"));
}

TEST_F(FolderWithEveryKindOfEntry, listFolder_givesInOnePassWhatListFilesAndListSubfoldersGive) {
    const FolderListing listing = listFolder(folder.path());
    // Comparing whole vectors checks the order as well as the names.
    EXPECT_EQ(rawNames(listing.files), rawNames(listFiles(folder.path())));
    EXPECT_EQ(rawNames(listing.subfolders), rawNames(listSubfolders(folder.path())));
    for (const NameView file : listing.files) {
        EXPECT_EQ(file.text, decodeFileName(file.raw)) << file.raw;  // no reading prevails
    }
}

// A folder of an old archive in KOI8-R: its short names, which alone read as Windows-1251,
// are read as the folder's other names, by every listing alike, its sub-folders' names as
// its files' ones.
TEST(FolderListing, readsTheNamesOfAFolderTogether) {
    TempFolder folder;
    // KOI8-R: "Отчёт за квартал.doc", "Фотографии с дачи.jpg", "Договор аренды.pdf",
    // "юг.pdf" (alone: "АЗ.pdf"), and the folder "СМС".
    for (const char* name : {"\xef\xd4\xde\xa3\xd4 \xda\xc1 \xcb\xd7\xc1\xd2\xd4\xc1\xcc.doc",
                             "\xe6\xcf\xd4\xcf\xc7\xd2\xc1\xc6\xc9\xc9 \xd3 \xc4\xc1\xde\xc9.jpg",
                             "\xe4\xcf\xc7\xcf\xd7\xcf\xd2 \xc1\xd2\xc5\xce\xc4\xd9.pdf", "\xc0\xc7.pdf"}) {
        folder.write(name, "");
    }
    folder.makeFolder("\xf3\xed\xf3");
    // These two checks keep the test meaningful: read alone, neither short name comes out as
    // KOI8-R. Bytes C0 C7 are "АЗ" in Windows-1251 but "юг" in KOI8-R, so the texts expected below
    // can come only from reading the names together.
    ASSERT_EQ(decodeFileName("\xc0\xc7.pdf"), U"АЗ.pdf");
    ASSERT_NE(decodeFileName("\xf3\xed\xf3"), U"СМС");
    std::map<std::u32string, NameReading> read;
    for (const NameView file : listFiles(folder.path())) {
        read[std::u32string(file.text)] = file.reading;
    }
    // Counted before the lookup below, since operator[] would insert the missing key.
    EXPECT_EQ(read.count(U"юг.pdf"), 1u);
    EXPECT_EQ(read[U"юг.pdf"], NameReading{Encoding::Koi8R});
    const FolderListing listing = listFolder(folder.path());
    ASSERT_EQ(listing.subfolders.size(), 1u);
    EXPECT_EQ(listing.subfolders[0].text, U"СМС");
    // The folder has a single sub-folder, whose name alone does not read as "СМС", so
    // listSubfolders has to weigh the files' names too, though it does not return them.
    EXPECT_EQ(listSubfolders(folder.path())[0].text, U"СМС");
    for (std::size_t i = 0; i < listing.files.size(); ++i) {
        EXPECT_EQ(listing.files[i].text, listFiles(folder.path())[i].text);
    }
}

TEST(FolderListing, listFiles_sortsCaseInsensitivelyWithNumbersInNumericOrder) {
    TempFolder folder;
    for (const char* name : {"file10.txt", "File9.txt", "file1.txt", "Фото 10.jpg", "фото 2.jpg"}) {
        folder.write(name, "");
    }
    const auto files = rawNames(listFiles(folder.path()));
    // Latin and Cyrillic may come in either order, depending on the user's language.
    std::vector<std::string> latin;
    std::vector<std::string> cyrillic;
    // Splitting keeps the relative order within each script, so both groups still show the order
    // the sort gave.
    for (const auto& name : files) {
        (name[0] == 'f' || name[0] == 'F' ? latin : cyrillic).push_back(name);
    }
    // Plain byte order would give File9, file1, file10: "F" comes before "f", and "1" before "9".
    EXPECT_THAT(latin, ElementsAre("file1.txt", "File9.txt", "file10.txt"));
    EXPECT_THAT(cyrillic, ElementsAre("фото 2.jpg", "Фото 10.jpg"));
}

// The candidate list keeps a name's bytes only where its text's UTF-8 would not give them
// back; a wrong "true" would rename or copy from the wrong bytes.
struct Utf8Case {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* label;
    std::string raw;
    std::u32string text;
    bool same;
};

class RawIsUtf8TextTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(RawIsUtf8TextTest, isTrueExactlyWhenTheBytesAreTheTextsUtf8) {
    EXPECT_EQ(rawIsUtf8Text({GetParam().raw, GetParam().text}), GetParam().same);
}

// The cutShort and bytesLeftOver cases catch a comparison that stops at the end of the shorter
// side. In otherLetter, е and ё both take two bytes, so the lengths agree and only the content
// differs. In the last case U+FFFD would encode as EF BF BD, not as the single byte FF.
INSTANTIATE_TEST_SUITE_P(Cases, RawIsUtf8TextTest,
                         ::testing::Values(Utf8Case{"ascii", "IMG_1.jpg", U"IMG_1.jpg", true},
                                           Utf8Case{"cyrillic", "Отчёт.txt", U"Отчёт.txt", true},
                                           Utf8Case{"fourByteCharacter", "фото 😀", U"фото 😀", true},
                                           Utf8Case{"windows1251", kCp1251Name, U"Привет.doc", false},
                                           Utf8Case{"cutShort", "Отчёт", U"Отчёт.txt", false},
                                           Utf8Case{"bytesLeftOver", "Отчёт.txt", U"Отчёт", false},
                                           Utf8Case{"otherLetter", "Отчет", U"Отчёт", false},
                                           Utf8Case{"replacementForBadByte", "a\xFF", U"a\uFFFD", false}),
                         [](const auto& info) { return info.param.label; });

// Every way of reading a folder refuses one that cannot be read, with the OS's errno.
struct UnreadableFolder {
    const char* label;
    // Prepares the case inside the test's own folder and returns the path to read. It is a
    // function because that folder does not exist yet when the table is built.
    std::function<std::string(const TempFolder&)> make;
    int error;
};

class UnreadableFolderTest : public ::testing::TestWithParam<UnreadableFolder> {};

TEST_P(UnreadableFolderTest, everyReaderFailsWithTheOsError) {
    TempFolder folder;
    const std::string path = GetParam().make(folder);
    // Each reader is paired with its name, so that a failure in the loop tells which one
    // misbehaved.
    const std::vector<std::pair<const char*, std::function<void()>>> readers{
        {"listFiles", [&] { listFiles(path); }},
        {"listSubfolders", [&] { listSubfolders(path); }},
        {"listFolder", [&] { listFolder(path); }},
        {"checkFolderReachable", [&] { checkFolderReachable(path); }},
    };
    for (const auto& [name, read] : readers) {
        try {
            read();
            // Reached only if the reader returned normally. The failure is not fatal, so the
            // remaining readers are still tried.
            ADD_FAILURE() << name << " did not fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), GetParam().error) << name;
            EXPECT_EQ(failure.description(), std::strerror(GetParam().error)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFolderTest,
    ::testing::Values(UnreadableFolder{"missing", [](const TempFolder& f) { return f.file("нет"); }, ENOENT},
                      UnreadableFolder{"aFile",
                                       [](const TempFolder& f) {
                                           f.write("файл", "");
                                           return f.file("файл");
                                       },
                                       ENOTDIR},
                      UnreadableFolder{"empty", [](const TempFolder&) { return std::string(); }, ENOENT}),
    [](const auto& info) { return info.param.label; });

// Having no entries is not an error: an empty folder gives an empty list, while one that cannot be
// read throws.
TEST(FolderListing, checkFolderReachable_acceptsAnEmptyFolder) {
    TempFolder folder;
    EXPECT_NO_THROW(checkFolderReachable(folder.path()));
    EXPECT_TRUE(listFiles(folder.path()).empty());
}

struct JoinCase {
    const char* folder;
    const char* name;
    const char* joined;
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, putsExactlyOneSeparatorBetween) {
    EXPECT_EQ(joinPath(GetParam().folder, GetParam().name), GetParam().joined);
}

// A root folder must not give "//Отчёт", and a run of trailing separators shrinks to one, even
// when the folder is nothing but separators: "//" and "a" give "/a".
INSTANTIATE_TEST_SUITE_P(Cases, JoinPathTest,
                         ::testing::Values(JoinCase{"/", "Отчёт", "/Отчёт"},
                                           JoinCase{"/home/u", "a", "/home/u/a"},
                                           JoinCase{"/home/u/", "a", "/home/u/a"},
                                           JoinCase{"/home/u//", "a", "/home/u/a"},
                                           JoinCase{"//", "a", "/a"}));

}  // namespace
}  // namespace korvane
