#pragma once
// One run in one folder, as the window's Go! and korvane-cli make it: the folder's handle,
// the journal that lets Undo take the run back, the plan that journals its steps ahead, the
// renames and copies, and the end of the run with every failure it met there.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/step_answer.h"
#include "fs/file_operations.h"
#include "journal/journal_records.h"
#include "journal/run_journal.h"
#include "names/folder_listing.h"

namespace korvane {

class JournalSyncer;

// Whether a run keeps a journal, and who syncs it.
struct RunJournaling {
    bool journaled = true;
    // Syncs the journal from a thread of its own (a run through many folders); the run's own
    // journal syncs itself when null. It outlives the run.
    JournalSyncer* syncer = nullptr;
    // With a syncer: the folder's key and journal (journalPlaceOf its path) where the caller
    // found them already, else null.
    const JournalPlace* place = nullptr;
};

class FolderRun {
public:
    // A run in the folder `folder`, already open (see FolderHandle's constructors).
    FolderRun(std::unique_ptr<FolderHandle> folder, RunJournaling journaling = {});
    // Ends the run as finish() does, its failures unsaid: call finish() to hear them.
    ~FolderRun();
    FolderRun(const FolderRun&) = delete;
    FolderRun& operator=(const FolderRun&) = delete;

    FolderHandle& folder() { return *folder_; }
    const std::string& path() const { return folder_->path(); }

    // The steps to come are told ahead, a stretch at a time, so that the journal writes their
    // records a stretch in one write rather than one write a step. Stretches start small, so
    // that the first step waits little, and double up to a bound; a large one is journaled
    // on a thread of the journal's own while the steps before it are made. The size the
    // next stretch should have:
    std::size_t nextStretchSize();
    // Journals ahead `steps` (each a name to a new one, in the order they will be made). A
    // step told ahead and never made (a run aborted) is checked against the folder before
    // Undo believes it; a step made but not told is journaled on its own.
    void plan(JournalAction action, std::vector<std::pair<std::string, std::string>> steps);

    // The file `from` of the folder renamed or copied to `to`, journaled; throws Failure
    // (see FolderHandle and RunJournal), the folder then unchanged by this step.
    void rename(const std::string& from, const std::string& to);
    void copy(const std::string& from, const std::string& to);
    void make(JournalAction action, const std::string& from, const std::string& to) {
        action == JournalAction::copy ? copy(from, to) : rename(from, to);
    }
    // The same, asking `ask` about each failure (askOnFailure): Retry makes the step again,
    // Ignore leaves the file as it is, Abort says that the run is to end.
    template <class Ask>
    StepEnd make(JournalAction action, const std::string& from, const std::string& to, Ask&& ask) {
        return askOnFailure([&] { make(action, from, to); }, ask);
    }

    // Ends the run: the journal's last records written, synced and closed (or handed to the
    // syncer, whose stop() then says). Returns every failure of that end, none when all went
    // well; a run whose journal failed here has made its steps, but Undo may not find them
    // after a crash. No step may follow; a second call returns nothing.
    std::vector<Failure> finish();

private:
    std::unique_ptr<FolderHandle> folder_;
    std::optional<RunJournal> journal_;
    std::size_t stretch_;
};

// Opens `path`, the folder whose names were read as `listed`: the folder's path resolved once,
// as the user named it, and the folder opened checked to be the one listed (when `listed` is
// known). Throws Failure: the OS's when it cannot be opened, folderReplacedFailure() when it is
// another folder now (one moved in under its path, or a link put there). `sweep` as
// FolderHandle takes it, where the folder is known: a caller that reads the folder at the end
// of the run with a listing that removes what killed copies left leaves the sweep to it.
std::unique_ptr<FolderHandle> openListedFolder(const std::string& path, const FolderIdentity& listed,
                                               FolderHandle::Sweep sweep = FolderHandle::Sweep::now);

}  // namespace korvane
