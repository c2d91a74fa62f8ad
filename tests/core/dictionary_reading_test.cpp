// The reading of file names on the words of a Russian spelling dictionary (Debian's
// hunspell-ru, read where it is installed): about 146,000 real words, none of them in the
// text the letter-pair table was counted from, each in lower case, with a capital and in
// capitals.
// - As plain UTF-8 none of fewer than five letters is re-read, and the words of five or more
//   that are re-read all stand in the known limits below; the figures per length are
//   printed.
// - Written every way (one word in every 20, for time), the share read back right per
//   length is printed: how short a name can be before its reading gets unreliable.

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/name_reading.h"
#include "core/russian_likeness.h"
#include "core/text.h"
#include "tests/core/russian_names.h"

namespace korvane {
namespace {

constexpr const char* kDictionary = "/usr/share/hunspell/ru_RU.dic";

// The dictionary's words of Russian letters alone, in lower case.
std::vector<std::u32string> dictionaryWords() {
    std::vector<std::u32string> words;
    std::ifstream in(kDictionary);
    std::string line;
    std::getline(in, line);  // the number of words
    while (std::getline(in, line)) {
        std::u32string word = fromUtf8(line.substr(0, line.find('/')));
        if (word.empty() || !std::all_of(word.begin(), word.end(), isRussianLetter)) {
            continue;
        }
        for (char32_t& c : word) {
            c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
        }
        words.push_back(word);
    }
    return words;
}

std::vector<std::u32string> inEveryCase(const std::u32string& word) {
    std::u32string capital = word;
    capital[0] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(capital[0])));
    std::u32string capitals = word;
    for (char32_t& c : capitals) {
        c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    }
    return {word, capital, capitals};
}

// Rare words and abbreviations whose letter pairs lose to a garbling between KOI8-R and
// Windows-1251, which flips their case. A change that reads one as it stands takes it off.
const std::set<std::u32string>& knownRereads() {
    static const std::set<std::u32string> words = {
        U"рсфср", U"РСФСР", U"яунде", U"ЯУНДЕ", U"ленгмюр", U"ЛЕНГМЮР", U"брэгг", U"БРЭГГ",
        U"чучхе", U"ЧУЧХЕ", U"тюфяк", U"ТЮФЯК", U"ЙЕНЕЦ",   U"йенец",   U"апчхи", U"АПЧХИ",
    };
    return words;
}

struct Tally {
    int right = 0;
    int all = 0;
};

TEST(DictionaryWords, plainOnesAreNotReread_andEveryWritingReadsBackByLength) {
    if (!std::ifstream(kDictionary)) {
        GTEST_SKIP() << kDictionary << " is missing: apt-get install hunspell-ru";
    }
    const std::vector<std::u32string> words = dictionaryWords();
    ASSERT_GT(words.size(), 100000u);
    std::map<std::size_t, Tally> plain;  // by letters, capped at 10: names read as they stand
    std::map<std::size_t, Tally> legacy;
    std::map<std::size_t, Tally> garbled;
    std::set<std::u32string> rereads;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::size_t length = std::min<std::size_t>(10, words[i].size());
        for (const std::u32string& name : inEveryCase(words[i])) {
            const std::string utf8 = toUtf8(name);
            const bool asItStands = decodeFileName(utf8) == name;
            plain[length].all++;
            plain[length].right += asItStands ? 1 : 0;
            if (!asItStands) {
                rereads.insert(name);
                EXPECT_TRUE(length >= 5 && knownRereads().count(name))
                    << utf8 << " read as " << toUtf8(decodeFileName(utf8));
            }
            if (i % 20 != 0) {
                continue;
            }
            for (const testing::Writing& writing : testing::everyWriting()) {
                const std::optional<std::string> raw = testing::write(name, writing);
                if (!raw) {
                    continue;
                }
                Tally& tally = (writing.through == Encoding::Utf8 ? legacy : garbled)[length];
                tally.all++;
                tally.right += decodeFileName(*raw) == name ? 1 : 0;
            }
        }
    }
    for (const std::u32string& known : knownRereads()) {
        EXPECT_TRUE(rereads.count(known)) << toUtf8(known) << " is now read as it stands: take it off";
    }
    const auto percent = [](const Tally& t) { return t.all == 0 ? 0.0 : 100.0 * t.right / t.all; };
    for (const auto& [length, tally] : plain) {
        std::printf(
            "%2zu%s letters: as they stand %6d / %6d; legacy %5d / %5d (%5.1f%%); garbled %6d / %6d "
            "(%5.1f%%)\n",
            length, length == 10 ? "+" : " ", tally.right, tally.all, legacy[length].right,
            legacy[length].all, percent(legacy[length]), garbled[length].right, garbled[length].all,
            percent(garbled[length]));
    }
}

}  // namespace
}  // namespace korvane
