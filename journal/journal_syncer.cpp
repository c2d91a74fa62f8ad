#include "journal/journal_syncer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "core/failure.h"
#include "journal/journal_store.h"

namespace korvane {

JournalSyncer::JournalSyncer() : folder_(journalFolder()), thread_([this] { work(); }) {}

JournalSyncer::~JournalSyncer() {
    stop();
}

int JournalSyncer::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    return error_ != 0 ? error_ : recordError_;
}

void JournalSyncer::addRecord(int fd) {
    const std::lock_guard lock(mutex_);
    records_.push_back({fd, false});
    folderChanged_ = true;
}

void JournalSyncer::releaseRecord(int fd) {
    const std::lock_guard lock(mutex_);
    if (!stopped_) {
        for (Record& record : records_) {
            if (record.fd == fd) {
                record.released = true;
            }
        }
        return;
    }
    std::erase_if(records_, [&](const Record& record) { return record.fd == fd; });
    int error = ::fdatasync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (recordError_ == 0) {
        recordError_ = error;
    }
}

void JournalSyncer::add(int fd, std::string replaced) {
    const std::lock_guard lock(mutex_);
    journals_.push_back({fd, false, -1, {}});
    if (!replaced.empty()) {
        replaced_.push_back(std::move(replaced));
    }
    folderChanged_ = true;
}

void JournalSyncer::removeKept(std::string path, FileIdentity file) {
    const std::lock_guard lock(mutex_);
    kept_.emplace_back(std::move(path), file);
}

void JournalSyncer::folderChanged() {
    const std::lock_guard lock(mutex_);
    folderChanged_ = true;
}

void JournalSyncer::release(int fd, int folderFd, std::vector<MadeStep> made) {
    const std::lock_guard lock(mutex_);
    for (Journal& journal : journals_) {
        if (journal.fd == fd) {
            journal.ended = true;
            journal.folderFd = folderFd;
            journal.made = std::move(made);
            break;  // a descriptor is listed once: it stays open until the pass that removes it
        }
    }
}

int JournalSyncer::error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

void JournalSyncer::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, kMostUnsyncedTime, [this] { return stopping_; });
        // The last pass begins after the stop was asked for: every journal has ended by then.
        const bool last = stopping_;
        lock.unlock();
        pass();
        lock.lock();
        if (last) {
            return;
        }
    }
}

namespace {

// How many threads at most sync a pass's journals at once: enough for the file system to take
// the journals of a pass into one commit, few enough not to crowd a shared machine.
constexpr std::size_t kSyncThreads = 8;

// fdatasync of each of `fds`, from several threads at once where there are several: a sync
// waits for the file system's commit, and syncs under way together share one, where one after
// another each waits for its own (bench_journal_sync measures both, and syncfs). The errno of
// a sync that failed, else 0.
int syncTogether(const std::vector<int>& fds) {
    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    const auto syncSome = [&] {
        for (std::size_t i = next++; i < fds.size(); i = next++) {
            if (::fdatasync(fds[i]) != 0) {
                int none = 0;
                failed.compare_exchange_strong(none, errno);
            }
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t t = 1; t < std::min(kSyncThreads, fds.size()); ++t) {
            helpers.emplace_back(syncSome);
        }
    } catch (const std::system_error&) {
        // No thread to be had: those started and this one do it all.
    }
    syncSome();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return failed;
}

}  // namespace

// Syncs the records, then removes the journals replaced, writes the D records left to it,
// syncs every journal handed over, then the journals' folder if a journal or record was put in
// place, then closes the journals and records that had ended before the pass began: nothing
// written to them was missed. The records are synced after the journals of the pass were
// taken, so that each of those journals, handed over after the record's lines that name it
// were written, is synced after them.
void JournalSyncer::pass() {
    struct Work {
        int fd;
        bool ended;
        int folderFd;
        std::vector<MadeStep> made;
    };
    std::vector<Work> journals;
    std::vector<Record> records;
    std::vector<std::string> replaced;
    std::vector<std::pair<std::string, FileIdentity>> kept;
    bool folderChanged = false;
    {
        const std::lock_guard lock(mutex_);
        for (Journal& journal : journals_) {
            journals.push_back(
                {journal.fd, journal.ended, journal.folderFd, std::exchange(journal.made, {})});
        }
        records = records_;
        replaced = std::exchange(replaced_, {});
        kept = std::exchange(kept_, {});
        folderChanged = std::exchange(folderChanged_, false);
    }
    int recordError = 0;
    for (const Record& record : records) {
        if (::fdatasync(record.fd) != 0 && recordError == 0) {
            recordError = errno;
        }
    }
    for (const std::string& path : replaced) {
        ::unlink(path.c_str());
    }
    for (const auto& [path, file] : kept) {
        removeIfStill(path, file);
    }
    std::vector<int> toSync;
    toSync.reserve(journals.size());
    for (const Work& journal : journals) {
        if (!journal.made.empty()) {
            // The journal has ended: nothing else writes to it now.
            try {
                writeAll(journal.fd, doneRecords(journal.folderFd, journal.made));
            } catch (const Failure&) {
                // The steps are checked against the folder before they are believed.
            }
        }
        toSync.push_back(journal.fd);
    }
    const int error = syncTogether(toSync);
    if (folderChanged) {
        syncFolder(folder_);
    }
    // What had ended when the pass began is let go under the lock, and closed after it, so
    // that the run's thread never waits for the closing.
    std::vector<int> toClose;
    {
        const std::lock_guard lock(mutex_);
        if (error_ == 0) {
            error_ = error;
        }
        if (recordError_ == 0) {
            recordError_ = recordError;
        }
        for (const Record& record : records) {
            if (record.released) {
                toClose.push_back(record.fd);
            }
        }
        for (const Work& journal : journals) {
            if (journal.ended) {
                toClose.push_back(journal.fd);
                if (journal.folderFd >= 0) {
                    toClose.push_back(journal.folderFd);
                }
            }
        }
        std::sort(toClose.begin(), toClose.end());
        const auto closing = [&](int fd) { return std::binary_search(toClose.begin(), toClose.end(), fd); };
        std::erase_if(records_, [&](const Record& record) { return closing(record.fd); });
        std::erase_if(journals_, [&](const Journal& journal) { return closing(journal.fd); });
    }
    for (const int fd : toClose) {
        ::close(fd);
    }
}

}  // namespace korvane
