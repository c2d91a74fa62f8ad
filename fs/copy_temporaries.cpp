#include "fs/copy_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>

#include "core/failure.h"

namespace korvane {

namespace {

constexpr std::string_view kPrefix = ".korvane-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomLength = 12;
constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// Takes a write lock on the whole file for the open file description; false where another
// description holds one (or the file system keeps no locks).
bool lockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool isCopyTemporaryName(std::string_view name) {
    if (name.size() != kPrefix.size() + kRandomLength + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix)) {
        return false;
    }
    for (const char c : name.substr(kPrefix.size(), kRandomLength)) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

int createCopyTemporary(int folderFd, std::string& name) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate(kPrefix);
        for (std::size_t i = 0; i < kRandomLength; ++i) {
            candidate.push_back(kDigits[random() % (sizeof(kDigits) - 1)]);
        }
        candidate += kSuffix;
        const int fd =
            openat(folderFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw Failure::fromErrno(errno);
        }
        // Until the lock is taken the new file looks abandoned: if another program's clean-up
        // removed it meanwhile, the name no longer leads to it, and another is taken.
        const bool locked = lockWhole(fd);
        const bool heldElsewhere = !locked && (errno == EAGAIN || errno == EACCES);
        struct stat mine {};
        struct stat named {};
        if (fstat(fd, &mine) == 0 && fstatat(folderFd, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(mine, named) && !heldElsewhere) {
            name = std::move(candidate);
            return fd;
        }
        close(fd);
    }
    throw Failure::fromErrno(EEXIST);
}

void removeIfAbandoned(int folderFd, const char* name) {
    const int fd = openat(folderFd, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat opened {};
    const bool abandoned = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockWhole(fd);
    // Closed before the name goes: FUSE would keep an open file's name as a hidden one until it
    // is closed. No copy takes up a temporary it did not create, so the one just proved abandoned
    // stays so.
    close(fd);
    struct stat named {};
    if (abandoned && fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named)) {
        unlinkat(folderFd, name, 0);
    }
}

void removeAbandonedTemporaries(int folderFd) {
    const int readable = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0) {
        return;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(readable), closedir);
    if (!dir) {
        close(readable);
        return;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (isCopyTemporaryName(entry->d_name)) {
            removeIfAbandoned(folderFd, entry->d_name);
        }
    }
}

}  // namespace korvane
