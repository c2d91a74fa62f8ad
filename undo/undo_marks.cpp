/*
 * Reopens a journal read earlier, checks that it is still the same file, cuts it back to its
 * complete records and appends marks through one descriptor. No mark may follow remove, which
 * closes that descriptor.
 */
#include "undo/undo_marks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "journal/journal_store.h"

namespace korvane {

UndoMarks::UndoMarks(const std::string& folder, const RunJournalContents& contents)
    : path_(journalPathFor(folder)), fd_(::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC)) {
    if (fd_ < 0) {
        throw journalWriteFailure(errno);
    }
    // A later run replaces the journal by another file: its records are not this undo's to cut.
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        ::close(fd_);
        throw journalWriteFailure(error);
    }
    if (static_cast<std::uint64_t>(status.st_dev) != contents.file.device ||
        static_cast<std::uint64_t>(status.st_ino) != contents.file.inode ||
        status.st_size < contents.completeBytes) {
        ::close(fd_);
        throw journalUnusableFailure("it changed since it was read");
    }
    // With 120 complete bytes in a file of 131, the last 11 are cut. Without O_APPEND writing
    // would start at 0, over the first records, hence the seek.
    if (::ftruncate(fd_, contents.completeBytes) != 0 || ::lseek(fd_, 0, SEEK_END) < 0) {
        const int error = errno;
        ::close(fd_);
        throw journalWriteFailure(error);
    }
}

UndoMarks::~UndoMarks() {
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

// Not synced here: if a crash loses the mark, planning can still see from the folder that the step
// is back.
void UndoMarks::markUndone(int step) {
    writeAll(fd_, record("U " + std::to_string(step)));
}

void UndoMarks::markTrace(std::string_view kind, int step) {
    writeAll(fd_, traceRecord(kind, step));
    if (::fdatasync(fd_) != 0) {
        throw journalWriteFailure(errno);
    }
}

void UndoMarks::markMovedAside(int step, const std::string& aside) {
    writeAll(fd_, movedAsideRecord(step, aside));
    if (::fdatasync(fd_) != 0) {
        throw journalWriteFailure(errno);
    }
}

void UndoMarks::remove() {
    ::close(fd_);
    // Keeps the destructor from closing the descriptor again, even when unlink fails.
    fd_ = -1;
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        throw journalWriteFailure(errno);
    }
}

}  // namespace korvane
