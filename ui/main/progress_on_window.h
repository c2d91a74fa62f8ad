#pragma once
// What Go! over one folder and Go! over a tree share on the real windows: the progress window,
// the Abort / Retry / Ignore box over it, and the end of the run on the main window.

#include <QPointer>
#include <vector>

#include "core/failure.h"
#include "ui/main/run_batch.h"

namespace korvane {

class frmMain;
class frmStatus;

class ProgressOnWindow {
public:
    explicit ProgressOnWindow(frmMain& window) : window_(window) {}

    // Sets the run's showProgress, writeProgress, writeTitle, stopRequested and ask; its
    // closeProgress is the caller's, which ends with close().
    void connect(BatchOperations& ops);
    void close();

    // Runs the batch. A failure the run does not ask about (before the walk, or in the end
    // actions after Abort) closes the progress, shows the main window again and leaves as an
    // exception, for the Click handler to report. After the run the user hears of each of
    // `endFailures`, as from korvane-cli: the steps are made, but Undo may not find them.
    void run(const BatchOperations& ops, const std::vector<Failure>& endFailures);

private:
    frmMain& window_;
    QPointer<frmStatus> status_;
};

}  // namespace korvane
