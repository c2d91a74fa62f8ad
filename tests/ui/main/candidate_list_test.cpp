// The candidates' own store: rows read back as appended, edits keep every other row intact;
// clashes found as the folder's file system compares names, and kept through edits.

#include "batch/candidate_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "core/int16.h"
#include "core/letter_table.h"
#include "core/text.h"
#include "names/name_list.h"

namespace korvane {
namespace {

NameView nameOf(const std::string& raw, std::u32string& text) {
    text = decodeFileName(raw);
    return {raw, text};
}

TEST(CandidateList, rowsReadBackAsAppended_checked_withTheOriginalBytes) {
    CandidateList list;
    std::u32string text;
    const std::string cp1251 = "\xcc\xfb\xf8\xfc.doc";  // "Мышь.doc" in Windows-1251
    list.append(nameOf(cp1251, text), U"Mysh.doc");
    list.append(nameOf("Жук.txt", text), U"Zhuk.txt");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.originalRaw(0), cp1251);
    EXPECT_EQ(list.originalText(0), U"Мышь.doc");
    EXPECT_EQ(list.originalRaw(1), "Жук.txt");
    EXPECT_EQ(list.proposedUtf8(1), "Zhuk.txt");
    EXPECT_EQ(list.checkedCount(), 2);
    for (int row : {-1, 2, 500}) {
        EXPECT_EQ(list.originalRaw(row), "") << row;
        EXPECT_EQ(list.proposed(row), U"") << row;
        EXPECT_FALSE(list.checked(row)) << row;
    }
    EXPECT_THROW(list.setChecked(2, false), Failure);
    EXPECT_THROW(list.setProposed(-1, U"x"), Failure);
    list.setChecked(0, false);
    list.setChecked(0, false);  // clearing a mark twice counts it once
    EXPECT_EQ(list.checkedCount(), 1);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.checkedCount(), 0);
}

// An original's text is kept only where it is not its bytes' UTF-8; kept or decoded from
// the bytes, it reads back as the name's text, row by row.
TEST(CandidateList, everyOriginalReadsBackAsItsText_keptOrDecodedFromItsBytes) {
    const std::vector<std::string> raws = {
        "Жук.txt",               // plain UTF-8
        "\xcc\xfb\xf8\xfc.doc",  // Windows-1251
        "Кот 😀.txt",             // plain UTF-8 of four bytes a character
        "a\xFF ж",               // a byte that is no UTF-8
        "\xD0\xA0\xD1\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt",  // garbled, repaired
    };
    CandidateList list;
    std::vector<std::u32string> texts;
    std::u32string text;
    for (const std::string& raw : raws) {
        const NameView name = nameOf(raw, text);
        texts.push_back(text);
        list.append(name, U"x");
    }
    for (int row = 0; row < list.size(); ++row) {
        const std::size_t at = static_cast<std::size_t>(row);
        EXPECT_EQ(list.originalText(row), texts[at]) << row;
        EXPECT_EQ(list.originalRaw(row), raws[at]) << row;
        const bool plain = toUtf8(texts[at]) == raws[at];
        EXPECT_EQ(list.originalTextIfNotRaw(row), plain ? U"" : texts[at]) << row;
    }
}

// The window fills its candidates from a list that decodes its texts on demand: each row
// must read as it does from a list that keeps them, legacy names among plain ones.
TEST(CandidateList, aFillFromAListDecodingOnDemand_givesTheRowsOfOneThatKeepsItsTexts) {
    NameList kept(NameTexts::kept);
    NameList onDemand(NameTexts::onDemand);
    for (const std::string raw : {"Жук.txt", "\xcc\xfb\xf8\xfc.doc", "IMG_1.jpg", "Кот 😀.txt", "a\xFF ж"}) {
        kept.add(raw);
        onDemand.add(raw);
    }
    const LetterTable letters;
    CandidateList fromKept;
    CandidateList fromOnDemand;
    fromKept.fill(kept, letters, kMaxRows);
    fromOnDemand.fill(onDemand, letters, kMaxRows);
    ASSERT_EQ(fromOnDemand.size(), 4);  // every name with a Russian letter
    ASSERT_EQ(fromKept.size(), fromOnDemand.size());
    for (int row = 0; row < fromKept.size(); ++row) {
        EXPECT_EQ(fromOnDemand.originalRaw(row), fromKept.originalRaw(row)) << row;
        EXPECT_EQ(fromOnDemand.originalText(row), fromKept.originalText(row)) << row;
        EXPECT_EQ(fromOnDemand.originalTextIfNotRaw(row), fromKept.originalTextIfNotRaw(row)) << row;
        EXPECT_EQ(fromOnDemand.proposedUtf8(row), fromKept.proposedUtf8(row)) << row;
        EXPECT_EQ(fromOnDemand.checked(row), fromKept.checked(row)) << row;
    }
}

