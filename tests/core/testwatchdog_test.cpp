// testwatchdog_test.cpp - the per-test watchdog that every test executable's main() installs: a hung test names
// itself on stderr and aborts the program; a test that raised its own limit runs on. Each case runs a test of this
// executable in a child process with a tiny limit.
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/testwatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

// The tests the child processes run; disabled, so that only a child asked for them runs them.
TEST(WatchdogChild, DISABLED_Hangs) {
    for (;;) ::pause();
}

// Run with kRaisingChildLimitMs: the raise comes first thing, so even a child descheduled for a long moment has
// raised before that limit; it then runs past it.
constexpr const char* kRaisingChildLimitMs = "1000";

TEST(WatchdogChild, DISABLED_RaisesItsLimitAndOutlivesTheDefault) {
    raiseTestTimeLimit(std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
}

namespace {

struct ChildRun {
    ChildResult result;
    std::string errors;  ///< what the child wrote to stderr
};

/// Runs the test named by filter in a child process of this executable with a watchdog limit of limitMs.
ChildRun runChildTest(const char* filter, const char* limitMs) {
    const TempFolder folder("zolwatchdog");
    const std::string errorsFile = folder.file("stderr").string();
    const std::string filterArgument = std::string("--gtest_filter=") + filter;
    ChildProcess child([&] {
        const int errors = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) return 96;
        const rlimit noCoreFile{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCoreFile);  // the abort leaves no core file behind
        ::setenv(kTestTimeLimitVariable, limitMs, 1);
        const std::string self = "/proc/self/exe";
        char* const arguments[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filterArgument.c_str()),
                                   const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        ::execv(self.c_str(), arguments);
        return 97;
    });
    ChildRun run;
    // Only a broken watchdog lets the child run this long.
    run.result = child.wait(std::chrono::seconds(60));
    std::ifstream in(errorsFile);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

}  // namespace

TEST(TestWatchdog, AHungTestNamesItselfOnStderrAndAbortsTheProgram) {
    const ChildRun run = runChildTest("WatchdogChild.DISABLED_Hangs", "20");
    EXPECT_FALSE(run.result.timedOut) << run.result;
    EXPECT_EQ(run.result.signal, SIGABRT) << run.result << "\n" << run.errors;
    EXPECT_NE(run.errors.find("[  TIMEOUT ] WatchdogChild.DISABLED_Hangs still runs after its limit of 20 ms"),
              std::string::npos)
        << run.errors;
}

TEST(TestWatchdog, ATestThatRaisedItsLimitRunsPastTheDefault) {
    const ChildRun run = runChildTest("WatchdogChild.DISABLED_RaisesItsLimitAndOutlivesTheDefault", kRaisingChildLimitMs);
    EXPECT_EQ(run.result.exitCode, 0) << run.result << "\n" << run.errors;
    EXPECT_EQ(run.errors.find("TIMEOUT"), std::string::npos) << run.errors;
}
