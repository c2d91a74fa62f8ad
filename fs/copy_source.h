#pragma once
// What a copy takes from its source and nothing more: the entry itself, never what a link
// leads to, and no wider access than the source gives.
//
// A copy may run as root in a folder that another user can change at any moment. A copy that
// followed a link would write the bytes of any file the link names (/etc/shadow) into a new
// file of the folder, under a name the folder's owner can read; a look before the open
// would not help, since the entry can be swapped for a link between the two. So the source
// is opened with O_NOFOLLOW, and a link is copied as a link (as `cp -P` does).

#include <sys/stat.h>

#include <string>

namespace korvane {

// The source of a copy, looked at and opened in one step, relative to the folder's descriptor.
class CopySource {
public:
    // Opens the entry `name` of the folder `folderFd` without following a link: a regular file
    // is opened for reading, a symbolic link is read for its target text, and anything else is
    // refused (notRegularFileFailure()). An entry swapped between a file and a link while it is
    // looked at is looked at again, a few times; then EAGAIN. Throws Failure.
    static CopySource open(int folderFd, const std::string& name);

    CopySource(CopySource&& other) noexcept;
    CopySource& operator=(CopySource&&) = delete;
    CopySource(const CopySource&) = delete;
    CopySource& operator=(const CopySource&) = delete;
    ~CopySource();

    bool isLink() const { return fd_ < 0; }
    // The regular file, open for reading (none for a link).
    int fd() const { return fd_; }
    // The status of the open file, or of the link itself.
    const struct stat& status() const { return status_; }
    // The link's target, as its text holds it (empty for a file).
    const std::string& linkText() const { return linkText_; }

private:
    CopySource() = default;
    int fd_ = -1;
    struct stat status_ {};
    std::string linkText_;
};

// Makes `to` in the folder a new symbolic link with the source link's text, never replacing
// an entry (EEXIST), owned as ownCopy says. Throws Failure.
void copyLink(int folderFd, const CopySource& link, const std::string& to);

// Gives the open copy `target` the source's group, and as root its owner too, where that is
// allowed, and returns the source's status with the permission bits the copy may have: the
// source's where the group was given, and otherwise none for the copy's group beyond what
// others had on the source, so that no one reads the copy who could not read the source.
// A file system that keeps no owners is no failure. Throws Failure.
struct stat ownCopy(int target, const struct stat& source, int folderFd);

}  // namespace korvane
