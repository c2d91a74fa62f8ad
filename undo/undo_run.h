#pragma once
// Taking back the last run in a folder from its journal: each renamed file gets its old name
// again by the no-replace rename, each copy is removed if it is still the file the run made.
// Nothing is overwritten or deleted that cannot be verified; what cannot be taken back is
// left alone and said. No windows: questions, progress and failures go through callbacks.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/step_answer.h"
#include "undo/undo_plan.h"

namespace korvane {

class FolderHandle;

// Takes one step back inside `folder`, after checking it against the folder. Returns why the
// step was left alone ("its old name is taken"), or none when the step is back (also when it
// already was). A copy is moved to a hidden name and removed there only if it is still the copy;
// anything else found there goes back under its name and is left alone. Throws Failure when the
// rename or the removal itself fails.
std::optional<std::string> undoStep(FolderHandle& folder, const UndoStep& step);

using UndoAnswer = StepAnswer;

struct UndoCallbacks {
    // Before each step: how many are done, of how many.
    std::function<void(std::size_t done, std::size_t total, const UndoStep& step)> progress;
    // A step failed: Abort stops, Retry tries it again, Ignore leaves it and goes on.
    std::function<UndoAnswer(const Failure& failure, const UndoStep& step)> ask;
    // Takes one step back; undoStep unless set (tests set it to inject failures).
    std::function<std::optional<std::string>(FolderHandle& folder, const UndoStep& step)> perform;
};

struct NotChangedBack {
    std::string name;  // the name the file has now, raw bytes
    std::string why;
};

struct UndoResult {
    std::vector<NotChangedBack> notChangedBack;
    bool aborted = false;
};

// Takes the plan back step by step, the last step first, marking each in the journal. When
// every step is back or left alone the journal is removed; after Abort, or after a failure
// passed over (Ignore), it keeps every step not taken back, and Undo is offered for them again.
// Holds the folder's lock (journal/folder_lock.h) throughout, and first clears what a run or an
// undo killed in the folder left (journal/run_recovery.h). Throws Failure when the folder or the
// journal cannot be opened, or another run or undo works in the folder (folderBusyFailure):
// nothing was changed then.
UndoResult runUndo(const UndoPlan& plan, const UndoCallbacks& callbacks);

// "2 files were not changed back:" and a line for each: its name, a colon and why.
std::string notChangedBackMessage(const std::vector<NotChangedBack>& files);

}  // namespace korvane
