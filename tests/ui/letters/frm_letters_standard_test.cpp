// The button "Standard..." of the letters editor: where it stands, the menu of standard
// tables it opens, and that a chosen table fills the rows without saving: OK writes exactly
// that table's file, Cancel leaves the file as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <string>

#include "core/standard_tables.h"
#include "tests/ui/letters/letters_fixture.h"
#include "ui/letters/letters_command.h"

namespace korvane::testing {
namespace {

QString nameOf(const StandardTable& standard) {
    return QString::fromUtf8(standard.name.data(), qsizetype(standard.name.size()));
}

class StandardButtonTest : public LettersTest {
protected:
    QWidget owner;
};

TEST_F(StandardButtonTest, standsBelowCancel_sameLeftEdgeAndWidth_lastInTheFocusOrder) {
    frmLetters editor(&owner, dialogs);
    editor.show();
    ASSERT_TRUE(waitUntilActive(editor));
    QPushButton* standard = cmdStandard(editor);
    ASSERT_NE(standard, nullptr);

    EXPECT_EQ(standard->text(), QStringLiteral("Standard..."));
    const QRect cancel = cmdCancel(editor)->geometry();
    EXPECT_EQ(standard->geometry(), QRect(120, 88, 81, 33));
    EXPECT_EQ(standard->x(), cancel.x());
    EXPECT_EQ(standard->width(), cancel.width());
    EXPECT_GT(standard->y(), cancel.bottom());
    EXPECT_TRUE(editor.rect().contains(standard->geometry()));
    EXPECT_FALSE(standard->isDefault());

    // The editor's own controls keep their order; the new button comes after them.
    ASSERT_EQ(QApplication::focusWidget(), List1(editor));
    for (QWidget* next : {static_cast<QWidget*>(cmdOK(editor)), static_cast<QWidget*>(cmdCancel(editor)),
                          static_cast<QWidget*>(standard), static_cast<QWidget*>(List1(editor))}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    editor.reject();
}

TEST_F(StandardButtonTest, menu_listsEveryStandardTableInOrder) {
    frmLetters editor(&owner, dialogs);
    ASSERT_NE(cmdStandard(editor)->menu(), nullptr);

    QStringList entries;
    for (QAction* action : cmdStandard(editor)->menu()->actions()) {
        entries << action->text();
    }
    QStringList expected;
    for (const StandardTable& standard : standardTables()) {
        expected << nameOf(standard);
    }
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(entries.first(), QStringLiteral("Korvane default"));
}

TEST_F(StandardButtonTest, choosingATable_fillsTheRowsLowerCased_andSavesNothing) {
    frmLetters editor(&owner, dialogs);
    editor.show();
    ASSERT_TRUE(waitUntilActive(editor));
    const std::string before = tableBytes();

    chooseStandard(editor, QStringLiteral("ICAO Doc 9303 (passports)"));

    EXPECT_EQ(editor.rows()[0], QString::fromUtf8("ё - e"));
    EXPECT_EQ(editor.rows()[kZheRow], QString::fromUtf8("ж - zh"));
    EXPECT_EQ(editor.rows()[27], QString::fromUtf8("ъ - ie"));
    EXPECT_EQ(editor.rows()[29], QString::fromUtf8("ь - "));
    EXPECT_EQ(editor.rows()[32], QString::fromUtf8("я - ia"));
    EXPECT_EQ(tableBytes(), before);
    EXPECT_EQ(editor.focusWidget(), cmdOK(editor)) << "Enter saves the table chosen";
    editor.reject();
}

// After a table is chosen, Enter presses OK and saves it (not the menu again).
TEST_F(StandardButtonTest, enterAfterChoosing_savesTheTable) {
    frmLetters editor(&owner, dialogs);
    editor.show();
    ASSERT_TRUE(waitUntilActive(editor));
    chooseStandard(editor, QStringLiteral("ICAO Doc 9303 (passports)"));
    // Left on "Standard...", Enter would open its menu, whose loop waits for a pick.
    ASSERT_EQ(editor.focusWidget(), cmdOK(editor));
    QTest::keyClick(editor.focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_NE(tableBytes().find("\xE6, zh\r\n"), std::string::npos);
    EXPECT_NE(tableBytes().find("\xFF, ia\r\n"), std::string::npos);
}

// Through the command Letters..., the editor modal as in the program.
class StandardThroughCommandTest : public LettersTest, public ::testing::WithParamInterface<std::size_t> {
protected:
    const StandardTable& standard() const { return standardTables()[GetParam()]; }
    QWidget owner;
};

TEST_P(StandardThroughCommandTest, thenOk_writesExactlyThatTablesFile) {
    // A table different from each standard, upper-cased, so that nothing already matches.
    LatinTexts start;
    start.fill("Q");
    folder.write("Letters.txt", tableFile(start));

    whileEditorOpen([this](frmLetters& editor) {
        chooseStandard(editor, nameOf(standard()));
        cmdOK(editor)->click();
    });
    runLettersCommand(&owner, dialogs, [] {});

    EXPECT_EQ(tableBytes(), std::string(standard().fileBytes));
}

TEST_P(StandardThroughCommandTest, thenCancel_leavesTheFileByteIdentical) {
    const std::string before = tableBytes();

    whileEditorOpen([this](frmLetters& editor) {
        chooseStandard(editor, nameOf(standard()));
        cmdCancel(editor)->click();
    });
    runLettersCommand(&owner, dialogs, [] {});

    EXPECT_EQ(tableBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryStandard, StandardThroughCommandTest,
                         ::testing::Range(std::size_t{0}, standardTables().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string id(standardTables()[info.param].id);
                             std::erase(id, '-');
                             return id;
                         });

}  // namespace
}  // namespace korvane::testing
