// exitsequence.h - the exit sequence the main window's close query runs: it decides whether the window may close
// and, when it may, ends the run's work in order: link checking stopped and waited for, the documents, lists,
// settings and engine options stored, the documents deleted.
//
// Main thread only. While it waits for the engine's link-check threads it delivers events, so the window repaints
// and the engine's notices arrive; the window is disabled by then, so no command can start new work.
//
// The sequence ends the work of every folder, so it is the application layer's; the main window's close query runs
// it through ApplicationHooks.
#pragma once

#include <cstdint>
#include <functional>

/// Pauses the main window's dynamic-help timer, runs runExitSequence and gives the timer its enabled state back
/// when the close is refused. True: the window may close.
bool runExitSequencePausingTimer();

/// First of all the scratch pads are saved (saveScratchPads), so what was typed into them is on disk before anything
/// is torn down, whether or not the exit goes on. Then true at once when no engine library is loaded (a run whose
/// engine failed): nothing is asked or stored.
/// Refuses (false, nothing later runs) while the batch wizard holds a job or is busy (with the quit flag set the
/// status bar says so, else a task dialog), when the user keeps a running update download, when the engine keeps
/// the program open, when the batch wizard's target list or a document is not let go (the save questions'
/// Cancel). With the quit flag set it asks nothing and saves no document. Otherwise the window is disabled, link
/// checking is stopped and waited for (waitForLinkCheckThreads), the lists, settings and engine options are
/// stored, every document is deleted, and the result is true. A refusal leaves the program running; the next
/// close attempt starts again.
bool runExitSequence();

/// The clock and the wait of the exit sequence, which tests replace so that its 5 s, 60 s and 600 s steps pass
/// without waiting.
struct ExitSequenceClock {
    /// Milliseconds from a fixed point (the 64-bit tick count).
    std::function<std::uint64_t()> now;
    /// Waits up to the milliseconds for any event of the calling thread and delivers what arrived.
    std::function<void(int milliseconds)> waitForEvents;
};
/// The clock the sequence uses: getTickCount64 and waitForEvents until a test sets others; an empty member falls
/// back to its default.
ExitSequenceClock& exitSequenceClock();

/// The steps of the link-check wait, in milliseconds.
inline constexpr int kLinkCheckPollMs = 500;
inline constexpr std::uint64_t kFirstForceQuestionMs = 5000;
inline constexpr std::uint64_t kSecondForceQuestionMs = 60000;
inline constexpr std::uint64_t kLinkCheckWaitLimitMs = 600000;

/// Waits while the engine reports link-check threads still running (global integer 16002 above 0); nothing when
/// none run at the start. The status bar says so; every kLinkCheckPollMs the events are delivered. Past
/// kFirstForceQuestionMs (no question asked yet) and past kSecondForceQuestionMs (fewer than two asked) the user
/// is asked whether to force the shut-down: Yes tells the engine to force it (flag 26000 bit 64) and ends the
/// wait; No waits on. The wait ends past kLinkCheckWaitLimitMs whatever the engine reports. Returns the number
/// of questions asked.
int waitForLinkCheckThreads();
