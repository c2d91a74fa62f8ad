#include "ui/controls/qt_text.h"

namespace korvane {

QString toQString(std::u32string_view text) {
    qsizetype units = 0;
    for (char32_t c : text) {
        units += c > 0xFFFF && c <= 0x10FFFF ? 2 : 1;
    }
    QString result(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (char32_t c : text) {
        if (c < 0xD800 || (c > 0xDFFF && c <= 0xFFFF)) {
            *out++ = static_cast<char16_t>(c);
        } else if (c > 0xFFFF && c <= 0x10FFFF) {
            c -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *out++ = u'\uFFFD';  // a lone surrogate or a value past Unicode
        }
    }
    return result;
}

}  // namespace korvane
