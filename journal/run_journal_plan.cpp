// RunJournal's plans: the B records of many steps journaled ahead of them, in one write, on
// the caller's thread or on a thread of the journal's own.
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <iterator>

#include "core/failure.h"
#include "fs/file_fingerprint.h"
#include "fs/file_operations.h"
#include "journal/run_journal.h"

namespace korvane {

void RunJournal::plan(JournalAction action, std::vector<std::pair<std::string, std::string>> steps,
                      JournalAhead ahead) {
    // A plan this small is journaled at once: a thread would cost more than it saves.
    constexpr std::size_t kAheadFrom = 256;
    if (steps.empty()) {
        return;
    }
    std::unique_lock lock(mutex_);
    Stretch stretch{action, std::move(steps)};
    if (ahead == JournalAhead::never) {
        // After the plans before it, whose numbers come first.
        changed_.wait(lock, [this] { return toJournal_.empty() && !journaling_; });
        journalStretch(lock, stretch);
        return;
    }
    if (!ahead_.joinable() && toJournal_.empty() && stretch.steps.size() < kAheadFrom) {
        journalStretch(lock, stretch);
        return;
    }
    toJournal_.push_back(std::move(stretch));
    if (!ahead_.joinable()) {
        ahead_ = std::thread([this] { journalAhead(); });
    }
    lock.unlock();
    changed_.notify_all();
}

// Looks at the sources, then writes the plan's B records in one write. Called with the lock
// held; lets it go while it looks.
void RunJournal::journalStretch(std::unique_lock<std::mutex>& lock, Stretch& stretch) {
    // No other B record is written while this plan is (a step journaled on its own waits):
    // its numbers follow on from here.
    journaling_ = true;
    int first = steps_;
    lock.unlock();
    const bool copy = stretch.action == JournalAction::copy;
    std::vector<Planned> planned;
    std::string records;
    for (auto& [from, to] : stretch.steps) {
        struct stat source {};
        struct stat taken {};
        // A copy never made is believed made when its new name holds the same bytes and times
        // (see undo): a name taken already is no copy of this run's, and the copy will fail.
        if (from != to && isJournalableName(from) && isJournalableName(to) &&
            ::fstatat(folder_.fd(), from.c_str(), &source, AT_SYMLINK_NOFOLLOW) == 0 &&
            !(copy && ::fstatat(folder_.fd(), to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)) {
            const int n = first + static_cast<int>(planned.size());
            FileIdentity identity = FileIdentity::of(source);
            if (byContent_) {
                identity.fingerprint = fingerprintOf(folder_.fd(), from);
            }
            appendBeginRecord(records, n, stretch.action, from, to, identity, byContent_);
            planned.push_back({std::move(from), std::move(to), stretch.action, n, identity});
        }  // else the step's call treats it on its own
    }
    lock.lock();
    off_t before = -1;
    bool written = false;
    try {
        if (!planned.empty()) {
            if (fd_ < 0) {
                start();
                if (steps_ != first) {
                    // Going on with a killed run's journal: the numbers follow on from its own.
                    first = steps_;
                    records.clear();
                    for (std::size_t i = 0; i < planned.size(); ++i) {
                        Planned& p = planned[i];
                        p.number = first + static_cast<int>(i);
                        appendBeginRecord(records, p.number, p.action, p.from, p.to, p.source, byContent_);
                    }
                }
            }
            before = ::lseek(fd_, 0, SEEK_CUR);
            writeAll(fd_, records);  // a write cut short takes itself back
            written = true;
            steps_ = first + static_cast<int>(planned.size());
            syncIfDue();
            if (arrived_.empty()) {
                arrived_ = std::move(planned);
            } else {
                arrived_.insert(arrived_.end(), std::make_move_iterator(planned.begin()),
                                std::make_move_iterator(planned.end()));
            }
        }
    } catch (const Failure&) {
        // A plan written but not synced is taken back whole, like a write cut short, so that
        // no number is written twice; if it cannot be, its numbers stay taken. Its steps are
        // then journaled each on its own, and fail as the journal does.
        if (!written ||
            (before >= 0 && ::ftruncate(fd_, before) == 0 && ::lseek(fd_, before, SEEK_SET) >= 0)) {
            steps_ = first;
        }
    }
    journaling_ = false;
    changed_.notify_all();
}

// Looks at the files the made steps left and writes their D records in one write. Called
// with the lock held; lets it go while it looks.
void RunJournal::recordMade(std::unique_lock<std::mutex>& lock, std::vector<MadeStep>& made) {
    lock.unlock();
    const std::string records = doneRecords(folder_.fd(), made);
    made.clear();
    lock.lock();
    try {
        writeAll(fd_, records);
    } catch (const Failure&) {
        // The steps are checked against the folder before they are believed.
    }
}

void RunJournal::handOverMade() {
    if (made_.empty()) {
        return;
    }
    std::unique_lock lock(mutex_);
    if (ahead_.joinable()) {
        toLookAt_.insert(toLookAt_.end(), std::make_move_iterator(made_.begin()),
                         std::make_move_iterator(made_.end()));
        made_.clear();
        lock.unlock();
        changed_.notify_all();
    } else {
        recordMade(lock, made_);
    }
}

void RunJournal::journalAhead() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !toJournal_.empty() || !toLookAt_.empty(); });
        if (!toJournal_.empty() && !stopping_) {
            Stretch stretch = std::move(toJournal_.front());
            toJournal_.pop_front();
            journalStretch(lock, stretch);
        } else if (!toLookAt_.empty()) {
            std::vector<MadeStep> made = std::move(toLookAt_);
            toLookAt_.clear();
            recordMade(lock, made);
        } else {
            toJournal_.clear();
            journaling_ = false;
            changed_.notify_all();
            return;
        }
    }
}

