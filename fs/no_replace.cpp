#include "fs/no_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string_view>

#include "core/failure.h"
#include "core/text.h"
#include "fs/file_fingerprint.h"
#include "fs/rename_traces.h"
#include "fs/volume_limits.h"

namespace korvane {

namespace {

// renameat2 answers so where the file system does not know the flag (NFS, FUSE drivers on the
// older interface).
bool flagRefused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// linkat answers so where the file system has no hard links (FAT, exFAT) or will not make one for
// this file (protected_hardlinks for another user's file).
bool linkRefused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

bool sameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Calls `each` with the name of every entry of the folder; false, with errno, when it cannot be
// read to its end (a listing that fails part-way has not shown every entry).
bool forEachEntry(int folderFd, const std::function<void(std::string_view)>& each) {
    const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            break;
        }
        each(entry->d_name);
    }
    const int error = errno;
    closedir(dir);
    errno = error;
    return error == 0;
}

// The name with every letter case-folded as Unicode defines it, which folds every pair of
// letters that a file system ignoring case takes for one (the upcase tables of FAT, exFAT and
// NTFS, ext4's case folding). A name that is not UTF-8 is left as it is. Broader on purpose than
// the folder's own key (appendFoldedName, simple lower case): it also folds "ſ" with "s", which
// an upcase table makes one, so no entry that the file system takes for `to` is missed.
std::u32string foldedName(std::string_view name) {
    std::u32string text = fromUtf8(name);
    for (char32_t& c : text) {
        c = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    }
    return text;
}

// Whether `to` is `from` with some letters in another case, and no other entry of the folder
// is `to` in any case: then, where the file system ignores case, the name `to` stands for
// `from` and nothing else, and a plain rename can replace no other file.
bool isOtherCaseOfItself(int folderFd, const std::string& from, const std::string& to) {
    if (from == to || !isValidUtf8(from) || !isValidUtf8(to)) {
        return false;
    }
    const std::u32string key = foldedName(to);
    if (foldedName(from) != key) {
        return false;
    }
    int same = 0;
    bool fromListed = false;
    const bool read = forEachEntry(folderFd, [&](std::string_view name) {
        if (foldedName(name) == key) {
            ++same;
            fromListed = fromListed || name == from;
        }
    });
    return read && same == 1 && fromListed;
}

// Whether the folder lists `name` itself; throws the listing's failure when it could not be read
// to its end without showing the name.
bool listsExactly(int folderFd, const std::string& name) {
    bool listed = false;
    const bool read =
        forEachEntry(folderFd, [&](std::string_view entry) { listed = listed || entry == name; });
    if (!listed && !read) {
        throw Failure::fromErrno(errno);
    }
    return listed;
}

// When `to` exists: if `to` is `from` in another case on a file system that ignores case (an
// edit of the name's case alone), it stands for `from` alone, so the file is renamed plainly;
// where the file system does nothing for such a rename (it took the two names for one file),
// the file keeps its name and the rename fails. Else EEXIST, also where `from` and `to` are two
// names of one file: the user may have made them so (ln), and only the journal can tell a rename
// by link that a kill stopped between its two steps (see journal/trace_recovery.h).
void finishOrRefuse(int folderFd, const std::string& from, const std::string& to) {
    if (isOtherCaseOfItself(folderFd, from, to)) {
        if (renameat(folderFd, from.c_str(), folderFd, to.c_str()) != 0) {
            throw Failure::fromErrno(errno);
        }
        if (!listsExactly(folderFd, to)) {
            throw Failure::fromErrno(EEXIST);
        }
        return;
    }
    throw Failure::fromErrno(EEXIST);
}

void throwFor(int error, int folderFd, const std::string& from, const std::string& to) {
    if (error == EEXIST) {
        finishOrRefuse(folderFd, from, to);
        return;
    }
    throw Failure::fromErrno(error);
}

// renameByLink, with the errno of a refused linkat given back instead of thrown. Through a FUSE
// driver a refusal may also come as EIO: rclone's mount answers every linkat so, having no
// hard links; a rename that must not replace then goes by reservation.
int tryRenameByLink(int folderFd, const std::string& from, const std::string& to) {
    if (RenameTraces* traces = currentRenameTraces()) {
        traces->beforeLink(from, to);
    }
    if (linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) != 0) {
        const int error = errno;
        if (linkRefused(error) || (error == EIO && isFuse(folderFd))) {
            return error;
        }
        throwFor(error, folderFd, from, to);
        return 0;
    }
    if (unlinkat(folderFd, from.c_str(), 0) != 0) {
        const int error = errno;
        unlinkat(folderFd, to.c_str(), 0);
        throw Failure::fromErrno(error);
    }
    return 0;
}

