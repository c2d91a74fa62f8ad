#pragma once
// The named temporaries that copies write into where a file system has no O_TMPFILE (FAT, exFAT,
// NTFS through FUSE): made so that one a killed copy left behind can be found and proved abandoned,
// and removed when its folder is next read for a run.
//
// A temporary is ".korvane-", 12 lowercase letters or digits, ".tmp", and its copy holds an
// open-file-description lock on it for as long as it runs. The kernel drops the lock when the copy
// ends in any way, a kill included; so a temporary of that name that no one holds locked is
// abandoned. (Two copies running in one folder: one that finds the other's temporary in the moment
// between its creation and its lock is refused that name and takes another; one that finds it just
// after the check fails with ENOENT when it publishes, and the file is untouched.)

#include <string>
#include <string_view>

namespace korvane {

// Whether `name` has the form of a copy's temporary.
bool isCopyTemporaryName(std::string_view name);

// Creates a new temporary in the folder, exclusively, and locks it. Returns its descriptor, open
// for writing (the lock lasts while it or a duplicate of it is open), and sets `name`. Throws
// Failure.
int createCopyTemporary(int folderFd, std::string& name);

// Removes the temporary `name` from the folder if no running copy holds it; leaves it, quietly,
// where it is held or cannot be removed.
void removeIfAbandoned(int folderFd, const char* name);

// Removes from the folder every temporary that no running copy holds. Quiet: what cannot be read
// or removed stays.
void removeAbandonedTemporaries(int folderFd);

}  // namespace korvane
