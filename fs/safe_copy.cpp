#include "fs/safe_copy.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <utility>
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

// Copies at most `limit` bytes of `source` to `target` by read and write, from their current
// offsets; fewer only at the end of `source`. Returns how many.
off_t copyByReadWrite(int source, int target, off_t limit) {
    std::vector<char> buffer(std::size_t{256} * 1024);
    off_t copied = 0;
    while (copied < limit) {
        const auto want =
            static_cast<std::size_t>(std::min<off_t>(limit - copied, static_cast<off_t>(buffer.size())));
        const ssize_t got = read(source, buffer.data(), want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno();
        }
        if (got == 0) {
            break;
        }
        writeAll(target, buffer.data(), static_cast<std::size_t>(got));
        copied += got;
    }
    return copied;
}

constexpr off_t kToTheEnd = std::numeric_limits<off_t>::max();

// Copies at most `limit` bytes by the kernel, from the descriptors' current offsets, going on
// by read and write where the kernel declines. Returns how many (fewer only at the end).
off_t copyByKernel(int source, int target, off_t limit) {
    off_t copied = 0;
    while (copied < limit) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(limit - copied, off_t{1} << 30));
        const ssize_t n = copy_file_range(source, nullptr, target, nullptr, want, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0) {
            // Some file systems answer 0 at once for a file that has content; reading
            // confirms the end (one call for a stretch that really ends here).
            return copied + copyByReadWrite(source, target, limit - copied);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
            // Both offsets stand where the kernel stopped: go on by hand.
            return copied + copyByReadWrite(source, target, limit - copied);
        }
        throw Failure::fromErrno(clarifiedWriteError(target, errno));
    }
    return copied;
}

// Copies the rest of `source` region by region: only what SEEK_DATA finds is written, and a
// hole stays a hole in `target` (a sparse disk image or database file keeps its size on the
// disk, as cp keeps it). A file system that cannot tell holes shows the whole file as data.
// A hole at the end is given by extending `target` to the source's length.
void copySparse(int source, int target) {
    const off_t sourceStart = lseek(source, 0, SEEK_CUR);
    const off_t targetStart = lseek(target, 0, SEEK_CUR);
    if (sourceStart < 0 || targetStart < 0) {
        copyByKernel(source, target, kToTheEnd);
        return;
    }
    off_t at = sourceStart;
    for (;;) {
        const off_t data = lseek(source, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break;  // nothing but a hole from `at` to the end
        }
        if (data < 0) {
            if (lseek(source, at, SEEK_SET) < 0) {
                throwErrno();
            }
            copyByKernel(source, target, kToTheEnd);
            return;
        }
        const off_t hole = lseek(source, data, SEEK_HOLE);
        if (hole < 0 || lseek(source, data, SEEK_SET) < 0 ||
            lseek(target, targetStart + (data - sourceStart), SEEK_SET) < 0) {
            throwErrno();
        }
        const off_t copied = copyByKernel(source, target, hole - data);
        at = data + copied;
        if (copied < hole - data) {
            break;  // the source ended early: it was cut short meanwhile
        }
    }
    struct stat status {};
    if (fstat(source, &status) != 0) {
        throwErrno();
    }
    const off_t end = targetStart + (std::max(status.st_size, at) - sourceStart);
    struct stat made {};
    if (fstat(target, &made) != 0) {
        throwErrno();
    }
    if (made.st_size < end && ftruncate(target, end) != 0) {
        throw Failure::fromErrno(clarifiedWriteError(target, errno));
    }
    if (lseek(target, end, SEEK_SET) < 0) {
        throwErrno();
    }
}

}  // namespace

