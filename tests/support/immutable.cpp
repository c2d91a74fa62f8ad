#include "tests/support/immutable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvane::testing {

bool setImmutable(const std::string& path, bool on, std::string* why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why != nullptr) {
            *why = std::strerror(errno);
        }
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done && why != nullptr) {
        *why = std::strerror(errno);
    }
    ::close(fd);
    return done;
}

Immutable::Immutable(std::string path) : path_(std::move(path)) {
    ok_ = setImmutable(path_, true, &why_);
    if (!ok_) {
        why_ = "cannot make " + path_ + " immutable (chattr +i): " + why_;
    }
}

Immutable::~Immutable() {
    if (ok_) {
        setImmutable(path_, false);
    }
}

}  // namespace korvane::testing
