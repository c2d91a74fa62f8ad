// How a folder compares names, found out without writing into it: on the local file
// system and on the FAT32, exFAT and NTFS images that USB sticks and external drives hold.

#include "names/case_folding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "names/folder_listing.h"
#include "tests/support/fuse_image.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

using testing::FuseFileSystem;
using testing::FuseImage;

CaseFolding probe(const std::string& folder) {
    const FolderListing listing = listFolder(folder);
    return probeCaseFolding(folder, {&listing.files, &listing.subfolders});
}

TEST(CaseFolding, aLocalFolder_tellsCasesApart_evenWithBothCasesPresent) {
    testing::TempFolder temp;
    EXPECT_EQ(probe(temp.path()), CaseFolding{});  // nothing to look up
    temp.write("Жук.txt", "");
    EXPECT_EQ(probe(temp.path()), CaseFolding{});
    // Both cases of one name: neither look-up proves anything by itself.
    temp.write("zHUK.TXT", "");
    temp.write("Zhuk.txt", "");
    temp.write("жУК.txt", "");
    EXPECT_EQ(probe(temp.path()), CaseFolding{});
    EXPECT_EQ(temp.entries().size(), 4u);  // and nothing was written
}

TEST(CaseFolding, aFolderThatCannotBeOpened_tellsCasesApart) {
    EXPECT_EQ(probeCaseFolding("/nonexistent/folder", {}), CaseFolding{});
}

struct ImageCase {
    FuseFileSystem kind;
    CaseFolding expected;
};

class CaseFoldingOnImages : public ::testing::TestWithParam<ImageCase> {};

std::vector<std::string> rawNames(const std::string& folder) {
    std::vector<std::string> raw;
    for (const NameView name : listFiles(folder)) {
        raw.emplace_back(name.raw);
    }
    return raw;
}

TEST_P(CaseFoldingOnImages, isFoundByLookingUp_andLeavesTheImageAsItWas) {
    FuseImage image(GetParam().kind);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    ASSERT_TRUE(image.put({{"Жук.txt", ""}, {"Отчёт.doc", ""}})) << image.why();
    const std::vector<std::string> before = rawNames(image.root());
    const CaseFolding found = probe(image.root());
    EXPECT_EQ(found.ascii, GetParam().expected.ascii);
    EXPECT_EQ(found.other, GetParam().expected.other);
    EXPECT_EQ(rawNames(image.root()), before);
}

INSTANTIATE_TEST_SUITE_P(FuseDrivers, CaseFoldingOnImages,
                         ::testing::Values(ImageCase{FuseFileSystem::fat32, {true, true}},
                                           ImageCase{FuseFileSystem::exfat, {true, true}},
                                           ImageCase{FuseFileSystem::ntfs, {false, false}},
                                           ImageCase{FuseFileSystem::ntfsIgnoringCase, {true, true}}),
                         [](const auto& info) {
                             return std::string(testing::fileSystemName(info.param.kind));
                         });

// Letters whose other case is an ASCII letter: "İ" (its lower case is "i"), "ſ" (upper "S") and
// the Kelvin sign (lower "k"). exFAT folds non-ASCII letters but takes none of these for its ASCII
// pair, so looking one up in that case would find nothing and judge the folder wrongly: the probe
// passes such letters over and decides by the next entry.
struct CrossingLetter {
    const char* label;
    const char* letter;
};

class CaseFoldingPassesOver : public ::testing::TestWithParam<CrossingLetter> {};

TEST_P(CaseFoldingPassesOver, aLetterWhoseOtherCaseIsAscii) {
    FuseImage image(FuseFileSystem::exfat);
    if (!image.mounted()) {
        GTEST_SKIP() << image.why();
    }
    const std::string name = std::string(GetParam().letter) + ".txt";
    ASSERT_TRUE(image.put({{name, ""}, {"Жук.txt", ""}})) << image.why();
    const FolderListing listing = listFolder(image.root());
    ASSERT_EQ(listing.files.size(), 2u);
    ASSERT_EQ(std::string((*listing.files.begin()).raw), name) << "the letter must be probed first";
    EXPECT_EQ(probe(image.root()), (CaseFolding{true, true}));
}

INSTANTIATE_TEST_SUITE_P(Letters, CaseFoldingPassesOver,
                         ::testing::Values(CrossingLetter{"capitalIWithDot", "\u0130"},
                                           CrossingLetter{"longS", "\u017F"},
                                           CrossingLetter{"kelvinSign", "\u212A"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace korvane
