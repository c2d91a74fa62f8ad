#pragma once
// The file systems mounted for this process, as the kernel lists them in /proc/self/mountinfo.

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct Mount {
    std::string mountPoint;  // the bytes of the path, as the kernel gave them before escaping
    std::string fsType;      // "ext4", "tmpfs", "fuse.sshfs", ...
    // The device's numbers, "8:17"; major 0 for a file system on no block device (tmpfs, a
    // network or FUSE file system). Not part of what makes two mounts the same.
    std::string device;
    bool operator==(const Mount& other) const {
        return mountPoint == other.mountPoint && fsType == other.fsType;
    }
};

// The mounts of a mountinfo file's text, in its order. The kernel writes a space, tab, newline
// and backslash in a path as an octal escape (\040, \011, \012, \134): these are undone. A line
// that is not a mountinfo line is passed over.
std::vector<Mount> parseMountInfo(std::string_view text);

// The mounts of this process; empty when /proc/self/mountinfo cannot be read.
std::vector<Mount> currentMounts();

}  // namespace korvane
