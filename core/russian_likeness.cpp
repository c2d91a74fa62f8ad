#include "core/russian_likeness.h"

#include <array>
#include <cstdint>

namespace korvane {
namespace {

// [a][b]: log2 P(b follows a) in quarter bits; symbol 0 is a word's edge, 1..32 are а..я,
// with ё counted as е.
constexpr std::int8_t kPairs[33][33] = {
#include "core/russian_letter_pairs.inc"
};

constexpr int kUnlikely = -64;

// What each character up to the end of the Russian letters is, in one byte: a Russian
// letter is its symbol (1..32), plus kUpper for a capital; kLatin an ASCII letter; kOther
// a character outside ASCII that is no Russian letter; 0 anything else in ASCII.
constexpr std::uint8_t kUpper = 0x40;
constexpr std::uint8_t kLatin = 0x80;
constexpr std::uint8_t kOther = 0x81;
constexpr char32_t kClassified = 0x0460;

constexpr std::array<std::uint8_t, kClassified> makeClasses() {
    std::array<std::uint8_t, kClassified> classes{};
    for (char32_t c = 0; c < kClassified; ++c) {
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
            classes[c] = kLatin;
        } else if (c >= 0x0410 && c <= 0x042F) {
            classes[c] = static_cast<std::uint8_t>(c - 0x0410 + 1) | kUpper;
        } else if (c >= 0x0430 && c <= 0x044F) {
            classes[c] = static_cast<std::uint8_t>(c - 0x0430 + 1);
        } else if (c >= 0x80) {
            classes[c] = kOther;
        }
    }
    classes[0x0401] = 6 | kUpper;  // Ё as Е
    classes[0x0451] = 6;           // ё as е
    return classes;
}

constexpr std::array<std::uint8_t, kClassified> kClasses = makeClasses();


}  // namespace

bool isCommonPunctuation(char32_t c) {
    switch (c) {
        case 0x2116:
        case 0x00AB:
        case 0x00BB:
        case 0x2014:
        case 0x2013:
        case 0x2026:
        case 0x201E:
        case 0x201C:
        case 0x201D:
        case 0x2018:
        case 0x2019:
        case 0x00A0:
            return true;
        default:
            return false;
    }
}

double RussianLikeness::value(CaseWeight caseWeight) const {
    const int scored = russianLetters + foreign + punctuation;
    if (scored == 0) {
        return kUnlikely;
    }
    const int casePenalties = caseWeight == fullCase   ? kUnlikely * oddCaseWords - upperWords
                              : caseWeight == weakCase ? (kUnlikely / 2) * oddCaseWords
                                                       : 0;
    const int penalties = kUnlikely * (foreign + mixedWords) + (kUnlikely / 2) * punctuation + casePenalties;
    return static_cast<double>(pairSum + penalties) / scored;
}

RussianLikeness russianLikeness(std::u32string_view text) {
    using detail::kNextWordState;
    using detail::kStartsWord;
    RussianLikeness likeness;
    int russianLetters = 0;
    int pairSum = 0;
    int pairs = 0;
    // The word being read: its state, and its Russian letters' pairs so far, kept until
    // the word ends as a word of Russian letters (a mixed word's pairs are not scored).
    unsigned state = detail::kNoWord;
    int previous = 0;  // the symbol before, 0 at a word's start
    int wordPairSum = 0;
    int wordPairs = 0;
    const auto endWord = [&] {
        if (state == detail::kMixedWord || state == detail::kLatinCapital) {
            ++likeness.mixedWords;
        } else if (previous != 0 || wordPairs > 0) {
            if (previous != 0) {
                wordPairSum += kPairs[previous][0];
                ++wordPairs;
            }
            pairSum += wordPairSum;
            pairs += wordPairs;
            if (state == detail::kOddWord) {
                ++likeness.oddCaseWords;
            } else if (state == detail::kCapitalsWord) {
                ++likeness.upperWords;
            }
        }
        state = detail::kNoWord;
        previous = wordPairSum = wordPairs = 0;
    };
    for (const char32_t c : text) {
        const std::uint8_t kind = c < kClassified ? kClasses[c] : kOther;
        if (kind != 0 && kind < kLatin) {
            const int symbol = kind & (kUpper - 1);
            const unsigned next = kNextWordState[state][(kind & kUpper) != 0 ? 2 : 1];
            if ((next & kStartsWord) != 0) {
                // A word of its own inside the run of letters ("Фон" in "МегаФон").
                if (state == detail::kCapitalsWord) {
                    ++likeness.upperWords;
                }
                wordPairSum += kPairs[previous][0];
                ++wordPairs;
                previous = 0;
            }
            state = next & (kStartsWord - 1);
            wordPairSum += kPairs[previous][symbol];
            ++wordPairs;
            previous = symbol;
            ++russianLetters;
        } else if (kind == kLatin) {
            state = kNextWordState[state][3];
        } else {
            endWord();
            if (kind == kOther) {
                ++(isCommonPunctuation(c) ? likeness.punctuation : likeness.foreign);
            }
        }
    }
    endWord();
    likeness.russianLetters = russianLetters;
    likeness.pairSum = pairSum;
    likeness.pairs = pairs;
    return likeness;
}