// A name that still looks garbled after every reading (two garblings in one name) is
// listed but left unchecked; names read right, in any writing, are checked.
TEST(CandidateList, aNameThatStillLooksGarbledIsListedUnchecked) {
    CandidateList list;
    std::u32string text;
    list.append(nameOf("РџСЂРёРІРµС‚ ╨Я╨╕╤А.txt", text), U"RPSRRIRRES ... .txt");
    list.append(nameOf("РџСЂРёРІРµС‚.txt", text), U"Privet.txt");  // repaired: "Привет.txt"
    list.append(nameOf("Фильм «Он» №2.avi", text), U"Film «On» №2.avi");
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list.looksGarbled(0));
    EXPECT_FALSE(list.checked(0));
    EXPECT_FALSE(list.looksGarbled(1));
    EXPECT_TRUE(list.checked(1));
    EXPECT_FALSE(list.looksGarbled(2));
    EXPECT_TRUE(list.checked(2));
    EXPECT_EQ(list.checkedCount(), 2);
}

// Proposals share one store with the originals: replacing them by longer and shorter ones,
// many times over, must leave every other row as it was and keep the store bounded.
TEST(CandidateList, manyEdits_keepEveryRowIntact_andTheStoreBounded) {
    CandidateList list;
    constexpr int kRows = 50;
    std::vector<std::string> originals;
    std::vector<std::u32string> proposed;
    std::u32string text;
    for (int row = 0; row < kRows; ++row) {
        originals.push_back(row % 2 == 0 ? "\xd1\xf2" + std::to_string(row) : "Ст" + std::to_string(row));
        proposed.push_back(U"St" + fromUtf8(std::to_string(row)));
        list.append(nameOf(originals.back(), text), proposed.back());
    }
    for (int round = 0; round < 2000; ++round) {
        const int row = (round * 7) % kRows;
        proposed[row] = std::u32string(round % 5 + (round % 2) * 40, U'а' + round % 32);
        list.setProposed(row, proposed[row]);
    }
    std::size_t live = 0;
    for (int row = 0; row < kRows; ++row) {
        EXPECT_EQ(list.originalRaw(row), originals[row]) << row;
        EXPECT_EQ(list.proposed(row), proposed[row]) << row;
        live += list.originalText(row).size() + proposed[row].size();
    }
    EXPECT_LE(list.storedChars(), 2 * live + 4096);
}

TEST(CandidateList, theRowAfter32767_isAnOverflow) {
    CandidateList list;
    std::u32string text;
    const std::string raw = "ф";  // the view below must not outlive its bytes
    const NameView name = nameOf(raw, text);
    for (int i = 0; i < kMaxRows; ++i) {
        list.append(name, U"f");
    }
    EXPECT_THROW(list.append(name, U"f"), Failure);
    EXPECT_EQ(list.size(), kMaxRows);
}


// What a row's clash is, as a user would read it: "entry X", "proposal X", both, or "".
std::string clashOf(const CandidateList& list, int row) {
    std::string said;
    if (list.clash(row).withEntry) {
        said += "entry " + toUtf8(list.clashingEntry(row));
    }
    if (list.clash(row).withProposal) {
        said += (said.empty() ? "" : ", ") + std::string("proposal ") + toUtf8(list.clashingProposal(row));
    }
    return said;
}

struct ClashCase {
    const char* label;
    CaseFolding folding;
    std::vector<std::string> others;  // the folder's entries that are not candidates
    std::vector<std::pair<std::string, std::u32string>> rows;  // the original's bytes, the proposal
    std::vector<std::pair<int, std::u32string>> edits;  // made after the clashes are found
    std::vector<std::string> expected;                  // clashOf, row by row
    friend void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.label; }
};

class CandidateClashes : public ::testing::TestWithParam<ClashCase> {};

