#include "ui/controls/check_list.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/failure.h"
#include "core/int16.h"

namespace korvane {
namespace {

TEST(CheckList, indexesWithNoRow_readAsEmptyAndUnchecked) {
    CheckList list(true);
    list.append(QStringLiteral("a"));
    for (int row : {-1, 1, 500}) {
        EXPECT_EQ(list.text(row), QString()) << row;
        EXPECT_EQ(list.raw(row), std::string()) << row;
        EXPECT_FALSE(list.checked(row)) << row;
    }
    EXPECT_THROW(list.setChecked(1, true), Failure);
    EXPECT_THROW(list.setText(1, QStringLiteral("x")), Failure);
    EXPECT_THROW(list.setCurrentRow(1), Failure);
}

TEST(CheckList, rowsStayInAppendOrder_withTheirBytesAndChecks) {
    CheckList list(true);
    list.append(QStringLiteral("я"), "\xff");  // a Windows-1251 name keeps its byte
    list.append(QStringLiteral("b"));
    list.append(QStringLiteral("a"));
    list.setChecked(0, true);
    list.setChecked(2, true);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.text(0), QStringLiteral("я"));
    EXPECT_EQ(list.text(1), QStringLiteral("b"));
    EXPECT_EQ(list.text(2), QStringLiteral("a"));
    EXPECT_EQ(list.raw(0), "\xff");
    EXPECT_EQ(list.raw(1), "b");  // no bytes given: the text's UTF-8
    EXPECT_EQ(list.checkedCount(), 2);
    list.setChecked(0, true);  // setting a mark twice counts it once
    EXPECT_EQ(list.checkedCount(), 2);
}

TEST(CheckList, setText_keepsTheMarkAndTheCurrentRow_andDropsTheOldBytes) {
    CheckList list(true);
    list.append(QStringLiteral("x"), "\xe6");
    list.setChecked(0, true);
    list.setCurrentRow(0);
    list.setText(0, QStringLiteral("Жук"));
    EXPECT_EQ(list.text(0), QStringLiteral("Жук"));
    EXPECT_EQ(list.raw(0), "Жук");
    EXPECT_TRUE(list.checked(0));
    EXPECT_EQ(list.currentRow(), 0);
}

TEST(CheckList, currentRow_isMinusOneWhenEmptyOrCleared) {
    CheckList list(true);
    EXPECT_EQ(list.currentRow(), -1);
    list.append(QStringLiteral("a"));
    list.setCurrentRow(0);
    EXPECT_EQ(list.currentRow(), 0);
    list.setCurrentRow(-1);
    EXPECT_EQ(list.currentRow(), -1);
    list.setCurrentRow(0);
    list.clear();
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.checkedCount(), 0);
}

// A rebuild between hide() and show() must reach the view as one reset: a view told of
// every insertion makes a list of 32767 rows slow to fill.
TEST(CheckList, rebuildWhileHidden_isOneModelReset_andKeepsTheCurrentRow) {
    CheckList list(true);
    list.append(QStringLiteral("old"));
    QSignalSpy resets(list.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(list.model(), &QAbstractItemModel::dataChanged);

    list.hide();
    list.clear();
    for (int i = 0; i < 1000; ++i) {
        list.append(QString::number(i));
        list.setChecked(i, true);
        list.setCurrentRow(0);
    }
    EXPECT_EQ(list.currentRow(), 0);  // read back while hidden
    EXPECT_EQ(resets.count(), 0);
    list.show();

    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(list.model()->rowCount(), 1000);
    EXPECT_EQ(list.currentIndex().row(), 0);  // the view's own current row, not only ours
    EXPECT_EQ(list.model()->data(list.model()->index(999, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    list.close();
}

TEST(CheckList, theRowAfter32767_isAnOverflow) {
    CheckList list(true);
    list.hide();
    for (int i = 0; i < kMaxRows; ++i) {
        list.append(QStringLiteral("r"));
    }
    EXPECT_EQ(list.count(), kMaxRows);
    EXPECT_THROW(list.append(QStringLiteral("one too many")), Failure);
    EXPECT_EQ(list.count(), kMaxRows);
}

TEST(CheckList, clickOnTheCheckBox_togglesTheMark) {
    CheckList list(true);
    list.resize(200, 100);
    list.append(QStringLiteral("Zhuk.txt"));
    list.setChecked(0, true);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.setCurrentRow(0);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.checked(0));
    EXPECT_EQ(list.checkedCount(), 0);
    list.close();
}

TEST(CheckList, plainList_hasNoCheckBoxes) {
    CheckList list(false);
    list.append(QStringLiteral("ё - yo"));
    EXPECT_FALSE(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(list.model()->data(list.model()->index(0, 0), Qt::CheckStateRole).isValid());
}

}  // namespace
}  // namespace korvane
