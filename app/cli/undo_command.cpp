#include "app/cli/undo_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/tree_undo.h"
#include "core/failure.h"
#include "core/name_reading.h"
#include "fs/file_operations.h"
#include "l10n/failure_text.h"
#include "l10n/translations.h"
#include "names/folder_listing.h"
#include "undo/undo_run.h"

namespace korvane {

namespace {

// "not changed back: " and why, in the user's language.
std::string notChangedBack(const std::string& why) {
    return translated("korvane-cli", QT_TRANSLATE_NOOP("korvane-cli", "not changed back: %1"))
        .arg(coreText(why))
        .toStdString();
}

}  // namespace
namespace {

// Whether the entry of a step is a folder (a link to one counts as one, as in a listing):
// looked up under either of its names.
EntryType typeOf(const std::string& folder, const UndoStep& step) {
    for (const std::string* name : {&step.original, &step.newName}) {
        struct stat status {};
        if (::stat(joinPath(folder, *name).c_str(), &status) == 0) {
            return S_ISDIR(status.st_mode) ? EntryType::folder : EntryType::file;
        }
    }
    return EntryType::file;
}

// A step back as an entry: the file now under the run's new name goes back to its old one,
// or, for a copy, is removed.
void report(RunOutput& output, const std::string& folder, const UndoStep& step, const Failure* failure) {
    const bool copy = step.action == JournalAction::copy;
    const std::u32string text = decodeFileName(step.newName);
    output.treated({folder, step.newName, text, step.original, copy ? EntryType::file : typeOf(folder, step),
                    failure, copy ? "undo copy" : "undo rename", copy});
}

// What an undo would do, each step checked against the folder as it is now, as the undo
// checks it, and printed as the undo prints it: the steps it would take back, then those it
// would leave alone and why.
void foretell(const std::string& folder, const UndoPlan& plan, RunOutput& output) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        output.failedPath(folder, Failure::fromErrno(errno));
        return;
    }
    std::vector<std::pair<const UndoStep*, std::string>> leftAlone;
    for (auto step = plan.steps.rbegin(); step != plan.steps.rend(); ++step) {
        StepVerdict verdict = verdictOnStep(fd, *step);
        if (verdict.kind == StepVerdict::Kind::leaveAlone) {
            leftAlone.emplace_back(&*step, std::move(verdict.why));
        } else {
            report(output, folder, *step, nullptr);
        }
    }
    ::close(fd);
    for (const auto& [step, why] : leftAlone) {
        output.failedPath(joinPath(folder, step->newName), notChangedBack(why));
    }
}

}  // namespace

namespace {

// Takes back the last run in `folder`; how many of its steps came back. `none` says what to
// say when there is no run to take back (nothing, when empty).
std::size_t undoFolder(const std::string& folder, const CliOptions& options, RunOutput& output,
                       const std::string& none) {
    output.enterFolder(folder);
    std::optional<UndoPlan> plan;
    try {
        plan = planUndo(folder);
    } catch (const Failure& failure) {
        output.failedPath(folder, failure);
        return 0;
    }
    if (!plan) {
        if (!none.empty()) {
            output.failedPath(folder, none);
        }
        return 0;
    }
    if (options.dryRun) {
        foretell(folder, *plan, output);
        return 0;
    }
    std::size_t back = 0;
    UndoCallbacks callbacks;
    callbacks.progress = [](std::size_t, std::size_t, const UndoStep&) {};
    callbacks.ask = [&](const Failure& failure, const UndoStep& step) {
        report(output, folder, step, &failure);
        return options.stop ? UndoAnswer::Abort : UndoAnswer::Ignore;
    };
    callbacks.perform = [&](FolderHandle& handle, const UndoStep& step) {
        std::optional<std::string> leftAlone = undoStep(handle, step);
        if (!leftAlone) {
            report(output, folder, step, nullptr);
            ++back;
        }
        return leftAlone;
    };
    try {
        const UndoResult result = runUndo(*plan, callbacks);
        for (const NotChangedBack& file : result.notChangedBack) {
            output.failedPath(joinPath(folder, file.name), notChangedBack(file.why));
        }
    } catch (const Failure& failure) {
        output.failedPath(folder, failure);
    }
    return back;
}

}  // namespace

void undoLastRun(const std::string& folder, const CliOptions& options, RunOutput& output) {
    const std::string none =
        translated("korvane-cli", QT_TRANSLATE_NOOP("korvane-cli", "no run to take back here")).toStdString();
    if (!options.recursive) {
        undoFolder(folder, options, output, none);
        return;
    }
    // The last run over the tree from `folder` (the window's Go! with "Sub-folders"), the
    // last folder first, each folder planned when its turn comes; without one, the folder's own.
    std::vector<TreeRecordFolder> folders;
    try {
        folders = treeRunToUndo(folder);
    } catch (const Failure& failure) {
        output.failedPath(folder, failure);
        return;
    }
    if (folders.empty()) {
        const std::size_t back = undoFolder(folder, options, output, none);
        if (!options.dryRun) {
            output.undoSummary(back > 0 ? 1 : 0, static_cast<long long>(back));
        }
        return;
    }
    long long foldersBack = 0;
    long long entriesBack = 0;
    const long long failuresBefore = output.failures();
    for (const TreeRecordFolder& part : folders) {
        const std::size_t back = undoFolder(part.folder, options, output, {});
        foldersBack += back > 0 ? 1 : 0;
        entriesBack += static_cast<long long>(back);
    }
    if (!options.dryRun) {
        if (output.failures() == failuresBefore) {
            removeTreeRecord(folder);
        }
        output.undoSummary(foldersBack, entriesBack);
    }
}

}  // namespace korvane
