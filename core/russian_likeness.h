#pragma once
// How much a text looks like Russian: the measure that decides which reading of a file
// name is the one it was written in.

#include <array>
#include <cstdint>
#include <string_view>

namespace korvane {

// Punctuation that names carry in any script: № « » — – … „ “ ” ‘ ’ and the no-break space.
bool isCommonPunctuation(char32_t c);

// A text's words are its runs of letters. A capital after two lower-case letters or more
// starts a word of its own ("МегаФон" is "Мега" and "Фон"), and so does a Russian capital
// after Latin letters when lower-case Russian letters follow it ("iPhoneЧехол"). Each word of Russian letters
// is scored by how often each of its letters follows the one before in running Russian text (the word's edges
// count as a letter each). Its case is plain when it is some capitals, or none, before
// lower-case letters, or none ("Жук", "жук", "ЖУК", "ГАЗель", "ВКонтакте"); a word that
// starts with one lower-case letter before a capital ("пРИВЕТ", "оПХБЕР") is in odd case.
// Everything else outside ASCII counts against the text.
struct RussianLikeness {
    int russianLetters = 0;
    int foreign = 0;       // characters outside ASCII that are neither Russian letters nor common punctuation
    int punctuation = 0;   // common punctuation outside ASCII: № « » — and the like
    int mixedWords = 0;    // words that mix Russian letters with Latin ones
    int oddCaseWords = 0;  // Russian words in odd case ("пРИВЕТ", "оПХБЕР")
    int upperWords = 0;    // Russian words of two letters or more in capitals alone
    int pairs = 0;         // letter pairs scored, word edges included
    int pairSum = 0;       // their log2 likelihood in quarter bits (0 is certain, -64 all but unseen)

    // The pairs' mean likeness; -64 where no pair was scored.
    double perPair() const { return pairs == 0 ? -64.0 : static_cast<double>(pairSum) / pairs; }
    // One figure for comparing two readings of one name: the pairs' likeness with every
    // foreign character and mixed word counted as an unlikely pair, and each piece of
    // punctuation as half one, per character outside ASCII. An odd case counts as an
    // unlikely pair too, and between readings that differ only in case lower case wins;
    // with `weakCase` an odd case counts half as much, and with `noCase` not at all:
    // the case of a name as it stands is weak evidence that it was garbled (Caps Lock is
    // common), while between readings of bytes it tells plainly. Higher is more Russian.
    enum CaseWeight { fullCase, weakCase, noCase };
    double value(CaseWeight caseWeight = fullCase) const;
    // Russian letters only (beside ASCII and, if `punctuationToo`, common punctuation), in
    // plain case unless `caseToo` is false, and pairs as likely on average as `minPerPair`
    // or more.
    bool plainlyRussian(double minPerPair, bool punctuationToo = true, bool caseToo = true) const {
        return russianLetters > 0 && foreign == 0 && (punctuationToo || punctuation == 0) &&
               mixedWords == 0 && (!caseToo || oddCaseWords == 0) && perPair() >= minPerPair;
    }
};

RussianLikeness russianLikeness(std::u32string_view text);

// russianLikeness(text).foreign > 0, stopping at the first foreign character.
bool holdsForeignCharacters(std::u32string_view text);

namespace detail {

// What PlainRussianTest needs of each character below kQuickClassified, in one byte: its
// kind (a separator, that is anything in ASCII but a letter; a lower-case Russian letter;
// a capital; an ASCII letter) above kKindShift and its letter's symbol of the pair table
// (0 for all but Russian letters) below; kQuickForeign for a character outside ASCII that
// is no Russian letter.
inline constexpr char32_t kQuickClassified = 0x0460;
inline constexpr int kKindShift = 6;
inline constexpr std::uint8_t kQuickForeign = 0xFF;
extern const std::array<std::uint8_t, kQuickClassified> kQuickClasses;

// The case and script of the word being read, moved on by each character:
// kNextWordState[state][kind] is the next state, with kStartsWord added where the character
// starts a word of its own inside a run of letters (a capital after lower-case letters).
// kOddWord and kMixedWord last to the word's end. kQuickNextState is the same for the
// quick test, in which an odd or mixed word, or a foreign character, is kDead for good.
enum WordState : std::uint8_t {
    kNoWord,
    kLatinWord,
    kOneCapital,
    kLowerWord,
    kCapitalsWord,
    kOneLower,
    kLatinCapital,  // a Russian capital after Latin letters: a word of its own if lower case follows
    kOddWord,
    kMixedWord,
    kDead = kOddWord,
};
inline constexpr std::uint8_t kStartsWord = 0x10;
extern const std::uint8_t kNextWordState[9][4];
extern const std::uint8_t kQuickNextState[8][4];

// The pair table with the pair of two edges at 0.
extern const std::array<std::array<std::int8_t, 33>, 33> kEdgePairs;

}  // namespace detail

// russianLikeness(text).plainlyRussian(minPerPair, false), a character at a time, in a few
// registers: what every ordinary Russian file name is asked before anything else, as it is
// decoded.
class PlainRussianTest {
public:
    void add(char32_t c) {
        const std::uint8_t quick =
            c < detail::kQuickClassified ? detail::kQuickClasses[c] : detail::kQuickForeign;
        if (quick == detail::kQuickForeign) {
            state_ = detail::kDead;
            return;
        }
        // Every character adds the pair of the symbol before it and its own, a character
        // that is no Russian letter counting as an edge (0) and an edge after an edge as
        // nothing; a capital that starts a word inside a run of letters ends the word before.
        const unsigned symbol = quick & ((1u << detail::kKindShift) - 1);
        const unsigned next = detail::kQuickNextState[state_][quick >> detail::kKindShift];
        state_ = next & (detail::kStartsWord - 1);
        if ((next & detail::kStartsWord) != 0) {
            pairSum_ += detail::kEdgePairs[previous_][0];
            ++pairs_;
            previous_ = 0;
        }
        pairSum_ += detail::kEdgePairs[previous_][symbol];
        pairs_ += (previous_ | symbol) != 0 ? 1 : 0;
        letters_ += symbol != 0 ? 1 : 0;
        previous_ = symbol;
    }
    bool plainlyRussian(double minPerPair) const {
        if (state_ == detail::kDead || state_ == detail::kLatinCapital) {
            return false;
        }
        const int pairSum = pairSum_ + detail::kEdgePairs[previous_][0];
        const int pairs = pairs_ + (previous_ != 0 ? 1 : 0);
        return pairs > 0 && pairSum >= minPerPair * pairs;  // a pair at all means a Russian letter
    }

    // The Russian letters added so far.
    int russianLetters() const { return letters_; }

private:
    int pairSum_ = 0;
    int pairs_ = 0;
    int letters_ = 0;
    unsigned previous_ = 0;
    unsigned state_ = 0;  // a detail::WordState
};

// The same on a whole text.
bool plainlyRussian(std::u32string_view text, double minPerPair);

// Whether `c` is one of the 66 letters of the Russian alphabet (Ё and ё included).
inline bool isRussianLetter(char32_t c) {
    return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
}

}  // namespace korvane
