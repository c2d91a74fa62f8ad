#pragma once
// What a no-replace rename tells before it leaves a trace that a kill in its middle would leave
// behind: a second name of the file (the link way) or an empty file under the new name (the
// reservation way). The run's journal listens, records the trace (synced) before it is made, and
// the next run in the folder finishes or clears it from that record. A rename that no journal
// listens to tells no one.

#include <string>

namespace korvane {

class RenameTraces {
public:
    virtual ~RenameTraces() = default;
    // Before `to` is made a second name of `from` (linkat).
    virtual void beforeLink(const std::string& from, const std::string& to) = 0;
    // Before `to` is created empty, to be renamed over.
    virtual void beforeReservation(const std::string& from, const std::string& to) = 0;
    // Before `from` is moved to the hidden name `aside`, to be looked at there (an undo's copy).
    virtual void beforeMoveAside(const std::string& from, const std::string& aside) {
        static_cast<void>(from);
        static_cast<void>(aside);
    }
};

// While alive, the no-replace renames of this thread (those of copies' publishing included) tell
// `traces`; the one before is told again once it ends. A thread's renames run one at a time, so
// the journal of the step under way is the one told.
class ScopedRenameTraces {
public:
    explicit ScopedRenameTraces(RenameTraces& traces);
    ~ScopedRenameTraces();
    ScopedRenameTraces(const ScopedRenameTraces&) = delete;
    ScopedRenameTraces& operator=(const ScopedRenameTraces&) = delete;

private:
    RenameTraces* before_;
};

// The listener of this thread's renames, or none.
RenameTraces* currentRenameTraces();

}  // namespace korvane
