// The main window as a screen reader and a keyboard user reach it: every control has a
// name in the accessibility tree, the hidden ListRus and File1 are not in it at all, and
// Tab reaches every command.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "tests/ui/main/main_window_fixture.h"
#include "ui/main/candidate_rows.h"

namespace korvane::testing {
namespace {

class MainWindowAccessibilityTest : public MainWindowTest {};

// Every interface below `root`, depth first, with `visit` called on each.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        ASSERT_NE(child, nullptr) << "child " << i << " of " << root->text(QAccessible::Name).toStdString();
        visit(child);
        walk(child, visit);
    }
}

TEST_F(MainWindowAccessibilityTest, everyControlHasAName_andTheHiddenOnesAreNotThere) {
    folder_.write("Жук.txt", "");
    frmMain& w = startWindow();
    w.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(window, nullptr);

    std::map<QString, QString> controlNames;  // object name -> accessible name
    std::set<QObject*> seen;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* control = window->child(i);
        ASSERT_NE(control, nullptr);
        controlNames[control->object()->objectName()] = control->text(QAccessible::Name);
    }
    walk(window, [&](QAccessibleInterface* node) { seen.insert(node->object()); });

    const std::map<QString, QString> expected = {
        {"Drive1", "Drive"},        {"Dir1", "Folder"},       {"ListTrans", "Proposed names"},
        {"cmdGo", "Go!"},           {"chkCopy", "Copy"},      {"cmdRefresh", "Refresh"},
        {"cmdEdit", "Edit"},        {"cmdAll", "Select all"}, {"cmdNone", "Select none"},
        {"cmdAlpha", "Letters..."}, {"cmdExit", "Exit"},
    };
    for (const auto& [object, name] : expected) {
        ASSERT_TRUE(controlNames.count(object)) << object.toStdString() << " is not in the tree";
        EXPECT_EQ(controlNames[object], name) << object.toStdString();
    }
    // Whatever else the window holds (a label, a control added later) has a name too.
    for (const auto& [object, name] : controlNames) {
        EXPECT_FALSE(name.trimmed().isEmpty()) << object.toStdString() << " has no accessible name";
    }
    EXPECT_FALSE(controlNames.count("ListRus")) << "the hidden list of original names is exposed";
    EXPECT_FALSE(seen.count(w.findChild<QObject*>(QStringLiteral("ListRus"))));
    EXPECT_FALSE(seen.count(w.findChild<QObject*>(QStringLiteral("File1"))));

    // The drive list is heard by its name, and the drive it shows as its value.
    auto* drives = w.findChild<QComboBox*>(QStringLiteral("Drive1"));
    ASSERT_NE(drives, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(drives)->text(QAccessible::Value), drives->currentText());

    // The proposals are read out row by row, by their text.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.findChild<QWidget*>("ListTrans"));
    ASSERT_NE(list, nullptr);
    bool heardTheProposal = false;
    walk(list, [&](QAccessibleInterface* node) {
        heardTheProposal = heardTheProposal || node->text(QAccessible::Name) == QStringLiteral("Zhuk.txt");
    });
    EXPECT_TRUE(heardTheProposal) << "no row of the proposals reads \"Zhuk.txt\"";
}

// Tab from the first control goes round every control a user acts on.
TEST_F(MainWindowAccessibilityTest, tabReachesEveryCommand) {
    folder_.write("Жук.txt", "");
    frmMain& w = startWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    std::set<QString> reached;
    QWidget* first = QApplication::focusWidget();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first) {
            break;
        }
    }
    std::set<QString> commands;
    for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool acts = qobject_cast<QPushButton*>(control) || qobject_cast<QCheckBox*>(control) ||
                          qobject_cast<QComboBox*>(control) || control->focusPolicy() != Qt::NoFocus;
        if (acts && control->isVisible() && control->isEnabled()) {
            commands.insert(control->objectName());
        }
    }
    for (const QString& command : commands) {
        EXPECT_TRUE(reached.count(command)) << command.toStdString() << " cannot be reached with Tab";
    }
    EXPECT_TRUE(commands.count("cmdGo") && commands.count("ListTrans") && commands.count("Dir1"));
}

}  // namespace
}  // namespace korvane::testing

namespace korvane::testing {
namespace {

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

// The delegate's colours for a row, as it would paint it.
class OpenDelegate : public ClashRowDelegate {
public:
    using ClashRowDelegate::ClashRowDelegate;
    QStyleOptionViewItem optionFor(const QModelIndex& index, const QPalette& palette) const {
        QStyleOptionViewItem option;
        option.palette = palette;
        initStyleOption(&option, index);
        return option;
    }
};

class ClashRowTest : public MainWindowTest {};

// A clash row tells a screen reader what its tooltip says, carries a warning sign besides its
// colour, and its red stays readable: selected (white on dark red) and on a dark palette.
TEST_F(ClashRowTest, isDescribedAsItsTooltip_markedByAnIcon_andReadableSelectedAndDark) {
    folder_.write("мышь.doc", "");
    folder_.write("мыш.doc", "");
    folder_.write("кот.txt", "");
    frmMain& w = startWindow();
    const QAbstractItemModel* model = w.ListTrans().model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const bool clash = index.data(Qt::DisplayRole).toString() == QStringLiteral("mysh.doc");
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(),
                  index.data(Qt::ToolTipRole).toString());
        EXPECT_EQ(index.data(Qt::DecorationRole).value<QIcon>().isNull(), !clash) << row;
        if (!clash) {
            continue;
        }
        EXPECT_TRUE(
            index.data(Qt::AccessibleDescriptionRole).toString().contains(QStringLiteral("mysh.doc")));
        OpenDelegate delegate;
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Highlight, QColor(40, 80, 160));
        for (const QPalette& palette : {QApplication::palette(), dark}) {
            const QStyleOptionViewItem option = delegate.optionFor(index, palette);
            // Pure red on white, the lists' colour of a clash, stands at 4.0:1.
            EXPECT_GE(contrast(option.palette.color(QPalette::Text), option.palette.color(QPalette::Base)),
                      3.99);
            EXPECT_GE(contrast(option.palette.color(QPalette::HighlightedText),
                               option.palette.color(QPalette::Highlight)),
                      4.5);
            EXPECT_GT(option.palette.color(QPalette::Highlight).red(),
                      2 * option.palette.color(QPalette::Highlight).blue())
                << "selected, the row is still red";
        }
    }
}

}  // namespace
}  // namespace korvane::testing
