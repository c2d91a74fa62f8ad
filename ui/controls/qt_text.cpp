#include "ui/controls/qt_text.h"

#include <algorithm>

#include "core/shown_name.h"

namespace korvane {

namespace {

// Writes `c` as one or two UTF-16 units through `put`; a lone surrogate or a value past
// Unicode becomes U+FFFD.
template <typename Put>
void putUtf16(char32_t c, Put&& put) {
    if (c < 0xD800 || (c > 0xDFFF && c <= 0xFFFF)) {
        put(static_cast<char16_t>(c));
    } else if (c > 0xFFFF && c <= 0x10FFFF) {
        // U+1F600 leaves 0xF600: the top ten bits give 0xD83D, the low ten 0xDE00.
        c -= 0x10000;
        put(static_cast<char16_t>(0xD800 + (c >> 10)));
        put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        put(u'\uFFFD');
    }
}

}  // namespace

QString shownText(std::u32string_view text) {
    return toQString(shownName(text));
}

QString shownText(QStringView text) {
    // Every character to escape is in the Basic Multilingual Plane: a look at the units
    // finds them, and the usual name goes back as it came.
    if (std::none_of(text.begin(), text.end(),
                     [](QChar unit) { return changesTheTextAround(unit.unicode()); })) {
        return text.toString();
    }
    return toQString(shownName(text.toString().toStdU32String()));
}

QString qStringFromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString toQString(std::u32string_view text) {
    qsizetype units = 0;
    for (char32_t c : text) {
        // Must agree with putUtf16, which writes without a bounds check; a replaced character
        // counts as one unit.
        units += c > 0xFFFF && c <= 0x10FFFF ? 2 : 1;
    }
    QString result(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (char32_t c : text) {
        putUtf16(c, [&out](char16_t unit) { *out++ = unit; });
    }
    return result;
}

void appendUtf16(std::u16string& out, std::u32string_view text) {
    std::size_t units = 0;
    for (char32_t c : text) {
        units += c > 0xFFFF && c <= 0x10FFFF ? 2 : 1;
    }
    const std::size_t at = out.size();
    out.resize(at + units);
    // Taken after the resize, which may move the buffer.
    char16_t* next = out.data() + at;
    for (char32_t c : text) {
        putUtf16(c, [&next](char16_t unit) { *next++ = unit; });
    }
}

}  // namespace korvane
