#include "platform/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "platform/no_replace.h"
#include "platform/safe_copy.h"

namespace korvane {

namespace {

void requirePlainNames(const std::string& from, const std::string& to) {
    if (!isPlainFileName(from) || !isPlainFileName(to)) {
        throw badFileNameFailure();
    }
}

void requireExisting(int folderFd, const std::string& name) {
    struct stat status {};
    if (fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        throw Failure::fromErrno(errno);
    }
}

}  // namespace

bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

FolderHandle::FolderHandle(const std::string& path)
    : path_(path), fd_(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        throw Failure::fromErrno(errno);
    }
}

FolderHandle::~FolderHandle() {
    close(fd_);
}

void FolderHandle::renameFile(const std::string& from, const std::string& to) {
    requirePlainNames(from, to);
    if (from == to) {
        requireExisting(fd_, from);
        return;
    }
    renameNoReplace(fd_, from, to);
}

void FolderHandle::copyFile(const std::string& from, const std::string& to) {
    requirePlainNames(from, to);
    if (from == to) {
        requireExisting(fd_, from);
        return;
    }
    copyRegularFile(fd_, from, to);
}

}  // namespace korvane
