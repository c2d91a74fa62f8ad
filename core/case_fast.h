#pragma once
// Inline case tests for the per-character loops: ASCII and the 66 Russian letters are
// answered here, every other character by the simple case mapping of text.h (ICU).

#include "core/text.h"

namespace korvane {

inline char32_t lowerFast(char32_t c) {
    if (c < 0x80) {
        return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    }
    if (c >= 0x0410 && c <= 0x042F) {
        return c + 0x20;
    }
    if ((c >= 0x0430 && c <= 0x044F) || c == 0x0451) {
        return c;
    }
    return c == 0x0401 ? 0x0451 : toLower(c);
}

inline char32_t upperFast(char32_t c) {
    if (c < 0x80) {
        return (c >= U'a' && c <= U'z') ? c - 0x20 : c;
    }
    if (c >= 0x0430 && c <= 0x044F) {
        return c - 0x20;
    }
    if ((c >= 0x0410 && c <= 0x042F) || c == 0x0401) {
        return c;
    }
    return c == 0x0451 ? 0x0401 : toUpper(c);
}

}  // namespace korvane
