#include "ui/main/progress_on_window.h"

#include <string>

#include "l10n/failure_text.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"
#include "ui/progress/frm_status.h"

namespace korvane {

void ProgressOnWindow::connect(BatchOperations& ops) {
    ops.showProgress = [this] {
        status_ = new frmStatus(&window_);
        status_->showCentred();
    };
    ops.writeProgress = [this](double value) {
        if (status_) {
            status_->setProgress(value);
        }
    };
    ops.writeTitle = [this](const std::string& title) {
        if (status_) {
            status_->setTitle(qStringFromUtf8(title));
        }
    };
    ops.stopRequested = [this] { return status_ && status_->StopRequested(); };
    ops.ask = [this](const std::string& message) {
        // The user sees where the run stands while the box is open.
        QWidget* owner = &window_;
        if (status_ && status_->isVisible()) {
            status_->repaintNow();
            owner = status_;
        }
        return stepAnswerOf(window_.dialogs().message(
            owner, qStringFromUtf8(message), MessageButtons::AbortRetryIgnore, MessageIcon::Critical));
    };
}

void ProgressOnWindow::close() {
    if (status_) {
        status_->close();
    }
}

void ProgressOnWindow::run(const BatchOperations& ops, const std::vector<Failure>& endFailures) {
    try {
        RunBatch(ops);
    } catch (...) {
        close();
        window_.show();
        throw;
    }
    for (const Failure& failure : endFailures) {
        window_.dialogs().message(
            &window_,
            frmMain::tr("The run is done, but its journal could not be written: Undo may not find it after a "
                        "crash.\r\n\r\n%1")
                .arg(failureText(failure)),
            MessageButtons::Ok, MessageIcon::Warning);
    }
}

}  // namespace korvane
