#include "ui/main/run_batch_on_window.h"

#include <QApplication>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "batch/folder_run.h"
#include "fs/file_operations.h"
#include "ui/main/frm_main.h"
#include "ui/main/progress_on_window.h"
#include "ui/main/run_batch.h"

namespace korvane {

void RunBatchOnWindow(frmMain& window) {
    ProgressOnWindow progress(window);
    std::string folderPath;
    FolderIdentity listed;  // the folder whose names the rows are
    // The run in the folder: opened at the first file operation, so that a folder that cannot
    // be opened is a failure of that step, asked about like any other. Every rename and copy
    // goes into its journal, so that Undo can take it back. What killed copies left in the
    // folder is removed by the file list's re-read that ends every run (listFiles), not by a
    // read of its own before it.
    std::unique_ptr<FolderRun> run;
    std::vector<Failure> endFailures;
    const auto engine = [&]() -> FolderRun& {
        if (!run) {
            run = std::make_unique<FolderRun>(
                openListedFolder(folderPath, listed, FolderHandle::Sweep::byListing));
        }
        return *run;
    };

    const CandidateList& rows = window.Candidates();
    // The journal is told the checked rows ahead, a stretch at a time (FolderRun says how
    // large), and a stretch ahead of the row the run is at, so that a large one is journaled
    // while the rows before it are made. The plan only saves writes: a step that it does not
    // hold (a Retry, a row after the mode changed) is journaled on its own when it is made,
    // and a planned step the run never makes (after Abort) is checked against the folder
    // before Undo believes it.
    int row = 0;          // the row the run is at: the last one whose check mark it read
    int plannedUpTo = 0;  // the rows before this one were planned, as `planned`
    int lastStretch = 0;  // the first row of the last stretch planned
    JournalAction planned = JournalAction::rename;
    const auto planStretch = [&](int from, JournalAction action) {
        FolderRun& folderRun = engine();
        const std::size_t stretch = folderRun.nextStretchSize();
        std::vector<std::pair<std::string, std::string>> steps;
        int next = from;
        for (; next < rows.size() && steps.size() < stretch; ++next) {
            if (rows.checked(next)) {
                steps.emplace_back(rows.originalRaw(next), rows.proposedUtf8(next));
            }
        }
        lastStretch = from;
        plannedUpTo = next;
        folderRun.plan(action, std::move(steps));
    };
    const auto planFromRow = [&](JournalAction action) {
        // A row retried was planned already; after a change of mode the rest is planned again.
        if (row >= plannedUpTo || action != planned) {
            planned = action;
            planStretch(row, action);
        }
        if (row >= lastStretch && plannedUpTo < rows.size()) {
            planStretch(plannedUpTo, action);
        }
    };

    BatchOperations ops;
    ops.folderPath = [&] {
        folderPath = window.File1().path();
        listed = window.File1().identity();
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
    ops.closeProgress = [&] {
        // The file steps are over: the journal is finished before the lists are rebuilt
        // (which looks at it for Undo).
        if (run) {
            std::vector<Failure> failures = run->finish();
            endFailures.insert(endFailures.end(), failures.begin(), failures.end());
            run.reset();
        }
        progress.close();
    };
    ops.renameFile = [&](const std::string& original, const std::string& proposed) {
        planFromRow(JournalAction::rename);
        engine().rename(original, proposed);
    };
    ops.copyFile = [&](const std::string& original, const std::string& proposed) {
        planFromRow(JournalAction::copy);
        engine().copy(original, proposed);
    };
    progress.connect(ops);
    progress.run(ops, endFailures);
}

}  // namespace korvane
