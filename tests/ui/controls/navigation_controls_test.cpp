// The drive, folder and file lists on real folders. The rule that matters most to the main
// window: a set raises Change before it returns, so the lists are rebuilt inside the step
// that moved. A slot connected directly runs inside the emit, so a counter read right after
// the set tells; a Change raised later (queued) would leave it at 0 here.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "fs/drives.h"
#include "tests/support/temp_folder.h"
#include "ui/controls/drive_list.h"
#include "ui/controls/file_list.h"
#include "ui/controls/folder_list.h"

namespace korvane {
namespace {

using testing::TempFolder;

QStringList itemTexts(const QTreeWidget& tree) {
    QStringList texts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&tree)); *it; ++it) {
        texts << (*it)->text(0);
    }
    return texts;
}

TEST(DriveList, setToAnotherDrive_raisesChangeBeforeReturning_theSameDriveRaisesNothing) {
    DriveList drives(nullptr, [] { return std::vector<std::string>{"/", "/media/usb"}; });
    int changes = 0;
    std::string seenInChange;
    QObject::connect(&drives, &DriveList::Change, [&] {
        ++changes;
        seenInChange = drives.drive();
    });
    ASSERT_EQ(drives.drive(), "/");

    drives.setDrive("/media/usb");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seenInChange, "/media/usb");
    EXPECT_EQ(drives.currentText(), QStringLiteral("/media/usb"));

    drives.setDrive("/media/usb");
    EXPECT_EQ(changes, 1);
}

TEST(DriveList, theUsersPick_raisesChange) {
    DriveList drives(nullptr, [] { return std::vector<std::string>{"/", "/media/usb"}; });
    QSignalSpy changes(&drives, &DriveList::Change);
    drives.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&drives));
    QTest::keyClick(&drives, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(drives.drive(), "/media/usb");
    drives.close();
}

TEST(DriveList, refresh_keepsTheSelectionAndRaisesNothing) {
    std::vector<std::string> mounted{"/", "/media/a"};
    DriveList drives(nullptr, [&] { return mounted; });
    drives.setDrive("/media/a");
    QSignalSpy changes(&drives, &DriveList::Change);
    mounted = {"/", "/media/a", "/media/b"};
    drives.refresh();
    EXPECT_EQ(drives.count(), 3);
    EXPECT_EQ(drives.drive(), "/media/a");
    EXPECT_EQ(drives.currentText(), QStringLiteral("/media/a"));
    EXPECT_EQ(changes.count(), 0);
}

TEST(FolderList, everySet_raisesChangeBeforeReturning_alsoToTheSameFolder) {
    TempFolder temp;
    FolderList folders;
    int changes = 0;
    QObject::connect(&folders, &FolderList::Change, [&] { ++changes; });
    folders.setPath(temp.path());
    EXPECT_EQ(changes, 1);
    folders.setPath(temp.path());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(folders.path(), temp.path());
}

// The main window reads a folder once, for the folder list and the file list together,
// through the folder list's reader: every set, open and refresh must read through it, and
// show exactly the sub-folders it gives.
TEST(FolderList, everyRead_goesThroughItsReader_andShowsWhatItGives) {
    TempFolder temp;
    temp.makeFolder("Папка");
    temp.makeFolder("Папка/Внутри");
    FolderList folders;
    std::vector<std::string> read;
    folders.setReader([&](const std::string& folder) {
        read.push_back(folder);
        return listSubfolders(folder);
    });
    folders.setPath(temp.path());
    folders.setPath(temp.file("Папка"));
    folders.refresh();
    EXPECT_EQ(read, (std::vector<std::string>{temp.path(), temp.file("Папка"), temp.file("Папка")}));
    EXPECT_EQ(itemTexts(folders).back(), QStringLiteral("Внутри"));
}

TEST(FolderList, showsTheAncestorsAndTheSubfolders_notTheFiles) {
    TempFolder temp;
    temp.makeFolder("Документы");
    temp.makeFolder("b");
    temp.makeFolder("Документы/Фото");
    temp.write("файл.txt", "x");
    FolderList folders;
    folders.setPath(temp.file("Документы"));

    const QStringList texts = itemTexts(folders);
    EXPECT_EQ(texts.front(), QStringLiteral("/"));
    EXPECT_TRUE(texts.contains(QString::fromStdString(temp.path().substr(temp.path().rfind('/') + 1))));
    EXPECT_EQ(texts.mid(texts.size() - 2),
              (QStringList{QStringLiteral("Документы"), QStringLiteral("Фото")}));
    EXPECT_FALSE(texts.contains(QStringLiteral("b")));  // a sibling, not a sub-folder
    EXPECT_FALSE(texts.contains(QStringLiteral("файл.txt")));
    EXPECT_EQ(folders.currentItem()->text(0), QStringLiteral("Документы"));
}

