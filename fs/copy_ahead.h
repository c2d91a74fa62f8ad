#pragma once
// Copies made ahead of their turn, so that a copy's data is on the disk before its name appears
// without every copy waiting for a sync of its own.
//
// A sync is slow one file at a time (a journal commit each on ext4, a millisecond or more here)
// and cheap many at once: the file system writes the data of many files in one commit when their
// syncs arrive together. So the copies a run is about to make are written ahead on a thread of
// their own; another thread takes those written, once a stretch of them is (or the writer has no
// more it may write), and syncs them together, several syncs at once, while the next are
// written; only then is each copy handed to its turn, which just publishes it. (Were each synced
// as soon as it is written, the run, waiting for the copy in its turn, would keep the writer
// only one copy ahead, and every sync would be a commit of its own.) A copy whose turn comes before it is
// ready is waited for; one that was not begun yet, could not be made ahead, or whose source has changed since
// it was made, is made again in its turn as usual, so every failure is still reported in its own turn.
//
// What copies made ahead cost: the descriptors and disk space of at most kMostAhead temporaries
// and about kMostBytesAhead bytes, given back as they are published or when the run ends. Once
// a copy ahead finds no space left, none after it is made ahead, so that none takes space from
// a copy before it. A source written to after its copy was made is seen by its change time; a
// write in the same tick of the file system's clock as the end of the copy is not (the same
// moment a copy made in its turn would miss).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fs/safe_copy.h"

namespace korvane {

// The name of every thread that copies ahead or syncs (at most 15 characters).
inline constexpr const char* kCopyAheadThreadName = "korvane-copy";

class CopyAhead {
public:
    // At most so many copies, and about so many bytes, ahead of their turn: the descriptors and
    // disk space of copies not yet published.
    static constexpr std::size_t kMostAhead = 256;
    // The copies synced together once written, half of those ahead: the other half is written
    // while they are synced.
    static constexpr std::size_t kSyncedAtOnce = kMostAhead / 2;
    static constexpr std::int64_t kMostBytesAhead = std::int64_t{64} << 20;

    // Copies into the open folder `folderFd`, which outlives this.
    explicit CopyAhead(int folderFd, CopyTemporary temporary = CopyTemporary::unnamed);
    ~CopyAhead();  // drops the copies never taken, leaving nothing behind
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    // The copies (from, to) the run will ask for next, in order.
    void expect(const std::vector<std::pair<std::string, std::string>>& copies);

    // The copy of `from` to `to`, made and synced, once it is ready, and its source unchanged;
    // none when it was not expected or could not be made ahead (the caller makes it itself).
    // Copies expected before it and not taken are dropped: the run passed them by.
    std::optional<PreparedCopy> take(const std::string& from, const std::string& to);

private:
    struct Item {
        std::string from;
        std::string to;
        std::optional<PreparedCopy> copy;
        std::int64_t bytes = 0;  // its size while it is counted ahead
        bool started = false;    // taken up by the thread
        bool written = false;    // tried: `copy` holds it unless it failed
        bool ready = false;      // synced, or failed
        bool dropped = false;
    };

    bool mayWrite() const;  // whether the writer has a copy it may begin
    void write();
    void sync();
    void syncStretch(std::unique_lock<std::mutex>& lock);

    int folderFd_;
    CopyTemporary temporary_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Item>> expected_;  // not taken yet, in order
    std::deque<std::shared_ptr<Item>> toWrite_;   // not written yet, in order
    std::vector<std::shared_ptr<Item>> stretch_;  // written, not synced
    std::size_t ahead_ = 0;                       // begun and not taken
    std::int64_t bytesAhead_ = 0;                 // their sizes, once written
    bool stopping_ = false;
    bool writing_ = false;  // the writer is making a copy, with the lock released
    std::thread writer_;    // writes the copies ahead, one after another
    std::thread syncer_;    // syncs all those written, together, while the next are written
};

}  // namespace korvane
