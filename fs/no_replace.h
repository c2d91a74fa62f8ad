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
// exists, in any case the file system folds, also when `from` and `to` are two names of one file;
// the OS's errno otherwise). A rename that may leave a trace behind if killed in its middle tells
// the thread's RenameTraces first (rename_traces.h).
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
// The reservation is held open until the rename; if it is then no longer empty or no longer the
// file made (another program wrote to it, or put a file of its own there), the rename is not
// made: it fails with reservationTakenFailure and both files stay. The moment that remains is
// described in the .cpp. A kill between the reservation and the rename leaves the empty
// reservation beside the untouched file; the journal, told before the reservation is made,
// lets the next run remove it. Throws Failure.
void renameOverReservation(int folderFd, const std::string& from, const std::string& to);

}  // namespace korvane
