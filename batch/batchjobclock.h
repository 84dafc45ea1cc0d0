// batchjobclock.h - BatchJobClock, the waits of a batch job's threads: sleeps, the tick count and the bounded
// message pumps of the control thread.
//
// The job's threads park and poll instead of waiting on events. Every such wait goes through the job's clock, so
// tests put in a clock whose sleeps only yield and whose time moves on by the time asked for: no test waits out
// a real sleep.
#pragma once

#include <cstdint>

class BatchJobClock {
public:
    virtual ~BatchJobClock() = default;
    /// Parks the calling thread for ms milliseconds.
    virtual void sleep(std::uint32_t ms);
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
