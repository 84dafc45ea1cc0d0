// backgroundcheck.h - one check's engine run on a worker thread while the main thread's events go on.
//
// The engine runs one job per thread safely, and a job holds its own copy of the text it checks: the worker
// touches nothing but the engine and what its preparation fills for the main thread to take over. The main
// thread waits in a nested event loop (under a NestedWaitGuard, so the command queue, the idle handler and a close
// of the main window hold back) until the run ends or is cancelled. A cancelled run is abandoned, not stopped:
// the worker takes the job handle over and frees it, and the result the engine still answers, when the engine
// returns. One run at a time; main thread only, except where noted.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>

/// The answer of runCheckInBackground for a run that was cancelled (never an engine result).
constexpr std::int32_t kBackgroundCheckCancelled = -100;

/// Work on the worker thread after a run that gave a result handle, before the wait ends: reading what the main
/// thread needs from the result, which is the worker's until the wait hands it over. stop turns true when the wait
/// was given up meanwhile: the work should end soon (the handle is freed after it). Must not throw.
using BackgroundCheckPrepare = std::function<void(std::int32_t result, const std::atomic<bool>& stop)>;

/// Runs ZOLRunJob(owner, configuration, job, 0) on a worker thread and waits for it while events go on; a result
/// handle is given to prepare (when set) on the worker before the wait ends. Answers the run's result: a result
/// handle (the caller's to free), the engine's negative answer (unchecked: the caller reports it), or
/// kBackgroundCheckCancelled after cancelRunningCheck, when the job handle is no longer the caller's (the worker
/// frees it). -1 without a bound engine, or when a run is already going on (nothing runs). When the system cannot
/// make the thread (the job is still the caller's): raises EOutOfMemoryError when memory is why (no memory for
/// the thread's state, or the system's EAGAIN or ENOMEM), and Exception otherwise.
std::int32_t runCheckInBackground(std::intptr_t owner, std::int32_t configuration, std::int32_t job,
                                  BackgroundCheckPrepare prepare = {});

/// Whether a background run is being waited for, or its result is still being taken over (CheckHandOver).
bool backgroundCheckRunning() noexcept;

/// Marks the main thread's taking over of a background check's result, which lets events run between its slices:
/// meanwhile backgroundCheckRunning() stays true, so no other check starts. Main thread only.
class CheckHandOver {
public:
    CheckHandOver() noexcept;
    ~CheckHandOver();
    CheckHandOver(const CheckHandOver&) = delete;
    CheckHandOver& operator=(const CheckHandOver&) = delete;
};

/// Marks the main thread's preparing of a background check (its text handed to the job in slices, with events
/// between): meanwhile backgroundCheckRunning() stays true, so no other check starts, and cancelBackgroundCheck()
/// marks the preparation cancelled instead. The run itself starts only after it ends. One at a time; main thread
/// only.
class CheckPreparation {
public:
    CheckPreparation() noexcept;
    ~CheckPreparation();
    CheckPreparation(const CheckPreparation&) = delete;
    CheckPreparation& operator=(const CheckPreparation&) = delete;

    /// Whether cancelBackgroundCheck was called during the preparation.
    bool cancelled() const noexcept { return cancelled_; }

private:
    friend void cancelBackgroundCheck() noexcept;
    bool cancelled_ = false;
};

/// Runs work on a thread of its own (the freeing of a big result the main thread has no more use for), or at once
/// when no thread can be made or the memory to hand the work over cannot be had. thenOffMainThread, when given,
/// runs after work on that thread, and is skipped when work is done at once: it is worth doing only off the main
/// thread (giving the allocator's free pages back). The thread is joined by waitForAbandonedChecks. work must not
/// throw.
void runOffMainThread(std::function<void()> work, void (*thenOffMainThread)() noexcept = nullptr) noexcept;

/// Starts work on a thread of its own, for work that is worth doing only off the main thread (giving the
/// allocator's free pages back); true when it started (null work: nothing to do, true). False, and nothing is
/// done, when no thread can be made or the memory to hand the work over cannot be had (the allocation seam's
/// failure plan reaches that memory). The thread is joined by waitForAbandonedChecks.
bool startOffMainThread(void (*work)() noexcept) noexcept;

/// Ends the wait of the running background check at once (it answers kBackgroundCheckCancelled), or marks the
/// check being prepared cancelled; nothing when none runs.
void cancelBackgroundCheck() noexcept;

/// Milliseconds since the running background check started, by the check clock; 0 when none runs.
std::uint64_t backgroundCheckElapsedMs() noexcept;

/// The clock of backgroundCheckElapsedMs, in milliseconds (null: the system's tick count). For tests.
using BackgroundCheckClock = std::uint64_t (*)() noexcept;
void setBackgroundCheckClock(BackgroundCheckClock clock) noexcept;

/// For tests: the next thread runCheckInBackground makes is not made, and failure (a std::system_error or
/// std::bad_alloc, as std::thread raises them) is raised where the system's failure would be; null: none.
void failNextCheckThreadForTests(std::exception_ptr failure) noexcept;

/// Waits until every abandoned run has ended. The program's end calls it (through a static's destructor as well),
/// so no worker is still inside the engine when the process tears the engine's state down. Any thread but a
/// worker's.
void waitForAbandonedChecks();