void copyContent(int source, int target, CopyMethod method) {
    const FileSizeSignalHeld held;
    if (method == CopyMethod::readWrite) {
        copyByReadWrite(source, target, kToTheEnd);
        return;
    }
    copySparse(source, target);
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

bool sameSource(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

PreparedCopy::PreparedCopy(PreparedCopy&& other) noexcept
    : folderFd_(other.folderFd_),
      from_(std::move(other.from_)),
      to_(std::move(other.to_)),
      fd_(std::exchange(other.fd_, -1)),
      temporaryName_(std::move(other.temporaryName_)),
      source_(other.source_),
      copied_(other.copied_) {
    other.temporaryName_.clear();
}

PreparedCopy& PreparedCopy::operator=(PreparedCopy&& other) noexcept {
    if (this != &other) {
        drop();
        folderFd_ = other.folderFd_;
        from_ = std::move(other.from_);
        to_ = std::move(other.to_);
        fd_ = std::exchange(other.fd_, -1);
        temporaryName_ = std::move(other.temporaryName_);
        other.temporaryName_.clear();
        source_ = other.source_;
        copied_ = other.copied_;
    }
    return *this;
}

PreparedCopy::~PreparedCopy() {
    drop();
}

void PreparedCopy::drop() {
    if (fd_ >= 0) {
        close(std::exchange(fd_, -1));
    }
    if (!temporaryName_.empty()) {
        unlinkat(folderFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
}

bool PreparedCopy::sourceUnchanged() const {
    struct stat now {};
    return fstatat(folderFd_, from_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameSource(now, copied_);
}

void PreparedCopy::startWriteback() const {
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void PreparedCopy::sync() const {
    if (fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        throw Failure::fromErrno(clarifiedWriteError(fd_, errno));
    }
}

void PreparedCopy::publish(FolderWays& ways) {
    if (temporaryName_.empty()) {
        publishUnnamed(fd_, folderFd_, to_);
        const int fd = std::exchange(fd_, -1);
        close(fd);
        return;
    }
    // The times the temporary holds, as the file system keeps them (smbnetfs keeps whole seconds
    // of what it was given), to compare with what the rename leaves.
    std::optional<EntryTimes> times;
    struct stat held {};
    if (ways.timesOfCopies != TimesOnRename::kept && fstat(fd_, &held) == 0) {
        times = EntryTimes{held.st_atim, held.st_mtim};
    }
    // The lock belongs to the open file description: a duplicate keeps it while the file is
    // closed (where a network file system reports a failed write) and renamed, and gives the
    // copy its times again where the rename resets them. Where the file system refuses to rename
    // an open file (EBUSY: smbnetfs), every descriptor is closed first, found by the first copy
    // and kept for the folder; a sweep of temporaries by another run in that moment could take
    // the temporary for a killed copy's, and the copy would then fail with ENOENT.
    UniqueFd lock(ways.closeBeforeRename ? -1 : fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    if (!ways.closeBeforeRename && lock.get() < 0) {
        throwErrno();
    }
    UniqueFd own(std::exchange(fd_, -1));
    own.closeChecked();
    try {
        renameNoReplace(folderFd_, temporaryName_, to_, ways.rename);
    } catch (const Failure& failure) {
        if (failure.number() != EBUSY || lock.get() < 0) {
            throw;
        }
        lock.reset();
        renameNoReplace(folderFd_, temporaryName_, to_, ways.rename);
        ways.closeBeforeRename = true;
    }
    temporaryName_.clear();
    const EntryTimes source{source_.st_atim, source_.st_mtim};
    keepTimesAfterRename(folderFd_, to_, times, ways.timesOfCopies, lock.get(), &source);
}

namespace {

// The first steps of a copy: the source looked at and opened, and `to` found free.
CopySource openSource(int folderFd, const std::string& from, const std::string& to) {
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
    return CopySource::open(folderFd, from);
}

}  // namespace

PreparedCopy PreparedCopy::write(int folderFd, const std::string& from, const std::string& to,
                                 const CopySource& source, CopyTemporary temporary) {
    const struct stat status = source.status();
    if (!fileFitsIn(folderFd, static_cast<std::uint64_t>(status.st_size))) {
        throw Failure::fromErrno(EFBIG);
    }

    PreparedCopy copy(folderFd, from, to);
    copy.source_ = status;
    if (temporary == CopyTemporary::unnamed) {
        copy.fd_ = openUnnamedTemporary(folderFd);
    }
    if (copy.fd_ < 0) {
        copy.fd_ = createCopyTemporary(folderFd, copy.temporaryName_);
    }
    copyContent(source.fd(), copy.fd_);
    copyAttributes(copy.fd_, ownCopy(copy.fd_, status, folderFd), folderFd);
    if (fstat(source.fd(), &copy.copied_) != 0) {
        throwErrno();
    }
    return copy;
}

std::optional<PreparedCopy> prepareCopy(int folderFd, const std::string& from, const std::string& to,
                                        CopyTemporary temporary) {
    const CopySource source = openSource(folderFd, from, to);
    if (source.isLink()) {
        return std::nullopt;  // nothing to write ahead: a link is made in its turn
    }
    return PreparedCopy::write(folderFd, from, to, source, temporary);
}

void copyRegularFile(int folderFd, const std::string& from, const std::string& to, FolderWays& ways,
                     CopyTemporary temporary) {
    const CopySource source = openSource(folderFd, from, to);
    if (source.isLink()) {
        copyLink(folderFd, source, to);
        return;
    }
    PreparedCopy copy = PreparedCopy::write(folderFd, from, to, source, temporary);
    copy.sync();
    copy.publish(ways);
}

void copyRegularFile(int folderFd, const std::string& from, const std::string& to, CopyTemporary temporary) {
    FolderWays ways;
    copyRegularFile(folderFd, from, to, ways, temporary);
}

}  // namespace korvane
