#include "ui/main/undo_on_window.h"

#include <QPointer>
#include <optional>

#include "core/shown_name.h"
#include "core/text.h"
#include "l10n/failure_text.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"
#include "ui/main/run_batch.h"
#include "ui/progress/frm_status.h"
#include "undo/undo_run.h"

namespace korvane {
namespace {

// The question for a step that failed, in the run's form: the rename back, or the copy that
// was to be removed.
QString undoErrorMessage(const Failure& failure, const UndoStep& step) {
    if (step.action == JournalAction::rename) {
        return qStringFromUtf8(
            batchErrorMessage(failure, step.newName, toUtf8(decodeFileName(step.original))));
    }
    const QString removed = qStringFromUtf8(shownFileName(step.newName));
    return frmMain::tr("Error %1: %2\r\n\r\nRemove\r\n%3")
        .arg(failure.number())
        .arg(failureText(failure), removed);
}

}  // namespace

bool canUndoLastRun(UndoCheck& check, const std::string& folder, QString* why) {
    if (why != nullptr) {
        why->clear();
    }
    try {
        return check.lastRunCanBeUndone(folder);
    } catch (const Failure& failure) {
        if (why != nullptr) {
            *why = failureText(failure);
        }
        return false;
    }
}

void UndoOnWindow(frmMain& window) {
    const std::string folder = window.File1().path();
    std::optional<UndoPlan> plan;
    try {
        plan = planUndo(folder);
        if (!plan) {
            // Enabled at the last look, but the folder has changed since: the files are back
            // already, or no longer the run's.
            window.dialogs().message(
                &window, frmMain::tr("The last run in this folder has nothing left to take back."),
                MessageButtons::Ok, MessageIcon::None);
        }
    } catch (const Failure& failure) {
        window.dialogs().message(&window, failureText(failure), MessageButtons::Ok, MessageIcon::Critical);
    }
    if (!plan) {
        window.updateUndo();
        return;
    }
    if (window.dialogs().message(
            &window,
            frmMain::tr("Undo the last run: %1 renamed, %2 copied?").arg(plan->renamed()).arg(plan->copied()),
            MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes) {
        return;
    }

    window.hide();
    QPointer<frmStatus> status = new frmStatus(&window);
    status->setStoppable(false);  // an undo goes to its end, or to an Abort at a failure
    status->showCentred();
    UndoCallbacks callbacks;
    callbacks.progress = [&](std::size_t done, std::size_t total, const UndoStep&) {
        if (status) {
            status->setProgress(static_cast<double>(done) / static_cast<double>(total));
            status->setTitle(frmMain::tr("Undo %1 files of %2").arg(done).arg(total));
        }
    };
    callbacks.ask = [&](const Failure& failure, const UndoStep& step) {
        QWidget* owner = &window;
        if (status && status->isVisible()) {
            status->repaintNow();
            owner = status;
        }
        return stepAnswerOf(window.dialogs().message(
            owner, undoErrorMessage(failure, step), MessageButtons::AbortRetryIgnore, MessageIcon::Critical));
    };
    std::optional<UndoResult> result;
    std::optional<Failure> unasked;
    try {
        result = runUndo(*plan, callbacks);
    } catch (const Failure& failure) {
        unasked = failure;
    } catch (...) {
        // Anything else still leaves the user with the main window.
        if (status) {
            status->close();
        }
        window.show();
        throw;
    }
    if (status) {
        status->close();
    }
    window.show();
    window.File1().refresh();
    window.RebuildLists();

    if (unasked) {
        window.dialogs().message(&window, failureText(*unasked), MessageButtons::Ok, MessageIcon::Critical);
    } else if (!result->notChangedBack.empty()) {
        std::vector<NotChangedBackLine> lines;
        for (const NotChangedBack& file : result->notChangedBack) {
            lines.push_back({shownFileName(file.name), file.why});
        }
        window.dialogs().message(&window, notChangedBackText(lines), MessageButtons::Ok,
                                 MessageIcon::Warning);
    }
}

}  // namespace korvane
