/*
 * Decides from a folder's file-system type whether its files need telling by content, and makes
 * the 64-bit fingerprint used for that. The by-name entry point opens the file and hands the
 * descriptor to the by-descriptor one, which hashes both ends through one shared buffer. Failures
 * come back as an empty optional, not as an exception.
 */
#include "fs/file_fingerprint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace korvane {

namespace {

constexpr std::size_t kEnd = std::size_t{64} * 1024;

// The CRC-32 of `size` bytes at `offset`; none when they cannot all be read.
std::optional<std::uint32_t> crcOf(int fd, off_t offset, std::size_t size,
                                   std::vector<unsigned char>& buffer) {
    buffer.resize(size);
    std::size_t have = 0;
    while (have < size) {
        // A read may return fewer bytes than asked, so each round continues at offset + have.
        const ssize_t got = ::pread(fd, buffer.data() + have, size - have, offset + static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended early, as when it shrank after its size was taken; a partial
        // hash is never returned.
        if (got <= 0) {
            return std::nullopt;
        }
        have += static_cast<std::size_t>(got);
    }
    return static_cast<std::uint32_t>(::crc32(0, buffer.data(), static_cast<uInt>(size)));
}

}  // namespace

bool identifiesByContent(int folderFd) {
    constexpr long kFuse = 0x65735546;
    constexpr long kMsdos = 0x4d44;
    constexpr long kExfat = 0x2011BAB0;
    constexpr long kNtfs = 0x5346544e;   // the old kernel driver
    constexpr long kNtfs3 = 0x7366746e;  // ntfs3
    constexpr long kNfs = 0x6969;
    constexpr long kSmb = 0x517B;
    constexpr long kCifs = 0xFF534D42;
    constexpr long kSmb2 = 0xFE534D42;
    struct statfs status {};
    // A folder whose type cannot be read counts as one told by inode.
    if (::fstatfs(folderFd, &status) != 0) {
        return false;
    }
    const long type = static_cast<long>(status.f_type);
    for (const long kind : {kFuse, kMsdos, kExfat, kNtfs, kNtfs3, kNfs, kSmb, kCifs, kSmb2}) {
        if (type == kind) {
            return true;
        }
    }
    return false;
}

std::optional<std::uint64_t> fingerprintOfOpen(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::vector<unsigned char> buffer;
    const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEnd));
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEnd));
    // The ends may overlap: at 100 KiB the tail starts at 36 KiB, and up to 64 KiB both reads
    // cover the whole file.
    const auto first = crcOf(fd, 0, head, buffer);
    const auto last = crcOf(fd, static_cast<off_t>(size - tail), tail, buffer);
    if (!first || !last) {
        return std::nullopt;
    }
    // The head's CRC fills the upper 32 bits. An empty file gives 0, which is still a value,
    // unlike none.
    return (std::uint64_t{*first} << 32) | *last;
}

std::optional<std::uint64_t> fingerprintOf(int folderFd, const std::string& name) {
    // O_NONBLOCK keeps a FIFO of that name from stalling the open; fingerprintOfOpen then turns it
    // away as not regular.
    const int fd =
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> print = fingerprintOfOpen(fd);
    ::close(fd);
    return print;
}

}  // namespace korvane
