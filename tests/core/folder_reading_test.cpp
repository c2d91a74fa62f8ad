// Reading a folder's names together: the names a folder holds decide how its unsure names
// are read, and a folder of mixed writings reads each name on its own.

#include "core/folder_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "tests/core/russian_names.h"

namespace korvane {
namespace {

using testing::Writing;

const std::vector<std::u32string> kLongNames = {
    U"Отчёт за квартал.doc", U"Фотографии с дачи",  U"Договор аренды.pdf", U"Расписание уроков.xls",
    U"Письмо бабушке.txt",   U"Новогодний концерт", U"Квитанция за свет",  U"Рецепты пирогов.doc",
};
// Short names and the case swap between Windows-1251 and KOI8-R: what a name alone cannot tell.
const std::vector<std::u32string> kUnsureNames = {U"чек.pdf", U"СМС", U"Кот.jpg", U"резюме.doc",
                                                  U"сфера.txt"};

std::vector<std::string> written(const std::vector<std::u32string>& names, Writing writing) {
    std::vector<std::string> raw;
    for (const std::u32string& name : names) {
        raw.push_back(*testing::write(name, writing));
    }
    return raw;
}

std::map<std::string, std::u32string> readByName(const std::vector<std::string>& raw) {
    const std::vector<FolderName> read = readFolderNames(raw);
    std::map<std::string, std::u32string> byName;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        byName[raw[i]] = read[i].text;
    }
    return byName;
}

class FolderOfOneWriting : public ::testing::TestWithParam<Writing> {};

// In a folder written one way, the names a name alone leaves open are read as the others.
TEST_P(FolderOfOneWriting, readsItsUnsureNamesAsItsOtherNames) {
    std::vector<std::u32string> names = kLongNames;
    names.insert(names.end(), kUnsureNames.begin(), kUnsureNames.end());
    const std::vector<std::string> raw = written(names, GetParam());
    const std::vector<FolderName> read = readFolderNames(raw);
    int wrongAlone = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(toUtf8(read[i].text), toUtf8(names[i])) << testing::describe(GetParam());
        wrongAlone += decodeFileName(raw[i]) != names[i] ? 1 : 0;
    }
    EXPECT_GT(wrongAlone, 0) << "the folder tells nothing the names alone do not";
    // The same names in any order read the same way.
    std::vector<std::string> reversed(raw.rbegin(), raw.rend());
    EXPECT_EQ(readByName(reversed), readByName(raw));
}

INSTANTIATE_TEST_SUITE_P(SwapsAndLatinPages, FolderOfOneWriting,
                         ::testing::Values(Writing{Encoding::Koi8R, Encoding::Utf8},
                                           Writing{Encoding::Windows1251, Encoding::Utf8},
                                           Writing{Encoding::Koi8R, Encoding::Windows1251},
                                           Writing{Encoding::Windows1251, Encoding::Koi8R},
                                           Writing{Encoding::Windows1251, Encoding::Latin1},
                                           Writing{Encoding::Cp866, Encoding::Cp437}));

// A folder of two writings in equal numbers has no prevailing reading: each name is read on
// its own, as it would be alone.
TEST(FolderReading, readsEachNameOnItsOwnInAFolderOfMixedWritings) {
    std::vector<std::string> raw = written(kLongNames, {Encoding::Koi8R, Encoding::Utf8});
    for (const std::string& name : written(kLongNames, {Encoding::Windows1251, Encoding::Utf8})) {
        raw.push_back(name);
    }
    for (const std::string& name : written(kUnsureNames, {Encoding::Koi8R, Encoding::Utf8})) {
        raw.push_back(name);
    }
    const std::vector<FolderName> read = readFolderNames(raw);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(read[i].text, decodeFileName(raw[i])) << raw[i];
    }
}

// In a folder that prevails with the case swap between Windows-1251 and KOI8-R, plain
// UTF-8 names that the swap would turn into odd case or far less likely letters stay.
TEST(FolderReading, leavesPlainRussianNamesAloneInASwappedFolder) {
    std::vector<std::string> raw = written(kLongNames, {Encoding::Koi8R, Encoding::Windows1251});
    const std::vector<std::string> plain = {"Мир.txt", "дом", "ЖУК.txt", "Москва.jpg", "Бабушка.jpg"};
    raw.insert(raw.end(), plain.begin(), plain.end());
    const std::vector<FolderName> read = readFolderNames(raw);
    for (std::size_t i = kLongNames.size(); i < raw.size(); ++i) {
        EXPECT_EQ(toUtf8(read[i].text), raw[i]);
    }
}

// Plain names stay as they are in a folder that prevails with a garbling: ASCII, Latin
// names with plain letters, other scripts, and plain Russian names the garbling makes worse.
TEST(FolderReading, leavesPlainNamesAloneInAGarbledFolder) {
    std::vector<std::string> raw = written(kLongNames, {Encoding::Windows1251, Encoding::Latin1});
    const std::vector<std::string> plain = {
        "notes.txt",       "café.txt", "Müller Straße.doc", "東京.jpg",          "Ελλάδα.txt", "Київ.jpg",
        "Москва 2010.jpg", "😀.png",    "Привет.txt",        "Договор аренды.pdf"};
    raw.insert(raw.end(), plain.begin(), plain.end());
    const std::vector<FolderName> read = readFolderNames(raw);
    for (std::size_t i = kLongNames.size(); i < raw.size(); ++i) {
        EXPECT_EQ(toUtf8(read[i].text), raw[i]);
        EXPECT_TRUE(read[i].reading.plainUtf8()) << raw[i];
    }
}

// A folder of plain UTF-8 names keeps every name as its own evidence reads it.
TEST(FolderReading, aPlainFolderChangesNoReading) {
    std::vector<std::string> raw;
    for (const std::u32string& name : kLongNames) {
        raw.push_back(toUtf8(name));
    }
    for (const char* name : {"Ö.txt", "юЛЯ.txt", "Ïô", "\xD7\xE5\xEA.pdf"}) {
        raw.emplace_back(name);
    }
    const std::vector<FolderName> read = readFolderNames(raw);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(read[i].text, decodeFileName(raw[i])) << raw[i];
    }
}

}  // namespace
}  // namespace korvane
