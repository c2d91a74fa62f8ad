/*
 * Replaces each Russian letter of a name with its text from a LetterTable and passes other valid
 * characters through. ToTrans and appendToTrans walk decoded characters while ToTransUtf8 walks
 * UTF-8 bytes, and both paths hand a letter with its two neighbours to appendLetter, which alone
 * decides the case. Neighbours come from the source name, not from the output, and a space stands
 * in for a missing one at either end.
 */
#include "core/transliteration.h"

#include "core/case_fast.h"
#include "core/text.h"
#include "core/utf8.h"

namespace korvane {
namespace {

constexpr char32_t kSmallYo = 0x0451;
constexpr char32_t kSmallA = 0x0430;
constexpr char32_t kSmallYa = 0x044F;
constexpr char32_t kDecoded = 0xFFFD;

bool isRussianLetter(char32_t c) {
    // No ASCII character lower-cases into the Cyrillic range, so this shortcut cannot change the
    // answer.
    if (c < 0x80) {
        return false;
    }
    const char32_t lower = lowerFast(c);
    return lower == kSmallYo || (lower >= kSmallA && lower <= kSmallYa);
}

bool isUpperCase(char32_t c) {
    return lowerFast(c) != c;
}

// The table slot of a Russian letter: 184 for ё and Ё, 224..255 for а..я and А..Я.
int letterCode(char32_t c) {
    const char32_t lower = lowerFast(c);
    // Holds only for characters that isRussianLetter accepts; others would index outside these
    // slots. For Б, lower is 0x0431, giving 224 + 1 = 225.
    return lower == kSmallYo ? 184 : 224 + static_cast<int>(lower - kSmallA);
}

// Appends the Latin text of the Russian letter `c`, cased by the letter and, for a
// capital with a text of two or more characters, by its neighbours in the name.
template <class Append>
void appendLetter(char32_t c, char32_t previous, char32_t next, const LetterTable& letters, Append&& append) {
    const std::u32string& text = letters[letterCode(c)];
    if (!isUpperCase(c)) {
        for (const char32_t t : text) {
            append(lowerFast(t));
        }
        return;
    }
    // Both neighbours are always tested, but only for a text of two or more characters.
    if (text.size() < 2 || isUpperCase(previous) || isUpperCase(next)) {
        for (const char32_t t : text) {
            append(upperFast(t));
        }
        return;
    }
    append(upperFast(text.front()));
    for (std::size_t i = 1; i < text.size(); ++i) {
        append(lowerFast(text[i]));
    }
}

}  // namespace

bool isRus(std::u32string_view s) {
    return !s.empty() && isRussianLetter(s.front());
}

bool isRusWord(std::u32string_view s) {
    for (const char32_t c : s) {
        if (isRussianLetter(c)) {
            return true;
        }
    }
    return false;
}

bool isUCase(std::u32string_view s) {
    for (const char32_t c : s) {
        if (isUpperCase(c)) {
            return true;
        }
    }
    return false;
}

std::u32string ToTrans(std::u32string_view name, const LetterTable& letters) {
    std::u32string result;
    result.reserve(name.size() + name.size() / 2);
    appendToTrans(result, name, letters);
    return result;
}

// The name must not be a view into result, because push_back may reallocate the characters being
// read.
void appendToTrans(std::u32string& result, std::u32string_view name, const LetterTable& letters) {
    const auto append = [&result](char32_t c) { result.push_back(c); };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t c = name[i];
        if (!isRussianLetter(c)) {
            result.push_back(c);
            continue;
        }
        const char32_t previous = i == 0 ? U' ' : name[i - 1];
        const char32_t next = i + 1 == name.size() ? U' ' : name[i + 1];
        appendLetter(c, previous, next, letters, append);
    }
}

std::string ToTransUtf8(std::string_view name, const LetterTable& letters) {
    std::string result;
    result.reserve(name.size() + name.size() / 4);
    const auto append = [&result](char32_t c) { appendUtf8(result, c); };
    // decodeUtf8At reads its first byte unchecked, so an empty name has to leave before the first
    // decode.
    if (name.empty()) {
        return result;
    }
    char32_t previous = U' ';
    std::size_t at = 0;
    Utf8Decoded current = decodeUtf8At(name, 0);
    for (;;) {
        const std::size_t after = at + current.length;
        const bool last = after >= name.size();
        // The placeholder's length of 0 is never added to a position, because the loop returns
        // first when last is set.
        const Utf8Decoded next = last ? Utf8Decoded{U' ', 0, true} : decodeUtf8At(name, after);
        const char32_t c = current.valid ? current.c : kDecoded;
        if (!current.valid) {
            appendUtf8(result, kDecoded);
        } else if (!isRussianLetter(c)) {
            result.append(name.substr(at, current.length));
        } else {
            appendLetter(c, previous, next.valid ? next.c : kDecoded, letters, append);
        }
        if (last) {
            return result;
        }
        // Each sequence is decoded once: the look-ahead becomes the current character, and an
        // invalid one is remembered as U+FFFD.
        previous = c;
        at = after;
        current = next;
    }
}

}  // namespace korvane
