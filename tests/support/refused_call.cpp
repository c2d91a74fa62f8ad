/*
 * Runs a step in a forked child under a seccomp filter that makes one chosen system call fail with
 * an errno, or lets a function decide its result. The child puts the filter on itself, runs the
 * step and reports through its exit code: 0, the errno of a Failure, or one of two reserved codes.
 * For a deciding function, a thread inside the child receives the stopped calls from the kernel
 * and replies, so what that function changes in ordinary memory is not seen by the test's process.
 */
#include "tests/support/refused_call.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>

#include "core/failure.h"

namespace korvane::testing {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
// Makes runInChild() give up before it forks.
constexpr unsigned kArch = 0;
#endif

// Exit codes of the child beside the failures' errno values (all below 200).
constexpr int kNoFilter = 250;
constexpr int kOtherException = 251;

// Installs a filter that answers the system call `call` with `action` and lets every other one
// through; the filter's listener descriptor when `listen`, else 0; -1 when it cannot.
int installFilter(long call, unsigned action, bool listen) {
    // Jump operands count the instructions to skip. A matching architecture skips the first ALLOW;
    // any other is allowed, as its call numbers mean something else. Then a matching number falls
    // through to `action`, and another skips it to the last ALLOW.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, action),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    // The kernel asks for this before it takes a filter from a process without CAP_SYS_ADMIN. It
    // cannot be undone, but only the child is affected.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    // The filter covers the calling thread and the threads and processes it starts later, not
    // threads already running.
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                    listen ? SECCOMP_FILTER_FLAG_NEW_LISTENER : 0, &filter));
}

// Answers the calls that the filter of `listener` stops, as `answer` says. Runs until the
// process ends.
void answerCalls(int listener, const CallAnswer& answer) {
    for (;;) {
        // Zeroed afresh each time, since the kernel refuses a request structure that holds
        // anything else.
        seccomp_notif request{};
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        std::array<std::uint64_t, 6> args{};
        std::copy(std::begin(request.data.args), std::end(request.data.args), args.begin());
        const std::optional<long> result = answer(static_cast<pid_t>(request.pid), args);
        seccomp_notif_resp response{};
        response.id = request.id;
        // No value lets the kernel carry the call out; a negative one is an errno, so -EIO makes
        // the call fail with EIO; zero or more becomes the call's return value.
        if (!result) {
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        } else if (*result < 0) {
            response.error = static_cast<std::int32_t>(*result);
        } else {
            response.val = *result;
        }
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

// The listener of the child's filter, for its answering thread: -1 until the filter is installed,
// -2 when it could not be.
std::atomic<int> listenerOfChild{-1};

// Forks; the child calls `filter` (false: no filter could be installed) and then `step`, each
// under the time limit.
RefusedOutcome runInChild(const std::function<bool()>& filter, const std::function<void()>& step) {
    if (kArch == 0) {
        return {false, 0, "no seccomp filter for this processor"};
    }
    const pid_t child = fork();
    if (child < 0) {
        return {false, 0, std::string("cannot fork: ") + std::strerror(errno)};
    }
    if (child == 0) {
        // One alarm covers the filter and the step; SIGALRM ends the child, and the parent reads
        // that as the time limit.
        alarm(kStepSeconds);
        if (!filter()) {
            _exit(kNoFilter);
        }
        try {
            step();
        } catch (const Failure& failure) {
            // Only 1 to 199 pass as they are: 0 would read as success, and higher numbers could
            // collide with the reserved codes.
            _exit(failure.number() > 0 && failure.number() < 200 ? failure.number() : kOtherException);
        } catch (...) {
            _exit(kOtherException);
        }
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return {false, 0, "lost the child"};
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return {false, 0, "the step did not end within " + std::to_string(kStepSeconds) + " s", true};
    }
    if (!WIFEXITED(status)) {
        return {false, 0, "the child did not end by itself"};
    }
    switch (WEXITSTATUS(status)) {
        case kNoFilter:
            return {false, 0, "seccomp filters are not allowed here"};
        case kOtherException:
            return {false, 0, "the step threw something other than a failure with an errno"};
        default:
            return {true, WEXITSTATUS(status), ""};
    }
}

}  // namespace

RefusedOutcome runWithCallRefused(long call, int error, const std::function<void()>& step) {
    // The low 16 bits carry the errno; the mask keeps a larger number from changing the action.
    const unsigned action = SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
    return runInChild([&] { return installFilter(call, action, false) == 0; }, step);
}

RefusedOutcome runWithCallAnswered(long call, const CallAnswer& answer, const std::function<void()>& step) {
    return runInChild(
        [&] {
            // The answering thread is started before the filter is installed, so that its own
            // calls are not stopped by it.
            listenerOfChild = -1;
            std::thread answering([answer] {
                int listener = -1;
                while ((listener = listenerOfChild.load()) == -1) {
                    std::this_thread::yield();
                }
                if (listener >= 0) {
                    answerCalls(listener, answer);
                }
            });
            const int listener = installFilter(call, SECCOMP_RET_USER_NOTIF, true);
            // Publishing the descriptor releases the waiting thread; -2 makes it end without
            // answering, so that join() returns.
            listenerOfChild = listener < 0 ? -2 : listener;
            if (listener < 0) {
                answering.join();
                return false;
            }
            // The thread answers until _exit() ends the child, so joining it would wait forever.
            answering.detach();
            return true;
        },
        step);
}

RefusedOutcome runWithCallRefusedFrom(long call, int nth, int error, const std::function<void()>& step) {
    // The answer is copied into the answering thread; through the shared pointer its copies keep
    // one count.
    auto seen = std::make_shared<int>(0);
    return runWithCallAnswered(
        call,
        [seen, nth, error](pid_t, const std::array<std::uint64_t, 6>&) -> std::optional<long> {
            // With `nth` 3, calls 1 and 2 are carried out, and the third and all later ones fail.
            return ++*seen < nth ? std::nullopt : std::optional<long>(-error);
        },
        step);
}

std::string descriptorPath(pid_t thread, std::uint64_t fd) {
    const std::string link = "/proc/" + std::to_string(thread) + "/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0) {
        return {};
    }
    // readlink() adds no NUL, so the length it returns sets the size; a longer target is cut at
    // 4096 bytes.
    target.resize(static_cast<std::size_t>(length));
    return target;
}

}  // namespace korvane::testing
