// The progress window on real widgets: layout, the bar's width for a fraction, the title,
// a fresh window for every run, its place over its owner and how often it paints itself.

#include "ui/progress/frm_status.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <memory>

#include "ui/progress/rectangle_shape.h"

namespace korvane {
namespace {

RectangleShape* shape(const QWidget* w, const char* name) {
    auto* s = w->findChild<RectangleShape*>(QString::fromLatin1(name));
    EXPECT_NE(s, nullptr) << name;
    return s;
}

// A window that closes (and so deletes itself) when the test ends.
struct StatusWindow {
    explicit StatusWindow(QWidget* owner = nullptr) : w(new frmStatus(owner)) {}
    ~StatusWindow() {
        if (w) {
            w->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    frmStatus* operator->() const { return w.data(); }
    QPointer<frmStatus> w;
};

TEST(FrmStatus, layout_isFramelessToolWindowInTwips) {
    StatusWindow s;
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::Tool)) << "a tool window stays out of the taskbar";
    EXPECT_TRUE(s->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(s->windowTitle().isEmpty());
    EXPECT_EQ(s->size(), QSize(281, 57));  // 4215 x 855 twips

    auto* label = s->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(8, 8, 265, 17));
    EXPECT_TRUE(label->alignment().testFlag(Qt::AlignLeft));
    EXPECT_EQ(shape(s.w, "Shape3")->geometry(), QRect(0, 0, 281, 57));
    EXPECT_EQ(shape(s.w, "Shape1")->geometry(), QRect(8, 32, 265, 17));
    EXPECT_EQ(shape(s.w, "Shape2")->geometry(), QRect(8, 32, 0, 17));

    // Drawn frame, track, bar: the bar lies on top.
    const QObjectList& kids = s->children();
    EXPECT_LT(kids.indexOf(shape(s.w, "Shape3")), kids.indexOf(shape(s.w, "Shape1")));
    EXPECT_LT(kids.indexOf(shape(s.w, "Shape1")), kids.indexOf(shape(s.w, "Shape2")));
}

// Stop stands over the title line's empty right end, within the space above the track,
// and is the window's only control that takes the focus.
TEST(FrmStatus, stop_liesAtTheTitleLinesEndAboveTheTrack) {
    StatusWindow s;
    auto* stop = s->findChild<QPushButton*>(QStringLiteral("cmdStop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
    EXPECT_EQ(stop->geometry(), QRect(213, 5, 60, 24));  // 3195, 75, 900 x 360 twips
    EXPECT_LT(stop->geometry().bottom(), shape(s.w, "Shape1")->geometry().top());
    EXPECT_EQ(stop->geometry().right(), s->findChild<QLabel*>(QStringLiteral("Label1"))->geometry().right());
    for (QWidget* child : s->findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy() != Qt::NoFocus, child == stop) << child->objectName().toStdString();
    }
    EXPECT_FALSE(s->StopRequested()) << "hidden, nothing asked";
}

// Stop and Esc each ask the run to stop; the window stays up until the run closes it.
TEST(FrmStatus, stopAndEsc_eachRequestTheStop) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        StatusWindow s;
        s->showCentred();
        EXPECT_FALSE(s->StopRequested());
        if (way == 0) {
            s->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
        } else {
            QTest::keyClick(s.w, Qt::Key_Escape);
        }
        EXPECT_TRUE(s->StopRequested());
        EXPECT_TRUE(s->isVisible());
        EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("cmdStop"))->isEnabled());
    }
}

// Undo cannot be stopped between its steps: its window offers no Stop, and Esc asks nothing.
TEST(FrmStatus, notStoppable_showsNoStop_andEscAsksNothing) {
    StatusWindow s;
    s->setStoppable(false);
    s->showCentred();
    EXPECT_FALSE(s->findChild<QPushButton*>(QStringLiteral("cmdStop"))->isVisible());
    QTest::keyClick(s.w, Qt::Key_Escape);
    EXPECT_FALSE(s->StopRequested());
}

