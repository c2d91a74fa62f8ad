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
// and the folder of the journals when one was put in place, so the run never waits for the
// disk and a system crash still loses at most the records of about that last stretch. A
// journal handed to it is closed by it, once synced after its last record; it also looks at
// the files the last steps of an ended journal made, writes their D records, and removes the
// journals that new ones replaced (or that a run kept aside and no longer needs), all off the
// run's own thread.
class JournalSyncer {
public:
    JournalSyncer();
    // Stops, as stop() does.
    ~JournalSyncer();
    JournalSyncer(const JournalSyncer&) = delete;
    JournalSyncer& operator=(const JournalSyncer&) = delete;

    // Syncs what is left, closes every journal handed to it and ends its thread; call it once
    // every journal handed to it has ended. Returns the errno of the first sync that failed,
    // in any pass, the last included, else 0: a run whose journals are not all on the disk
    // cannot be sure to be taken back after a system crash, and must say so.
    int stop();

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

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Journal> journals_;
    std::vector<std::string> replaced_;
    std::vector<std::pair<std::string, FileIdentity>> kept_;
    bool folderChanged_ = false;
    bool stopping_ = false;
    int error_ = 0;
    std::string folder_;  // the journals' folder
    JournalFolderPass folderPass_;  // the run's folders check and read the journals' folder once
    std::thread thread_;
};

}  // namespace korvane
