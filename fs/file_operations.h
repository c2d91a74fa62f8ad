#pragma once
// Renaming and copying inside one folder, without ever replacing or half-writing a file.

#include <string>

#include "fs/no_replace.h"

namespace korvane {

// One folder, opened once and used through its handle for every operation, so that
// a folder swapped for a link while a batch runs cannot redirect a file.
class FolderHandle {
public:
    // Opens the folder and removes the temporaries that copies killed before they finished left
    // in it (copy_temporaries.h). Throws Failure when the folder cannot be opened.
    explicit FolderHandle(const std::string& path);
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
    // The way of renaming without replacing is found at the first rename or copy and kept.
    void renameFile(const std::string& from, const std::string& to);
    // Copies a regular file into a temporary in the same folder and publishes it under
    // `to` only when complete, with the source's permissions and modification time.
    // A source that is not a regular file is refused, and one larger than the folder's file
    // system takes (FAT's 4 GiB) fails with EFBIG before anything is written.
    void copyFile(const std::string& from, const std::string& to);

private:
    std::string path_;
    int fd_ = -1;
    NoReplaceWay way_ = NoReplaceWay::untried;
};

// Whether `name` names an entry of the folder itself: not empty, not "." or "..", and
// holding neither "/" nor NUL. The operations above refuse any other name with
// badFileNameFailure(); it is never resolved as a path.
bool isPlainFileName(const std::string& name);

}  // namespace korvane
