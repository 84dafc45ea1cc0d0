// childprocess.h - test helpers for what a test must not do in its own process: act as another user, lower
// its file-size limit, or wait on something that may never come (a pipe with no writer).
//
// A child runs a function and exits with its result; the parent waits for it up to a time-out and kills it
// then, so a fault that would hang the test fails it instead. Checks inside the child report through the
// exit code (and stderr), as GoogleTest's assertions in a child never reach the parent.
#pragma once

#include "tests/testsupport/processguards.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

/// The unprivileged user (and group) a test running as root acts as: "nobody".
inline constexpr uid_t kOtherUser = 65534;
inline constexpr gid_t kOtherGroup = 65534;

/// How a child ended.
struct ChildResult {
    bool timedOut = false;  ///< still running at the time-out, and killed
    int exitCode = -1;      ///< its exit code, or -1 when a signal ended it
    int signal = 0;         ///< the signal that ended it, else 0
};

inline std::ostream& operator<<(std::ostream& out, const ChildResult& result) {
    if (result.timedOut) return out << "the child hung and was killed";
    if (result.signal != 0) return out << "the child was ended by signal " << result.signal;
    return out << "the child exited with " << result.exitCode;
}

/// A forked child running a function; the destructor kills and reaps a child still running.
class ChildProcess {
public:
    /// Forks; the child runs body and exits with its result (98 when it throws). pid() is -1 when fork
    /// fails.
    explicit ChildProcess(const std::function<int()>& body) {
        std::fflush(nullptr);  // nothing buffered before the fork is written twice
        pid_ = ::fork();
        if (pid_ != 0) return;
        int code = 98;
        try {
            code = body();
        } catch (...) {
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    ~ChildProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    /// Waits for the child to end, at most timeout; a child still running then is killed.
    ChildResult wait(std::chrono::milliseconds timeout) {
        ChildResult result;
        if (pid_ <= 0 || reaped_) return result;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd entry{pidfd, POLLIN, 0};
            int ready;
            do {
                ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
            } while (ready < 0 && errno == EINTR);
            ::close(pidfd);
            if (ready == 0) {
                result.timedOut = true;
                ::kill(pid_, SIGKILL);
            }
        }
        const int status = reap();
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;

    int reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }
};

/// Runs body in a forked child and waits for it (see ChildProcess::wait).
inline ChildResult runInChild(const std::function<int()>& body,
                              std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    ChildProcess child(body);
    return child.wait(timeout);
}

/// True when the test may take another user's identity in a child (it runs as root).
inline bool canActAsOtherUser() { return ::geteuid() == 0; }

/// In a child: becomes user kOtherUser with group kOtherGroup and the supplementary groups given. False
/// when that fails.
inline bool becomeOtherUser(std::initializer_list<gid_t> groups = {}) {
    const std::vector<gid_t> list(groups);
    return ::setgroups(list.size(), list.data()) == 0 && ::setgid(kOtherGroup) == 0 && ::setuid(kOtherUser) == 0;
}

/// True when the test may act as another user (canActAsOtherUser) and that user can look into folder (a
/// temporary folder below one closed to others cannot serve such a test).
inline bool otherUserCanLookIn(const std::string& folder) {
    if (!canActAsOtherUser()) return false;
    ChildProcess child([&] { return becomeOtherUser() && ::access(folder.c_str(), R_OK | X_OK) == 0 ? 0 : 1; });
    const ChildResult result = child.wait(std::chrono::seconds(60));
    return result.exitCode == 0;
}
