#include "tests/platform/scoped_mount.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korvane::testing {

namespace {

bool makeMountPoint(const std::string& where, std::string& why) {
    if (mkdir(where.c_str(), 0755) != 0) {
        why = "cannot make " + where + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<ScopedMount> ScopedMount::tmpfs(const std::string& where, std::size_t bytes,
                                                std::string& why) {
    if (!makeMountPoint(where, why)) {
        return nullptr;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ScopedMount>(new ScopedMount(where));
}

std::unique_ptr<ScopedMount> ScopedMount::readOnlyBind(const std::string& source, const std::string& where,
                                                       std::string& why) {
    if (!makeMountPoint(where, why)) {
        return nullptr;
    }
    if (mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = std::string("a bind mount was refused: ") + std::strerror(errno);
        return nullptr;
    }
    auto bound = std::unique_ptr<ScopedMount>(new ScopedMount(where));
    if (mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        why = std::string("remounting read-only was refused: ") + std::strerror(errno);
        return nullptr;
    }
    return bound;
}

ScopedMount::~ScopedMount() {
    umount2(where_.c_str(), MNT_DETACH);
    rmdir(where_.c_str());
}

}  // namespace korvane::testing
