#include "names/folder_change.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdint>

namespace korvane {
namespace {

// Longer than the coarse clock's tick that stamps a folder's times (at most 10 ms).
constexpr std::int64_t kTickNanoseconds = 50'000'000;

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool keepsFolderTimes(int folderFd) {
    struct statfs fs {};
    if (::fstatfs(folderFd, &fs) != 0) {
        return false;
    }
    switch (static_cast<std::uint64_t>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

FolderLook lookAtFolder(int folderFd, const struct stat& status) {
    FolderLook look;
    look.status = status;
    look.trusted = ::clock_gettime(CLOCK_REALTIME, &look.at) == 0 && keepsFolderTimes(folderFd);
    return look;
}

bool unchangedSince(int folderFd, const FolderLook& look) {
    if (!look.trusted) {
        return false;
    }
    const std::int64_t at = nanoseconds(look.at);
    if (nanoseconds(look.status.st_mtim) > at - kTickNanoseconds ||
        nanoseconds(look.status.st_ctim) > at - kTickNanoseconds) {
        return false;  // changed just before the look: a change just after might not show
    }
    struct stat now {};
    return ::fstat(folderFd, &now) == 0 && now.st_dev == look.status.st_dev &&
           now.st_ino == look.status.st_ino && nanoseconds(now.st_mtim) == nanoseconds(look.status.st_mtim) &&
           nanoseconds(now.st_ctim) == nanoseconds(look.status.st_ctim);
}

}  // namespace korvane
