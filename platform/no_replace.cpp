/*
 * Gives a file another name and leaves the refusal of a taken one to the kernel, so no separate
 * check can be overtaken by a file that appears in between.
 */
#include "platform/no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"

namespace korvane {

void renameNoReplace(int folderFd, const std::string& from, const std::string& to) {
    if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    const int error = errno;
    // NFS and some FUSE file systems do not know the flag.
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
        renameByLink(folderFd, from, to);
        return;
    }
    throw Failure::fromErrno(error);
}

void renameByLink(int folderFd, const std::string& from, const std::string& to) {
    if (linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) != 0) {
        throw Failure::fromErrno(errno);
    }
    if (unlinkat(folderFd, from.c_str(), 0) != 0) {
        // Saved before the undo, whose own unlinkat may overwrite errno; the caller must learn why
        // removing the old name failed.
        const int error = errno;
        unlinkat(folderFd, to.c_str(), 0);
        throw Failure::fromErrno(error);
    }
}

}  // namespace korvane
