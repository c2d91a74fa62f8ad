#pragma once
// Inline case mapping for the per-character loops: ASCII and the 66 Russian letters are
// answered here, every other character by ICU's simple case mapping.

namespace korvane {

// ICU's simple case mapping; a value that is not a Unicode scalar comes back unchanged.
char32_t lowerByIcu(char32_t c);
char32_t upperByIcu(char32_t c);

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
    return c == 0x0401 ? 0x0451 : lowerByIcu(c);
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
    return c == 0x0451 ? 0x0401 : upperByIcu(c);
}

}  // namespace korvane
