#pragma once
// A name as it is shown to a person: every character that would change how the text around
// it is drawn or read (a control character, a bidirectional-text control, a line or
// paragraph separator) written visibly as an escape, so that a name can neither reorder the
// text it stands in ("Zhuk<U+202E>txt.exe" drawn as "Zhukexe.txt") nor add lines to a
// message (a name holding CR LF that draws a question of its own).

#include <string>
#include <string_view>

namespace korvane {

// C0 controls, DEL, C1 controls (NEL among them), U+061C, U+200E and U+200F, U+2028 to
// U+202E and U+2066 to U+2069.
bool changesTheTextAround(char32_t c);

// `text` with line feed, carriage return and tab written as "\n", "\r" and "\t", and every
// other character that changesTheTextAround as "\u" and four upper-case hex digits
// ("\u202E"). Everything else is kept as it is.
std::u32string shownName(std::u32string_view text);

// The same for UTF-8 text, and for a file name's raw bytes (read as decodeFileName reads them).
std::string shownUtf8(std::string_view utf8);
std::string shownFileName(std::string_view rawName);

}  // namespace korvane
