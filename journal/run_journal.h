#pragma once
// The journal of the last run in a folder: every rename and copy that a run makes, written as
// it happens, so that the run can be taken back after a crash or a restart (the records are
// described in journal_records.h). Against a crash of the whole system the journal is synced
// (fdatasync) before a step at least every kMostUnsyncedTime, or before every step with
// SyncEach::step, or by a JournalSyncer at least that often.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "journal/folder_lock.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"
#include "journal/journal_syncer.h"

namespace korvane {

class FolderHandle;

enum class SyncEach { stretch, step };

// Whether a large plan may be journaled on a thread of the journal's own (see RunJournal::plan).
enum class JournalAhead { whenLarge, never };

// The journal that one run writes, started at its first step: a new run's journal replaces
// the last one of the folder. Each step goes through the folder's handle.
//
// A run that ends having changed nothing (every step failed, or no step was made) leaves the
// folder's last journal as it was, or no journal where there was none, so that Undo still
// takes back the run before it: the last journal is kept under a side name beside it while
// the run goes on, and put back when the journal ends. The new journal takes the last one's
// place only as the first step is about to touch a file: a run killed before that leaves the
// last journal in place, and one killed after it leaves its own, with the last one aside, which
// the next run in the folder puts back if the killed run changed nothing (run_recovery.h).
//
// A journal holds the folder's lock (folder_lock.h) from its making to its end, and first clears
// what a killed run or undo left in the folder (run_recovery.h). The steps' renames record the
// traces a kill in their middle would leave (a second name, a reservation), synced, before
// making them.
class RunJournal {
public:
    // Throws Failure: folderBusyFailure when another run or undo works in the folder, and does
    // not end within kFolderLockWait; journalWriteFailure when the lock cannot be made.
    explicit RunJournal(FolderHandle& folder, SyncEach sync = SyncEach::stretch);
    // A journal that `syncer` keeps synced: no step waits for a sync. The syncer outlives it.
    // `place`, where given, is journalPlaceOf the folder's path, found already.
    RunJournal(FolderHandle& folder, JournalSyncer& syncer, std::optional<JournalPlace> place = std::nullopt);
    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    // FolderHandle::renameFile and copyFile, journaled: the B record is written (and synced
    // as SyncEach says) before the file is touched, the F record before a failed call returns,
    // the D record before the call returns when nothing was planned (see plan).
    // Throws the operation's Failure, or a Failure when the journal cannot be written (the
    // file is then not touched).
    void renameFile(const std::string& from, const std::string& to);
    void copyFile(const std::string& from, const std::string& to);

    // Journals ahead the steps a run is about to make, in the order it will make them (each
    // `action` of a name to a new one): their B records are written together, in one write
    // and at most one sync, rather than a write a step. A large plan is journaled on a thread
    // of the journal's own while the run makes the steps planned before it. Each step is then
    // made by renameFile or copyFile as usual, which waits until its B record is written; the
    // look at the file a copy made and its D record are written later, a block at a time (a
    // renamed file is the one its B record names, and is not looked at again). A
    // planned step never made has no D or F record, like a step a crash cut off: it is
    // checked against the folder before it is believed. A step whose source cannot be read,
    // a copy whose new name is taken already, or a step whose plan could not be written, is
    // left out: its call journals it on its own and fails as it would. With
    // JournalAhead::never the plan is journaled before plan returns, on the caller's thread,
    // whatever its size.
    void plan(JournalAction action, std::vector<std::pair<std::string, std::string>> steps,
              JournalAhead ahead = JournalAhead::whenLarge);

    // Whether the run has written anything (it then has a journal).
    bool started() const;

