#include "fs/copy_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "fs/volume_limits.h"

namespace korvane {
namespace {

// The text of the link `name`, when `name` is still the link `status` says.
bool readLink(int folderFd, const std::string& name, const struct stat& status, std::string& text) {
    // A link's size is its text's length on most file systems, but not all (0 on some):
    // the buffer grows until the text fits.
    std::vector<char> buffer(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    for (;;) {
        const ssize_t got = ::readlinkat(folderFd, name.c_str(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINVAL || errno == ENOENT) {
                return false;  // no longer a link
            }
            throw Failure::fromErrno(errno);
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(got));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // The same link still: not one made anew with another text in between.
    struct stat after {};
    return ::fstatat(folderFd, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(after.st_mode) &&
           after.st_dev == status.st_dev && after.st_ino == status.st_ino;
}

// A refused chown is no failure where it is not the user's to give, or the file system keeps
// no owners (FAT and exFAT through the kernel, FUSE drivers without the call).
bool ownerNotGiven(int error) {
    return error == EPERM || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

CopySource CopySource::open(int folderFd, const std::string& name) {
    constexpr int kLooks = 4;
    for (int look = 0; look < kLooks; ++look) {
        CopySource source;
        // O_NONBLOCK: should the name have become a pipe since, opening it must not wait.
        source.fd_ =
            ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (source.fd_ >= 0) {
            if (::fstat(source.fd_, &source.status_) != 0) {
                throw Failure::fromErrno(errno);
            }
            if (!S_ISREG(source.status_.st_mode)) {
                throw notRegularFileFailure();
            }
            return source;
        }
        if (errno != ELOOP) {
            throw Failure::fromErrno(errno);
        }
        // O_NOFOLLOW refuses a link with ELOOP: it is copied as a link.
        if (::fstatat(folderFd, name.c_str(), &source.status_, AT_SYMLINK_NOFOLLOW) != 0) {
            throw Failure::fromErrno(errno);
        }
        if (S_ISLNK(source.status_.st_mode) && readLink(folderFd, name, source.status_, source.linkText_)) {
            return source;
        }
        // Swapped back in between: looked at again.
    }
    throw Failure::fromErrno(EAGAIN);
}

CopySource::CopySource(CopySource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), status_(other.status_), linkText_(std::move(other.linkText_)) {}

CopySource::~CopySource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void copyLink(int folderFd, const CopySource& link, const std::string& to) {
    // symlinkat never replaces: an existing `to` is EEXIST, whatever it is.
    if (::symlinkat(link.linkText().c_str(), folderFd, to.c_str()) != 0) {
        throw Failure::fromErrno(errno);
    }
    // The new link's owner is given through a descriptor of that very link: the name may be
    // another entry by now in a folder that others can change, and a chown by name would then
    // give away whatever they put there. A chown of a link never touches what it leads to.
    const int fd = ::openat(folderFd, to.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;  // gone again: nothing of the source's is under the name
    }
    struct stat made {};
    if (::fstat(fd, &made) == 0 && S_ISLNK(made.st_mode)) {
        const uid_t owner = ::geteuid() == 0 ? link.status().st_uid : static_cast<uid_t>(-1);
        if ((owner != made.st_uid && owner != static_cast<uid_t>(-1)) ||
            link.status().st_gid != made.st_gid) {
            ::fchownat(fd, "", owner, link.status().st_gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
        }
    }
    ::close(fd);
}

struct stat ownCopy(int target, const struct stat& source, int folderFd) {
    struct stat copy {};
    if (::fstat(target, &copy) != 0) {
        throw Failure::fromErrno(errno);
    }
    // Only root may give a file away; anyone may give it a group of theirs.
    const uid_t owner = ::geteuid() == 0 ? source.st_uid : static_cast<uid_t>(-1);
    const bool ownerDiffers = owner != static_cast<uid_t>(-1) && owner != copy.st_uid;
    if ((ownerDiffers || source.st_gid != copy.st_gid) && ::fchown(target, owner, source.st_gid) != 0) {
        const int error = errno;
        if (!ownerNotGiven(error) && !keepsNoPermissions(folderFd)) {
            throw Failure::fromErrno(error);
        }
        // As root, the owner alone, where the group is one the file system refuses.
        if (ownerDiffers) {
            ::fchown(target, owner, static_cast<gid_t>(-1));
        }
    }
    if (::fstat(target, &copy) != 0) {
        throw Failure::fromErrno(errno);
    }
    struct stat allowed = source;
    if (copy.st_gid != source.st_gid) {
        const mode_t others = source.st_mode & S_IRWXO;
        allowed.st_mode =
            (source.st_mode & ~static_cast<mode_t>(S_IRWXG)) | (source.st_mode & S_IRWXG & (others << 3));
    }
    return allowed;
}

}  // namespace korvane
