#pragma once
// One run or undo in a folder at a time: each holds an open-file-description lock on a lock file
// beside the folder's journal for its whole length, so that two of them (the window and
// korvane-cli, two korvane-cli, Undo during a run) never swap, keep aside or remove each other's
// journals. The lock file stays once made (removing it could let two runs hold two locks).

#include <chrono>
#include <string>

namespace korvane {

// How long a second run in a folder waits for the first to end before it fails.
inline constexpr std::chrono::milliseconds kFolderLockWait{2000};

// "<journal>.lock": the lock file of the folder whose journal is `journal`.
std::string lockPathFor(const std::string& journal);

class FolderLock {
public:
    // Takes the lock of the journal `journal` (journalPathFor of the folder), making the
    // journals' folder where it is missing; waits up to `wait` for a run that holds it. Throws
    // folderBusyFailure when that run still holds it then, journalWriteFailure when the lock file
    // cannot be made. Where the journals' file system keeps no locks, the run goes on unlocked.
    explicit FolderLock(const std::string& journal, std::chrono::milliseconds wait = kFolderLockWait);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Whether a run or undo holds the lock of the journal `journal` now (this process's own
// included). False where there is no lock file or no locks are kept.
bool isFolderLockHeld(const std::string& journal);

}  // namespace korvane