bool holdsForeignCharacters(std::u32string_view text) {
    for (const char32_t c : text) {
        if (c >= 0x80 && !isRussianLetter(c) && !isCommonPunctuation(c)) {
            return true;
        }
    }
    return false;
}

namespace {

using detail::kKindShift;
using detail::kQuickForeign;

enum QuickKind : std::uint8_t { kSeparator, kLowerCase, kCapital, kAsciiLetter };

constexpr std::array<std::uint8_t, kClassified> makeQuickClasses() {
    static_assert(kClassified == detail::kQuickClassified);
    std::array<std::uint8_t, kClassified> quick{};
    for (std::size_t c = 0; c < kClassified; ++c) {
        const std::uint8_t kind = kClasses[c];
        if (kind == kOther) {
            quick[c] = kQuickForeign;
        } else if (kind == kLatin) {
            quick[c] = kAsciiLetter << kKindShift;
        } else if (kind != 0) {
            const auto symbol = static_cast<std::uint8_t>(kind & (kUpper - 1));
            quick[c] =
                static_cast<std::uint8_t>(((kind & kUpper) != 0 ? kCapital : kLowerCase) << kKindShift) |
                symbol;
        }
    }
    return quick;
}

// kPairs with the pair of two edges (two characters that are no Russian letters) at 0.
constexpr std::array<std::array<std::int8_t, 33>, 33> makeEdgePairs() {
    std::array<std::array<std::int8_t, 33>, 33> pairs{};
    for (std::size_t a = 0; a < 33; ++a) {
        for (std::size_t b = 0; b < 33; ++b) {
            pairs[a][b] = kPairs[a][b];
        }
    }
    pairs[0][0] = 0;
    return pairs;
}

}  // namespace

namespace detail {

const std::array<std::uint8_t, kQuickClassified> kQuickClasses = makeQuickClasses();

const std::uint8_t kNextWordState[9][4] = {
    // a separator, a lower-case Russian letter, a Russian capital, an ASCII letter
    /* kNoWord */ {kNoWord, kOneLower, kOneCapital, kLatinWord},
    /* kLatinWord */ {kNoWord, kMixedWord, kLatinCapital, kLatinWord},
    /* kOneCapital */ {kNoWord, kLowerWord, kCapitalsWord, kMixedWord},
    /* kLowerWord */ {kNoWord, kLowerWord, kOneCapital | kStartsWord, kMixedWord},
    /* kCapitalsWord */ {kNoWord, kLowerWord, kCapitalsWord, kMixedWord},
    /* kOneLower */ {kNoWord, kLowerWord, kOddWord, kMixedWord},
    /* kLatinCapital */ {kMixedWord, kLowerWord, kMixedWord, kMixedWord},
    /* kOddWord */ {kNoWord, kOddWord, kOddWord, kMixedWord},
    /* kMixedWord */ {kNoWord, kMixedWord, kMixedWord, kMixedWord},
};

const std::uint8_t kQuickNextState[8][4] = {
    /* kNoWord */ {kNoWord, kOneLower, kOneCapital, kLatinWord},
    /* kLatinWord */ {kNoWord, kDead, kLatinCapital, kLatinWord},
    /* kOneCapital */ {kNoWord, kLowerWord, kCapitalsWord, kDead},
    /* kLowerWord */ {kNoWord, kLowerWord, kOneCapital | kStartsWord, kDead},
    /* kCapitalsWord */ {kNoWord, kLowerWord, kCapitalsWord, kDead},
    /* kOneLower */ {kNoWord, kLowerWord, kDead, kDead},
    /* kLatinCapital */ {kDead, kLowerWord, kDead, kDead},
    /* kDead */ {kDead, kDead, kDead, kDead},
};

const std::array<std::array<std::int8_t, 33>, 33> kEdgePairs = makeEdgePairs();

}  // namespace detail

bool plainlyRussian(std::u32string_view text, double minPerPair) {
    PlainRussianTest test;
    for (const char32_t c : text) {
        test.add(c);
    }
    return test.plainlyRussian(minPerPair);
}

}  // namespace korvane
