#pragma once
// A system call that the kernel refuses, for one step run in a child process: the child installs
// a seccomp filter that answers every call of that number with a chosen errno, then runs the step.
// This gives a failure that a real folder cannot give to a process running as root (a refused
// chmod on a disk that keeps permissions), or one that comes only part-way through (a listing
// that fails after its first entries).

#include <functional>
#include <string>

namespace korvane::testing {

struct RefusedOutcome {
    bool ran = false;  // the step ran under the filter and ended; else `why` says what happened
    int failure = 0;   // the errno of the Failure the step threw, 0 when it succeeded
    std::string why;
    bool hung = false;  // the step was still running after kStepSeconds, and was killed
};

// How long a step may run before its child is killed (and the outcome says it hung).
inline constexpr unsigned kStepSeconds = 20;

// Runs `step` in a child process in which the system call `call` (SYS_fchmod, SYS_utimensat, ...)
// fails with `error` without reaching the kernel. An `error` of 0 makes the call return 0 without
// doing anything: a write() that writes no byte. `step` must not return to the test's code in the
// child: the child ends when it returns or throws.
RefusedOutcome runWithCallRefused(long call, int error, const std::function<void()>& step);

// The same, but the first `nth - 1` calls of that number go through: only the nth and every later
// one fail with `error` (a thread of the child's answers each call as it comes, through the
// filter's listener).
RefusedOutcome runWithCallRefusedFrom(long call, int nth, int error, const std::function<void()>& step);

}  // namespace korvane::testing
