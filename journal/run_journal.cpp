#include "journal/run_journal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "fs/file_fingerprint.h"
#include "fs/file_operations.h"
#include "journal/journal_store.h"

namespace korvane {

RunJournal::RunJournal(FolderHandle& folder, SyncEach sync)
    : folder_(folder), sync_(sync), byContent_(identifiesByContent(folder.fd())) {}

RunJournal::RunJournal(FolderHandle& folder, JournalSyncer& syncer)
    : folder_(folder),
      sync_(SyncEach::stretch),
      syncer_(&syncer),
      byContent_(identifiesByContent(folder.fd())) {}

RunJournal::~RunJournal() {
    finish();
}

int RunJournal::finish() {
    if (finished_) {
        return 0;
    }
    finished_ = true;
    if (syncer_ == nullptr) {
        handOverMade();
    }
    if (ahead_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;  // plans not yet journaled are dropped; made steps are recorded
        }
        changed_.notify_all();
        ahead_.join();
    }
    if (fd_ < 0) {
        return 0;
    }
    endKept();
    const int fd = fd_;  // started() stays true: the run has a journal
    if (syncer_ == nullptr) {
        // The journal's last records are on the disk, or Undo may not find them after a crash.
        int error = ::fdatasync(fd) != 0 ? errno : 0;
        if (::close(fd) != 0 && error == 0) {
            error = errno;
        }
        return error;
    }
    // The last D records are left to the syncer, which looks at the files in its own handle
    // of the folder; its stop() says whether they reached the disk.
    int folderFd = -1;
    if (!made_.empty() && (folderFd = ::fcntl(folder_.fd(), F_DUPFD_CLOEXEC, 0)) < 0) {
        std::unique_lock lock(mutex_);
        recordMade(lock, made_);
    }
    syncer_->release(fd, folderFd, std::move(made_));
    return 0;
}

bool RunJournal::started() const {
    const std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

void RunJournal::renameFile(const std::string& from, const std::string& to) {
    step(JournalAction::rename, from, to);
}

void RunJournal::copyFile(const std::string& from, const std::string& to) {
    step(JournalAction::copy, from, to);
}

void RunJournal::start() {
    const std::string key = folderKey(folder_.path());
    struct stat folderStatus {};
    if (::fstat(folder_.fd(), &folderStatus) != 0) {
        throw journalWriteFailure(errno);
    }
    const std::string folder = journalFolder();
    makeJournalFolder();
    removeAbandonedTemporaries(folder);
    const std::string path = journalPathFor(folder_.path());

    // The new journal is whole on the disk before it replaces the last one (with a syncer,
    // within the stretch that a system crash may lose).
    std::string temporary = path + ".XXXXXX";
    std::string replaced;
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        throw journalWriteFailure(errno);
    }
    try {
        if (::fchmod(fd, 0600) != 0) {
            throw journalWriteFailure(errno);
        }
        writeAll(fd, headerRecord(key, folderStatus) + (byContent_ ? byContentRecord() : std::string()));
        if (syncer_ == nullptr && ::fdatasync(fd) != 0) {
            throw journalWriteFailure(errno);
        }
        replaced = putInPlace(temporary, path);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    path_ = path;
    if (syncer_ != nullptr) {
        syncer_->add(fd, std::move(replaced));
    } else {
        syncFolder(folder);
        if (!replaced.empty()) {
            ::unlink(replaced.c_str());
        }
    }
    fd_ = fd;
    lastSync_ = std::chrono::steady_clock::now();
}

// Puts the new journal `temporary` in place of the folder's last one at `path`, which is kept
// under its side name until the run ends (see endKept). Returns the name of a last journal
// that could not be kept, to remove, or nothing.
//
// The two are swapped rather than the last one replaced by a rename: replacing a file by
// rename makes some file systems (ext4) write the new one out at once, and the run would wait
// for the disk. A crash between the swap and the move to the side name leaves the last
// journal under the temporary name, where the sweep of abandoned temporaries finds it. Where
// the file system cannot swap, the last journal is kept by a second link before the rename
// replaces it; where it cannot do that either, the last journal is simply replaced.
std::string RunJournal::putInPlace(const std::string& temporary, const std::string& path) {
    const std::string kept = keptPathFor(path);
    kept_.clear();
    noLast_ = false;
    ::unlink(kept.c_str());  // one a killed run left: that run's own journal is the last one now
    const auto keep = [&] {
        struct stat status {};
        if (::lstat(kept.c_str(), &status) == 0) {
            kept_ = kept;
            keptFile_ = FileIdentity::of(status);
        }
    };
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        if (::rename(temporary.c_str(), kept.c_str()) != 0) {
            return temporary;
        }
        keep();
        return {};
    }
    // No last journal to swap with, or a file system that cannot swap.
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) {
        keep();
    } else if (errno == ENOENT) {
        noLast_ = true;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        if (!kept_.empty()) {
            removeIfStill(kept_, keptFile_);  // the last journal is still in place
            kept_.clear();
        }
        throw journalWriteFailure(error);
    }
    return {};
}

// The run has ended. When it changed something its journal stays and the last one goes. When
// it changed nothing the folder's journal is made what it was before the run, the last one
// put back or none, so that Undo still takes back the run before it. Only this run's own
// journal is replaced or removed, never one that a later run put in its place.
void RunJournal::endKept() {
    const bool keptLast = !kept_.empty();
    if (changedFiles_) {
        if (keptLast && syncer_ != nullptr) {
            syncer_->removeKept(kept_, keptFile_);
        } else if (keptLast) {
            removeIfStill(kept_, keptFile_);
        }
        return;
    }
    struct stat own {};
    const bool inPlace = ::fstat(fd_, &own) == 0 && isFile(path_, FileIdentity::of(own));
    bool restored = false;
    if (inPlace && keptLast) {
        restored = isFile(kept_, keptFile_) && ::rename(kept_.c_str(), path_.c_str()) == 0;
    } else if (inPlace && noLast_) {
        restored = ::unlink(path_.c_str()) == 0;
    }
    if (keptLast && !restored) {
        removeIfStill(kept_, keptFile_);  // a later run's journal is the last one now: no use
    }
    if (restored && syncer_ != nullptr) {
        syncer_->folderChanged();
    } else if (restored) {
        syncFolder(path_.substr(0, path_.rfind('/')));
    }
}

// After B records: a sync when SyncEach asks for one, or a failure the syncer met.
void RunJournal::syncIfDue() {
    if (syncer_ != nullptr) {
        if (const int error = syncer_->error()) {
            throw journalWriteFailure(error);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (sync_ == SyncEach::step || now - lastSync_ >= kMostUnsyncedTime) {
        if (::fdatasync(fd_) != 0) {
            throw journalWriteFailure(errno);
        }
        lastSync_ = now;
    }
}

void RunJournal::step(JournalAction action, const std::string& from, const std::string& to) {
    constexpr std::size_t kMadeBlock = 512;
    const bool copy = action == JournalAction::copy;
    const auto operate = [&] { copy ? folder_.copyFile(from, to) : folder_.renameFile(from, to); };
    if (from == to || !isJournalableName(from) || !isJournalableName(to)) {
        operate();  // touches nothing, or refuses
        return;
    }
    int n = 0;
    FileIdentity source;
    std::unique_lock lock(mutex_);
    bool planned = takePlanned(lock, action, from, to, n, source);
    if (!planned) {
        // Journaled on its own, after any plan being written (which may hold it after all).
        changed_.wait(lock, [this] { return !journaling_; });
        planned = takePlanned(lock, action, from, to, n, source);
    }
    if (!planned) {
        // The entry itself: a rename moves it, and a copy of a link is a link.
        struct stat status {};
        if (::fstatat(folder_.fd(), from.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            throw Failure::fromErrno(errno);
        }
        if (fd_ < 0) {
            start();
        }
        n = steps_;
        source = FileIdentity::of(status);
        if (byContent_) {
            source.fingerprint = fingerprintOf(folder_.fd(), from);
        }
        writeAll(fd_, beginRecord(n, action, from, to, source, byContent_));
        ++steps_;
        syncIfDue();
    }
    lock.unlock();

    // Past this point the step is in the journal; a D or F record that cannot be written
    // leaves it to be checked against the folder, which is always done before it is believed.
    try {
        operate();
    } catch (const Failure&) {
        lock.lock();
        try {
            writeAll(fd_, record("F " + std::to_string(n)));
        } catch (const Failure&) {
        }
        throw;
    } catch (...) {
        changedFiles_ = true;  // not a failure the step reports: it may have done something
        throw;
    }
    changedFiles_ = true;
    // A rename moves the file its B record names (a file swapped in under that name since is
    // not this step's, and Undo leaves it alone): its D record needs no look at the folder.
    made_.push_back({n, to, copy ? std::nullopt : std::optional(source), source.fingerprint, byContent_});
    if (!planned || made_.size() >= kMadeBlock) {
        handOverMade();
    }
}

}  // namespace korvane
