#include "core/shown_name.h"

#include <algorithm>

#include "core/text.h"

namespace korvane {

bool changesTheTextAround(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::u32string shownName(std::u32string_view text) {
    if (std::none_of(text.begin(), text.end(), changesTheTextAround)) {
        return std::u32string(text);
    }
    static constexpr char32_t kHex[] = U"0123456789ABCDEF";
    std::u32string shown;
    shown.reserve(text.size() + 8);
    for (const char32_t c : text) {
        if (!changesTheTextAround(c)) {
            shown.push_back(c);
        } else if (c == U'\n') {
            shown += U"\\n";
        } else if (c == U'\r') {
            shown += U"\\r";
        } else if (c == U'\t') {
            shown += U"\\t";
        } else {
            shown += U"\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                shown.push_back(kHex[(c >> shift) & 0xF]);
            }
        }
    }
    return shown;
}

std::string shownUtf8(std::string_view utf8) {
    return toUtf8(shownName(fromUtf8(utf8)));
}

std::string shownFileName(std::string_view rawName) {
    return toUtf8(shownName(decodeFileName(rawName)));
}

}  // namespace korvane