std::size_t RunJournal::PlannedKeyHash::operator()(const PlannedKey& key) const noexcept {
    const std::hash<std::string_view> hash;
    std::size_t h = hash(key.from);
    h ^= hash(key.to) + 0x9e3779b97f4a7c15U + (h << 6) + (h >> 2);
    return h ^ static_cast<std::size_t>(key.action);
}

// Adds a journaled step after the planned ones.
void RunJournal::addPlanned(Planned&& step) {
    const std::uint64_t order = plannedFront_ + planned_.size();
    const Planned& added = planned_.emplace_back(std::move(step));
    if (indexed_) {
        index(order, added);
    }
}

// Puts the planned step of order `order` in the index, after those of its key before it: a step
// planned twice is found first where it was planned first.
void RunJournal::index(std::uint64_t order, const Planned& step) {
    const auto [found, isNew] =
        plannedByKey_.try_emplace({step.action, step.from, step.to}, SameSteps{order, order});
    if (!isNew) {
        planned_[found->second.last - plannedFront_].nextSame = order;
        found->second.last = order;
    }
}

// Drops the oldest planned step, which is the first of its key.
void RunJournal::dropFirstPlanned() {
    const Planned& first = planned_.front();
    if (indexed_) {
        const auto found = plannedByKey_.find({first.action, first.from, first.to});
        if (first.nextSame == 0) {
            plannedByKey_.erase(found);
        } else {
            // The key viewed the dropped step's names: it views the next one's from now on.
            auto node = plannedByKey_.extract(found);
            const Planned& next = planned_[first.nextSame - plannedFront_];
            node.key() = {next.action, next.from, next.to};
            node.mapped().first = first.nextSame;
            plannedByKey_.insert(std::move(node));
        }
    }
    planned_.pop_front();
    ++plannedFront_;
    if (planned_.empty() && indexed_) {
        plannedByKey_.clear();
        indexed_ = false;
    }
}

// Takes over the journaled steps that have arrived. Called with the lock held.
void RunJournal::takeArrived() {
    for (Planned& step : arrived_) {
        addPlanned(std::move(step));
    }
    arrived_.clear();
}

// Whether the step is one of the planned steps taken over, and its number; the planned steps
// before it, never made, are dropped.
bool RunJournal::takePlanned(JournalAction action, const std::string& from, const std::string& to,
                             int& number, FileIdentity& source) {
    if (planned_.empty()) {
        return false;
    }
    const Planned& oldest = planned_.front();
    std::uint64_t order = plannedFront_;
    if (oldest.action != action || oldest.from != from || oldest.to != to) {
        if (!indexed_) {
            for (std::size_t i = 0; i < planned_.size(); ++i) {
                index(plannedFront_ + i, planned_[i]);
            }
            indexed_ = true;
        }
        const auto found = plannedByKey_.find({action, from, to});
        if (found == plannedByKey_.end()) {
            return false;
        }
        order = found->second.first;
    }
    const Planned& taken = planned_[order - plannedFront_];
    number = taken.number;
    source = taken.source;
    while (plannedFront_ <= order) {
        dropFirstPlanned();
    }
    return true;
}

}  // namespace korvane
