// eventwaits.h - processing waiting events, waiting for the web-browser control while events go on, and the
// guard of such nested waits.
//
// Each of these runs the calling thread's event loop: handlers of other windows and timers run inside them. A
// wait whose caller still holds objects that those handlers could free opens a NestedWaitGuard.
#pragma once

#include <cstdint>
#include <functional>

class QObject;

/// Marks a wait on the main thread that runs the event loop nested (a web fetch waiting for its answer). While one
/// is open, what could free the objects the waiting code still uses holds back: the command queue, the main
/// window's idle handler and timer, and a close of the main window, which is remembered with runAfterNestedWaits
/// and runs once the last wait has ended. Waits nest; each thread counts its own.
class NestedWaitGuard {
public:
    NestedWaitGuard() noexcept;
    /// The last guard to end queues the calls deferred meanwhile.
    ~NestedWaitGuard();
    NestedWaitGuard(const NestedWaitGuard&) = delete;
    NestedWaitGuard& operator=(const NestedWaitGuard&) = delete;

    /// True while a guarded wait runs on the calling thread.
    static bool active() noexcept;
};

/// Queues call on the event loop of context's thread once no guarded wait runs on the calling thread: at once
/// when none runs, else when the last one ends; so it never runs inside a wait, nor inside the caller's own
/// frame. Dropped when context is destroyed first. A null context does nothing.
void runAfterNestedWaits(QObject* context, std::function<void()> call);

/// What the browser waits need of a web-browser control; the browser layer's control implements it. A control
/// that is also a QObject is noticed when it is destroyed during a wait.
class BrowserState {
public:
    /// Ready state of a page that has completely loaded.
    static constexpr int kReadyComplete = 4;

    virtual ~BrowserState() = default;
    virtual bool isBusy() const = 0;
    virtual void stop() = 0;
    /// 0 uninitialised to 4 complete.
    virtual int readyState() const = 0;
};

/// Delivers every event waiting for the calling thread, without waiting for more. An Exception raised by a
/// handler meanwhile is raised again wrapped as "2012113001: <class>: <message>"; other exceptions pass
/// unchanged.
void pumpMessages();

/// Waits up to milliseconds for any event of the calling thread and delivers what arrived.
void waitForEvents(int milliseconds);

/// Flags of waitForBrowser.
inline constexpr std::uint32_t kBrowserWaitStop = 0x1;  ///< stop a busy browser first
inline constexpr std::uint32_t kBrowserWaitOnly = 0x2;  ///< only wait while it is busy

/// Longest time waitForBrowser waits for a busy browser, in milliseconds.
inline constexpr int kBrowserWaitLimitMs = 60000;
/// Longest time waitForBrowserReady waits, in milliseconds.
inline constexpr int kBrowserReadyLimitMs = 5000;

/// Nothing while the application is terminating, for a null browser or without either flag. Otherwise delivers
/// waiting events; with kBrowserWaitStop a busy browser is stopped; then, while it reports busy, waits in steps
/// of up to 500 ms for events and delivers them. Gives up after kBrowserWaitLimitMs, or when the browser is
/// destroyed.
void waitForBrowser(BrowserState* browser, std::uint32_t flags);

/// ready = the browser reached ready state 4 (complete): at once when it already has; otherwise waits in steps of
/// up to 500 ms, delivering events, until it does, the browser is destroyed or kBrowserReadyLimitMs have passed.
/// A null browser is not ready.
void waitForBrowserReady(BrowserState* browser, bool& ready);
