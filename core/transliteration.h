#pragma once
// Letter classes and the transliteration of one file name.

#include <string>
#include <string_view>

#include "core/letter_table.h"

namespace korvane {

// The first character of `s` is a Russian letter (А..Я, а..я, Ё, ё). `s` is never empty.
bool isRus(std::u32string_view s);
// At least one character of `s` is a Russian letter.
bool isRusWord(std::u32string_view s);
// Lower-casing changes `s`.
bool isUCase(std::u32string_view s);
// The Latin form of a file name under `letters`, with capitals adapted to their neighbours.
std::u32string ToTrans(std::u32string_view name, const LetterTable& letters);
// Appends ToTrans(name, letters) to `out`, with no string of its own.
void appendToTrans(std::u32string& out, std::u32string_view name, const LetterTable& letters);
// ToTrans on a UTF-8 name, giving UTF-8: the same as toUtf8(ToTrans(fromUtf8(name), letters)),
// invalid sequences becoming U+FFFD, without the conversions' intermediate strings.
std::string ToTransUtf8(std::string_view name, const LetterTable& letters);

}  // namespace korvane
