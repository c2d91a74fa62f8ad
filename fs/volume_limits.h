#pragma once
// What the file systems of USB sticks, memory cards and external drives refuse that Linux's own
// file systems allow, so that the file operations fail plainly, before touching anything, or with
// the right error where a driver gives a misleading one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// Whether `name` (UTF-8) is longer than any file system takes: FAT, exFAT and NTFS count 255 UTF-16
// units, the others 255 bytes, which are never fewer.
bool longerThanAnyFileSystemTakes(std::string_view name);

// How long a name the folder's file system takes: FAT, exFAT and NTFS count UTF-16 units,
// the others bytes (255 of either, or what the file system says of itself).
struct NameLimit {
    std::size_t most = 255;
    bool utf16 = false;  // counted in UTF-16 units, else in bytes
};
NameLimit nameLimitOf(int folderFd);

// The length of `name` (UTF-8) as `limit` counts it; a byte that is no UTF-8 counts as one
// unit.
std::size_t nameLength(std::string_view name, const NameLimit& limit);

// Whether a file of `bytes` bytes can be written in the folder: not past the process's file-size
// limit, nor past FAT's 4 GiB less one byte (FAT through the kernel or a FUSE driver such as
// fusefat). Looks at the file system only for a file over 4 GiB.
bool fileFitsIn(int folderFd, std::uint64_t bytes);

// Whether the folder's file system is a FUSE driver's (sshfs, rclone, smbnetfs, fusefat, ...).
bool isFuse(int folderFd);

// Whether the folder's file system keeps no permissions or owners (FAT and exFAT through the
// kernel): there a refused chmod or utimes (EPERM) is no failure.
bool keepsNoPermissions(int folderFd);

// The error to report for a rename or copy from `from` to `to` that failed with `error`. FUSE
// drivers refuse a name with a character FAT and exFAT forbid (":", "?", "*", ...) or, for fusefat,
// one beyond ASCII, with EPERM or ENOENT; those become EINVAL. Any other error is kept.
int clarifiedNameError(int folderFd, const std::string& from, const std::string& to, int error);

// The error to report for a write into the file `fd` that failed with `error`: fusefat answers a
// full disk with EPERM, which becomes ENOSPC on a FUSE file system with no space left.
int clarifiedWriteError(int fd, int error);

}  // namespace korvane
