#pragma once
// Text conversions between the core's UTF-32 strings and QString.

#include <QString>
#include <string>
#include <string_view>

namespace korvane {

// The same characters as UTF-16. (QString::fromUcs4 runs a general decoder and costs a
// large share of filling a list of 32767 names.)
QString toQString(std::u32string_view text);
// A name as the window shows it (core/shown_name.h): the characters that would reorder the
// text around it or break its line written as visible escapes. Display text only: what is
// edited, compared or handed to the file system is the name itself.
QString shownText(std::u32string_view text);
QString shownText(QStringView text);
// The text of UTF-8 bytes (messages, titles and descriptions the program makes).
QString qStringFromUtf8(std::string_view utf8);
// Appends the same characters as UTF-16 to `out`, as toQString makes them.
void appendUtf16(std::u16string& out, std::u32string_view text);

}  // namespace korvane
