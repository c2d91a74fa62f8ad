#include "names/name_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"

namespace korvane {
namespace {

// A list that decodes its texts on demand must give every name exactly as a list that
// keeps them: the same bytes, text and reading, in the same order, after the folder's
// names are read together and sorted. A text decoded wrongly would propose a wrong name.
struct FolderCase {
    const char* label;
    std::vector<std::string> names;
};

class OnDemandTextsTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(OnDemandTextsTest, givesEveryNameAsAListThatKeepsItsTexts) {
    NameList kept(NameTexts::kept);
    NameList onDemand(NameTexts::onDemand);
    for (const std::string& name : GetParam().names) {
        kept.add(name);
        onDemand.add(name);
    }
    NameList::readAsOneFolder({&kept});
    NameList::readAsOneFolder({&onDemand});
    kept.sortAsFileManager("");
    onDemand.sortAsFileManager("");
    ASSERT_EQ(onDemand.size(), kept.size());
    std::u32string scratch;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const NameView expected = kept[i];
        const NameView got = onDemand.at(i, scratch);
        EXPECT_EQ(got.raw, expected.raw) << i;
        EXPECT_EQ(got.text, expected.text) << i;
        EXPECT_EQ(got.reading, expected.reading) << i;
        EXPECT_EQ(onDemand.raw(i), expected.raw) << i;
    }
    // Iterating gives the same names, a text not kept decoded for its step.
    std::size_t i = 0;
    for (const NameView got : onDemand) {
        ASSERT_LT(i, kept.size());
        EXPECT_EQ(got.raw, kept[i].raw) << i;
        EXPECT_EQ(got.text, kept[i].text) << i;
        EXPECT_EQ(got.reading, kept[i].reading) << i;
        ++i;
    }
    EXPECT_EQ(i, kept.size());
}

INSTANTIATE_TEST_SUITE_P(Folders, OnDemandTextsTest,
                         ::testing::Values(
                             // Plain UTF-8, also characters of two, three and four bytes, and an empty name.
                             FolderCase{"utf8",
                                        {"Отчёт 10.txt", "отчёт 2.txt", "IMG_1.jpg", "€ и 中", "фото 😀", ""}},
                             // Names whose text is not their bytes' UTF-8 sit among plain ones: Windows-1251,
                             // a byte that is no UTF-8, a garbling of UTF-8 through Windows-1251.
                             FolderCase{"mixed",
                                        {"Жук.txt", "\xCF\xF0\xE8\xE2\xE5\xF2.doc", "a\xFF", "Жук 2.txt",
                                         "\xD0\xA0\xD1\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"}},
                             // A KOI8-R folder: the short name that alone reads as Windows-1251 is read again
                             // as the folder's other names are.
                             FolderCase{"koi8Folder",
                                        {"\xef\xd4\xde\xa3\xd4 \xda\xc1 \xcb\xd7\xc1\xd2\xd4\xc1\xcc.doc",
                                         "\xe6\xcf\xd4\xcf\xc7\xd2\xc1\xc6\xc9\xc9 \xd3 \xc4\xc1\xde\xc9.jpg",
                                         "\xe4\xcf\xc7\xcf\xd7\xcf\xd2 \xc1\xd2\xc5\xce\xc4\xd9.pdf",
                                         "\xc0\xc7.pdf", "readme.txt"}}),
                         [](const auto& info) { return info.param.label; });

// operator[] promises views into the list: on a list that does not keep a name's text it
// refuses that name rather than give an empty or stale text, and gives the kept ones.
TEST(OnDemandTexts, indexingRefusesATextNotKept_andGivesOneKept) {
    NameList list(NameTexts::onDemand);
    list.add("Жук.txt");
    list.add("\xCF\xF0\xE8\xE2\xE5\xF2.doc");  // Windows-1251: its text is kept
    EXPECT_THROW(list[0], std::logic_error);
    EXPECT_EQ(list[1].text, U"Привет.doc");
    std::u32string scratch;
    EXPECT_EQ(list.at(0, scratch).text, U"Жук.txt");
}

}  // namespace
}  // namespace korvane
