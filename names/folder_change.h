#pragma once
// Whether a folder's entries may have changed since it was looked at, told by its times alone,
// so that a listing read before a long wait (a tree run treats a folder's sub-folders before its
// own files) can be used after it without reading the folder again.

#include <sys/stat.h>

#include <ctime>

namespace korvane {

// A look at an open folder: its times, and the clock when it was looked at.
struct FolderLook {
    struct stat status {};
    struct timespec at {};
    bool trusted = false;  // the folder's file system keeps its times as entries change
};

// Looks at the open folder `folderFd` (whose status is `status`, taken just now). Its times
// are trusted only on the local file systems that set a folder's change and modification
// times, to the clock's tick, with every entry added, removed or renamed (ext4, XFS, Btrfs,
// tmpfs); a FUSE or network file system may keep them from its server, late or not at all.
FolderLook lookAtFolder(int folderFd, const struct stat& status);

// Whether the folder `folderFd` certainly holds the same entries as at `look`: its times are
// trusted and unchanged, and they were older than the clock's tick at the look (an entry
// changed within the tick of the look's last change could leave them as they were). False
// whenever that cannot be told: the folder is then to be read again.
bool unchangedSince(int folderFd, const FolderLook& look);

}  // namespace korvane
