#pragma once
// Keeping a file's times across a rename where the folder's file system resets them.
//
// fusefat gives a file the time of the rename as its modification time whenever it renames it
// over another entry, which is how a rename without replacing works there (over a reservation):
// every renamed file and every copy (published by renaming its temporary) would lose its date,
// and photos sorted by date would be scrambled. Whether a folder's file system does this is
// found once per folder, by checking the first file renamed there: its times are read before
// the rename and, after it, read again past the kernel's attribute cache (statx with
// AT_STATX_FORCE_SYNC: FUSE keeps the old times cached for a while, and only a remount would show
// the loss otherwise). Where they changed, they are put back, for that file and for every later
// one in the folder without another look; where they were kept, nothing more is done. A copy's
// publishing is found out apart from a rename, by the first copy: smbnetfs keeps a renamed
// file's times but gives a copy the time its temporary was closed, after its times were set.
// The kernel's own local file systems (ext2/3/4, XFS, Btrfs, tmpfs) change no file's times on a
// rename or a link, so their folders are known to keep them without a look: two calls a file
// saved, also on files changed too lately for the look to decide (see `recent`).

#include <sys/stat.h>

#include <optional>
#include <string>

namespace korvane {

// What the folder's file system does to a file's times when it renames it.
enum class TimesOnRename {
    untried,  // no file renamed in the folder yet
    kept,
    reset,  // fusefat
};

struct EntryTimes {
    struct timespec accessed {};
    struct timespec modified {};
};

// What a file system of the type `fileSystemType` (statfs's f_type) is known to do: kept on the
// kernel's local file systems named above, else untried (found by the first file).
TimesOnRename knownTimesOnRename(long fileSystemType);

// The times of the entry `name` (not following a link), to give back after its rename; none
// where the folder is known to keep them (nothing to do then) or the entry cannot be read.
std::optional<EntryTimes> timesToKeep(int folderFd, const std::string& name, TimesOnRename state);

// After the rename of an entry to `to` whose times were `before`: finds out what the folder does
// while it is untried, and where it resets times, puts them back (`given` in their place where
// given): through `fd` when the file is still open (a copy's temporary), else by name. Putting
// them back is done as well as the file system allows: a rename that worked is not failed for a
// date.
void keepTimesAfterRename(int folderFd, const std::string& to, const std::optional<EntryTimes>& before,
                          TimesOnRename& state, int fd = -1, const EntryTimes* given = nullptr);

}  // namespace korvane
