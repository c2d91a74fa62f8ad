// "Sub-folders" and "Folders too" on the real main window over real trees with Cyrillic
// names: the tree read on its own thread, its rows with their paths, clashes judged inside
// each file's own folder, Edit on a file's own name, and the count of a tree too large for
// the lists.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include "tests/ui/main/subfolders_fixture.h"
#include "ui/main/candidate_rows.h"

namespace korvane::testing {
namespace {

TEST_F(SubfoldersTest, startsClear_andLastInTheFocusOrder) {
    frmMain& w = startWindow();
    EXPECT_FALSE(w.chkSubfolders().isChecked());
    EXPECT_FALSE(w.chkFolders().isChecked());
    EXPECT_FALSE(w.chkFolders().isEnabled());
    QWidget* undo = w.findChild<QPushButton*>(QStringLiteral("cmdUndo"));
    EXPECT_EQ(undo->nextInFocusChain(), &w.chkSubfolders());
    EXPECT_EQ(w.chkSubfolders().nextInFocusChain(), &w.chkFolders());
}

TEST_F(SubfoldersTest, listsTheWholeTreeFolderByFolder_withClashesJudgedInEachFolder) {
    makeTree();
    frmMain& w = startWindow();
    w.show();
    ASSERT_EQ(rusRows(), (QStringList{"Жук.txt"}));

    showTree(w);

    // Folder by folder, each folder's files before the folders below it, links not followed.
    EXPECT_EQ(rusRows(),
              (QStringList{"Жук.txt", "Books/Книга.pdf", "Альбом/01 Песня.mp3", "Альбом/Жук.txt",
                           "Альбом/Диск 1/Мыш.doc", "Альбом/Диск 1/Мышь.doc", "Альбом/Диск 1/Ёлки/Шар.png"}));
    EXPECT_EQ(transRows(), (QStringList{"Zhuk.txt", "Books/Kniga.pdf", "Альбом/01 Pesnya.mp3",
                                        "Альбом/Zhuk.txt", "Альбом/Диск 1/Mysh.doc", "Альбом/Диск 1/Mysh.doc",
                                        "Альбом/Диск 1/Ёлки/Shar.png"}));
    // "Zhuk.txt" is taken in Альбом only: the top folder's Жук.txt is not marked.
    EXPECT_FALSE(marked(w, 0));
    EXPECT_TRUE(marked(w, 3));
    EXPECT_TRUE(toolTip(w, 3).contains(QStringLiteral("Another file here is already called \"Zhuk.txt\"")));
    EXPECT_TRUE(marked(w, 4));
    EXPECT_TRUE(marked(w, 5));
    EXPECT_TRUE(toolTip(w, 5).contains(QStringLiteral("Another file would also be renamed to \"Mysh.doc\"")));
    EXPECT_FALSE(marked(w, 6));
    EXPECT_EQ(w.Label1().text(), QStringLiteral("7 files with russian letters"));

    // Select none and all work on every row of the tree.
    w.findChild<QPushButton*>(QStringLiteral("cmdNone"))->click();
    EXPECT_EQ(w.ListTrans().checkedCount(), 0);
    w.findChild<QPushButton*>(QStringLiteral("cmdAll"))->click();
    EXPECT_EQ(w.ListTrans().checkedCount(), 7);

    // Unchecked again, the window shows the folder alone.
    w.chkSubfolders().setChecked(false);
    EXPECT_EQ(w.Tree(), nullptr);
    EXPECT_EQ(rusRows(), (QStringList{"Жук.txt"}));
}

TEST_F(SubfoldersTest, editChangesTheFilesOwnName_andTheMarksOfItsFolderFollow) {
    makeTree();
    frmMain& w = startWindow();
    showTree(w);
    w.ListTrans().setCurrentRow(5);  // Альбом/Диск 1/Мышь.doc
    dialogs_.answerInput(QStringLiteral("Mysh2.doc"));

    w.cmdEdit_Click();

    ASSERT_EQ(dialogs_.shown().size(), 1U);
    // The box shows the file's own names, not its path.
    EXPECT_TRUE(dialogs_.shown()[0].text.endsWith(QStringLiteral("Мышь.doc")));
    EXPECT_EQ(dialogs_.shown()[0].defaultText, QStringLiteral("Mysh.doc"));
    EXPECT_EQ(w.ListTrans().text(5), QStringLiteral("Альбом/Диск 1/Mysh2.doc"));
    EXPECT_FALSE(marked(w, 4));
    EXPECT_FALSE(marked(w, 5));
    EXPECT_TRUE(marked(w, 3));
}

TEST_F(SubfoldersTest, foldersToo_listsFolderNamesWithASlash) {
    makeTree();
    frmMain& w = startWindow();
    showTree(w, true);
    // A link to a folder is a folder of its parent, renamed as one (not followed).
    EXPECT_EQ(transRows(),
              (QStringList{"Zhuk.txt", "Albom/", "Books/Kniga.pdf", "Books/Ssylka/", "Альбом/01 Pesnya.mp3",
                           "Альбом/Zhuk.txt", "Альбом/Disk 1/", "Альбом/Диск 1/Mysh.doc",
                           "Альбом/Диск 1/Mysh.doc", "Альбом/Диск 1/Yolki/", "Альбом/Диск 1/Ёлки/Shar.png"}));
    EXPECT_EQ(rusRows()[1], QStringLiteral("Альбом/"));
}

TEST_F(SubfoldersTest, aChangeOfFolderWhileTheTreeIsRead_showsTheNewFolder) {
    makeTree();
    frmMain& w = startWindow();
    w.chkSubfolders().setChecked(true);  // the read starts; no event is handled yet
    EXPECT_TRUE(w.Label1().text().startsWith(QStringLiteral("Reading the sub-folders")));
    EXPECT_EQ(w.ListTrans().count(), 0);
    w.openFolder(folder_.path() + "/Books");  // cancels it and reads Books instead
    waitForTree(w);
    EXPECT_EQ(rusRows(), (QStringList{"Книга.pdf"}));
    // Nothing of the first read arrives later.
    QTest::qWait(50);
    EXPECT_EQ(rusRows(), (QStringList{"Книга.pdf"}));
}

TEST_F(SubfoldersTest, aTreeLargerThanTheListsShowsTheFirstRowsAndSaysHowManyThereAre) {
    makeWideTree(50, 1000);  // 50,000 candidates
    frmMain& w = startWindow();
    showTree(w);
    EXPECT_EQ(w.ListTrans().count(), 32767);
    EXPECT_EQ(w.Tree()->total(), 50000);
    EXPECT_EQ(w.Label1().text(), QStringLiteral("32,767 of 50,000 files shown"));
    EXPECT_EQ(w.Label1().toolTip(),
              QStringLiteral("32,767 of 50,000 files shown; the rest are left for the next run"));
    EXPECT_TRUE(dialogs_.shown().empty());
}

}  // namespace
}  // namespace korvane::testing