TEST_P(CandidateClashes, areFoundAsTheFolderComparesNames_andFollowEdits) {
    const ClashCase& c = GetParam();
    NameList folder;  // the candidates' own files are entries of the folder too
    for (const std::string& other : c.others) {
        folder.add(other);
    }
    for (const auto& row : c.rows) {
        folder.add(row.first);
    }
    CandidateList list;
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
        list.append(folder[c.others.size() + row], c.rows[row].second);
    }
    list.findClashes({&folder}, c.folding);
    for (const auto& [row, proposed] : c.edits) {
        list.setProposed(row, proposed);
    }
    for (int row = 0; row < list.size(); ++row) {
        EXPECT_EQ(clashOf(list, row), c.expected[static_cast<std::size_t>(row)]) << "row " << row;
    }
}

constexpr CaseFolding kNoFolding{};
constexpr CaseFolding kAsciiFolding{true, false};  // FAT
constexpr CaseFolding kFullFolding{true, true};    // exFAT, case-folded ext4

INSTANTIATE_TEST_SUITE_P(
    Folders, CandidateClashes,
    ::testing::Values(
        ClashCase{"twoRowsOneName", kNoFolding, {}, {{"Мышь.doc", U"Mysh.doc"}, {"Мыш.doc", U"Mysh.doc"}}, {},
                  {"proposal Mysh.doc", "proposal Mysh.doc"}},
        ClashCase{"anEntryOfThatName", kNoFolding, {"Zhuk.txt"}, {{"Жук.txt", U"Zhuk.txt"}}, {},
                  {"entry Zhuk.txt"}},
        ClashCase{"anotherCase_tellsApart", kNoFolding, {"ZHUK.TXT"}, {{"Жук.txt", U"Zhuk.txt"}}, {}, {""}},
        ClashCase{"anotherCase_folded", kAsciiFolding, {"ZHUK.TXT"}, {{"Жук.txt", U"Zhuk.txt"}}, {},
                  {"entry ZHUK.TXT"}},
        // A table that keeps letters beyond ASCII: entries beyond ASCII are looked up too.
        ClashCase{"beyondAscii_sameBytes", kNoFolding, {"Žuk.txt"}, {{"Жук.txt", U"Žuk.txt"}}, {},
                  {"entry Žuk.txt"}},
        ClashCase{"beyondAscii_otherCase_asciiFolding", kAsciiFolding, {"žUK.TXT"}, {{"Жук.txt", U"Žuk.txt"}}, {},
                  {""}},
        ClashCase{"beyondAscii_otherCase_fullFolding", kFullFolding, {"žUK.TXT"}, {{"Жук.txt", U"Žuk.txt"}}, {},
                  {"entry žUK.TXT"}},
        // Edits: to a name no row proposed, held by a Russian entry (passed over while every
        // proposal was ASCII), then the row's own name.
        ClashCase{"editToARussianEntry", kNoFolding, {}, {{"Жук.txt", U"Zhuk.txt"}, {"Кот.txt", U"Kot.txt"}},
                  {{1, U"Жук.txt"}}, {"", "entry Жук.txt"}},
        ClashCase{"editToTheOwnName", kNoFolding, {}, {{"Жук.txt", U"Zhuk.txt"}, {"Кот.txt", U"Kot.txt"}},
                  {{1, U"Жук.txt"}, {0, U"Жук.txt"}}, {"proposal Жук.txt", "entry Жук.txt, proposal Жук.txt"}},
        ClashCase{"editToAnEntryInAnotherCase_folded", kFullFolding, {},
                  {{"Жук.txt", U"Zhuk.txt"}, {"Кот.txt", U"Kot.txt"}}, {{1, U"жУК.TXT"}}, {"", "entry Жук.txt"}},
        // Originals whose texts are kept (Windows-1251) given their own names in another case.
        ClashCase{"editToTheOwnNameOfKeptTexts_folded", kFullFolding, {},
                  {{"\xcc\xfb\xf8\xfc.doc", U"Mysh.doc"}, {"\xCF\xF0\xE8\xE2\xE5\xF2.doc", U"Privet.doc"}},
                  {{1, U"пРИВЕТ.DOC"}, {0, U"мышь.DOC"}}, {"", ""}},
        ClashCase{"editAwayAndBack", kNoFolding, {"mysh.doc"}, {{"Мышь.doc", U"mysh.doc"}, {"Мыш.doc", U"mysh.doc"}},
                  {{0, U"mouse.doc"}, {1, U"mysh2.doc"}, {1, U"mouse.doc"}}, {"proposal mouse.doc", "proposal mouse.doc"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvane
