// Which proposals cannot be given, and why: a table of names against both ways a file
// system bounds a name's length.

#include "batch/unfit_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

std::string times(const std::string& piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += piece;
    }
    return s;
}

struct UnfitCase {
    const char* name;
    std::string proposed;
    std::string original;
    bool utf16;  // the folder counts UTF-16 units (FAT, exFAT, NTFS), else bytes
    UnfitName expected;
};

class UnfitNames : public ::testing::TestWithParam<UnfitCase> {};

TEST_P(UnfitNames, sayWhyANameCannotBeGiven) {
    const UnfitCase& c = GetParam();
    EXPECT_EQ(unfitName(c.proposed, c.original, NameLimit{255, c.utf16}), c.expected);
}

const std::string kOriginal = "Жук.txt";

INSTANTIATE_TEST_SUITE_P(
    , UnfitNames,
    ::testing::Values(
        UnfitCase{"plain", "Zhuk.txt", kOriginal, false, UnfitName::none},
        UnfitCase{"empty", "", "ь", false, UnfitName::notAName},
        UnfitCase{"dot", ".", kOriginal, false, UnfitName::notAName},
        UnfitCase{"dotDot", "..", kOriginal, false, UnfitName::notAName},
        UnfitCase{"slash", "a/b", kOriginal, false, UnfitName::holdsSlash},
        UnfitCase{"nul", std::string("a\0b", 3), kOriginal, false, UnfitName::holdsNul},
        UnfitCase{"bytes255", times("a", 255), kOriginal, false, UnfitName::none},
        UnfitCase{"bytes256", times("a", 256), kOriginal, false, UnfitName::tooLong},
        UnfitCase{"cyrillic128InBytes", times("ю", 128), kOriginal, false, UnfitName::tooLong},
        UnfitCase{"cyrillic255InUnits", times("ю", 255), kOriginal, true, UnfitName::none},
        UnfitCase{"cyrillic256InUnits", times("ю", 256), kOriginal, true, UnfitName::tooLong},
        // Beyond the Basic Multilingual Plane a character takes two units.
        UnfitCase{"emoji128InUnits", times("\xF0\x9F\x98\x80", 128), kOriginal, true, UnfitName::tooLong},
        UnfitCase{"emoji127InUnits", times("\xF0\x9F\x98\x80", 127), kOriginal, true, UnfitName::none},
        UnfitCase{"hides", ".txt", "ь.txt", false, UnfitName::hides},
        UnfitCase{"hiddenAlready", ".yolka", ".ёлка", false, UnfitName::none},
        UnfitCase{"slashBeforeLength", times("a", 300) + "/", kOriginal, false, UnfitName::holdsSlash}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
