#include "journal/journal_syncer.h"

#include <unistd.h>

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
    int error = 0;
    for (const Work& journal : journals) {
        if (!journal.made.empty()) {
            // The journal has ended: nothing else writes to it now.
            try {
                writeAll(journal.fd, doneRecords(journal.folderFd, journal.made));
            } catch (const Failure&) {
                // The steps are checked against the folder before they are believed.
            }
        }
        if (::fdatasync(journal.fd) != 0 && error == 0) {
            error = errno;
        }
    }
    if (folderChanged) {
        syncFolder(folder_);
    }
    const std::lock_guard lock(mutex_);
    if (error_ == 0) {
        error_ = error;
    }
    if (recordError_ == 0) {
        recordError_ = recordError;
    }
    for (const Record& record : records) {
        if (record.released) {
            if (::close(record.fd) != 0 && recordError_ == 0) {
                recordError_ = errno;
            }
            std::erase_if(records_, [&](const Record& r) { return r.fd == record.fd; });
        }
    }
    for (const Work& journal : journals) {
        if (journal.ended) {
            ::close(journal.fd);
            if (journal.folderFd >= 0) {
                ::close(journal.folderFd);
            }
            std::erase_if(journals_, [&](const Journal& j) { return j.fd == journal.fd; });
        }
    }
}

}  // namespace korvane
