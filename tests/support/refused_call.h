#pragma once
// A system call that the kernel refuses, for one step run in a child process: the child installs
// a seccomp filter that answers every call of that number with a chosen errno, then runs the step.
// This gives a failure that a real folder cannot give to a process running as root (a refused
// chmod on a disk that keeps permissions), one that comes only part-way through (a listing that
// fails after its first entries), or a result no disk gives (a write() of no byte and no error).

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
// fails with `error` without reaching the kernel. `step` must not return to the test's code in the
// child: the child ends when it returns or throws.
RefusedOutcome runWithCallRefused(long call, int error, const std::function<void()>& step);

// What a call stopped on its way to the kernel is answered: nothing lets it go on; a value ends it
// without reaching the kernel, as its result (0 for a write() that writes no byte) or, negative, as
// the errno it fails with. Given the calling thread and the call's arguments.
using CallAnswer = std::function<std::optional<long>(pid_t thread, const std::array<std::uint64_t, 6>& args)>;

// Runs `step` in a child process in which every call of the system call `call` is answered by
// `answer`, in a thread of the child's of its own that is not stopped itself (the filter's
// listener gets each call as it comes).
RefusedOutcome runWithCallAnswered(long call, const CallAnswer& answer, const std::function<void()>& step);

// runWithCallAnswered where the first `nth - 1` calls go through: only the nth and every later
// one fail with `error`.
RefusedOutcome runWithCallRefusedFrom(long call, int nth, int error, const std::function<void()>& step);

// The path that the descriptor `fd` of the thread `thread` stands for; empty when it has none.
std::string descriptorPath(pid_t thread, std::uint64_t fd);

}  // namespace korvane::testing
