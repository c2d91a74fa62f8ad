#pragma once
// frmStatus: the borderless progress window of a batch run, a title line over a bar, and
// Stop. The run sets everything it shows through Progress and Title, and asks StopRequested
// between rows whether the user pressed Stop (or Esc).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace korvane {

class RectangleShape;

class frmStatus : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double Progress READ Progress WRITE setProgress)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)

public:
    // Creates the window (frameless, out of the taskbar, deleted when closed) owned by `owner`,
    // with an empty title and a bar of width 0. It is not shown yet.
    explicit frmStatus(QWidget* owner);

    // The fraction last written, after the upper clamp.
    double Progress() const { return fraction_; }
    // Stores `value`, or exactly 1.0 for anything above 1.0, and sets the bar's width to the
    // track's current width times the fraction (twips, single precision).
    void setProgress(double value);

    // The title last written. The title line shows it at once while the window is hidden,
    // and from the window's next paint while it is shown.
    QString Title() const;
    void setTitle(const QString& title);

    // Shows the window modeless and paints it. Every show centres the window on its owner
    // (on the screen when it has none).
    void showCentred();

    // Paints the latest title and bar at once. Since the run does not return to the event
    // loop between rows, each write paints what it changed by itself, the title and the bar
    // each at most about 30 times a second; call this before a modal question so the user
    // sees where the run stands.
    void repaintNow();

    // Whether the user asked the run to stop, by Stop, Esc or closing the window. The run
    // does not return to the event loop between rows, so this lets in what the user did
    // since it last looked (at most about 30 times a second): input to this window only,
    // and nothing of it but the request to stop, so no other step can start inside the run.
    bool StopRequested();
    // Whether the window offers Stop (and Esc) at all: a run that cannot be stopped between
    // its steps (Undo) shows no Stop. Offered unless told otherwise.
    void setStoppable(bool stoppable);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool paintable();
    static bool paintDue(const QElapsedTimer& sincePaint);
    void requestStop();
    void nameByTitle();
    void tellValue();
    void letEventsIn(QEventLoop::ProcessEventsFlags flags);

    QLabel* Label1;
    RectangleShape* Shape1;  // the bar's track
    RectangleShape* Shape2;  // the bar
    RectangleShape* Shape3;  // the frame along the window's edge
    QPushButton* cmdStop;
    double fraction_ = 0.0;
    bool stopRequested_ = false;
    bool stoppable_ = true;
    bool pumping_ = false;  // inside StopRequested's look at the user's input
    QElapsedTimer sinceInput_;
    QString title_;
    QElapsedTimer sinceTitlePaint_;
    QElapsedTimer sinceBarPaint_;
};

}  // namespace korvane
