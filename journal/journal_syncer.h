#pragma once
// Syncing the journals of a run from a thread of their own.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "journal/journal_records.h"
#include "journal/journal_store.h"

namespace korvane {

// How long the steps of a run may go unsynced: a system crash can lose at most the records
// of the steps of this last stretch (the files keep their new names). A sync per step costs
// about as much as the rename itself; see bench_batch.
inline constexpr std::chrono::milliseconds kMostUnsyncedTime{50};

// Keeps the journals of a run that goes through many folders, one journal each, synced from a
// thread of its own: every kMostUnsyncedTime it syncs each journal written since its last pass,
// from several threads at once so that they share the file system's commits, and the folder of
// the journals, once, when one was put in place, so the run never waits for the disk and a
// system crash still loses at most the records of about that last stretch. A journal handed to
// it is closed by it, once synced after its last record; it also looks at the files the last
// steps of an ended journal made, writes their D records, and removes the journals that new
// ones replaced (or that a run kept aside and no longer needs), all off the run's own thread.
//
// It also keeps synced the records that name the run's journals as they come (a tree run's,
// batch/tree_record.h), each pass syncing them before any journal: a line written before a
// journal was handed over is on the disk before that journal is known synced, so that no
// journal is synced ahead of the record line that names it.
class JournalSyncer {
public:
    JournalSyncer();
    // Stops, as stop() does.
    ~JournalSyncer();
    JournalSyncer(const JournalSyncer&) = delete;
    JournalSyncer& operator=(const JournalSyncer&) = delete;

    // Syncs what is left, closes every journal and record handed to it and ends its thread;
    // call it once every journal handed to it has ended. Returns the errno of the first sync
    // that failed, of a journal or a record, in any pass, the last included, else 0: a run
    // whose journals are not all on the disk cannot be sure to be taken back after a system
    // crash, and must say so.
    int stop();

    // A record open for appending at `fd`, written by its owner as the run goes and synced
    // first in every pass from now on; the journals' folder, where it lives, is synced at the
    // next pass. A record whose sync fails is said by stop(), but fails no step: each journal
    // still takes its own folder's run back.
    void addRecord(int fd);
    // Its owner is done writing it: it is synced once more and closed, by the next pass (at
    // once when the syncer has stopped already, a failure then said by stop() called again).
    void releaseRecord(int fd);

private:
    friend class RunJournal;
    struct Journal {
        int fd;
        bool ended = false;
        int folderFd = -1;           // the run's folder, where the made files are looked at
        std::vector<MadeStep> made;  // steps whose D records are left to the syncer
    };

    // A journal just put in place; `replaced`, when not empty, holds the last one, to remove.
    void add(int fd, std::string replaced);
    // The run kept the last journal under `path` and changed something: it goes, if it is
    // still that file (`file`'s device and inode).
    void removeKept(std::string path, FileIdentity file);
    // A journal was put back or removed: the journals' folder is synced at the next pass.
    void folderChanged();
    // Its steps are all made: the files of `made` are looked at in `folderFd` and their D
    // records written, then the journal is synced once more and closed, with `folderFd`.
    void release(int fd, int folderFd, std::vector<MadeStep> made);
    int error() const;  // the error of the first sync that failed, else 0
    void pass();
    void work();

    struct Record {
        int fd;
        bool released = false;
    };

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Journal> journals_;
    std::vector<Record> records_;
    std::vector<std::string> replaced_;
    std::vector<std::pair<std::string, FileIdentity>> kept_;
    bool folderChanged_ = false;
    bool stopping_ = false;
    bool stopped_ = false;          // the last pass is over: nothing handed over now is synced by it
    int error_ = 0;                 // the first failed sync of a journal: the steps to come fail
    int recordError_ = 0;           // the first failed sync of a record
    std::string folder_;            // the journals' folder
    JournalFolderPass folderPass_;  // the run's folders check and read the journals' folder once
    std::thread thread_;
};

}  // namespace korvane
