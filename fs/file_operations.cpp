#include "fs/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "fs/copy_temporaries.h"
#include "fs/no_replace.h"
#include "fs/safe_copy.h"
#include "fs/volume_limits.h"

namespace korvane {

namespace {

void requirePlainNames(const std::string& from, const std::string& to) {
    if (!isPlainFileName(from) || !isPlainFileName(to)) {
        throw badFileNameFailure();
    }
    // Checked here, not left to the file system: a FUSE driver may not check it (fusefat loses
    // the file on a rename onto a name it refuses).
    if (longerThanAnyFileSystemTakes(to)) {
        throw Failure::fromErrno(ENAMETOOLONG);
    }
}

// Runs `step`; a failure that a driver gives for a name it refuses is reported as such.
template <class Step>
void withClearNameErrors(int folderFd, const std::string& from, const std::string& to, Step step) {
    try {
        step();
    } catch (const Failure& failure) {
        const int clear = clarifiedNameError(folderFd, from, to, failure.number());
        if (clear != failure.number()) {
            throw Failure::fromErrno(clear);
        }
        throw;
    }
}

void requireExisting(int folderFd, const std::string& name) {
    struct stat status {};
    if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        throw Failure::fromErrno(errno);
    }
}

}  // namespace

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

FolderHandle::FolderHandle(const std::string& path)
    : path_(path), fd_(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        throw Failure::fromErrno(errno);
    }
    removeAbandonedTemporaries(fd_);
}

FolderHandle::~FolderHandle() {
    close(fd_);
}

void FolderHandle::renameFile(const std::string& from, const std::string& to) {
    requirePlainNames(from, to);
    if (from == to) {
        requireExisting(fd_, from);
        return;
    }
    withClearNameErrors(fd_, from, to, [&] { renameNoReplace(fd_, from, to, way_); });
}

void FolderHandle::copyFile(const std::string& from, const std::string& to) {
    requirePlainNames(from, to);
    if (from == to) {
        requireExisting(fd_, from);
        return;
    }
    withClearNameErrors(fd_, from, to, [&] { copyRegularFile(fd_, from, to, way_); });
}

}  // namespace korvane
