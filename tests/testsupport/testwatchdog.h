// testwatchdog.h - a time limit on each test of a test executable. A test that hangs writes its own name to stderr
// and aborts the executable, so a hang ends within minutes and says which test it was, where CTest would give up
// only on the whole executable and show nothing of a running test's output.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

/// The time a test may run before the watchdog ends the executable. The slowest whole executable (the main
/// window's, several hundred tests) took 691 s under the sanitizers at load 20, so a single test takes a small part
/// of that; the slowest single tests measured take seconds (8 s for the foundation's largest inputs under
/// ThreadSanitizer). Four minutes leave a margin of well over ten times for a slower or busier machine and still end
/// a hang long before CI's budget. It stays below the 300 seconds CTest gives each single test of a developer build
/// (ZOL_TEST_TIMEOUT), so there too the watchdog speaks first and names the test. A test known to need more raises
/// its own limit (raiseTestTimeLimit).
inline constexpr std::chrono::seconds kDefaultTestTimeLimit{240};

/// The environment variable that sets the limit in milliseconds instead (0: no limit, for a debugger session). The
/// watchdog's own test gives a child process a tiny limit through it.
inline constexpr const char* kTestTimeLimitVariable = "ZOL_TEST_TIME_LIMIT_MS";

/// A GoogleTest listener that arms a deadline at each test's start and clears it at the test's end. A thread of its
/// own waits for the deadline; when it passes with the test still running, it writes the test's full name
/// ("Suite.Test") to stderr with write(2), which no buffer or lock of the hung test can hold up, and aborts.
class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    using Clock = std::chrono::steady_clock;

    explicit TestWatchdog(std::chrono::milliseconds limit) : limit_(limit), thread_([this] { watch(); }) {
        // The tests start once the thread is running its loop: a test that forks at once would otherwise copy a
        // lock that the thread's start-up holds in the sanitizers' allocator, and its child would wait for that
        // lock forever as soon as it allocates (it did, for a test run alone on a loaded machine).
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return watching_; });
    }
    ~TestWatchdog() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TestWatchdog(const TestWatchdog&) = delete;
    TestWatchdog& operator=(const TestWatchdog&) = delete;

    void OnTestStart(const ::testing::TestInfo& test) override {
        {
            const std::lock_guard lock(mutex_);
            name_ = std::string(test.test_suite_name()) + "." + test.name();
            started_ = Clock::now();
            armLocked(limit_);
        }
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            const std::lock_guard lock(mutex_);
            armed_ = false;
        }
        changed_.notify_all();
    }

    /// Gives the running test limit from its start, when that is more than it has.
    void raise(std::chrono::milliseconds limit) {
        {
            const std::lock_guard lock(mutex_);
            if (!armed_ || started_ + limit <= deadline_) return;
            armLocked(limit);
        }
        changed_.notify_all();
    }

private:
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool watching_ = false;  ///< the thread runs its loop
    bool armed_ = false;
    std::string name_;
    std::string message_;  ///< made when armed: nothing is allocated once the test hangs
    Clock::time_point started_;
    Clock::time_point deadline_;
    std::thread thread_;  ///< last: it starts once everything it reads is made

    void armLocked(std::chrono::milliseconds limit) {
        deadline_ = started_ + limit;
        armed_ = true;
        message_ = "\n[  TIMEOUT ] " + name_ + " still runs after its limit of " + std::to_string(limit.count()) +
                   " ms; aborting the test program\n";
    }

    void watch() {
        std::unique_lock lock(mutex_);
        watching_ = true;
        changed_.notify_all();
        while (!stopping_) {
            if (!armed_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ && !stopping_ &&
                       Clock::now() >= deadline_) {
                expire();
            }
        }
    }

    [[noreturn]] void expire() const noexcept {
        const char* text = message_.data();
        std::size_t left = message_.size();
        while (left > 0) {
            const ssize_t written = ::write(STDERR_FILENO, text, left);
            if (written <= 0) break;
            text += written;
            left -= static_cast<std::size_t>(written);
        }
        std::abort();
    }
};

/// The watchdog of this test executable, or null.
inline TestWatchdog*& currentTestWatchdog() noexcept {
    static TestWatchdog* watchdog = nullptr;
    return watchdog;
}

/// For a test known to be slow: gives the running test limit from its start instead of the default (a limit
/// below the one it has changes nothing).
inline void raiseTestTimeLimit(std::chrono::seconds limit) {
    if (TestWatchdog* watchdog = currentTestWatchdog()) watchdog->raise(limit);
}

/// Puts a watchdog on every test of the executable while it lives (in main, around RUN_ALL_TESTS), with the limit
/// of kTestTimeLimitVariable if it is set, else kDefaultTestTimeLimit.
class TestWatchdogScope {
public:
    TestWatchdogScope() {
        std::chrono::milliseconds limit = kDefaultTestTimeLimit;
        if (const char* set = std::getenv(kTestTimeLimitVariable)) limit = std::chrono::milliseconds(std::atoll(set));
        if (limit.count() <= 0) return;
        watchdog_ = new TestWatchdog(limit);
        ::testing::UnitTest::GetInstance()->listeners().Append(watchdog_);  // the listener list owns it
        currentTestWatchdog() = watchdog_;
    }
    ~TestWatchdogScope() {
        if (!watchdog_) return;
        currentTestWatchdog() = nullptr;
        delete ::testing::UnitTest::GetInstance()->listeners().Release(watchdog_);
    }
    TestWatchdogScope(const TestWatchdogScope&) = delete;
    TestWatchdogScope& operator=(const TestWatchdogScope&) = delete;

private:
    TestWatchdog* watchdog_ = nullptr;
};