// A screen reader hears the window by its title line, and the bar as a progress bar with
// the run's percentage.
TEST(FrmStatus, isNamedByItsTitle_andTheBarIsAProgressBarWithItsValue) {
    StatusWindow s;
    s->setTitle(QStringLiteral("Copy 3 files of 10"));
    s->setProgress(0.5);
    EXPECT_EQ(s->accessibleName(), QStringLiteral("Copy 3 files of 10"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(shape(s.w, "Shape1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
    ASSERT_NE(bar->valueInterface(), nullptr);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 50);
    EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Copy 3 files of 10"));
    s->setProgress(1.5);
    EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 100);
}

struct ProgressCase {
    double written;
    double read;
    float barTwips;
    int barPixels;
};

class FrmStatusProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(FrmStatusProgress, barIsTrackTimesClampedFraction) {
    const ProgressCase& c = GetParam();
    StatusWindow s;
    s->setProgress(c.written);
    EXPECT_EQ(s->Progress(), c.read);
    EXPECT_EQ(shape(s.w, "Shape2")->Width(), c.barTwips);
    EXPECT_EQ(shape(s.w, "Shape2")->width(), c.barPixels);
    EXPECT_EQ(shape(s.w, "Shape2")->pos(), QPoint(8, 32)) << "only the width changes";
}

INSTANTIATE_TEST_SUITE_P(, FrmStatusProgress,
                         ::testing::Values(ProgressCase{0.0, 0.0, 0.0f, 0},
                                           ProgressCase{0.5, 0.5, 1987.5f, 133},  // kept as 1987.5
                                           ProgressCase{1.0, 1.0, 3975.0f, 265},
                                           ProgressCase{1.5, 1.0, 3975.0f, 265},  // clamped, read as 1.0
                                           ProgressCase{0.1, 0.1, 397.5f, 27},
                                           // No lower bound: stored as written, drawn as nothing.
                                           ProgressCase{-0.25, -0.25, -993.75f, 0}));

TEST(FrmStatus, progress_readsTheTrackWidthAnewOnEveryWrite) {
    StatusWindow s;
    s->setProgress(0.5);
    shape(s.w, "Shape1")->setWidth(3000.0f);
    s->setProgress(0.5);
    EXPECT_EQ(shape(s.w, "Shape2")->Width(), 1500.0f);
}

TEST(FrmStatus, title_roundTripsUnchanged) {
    StatusWindow s;
    for (const QString& title : {QStringLiteral("Copy 3 files of 10"), QStringLiteral("Rename 0 files of 1"),
                                 QStringLiteral("<b>Ёлка</b>")}) {
        s->setTitle(title);
        EXPECT_EQ(s->Title(), title);
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label1"))->text(), title);
    }
}

TEST(FrmStatus, windowAfterClose_startsEmptyWithNoBar) {
    QWidget owner;
    {
        auto* first = new frmStatus(&owner);
        QPointer<frmStatus> watch(first);
        first->setTitle(QStringLiteral("Copy 7 files of 10"));
        first->setProgress(0.7);
        first->showCentred();
        first->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.isNull()) << "a closed window is discarded";
    }
    StatusWindow next(&owner);
    next->showCentred();
    EXPECT_TRUE(next->Title().isEmpty());
    EXPECT_EQ(next->Progress(), 0.0);
    EXPECT_EQ(shape(next.w, "Shape2")->width(), 0);
}

TEST(FrmStatus, showCentred_centresOnItsOwnerEvenWhenTheOwnerIsHidden) {
    QWidget owner;
    owner.setGeometry(100, 200, 600, 400);
    owner.show();
    const QPoint centre = owner.frameGeometry().center();
    owner.hide();  // the run hides the main window before it shows the progress

    StatusWindow s(&owner);
    s->show();  // a plain show centres it too
    EXPECT_TRUE(s->isVisible());
    EXPECT_LE((s->frameGeometry().center() - centre).manhattanLength(), 1);
}

// Counts the paints of the title line and of the bar.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* title, QWidget* bar) : title_(title), bar_(bar) {
        title->installEventFilter(this);
        bar->installEventFilter(this);
    }
    int title = 0;
    int bar = 0;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            title += watched == title_ ? 1 : 0;
            bar += watched == bar_ ? 1 : 0;
        }
        return false;
    }

private:
    QObject* title_;
    QObject* bar_;
};

TEST(FrmStatus, fastWrites_paintTitleAndBarAtMostAboutThirtyTimesASecondEach) {
    StatusWindow s;
    QElapsedTimer clock;  // started before the first paint, so no paint falls before it
    clock.start();
    s->showCentred();
    s->setProgress(0.01);  // the bar has a width, so it can be painted
    PaintCounter counter(s->findChild<QLabel*>(QStringLiteral("Label1")), shape(s.w, "Shape2"));

    for (int i = 0; i < 2000; ++i) {
        s->setProgress(0.01 + i / 4000.0);
        s->setTitle(QStringLiteral("Rename %1 files of 2000").arg(i));
    }
    // However slow the machine, a paint needs 33 ms since the one before.
    const qint64 most = clock.elapsed() / 33 + 1;
    EXPECT_LE(counter.title, most);
    EXPECT_LE(counter.bar, most);

    s->repaintNow();
    EXPECT_GE(counter.title, 1) << "a question is preceded by a paint of the latest state";
    EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Rename 1999 files of 2000"));
    EXPECT_EQ(s->Title(), QStringLiteral("Rename 1999 files of 2000"));
}

// Rows that take long (large files): each row's bar and title show at once. With one clock
// for both, the bar's write would take the paint and the title would show the row before
// for the whole copy.
TEST(FrmStatus, slowRows_showEachRowsBarAndTitleAtOnce) {
    StatusWindow s;
    s->showCentred();
    PaintCounter counter(s->findChild<QLabel*>(QStringLiteral("Label1")), shape(s.w, "Shape2"));
    for (int row = 1; row <= 3; ++row) {
        QThread::msleep(40);  // the previous row's copy
        const int titles = counter.title;
        const int bars = counter.bar;
        s->setProgress(row / 4.0);
        s->setTitle(QStringLiteral("Copy %1 files of 4").arg(row));
        EXPECT_EQ(counter.bar, bars + 1) << "row " << row;
        EXPECT_EQ(counter.title, titles + 1) << "row " << row;
        EXPECT_EQ(s->findChild<QLabel*>(QStringLiteral("Label1"))->text(), s->Title()) << "row " << row;
    }
}

}  // namespace
}  // namespace korvane
