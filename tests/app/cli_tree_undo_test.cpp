// korvane-cli --undo -r: the last run over a tree taken back at once, the last folder first,
// whether the window's Go! with "Sub-folders" or korvane-cli -r made it; each folder said as
// it is taken back, folders typed as folders in JSON, and a closing count.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/app/cli_process.h"
#include "tests/e2e/folder_snapshot.h"
#include "tests/support/temp_folder.h"

namespace korvane::testing {
namespace {

class CliTreeUndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_.makeFolder("work");
        root_.makeFolder("home");
        root_.makeFolder("work/Альбом");
        root_.makeFolder("work/Альбом/Диск");
        root_.makeFolder("work/Books");
        root_.write("work/Жук.txt", "beetle");
        root_.write("work/Альбом/Песня.mp3", "song");
        root_.write("work/Альбом/Диск/Шар.png", "ball");
        root_.write("work/Books/Книга.pdf", "book");
    }
    CliResult run(const std::vector<std::string>& arguments) const {
        return runCli(arguments, root_.path(), root_.file("home"));
    }
    FolderSnapshot snapshot() const { return FolderSnapshot::of(root_.file("work")); }

    TempFolder root_;
};

TEST_F(CliTreeUndoTest, takesTheWholeTreeRunBack_andCountsWhatCameBack) {
    const FolderSnapshot before = snapshot();
    ASSERT_EQ(run({"-r", "--folders", "work"}).status, 0);
    ASSERT_TRUE(root_.exists("work/Albom/Disk/Shar.png"));

    const CliResult undone = run({"--undo", "work", "-r"});

    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_TRUE(sameEntries(before, snapshot()));
    // Six entries in four folders (the top folder's: Жук.txt and Альбом).
    EXPECT_NE(undone.out.find("4 folders, 6 files taken back\n"), std::string::npos) << undone.out;
    // Nothing is left to take back, in the tree or in any of its folders.
    const CliResult again = run({"--undo", "work", "-r"});
    EXPECT_NE(again.out.find("0 folders, 0 files taken back"), std::string::npos) << again.out;
    EXPECT_EQ(run({"--undo", "work/Альбом/Диск"}).status, 1);
}

TEST_F(CliTreeUndoTest, json_typesAFolderAsAFolder) {
    ASSERT_EQ(run({"-r", "--folders", "work"}).status, 0);

    const CliResult undone = run({"--undo", "work", "-r", "--json"});

    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_NE(undone.out.find(R"("new":"Альбом","original":"Albom")"), std::string::npos) << undone.out;
    const auto folderLine = undone.out.find(R"("original":"Albom")");
    const auto lineEnd = undone.out.find('\n', folderLine);
    EXPECT_NE(undone.out.substr(folderLine, lineEnd - folderLine).find(R"("type":"folder")"),
              std::string::npos)
        << undone.out;
    EXPECT_NE(undone.out.find(R"({"action":"undo summary","files":6,"folders":4})"), std::string::npos)
        << undone.out;
}

TEST_F(CliTreeUndoTest, aFolderRunAgainSince_isLeftToItsOwnUndo) {
    ASSERT_EQ(run({"-r", "work"}).status, 0);
    // A later run in Books alone: the tree's Undo no longer takes Books back.
    root_.write("work/Books/Том.pdf", "volume");
    ASSERT_EQ(run({"work/Books"}).status, 0);

    const CliResult undone = run({"--undo", "work", "-r"});

    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_TRUE(root_.exists("work/Books/Kniga.pdf"));
    EXPECT_TRUE(root_.exists("work/Books/Tom.pdf"));
    EXPECT_TRUE(root_.exists("work/Альбом/Диск/Шар.png"));
    EXPECT_TRUE(root_.exists("work/Жук.txt"));
}

}  // namespace
}  // namespace korvane::testing
