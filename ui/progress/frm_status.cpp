#include "ui/progress/frm_status.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include "ui/controls/twips.h"
#include "ui/progress/frm_status_accessible.h"
#include "ui/progress/rectangle_shape.h"

namespace korvane {
namespace {

constexpr TwipRect kClient{0, 0, 4215, 855};
constexpr TwipRect kLabel1{120, 120, 3975, 255};
constexpr TwipRect kShape3{0, 0, 4215, 855};
constexpr TwipRect kShape1{120, 480, 3975, 255};
constexpr TwipRect kShape2{120, 480, 135, 255};
// Stop: at the right end of the title line, which titles leave empty, as tall as the space
// between the frame and the track allows; its right edge is the title line's.
constexpr TwipRect kCmdStop{3195, 75, 900, 360};

// A run repaints the window itself; more often than this only slows thousands of rows.
constexpr qint64 kPaintIntervalMs = 33;

}  // namespace

frmStatus::frmStatus(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmStatus"));
    installFrmStatusAccessible();
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(toPixels(kClient.width, kClient.height));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(toPixels(kLabel1));

    // Created in drawing order: the frame, the track, the bar on top.
    const QColor highlight = palette().color(QPalette::Highlight);
    Shape3 = new RectangleShape(this, kShape3, RectangleShape::Fill::None);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    Shape1 = new RectangleShape(this, kShape1, RectangleShape::Fill::None);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape2 = new RectangleShape(this, kShape2, RectangleShape::Fill::Solid, highlight);
    Shape2->setObjectName(QStringLiteral("Shape2"));

    // Added last, so it lies over the title line's empty end and is last in the focus order.
    cmdStop = new QPushButton(tr("Stop"), this);
    cmdStop->setObjectName(QStringLiteral("cmdStop"));
    cmdStop->setGeometry(toPixels(kCmdStop));
    cmdStop->setAutoDefault(false);
    connect(cmdStop, &QPushButton::clicked, this, [this] { requestStop(); });

    setProgress(0.0);
}

void frmStatus::setProgress(double value) {
    fraction_ = value > 1.0 ? 1.0 : value;
    const double track = Shape1->Width();
    Shape2->setWidth(static_cast<float>(track * fraction_));
    if (paintDue(sinceBarPaint_) && paintable()) {
        repaint(Shape1->geometry());
        sinceBarPaint_.start();
        tellValue();
    }
}

void frmStatus::tellValue() {
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(Shape1, static_cast<int>(fraction_ * 100.0));
        QAccessible::updateAccessibility(&event);
    }
}

void frmStatus::nameByTitle() {
    // The window is named by its title line, for a screen reader.
    setAccessibleName(title_);
}

QString frmStatus::Title() const {
    return title_;
}

void frmStatus::setTitle(const QString& title) {
    title_ = title;
    // While the window is shown, the title line takes the text when it is next painted:
    // a label's text change costs as much as the rename of a small file.
    if (!isVisible()) {
        Label1->setText(title_);
        nameByTitle();
        return;
    }
    if (paintDue(sinceTitlePaint_) && paintable()) {
        Label1->setText(title_);
        nameByTitle();
        repaint(Label1->geometry());
        sinceTitlePaint_.start();
    }
}

void frmStatus::showCentred() {
    show();
    // Takes the keyboard from the hidden main window, so that Esc reaches Stop.
    activateWindow();
    if (stoppable_) {
        cmdStop->setFocus();
    }
    repaintNow();
}

void frmStatus::showEvent(QShowEvent* event) {
    Label1->setText(title_);
    // Centred on the owner's place, also while the owner is hidden (as during a run).
    if (!event->spontaneous()) {
        QRect area;
        if (QWidget* owner = parentWidget()) {
            area = owner->frameGeometry();
        } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
            area = screen->availableGeometry();
        }
        QRect place(QPoint(0, 0), size());
        place.moveCenter(area.center());
        move(place.topLeft());
    }
    QWidget::showEvent(event);
}

void frmStatus::repaintNow() {
    if (paintable()) {
        Label1->setText(title_);
        nameByTitle();
        tellValue();
        repaint();
        sinceTitlePaint_.start();
        sinceBarPaint_.start();
    }
}

void frmStatus::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestStop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmStatus::closeEvent(QCloseEvent* event) {
    // The user closing the window (the window system's close) asks the run to stop; the run
    // closes it itself at its end.
    if (event->spontaneous()) {
        requestStop();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmStatus::setStoppable(bool stoppable) {
    stoppable_ = stoppable;
    cmdStop->setVisible(stoppable);
}

void frmStatus::requestStop() {
    if (!stoppable_) {
        return;
    }
    stopRequested_ = true;
    cmdStop->setEnabled(false);  // pressed once is enough: the run ends after the file in hand
}

bool frmStatus::StopRequested() {
    if (stopRequested_ || !isVisible() || !paintDue(sinceInput_)) {
        return stopRequested_;
    }
    sinceInput_.start();
    letEventsIn(QEventLoop::AllEvents);
    return stopRequested_;
}

void frmStatus::letEventsIn(QEventLoop::ProcessEventsFlags flags) {
    // While the events are let in, every input meant for another window is dropped, so the
    // only thing the user can do inside the run is to ask this window to stop.
    if (pumping_) {
        return;
    }
    pumping_ = true;
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::processEvents(flags);
    QCoreApplication::instance()->removeEventFilter(this);
    pumping_ = false;
}

bool frmStatus::eventFilter(QObject* watched, QEvent* event) {
    if (!pumping_) {
        return false;
    }
    bool input = event->isInputEvent();
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Close:
            input = true;
            break;
        default:
            break;
    }
    if (!input) {
        return false;
    }
    // This window's own input reaches it (and its window handle); a close of this window is
    // turned into a request to stop by closeEvent.
    for (QObject* o = watched; o != nullptr; o = o->parent()) {
        if (o == this || o == windowHandle()) {
            return false;
        }
    }
    return true;
}

bool frmStatus::paintable() {
    if (!isVisible()) {
        return false;
    }
    // A window just shown is mapped only once the window system answers; until it is
    // exposed, a paint is dropped. Take that answer without letting user input in.
    if (QWindow* window = windowHandle(); window != nullptr && !window->isExposed()) {
        letEventsIn(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

// The title and the bar keep a clock each: when rows are slow (large files) every row's
// title and bar show at once, where one shared clock would spend the paint on the bar and
// leave the title a row behind for the whole copy.
bool frmStatus::paintDue(const QElapsedTimer& sincePaint) {
    return !sincePaint.isValid() || sincePaint.elapsed() >= kPaintIntervalMs;
}

}  // namespace korvane
