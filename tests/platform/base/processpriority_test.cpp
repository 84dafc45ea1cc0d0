// processpriority_test.cpp - tests of the program's priority class, run in a child process so the test
// program keeps its own priority.
#include "platform/base/processpriority.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a forked child: a second thread, then the idle class for the whole process; the child exits 0 when both
// threads got nice 19. A sanitizer may run a thread of its own in the child, so at least two were set.
int childSetsEveryThread() {
    std::atomic<pid_t> workerId{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        workerId = static_cast<pid_t>(syscall(SYS_gettid));
        while (!done) std::this_thread::yield();
    });
    while (workerId == 0) std::this_thread::yield();
    const int set = setProcessPriority(PriorityClass::kIdle);
    const int mine = getpriority(PRIO_PROCESS, 0);
    const int workers = getpriority(PRIO_PROCESS, static_cast<id_t>(workerId.load()));
    done = true;
    worker.join();
    return set >= 2 && mine == 19 && workers == 19 ? 0 : 1;
}

TEST(ProcessPriority, IdleClassReachesEveryThread) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer cannot follow a thread started in a child forked from a process with threads (the test
    // watchdog's); the AddressSanitizer build runs this test.
    GTEST_SKIP() << "a fork of a threaded process under ThreadSanitizer";
#endif
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(childSetsEveryThread());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessPriority, NiceValues) {
    EXPECT_EQ(niceValueOf(PriorityClass::kIdle), 19);
    EXPECT_EQ(niceValueOf(PriorityClass::kNormal), 0);
    EXPECT_EQ(niceValueOf(PriorityClass::kHigh), -10);
}

}  // namespace
