#pragma once
// Names and paths written so that a terminal shows them as they are and a script can read
// them back: never a raw control character or an invalid byte.

#include <string>
#include <string_view>

namespace korvane {

// Appends `raw` with every character that a terminal would act on, or that is not valid
// UTF-8, written as an escape: a backslash as "\\", line feed, tab and carriage return as
// "\n", "\t" and "\r", and every other byte of a control character (C0, DEL, C1), of a
// bidirectional-text control or line separator, or of an invalid sequence as "\xNN"
// (lower-case hex). Everything else, Cyrillic included, is copied as it is, so the escaping
// can be undone exactly.
void appendEscapedName(std::string& out, std::string_view raw);
std::string escapedName(std::string_view raw);

// JSON text with every character that changesTheTextAround (core/shown_name.h) written as a
// "\uXXXX" escape: the same strings to a JSON reader, but never a raw bidirectional-text
// control, line separator or C1 control in the bytes, which a terminal or a log viewer would
// act on. `json` is UTF-8 JSON as QJsonDocument writes it, where such a character can only
// stand inside a string.
std::string jsonWithEscapedControls(std::string_view json);

}  // namespace korvane
