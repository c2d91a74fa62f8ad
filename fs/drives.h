#pragma once
// Drives on Linux: the mounted volumes a user would see, named by their mount points.

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// "/" and the mount points of real file systems (no /proc, /sys, /dev, /run and other
// pseudo file systems), sorted.
std::vector<std::string> systemDrives();

// Whether a volume mounted at `mountPoint` with file-system type `fsType` is one a user
// would pick as a drive: "/" always; disk, network and FUSE file systems; a tmpfs only
// where users put their own mounts (/tmp, /mnt, /media, /home). Nothing under /proc,
// /sys, /dev, /run, /snap or /var/lib, but for the removable disks under /run/media.
bool isUserVolume(std::string_view mountPoint, std::string_view fsType);

// The mount point of the volume that holds `path`. A path that does not exist (yet) is
// answered for its nearest existing parent; "/" when nothing better is known.
std::string driveOf(const std::string& path);

// The program's working folder when it lies on `drive`, else the drive's root.
std::string currentFolderOf(const std::string& drive);

// Throws Failure (errno, strerror) when `folder` cannot be opened and listed.
void checkFolderReachable(const std::string& folder);

}  // namespace korvane
