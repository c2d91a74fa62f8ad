#include "fs/volume_limits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace korvane {

namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kFuseMagic = 0x65735546;
constexpr std::uint64_t kLargestFatFile = 0xFFFFFFFF;

long fileSystemType(int folderFd) {
    struct statfs status {};
    return fstatfs(folderFd, &status) == 0 ? static_cast<long>(status.f_type) : 0;
}

// The type /proc/self/mountinfo gives the mount that holds the folder ("fuse.fusefat",
// "fuseblk", "vfat"), or "" where it cannot be told.
std::string mountType(int folderFd) {
    struct stat status {};
    if (fstat(folderFd, &status) != 0) {
        return "";
    }
    const std::string device =
        std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // "36 35 0:43 / /media/stick rw,relatime shared:1 - fuse.fusefat fusefat rw,..."
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string majorMinor;
        fields >> id >> parent >> majorMinor;
        if (majorMinor != device) {
            continue;
        }
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return "";
}

// A FUSE driver for FAT ("fuse.fusefat" and the like; not exFAT).
bool isFuseFatDriver(const std::string& type) {
    return type.rfind("fuse.", 0) == 0 && type.find("fat") != std::string::npos &&
           type.find("exfat") == std::string::npos;
}

bool holdsFat(int folderFd) {
    const long type = fileSystemType(folderFd);
    return type == kMsdosMagic || (type == kFuseMagic && isFuseFatDriver(mountType(folderFd)));
}

// The characters that FAT, exFAT and NTFS (as Windows writes it) take in no name.
bool forbiddenOnFat(unsigned char c) {
    return c < 0x20 || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' ||
           c == '|';
}

}  // namespace

bool isFuse(int folderFd) {
    return fileSystemType(folderFd) == kFuseMagic;
}

std::size_t nameLength(std::string_view name, const NameLimit& limit) {
    if (!limit.utf16) {
        return name.size();
    }
    // UTF-16 units: one for each character, two for one beyond the Basic Multilingual Plane
    // (a four-byte sequence). A byte that is no UTF-8 counts as one.
    std::size_t units = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

bool longerThanAnyFileSystemTakes(std::string_view name) {
    constexpr std::size_t kMost = 255;
    return name.size() > kMost && nameLength(name, NameLimit{kMost, true}) > kMost;
}

NameLimit nameLimitOf(int folderFd) {
    constexpr long kNtfsMagic = 0x5346544e;   // the old ntfs driver
    constexpr long kNtfs3Magic = 0x7366746e;  // ntfs3
    struct statfs status {};
    if (fstatfs(folderFd, &status) != 0) {
        return {};
    }
    const auto type = static_cast<long>(status.f_type);
    bool utf16 = type == kMsdosMagic || type == kExfatMagic || type == kNtfsMagic || type == kNtfs3Magic;
    if (type == kFuseMagic) {
        // ntfs-3g and exfat-fuse mount as "fuseblk"; fusefat and the like name FAT.
        const std::string driver = mountType(folderFd);
        utf16 = driver == "fuseblk" || isFuseFatDriver(driver) || driver.find("exfat") != std::string::npos ||
                driver.find("ntfs") != std::string::npos;
    }
    if (utf16) {
        return {255, true};
    }
    // The file system's own word, where it gives a sensible one (ext4, XFS and Btrfs say 255).
    const auto most = static_cast<std::size_t>(status.f_namelen);
    return {most > 0 && most < 255 ? most : 255, false};
}

bool fileFitsIn(int folderFd, std::uint64_t bytes) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) {
        return false;
    }
    return bytes <= kLargestFatFile || !holdsFat(folderFd);
}

bool keepsNoPermissions(int folderFd) {
    const long type = fileSystemType(folderFd);
    return type == kMsdosMagic || type == kExfatMagic;
}

int clarifiedNameError(int folderFd, const std::string& from, const std::string& to, int error) {
    if (error != EPERM && error != ENOENT) {
        return error;
    }
    const long type = fileSystemType(folderFd);
    if (type != kFuseMagic && type != kMsdosMagic && type != kExfatMagic) {
        return error;
    }
    bool refused = false;
    bool beyondAscii = false;
    for (const char c : to) {
        const auto byte = static_cast<unsigned char>(c);
        refused = refused || forbiddenOnFat(byte);
        beyondAscii = beyondAscii || byte >= 0x80;
    }
    // fusefat writes no long name that is not ASCII.
    if (!refused && beyondAscii && type == kFuseMagic) {
        refused = isFuseFatDriver(mountType(folderFd));
    }
    if (!refused) {
        return error;
    }
    struct stat status {};
    if (error == ENOENT && fstatat(folderFd, from.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return error;  // the source is really missing
    }
    return EINVAL;
}

int clarifiedWriteError(int fd, int error) {
    struct statfs status {};
    if (error == EPERM && fstatfs(fd, &status) == 0 && status.f_type == kFuseMagic && status.f_bavail == 0) {
        return ENOSPC;
    }
    return error;
}

}  // namespace korvane
