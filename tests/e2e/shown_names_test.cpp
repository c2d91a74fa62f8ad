// Names that try to draw what they are not, on the real main window: a right-to-left override
// that turns "Zhuk<U+202E>txt.exe" into "Zhukexe.txt" on screen, and line breaks that draw a
// line of their own in a question. Everywhere the window shows a name (the lists, their
// tooltips, the folder list, Edit's prompt, the question after a failure), it shows such a
// character as an escape, and never lets it reorder or break the text around it; the name
// itself, edited and renamed, stays as it is.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidgetItem>
#include <string>

#include "tests/e2e/e2e_fixture.h"

namespace korvane::testing {
namespace {

const std::string kOverride = "\u202E";  // RIGHT-TO-LEFT OVERRIDE

class ShownNamesTest : public EndToEndTest {
protected:
    // The text the list draws for its row `row`, as the view reads it.
    static QString drawn(const CheckList& list, int row, int role = Qt::DisplayRole) {
        const QAbstractItemModel* model = list.model();
        return model->data(model->index(row, 0), role).toString();
    }
    static int rowOf(frmMain& w, const std::string& original) {
        for (int row = 0; row < w.ListRus().count(); ++row) {
            if (w.ListRus().raw(row) == original) {
                return row;
            }
        }
        ADD_FAILURE() << "no row for " << printableName(original);
        return -1;
    }
    static bool holdsAControl(const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
                (c.unicode() >= 0x2028 && c.unicode() <= 0x202E) ||
                (c.unicode() >= 0x2066 && c.unicode() <= 0x2069)) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ShownNamesTest, anOverrideAndALineBreak_areShownEscapedInTheListsTipsAndFolders) {
    const std::string spoof = "Жук" + kOverride + "txt.exe";
    const std::string lines = "Отчёт\r\nRename Отчёт.txt to Otchyot.txt";
    folder_.write("work/" + spoof, "x");
    folder_.write("work/" + lines, "x");
    folder_.write("work/Zhuk" + kOverride + "txt.exe", "taken");  // the first row's proposal, taken
    folder_.makeFolder("work/Папка" + kOverride + "fdp.exe");
    frmMain& w = startWindow();
    ASSERT_EQ(w.ListRus().count(), 2);

    const int first = rowOf(w, spoof);
    const int second = rowOf(w, lines);
    EXPECT_EQ(drawn(w.ListRus(), first), QStringLiteral("Жук\\u202Etxt.exe"));
    EXPECT_EQ(drawn(w.ListTrans(), first), QStringLiteral("Zhuk\\u202Etxt.exe"));
    EXPECT_EQ(drawn(w.ListTrans(), first, Qt::ToolTipRole),
              QStringLiteral("Original name: Жук\\u202Etxt.exe\n"
                             "Another file here is already called \"Zhuk\\u202Etxt.exe\""));
    EXPECT_EQ(drawn(w.ListRus(), second), QStringLiteral("Отчёт\\r\\nRename Отчёт.txt to Otchyot.txt"));
    EXPECT_EQ(drawn(w.ListTrans(), second), QStringLiteral("Otchyot\\r\\nRename Otchyot.txt to Otchyot.txt"));
    EXPECT_EQ(drawn(w.ListTrans(), second, Qt::ToolTipRole),
              QStringLiteral("Original name: Отчёт\\r\\nRename Отчёт.txt to Otchyot.txt"));
    // The rows are still the names themselves.
    EXPECT_EQ(w.ListTrans().text(first), QString::fromStdString("Zhuk" + kOverride + "txt.exe"));

    QStringList folders;
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < w.Dir1().topLevelItemCount(); ++i) {
        items.push_back(w.Dir1().topLevelItem(i));
    }
    while (!items.empty()) {
        QTreeWidgetItem* item = items.back();
        items.pop_back();
        folders << item->text(0);
        for (int i = 0; i < item->childCount(); ++i) {
            items.push_back(item->child(i));
        }
    }
    EXPECT_TRUE(folders.contains(QStringLiteral("Папка\\u202Efdp.exe"))) << folders.join(", ").toStdString();
    for (const QString& folder : folders) {
        EXPECT_FALSE(holdsAControl(folder)) << folder.toStdString();
    }
}

// Edit's prompt shows the original escaped; its box holds the real proposal, and what is
// typed there is the name that is given.
TEST_F(ShownNamesTest, editsPromptShowsTheOriginalEscaped_andItsBoxEditsTheRealName) {
    const std::string spoof = "Жук" + kOverride + "txt.exe";
    folder_.write("work/" + spoof, "x");
    frmMain& w = startWindow();
    ASSERT_EQ(w.ListTrans().count(), 1);
    const QString real = QString::fromStdString("Zhuk" + kOverride + "txt.exe");
    w.ListTrans().setCurrentRow(0);
    dialogs_.answerInput(real + QStringLiteral("2"));
    w.findChild<QPushButton*>(QStringLiteral("cmdEdit"))->click();

    ASSERT_FALSE(dialogs_.shown().empty());
    EXPECT_EQ(dialogs_.shown().back().text, QStringLiteral("Original name:\r\n\r\nЖук\\u202Etxt.exe"));
    EXPECT_EQ(dialogs_.shown().back().defaultText, real);
    EXPECT_EQ(w.ListTrans().text(0), real + QStringLiteral("2"));
    EXPECT_EQ(drawn(w.ListTrans(), 0), QStringLiteral("Zhuk\\u202Etxt.exe2"));
}

// The question after a failure names both files escaped: its lines are its own, and the
// override cannot turn the names around.
TEST_F(ShownNamesTest, theFailureQuestion_showsBothNamesEscapedOnTheirOwnLines) {
    const std::string spoof = "Жук" + kOverride + "txt.exe";
    const std::string lines = "Отчёт\r\nRename Отчёт.txt to Otchyot.txt";
    folder_.write("work/" + spoof, "x");
    folder_.write("work/" + lines, "x");
    folder_.write("work/Zhuk" + kOverride + "txt.exe", "taken");
    folder_.write("work/Otchyot\r\nRename Otchyot.txt to Otchyot.txt", "taken");
    frmMain& w = startWindow();
    ASSERT_EQ(w.ListTrans().count(), 2);
    const std::size_t before = dialogs_.shown().size();
    dialogs_.answerMessage(MessageAnswer::Ignore);
    dialogs_.answerMessage(MessageAnswer::Ignore);

    pressGo(w);

    ASSERT_EQ(dialogs_.shown().size(), before + 2);
    const QString exists =
        QStringLiteral("Error 17: ") + QString::fromStdString(Failure::fromErrno(EEXIST).description());
    QStringList asked{dialogs_.shown()[before].text, dialogs_.shown()[before + 1].text};
    asked.sort();
    QStringList expected{
        exists + QStringLiteral("\r\n\r\nRename\r\nЖук\\u202Etxt.exe\r\nto\r\nZhuk\\u202Etxt.exe"),
        exists + QStringLiteral("\r\n\r\nRename\r\nОтчёт\\r\\nRename Отчёт.txt to Otchyot.txt\r\nto\r\n"
                                "Otchyot\\r\\nRename Otchyot.txt to Otchyot.txt")};
    expected.sort();
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(folder_.read("work/Zhuk" + kOverride + "txt.exe"), "taken");
}

}  // namespace
}  // namespace korvane::testing
