#include "app/cli/undo_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A step back as an entry: the file now under the run's new name goes back to its old one,
// or, for a copy, is removed.
void report(RunOutput& output, const std::string& folder, const UndoStep& step, const Failure* failure) {
    const bool copy = step.action == JournalAction::copy;
    const std::u32string text = decodeFileName(step.newName);
    output.treated({folder, step.newName, text, step.original, EntryType::file, failure,
                    copy ? "undo copy" : "undo rename", copy});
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

void undoLastRun(const std::string& folder, const CliOptions& options, RunOutput& output) {
    output.enterFolder(folder);
    std::optional<UndoPlan> plan;
    try {
        plan = planUndo(folder);
    } catch (const Failure& failure) {
        output.failedPath(folder, failure);
        return;
    }
    if (!plan) {
        output.failedPath(
            folder, translated("korvane-cli", QT_TRANSLATE_NOOP("korvane-cli", "no run to take back here"))
                        .toStdString());
        return;
    }
    if (options.dryRun) {
        foretell(folder, *plan, output);
        return;
    }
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
}

}  // namespace korvane
