/*
 * Checks toQString against Qt's own UTF-32 conversion, from empty text to the highest code point,
 * then with values that are no characters.
 */
#include "ui/controls/qt_text.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ToQString, givesTheSameCharactersAsUtf16) {
    const std::u32string cases[] = {U"", U"plain.txt", U"Отчёт №15.doc", U"фото 😀 ёлка", U"\U0010FFFF"};
    for (const std::u32string& text : cases) {
        EXPECT_EQ(toQString(text), QString::fromStdU32String(text))
            << QString::fromStdU32String(text).toStdString();
    }
}

TEST(ToQString, aValueThatIsNoCharacter_becomesTheReplacementCharacter) {
    // 0xD800 is a surrogate half and 0x110000 is one past the last code point, U+10FFFF.
    const std::u32string text{U'a', char32_t{0xD800}, U'b', char32_t{0x110000}};
    EXPECT_EQ(toQString(text), QStringLiteral("a\uFFFDb\uFFFD"));
}

}  // namespace
}  // namespace korvane
