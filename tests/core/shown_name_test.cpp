#include "core/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(ShownName, writesEveryCharacterThatChangesTheTextAroundAsAnEscape_andKeepsTheRest) {
    struct Case {
        const char* label;
        std::u32string text;
        std::u32string shown;
    };
    const Case cases[] = {
        {"plain cyrillic, a backslash, a character past the BMP", U"Жук\\ёж \U0001F600.txt",
         U"Жук\\ёж \U0001F600.txt"},
        {"right-to-left override", U"Zhuk\u202Etxt.exe", U"Zhuk\\u202Etxt.exe"},
        {"line breaks and a tab", U"a\r\nb\tc\nd", U"a\\r\\nb\\tc\\nd"},
        {"C0, DEL and C1 (NEL)", U"\x01x\x1F\x7F\u0085\u009F", U"\\u0001x\\u001F\\u007F\\u0085\\u009F"},
        {"arabic letter mark, LRM, RLM", U"\u061C\u200E\u200F", U"\\u061C\\u200E\\u200F"},
        {"line and paragraph separators, embeddings", U"\u2028\u2029\u202A\u202B\u202C\u202D",
         U"\\u2028\\u2029\\u202A\\u202B\\u202C\\u202D"},
        {"isolates", U"\u2066\u2067\u2068\u2069", U"\\u2066\\u2067\\u2068\\u2069"},
        {"their neighbours are kept", U"\u200D\u2065\u206A\u00A0\u0600", U"\u200D\u2065\u206A\u00A0\u0600"},
        {"NUL", std::u32string(1, U'\0'), U"\\u0000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownName(c.text), c.shown) << c.label;
    }
}

TEST(ShownName, ofUtf8AndOfRawBytes) {
    EXPECT_EQ(shownUtf8("Отчёт\r\n.txt"), "Отчёт\\r\\n.txt");
    EXPECT_EQ(shownFileName("\xC6\xF3\xEA\r\n.txt"), "Жук\\r\\n.txt");  // Windows-1251 bytes
}

}  // namespace
}  // namespace korvane
