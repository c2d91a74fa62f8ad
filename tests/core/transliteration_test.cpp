#include "core/transliteration.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/text.h"

namespace korvane {
namespace {

// The example table texts: д d, ж zh, к k, м m, о o, т t, у u, ч ch, ш sh, щ shch, ы y,
// ь empty, ё yo.
LetterTable exampleTable() {
    LetterTable t;
    t[228] = U"d";
    t[230] = U"zh";
    t[234] = U"k";
    t[236] = U"m";
    t[238] = U"o";
    t[242] = U"t";
    t[243] = U"u";
    t[247] = U"ch";
    t[248] = U"sh";
    t[249] = U"shch";
    t[251] = U"y";
    t[252] = U"";
    t[184] = U"yo";
    return t;
}

struct NameCase {
    std::u32string name;
    std::u32string result;
};

TEST(ToTrans, workedExamples) {
    const NameCase cases[] = {
        {U"Жук.txt", U"Zhuk.txt"},
        {U"ЖУК.txt", U"ZHUK.txt"},
        {U"ДокЖ", U"DokZh"},
        {U"ДОКЖ", U"DOKZH"},
        {U"Щ", U"Shch"},
        {U"ЖZ", U"ZHZ"},
        {U"Ж1", U"Zh1"},
        {U"мышь.doc", U"mysh.doc"},
        {U"Отчёт 15.doc", U"Otchyot 15.doc"},
        {U"ЁЖ", U"YOZH"},
    };
    const LetterTable table = exampleTable();
    for (const auto& c : cases) {
        EXPECT_EQ(ToTrans(c.name, table), c.result) << toUtf8(c.name);
    }
}

TEST(ToTrans, capitalsFollowTheirNeighbours) {
    const NameCase cases[] = {
        {U"", U""},
        {U"report_2024 (1).pdf", U"report_2024 (1).pdf"},  // no Russian letter: unchanged
        {U"кЖу", U"kZhu"},                                 // between two small letters: capitalised
        {U"ЖуЖ", U"ZhuZh"},  // the first and the last position see a space outside
        {U"xЖЫ", U"xZHY"},   // a Russian capital after it
        {U"AЖx", U"AZHx"},   // a Latin capital before it
        {U"ΣЖ", U"ΣZH"},     // any letter with a lower-case form counts as a capital
        {U"ǅЖ", U"ǅZH"},     // even a title-case letter
        {U"1Ж-", U"1Zh-"},   // digits and punctuation are not capitals
        {U"ЖЬЖ", U"ZHZH"},   // an empty text vanishes, yet its capital still counts
        {U"Ьж", U"zh"},
        {U"Д", U"D"},                        // one-character texts are upper-cased whatever the neighbours
        {U"дД\U0001F600", U"dD\U0001F600"},  // characters outside the code page are copied
    };
    const LetterTable table = exampleTable();
    for (const auto& c : cases) {
        EXPECT_EQ(ToTrans(c.name, table), c.result) << toUtf8(c.name);
    }
}

// The table text is never used in the case it is held in.
TEST(ToTrans, tableTextsInAnyCase_giveTheCaseOfTheLetter) {
    LetterTable table = exampleTable();
    table[230] = U"ZH";
    table[249] = U"sHcH";
    table[228] = U"D";
    const NameCase cases[] = {
        {U"жук", U"zhuk"}, {U"Жук", U"Zhuk"}, {U"ЖУК", U"ZHUK"}, {U"щ", U"shch"},
        {U"Щу", U"Shchu"}, {U"ЩЫ", U"SHCHY"}, {U"дд", U"dd"},    {U"Дом", U"Dom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToTrans(c.name, table), c.result) << toUtf8(c.name);
    }
}

TEST(ToTrans, textsHoldingRussianOrOtherLettersAreCasedToo) {
    LetterTable table;
    table[230] = U"жΣ";
    EXPECT_EQ(ToTrans(U"ж", table), U"жσ");
    EXPECT_EQ(ToTrans(U"Жa", table), U"Жσa");
    EXPECT_EQ(ToTrans(U"ЖA", table), U"ЖΣA");
}

// The set of Russian letters is exactly А..Я, а..я, Ё and ё, whatever ICU's case mapping
// does with the rest of Unicode.
TEST(IsRus, isTrueForExactlyTheSixtySixRussianLetters) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool russian = (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
        ASSERT_EQ(isRus(std::u32string(1, c)), russian) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(IsRus, isFalseForOtherCyrillicLettersAndSigns) {
    for (const char32_t c : {U'і', U'І', U'ї', U'Ї', U'є', U'Є', U'ў', U'Ў', U'ґ', U'Ґ',
                             U'ђ', U'Ђ', U'№', U'Ѐ', U'ѐ', U'a', U'Z', U'7', U' ', U'\u0000'}) {
        EXPECT_FALSE(isRus(std::u32string(1, c))) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(IsRus, looksAtTheFirstCharacterOnly) {
    EXPECT_TRUE(isRus(U"жzz"));
    EXPECT_FALSE(isRus(U"zж"));
    EXPECT_FALSE(isRus(U""));
}

TEST(IsRusWord, findsARussianLetterAnywhere) {
    EXPECT_FALSE(isRusWord(U""));
    EXPECT_FALSE(isRusWord(U"photo_001.jpg"));
    EXPECT_FALSE(isRusWord(U"їі єґ ЇІЄҐ"));  // Ukrainian letters only
    EXPECT_TRUE(isRusWord(U"photo_001.jpgЁ"));
    EXPECT_TRUE(isRusWord(U"і Ж"));
}

TEST(IsUCase, isTrueWhenLowerCasingChangesTheText) {
    const std::pair<std::u32string, bool> cases[] = {
        {U"", false},  {U" ", false}, {U"7", false}, {U".", false}, {U"a", false},
        {U"ж", false}, {U"ё", false}, {U"ß", false}, {U"A", true},  {U"Ж", true},
        {U"Ё", true},  {U"Σ", true},  {U"ǅ", true},  {U"aB", true}, {U"ab", false},
    };
    for (const auto& [text, upper] : cases) {
        EXPECT_EQ(isUCase(text), upper) << toUtf8(text);
    }
}

// The UTF-8 form must give exactly what converting, transliterating and converting back
// gives, neighbours included, on names of every kind of character and on broken UTF-8.
TEST(ToTransUtf8, agreesWithToTransOnValidAndInvalidUtf8) {
    LetterTable table = exampleTable();
    table[224] = U"a";
    table[255] = U"Ya";
    const std::string pieces[] = {"Ж",        "ж",    "Ё",    "ё",
                                  "Я",        "я",    "ь",    "Ь",
                                  "Щ",        "a",    "Z",    "1",
                                  " ",        ".",    "Σ",    "\xF0\x9F\x98\x80",
                                  "\xE2\x82", "\x80", "\xC0", "\xED\xA0\x80",
                                  "д",        "Д"};
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int i = 0; i < 5000; ++i) {
        std::string name;
        for (int n = length(random); n > 0; --n) {
            name += pieces[piece(random)];
        }
        ASSERT_EQ(ToTransUtf8(name, table), toUtf8(ToTrans(fromUtf8(name), table))) << name;
    }
    EXPECT_EQ(ToTransUtf8("Отчёт 15.doc", exampleTable()), "Otchyot 15.doc");
}

}  // namespace
}  // namespace korvane
