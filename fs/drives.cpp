#include "fs/drives.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "core/failure.h"
#include "fs/mount_table.h"

namespace korvane {

namespace {

bool isAtOrUnder(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Strips trailing separators, keeping the root "/" whole.
std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string workingFolder() {
    std::string buffer(4096, '\0');
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string parentOf(const std::string& path) {
    const std::string trimmed = withoutTrailingSeparator(path);
    const auto slash = trimmed.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return trimmed.substr(0, slash);
}

// Whether the volume at `mountPoint` can be reached and has room for anything: a mount of no
// blocks is a pseudo file system whatever its type says.
bool hasBlocks(const std::string& mountPoint) {
    struct statvfs volume {};
    return ::statvfs(mountPoint.c_str(), &volume) == 0 && volume.f_blocks > 0;
}

// The path with every link resolved; empty when it does not exist (or cannot be reached).
std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    std::string out(real);
    ::free(real);
    return out;
}

}  // namespace

bool isUserVolume(std::string_view mountPoint, std::string_view fsType) {
    if (mountPoint == "/") {
        return true;
    }
    // Where udisks mounts removable disks on many distributions (others use /media).
    if (mountPoint.starts_with("/run/media/")) {
        return fsType != "tmpfs";
    }
    constexpr std::array<std::string_view, 8> systemFolders{"/proc", "/sys",     "/dev",     "/run",
                                                            "/snap", "/var/lib", "/var/run", "/var/lock"};
    for (const auto folder : systemFolders) {
        if (isAtOrUnder(mountPoint, folder)) {
            return false;
        }
    }
    constexpr std::array<std::string_view, 24> pseudoTypes{
        "proc",        "sysfs",    "devtmpfs",   "devpts", "cgroup",    "cgroup2",  "securityfs", "debugfs",
        "tracefs",     "pstore",   "bpf",        "mqueue", "hugetlbfs", "configfs", "fusectl",    "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",   "overlay",   "rootfs",   "selinuxfs",  "ramfs"};
    if (std::find(pseudoTypes.begin(), pseudoTypes.end(), fsType) != pseudoTypes.end()) {
        return false;
    }
    if (fsType == "tmpfs") {
        // Most tmpfs mounts are the system's own; one under these folders was made by a user.
        constexpr std::array<std::string_view, 4> userFolders{"/tmp", "/mnt", "/media", "/home"};
        return std::any_of(userFolders.begin(), userFolders.end(),
                           [&](std::string_view folder) { return isAtOrUnder(mountPoint, folder); });
    }
    return true;
}

std::vector<std::string> systemDrives() {
    std::vector<std::string> drives{"/"};
    for (const Mount& mount : currentMounts()) {
        if (isUserVolume(mount.mountPoint, mount.fsType) && hasBlocks(mount.mountPoint)) {
            drives.push_back(mount.mountPoint);
        }
    }
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

std::string driveOf(const std::string& path) {
    std::string candidate = path.empty() || path.front() != '/' ? workingFolder() + "/" + path : path;
    // A path that does not exist (yet) is answered by its nearest existing parent; links are
    // resolved first, as the volume is the one the link leads to.
    std::string real = resolved(candidate);
    while (real.empty() && candidate != "/") {
        candidate = parentOf(candidate);
        real = resolved(candidate);
    }
    // The deepest mount point that holds the path: a mount point is never below the path.
    std::string drive = "/";
    for (const Mount& mount : currentMounts()) {
        if (mount.mountPoint.size() > drive.size() && isAtOrUnder(real, mount.mountPoint)) {
            drive = mount.mountPoint;
        }
    }
    return drive;
}

std::string currentFolderOf(const std::string& drive) {
    std::string root = withoutTrailingSeparator(drive);
    std::string cwd = workingFolder();
    if (!cwd.empty() && driveOf(cwd) == root) {
        return cwd;
    }
    return root;
}

void checkFolderReachable(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) {
        throw Failure::fromErrno(errno);
    }
    errno = 0;
    if (readdir(dir.get()) == nullptr && errno != 0) {
        throw Failure::fromErrno(errno);
    }
}

}  // namespace korvane
