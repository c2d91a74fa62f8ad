#pragma once
// Text conversions at the core's edges. Inside the core a string is std::u32string:
// one element is one character, so positions count characters.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/name_reading.h"  // decodeFileName: the text of a file name

namespace korvane {

// UTF-8 <-> UTF-32. fromUtf8 turns each invalid sequence into U+FFFD.
std::u32string fromUtf8(std::string_view utf8);
std::string toUtf8(std::u32string_view text);
// toUtf8 of `text` appended to `out`.
void appendToUtf8(std::string& out, std::u32string_view text);
bool isValidUtf8(std::string_view bytes);

// Windows-1251: one byte is one character.
std::u32string fromCp1251(std::string_view bytes);
// The Windows-1251 code of a character, or nothing when the code page lacks it.
std::optional<std::uint8_t> cp1251Code(char32_t c);
// The text as Windows-1251 bytes, or nothing when a character has no code.
std::optional<std::string> toCp1251(std::u32string_view text);

// Simple one-to-one case mapping; never changes the length.
char32_t toLower(char32_t c);
char32_t toUpper(char32_t c);
std::u32string toLower(std::u32string_view text);
std::u32string toUpper(std::u32string_view text);

}  // namespace korvane
