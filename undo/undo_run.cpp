#include "undo/undo_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <set>

#include "core/shown_name.h"
#include "fs/file_operations.h"
#include "fs/no_replace.h"
#include "fs/rename_traces.h"
#include "journal/folder_lock.h"
#include "journal/journal_store.h"
#include "journal/run_recovery.h"
#include "undo/undo_marks.h"

namespace korvane {
namespace {

std::string shown(const std::string& raw) {
    return shownFileName(raw);
}

// A hidden name for a copy being removed: ".korvane-undo-" and 12 letters or digits. It has
// not the form of a copy's temporary, so no sweep of those ever removes it.
std::string asideName() {
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::string name = ".korvane-undo-";
    for (int i = 0; i < 12; ++i) {
        name.push_back(kDigits[random() % (sizeof(kDigits) - 1)]);
    }
    return name;
}

// Removes the copy of `step` only if it is still the copy: it is first moved to a hidden name
// of its own in the folder, without replacing anything, and looked at there; a file that another
// program put under the copy's name meanwhile (an editor saving by rename) is what was moved
// then, and it is put back under its name and left alone. What remains is the moment between
// the look at the hidden name and its removal, which no other program knows of.
std::optional<std::string> removeCopy(int folderFd, const UndoStep& step) {
    std::string aside;
    for (int attempt = 0;; ++attempt) {
        aside = asideName();
        if (RenameTraces* traces = currentRenameTraces()) {
            traces->beforeMoveAside(step.newName, aside);
        }
        try {
            renameNoReplace(folderFd, step.newName, aside);
            break;
        } catch (const Failure& failure) {
            if (failure.number() == ENOENT) {
                return std::nullopt;  // the copy is gone already
            }
            if (failure.number() != EEXIST || attempt == 9) {
                throw;
            }
        }
    }
    struct stat moved {};
    // A copy of a link is a link (its text was checked before the move).
    if (::fstatat(folderFd, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(moved.st_mode) || S_ISLNK(moved.st_mode)) &&
        isRecordedFileMoved(folderFd, aside, moved, step.made, step.byContent)) {
        if (::unlinkat(folderFd, aside.c_str(), 0) != 0) {
            const int error = errno;
            try {
                renameNoReplace(folderFd, aside, step.newName);
            } catch (const Failure&) {
            }
            throw Failure::fromErrno(error);
        }
        return std::nullopt;
    }
    try {
        renameNoReplace(folderFd, aside, step.newName);
    } catch (const Failure&) {
        return "it was changed after the run; it is kept as \"" + aside + "\"";
    }
    return "it was changed after the run";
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
    return removeCopy(folder.fd(), step);
}

namespace {

// The traces an undo step may leave, in the journal it takes back.
class UndoTraces : public RenameTraces {
public:
    UndoTraces(UndoMarks& marks, const UndoStep& step) : marks_(marks), step_(step) {}
    void beforeLink(const std::string&, const std::string& to) override {
        if (to == step_.original) {
            marks_.markTrace("UL", step_.number);
        }
    }
    void beforeReservation(const std::string&, const std::string& to) override {
        if (to == step_.original) {
            marks_.markTrace("UR", step_.number);
        }  // a reservation of the copy's hidden name is cleared by its M record
    }
    void beforeMoveAside(const std::string&, const std::string& aside) override {
        marks_.markMovedAside(step_.number, aside);
    }

private:
    UndoMarks& marks_;
    const UndoStep& step_;
};

}  // namespace

UndoResult runUndo(const UndoPlan& plan, const UndoCallbacks& callbacks) {
    // The folder is opened once, and only if it is the one the journal's run was in.
    FolderHandle folder(plan.folder,
                        openFolderThatIs(plan.folder, static_cast<dev_t>(plan.journal.folderDevice),
                                         static_cast<ino_t>(plan.journal.folderInode),
                                         journalUnusableFailure("the folder is not the one the run was in")));
    const FolderLock lock(journalPathFor(plan.folder));
    UndoMarks marks(plan.folder, plan.journal);
    // What an undo or a run killed in this folder left: the steps it finishes are back.
    std::set<int> back;
    for (const int n : clearTraces(folder.fd(), plan.journal)) {
        back.insert(n);
        try {
            marks.markUndone(n);
        } catch (const Failure&) {
            // The step is back; a later undo finds it so by looking.
        }
    }
    UndoResult result;
    bool failed = false;  // a step that failed was passed over: it stays in the journal
    const std::size_t total = plan.steps.size();
    for (std::size_t done = 0; done < total; ++done) {
        // The last step first, so a name that one step freed and a later one took is free again.
        const UndoStep& step = plan.steps[total - 1 - done];
        if (callbacks.progress) {
            callbacks.progress(done, total, step);
        }
        if (back.contains(step.number)) {
            continue;
        }
        const StepEnd end = askOnFailure(
            [&] {
                UndoTraces traces(marks, step);
                const ScopedRenameTraces told(traces);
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
                    failed = true;
                }
                return answer;
            });
        if (end == StepEnd::aborted) {
            result.aborted = true;
            return result;
        }
    }
    if (failed) {
        // As after Abort: the journal keeps every step not taken back, so that Undo is offered
        // again for them once what failed is mended.
        return result;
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
        text.append(1, '\n').append(shown(file.name)).append(": ").append(file.why);
    }
    return text;
}

}  // namespace korvane
