#include "undo/undo_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/shown_name.h"
#include "fs/file_operations.h"
#include "undo/undo_marks.h"

namespace korvane {
namespace {

std::string shown(const std::string& raw) {
    return shownFileName(raw);
}

}  // namespace

std::optional<std::string> undoStep(FolderHandle& folder, const UndoStep& step) {
    // The journal's reader refuses any other; a name is never resolved as a path.
    if (!isPlainFileName(step.newName) || !isPlainFileName(step.original)) {
        throw badFileNameFailure();
    }
    const StepVerdict verdict = verdictOnStep(folder.fd(), step);
    if (verdict.kind == StepVerdict::Kind::leaveAlone) {
        return verdict.why;
    }
    if (verdict.kind == StepVerdict::Kind::alreadyBack) {
        return std::nullopt;
    }
    if (step.action == JournalAction::rename) {
        try {
            folder.renameFile(step.newName, step.original);
        } catch (const Failure& failure) {
            if (failure.number() == EEXIST) {
                // Taken between the look and the rename.
                return "its old name \"" + shown(step.original) + "\" is taken";
            }
            throw;
        }
        return std::nullopt;
    }
    if (::unlinkat(folder.fd(), step.newName.c_str(), 0) != 0) {
        throw Failure::fromErrno(errno);
    }
    return std::nullopt;
}

UndoResult runUndo(const UndoPlan& plan, const UndoCallbacks& callbacks) {
    // The folder is opened once, and only if it is the one the journal's run was in.
    FolderHandle folder(plan.folder,
                        openFolderThatIs(plan.folder, static_cast<dev_t>(plan.journal.folderDevice),
                                         static_cast<ino_t>(plan.journal.folderInode),
                                         journalUnusableFailure("the folder is not the one the run was in")));
    UndoMarks marks(plan.folder, plan.journal);
    UndoResult result;
    const std::size_t total = plan.steps.size();
    for (std::size_t done = 0; done < total; ++done) {
        // The last step first, so a name that one step freed and a later one took is free again.
        const UndoStep& step = plan.steps[total - 1 - done];
        if (callbacks.progress) {
            callbacks.progress(done, total, step);
        }
        const StepEnd end = askOnFailure(
            [&] {
                const std::optional<std::string> why =
                    callbacks.perform ? callbacks.perform(folder, step) : undoStep(folder, step);
                if (why) {
                    result.notChangedBack.push_back({step.newName, *why});
                    return;
                }
                try {
                    marks.markUndone(step.number);
                } catch (const Failure&) {
                    // The step is back; a later undo finds it so by looking.
                }
            },
            [&](const Failure& failure) {
                const StepAnswer answer = callbacks.ask ? callbacks.ask(failure, step) : UndoAnswer::Ignore;
                if (answer == StepAnswer::Ignore) {
                    result.notChangedBack.push_back({step.newName, failure.description()});
                }
                return answer;
            });
        if (end == StepEnd::aborted) {
            result.aborted = true;
            return result;
        }
    }
    try {
        marks.remove();
    } catch (const Failure&) {
        // Every step is back or said; a journal left over offers only steps that are back.
    }
    return result;
}

std::string notChangedBackMessage(const std::vector<NotChangedBack>& files) {
    std::string text = files.size() == 1 ? "1 file was not changed back:"
                                         : std::to_string(files.size()) + " files were not changed back:";
    for (const NotChangedBack& file : files) {
        text += "\n" + shown(file.name) + ": " + file.why;
    }
    return text;
}

}  // namespace korvane
