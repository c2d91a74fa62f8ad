#include "ui/main/run_batch_on_window.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fs/file_operations.h"
#include "journal/run_journal.h"
#include "ui/controls/qt_text.h"
#include "ui/main/frm_main.h"
#include "ui/main/run_batch.h"
#include "ui/progress/frm_status.h"

namespace korvane {
namespace {

BatchAnswer toBatchAnswer(MessageAnswer answer) {
    switch (answer) {
        case MessageAnswer::Retry:
            return BatchAnswer::Retry;
        case MessageAnswer::Ignore:
            return BatchAnswer::Ignore;
        case MessageAnswer::Abort:
        case MessageAnswer::Ok:
        case MessageAnswer::Yes:
        case MessageAnswer::No:
            break;
    }
    return BatchAnswer::Abort;
}

}  // namespace

void RunBatchOnWindow(frmMain& window) {
    QPointer<frmStatus> status;
    std::string folderPath;
    std::unique_ptr<FolderHandle> folder;

    // The folder is opened at the first file operation, so that a folder that cannot be
    // opened is a failure of that step, asked about like any other.
    const auto handle = [&]() -> FolderHandle& {
        if (!folder) {
            folder = std::make_unique<FolderHandle>(folderPath);
        }
        return *folder;
    };
    // Every rename and copy goes into the journal of the run, so that Undo can take it back.
    std::unique_ptr<RunJournal> journal;
    const auto journaled = [&]() -> RunJournal& {
        if (!journal) {
            journal = std::make_unique<RunJournal>(handle());
        }
        return *journal;
    };

    const CandidateList& rows = window.Candidates();
    // The journal is told the checked rows ahead, a stretch at a time, so that their records
    // are written a stretch in one write rather than a write a file. The plan only saves
    // writes: a step that it does not hold (a Retry, a row after the mode changed) is
    // journaled on its own when it is made, and a planned step the run never makes (after
    // Abort) is checked against the folder before Undo believes it. Stretches grow from a
    // small first one (the first file waits for it); each is journaled at once, on this
    // thread, never on one of the journal's own.
    constexpr int kFirstStretch = 16;
    constexpr int kLargestStretch = 512;
    int stretch = kFirstStretch;
    int row = 0;          // the row the run is at: the last one whose check mark it read
    int plannedUpTo = 0;  // the rows before this one were planned, as `planned`
    JournalAction planned = JournalAction::rename;
    const auto planFromRow = [&](JournalAction action) {
        // A row retried was planned already; after a change of mode the rest is planned again.
        if (row < plannedUpTo && action == planned) {
            return;
        }
        planned = action;
        std::vector<std::pair<std::string, std::string>> steps;
        int next = row;
        for (; next < rows.size() && static_cast<int>(steps.size()) < stretch; ++next) {
            if (rows.checked(next)) {
                steps.emplace_back(rows.originalRaw(next), rows.proposedUtf8(next));
            }
        }
        plannedUpTo = next;
        stretch = std::min(stretch * 2, kLargestStretch);
        journaled().plan(action, std::move(steps), JournalAhead::never);
    };

    BatchOperations ops;
    ops.folderPath = [&] {
        folderPath = window.File1().path();
        return folderPath;
    };
    ops.hideMain = [&] { window.hide(); };
    ops.showMain = [&] { window.show(); };
    ops.refreshFiles = [&] { window.File1().refresh(); };
    ops.rebuildLists = [&] { window.RebuildLists(); };
    // The rows are the candidates that both lists show.
    ops.checkedCount = [&] { return rows.checkedCount(); };
    ops.rowCount = [&] { return rows.size(); };
    ops.isChecked = [&](std::int16_t at) {
        row = at;  // read before each row's file step
        return rows.checked(at);
    };
    ops.originalName = [&](std::int16_t row) { return rows.originalRaw(row); };
    ops.proposedName = [&](std::int16_t row) { return rows.proposedUtf8(row); };
    ops.copyValue = [&] { return window.chkCopy().value(); };
    ops.showProgress = [&] {
        status = new frmStatus(&window);
        status->showCentred();
    };
    ops.closeProgress = [&] {
        // The file steps are over: the journal is finished before the lists are rebuilt
        // (which looks at it for Undo).
        journal.reset();
        if (status) {
            status->close();
        }
    };
    ops.writeProgress = [&](double value) {
        if (status) {
            status->setProgress(value);
        }
    };
    ops.writeTitle = [&](const std::string& title) {
        if (status) {
            status->setTitle(qStringFromUtf8(title));
        }
    };
    ops.renameFile = [&](const std::string& original, const std::string& proposed) {
        planFromRow(JournalAction::rename);
        journaled().renameFile(original, proposed);
    };
    ops.copyFile = [&](const std::string& original, const std::string& proposed) {
        planFromRow(JournalAction::copy);
        journaled().copyFile(original, proposed);
    };
    ops.stopRequested = [&] { return status && status->StopRequested(); };
    ops.ask = [&](const std::string& message) {
        // The user sees where the run stands while the box is open.
        QWidget* owner = &window;
        if (status && status->isVisible()) {
            status->repaintNow();
            owner = status;
        }
        return toBatchAnswer(window.dialogs().message(
            owner, qStringFromUtf8(message), MessageButtons::AbortRetryIgnore, MessageIcon::Critical));
    };

    try {
        RunBatch(ops);
    } catch (...) {
        // A failure the run does not ask about (before the walk, or in the end actions
        // after Abort) still leaves the user with the main window, not with no window.
        if (status) {
            status->close();
        }
        window.show();
        throw;
    }
}

}  // namespace korvane
