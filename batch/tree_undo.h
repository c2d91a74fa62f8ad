#pragma once
// Taking back the last run over a tree (tree_record.h) at once: each folder's run, the last
// first, each planned and taken back as Undo does in one folder, with the same checks. A folder
// is planned only when its turn comes, after the folders above it have their old names again,
// since its journal knows it by the path it had during the run.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "batch/tree_record.h"
#include "core/failure.h"
#include "undo/undo_run.h"

namespace korvane {

// The folders of the last tree run from `top` still to take back, the last run first; empty
// when there is none. Throws Failure for a record that is damaged.
std::vector<TreeRecordFolder> treeRunToUndo(const std::string& top);

struct TreeUndoFolder {
    std::string folder;
    std::size_t takenBack = 0;  // files and folders given their old names, copies removed
    std::vector<NotChangedBack> notChangedBack;
    std::optional<Failure> failure;  // the folder could not be planned or taken back
};

struct TreeUndoResult {
    std::vector<TreeUndoFolder> folders;  // in the order taken back
    bool aborted = false;
    std::size_t takenBack() const;
    bool complete() const;  // every step of every folder back
};

// Takes `folders` (treeRunToUndo) back in order; `entering` hears of each folder before its
// turn. The record is removed once everything is back.
TreeUndoResult undoTreeRun(
    const std::string& top, const std::vector<TreeRecordFolder>& folders, const UndoCallbacks& callbacks,
    const std::function<void(const std::string& folder, std::size_t index)>& entering = {});

}  // namespace korvane
