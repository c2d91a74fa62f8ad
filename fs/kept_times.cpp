#include "fs/kept_times.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <time.h>

namespace korvane {

namespace {

// Whether `t` lies within the last few seconds: a file changed so lately may show the same
// time after a rename that reset it (FAT keeps times to two seconds), which proves nothing.
bool recent(const struct timespec& t) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - t.tv_sec < 4;
}

}  // namespace

TimesOnRename knownTimesOnRename(long fileSystemType) {
    switch (fileSystemType) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 alike
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return TimesOnRename::kept;
        default:
            return TimesOnRename::untried;
    }
}

std::optional<EntryTimes> timesToKeep(int folderFd, const std::string& name, TimesOnRename state) {
    if (state == TimesOnRename::kept) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return EntryTimes{status.st_atim, status.st_mtim};
}

void keepTimesAfterRename(int folderFd, const std::string& to, const std::optional<EntryTimes>& before,
                          TimesOnRename& state, int fd, const EntryTimes* given) {
    if (!before || state == TimesOnRename::kept) {
        return;
    }
    if (state == TimesOnRename::untried) {
        struct statx now {};
        if (::statx(folderFd, to.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_MTIME, &now) !=
                0 ||
            (now.stx_mask & STATX_MTIME) == 0) {
            return;  // undecided: the next file is checked instead
        }
        const bool same = now.stx_mtime.tv_sec == before->modified.tv_sec &&
                          static_cast<long>(now.stx_mtime.tv_nsec) == before->modified.tv_nsec;
        if (same) {
            if (!recent(before->modified)) {
                state = TimesOnRename::kept;
            }
            return;
        }
        state = TimesOnRename::reset;
    }
    const EntryTimes& put = given != nullptr ? *given : *before;
    const struct timespec times[2] = {put.accessed, put.modified};
    if (fd >= 0) {
        ::futimens(fd, times);
    } else {
        ::utimensat(folderFd, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

}  // namespace korvane
