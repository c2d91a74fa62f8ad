#include "fs/kept_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

#include <cstdint>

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

TimesOnRename knownTimesOnRename(int folderFd) {
    struct statfs info {};
    if (::fstatfs(folderFd, &info) != 0) {
        return TimesOnRename::untried;
    }
    // The magic numbers of linux/magic.h.
    constexpr std::uint64_t kExt = 0xEF53;  // ext2, ext3 and ext4 alike
    constexpr std::uint64_t kXfs = 0x58465342;
    constexpr std::uint64_t kBtrfs = 0x9123683E;
    constexpr std::uint64_t kTmpfs = 0x01021994;
    switch (static_cast<std::uint64_t>(info.f_type)) {
        case kExt:
        case kXfs:
        case kBtrfs:
        case kTmpfs:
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
