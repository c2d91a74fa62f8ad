// The record of a run over a tree: read back as written, a line cut short by a kill left out,
// anything else damaged refused; and which folders it still speaks for, by their journals.

#include "batch/tree_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/failure.h"
#include "journal/journal_store.h"
#include "tests/support/scoped_state_home.h"
#include "tests/support/temp_folder.h"

namespace korvane {
namespace {

class TreeRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.makeFolder("Альбом");
        makeJournalFolder();
    }
    std::string top() const { return folder_.path(); }
    std::string sub() const { return folder_.file("Альбом"); }
    // A journal file for `folder`, made anew (another inode than any before it).
    static void newJournal(const std::string& folder) {
        const std::string path = journalPathFor(folder);
        const std::string made = path + ".new";
        std::ofstream(made) << "journal";
        ASSERT_EQ(::rename(made.c_str(), path.c_str()), 0);
    }
    static void append(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::app | std::ios::binary) << text;
    }

    testing::ScopedStateHome state_;
    testing::TempFolder folder_;
};

TEST_F(TreeRecordTest, theFoldersRunSince_andACutOffLastLine) {
    {
        TreeRecordWriter record(top());
        record.starting(sub());
        newJournal(sub());
        record.ended(sub());
        record.starting(top());
        newJournal(top());
        record.ended(top());
    }
    std::optional<TreeRecord> record = readTreeRecord(top());
    ASSERT_TRUE(record);
    ASSERT_EQ(record->folders.size(), 2U);
    EXPECT_EQ(record->folders[0].folder, sub());
    EXPECT_TRUE(record->folders[1].ended);
    // The last run first.
    std::vector<TreeRecordFolder> toUndo = treeFoldersToUndo(*record);
    ASSERT_EQ(toUndo.size(), 2U);
    EXPECT_EQ(toUndo[0].folder, top());

    // A kill while a line was written leaves it out; the rest stands.
    append(treeRecordPath(top()), "S 41");
    ASSERT_TRUE(readTreeRecord(top()));
    EXPECT_EQ(readTreeRecord(top())->folders.size(), 2U);

    // A later run in the sub-folder takes it out of the tree run; one in the top folder ends it.
    newJournal(sub());
    EXPECT_EQ(treeFoldersToUndo(*record).size(), 1U);
    newJournal(top());
    EXPECT_TRUE(treeFoldersToUndo(*record).empty());
}

TEST_F(TreeRecordTest, aFolderWithNothingDone_keepsItsEarlierRunOutOfTheTreeRun) {
    newJournal(sub());  // a run there before the tree run
    {
        TreeRecordWriter record(top());
        record.starting(sub());
        record.ended(sub());  // the tree run changed nothing there
        record.starting(top());
        newJournal(top());
        record.ended(top());
    }
    const std::vector<TreeRecordFolder> toUndo = treeFoldersToUndo(*readTreeRecord(top()));
    ASSERT_EQ(toUndo.size(), 1U);
    EXPECT_EQ(toUndo[0].folder, top());
}

TEST_F(TreeRecordTest, aKillInAFolder_countsItsNewJournalOnly) {
    newJournal(sub());
    {
        TreeRecordWriter record(top());
        record.starting(sub());  // killed before its journal was made anew
    }
    EXPECT_TRUE(treeFoldersToUndo(*readTreeRecord(top())).empty());
    newJournal(sub());  // killed after
    EXPECT_EQ(treeFoldersToUndo(*readTreeRecord(top())).size(), 1U);
}

TEST_F(TreeRecordTest, aDamagedRecordIsRefused) {
    for (const std::string damage : {"X 41 1 2\n", "S zz 41 - -\n", "E 41 1 2\n", "S 41 41 one two\n"}) {
        { TreeRecordWriter record(top()); }
        append(treeRecordPath(top()), damage);
        EXPECT_THROW(readTreeRecord(top()), Failure) << damage;
    }
    removeTreeRecord(top());
    EXPECT_FALSE(readTreeRecord(top()));
}

}  // namespace
}  // namespace korvane
