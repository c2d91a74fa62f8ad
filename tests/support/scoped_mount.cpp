#include "tests/support/scoped_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvane::testing {

ScopedMount ScopedMount::tmpfs(const std::string& where, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return {"", std::string("cannot mount a tmpfs: ") + std::strerror(errno)};
    }
    return {where, ""};
}

ScopedMount ScopedMount::ext4(const std::string& image, const std::string& where, std::size_t bytes) {
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!sized) {
        return {"", "cannot make an image file: " + std::string(std::strerror(errno))};
    }
    const std::string make = "mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        return {"", "mkfs.ext4 failed (is e2fsprogs installed?)"};
    }
    const std::string mount = "mount -o loop '" + image + "' '" + where + "' >/dev/null 2>&1";
    if (std::system(mount.c_str()) != 0) {
        return {"", "cannot mount an ext4 image through a loop device"};
    }
    return {where, ""};
}

ScopedMount ScopedMount::readOnlyBind(const std::string& source, const std::string& where) {
    if (::mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return {"", std::string("cannot bind-mount a folder: ") + std::strerror(errno)};
    }
    ScopedMount bound(where, "");
    if (::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        return {"", std::string("cannot make a bind mount read-only: ") + std::strerror(errno)};
    }
    return bound;
}

ScopedMount::ScopedMount(ScopedMount&& other) noexcept
    : where_(std::move(other.where_)), why_(std::move(other.why_)) {
    other.where_.clear();
}

ScopedMount::~ScopedMount() {
    if (!where_.empty()) {
        ::umount2(where_.c_str(), MNT_DETACH);
    }
}

void fillFileSystem(const std::string& folder, const std::string& name) {
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

}  // namespace korvane::testing
