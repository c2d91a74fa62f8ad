#include "fs/mount_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// Undoes the kernel's octal escapes; a backslash that does not start one stays as it is.
std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// The fields of a line, split at spaces (the kernel escapes every space inside a field).
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const std::size_t space = line.find(' ');
        if (space != 0) {
            fields.push_back(line.substr(0, space));
        }
        if (space == std::string_view::npos) {
            break;
        }
        line.remove_prefix(space + 1);
    }
    return fields;
}

// A line: mount id, parent id, major:minor, root, mount point, options, optional fields ended by
// "-", then the file-system type, the source and the super block's options.
bool parseLine(std::string_view line, Mount& mount) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    constexpr std::size_t kMountPoint = 4;
    constexpr std::size_t kFirstOptional = 6;
    if (fields.size() <= kFirstOptional || fields[kMountPoint].front() != '/') {
        return false;
    }
    for (std::size_t i = kFirstOptional; i + 1 < fields.size(); ++i) {
        if (fields[i] == "-") {
            mount.mountPoint = unescaped(fields[kMountPoint]);
            mount.fsType = unescaped(fields[i + 1]);
            mount.device = std::string(fields[2]);
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<Mount> parseMountInfo(std::string_view text) {
    std::vector<Mount> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        Mount mount;
        if (parseLine(text.substr(0, end), mount)) {
            mounts.push_back(std::move(mount));
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return mounts;
}

std::vector<Mount> currentMounts() {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    // The file has no size to ask for: it is read to its end.
    std::string text;
    std::string buffer(std::size_t{64} * 1024, '\0');
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return {};
        }
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    return parseMountInfo(text);
}

}  // namespace korvane
