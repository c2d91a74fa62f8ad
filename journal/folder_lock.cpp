#include "journal/folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/failure.h"
#include "journal/journal_store.h"

namespace korvane {
namespace {

// 0 when taken, else the errno of the refusal (EAGAIN or EACCES while another holds it).
int tryLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool heldElsewhere(int error) {
    return error == EAGAIN || error == EACCES;
}

}  // namespace

std::string lockPathFor(const std::string& journal) {
    return journal + ".lock";
}

FolderLock::FolderLock(const std::string& journal, std::chrono::milliseconds wait) {
    makeJournalFolder();
    const std::string path = lockPathFor(journal);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw journalWriteFailure(errno);
    }
    // Polled rather than waited for (F_OFD_SETLKW), so that the wait has an end.
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const int error = tryLock(fd_);
        if (error == 0 || !heldElsewhere(error)) {
            return;  // taken, or a file system that keeps no locks
        }
        if (std::chrono::steady_clock::now() >= until) {
            ::close(fd_);
            fd_ = -1;
            throw folderBusyFailure();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);  // the lock goes with the open file description
    }
}

bool isFolderLockHeld(const std::string& journal) {
    const int fd = ::open(lockPathFor(journal).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

}  // namespace korvane
