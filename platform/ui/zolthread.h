// zolthread.h - the platform thread: created suspended, started on request, optionally freeing itself when its
// work ends, with a synchronise call that runs code on the main thread while the thread waits.
//
// Critical sections are std::recursive_mutex (re-entrant, as the original platform's are; time-limited entry is
// tryEnterWithTimeout in support/windowhelpers.h) and interlocked counters are std::atomic, so neither needs a
// class here.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using CriticalSection = std::recursive_mutex;

class HandOverGate;

/// A thread that runs Execute once. It is made suspended: nothing runs until Start. With freeOnTerminate set
/// before Start, the object deletes itself on its own thread right after Execute returns, so the owner must not
/// touch it once Execute may have ended; otherwise the owner waits for it (WaitFor) and deletes it.
///
/// The thread hands calls to the main thread through a gate of its own (HandOverGate), made under the gate of
/// the thread that starts it. Before the main thread waits for the thread (WaitFor, or the destructor), it
/// closes that gate: from then on the thread's calls to the main thread, and those of the threads it started,
/// are refused with an Exception instead of waiting for a main thread that no longer runs them.
class ZolThread {
public:
    virtual ~ZolThread();
    ZolThread(const ZolThread&) = delete;
    ZolThread& operator=(const ZolThread&) = delete;

    /// Starts the thread; a second call does nothing. Raises Exception when the system cannot make a thread
    /// (the object then stays suspended and is the caller's to delete).
    void Start();
    /// Makes the thread delete itself after Execute. Set it before Start.
    void setFreeOnTerminate(bool value) noexcept { freeOnTerminate_ = value; }
    bool freeOnTerminate() const noexcept { return freeOnTerminate_; }
    /// Waits until Execute has returned; at once when the thread never started. Not for a thread that frees
    /// itself, and not from the thread itself. On the main thread it first closes the thread's hand-over gate.
    void WaitFor();
    /// True once Execute has returned.
    bool finished() const noexcept { return finished_.load(std::memory_order_acquire); }
    /// What escaped Execute, or null. Kept for the owner of a thread that does not free itself.
    std::exception_ptr fatalException() const noexcept { return fatalException_; }

    /// Runs call on the main thread while the calling thread waits (synchronizeWithMainThread): at once when the
    /// caller is the main thread, and refused with an Exception once the application is terminating or the main
    /// thread waits for the calling thread (each refusal saying which). What call raises is raised here.
    void Synchronize(const std::function<void()>& call);

protected:
    ZolThread();
    /// The thread's work; runs once on the new thread. An exception that escapes is kept (fatalException).
    virtual void Execute() = 0;

private:
    void run();
    /// Closes the hand-over gate when the caller is the main thread, which is about to wait for this thread.
    void closeGateBeforeMainThreadWaits() noexcept;

    std::unique_ptr<HandOverGate> gate_;  ///< made by Start on the starting thread
    std::thread thread_;
    std::mutex startLock_;  ///< held by Start while thread_ is set, so the new thread sees it complete
    bool started_ = false;
    std::atomic<bool> freeOnTerminate_{false};
    std::atomic<bool> finished_{false};
    std::exception_ptr fatalException_;
};
