#pragma once
// What taking back the last run in a folder would do: the steps of its journal, each checked
// against the folder as it is now. Looks only; changes nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "journal/journal_records.h"

namespace korvane {

// One thing to take back.
struct UndoStep {
    int number = 0;  // the journal's step
    JournalAction action = JournalAction::rename;
    std::string newName;   // the name the run gave (the renamed file, or the copy)
    std::string original;  // the name before the run
    FileIdentity made;     // what is under newName if nothing touched it since
    FileIdentity source;   // the original before the run (a copy is removed only beside it)
    // Files told by content, not inode (journal_records.h).
    bool byContent = false;
};

struct UndoPlan {
    std::string folder;
    RunJournalContents journal;
    std::vector<UndoStep> steps;

    std::size_t renamed() const;
    std::size_t copied() const;
};

// What the last run in `folder` did that can be taken back; none when there is no journal
// or nothing in it left to take back. What a run or an undo killed in the folder left of ours is
// cleared first where no run holds the folder (journal/run_recovery.h: clearLeftovers): its
// traces, and a last journal kept aside by a run killed before it changed anything, which
// lastRunCanBeUndone and UndoCheck put back too. A step that the journal began but never said was done
// (a run cut off by a crash) is taken only if the folder shows it happened. Throws Failure:
// journalUnusableFailure() for a journal that cannot be used, the OS's for a folder that
// cannot be opened.
std::optional<UndoPlan> planUndo(const std::string& folder);

// Whether planUndo(folder) would find something to take back, looking at the folder only
// until it finds one. Throws as planUndo does.
bool lastRunCanBeUndone(const std::string& folder);

// lastRunCanBeUndone for a window that asks at every rebuild of its lists: the journal is
// read and checked again only when its file has changed since (another file, size,
// modification or change time) or what journalFolderDistrust says of its folder has, and
// what it says is looked up in the folder every time.
// A journal read in the same tick of the file system's clock as its last change is not
// kept, since a change in that tick would leave its times as they were. Planning and taking
// back never use what it keeps: they read the journal afresh.
class UndoCheck {
public:
    bool lastRunCanBeUndone(const std::string& folder);  // throws as planUndo does

private:
    struct Stamp {
        FileIdentity file;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Kept {
        std::string path;  // the journal's
        Stamp stamp;
        std::optional<std::string> distrust;  // what was wrong with its folder then
        std::optional<RunJournalContents> journal;
        std::optional<Failure> refused;
    };
    static std::optional<Stamp> stampOf(const std::string& path);

    std::optional<Kept> kept_;
};

// "Undo the last run: 52 renamed, 3 copied?"
std::string undoQuestion(const UndoPlan& plan);

// What undoStep would do with `step` in the open folder `folder` as it is now: take it back,
// find it back already, or leave it alone and say why. Looks only; changes nothing.
struct StepVerdict {
    enum class Kind { takeBack, alreadyBack, leaveAlone };
    Kind kind;
    std::string why;  // for leaveAlone
};
StepVerdict verdictOnStep(int folder, const UndoStep& step);

}  // namespace korvane
