// batchjobclock.h - BatchJobClock, the waits of a batch job's threads: sleeps, the tick count and the bounded
// message pumps of the control thread.
//
// Every wait of the job's threads goes through the job's clock, so tests put in a clock whose sleeps only yield
// and whose time moves on by the time asked for: no test waits out a real sleep. A wait for something the other
// thread does (a target queued, the queue below its mark, the work thread done) is bounded by its longest time
// and ends as soon as the job's signal tells that it happened.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

/// Wakes a thread of a batch job that waits for the other one. Whoever changes what a waiter's condition reads
/// calls notify() after the change; a waiter evaluates its condition under the signal's lock, so no change is
/// missed between its test and its wait. The job and its work thread share it, so the work thread's last notify
/// is safe after the job is gone.
class BatchJobSignal {
public:
    void notify() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }
    /// Waits until done() answers true or ms milliseconds have passed; answers done()'s last answer.
    bool waitFor(std::uint32_t ms, const std::function<bool()>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), done);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

class BatchJobClock {
public:
    virtual ~BatchJobClock() = default;
    /// Parks the calling thread for ms milliseconds.
    virtual void sleep(std::uint32_t ms);
    /// Parks the calling thread until done() answers true or ms milliseconds have passed; answers done()'s last
    /// answer. The real clock wakes when signal is notified; this one (the tests' clocks) tests done() once and
    /// sleeps the whole ms when it answers false, so a test clock's time moves on as with sleep.
    virtual bool waitFor(BatchJobSignal& signal, std::uint32_t ms, const std::function<bool()>& done);
    /// Milliseconds on the clock (getTickCount64 for the real one).
    virtual std::uint64_t ticks();
    /// Drives the calling thread's HTTP clients for up to ms milliseconds and delivers their events (a bounded
    /// wait for messages); the thread has no Qt event loop.
    virtual void pump(std::uint32_t ms);
    /// The real clock, shared by every job.
    static BatchJobClock& system();

protected:
    BatchJobClock() = default;
    BatchJobClock(const BatchJobClock&) = default;
    BatchJobClock& operator=(const BatchJobClock&) = default;
};