// The column is as wide as the names it shows: it grows and shrinks as the list is filled
// again, and follows a change of font.
TEST(FolderList, theColumnFitsTheNamesShown_asTheyChange_andInAnotherFont) {
    TempFolder temp;
    const QString longName = QStringLiteral("Очень длинное имя папки, которое шире всех остальных имён");
    temp.makeFolder(longName.toStdString());
    temp.makeFolder("к");
    temp.makeFolder("к/д");
    FolderList folders;
    folders.resize(200, 150);
    folders.show();

    folders.setPath(temp.path());
    const int wide = folders.columnWidth(0);
    EXPECT_GE(wide, folders.fontMetrics().horizontalAdvance(longName));
    folders.setPath(temp.file("к"));
    EXPECT_LT(folders.columnWidth(0), folders.fontMetrics().horizontalAdvance(longName));
    folders.refresh();
    folders.setPath(temp.path());
    EXPECT_EQ(folders.columnWidth(0), wide);

    QFont larger = folders.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    folders.setFont(larger);
    EXPECT_GE(folders.columnWidth(0), QFontMetrics(larger).horizontalAdvance(longName));
}

TEST(FolderList, aSetThatCannotBeCarriedOut_failsAndKeepsTheFolder) {
    TempFolder temp;
    FolderList folders;
    folders.setPath(temp.path());
    QSignalSpy changes(&folders, &FolderList::Change);
    for (const std::string& bad : {temp.file("missing"), std::string("/proc/1/root/../../nothing-here")}) {
        EXPECT_THROW(folders.setPath(bad), Failure) << bad;
    }
    temp.write("plain-file", "x");
    EXPECT_THROW(folders.setPath(temp.file("plain-file")), Failure);
    EXPECT_EQ(folders.path(), temp.path());
    EXPECT_EQ(changes.count(), 0);
}

TEST(FolderList, aDrivesText_showsThatDrivesCurrentFolder) {
    FolderList folders;
    folders.setPath("/");
    EXPECT_EQ(folders.path(), currentFolderOf("/"));
}

TEST(FolderList, openingAFolder_byDoubleClickOrEnter_changesThePathAndRaisesChange) {
    TempFolder temp;
    temp.makeFolder("Отчёты");
    FolderList folders;
    folders.resize(300, 400);
    folders.setPath(temp.path());
    folders.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&folders));
    QSignalSpy changes(&folders, &FolderList::Change);

    auto find = [&](const QString& text) {
        return folders.findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    QTreeWidgetItem* sub = find(QStringLiteral("Отчёты"));
    ASSERT_NE(sub, nullptr);
    const QPoint at = folders.visualItemRect(sub).center();
    // A real double-click: a press and release, then the second press as a double-click.
    QTest::mouseClick(folders.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folders.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(folders.path(), temp.file("Отчёты"));
    EXPECT_EQ(changes.count(), 1);

    // Enter on the folder above goes back up.
    const QString parentName = QString::fromStdString(temp.path().substr(temp.path().rfind('/') + 1));
    folders.setCurrentItem(find(parentName));
    QTest::keyClick(&folders, Qt::Key_Return);
    EXPECT_EQ(folders.path(), temp.path());
    EXPECT_EQ(changes.count(), 2);
    folders.close();
}

TEST(FolderList, openingAFolderThatVanished_reportsAndKeepsTheFolder) {
    TempFolder temp;
    temp.makeFolder("gone");
    FolderList folders;
    folders.setPath(temp.path());
    QSignalSpy changes(&folders, &FolderList::Change);
    QSignalSpy failures(&folders, &FolderList::OpenFailed);
    std::filesystem::remove(temp.file("gone"));
    folders.setCurrentItem(
        folders.findItems(QStringLiteral("gone"), Qt::MatchExactly | Qt::MatchRecursive).value(0));
    QTest::keyClick(&folders, Qt::Key_Enter);
    EXPECT_EQ(failures.count(), 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(folders.path(), temp.path());
}

TEST(FileList, listsEveryFileWithItsBytes_hiddenIncluded_noFolders) {
    TempFolder temp;
    temp.write("Жук.txt", "");
    temp.write(".скрытый", "");
    temp.write("\xcf\xf0\xe8\xe2\xe5\xf2.txt", "");  // "Привет.txt" in Windows-1251
    temp.makeFolder("Папка");
    FileList files;
    files.setPath(temp.path());
    ASSERT_EQ(files.count(), 3);
    std::vector<std::string> raw;
    for (int i = 0; i < files.count(); ++i) {
        raw.emplace_back(files.name(i).raw);
        if (files.name(i).raw[0] == '\xcf') {
            EXPECT_EQ(files.name(i).text, U"Привет.txt");
        }
    }
    std::sort(raw.begin(), raw.end());
    EXPECT_EQ(raw, (std::vector<std::string>{".скрытый", "\xcf\xf0\xe8\xe2\xe5\xf2.txt", "Жук.txt"}));
    EXPECT_THROW(files.name(3), Failure);
    EXPECT_THROW(files.name(-1), Failure);
}

TEST(FileList, aFolderThatCannotBeRead_failsAndKeepsTheOldNames) {
    TempFolder temp;
    temp.write("a", "");
    FileList files;
    files.setPath(temp.path());
    EXPECT_THROW(files.setPath(temp.file("missing")), Failure);
    EXPECT_EQ(files.path(), temp.path());
    EXPECT_EQ(files.count(), 1);
}

TEST(FileList, refresh_readsTheFolderAgain) {
    TempFolder temp;
    FileList files;
    files.setPath(temp.path());
    temp.write("новый", "");
    EXPECT_EQ(files.count(), 0);
    files.refresh();
    EXPECT_EQ(files.count(), 1);
}

}  // namespace
}  // namespace korvane
