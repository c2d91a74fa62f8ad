// The window as laid out: every control where the layout table puts it (twips / 15),
// the caption, the fixed size, the buttons of the title bar and the focus order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "tests/ui/main/main_window_fixture.h"
#include "ui/controls/app_icon.h"

namespace korvane::testing {
namespace {

struct Placed {
    const char* name;
    QRect pixels;
};

// Pixel values written out by hand from the twips of the layout, so that a wrong constant
// or a wrong conversion shows.
const Placed kPlaced[] = {
    {"Drive1", {8, 8, 193, 21}},        {"Dir1", {8, 32, 193, 336}},        {"Label1", {208, 8, 225, 17}},
    {"ListTrans", {208, 32, 225, 335}}, {"ListRus", {208, 32, 225, 335}},   {"cmdGo", {440, 32, 81, 33}},
    {"chkCopy", {440, 72, 81, 17}},     {"cmdRefresh", {440, 112, 81, 25}}, {"cmdEdit", {440, 144, 81, 25}},
    {"cmdAll", {440, 192, 81, 25}},     {"cmdNone", {440, 224, 81, 25}},    {"cmdAlpha", {440, 272, 81, 25}},
    {"cmdExit", {440, 336, 81, 33}},
};

using MainWindowLayout = MainWindowTest;

TEST_F(MainWindowLayout, everyControlStandsWhereTheTablePutsIt) {
    frmMain& w = makeWindow();
    for (const Placed& p : kPlaced) {
        auto* control = w.findChild<QWidget*>(QLatin1String(p.name));
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->geometry(), p.pixels) << p.name;
    }
    EXPECT_NE(w.findChild<QObject*>(QStringLiteral("File1")), nullptr);
    EXPECT_EQ(w.size(), QSize(529, 376));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());  // fixed: the user cannot resize it
}

// A dialog with no owner centres itself on the screen when shown. The main window is a new
// window like any other: where it goes is the window system's choice, so the toolkit must
// neither move it nor mark a position as chosen.
TEST_F(MainWindowLayout, showing_leavesThePlaceToTheWindowSystem) {
    // Where the window system puts a plain new window of the same size.
    frmMain& w = startWindow();
    QWidget plain;
    plain.setFixedSize(w.size());
    plain.show();
    const QPoint placed = plain.pos();
    plain.close();

    w.show();

    EXPECT_EQ(w.pos(), placed) << "the window placed itself (centred) when shown";
}

TEST_F(MainWindowLayout, captionButtonsIconAndDefaults) {
    frmMain& w = makeWindow();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmora"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowSystemMenuHint);
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));

    const QStringList captions{"Go!", "Refresh", "Edit", "Select all", "Select none", "Letters...", "Exit"};
    const char* names[] = {"cmdGo", "cmdRefresh", "cmdEdit", "cmdAll", "cmdNone", "cmdAlpha", "cmdExit"};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = w.findChild<QPushButton*>(QLatin1String(names[i]));
        ASSERT_NE(b, nullptr) << names[i];
        EXPECT_EQ(b->text(), captions[i]) << names[i];
        EXPECT_EQ(b->isDefault(), i == 0) << names[i];
    }
    EXPECT_EQ(w.chkCopy().text(), QStringLiteral("Copy"));
    EXPECT_EQ(w.chkCopy().value(), 0);
    EXPECT_TRUE(w.ListRus().isHidden());
}

TEST_F(MainWindowLayout, tabWalksTheControlsInOrder_startingOnTheDriveList) {
    frmMain& w = startWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QStringList expected{"Drive1",   "Dir1",      "cmdAll",  "cmdNone",    "cmdGo",   "cmdExit",
                               "cmdAlpha", "ListTrans", "chkCopy", "cmdRefresh", "cmdEdit", "chkSubfolders",
                               "Drive1"};
    QStringList seen{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace korvane::testing
