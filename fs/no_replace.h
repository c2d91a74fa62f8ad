#pragma once
// Giving a file a new name inside one folder without ever replacing another file.

#include <string>

namespace korvane {

// How a folder's file system renames without replacing. Found by the first rename that works in
// the folder and kept for it from then on (a folder's handle keeps one for a run).
enum class NoReplaceWay {
    untried,
    renameFlag,   // renameat2 with RENAME_NOREPLACE: the local file systems
    link,         // a second name by linkat, then the old name removed: NFS, ntfs-3g
    reservation,  // the new name created exclusively, then renamed over: FAT and exFAT through FUSE
};

// Renames `from` to `to` in the folder `folderFd` the way `way` names; an untried way is found
// (renameat2 first, then links, then a reservation) and recorded once it has worked. Never a
// plain rename() onto a name that is not our own reservation, but for a name that only changes
// the case of its letters where the file system ignores case: no other entry of the folder is
// that name in any case, so it can stand for the file alone. Throws Failure (EEXIST when `to`
// exists, in any case the file system folds; the OS's errno otherwise). Where an earlier rename by
// link stopped between its two steps (`from` and `to` are two names of one file), the rename is
// finished: `from` is removed.
void renameNoReplace(int folderFd, const std::string& from, const std::string& to, NoReplaceWay& way);

// The same with a way found afresh.
void renameNoReplace(int folderFd, const std::string& from, const std::string& to);

// The link fallback: a second name `to` for the file (linkat, which never replaces), then `from`
// removed. If `from` cannot be removed, `to` is removed again and the file keeps its old name.
// Throws Failure with the failing call's errno.
void renameByLink(int folderFd, const std::string& from, const std::string& to);

// The fallback for file systems with neither: `to` is created exclusively (O_CREAT | O_EXCL), so
// that the file system itself refuses a name that exists in any case it folds, then `from` is
// renamed over that empty reservation; if the rename fails, the reservation is removed again
// (only while it is still our empty file). A folder is renamed over an empty folder made
// exclusively (mkdirat), which a rename replaces only while it is still empty.
// What remains is the moment between the reservation's creation and the rename over it: its
// fstat, its close and the rename, three calls to the driver, a fraction of a millisecond on a
// stick (a whole reserved rename takes about 0.3 ms through exfat-fuse in a folder of 1,000
// files). Another program that writes into the empty reservation in that moment (opening the new
// name without O_EXCL, in any case the file system folds) or removes it and puts a file of its
// own there would have that file replaced; it would have to aim at a name that did not exist a
// moment before. A kill in that moment leaves the empty reservation beside the untouched file:
// nothing is lost, and the next run finds the name taken. Throws Failure.
void renameOverReservation(int folderFd, const std::string& from, const std::string& to);

}  // namespace korvane
