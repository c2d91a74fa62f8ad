#include "fs/copy_ahead.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/failure.h"

namespace korvane {

namespace {

// Syncs the copies together: several syncs at once, so that the file system writes them out in
// few commits. `synced[i]` tells whether copies[i] reached the disk.
void syncTogether(std::vector<std::optional<PreparedCopy>>& copies, std::vector<char>& synced) {
    constexpr std::size_t kMostAtOnce = 32;
    const std::size_t n = copies.size();
    // Every file's writeback is started first: its blocks are then in the commit that the first
    // sync makes, and most later syncs find their file written already.
    for (const std::optional<PreparedCopy>& copy : copies) {
        if (copy) {
            copy->startWriteback();
        }
    }
    const std::size_t lanes = std::clamp<std::size_t>(n, 1, kMostAtOnce);
    const auto lane = [&](std::size_t first, std::size_t step) {
        for (std::size_t i = first; i < n; i += step) {
            if (copies[i]) {
                try {
                    copies[i]->sync();
                    synced[i] = 1;
                } catch (...) {
                    // Made again in its turn, which reports why it fails.
                }
            }
        }
    };
    std::vector<std::thread> others;
    try {
        for (std::size_t k = 1; k < lanes; ++k) {
            others.emplace_back(lane, k, lanes);  // named as the thread that starts it
        }
    } catch (const std::system_error&) {
        // Fewer lanes: each lane left out is synced on this thread afterwards.
    }
    const std::size_t started = others.size() + 1;
    lane(0, lanes);
    for (std::thread& other : others) {
        other.join();
    }
    for (std::size_t k = started; k < lanes; ++k) {
        lane(k, lanes);
    }
}

}  // namespace

CopyAhead::CopyAhead(int folderFd, CopyTemporary temporary) : folderFd_(folderFd), temporary_(temporary) {}

CopyAhead::~CopyAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread* thread : {&writer_, &syncer_}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

void CopyAhead::expect(const std::vector<std::pair<std::string, std::string>>& copies) {
    if (copies.empty()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [from, to] : copies) {
            auto item = std::make_shared<Item>();
            item->from = from;
            item->to = to;
            expected_.push_back(item);
            toWrite_.push_back(std::move(item));
        }
        if (!writer_.joinable()) {
            try {
                writer_ = std::thread([this] { write(); });
                // Named before expect returns, so that they are never seen under the caller's name.
                pthread_setname_np(writer_.native_handle(), kCopyAheadThreadName);
                syncer_ = std::thread([this] { sync(); });
                pthread_setname_np(syncer_.native_handle(), kCopyAheadThreadName);
            } catch (const std::system_error&) {
                // No threads: every copy is made in its turn.
                stopping_ = true;
                expected_.clear();
                toWrite_.clear();
                return;
            }
        }
    }
    changed_.notify_all();
}

void CopyAhead::write() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || mayWrite(); });
        if (stopping_) {
            return;
        }
        std::shared_ptr<Item> item = std::move(toWrite_.front());
        toWrite_.pop_front();
        if (item->dropped) {
            continue;
        }
        item->started = true;
        ++ahead_;
        writing_ = true;
        lock.unlock();
        std::optional<PreparedCopy> copy;
        bool full = false;
        try {
            copy = prepareCopy(folderFd_, item->from, item->to, temporary_);
        } catch (const Failure& failure) {
            // Made again in its turn, which reports why it fails. Where space ran out, the copies
            // after it are not made ahead either: they would take space from a copy before them.
            full = failure.number() == ENOSPC || failure.number() == EDQUOT || failure.number() == EFBIG;
        } catch (...) {
        }
        lock.lock();
        writing_ = false;
        item->written = true;
        if (full) {
            toWrite_.clear();
        }
        if (copy && !item->dropped) {
            item->bytes = copy->size();
            bytesAhead_ += item->bytes;
        }
        if (!item->dropped) {
            item->copy = std::move(copy);
            stretch_.push_back(std::move(item));
        }                       // else the copy goes with `copy`
        changed_.notify_all();  // the syncer looks again: a stretch grew, or the writer may be done
    }
}

bool CopyAhead::mayWrite() const {
    return !toWrite_.empty() && ahead_ < kMostAhead && bytesAhead_ < kMostBytesAhead;
}

void CopyAhead::sync() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A stretch is synced once it holds kSyncedAtOnce copies, or once the writer has nothing
        // more it may write: a sync of a few files costs a commit of the file system as much as
        // one of many. The writer goes on with the next stretch while one is synced.
        changed_.wait(lock, [&] {
            return stopping_ ||
                   (!stretch_.empty() && (stretch_.size() >= kSyncedAtOnce || (!writing_ && !mayWrite())));
        });
        if (stopping_) {
            return;
        }
        syncStretch(lock);
    }
}

// Syncs the written stretch with the lock released; the copies are held here meanwhile, so that
// one the run passes by is dropped only once its sync is over.
void CopyAhead::syncStretch(std::unique_lock<std::mutex>& lock) {
    std::vector<std::shared_ptr<Item>> items = std::move(stretch_);
    stretch_.clear();
    std::vector<std::optional<PreparedCopy>> copies;
    copies.reserve(items.size());
    for (const std::shared_ptr<Item>& item : items) {
        copies.push_back(std::move(item->copy));
        item->copy.reset();
    }
    lock.unlock();
    std::vector<char> synced(copies.size(), 0);
    syncTogether(copies, synced);
    lock.lock();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]->dropped && synced[i] != 0) {
            items[i]->copy = std::move(copies[i]);
        }
        items[i]->ready = true;
    }
    changed_.notify_all();
    // The copies not handed on go with `copies`, after the lock.
    lock.unlock();
    copies.clear();
    lock.lock();
}

std::optional<PreparedCopy> CopyAhead::take(const std::string& from, const std::string& to) {
    std::unique_lock lock(mutex_);
    const auto found =
        std::find_if(expected_.begin(), expected_.end(),
                     [&](const std::shared_ptr<Item>& item) { return item->from == from && item->to == to; });
    if (found == expected_.end()) {
        return std::nullopt;
    }
    std::vector<std::optional<PreparedCopy>> passed;
    const auto drop = [&](Item& item) {
        item.dropped = true;
        if (item.started) {
            --ahead_;
        }
        bytesAhead_ -= item.bytes;
        item.bytes = 0;
        if (item.copy) {
            passed.push_back(std::move(item.copy));
            item.copy.reset();
        }
    };
    for (auto it = expected_.begin(); it != found; ++it) {
        drop(**it);
    }
    std::shared_ptr<Item> item = *found;
    expected_.erase(expected_.begin(), found + 1);
    std::optional<PreparedCopy> copy;
    if (!item->started) {
        drop(*item);  // not begun: quicker made in its turn than waited for
    } else {
        changed_.wait(lock, [&] { return item->ready; });
        --ahead_;
        bytesAhead_ -= item->bytes;
        item->bytes = 0;
        copy = std::move(item->copy);
        item->copy.reset();
    }
    changed_.notify_all();
    lock.unlock();
    passed.clear();  // their temporaries removed, with the lock released
    if (copy && !copy->sourceUnchanged()) {
        copy.reset();
    }
    return copy;
}

}  // namespace korvane
