#include "fs/file_operations.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "core/failure.h"
#include "fs/copy_ahead.h"
#include "fs/copy_temporaries.h"
#include "fs/kept_times.h"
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

int openSubfolder(int parentFd, const std::string& name) {
    if (!isPlainFileName(name)) {
        throw badFileNameFailure();
    }
    // The entry itself, whatever it is (a link is not followed), looked at through its own
    // descriptor, so that what is checked is what is opened.
    const int entry = openat(parentFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) {
        throw Failure::fromErrno(errno);
    }
    struct stat status {};
    int error = 0;
    if (fstat(entry, &status) != 0) {
        error = errno;
    } else if (S_ISLNK(status.st_mode)) {
        error = ELOOP;
    } else if (!S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
    }
    const int fd = error == 0 ? openat(entry, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (error == 0 && fd < 0) {
        error = errno;
    }
    close(entry);
    if (fd < 0) {
        throw Failure::fromErrno(error);
    }
    return fd;
}

FolderHandle::FolderHandle(const std::string& path)
    : path_(path), fd_(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        throw Failure::fromErrno(errno);
    }
    removeAbandonedTemporaries(fd_);
}

FolderHandle::FolderHandle(int parentFd, const std::string& name, std::string path)
    : FolderHandle(std::move(path), openSubfolder(parentFd, name)) {}

FolderHandle::FolderHandle(std::string path, int fd, Sweep sweep) : path_(std::move(path)), fd_(fd) {
    if (fd_ < 0) {
        throw Failure::fromErrno(EBADF);
    }
    if (sweep == Sweep::now) {
        removeAbandonedTemporaries(fd_);
    }
}

int openFolderThatIs(const std::string& path, dev_t device, ino_t inode, const Failure& otherwise) {
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw Failure::fromErrno(errno);
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_dev != device || status.st_ino != inode) {
        close(fd);
        throw otherwise;
    }
    return fd;
}

FolderHandle::~FolderHandle() {
    ahead_.reset();
    close(fd_);
}

void FolderHandle::learnFileSystem() {
    if (fileSystemKnown_) {
        return;
    }
    fileSystemKnown_ = true;
    struct statfs info {};
    if (fstatfs(fd_, &info) != 0) {
        return;  // each way is found by the first file that needs it
    }
    ways_.times = ways_.timesOfCopies = knownTimesOnRename(info.f_type);
    inMemory_ = info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC;
}

void FolderHandle::renameFile(const std::string& from, const std::string& to) {
    learnFileSystem();
    requirePlainNames(from, to);
    if (from == to) {
        requireExisting(fd_, from);
        return;
    }
    withClearNameErrors(fd_, from, to, [&] {
        const std::optional<EntryTimes> times = timesToKeep(fd_, from, ways_.times);
        renameNoReplace(fd_, from, to, ways_.rename);
        keepTimesAfterRename(fd_, to, times, ways_.times);
    });
}

void FolderHandle::copyFile(const std::string& from, const std::string& to) {
    learnFileSystem();
    requirePlainNames(from, to);
    if (from == to) {
        requireExisting(fd_, from);
        return;
    }
    withClearNameErrors(fd_, from, to, [&] {
        if (ahead_) {
            if (std::optional<PreparedCopy> copy = ahead_->take(from, to)) {
                copy->publish(ways_);
                return;
            }
        }
        copyRegularFile(fd_, from, to, ways_);
    });
}

void FolderHandle::expectCopies(const std::vector<std::pair<std::string, std::string>>& copies) {
    learnFileSystem();
    if (inMemory_) {
        // A sync there waits for no disk: each copy costs least made in its own turn, with no
        // threads to hand it over.
        return;
    }
    if (!ahead_) {
        ahead_ = std::make_unique<CopyAhead>(fd_);
    }
    ahead_->expect(copies);
}

}  // namespace korvane
