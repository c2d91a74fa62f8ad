#include "fs/volume_labels.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <memory>

namespace korvane {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string unescapedLabel(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && hexDigit(name[i + 2]) >= 0 &&
            hexDigit(name[i + 3]) >= 0) {
            out.push_back(static_cast<char>(hexDigit(name[i + 2]) * 16 + hexDigit(name[i + 3])));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

VolumeInfo volumeInfo(const std::string& mountPoint, const std::string& device, const std::string& byLabel) {
    VolumeInfo info;
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2 || major == 0) {
        return info;  // no block device: no label in udev's list, and its size is not asked
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> labels(opendir(byLabel.c_str()), closedir);
    if (labels) {
        while (const dirent* entry = readdir(labels.get())) {
            struct stat node {};
            const std::string link = byLabel + "/" + entry->d_name;
            if (entry->d_name[0] != '.' && stat(link.c_str(), &node) == 0 && S_ISBLK(node.st_mode) &&
                ::major(node.st_rdev) == major && ::minor(node.st_rdev) == minor) {
                info.label = unescapedLabel(entry->d_name);
                break;
            }
        }
    }
    struct statvfs volume {};
    if (statvfs(mountPoint.c_str(), &volume) == 0) {
        info.size = static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize;
    }
    return info;
}

}  // namespace korvane
