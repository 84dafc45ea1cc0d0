// backgroundcheck.h - one check's engine run on a worker thread while the main thread's events go on.
//
// The engine runs one job per thread safely, and a job holds its own copy of the text it checks: the worker
// touches nothing but the engine. The main thread waits in a nested event loop (under a NestedWaitGuard, so the
// command queue, the idle handler and a close of the main window hold back) until the run ends or is cancelled.
// A cancelled run is abandoned, not stopped: the worker takes the job handle over and frees it, and the result the
// engine still answers, when the engine returns. One run at a time; main thread only, except where noted.
#pragma once

#include <cstdint>

/// The answer of runCheckInBackground for a run that was cancelled (never an engine result).
constexpr std::int32_t kBackgroundCheckCancelled = -100;

/// Runs ZOLRunJob(owner, configuration, job, 0) on a worker thread and waits for it while events go on. Answers
/// the run's result: a result handle (the caller's to free), the engine's negative answer (unchecked: the caller
/// reports it), or kBackgroundCheckCancelled after cancelRunningCheck, when the job handle is no longer the
/// caller's (the worker frees it). -1 without a bound engine, or when a run is already going on (nothing runs).
/// Raises Exception when the system cannot make a thread (the job is still the caller's).
std::int32_t runCheckInBackground(std::intptr_t owner, std::int32_t configuration, std::int32_t job);

/// Whether a background run is being waited for.
bool backgroundCheckRunning() noexcept;

/// Ends the wait of the running background check at once (it answers kBackgroundCheckCancelled); nothing when
/// none runs.
void cancelBackgroundCheck() noexcept;

/// Milliseconds since the running background check started, by the check clock; 0 when none runs.
std::uint64_t backgroundCheckElapsedMs() noexcept;

/// The clock of backgroundCheckElapsedMs, in milliseconds (null: the system's tick count). For tests.
using BackgroundCheckClock = std::uint64_t (*)() noexcept;
void setBackgroundCheckClock(BackgroundCheckClock clock) noexcept;

/// Waits until every abandoned run has ended. The program's end calls it (through a static's destructor as well),
/// so no worker is still inside the engine when the process tears the engine's state down. Any thread but a
/// worker's.
void waitForAbandonedChecks();
