#include "ui/main/undo_on_window.h"

#include <QPointer>
#include <optional>

#include "core/shown_name.h"
#include "core/text.h"
#include "undo/undo_run.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"
#include "ui/main/run_batch.h"
#include "ui/progress/frm_status.h"

namespace korvane {
namespace {

// The question for a step that failed, in the run's form: the rename back, or the copy that
// was to be removed.
std::string undoErrorMessage(const Failure& failure, const UndoStep& step) {
    if (step.action == JournalAction::rename) {
        return batchErrorMessage(failure, step.newName, toUtf8(decodeFileName(step.original)));
    }
    const std::string crlf = "\r\n";
    return "Error " + std::to_string(failure.number()) + ": " + failure.description() + crlf + crlf +
           "Remove" + crlf + shownFileName(step.newName);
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
            *why = qStringFromUtf8(failure.description());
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
                &window, QStringLiteral("The last run in this folder has nothing left to take back."),
                MessageButtons::Ok, MessageIcon::None);
        }
    } catch (const Failure& failure) {
        window.dialogs().message(&window, qStringFromUtf8(failure.description()), MessageButtons::Ok,
                                 MessageIcon::Critical);
    }
    if (!plan) {
        window.updateUndo();
        return;
    }
    if (window.dialogs().message(&window, qStringFromUtf8(undoQuestion(*plan)), MessageButtons::YesNo,
                                 MessageIcon::Question) != MessageAnswer::Yes) {
        return;
    }

    window.hide();
    QPointer<frmStatus> status = new frmStatus(&window);
    status->showCentred();
    UndoCallbacks callbacks;
    callbacks.progress = [&](std::size_t done, std::size_t total, const UndoStep&) {
        if (status) {
            status->setProgress(static_cast<double>(done) / static_cast<double>(total));
            status->setTitle(QStringLiteral("Undo %1 files of %2").arg(done).arg(total));
        }
    };
    callbacks.ask = [&](const Failure& failure, const UndoStep& step) {
        QWidget* owner = &window;
        if (status && status->isVisible()) {
            status->repaintNow();
            owner = status;
        }
        return stepAnswerOf(window.dialogs().message(owner, qStringFromUtf8(undoErrorMessage(failure, step)),
                                                     MessageButtons::AbortRetryIgnore,
                                                     MessageIcon::Critical));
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
        window.dialogs().message(&window, qStringFromUtf8(unasked->description()), MessageButtons::Ok,
                                 MessageIcon::Critical);
    } else if (!result->notChangedBack.empty()) {
        window.dialogs().message(&window, qStringFromUtf8(notChangedBackMessage(result->notChangedBack)),
                                 MessageButtons::Ok, MessageIcon::Warning);
    }
}

}  // namespace korvane
