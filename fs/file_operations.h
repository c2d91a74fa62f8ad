#pragma once
// Renaming and copying inside one folder, without ever replacing or half-writing a file.

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "fs/folder_ways.h"

namespace korvane {

class CopyAhead;

// One folder, opened once and used through its handle for every operation, so that
// a folder swapped for a link while a batch runs cannot redirect a file.
class FolderHandle {
public:
    // Opens the folder and removes the temporaries that copies killed before they finished left
    // in it (copy_temporaries.h). Throws Failure when the folder cannot be opened. The path is
    // resolved as given, links included: it is the folder the user named.
    explicit FolderHandle(const std::string& path);
    // Opens the entry `name` of the open folder `parentFd` (O_NOFOLLOW | O_DIRECTORY): a link
    // there, or anything but a folder, is refused (ELOOP, ENOTDIR), so that a sub-folder
    // swapped for a link can never lead the run elsewhere. `path` is how the folder is known
    // (its journal's key, the paths printed). Sweeps temporaries as above.
    FolderHandle(int parentFd, const std::string& name, std::string path);
    // Takes over `fd`, an open folder known as `path` (closed by the handle, also when the
    // constructor throws). Sweeps temporaries as above, unless `sweep` leaves that to the
    // listing that the caller makes of the folder next (listFolder's LeftTemporaries::remove),
    // so that the folder is read once, not twice.
    enum class Sweep { now, byListing };
    FolderHandle(std::string path, int fd, Sweep sweep = Sweep::now);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const std::string& path() const { return path_; }
    // The open folder, for reading its entries' status (fstatat) beside the operations.
    int fd() const { return fd_; }

    // Each throws Failure (errno and strerror's text, or the program's own failure):
    // - a name that is empty, ".", "..", or holds "/" or NUL is refused;
    // - an existing `to` is never replaced (EEXIST);
    // - `from` == `to` succeeds without touching the file (it must exist);
    // - a new name longer than any file system takes fails with ENAMETOOLONG, and one that the
    //   folder's file system refuses (":" or "?" on FAT or exFAT) with EINVAL, the file untouched.
    // The way of renaming without replacing is found at the first rename or copy and kept, and
    // so is whether the folder's file system resets a file's times on rename: where it does, the
    // times are given back after it (kept_times.h).
    void renameFile(const std::string& from, const std::string& to);
    // Copies a regular file into a temporary in the same folder and publishes it under
    // `to` only when complete and on the disk, with the source's permissions, group and modification time;
    // a link is copied as a link, never followed. Any other source is refused, and one
    // larger than the folder's file system takes (FAT's 4 GiB) fails with EFBIG before
    // anything is written.
    void copyFile(const std::string& from, const std::string& to);
    // The copies (from, to) that the next calls of copyFile will ask for, in order: they are
    // made ahead and their syncs grouped (copy_ahead.h), each still published only in its own
    // call, which fails as it would have. A copy asked for out of this order is made in its turn.
    void expectCopies(const std::vector<std::pair<std::string, std::string>>& copies);

private:
    // What the folder's file system is known to do without a file to tell (kept_times.h), and
    // whether it keeps its files in memory alone (tmpfs, ramfs), learnt at the first step.
    void learnFileSystem();

    std::string path_;
    int fd_ = -1;
    FolderWays ways_;
    bool fileSystemKnown_ = false;
    bool inMemory_ = false;
    std::unique_ptr<CopyAhead> ahead_;
};

// Whether `name` names an entry of the folder itself: not empty, not "." or "..", and
// holding neither "/" nor NUL. The operations above refuse any other name with
// badFileNameFailure(); it is never resolved as a path.
bool isPlainFileName(const std::string& name);

// Opens the entry `name` of the open folder `parentFd` as a folder to read, never through a
// link (O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC). Throws Failure: ELOOP for a link,
// ENOTDIR for anything else that is not a folder, badFileNameFailure() for a name that is not
// plain.
int openSubfolder(int parentFd, const std::string& name);

// Opens the folder `path` (O_PATH | O_DIRECTORY, the path resolved once, as given) and checks
// that it is the folder of device `device` and inode `inode`, for a handle to take over
// (FolderHandle(path, fd)) only once it is known to be that folder. Throws Failure: the OS's
// when it cannot be opened, `otherwise` when it is another folder.
int openFolderThatIs(const std::string& path, dev_t device, ino_t inode, const Failure& otherwise);

}  // namespace korvane