// A folder cannot be renamed over a file, so its reservation is an empty folder: mkdirat never
// replaces either, and a rename replaces a folder only while it is empty, so nothing another
// program puts into the reservation meanwhile can be lost (the rename then fails with ENOTEMPTY).
// If the rename fails, the reservation goes again while it is still our empty folder (rmdir
// removes no other kind). Where the driver will not rename a folder over an empty one (fusefat:
// EPERM), the folder keeps its name.
void renameFolderOverReservation(int folderFd, const std::string& from, const std::string& to) {
    if (RenameTraces* traces = currentRenameTraces()) {
        traces->beforeReservation(from, to);
    }
    if (mkdirat(folderFd, to.c_str(), 0700) != 0) {
        throwFor(errno, folderFd, from, to);
        return;
    }
    struct stat reserved {};
    const bool known = fstatat(folderFd, to.c_str(), &reserved, AT_SYMLINK_NOFOLLOW) == 0;
    if (renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0) {
        return;
    }
    const int error = errno;
    struct stat now {};
    if (known && fstatat(folderFd, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, reserved)) {
        unlinkat(folderFd, to.c_str(), AT_REMOVEDIR);
    }
    throw Failure::fromErrno(error);
}

}  // namespace

void renameNoReplace(int folderFd, const std::string& from, const std::string& to, NoReplaceWay& way) {
    switch (way) {
        case NoReplaceWay::renameFlag:
            if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) != 0) {
                throwFor(errno, folderFd, from, to);
            }
            return;
        case NoReplaceWay::link:
            if (const int error = tryRenameByLink(folderFd, from, to); error != 0) {
                renameOverReservation(folderFd, from, to);  // this one file will not take a link
                if (error == EIO) {
                    way = NoReplaceWay::reservation;  // the driver takes none: not tried again
                }
            }
            return;
        case NoReplaceWay::reservation:
            renameOverReservation(folderFd, from, to);
            return;
        case NoReplaceWay::untried:
            break;
    }
    if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) {
        way = NoReplaceWay::renameFlag;
        return;
    }
    if (const int error = errno; !flagRefused(error)) {
        throwFor(error, folderFd, from, to);
        return;
    }
    // A way is kept only once it has worked: an EINVAL may also have been the new name's own
    // (a character that FAT refuses), which says nothing of the flag.
    if (tryRenameByLink(folderFd, from, to) == 0) {
        way = NoReplaceWay::link;
        return;
    }
    renameOverReservation(folderFd, from, to);
    way = NoReplaceWay::reservation;
}

void renameNoReplace(int folderFd, const std::string& from, const std::string& to) {
    NoReplaceWay way = NoReplaceWay::untried;
    renameNoReplace(folderFd, from, to, way);
}

void renameByLink(int folderFd, const std::string& from, const std::string& to) {
    if (const int error = tryRenameByLink(folderFd, from, to); error != 0) {
        throw Failure::fromErrno(error);
    }
}

void renameOverReservation(int folderFd, const std::string& from, const std::string& to) {
    struct stat source {};
    if (fstatat(folderFd, from.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) {
        throw Failure::fromErrno(errno);
    }
    if (S_ISDIR(source.st_mode)) {
        renameFolderOverReservation(folderFd, from, to);
        return;
    }
    // The file system checks the name here, before the file is touched: some FUSE drivers (fusefat)
    // lose the file when a rename onto a name they refuse fails.
    if (RenameTraces* traces = currentRenameTraces()) {
        traces->beforeReservation(from, to);
    }
    const int reservationFd =
        openat(folderFd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (reservationFd < 0) {
        throwFor(errno, folderFd, from, to);
        return;
    }
    // Held open until the moment of the rename, then looked at through the descriptor and by
    // name: the name must still be the file we made, and it must still be empty. Another program
    // that opened the new name as it appeared and wrote to it, or put a file of its own there,
    // keeps that file: the step fails and both stay.
    struct stat reserved {};
    struct stat named {};
    const bool known = fstat(reservationFd, &reserved) == 0;
    const bool stillOurs = known && fstatat(folderFd, to.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                           sameEntry(named, reserved) && named.st_size == 0 && reserved.st_size == 0;
    // Closed before the rename: FUSE would hide a replaced name that is still open rather than
    // remove it. What remains is the moment between the look above and the rename, a close and
    // one call to the driver (some microseconds): a program that writes into the reservation in
    // that moment, or one that opened it before and writes only after, writes into a file the
    // rename then replaces. It would have to aim at a name that did not exist a moment before.
    close(reservationFd);
    if (!stillOurs) {
        throw reservationTakenFailure(to);
    }
    if (renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0) {
        return;
    }
    const int error = errno;
    struct stat now {};
    if (fstatat(folderFd, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, reserved) &&
        now.st_size == 0) {
        unlinkat(folderFd, to.c_str(), 0);
    }
    throw Failure::fromErrno(error);
}

}  // namespace korvane
