// processpriority_test.cpp - tests of the program's priority class, run in a child process so the test
// program keeps its own priority.
#include "platform/base/processpriority.h"

#include "tests/testsupport/childprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a process of its own: a second thread, then the idle class for the whole process; 0 when both threads got
// nice 19. A sanitizer may run a thread of its own in the process, so at least two were set.
int setsEveryThread() {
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

}  // namespace

// Run by the test below in a fresh process of this executable.
TEST(ProcessPriorityChild, DISABLED_SetsEveryThread) { EXPECT_EQ(setsEveryThread(), 0); }

namespace {

// The child is a new process of this executable, not a bare fork: a fork of the test program (which has the
// watchdog's thread) must not start threads, since the sanitizers' allocator can be left locked in the fork, and
// the new thread then waits for it forever (it did, on a loaded machine).
TEST(ProcessPriority, IdleClassReachesEveryThread) {
    ChildProcess child([] {
        const std::string self = "/proc/self/exe";
        char* const arguments[] = {const_cast<char*>(self.c_str()),
                                   const_cast<char*>("--gtest_filter=ProcessPriorityChild.DISABLED_SetsEveryThread"),
                                   const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        ::execv(self.c_str(), arguments);
        return 97;
    });
    const ChildResult result = child.wait(std::chrono::seconds(120));
    EXPECT_EQ(result.exitCode, 0) << result;
}

TEST(ProcessPriority, NiceValues) {
    EXPECT_EQ(niceValueOf(PriorityClass::kIdle), 19);
    EXPECT_EQ(niceValueOf(PriorityClass::kNormal), 0);
    EXPECT_EQ(niceValueOf(PriorityClass::kHigh), -10);
}

}  // namespace
