#pragma once
// Decoding one UTF-8 sequence and encoding one character: the building blocks of the
// UTF-8 conversions, kept inline for the per-character loops that use them.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

struct Utf8Decoded {
    char32_t c;          // the character, when valid
    std::size_t length;  // bytes consumed, at least 1
    bool valid;
};

// Decodes the sequence that starts at `i` (< bytes.size()). An invalid sequence consumes
// its maximal valid prefix (at least one byte), as Unicode recommends for replacement
// with U+FFFD: overlong forms, surrogates and code points above U+10FFFF are invalid.
inline Utf8Decoded decodeUtf8At(std::string_view bytes, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
        return {b0, 1, true};
    }
    std::size_t length = 0;
    char32_t c = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        lower = b0 == 0xE0 ? 0xA0 : 0x80;
        upper = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        lower = b0 == 0xF0 ? 0x90 : 0x80;
        upper = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0, 1, false};
    }
    std::size_t j = i + 1;
    for (std::size_t k = 1; k < length; ++k, ++j) {
        if (j >= bytes.size()) {
            return {0, j - i, false};
        }
        const auto b = static_cast<unsigned char>(bytes[j]);
        if (b < lower || b > upper) {
            return {0, j - i, false};
        }
        lower = 0x80;
        upper = 0xBF;
        c = (c << 6) | (b & 0x3F);
    }
    return {c, length, true};
}

// Appends `c` as UTF-8; a value that is no Unicode scalar (a surrogate, or above
// U+10FFFF) is written as U+FFFD.
inline void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        const char bytes[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        const char bytes[3] = {static_cast<char>(0xE0 | (c >> 12)),
                               static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else if (c <= 0x10FFFF) {
        const char bytes[4] = {
            static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    } else {
        appendUtf8(out, 0xFFFD);
    }
}

}  // namespace korvane
