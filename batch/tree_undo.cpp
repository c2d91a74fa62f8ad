/*
 * Undoes the last tree run folder by folder, in the order given, gathering one result for each
 * folder reached. A Failure stays in its folder's result and the loop goes on, while an abort ends
 * it. The record is removed only after a complete undo, so a partial one leaves it for another
 * try.
 */
#include "batch/tree_undo.h"

#include <optional>

#include "undo/undo_plan.h"

namespace korvane {

std::vector<TreeRecordFolder> treeRunToUndo(const std::string& top) {
    const std::optional<TreeRecord> record = readTreeRecord(top);
    if (!record) {
        return {};
    }
    return treeFoldersToUndo(*record);
}

std::size_t TreeUndoResult::takenBack() const {
    std::size_t files = 0;
    for (const TreeUndoFolder& folder : folders) {
        files += folder.takenBack;
    }
    return files;
}

bool TreeUndoResult::complete() const {
    if (aborted) {
        return false;
    }
    for (const TreeUndoFolder& folder : folders) {
        if (folder.failure || !folder.notChangedBack.empty()) {
            return false;
        }
    }
    return true;
}

TreeUndoResult undoTreeRun(
    const std::string& top, const std::vector<TreeRecordFolder>& folders, const UndoCallbacks& callbacks,
    const std::function<void(const std::string& folder, std::size_t index)>& entering) {
    TreeUndoResult result;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string& path = folders[i].folder;
        if (entering) {
            entering(path, i);
        }
        TreeUndoFolder done;
        done.folder = path;
        try {
            // No plan means nothing to take back: the folder is listed with 0 and does not keep
            // complete() from being true.
            const std::optional<UndoPlan> plan = planUndo(path);
            if (plan) {
                const UndoResult undone = runUndo(*plan, callbacks);
                done.notChangedBack = undone.notChangedBack;
                // The min keeps the unsigned subtraction from wrapping: 5 steps with 2 not changed
                // back give 3.
                done.takenBack =
                    plan->steps.size() - std::min(plan->steps.size(), undone.notChangedBack.size());
                // The folder cut short is still reported, and those after it get no entry.
                if (undone.aborted) {
                    result.folders.push_back(std::move(done));
                    result.aborted = true;
                    return result;
                }
            }
        } catch (const Failure& failure) {
            done.failure = failure;
        }
        result.folders.push_back(std::move(done));
    }
    if (result.complete()) {
        removeTreeRecord(top);
    }
    return result;
}

}  // namespace korvane
