#pragma once
// Copying a regular file inside one folder so that no partial file ever appears under
// the new name and no existing file is ever replaced.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "fs/folder_ways.h"

namespace korvane {

class CopySource;

enum class CopyTemporary {
    unnamed,  // an O_TMPFILE, falling back to a named one where the file system has none
    named,    // always a hidden, exclusively created name in the same folder
};

// Copies `from` to the new file `to` in the folder `folderFd`: the content goes to a
// temporary with every write checked, which takes the source's permission bits (not
// set-user-ID or set-group-ID), group (and as root owner: ownCopy in copy_source.h) and access
// and modification times, reaches the disk (fdatasync) and is published under `to` only then,
// by linkat or a no-replace rename (`ways.rename`, as renameNoReplace finds and keeps it; where
// that rename resets the file's times, they are given again after it, see kept_times.h). A link
// is never followed: it is copied as a new link with the same text (copy_source.h), also when
// the file becomes a link while it is copied. Any other source that is not a regular file is
// refused without opening it, so a pipe cannot hang the copy.
// A source larger than the folder takes (FAT's 4 GiB, the file-size limit) is refused
// with EFBIG before anything is written. On a file system that keeps no permissions or
// times, their refusal is no failure. Throws Failure (EEXIST when `to` exists, the OS's
// errno, notRegularFileFailure()); on failure `to` is absent and no temporary is left.
//
// A named temporary is ".korvane-" and 12 letters or digits and ".tmp", held locked (an
// open-file-description lock) while the copy runs, so that one a killed copy left behind
// can be told from one in use (see copy_temporaries.h).
void copyRegularFile(int folderFd, const std::string& from, const std::string& to, FolderWays& ways,
                     CopyTemporary temporary = CopyTemporary::unnamed);

// The same with the folder's ways found afresh.
void copyRegularFile(int folderFd, const std::string& from, const std::string& to,
                     CopyTemporary temporary = CopyTemporary::unnamed);

// copyRegularFile in its steps, so that the syncs of many copies can be made together
// (copy_ahead.h): a copy written to its temporary, with its attributes, but not yet synced nor
// under its name. One never published leaves nothing behind.
class PreparedCopy {
public:
    PreparedCopy(PreparedCopy&& other) noexcept;
    PreparedCopy& operator=(PreparedCopy&& other) noexcept;
    PreparedCopy(const PreparedCopy&) = delete;
    PreparedCopy& operator=(const PreparedCopy&) = delete;
    ~PreparedCopy();

    const std::string& from() const { return from_; }
    const std::string& to() const { return to_; }
    // Whether `from` still names the file that was copied, unchanged since the copy (device,
    // inode, size, modification and change times).
    bool sourceUnchanged() const;
    // The source's size as copied.
    std::int64_t size() const { return static_cast<std::int64_t>(copied_.st_size); }
    // Starts writing the data out without waiting for it (a hint: where the file system has no
    // such call, sync does it all).
    void startWriteback() const;
    // Waits until the data is on the disk (fdatasync). Throws Failure.
    void sync() const;
    // Puts the copy under its name (never replacing), once synced. Throws Failure (EEXIST when
    // `to` exists); the copy is then dropped with its temporary.
    void publish(FolderWays& ways);

private:
    friend std::optional<PreparedCopy> prepareCopy(int, const std::string&, const std::string&,
                                                   CopyTemporary);
    friend void copyRegularFile(int, const std::string&, const std::string&, FolderWays&, CopyTemporary);
    // The content and attributes of the regular file `source` written to a new temporary.
    static PreparedCopy write(int folderFd, const std::string& from, const std::string& to,
                              const CopySource& source, CopyTemporary temporary);
    void drop();
    PreparedCopy(int folderFd, std::string from, std::string to)
        : folderFd_(folderFd), from_(std::move(from)), to_(std::move(to)) {}

    int folderFd_;
    std::string from_;
    std::string to_;
    int fd_ = -1;
    std::string temporaryName_;  // a named temporary's, else empty
    struct stat source_ {};      // the source as its attributes were taken
    struct stat copied_ {};      // the source once copied
};

// The first steps of copyRegularFile: checks, the temporary, content and attributes; none for a
// source that is a link (copied as a link in its turn, with nothing to write ahead). Throws as
// copyRegularFile does, leaving nothing behind.
std::optional<PreparedCopy> prepareCopy(int folderFd, const std::string& from, const std::string& to,
                                        CopyTemporary temporary = CopyTemporary::unnamed);

enum class CopyMethod {
    inKernel,   // the data regions (SEEK_DATA) by copy_file_range, holes left holes, going on by
                // read and write where the kernel declines
    readWrite,  // read and write only, every byte
};

// Copies the rest of `source` to `target` from their current offsets, every write
// checked (a short write is continued, a write of nothing is ENOSPC). A write past the
// file-size limit fails with EFBIG and never ends the program by SIGXFSZ. Throws Failure.
void copyContent(int source, int target, CopyMethod method = CopyMethod::inKernel);

}  // namespace korvane
