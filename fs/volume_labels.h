#pragma once
// What a file manager shows of a volume beside its mount point: its label and its size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

struct VolumeInfo {
    std::string label;                  // "" when the volume has none
    std::optional<std::uint64_t> size;  // in bytes; none where it is not asked
};

// The label and size of the volume mounted at `mountPoint` on the device `device` ("8:17", as
// /proc/self/mountinfo gives it). The label is the one udev lists in `byLabel` (a link per
// label to the volume's device node). The size is asked of block devices alone, so that a
// network file system that does not answer never holds the drive list up.
VolumeInfo volumeInfo(const std::string& mountPoint, const std::string& device,
                      const std::string& byLabel = "/dev/disk/by-label");

// A label as udev names its link, with its escapes ("\x20" for a space) undone.
std::string unescapedLabel(std::string_view name);

}  // namespace korvane
