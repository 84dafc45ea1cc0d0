// zolapplication.h - the application object: the one QApplication with the idle event, the hint event, the
// error box for exceptions that escape event handlers, and the blocking call onto the main thread.
//
// Idle: when the main thread's event loop is about to wait, one deferred idle call is posted, and only when a
// real event arrived since the last idle call: user input and activation from the window system, timers,
// socket activity or a call queued from another thread. Events that the idle handler itself causes (repaints,
// layout, resize and expose events, deferred deletes) do not count, so a handler that touches the GUI never
// keeps the loop spinning.
#pragma once

#include <QApplication>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class ZolApplication : public QApplication {
    Q_OBJECT

public:
    using IdleHandler = std::function<void()>;
    using HintHandler = std::function<void()>;

    /// Creates the one application object; argc and argv must outlive it (as for QApplication).
    ZolApplication(int& argc, char** argv);
    ~ZolApplication() override;

    /// The application object, or null when there is none or it is not a ZolApplication.
    static ZolApplication* instance() noexcept;

    /// The handler of the idle event (may be empty). Setting one asks for an idle call at the next wait.
    void setIdleHandler(IdleHandler handler);
    /// Number of idle calls made so far.
    std::uint64_t idleCallCount() const noexcept { return idleCalls_; }
    /// Makes one idle call now, as a wake of the event loop would (tests drive idle this way; the offscreen
    /// platform has no natural wakes). Nothing without a handler or inside the handler.
    void runIdle();

    /// The application's hint: the status tip of the control under the mouse (empty when there is none).
    const std::u16string& hint() const noexcept { return hint_; }
    /// Sets the hint and calls the hint handler when the text changed.
    void setHint(const std::u16string& text);
    /// The handler of the hint event (may be empty); it reads hint().
    void setHintHandler(HintHandler handler);

    /// The program's help file: the first topic of the documentation folder beside the program. Empty until
    /// start-up sets it.
    const std::u16string& helpFile() const noexcept { return helpFile_; }
    void setHelpFile(std::u16string path) { helpFile_ = std::move(path); }

    /// True once quitting was asked for (quit(), exit()), the main event loop has ended or the object is being
    /// destroyed. Any thread may ask.
    bool isTerminating() const noexcept;

    /// Shows an exception that escaped an event handler in an error box over the active window (OK, error
    /// icon, caption "Zolvane") and returns; the program keeps running. From another thread the box is shown
    /// on the main thread while the caller waits.
    static void showException(const std::exception_ptr& error);

    /// Delivers the event; what escapes the receiver's handler is shown by showException, or handed to an
    /// active EventExceptionCapture of this thread.
    bool notify(QObject* receiver, QEvent* event) override;

protected:
    bool event(QEvent* event) override;

private:
    void onAboutToBlock();
    /// Marks the application as terminating; from then on synchronizeWithMainThread refuses.
    void markTerminating() noexcept;

    IdleHandler idleHandler_;
    HintHandler hintHandler_;
    std::u16string hint_;
    std::u16string helpFile_;
    std::uint64_t idleCalls_ = 0;
    bool idleArmed_ = true;     ///< a real event arrived since the last idle call
    bool idlePending_ = false;  ///< an idle call is posted and not yet run
    bool inIdle_ = false;
    std::atomic<bool> terminating_{false};  ///< read by worker threads
};

/// While it exists, an exception that escapes an event handler on this thread is kept here instead of being
/// shown; the first one is kept and later ones are dropped. pumpMessages uses it to raise them again.
class EventExceptionCapture {
public:
    EventExceptionCapture() noexcept;
    ~EventExceptionCapture();
    EventExceptionCapture(const EventExceptionCapture&) = delete;
    EventExceptionCapture& operator=(const EventExceptionCapture&) = delete;

    /// The first exception caught, or null.
    const std::exception_ptr& error() const noexcept { return error_; }
    /// Keeps error unless one is kept already; false when this capture is not the current one.
    static bool capture(const std::exception_ptr& error) noexcept;

private:
    std::exception_ptr error_;
    EventExceptionCapture* outer_;
};

/// The type of the event that carries a call from synchronizeWithMainThread to a ZolApplication (event filters
/// can recognise hand-overs by it).
QEvent::Type handedOverCallEventType();

/// True on the thread that created the application object (and on any thread while there is none).
bool isMainThread() noexcept;

/// Runs call on the main thread while the calling thread waits, and raises there what call raised. On the main
/// thread (or without an application object) it runs call at once. The main thread must go on running its
/// event loop meanwhile, or close the calling thread's hand-over gate before it waits for that thread.
/// Once the application is terminating (ZolApplication::isTerminating), or once the calling thread's hand-over
/// gate (or a gate above it) is closed, no call runs any more: the call is refused with an Exception, and a
/// caller already waiting then is let go with the same Exception unless its call has started (then it waits for
/// the call's end). The Exception says which: the application terminating, or the thread ending.
void synchronizeWithMainThread(const std::function<void()>& call);

/// As synchronizeWithMainThread, but a call that is refused (the application terminating, or the calling thread's
/// hand-over gate closed, before the call started) answers false instead of raising; true when call ran, and what
/// it raised is raised again. For callers that have a sound answer of their own when nobody can be asked.
bool tryHandOverToMainThread(const std::function<void()>& call);

/// Posts event, made on any thread, to receiver on the main thread (QCoreApplication::postEvent), without waiting.
/// The making of the event is published to the main thread's reading of it through our own ordering, which the
/// thread checker sees (Qt's queue lock is outside its view).
void postEventToMainThread(QObject* receiver, std::unique_ptr<QEvent> event);

/// The hand-overs of one thread and of the threads it starts. A thread hands over through the gate made current on
/// it (HandOverGateScope); a gate made on a thread lies under that thread's current gate, so closing a gate closes
/// every gate below it. The main thread closes a thread's gate before it waits for that thread (ZolThread does so
/// when it is joined on the main thread): the thread's queued calls are dropped and its later ones refused with an
/// Exception that says the thread is ending, so neither the thread nor one it started and waits for can be left
/// waiting for a main thread that waits for them. Gates are shared: a queued call keeps its own alive.
class HandOverGate {
public:
    /// An open gate under the calling thread's current gate (or under none).
    HandOverGate();
    /// Closes the gate and every gate below it for good and wakes their waiting callers. Any thread may call it.
    void close() noexcept;

    struct State;

private:
    friend class HandOverGateScope;
    std::shared_ptr<State> state_;
};

/// Makes gate the calling thread's current hand-over gate while it lives (the outer one again after).
class HandOverGateScope {
public:
    explicit HandOverGateScope(const HandOverGate& gate) noexcept;
    ~HandOverGateScope();
    HandOverGateScope(const HandOverGateScope&) = delete;
    HandOverGateScope& operator=(const HandOverGateScope&) = delete;

private:
    std::shared_ptr<HandOverGate::State> outer_;
};

/// The number of threads waiting in synchronizeWithMainThread for a call handed to the main thread (queued or
/// running); for tests that must know a thread is blocked in a hand-over.
std::size_t handedOverCallsWaiting() noexcept;
