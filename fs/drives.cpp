#include "fs/drives.h"

#include <dirent.h>
#include <unistd.h>

#include <QStorageInfo>
#include <QString>
#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "core/failure.h"
#include "core/text.h"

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
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid()) {
            continue;
        }
        const std::string root = volume.rootPath().toStdString();
        if (isUserVolume(root, volume.fileSystemType().toStdString())) {
            drives.push_back(root);
        }
    }
    std::sort(drives.begin(), drives.end());
    drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
    return drives;
}

std::string driveOf(const std::string& path) {
    std::string candidate = path.empty() || path.front() != '/' ? workingFolder() + "/" + path : path;
    // Qt takes paths as text: a name that is not UTF-8 (or does not exist) is answered by
    // the nearest parent that is. A mount point is never below the path it holds.
    while (candidate != "/") {
        if (isValidUtf8(candidate)) {
            const QStorageInfo volume(QString::fromStdString(candidate));
            if (volume.isValid()) {
                return volume.rootPath().toStdString();
            }
        }
        candidate = parentOf(candidate);
    }
    const QStorageInfo root(QStringLiteral("/"));
    return root.isValid() ? root.rootPath().toStdString() : std::string("/");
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
