#include "fs/safe_copy.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/failure.h"
#include "fs/copy_source.h"
#include "fs/copy_temporaries.h"
#include "fs/no_replace.h"
#include "fs/volume_limits.h"

namespace korvane {

namespace {

[[noreturn]] void throwErrno() {
    throw Failure::fromErrno(errno);
}

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }
    // Closes and reports close()'s own failure (a network file system may report a
    // failed write only here).
    void closeChecked() {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR) {
            throwErrno();
        }
    }

private:
    int fd_;
};

// While alive, a write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG instead
// of ending the program by SIGXFSZ: the signal is blocked in this thread, and one that
// arrived meanwhile is taken before the old mask returns.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &only, &previous_);
    }
    ~FileSizeSignalHeld() {
        if (sigismember(&previous_, SIGXFSZ) == 0) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGXFSZ) == 1) {
                sigset_t only;
                sigemptyset(&only);
                sigaddset(&only, SIGXFSZ);
                const timespec now{0, 0};
                sigtimedwait(&only, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t previous_{};
};

void refuseIfNotRegular(const struct stat& status) {
    if (!S_ISREG(status.st_mode)) {
        throw notRegularFileFailure();
    }
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure::fromErrno(clarifiedWriteError(fd, errno));
        }
        if (written == 0) {
            throw Failure::fromErrno(ENOSPC);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void copyByReadWrite(int source, int target) {
    std::vector<char> buffer(std::size_t{256} * 1024);
    for (;;) {
        const ssize_t got = read(source, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno();
        }
        if (got == 0) {
            return;
        }
        writeAll(target, buffer.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace

void copyContent(int source, int target, CopyMethod method) {
    const FileSizeSignalHeld held;
    if (method == CopyMethod::readWrite) {
        copyByReadWrite(source, target);
        return;
    }
    bool copiedAny = false;
    for (;;) {
        const ssize_t copied = copy_file_range(source, nullptr, target, nullptr, 1 << 30, 0);
        if (copied > 0) {
            copiedAny = true;
            continue;
        }
        if (copied == 0) {
            // Some file systems answer 0 at once for a file that has content; reading
            // confirms the end (one call for a file that is really empty).
            if (!copiedAny) {
                copyByReadWrite(source, target);
            }
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
            // Both offsets stand where the kernel stopped: go on by hand.
            copyByReadWrite(source, target);
            return;
        }
        throw Failure::fromErrno(clarifiedWriteError(target, errno));
    }
}

namespace {

// A refused fchmod or futimens is no failure where the file system keeps no such thing: it
// has no such call (ENOSYS, EOPNOTSUPP: fusefat), or refuses every change (EPERM on FAT and exFAT
// through the kernel).
bool attributesNotKept(int error, int folderFd) {
    return error == ENOSYS || error == EOPNOTSUPP || (error == EPERM && keepsNoPermissions(folderFd));
}

void copyAttributes(int target, const struct stat& source, int folderFd) {
    if (fchmod(target, source.st_mode & 0777) != 0 && !attributesNotKept(errno, folderFd)) {
        throwErrno();
    }
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (futimens(target, times) != 0 && !attributesNotKept(errno, folderFd)) {
        throwErrno();
    }
}

// A named temporary (copy_temporaries.h), held locked while the copy runs and removed again
// unless published.
class NamedTemporary {
public:
    explicit NamedTemporary(int folderFd) : folderFd_(folderFd), fd_(createCopyTemporary(folderFd, name_)) {}
    ~NamedTemporary() {
        fd_.reset();
        if (!name_.empty()) {
            unlinkat(folderFd_, name_.c_str(), 0);
        }
    }
    NamedTemporary(const NamedTemporary&) = delete;
    NamedTemporary& operator=(const NamedTemporary&) = delete;

    int fd() const { return fd_.get(); }

    void publish(const std::string& to, NoReplaceWay& way) {
        // The lock belongs to the open file description: a duplicate keeps it while the file is
        // closed (where a network file system reports a failed write) and renamed.
        const UniqueFd lock(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
        if (lock.get() < 0) {
            throwErrno();
        }
        fd_.closeChecked();
        renameNoReplace(folderFd_, name_, to, way);
        name_.clear();
    }

private:
    int folderFd_;
    std::string name_;
    UniqueFd fd_;
};

// An O_TMPFILE: nameless until linked, so nothing is left behind whatever happens.
// Returns -1 where the file system offers none.
int openUnnamedTemporary(int folderFd) {
    const int fd = openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        return -1;
    }
    throwErrno();
}

void publishUnnamed(int fd, int folderFd, const std::string& to) {
    if (linkat(fd, "", folderFd, to.c_str(), AT_EMPTY_PATH) == 0) {
        return;
    }
    // Before Linux 6.10, without CAP_DAC_READ_SEARCH an empty path is refused with
    // ENOENT; the file's entry under /proc/self/fd links the same file for anyone.
    if (errno != ENOENT) {
        throwErrno();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folderFd, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        throwErrno();
    }
}

}  // namespace

void copyRegularFile(int folderFd, const std::string& from, const std::string& to, NoReplaceWay& way,
                     CopyTemporary temporary) {
    struct stat status {};
    if (fstatat(folderFd, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        throwErrno();
    }
    if (!S_ISLNK(status.st_mode)) {
        refuseIfNotRegular(status);
    }

    // Fail early, before any copying, when the name is taken or cannot be used;
    // the final link still refuses to replace a file that appears meanwhile.
    struct stat existing {};
    if (fstatat(folderFd, to.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        throw Failure::fromErrno(EEXIST);
    }
    if (errno != ENOENT) {
        throwErrno();
    }

    // Looked at and opened in one step, never through a link (copy_source.h).
    const CopySource source = CopySource::open(folderFd, from);
    if (source.isLink()) {
        copyLink(folderFd, source, to);
        return;
    }
    status = source.status();
    if (!fileFitsIn(folderFd, static_cast<std::uint64_t>(status.st_size))) {
        throw Failure::fromErrno(EFBIG);
    }

    if (temporary == CopyTemporary::unnamed) {
        UniqueFd target(openUnnamedTemporary(folderFd));
        if (target.get() >= 0) {
            copyContent(source.fd(), target.get());
            copyAttributes(target.get(), ownCopy(target.get(), status, folderFd), folderFd);
            publishUnnamed(target.get(), folderFd, to);
            return;
        }
    }
    NamedTemporary target(folderFd);
    copyContent(source.fd(), target.fd());
    copyAttributes(target.fd(), ownCopy(target.fd(), status, folderFd), folderFd);
    target.publish(to, way);
}

void copyRegularFile(int folderFd, const std::string& from, const std::string& to, CopyTemporary temporary) {
    NoReplaceWay way = NoReplaceWay::untried;
    copyRegularFile(folderFd, from, to, way, temporary);
}

}  // namespace korvane
