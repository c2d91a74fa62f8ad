#pragma once
// Drives on Linux: the mounted volumes a user would see, named by their mount points.

#include <string>
#include <vector>

namespace korvane {

// "/" and the mount points of real file systems (no /proc, /sys, /dev, /run and other
// pseudo file systems), sorted.
std::vector<std::string> systemDrives();

// The mount point of the volume that holds `path`.
std::string driveOf(const std::string& path);

// The program's working folder when it lies on `drive`, else the drive's root.
std::string currentFolderOf(const std::string& drive);

// Throws Failure (errno, strerror) when `folder` cannot be opened and listed.
void checkFolderReachable(const std::string& folder);

}  // namespace korvane
