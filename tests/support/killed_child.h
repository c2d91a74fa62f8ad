#pragma once
// Killing a child process at a point fixed by what it does, not by time: the child runs traced
// by the test, which stops it at each system call and kills it (SIGKILL) as it enters the call
// chosen. A copy killed so is killed at the same place in its work on every run, however fast
// or loaded the machine. The same tracing can instead hold the child at a call while the test
// changes the folder under it, as another program would at that moment.

#include <functional>
#include <string>

namespace korvane::testing {

struct KillOutcome {
    bool killed = false;  // killed as asked; else `why` says what happened instead
    std::string why;
    int exitCode = -1;  // when the child ended by itself: its status (0: `step` returned)
    int calls = 0;      // the calls met that were asked for (by runAndKillAtCall: all of them
                        // when the child ended first)
};

// A system call as the child's traced thread enters it: its number (SYS_...) and, for the calls
// that name a file relative to a folder (openat, unlinkat, renameat, renameat2, linkat, mkdirat,
// newfstatat),
// that name, read from the child.
struct EnteredCall {
    long number = 0;
    std::string path;
    unsigned long long flags = 0;  // openat's flags (its third argument)
};

// Runs `step` in a child process and kills it as it enters its `nth` call that writes file
// content (write, pwrite64, copy_file_range) or its first fchmod, whichever comes first. `step`
// must not return to the test's code in the child: the child ends when it returns or throws.
KillOutcome runAndKillAtNthWrite(const std::function<void()>& step, int nth);

// Runs `step` in a child process and kills it as it enters the `nth` call for which `matches`
// is true. Where the child ends first, `killed` is false and `exitCode` says how it ended.
KillOutcome runAndKillAtCall(const std::function<void()>& step,
                             const std::function<bool(const EnteredCall&)>& matches, int nth = 1);

// Runs `step` in a child process; as the child enters the first call for which `matches` is true,
// `atCall` runs in the test's process while the child waits in it, and the child then goes on to
// its end. `killed` is false; `exitCode` is the child's status, `why` empty unless the call was
// never met or the child could not be traced.
KillOutcome runHoldingAtCall(const std::function<void()>& step,
                             const std::function<bool(const EnteredCall&)>& matches,
                             const std::function<void()>& atCall);

}  // namespace korvane::testing
