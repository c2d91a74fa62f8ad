#pragma once
// Telling a file again where its inode number cannot be trusted.
//
// Undo must find the files a run renamed and copied, also on media whose inode numbers change:
// FUSE drivers make their own (sshfs, fusefat and exfat-fuse number files as they meet them, and
// a rename by link gives the file a new number), the kernel's FAT, exFAT and NTFS derive them
// from where the entry lies, and network file systems from the server, and a stick unplugged and
// plugged back (a remount) renumbers everything. On such a folder a file is known by its size,
// its modification time and a fingerprint of its content taken at the run: the first and the
// last 64 KiB, each hashed (zlib's CRC-32, the two making 64 bits). Two files that agree in all
// of these but differ elsewhere in their middle are taken for one; a file changed since the run
// differs in its time, its size or the bytes at its ends in every way a program writes in
// practice.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// Whether files in the folder are told by content rather than by device and inode: FUSE, the
// kernel's FAT, exFAT and NTFS, and network file systems (NFS, SMB), decided from the folder's
// file-system type (statfs).
bool identifiesByContent(int folderFd);

// The fingerprint of the regular file `name` of the folder (not following a link); none for
// anything else or a file that cannot be read.
std::optional<std::uint64_t> fingerprintOf(int folderFd, const std::string& name);

// The fingerprint of the open regular file `fd` (read with pread, its offset untouched).
std::optional<std::uint64_t> fingerprintOfOpen(int fd);

}  // namespace korvane
