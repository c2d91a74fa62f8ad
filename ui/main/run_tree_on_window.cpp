#include "ui/main/run_tree_on_window.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/folder_run.h"
#include "batch/tree_candidates.h"
#include "batch/tree_record.h"
#include "journal/journal_store.h"
#include "journal/journal_syncer.h"
#include "ui/main/frm_main.h"
#include "ui/main/progress_on_window.h"
#include "ui/main/run_batch.h"

namespace korvane {

void RunTreeOnWindow(frmMain& window) {
    TreeCandidates& tree = *window.Tree();
    const std::string top = window.File1().path();
    // The rows in the order they run: the folders last read first, which puts every folder
    // after the folders below it; in each, its files, then its sub-folders' names.
    struct At {
        TreeFolder* folder;
        int row;
    };
    std::vector<At> order;
    order.reserve(static_cast<std::size_t>(tree.size()));
    for (auto folder = tree.folders().rbegin(); folder != tree.folders().rend(); ++folder) {
        for (int row = 0; row < (*folder)->candidates.size(); ++row) {
            order.push_back({folder->get(), row});
        }
    }

    ProgressOnWindow progress(window);
    // Keeps the record and every folder's journal synced off this thread, made with the record;
    // both end before it.
    std::optional<JournalSyncer> syncer;
    std::unique_ptr<TreeRecordWriter> record;  // made at the first file step
    TreeFolder* runFolder = nullptr;           // the folder of the run in hand
    std::unique_ptr<FolderRun> run;
    std::vector<Failure> endFailures;
    int row = 0;          // the row (of `order`) the run is at
    int plannedUpTo = 0;  // the rows of the folder in hand before this one were planned
    JournalAction planned = JournalAction::rename;

    const auto endFolder = [&] {
        if (!run) {
            return;
        }
        std::vector<Failure> failures = run->finish();
        endFailures.insert(endFailures.end(), failures.begin(), failures.end());
        run.reset();
        record->ended(runFolder->path);
    };
    // The run in the folder of the row in hand: the one before it ended first.
    const auto engine = [&]() -> FolderRun& {
        TreeFolder* folder = order[static_cast<std::size_t>(row)].folder;
        if (folder != runFolder || !run) {
            endFolder();
            if (!record) {
                syncer.emplace();
                record = std::make_unique<TreeRecordWriter>(top, *syncer);
            }
            runFolder = folder;
            plannedUpTo = 0;
            const JournalPlace place = journalPlaceOf(folder->path);
            record->starting(folder->path, place.path);
            run = std::make_unique<FolderRun>(openListedFolder(folder->path, folder->identity),
                                              RunJournaling{true, &*syncer, &place});
        }
        return *run;
    };
    const auto copying = [&] { return window.chkCopy().value() == 1; };
    const auto runs = [&](const At& at) {
        return at.folder->candidates.checked(at.row) && !(copying() && at.folder->isFolderRow(at.row));
    };
    // The journal is told the folder's checked rows ahead, a stretch at a time.
    const auto planFromRow = [&](JournalAction action) {
        FolderRun& folderRun = engine();
        const At& at = order[static_cast<std::size_t>(row)];
        if (at.row < plannedUpTo && action == planned) {
            return;
        }
        planned = action;
        const std::size_t stretch = folderRun.nextStretchSize();
        std::vector<std::pair<std::string, std::string>> steps;
        int next = at.row;
        const CandidateList& rows = at.folder->candidates;
        for (; next < rows.size() && steps.size() < stretch; ++next) {
            if (rows.checked(next) && !(action == JournalAction::copy && at.folder->isFolderRow(next))) {
                steps.emplace_back(rows.originalRaw(next), rows.proposedUtf8(next));
            }
        }
        plannedUpTo = next;
        folderRun.plan(action, std::move(steps));
    };
    const auto shownPath = [&](std::int16_t at) {
        const At& where = order[static_cast<std::size_t>(at)];
        std::string path = where.folder->relative.empty() ? std::string() : where.folder->relative + "/";
        return path + where.folder->candidates.originalRaw(where.row);
    };

    BatchOperations ops;
    ops.folderPath = [&] { return top; };  // NOLINT(performance-no-automatic-move): a copy; top stays
    ops.hideMain = [&] { window.hide(); };
    ops.showMain = [&] { window.show(); };
    ops.refreshFiles = [&] { window.File1().refresh(); };
    // The rebuild reads the tree again: the rows above are gone from then on.
    bool rebuilt = false;
    ops.rebuildLists = [&] {
        rebuilt = true;
        window.RebuildLists();
    };
    ops.checkedCount = [&] { return tree.checkedCount(); };
    ops.rowCount = [&] { return static_cast<std::int16_t>(order.size()); };
    ops.isChecked = [&](std::int16_t at) {
        row = at;
        return runs(order[static_cast<std::size_t>(at)]);
    };
    // The question names the file by its path below the top folder.
    ops.originalName = [&](std::int16_t at) {
        return !rebuilt && at >= 0 && static_cast<std::size_t>(at) < order.size() ? shownPath(at)
                                                                                  : std::string();
    };
    ops.proposedName = [&](std::int16_t at) {
        if (rebuilt || at < 0 || static_cast<std::size_t>(at) >= order.size()) {
            return std::string();
        }
        const At& where = order[static_cast<std::size_t>(at)];
        return where.folder->candidates.proposedUtf8(where.row);
    };
    ops.copyValue = [&] { return window.chkCopy().value(); };
    ops.closeProgress = [&] {
        endFolder();
        record.reset();
        // Every journal and the record are on the disk, or the user hears that Undo may not
        // find them after a crash.
        if (syncer) {
            if (const int error = syncer->stop()) {
                endFailures.push_back(journalWriteFailure(error));
            }
            syncer.reset();
        }
        progress.close();
    };
    // The file steps take the row's own names in its own folder.
    ops.renameFile = [&](const std::string&, const std::string&) {
        planFromRow(JournalAction::rename);
        const At& at = order[static_cast<std::size_t>(row)];
        engine().rename(at.folder->candidates.originalRaw(at.row),
                        at.folder->candidates.proposedUtf8(at.row));
    };
    ops.copyFile = [&](const std::string&, const std::string&) {
        planFromRow(JournalAction::copy);
        const At& at = order[static_cast<std::size_t>(row)];
        engine().copy(at.folder->candidates.originalRaw(at.row), at.folder->candidates.proposedUtf8(at.row));
    };
    progress.connect(ops);
    progress.run(ops, endFailures);
}

}  // namespace korvane