    // Ends the journal, as the destructor would: the plans not yet journaled are dropped, the
    // made steps recorded, the folder's last journal kept or put back, and the journal synced
    // and closed (with a syncer, handed to it). Returns the errno of its last sync or close
    // when either failed, else 0 (with a syncer, JournalSyncer::stop says). No step may
    // follow; a second call returns 0.
    int finish();

private:
    struct Planned {
        std::string from;
        std::string to;
        JournalAction action;
        int number;
        FileIdentity source;
        std::uint64_t nextSame = 0;  // the order of the next planned step of the same key, or 0
    };
    // A planned step as it is looked up: its action and names, viewed in the oldest planned step
    // that has them (a deque's elements stay in place while steps are added and dropped at its
    // ends).
    struct PlannedKey {
        JournalAction action;
        std::string_view from;
        std::string_view to;
        friend bool operator==(const PlannedKey&, const PlannedKey&) = default;
    };
    struct PlannedKeyHash {
        std::size_t operator()(const PlannedKey& key) const noexcept;
    };
    // The first and last planned steps of a key, by their order (planned_.front() is plannedFront_).
    struct SameSteps {
        std::uint64_t first;
        std::uint64_t last;
    };
    struct Stretch {
        JournalAction action;
        std::vector<std::pair<std::string, std::string>> steps;
    };

    void step(JournalAction action, const std::string& from, const std::string& to);
    void addPlanned(Planned&& step);
    void index(std::uint64_t order, const Planned& step);
    void dropFirstPlanned();
    bool takePlanned(JournalAction action, const std::string& from, const std::string& to, int& number,
                     FileIdentity& source);
    void takeArrived();
    class Traces;
    void start();
    bool goOnWith(const std::string& path);
    void publish();
    void endKept();
    void syncIfDue();
    void journalStretch(std::unique_lock<std::mutex>& lock, Stretch& stretch);
    void recordMade(std::unique_lock<std::mutex>& lock, std::vector<MadeStep>& made);
    void handOverMade();
    void journalAhead();

    FolderHandle& folder_;
    SyncEach sync_;
    JournalSyncer* syncer_ = nullptr;
    JournalPlace place_;    // the folder's key and journal, found once as the journal is made
    FolderLock lock_;       // held from the journal's making to its end
    bool keptLeft_ = true;  // the last journal's side file may be there (see recoverLastRun)
    std::optional<RunJournalContents> killed_;  // the journal of a run killed here, to go on with

    // Guards what follows and every write to the journal: the steps' own thread and the
    // thread that journals ahead both write.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int fd_ = -1;
    int steps_ = 0;
    std::chrono::steady_clock::time_point lastSync_;
    std::deque<Stretch> toJournal_;  // plans waiting for the thread
    bool journaling_ = false;        // the thread is journaling a plan
    // Journaled steps not yet taken over by the steps' thread, in order: a plan's steps are
    // handed over together, so that a step made in its planned order takes no lock.
    std::vector<Planned> arrived_;
    std::vector<MadeStep> toLookAt_;  // made planned steps handed over for their D records
    bool stopping_ = false;
    bool finished_ = false;
    std::thread ahead_;

    // The steps' thread's alone: the journaled steps taken over from arrived_, not yet made.
    std::deque<Planned> planned_;     // in order
    std::uint64_t plannedFront_ = 1;  // the order of planned_.front(); orders start at 1
    // The planned steps by key, made at the first step that is not the oldest planned one, and
    // kept until none is planned: a run that makes its steps in their planned order needs none.
    std::unordered_map<PlannedKey, SameSteps, PlannedKeyHash> plannedByKey_;
    bool indexed_ = false;

    std::vector<MadeStep> made_;  // the steps' thread's alone: made planned steps not yet handed over
    // The steps' thread's alone: whether a step may have changed a file (one that failed
    // with a Failure made nothing).
    bool changedFiles_ = false;

    // Whether the folder's files are told by content, not inode (file_fingerprint.h).
    bool byContent_ = false;

    // Set as the journal starts (under the lock, by whichever thread starts it), read as it ends.
    std::string path_;        // the journal's, once started
    std::string temporary_;   // its temporary name until it is put in place
    bool published_ = false;  // put in place: a step was about to change a file
    bool noLast_ = false;     // the folder had no journal before this run's
    std::string kept_;        // the last journal's side name while it is kept, else empty
    FileIdentity keptFile_;   // its device and inode
};

}  // namespace korvane
