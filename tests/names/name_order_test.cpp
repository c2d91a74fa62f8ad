#include "names/name_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <random>

#include "core/text.h"
#include "names/name_list.h"

namespace korvane {
namespace {

// Names in the order a file manager shows them; the test sorts them from other orders.
struct OrderCase {
    const char* label;
    std::vector<std::string> expected;
};

class NameOrderTest : public ::testing::TestWithParam<OrderCase> {};

// `raw` put in order by orderAsFileManager under `locale`.
std::vector<std::string> sortedRaw(const std::vector<std::string>& raw, const char* locale = "") {
    std::vector<std::u32string> texts;
    texts.reserve(raw.size());
    for (const auto& name : raw) {
        texts.push_back(decodeFileName(name));
    }
    std::vector<NameView> names;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        names.push_back({raw[i], texts[i]});
    }
    std::vector<std::string> result;
    for (const std::size_t index : orderAsFileManager(names, locale)) {
        result.push_back(raw[index]);
    }
    // A list sorts its names into the same order, whether it keeps their texts or decodes
    // them as the sort reads them.
    for (const NameTexts texts : {NameTexts::kept, NameTexts::onDemand}) {
        NameList list(texts);
        for (const std::string& name : raw) {
            list.add(name);
        }
        list.sortAsFileManager(locale);
        std::vector<std::string> listed;
        for (std::size_t i = 0; i < list.size(); ++i) {
            listed.emplace_back(list.raw(i));
        }
        EXPECT_EQ(listed, result) << (texts == NameTexts::kept ? "a list that keeps its texts" : "on demand");
    }
    return result;
}

TEST_P(NameOrderTest, sortsFromAnyStartingOrderIntoTheSameOrder) {
    std::vector<std::string> names = GetParam().expected;
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(sortedRaw(names), GetParam().expected) << "from reversed";
    std::rotate(names.begin(), names.begin() + static_cast<long>(names.size() / 2), names.end());
    EXPECT_EQ(sortedRaw(names), GetParam().expected) << "from rotated";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameOrderTest,
    ::testing::Values(OrderCase{"numbersByValue", {"file1", "file2", "file9", "file10", "file100"}},
                      OrderCase{"caseIgnored", {"apple", "Banana", "cherry", "DATE"}},
                      OrderCase{"cyrillicAlphabet", {"арбуз", "Банан", "еда", "ёж", "Жук", "яблоко"}},
                      OrderCase{"cyrillicNumbers", {"Фото 2.jpg", "фото 10.jpg", "Фото 11.jpg"}},
                      // Names that agree far past their first few key bytes.
                      OrderCase{"longCommonStart",
                                {"Договор поставки 2.docx", "Договор поставки 10 (копия).docx",
                                 "договор поставки 10.docx", "Договор поставки 10.pdf"}},
                      // Equal at the first level far past the start of their keys: е before Ё by
                      // the collator, though Ё's bytes come first.
                      OrderCase{
                          "tieFarPastTheStart",
                          {"Договор поставки оборудования ель.txt", "Договор поставки оборудования Ёль.txt"}},
                      // Equal but for case: the raw bytes decide, so the order never depends on input order.
                      OrderCase{"tiesByRawBytes", {"A", "a", "Ёж", "ёж"}},
                      // A Windows-1251 name ("Банан") sorts by its text, not by its bytes.
                      OrderCase{"byTextNotBytes", {"арбуз", "\xC1\xE0\xED\xE0\xED", "вишня"}}),
    [](const auto& info) { return info.param.label; });

// The order must be the collator's own: names compared one pair at a time by the collator
// (secondary strength, numbers by value), ties by raw bytes. The sort builds most keys from
// a table instead of the collator; a table that put one name out of place anywhere would
// show here. Locales with their own rules: Czech "ch" is one letter, Spanish and German
// tailor others, Russian reorders the scripts.
std::vector<std::string> collatorOrder(std::vector<std::string> raw, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open(locale, &status), ucol_close);
    ucol_setStrength(collator.get(), UCOL_SECONDARY);
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    auto utf16 = [](const std::string& name) {
        std::u16string units;
        for (const char32_t c : decodeFileName(name)) {
            if (c > 0xFFFF) {
                units.push_back(static_cast<char16_t>(0xD7C0 + (c >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
            } else {
                units.push_back(static_cast<char16_t>(c));
            }
        }
        return units;
    };
    std::stable_sort(raw.begin(), raw.end(), [&](const std::string& a, const std::string& b) {
        const std::u16string ua = utf16(a);
        const std::u16string ub = utf16(b);
        const UCollationResult r = ucol_strcoll(
            collator.get(), reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
            reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
        return r != UCOL_EQUAL ? r == UCOL_LESS : a < b;
    });
    return raw;
}

// Names made of `pieces`, a fixed seed: many share long beginnings, differ only in case,
// in е and ё, in accents, or in leading zeros.
std::vector<std::string> randomNames(const std::vector<std::string>& pieces, int count) {
    std::mt19937 random(1251);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string name;
        const int length = std::uniform_int_distribution<int>(1, 7)(random);
        for (int p = 0; p < length; ++p) {
            name += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        }
        names.push_back(name);
    }
    return names;
}

const std::vector<std::string> kTablePieces = {
    "а", "А",  "е", "ё", "Ё",  "Е", "и",  "й",  "Й",  "ж",   "щ",       "ъ",
    "ы", "ь",  "э", "ю", "я",  "Я", "ch", "Ch", "C",  "h",   "ll",      "a",
    "á", "A",  "Á", "e", "é",  "è", "ê",  "ö",  "o",  "ñ",   "n",       "z",
    "ž", "s",  "š", "0", "00", "1", "7",  "9",  "10", "042", "9999999", "123456789012345678901234567890",
    " ", "  ", "-", "_", ".",  ",", "(",  ")",  "[",  "!",   "&",       "'",
    "+", "~",  "–", "—", "«",  "»", "€",  "Ђ",  "ђ",  "Ї",   "і",       "ў",
    "ґ"};

// Characters the table leaves to the collator: expansions (№ is "No", … is "..."),
// combining marks, contractions of the root collation, other scripts, controls, bytes
// that are not UTF-8.
const std::vector<std::string> kCollatorPieces = {"№",        "…",  "ß",  "æ",    "Æ",    "e\xCC\x81",
                                                  "\xCC\x88", "l·", "L·", "·",    "中",   "文",
                                                  "😀",        "\n", "\t", "\xC1", "\xFF", "٣"};

struct LocaleCase {
    const char* label;
    const char* locale;
};

class CollatorOrderTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(CollatorOrderTest, aVariedTableOfNames_sortsExactlyAsTheCollatorOrdersThem) {
    const std::vector<std::string> varied = {"Отчёт 2.docx",
                                             "отчет 2.docx",
                                             "Отчет 10.docx",
                                             "отчёт 010.docx",
                                             "Отчет 0.docx",
                                             "отчет 00.docx",
                                             "IMG_0001.jpg",
                                             "IMG_1.jpg",
                                             "img_1.JPG",
                                             "IMG_10.jpg",
                                             "IMG_9.jpg",
                                             "Фото 2023-05-01 12-00-01.jpg",
                                             "фото 2023-5-1 12-00-01.jpg",
                                             "cheese",
                                             "Chess",
                                             "cesta",
                                             "hotel",
                                             "llama",
                                             "luz",
                                             "ёж",
                                             "еж",
                                             "Ёж",
                                             "ежик",
                                             "é",
                                             "e",
                                             "E",
                                             "ê",
                                             "f",
                                             ".скрытый",
                                             ".hidden",
                                             "_черновик",
                                             "-дефис",
                                             " пробел",
                                             "«Кавычки»",
                                             "a–b",
                                             "a—b",
                                             "a-b",
                                             "a b",
                                             "ab",
                                             "a",
                                             "A",
                                             "",
                                             "1",
                                             "01",
                                             "001",
                                             "0",
                                             "00",
                                             "99999999999999999999999999",
                                             "100000000000000000000000000",
                                             "Ђак",
                                             "ђак",
                                             "Ї",
                                             "і",
                                             "ў",
                                             "ґ"};
    EXPECT_EQ(sortedRaw(varied, GetParam().locale), collatorOrder(varied, GetParam().locale));
}

TEST_P(CollatorOrderTest, manyNamesOfTableCharacters_sortExactlyAsTheCollatorOrdersThem) {
    const std::vector<std::string> names = randomNames(kTablePieces, 3000);
    EXPECT_EQ(sortedRaw(names, GetParam().locale), collatorOrder(names, GetParam().locale));
}

TEST_P(CollatorOrderTest, namesWithCharactersLeftToTheCollator_sortExactlyAsTheCollatorOrdersThem) {
    std::vector<std::string> pieces = kTablePieces;
    pieces.insert(pieces.end(), kCollatorPieces.begin(), kCollatorPieces.end());
    const std::vector<std::string> names = randomNames(pieces, 1000);
    EXPECT_EQ(sortedRaw(names, GetParam().locale), collatorOrder(names, GetParam().locale));
}

INSTANTIATE_TEST_SUITE_P(Locales, CollatorOrderTest,
                         ::testing::Values(LocaleCase{"root", ""}, LocaleCase{"russian", "ru"},
                                           LocaleCase{"czech", "cs"}, LocaleCase{"spanish", "es"},
                                           LocaleCase{"germanPhonebook", "de@collation=phonebook"},
                                           LocaleCase{"canadianFrench", "fr_CA"}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace korvane
