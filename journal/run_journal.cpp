#include "journal/run_journal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "fs/file_fingerprint.h"
#include "fs/file_operations.h"
#include "fs/rename_traces.h"
#include "journal/journal_store.h"
#include "journal/run_recovery.h"

namespace korvane {

RunJournal::RunJournal(FolderHandle& folder, SyncEach sync)
    : folder_(folder),
      sync_(sync),
      place_(journalPlaceOf(folder.path())),
      lock_(place_.path),
      killed_(recoverLastRun(folder_.fd(), place_, &keptLeft_)),
      byContent_(killed_ ? killed_->byContent : identifiesByContent(folder.fd())) {}

RunJournal::RunJournal(FolderHandle& folder, JournalSyncer& syncer, std::optional<JournalPlace> place)
    : folder_(folder),
      sync_(SyncEach::stretch),
      syncer_(&syncer),
      place_(place ? std::move(*place) : journalPlaceOf(folder.path())),
      lock_(place_.path),
      killed_(recoverLastRun(folder_.fd(), place_, &keptLeft_)),
      byContent_(killed_ ? killed_->byContent : identifiesByContent(folder.fd())) {}

// Records a trace that the step under way is about to leave, synced before it is made.
class RunJournal::Traces : public RenameTraces {
public:
    Traces(RunJournal& journal, int step, JournalAction action)
        : journal_(journal), step_(step), action_(action) {}
    void beforeLink(const std::string&, const std::string&) override {
        if (action_ == JournalAction::rename) {  // a copy's second name is its temporary's, swept anyway
            write("L");
        }
    }
    void beforeReservation(const std::string&, const std::string&) override { write("R"); }

private:
    void write(std::string_view kind) {
        const std::lock_guard lock(journal_.mutex_);
        writeAll(journal_.fd_, traceRecord(kind, step_));
        if (::fdatasync(journal_.fd_) != 0) {
            throw journalWriteFailure(errno);
        }
    }
    RunJournal& journal_;
    int step_;
    JournalAction action_;
};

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
    try {
        writeAll(fd_, record("E " + std::to_string(steps_)));  // not killed: the next run replaces it
    } catch (const Failure&) {
        // Taken for a killed run's: the next run goes on with it, which loses nothing.
    }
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
    const std::string& key = place_.key;
    struct stat folderStatus {};
    if (::fstat(folder_.fd(), &folderStatus) != 0) {
        throw journalWriteFailure(errno);
    }
    const std::string folder = journalFolder();
    makeJournalFolder();
    removeAbandonedTemporaries(folder);
    const std::string& path = place_.path;
    if (killed_ && goOnWith(path)) {
        return;
    }

    // The new journal is written under a temporary name and put in place of the last one only
    // as the first step is about to change something (publish), so that a run killed before
    // that leaves the last journal as it was.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        throw journalWriteFailure(errno);
    }
    try {
        if (::fchmod(fd, 0600) != 0) {
            throw journalWriteFailure(errno);
        }
        writeAll(fd, headerRecord(key, folderStatus) + (byContent_ ? byContentRecord() : std::string()));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    path_ = path;
    temporary_ = temporary;
    if (syncer_ != nullptr) {
        syncer_->add(fd, {});
    }
    fd_ = fd;
    lastSync_ = std::chrono::steady_clock::now();
}

// The journal of a run killed in this folder after it changed something: this run goes on with
// it, its records after that run's, so that Undo takes back both as one run. False where it is no
// longer the journal read.
bool RunJournal::goOnWith(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || static_cast<std::uint64_t>(status.st_dev) != killed_->file.device ||
        static_cast<std::uint64_t>(status.st_ino) != killed_->file.inode ||
        ::ftruncate(fd, killed_->completeBytes) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return false;
    }
    path_ = path;
    published_ = true;  // in place already, with no last journal kept aside
    steps_ = killed_->nextStep;
    if (syncer_ != nullptr) {
        syncer_->add(fd, {});
    }
    fd_ = fd;
    lastSync_ = std::chrono::steady_clock::now();
    return true;
}

namespace {

// rename without replacing; a plain rename where the journals' file system has no flag for it
// (the lock keeps every other run of the program away from these names).
int renameAside(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// Puts the new journal in place of the folder's last one, which is kept under its side name
// until the run ends (see endKept): the last one is moved aside, then the new one takes its
// name. Neither rename replaces a file, so neither makes the file system write the journal out
// at once (ext4 does so for a file replaced by rename), and the run does not wait for the disk.
// A kill between the two leaves no journal in place and the last one aside; the next run in the
// folder puts it back (run_recovery.h). Called with the lock held, before the first step's file
// is touched. Throws journalWriteFailure.
void RunJournal::publish() {
    const std::string kept = keptPathFor(path_);
    if (keptLeft_) {
        ::unlink(kept.c_str());  // one the recovery could not put back; none else is left by now
    }
    if (syncer_ == nullptr && ::fdatasync(fd_) != 0) {
        throw journalWriteFailure(errno);
    }
    const int asideError = renameAside(path_, kept);
    noLast_ = asideError == ENOENT;
    if (asideError == 0) {
        struct stat status {};
        if (::lstat(kept.c_str(), &status) == 0) {
            kept_ = kept;
            keptFile_ = FileIdentity::of(status);
        }
    } else if (!noLast_) {
        throw journalWriteFailure(asideError);
    }
    if (const int error = renameAside(temporary_, path_); error != 0) {
        if (!kept_.empty()) {
            renameAside(kept_, path_);
            kept_.clear();
        }
        throw journalWriteFailure(error);
    }
    temporary_.clear();
    published_ = true;
    if (syncer_ != nullptr) {
        syncer_->folderChanged();
    } else {
        syncFolder(path_.substr(0, path_.rfind('/')));
    }
}

// The run has ended. When it changed something its journal stays and the last one goes. When
// it changed nothing the folder's journal is made what it was before the run, the last one
// put back or none, so that Undo still takes back the run before it. Only this run's own
// journal is replaced or removed, never one that a later run put in its place.
void RunJournal::endKept() {
    if (!published_) {
        ::unlink(temporary_.c_str());  // no step touched a file: the last journal stays as it was
        return;
    }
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
    // A step planned and taken over already, in a journal put in place, needs no lock.
    bool planned = takePlanned(action, from, to, n, source);
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!planned) {
        lock.lock();
        // Waits for a plan being journaled that may hold it.
        changed_.wait(lock, [this] {
            return !arrived_.empty() || !planned_.empty() || (toJournal_.empty() && !journaling_);
        });
        takeArrived();
        planned = takePlanned(action, from, to, n, source);
    }
    if (!planned) {
        // Journaled on its own, after any plan being written (which may hold it after all).
        changed_.wait(lock, [this] { return !journaling_; });
        takeArrived();
        planned = takePlanned(action, from, to, n, source);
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
    if (!published_) {
        if (!lock.owns_lock()) {
            lock.lock();
        }
        publish();
    }
    if (lock.owns_lock()) {
        lock.unlock();
    }

    // Past this point the step is in the journal; a D or F record that cannot be written
    // leaves it to be checked against the folder, which is always done before it is believed.
    try {
        Traces traces(*this, n, action);
        const ScopedRenameTraces told(traces);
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
    // Only a copy's file is looked at by its name.
    made_.push_back({n, copy ? to : std::string(), copy ? std::nullopt : std::optional(source),
                     source.fingerprint, byContent_});
    if (!planned || made_.size() >= kMadeBlock) {
        handOverMade();
    }
}

}  // namespace korvane
