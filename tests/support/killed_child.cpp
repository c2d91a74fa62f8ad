/*
 * Forks a child that runs a step under ptrace and moves it from one system call stop to the next,
 * so that the parent can act at a call picked by number, path or flags. The public functions
 * differ in the predicate, the count and the action they hand to trace(), which does the forking,
 * waiting and reaping. Predicate and action run in the parent while the child stands at the entry
 * of the call, before the kernel carries it out.
 */
#include "tests/support/killed_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane::testing {

namespace {

bool writesContent(long call) {
    return call == SYS_write || call == SYS_pwrite64 || call == SYS_copy_file_range;
}

// In these calls the second argument points at the name, so trace() reads args[1] for all of them.
// For the renames and linkat that is the old name, not the new one.
bool namesAFile(long call) {
    return call == SYS_openat || call == SYS_unlinkat || call == SYS_renameat || call == SYS_renameat2 ||
           call == SYS_linkat || call == SYS_mkdirat || call == SYS_newfstatat;
}

// The NUL-terminated string at `address` in the child's memory (at most 4 KiB).
std::string stringOf(pid_t child, unsigned long long address) {
    const int mem = open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) {
        return {};
    }
    std::string text;
    char buffer[256];
    while (text.size() < 4096) {
        const ssize_t got = pread(mem, buffer, sizeof buffer, static_cast<off_t>(address + text.size()));
        // Memory that cannot be read ends the string early; what was read before it is kept.
        if (got <= 0) {
            break;
        }
        const void* end = memchr(buffer, '\0', static_cast<std::size_t>(got));
        if (end != nullptr) {
            text.append(buffer, static_cast<const char*>(end) - buffer);
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(mem);
    return text;
}

enum class AtCall { kill, hold };

KillOutcome trace(const std::function<void()>& step, const std::function<bool(const EnteredCall&)>& matches,
                  int nth, AtCall what, const std::function<void()>& atCall) {
    const pid_t child = fork();
    if (child < 0) {
        return {false, std::string("cannot fork: ") + std::strerror(errno)};
    }
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(3);
        }
        // Stops the child until the parent has set its ptrace options, so that no call of the step
        // goes by untraced.
        raise(SIGSTOP);
        try {
            step();
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSTOPPED(status)) {
        return {false, WIFEXITED(status) && WEXITSTATUS(status) == 3 ? "ptrace is not allowed here"
                                                                     : "the child did not start"};
    }
    // A step may exec another program (korvane-cli): its exec is an event, not a signal to pass on.
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    int seen = 0;
    int signal = 0;
    bool held = false;
    for (;;) {
        // After a hold the child needs no more system call stops; `signal` delivers what the last
        // stop intercepted, 0 for nothing.
        if (ptrace(held ? PTRACE_CONT : PTRACE_SYSCALL, child, nullptr, signal) != 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return {false, std::string("cannot trace the child: ") + std::strerror(errno)};
        }
        signal = 0;
        if (waitpid(child, &status, 0) < 0) {
            return {false, std::string("lost the child: ") + std::strerror(errno)};
        }
        if (WIFEXITED(status)) {
            KillOutcome outcome{false, {}, WEXITSTATUS(status), seen};
            if (!held) {
                outcome.why = "the child ended by itself, with " + std::to_string(WEXITSTATUS(status));
            }
            return outcome;
        }
        if (WIFSIGNALED(status)) {
            return {false, std::string("the child died of ") + strsignal(WTERMSIG(status))};
        }
        if (status >> 16 != 0) {
            continue;  // a ptrace event (the exec)
        }
        // PTRACE_O_TRACESYSGOOD adds 0x80 to the signal of a system call stop: 5 | 0x80 is 0x85,
        // while a real SIGTRAP stays 5 and is passed on.
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // passed on to the child
            continue;
        }
        if (held) {
            continue;
        }
        // A call stops the child at its entry and again at its exit; only the entry counts, or
        // each call would be seen twice.
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY) {
            continue;
        }
        EnteredCall call{static_cast<long>(info.entry.nr), {}};
        if (namesAFile(call.number)) {
            call.path = stringOf(child, info.entry.args[1]);
        }
        if (call.number == SYS_openat) {
            call.flags = info.entry.args[2];
        }
        // Only matching calls raise `seen`: with `nth` 3 the first two matches go on and the third
        // is acted on.
        if (!matches(call) || ++seen < nth) {
            continue;
        }
        if (what == AtCall::kill) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return {true, "", -1, seen};
        }
        // The child is still stopped here, so it enters the call on the next turn and finds
        // whatever atCall() changed.
        atCall();
        held = true;
    }
}

}  // namespace

KillOutcome runAndKillAtNthWrite(const std::function<void()>& step, int nth) {
    int writes = 0;
    return trace(step,
                 [&](const EnteredCall& call) {
                     // The lambda counts the writes itself because an fchmod must end the run
                     // whatever the count is: with `nth` 3, an fchmod after one write already
                     // matches. trace() is therefore asked for the first match.
                     return (writesContent(call.number) && ++writes == nth) || call.number == SYS_fchmod;
                 },
                 1, AtCall::kill, {});
}

KillOutcome runAndKillAtCall(const std::function<void()>& step,
                             const std::function<bool(const EnteredCall&)>& matches, int nth) {
    // The empty atCall is never invoked, since the kill branch returns before it.
    return trace(step, matches, nth, AtCall::kill, {});
}

KillOutcome runHoldingAtCall(const std::function<void()>& step,
                             const std::function<bool(const EnteredCall&)>& matches,
                             const std::function<void()>& atCall) {
    return trace(step, matches, 1, AtCall::hold, atCall);
}

}  // namespace korvane::testing
