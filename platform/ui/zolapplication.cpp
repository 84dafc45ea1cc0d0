// zolapplication.cpp - the application object: the idle event, the hint event, the error box for exceptions
// that escape event handlers, and the blocking call onto the main thread.
#include "platform/ui/zolapplication.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QMetaObject>
#include <QStatusTipEvent>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

/// The event type of the deferred idle call, registered once.
QEvent::Type idleEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

QEvent::Type handedOverCallEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

/// Events that mean the loop woke for something real, so an idle call is due once it waits again: input and
/// other events from the user through the window system, timers, socket activity and calls queued from other
/// threads. What the idle handler itself brings about (paint, layout, resize and expose events, deferred
/// deletes) is left out, so a handler that changes a window does not call itself again.
bool isRealWake(const QEvent* event) {
    switch (event->type()) {
    case QEvent::Timer:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::MetaCall:
    case QEvent::Quit:
        return true;
    default:
        break;
    }
    if (event->type() == handedOverCallEventType()) return true;
    if (!event->spontaneous()) return false;
    // By type, not by a cast: events reach here from objects of every library, some without type information.
    if (event->isInputEvent()) return true;
    switch (event->type()) {
    case QEvent::Close:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::FileOpen:
        return true;
    default:
        return false;
    }
}

EventExceptionCapture*& currentCapture() noexcept {
    thread_local EventExceptionCapture* capture = nullptr;
    return capture;
}

std::u16string exceptionText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return utf8ToUtf16(e.what());
    } catch (...) {
        return u"An unknown exception occurred.";
    }
}

constexpr const char16_t* kNoMainLoop =
    u"synchronizeWithMainThread(): the application is terminating; its main event loop runs no more calls";
/// A refusal at a thread's own teardown: the application goes on, only that thread (or the one that started it
/// and waits for it) ends.
constexpr const char16_t* kThreadEnding =
    u"synchronizeWithMainThread(): the thread is ending; the main thread waits for its end and runs no more of its "
    u"calls";

/// Whether the main thread still takes calls from other threads. The application object opens it when it is
/// made and closes it when it starts terminating; closing wakes every waiting caller. The mutex also guards the
/// stage of every call handed over.
struct MainThreadGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;  ///< open without a ZolApplication too, so a plain QApplication behaves as before
    /// Bumped (release) after a hand-over event is made and before it is posted; the main thread reads it
    /// (acquire) before it looks at any event, so the event's making is ordered before that first look by
    /// our own code, not only by Qt's queue.
    std::atomic<std::uint64_t> eventsMade{0};
    std::size_t waiting = 0;  ///< callers waiting for their handed-over calls
};

MainThreadGate& mainThreadGate() {
    static MainThreadGate gate;
    return gate;
}

void setMainThreadGateOpen(bool open) {
    MainThreadGate& gate = mainThreadGate();
    {
        std::lock_guard lock(gate.mutex);
        gate.open = open;
    }
    gate.changed.notify_all();
}

}  // namespace

/// A thread's gate: open is guarded by the main thread gate's mutex; parent is set when the gate is made.
struct HandOverGate::State {
    bool open = true;
    std::shared_ptr<State> parent;
};

namespace {

std::shared_ptr<HandOverGate::State>& currentHandOverGate() noexcept {
    thread_local std::shared_ptr<HandOverGate::State> gate;
    return gate;
}

/// Whether state and every gate above it are open; the caller holds the main thread gate's mutex.
bool handOverGateOpenLocked(const HandOverGate::State* state) noexcept {
    for (; state; state = state->parent.get())
        if (!state->open) return false;
    return true;
}

/// One call handed to the main thread. It is dropped while still queued once the main thread gate or the
/// caller's own gate has closed, by whichever side sees that first; a started call always runs to its end with
/// its caller waiting, so call stays valid.
struct HandedOverCall {
    enum class Stage { Queued, Running, Done, Dropped };
    Stage stage = Stage::Queued;
    std::exception_ptr error;
    std::shared_ptr<HandOverGate::State> callerGate;  ///< the caller's thread gate, or null

    /// Whether the call may still run; the caller holds the main thread gate's mutex.
    bool mayRunLocked(const MainThreadGate& gate) const noexcept {
        return gate.open && handOverGateOpenLocked(callerGate.get());
    }
};

void runHandedOverCall(HandedOverCall& handed, const std::function<void()>& call) {
    MainThreadGate& gate = mainThreadGate();
    {
        std::lock_guard lock(gate.mutex);
        if (handed.stage != HandedOverCall::Stage::Queued) return;  // the caller has gone, and call with it
        if (!handed.mayRunLocked(gate)) {
            handed.stage = HandedOverCall::Stage::Dropped;  // terminating: no call runs any more
            gate.changed.notify_all();
            return;
        }
        handed.stage = HandedOverCall::Stage::Running;
    }
    std::exception_ptr error;
    try {
        call();
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(gate.mutex);
        handed.error = error;
        handed.stage = HandedOverCall::Stage::Done;
    }
    gate.changed.notify_all();
}

/// Carries a call handed over to the main thread. Qt deletes a posted event on the receiving thread after
/// delivering it, so the posting thread never frees anything the main thread used. The fields are written before
/// the poster releases the gate's mutex and read after the main thread has taken it, so the hand-over is ordered
/// by our own lock and not only by Qt's queue (which thread checkers cannot see into).
class HandedOverCallEvent : public QEvent {
public:
    HandedOverCallEvent(std::shared_ptr<HandedOverCall> h, const std::function<void()>* c)
        : QEvent(handedOverCallEventType()), handed(std::move(h)), call(c) {}
    std::shared_ptr<HandedOverCall> handed;
    const std::function<void()>* call;  ///< the caller's, valid while it waits
};

}  // namespace

ZolApplication::ZolApplication(int& argc, char** argv) : QApplication(argc, argv) {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ZolApplication::onAboutToBlock);
    }
    connect(this, &QCoreApplication::aboutToQuit, this, [this] { markTerminating(); });
    setMainThreadGateOpen(true);
}

ZolApplication::~ZolApplication() { markTerminating(); }

void ZolApplication::markTerminating() noexcept {
    terminating_ = true;
    setMainThreadGateOpen(false);
}

ZolApplication* ZolApplication::instance() noexcept {
    return qobject_cast<ZolApplication*>(QCoreApplication::instance());
}

void ZolApplication::setIdleHandler(IdleHandler handler) {
    idleHandler_ = std::move(handler);
    idleArmed_ = true;
}

void ZolApplication::setHint(const std::u16string& text) {
    if (text == hint_) return;
    hint_ = text;
    if (hintHandler_) hintHandler_();
}

void ZolApplication::setHintHandler(HintHandler handler) { hintHandler_ = std::move(handler); }

bool ZolApplication::isTerminating() const noexcept { return terminating_ || QCoreApplication::closingDown(); }

void ZolApplication::showException(const std::exception_ptr& error) {
    if (!error) return;
    const std::u16string text = exceptionText(error);
    showMessageBox(activeWindow(), text.c_str(), u"Zolvane", kMbIconError);
}

bool ZolApplication::notify(QObject* receiver, QEvent* event) {
    if (QThread::currentThread() == thread()) {
        mainThreadGate().eventsMade.load(std::memory_order_acquire);
        if (event->type() != idleEventType() && !inIdle_ && isRealWake(event)) idleArmed_ = true;
        if (event->type() == QEvent::StatusTip) setHint(fromQString(static_cast<QStatusTipEvent*>(event)->tip()));
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!EventExceptionCapture::capture(error)) showException(error);
        return false;
    }
}

bool ZolApplication::event(QEvent* event) {
    if (event->type() == handedOverCallEventType()) {
        auto* handedOver = static_cast<HandedOverCallEvent*>(event);
        { std::lock_guard lock(mainThreadGate().mutex); }  // takes over what the poster published before posting
        runHandedOverCall(*handedOver->handed, *handedOver->call);
        return true;
    }
    if (event->type() == idleEventType()) {
        idlePending_ = false;
        runIdle();
        return true;
    }
    if (event->type() == QEvent::Quit) markTerminating();
    return QApplication::event(event);
}

void ZolApplication::onAboutToBlock() {
    if (!idleArmed_ || idlePending_ || !idleHandler_) return;
    idleArmed_ = false;
    idlePending_ = true;
    // Low priority: the idle call runs after whatever else is already waiting.
    QCoreApplication::postEvent(this, new QEvent(idleEventType()), Qt::LowEventPriority);
}

void ZolApplication::runIdle() {
    if (!idleHandler_ || inIdle_) return;
    ++idleCalls_;
    inIdle_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inIdle_};
    idleHandler_();
}

EventExceptionCapture::EventExceptionCapture() noexcept : outer_(currentCapture()) { currentCapture() = this; }

EventExceptionCapture::~EventExceptionCapture() { currentCapture() = outer_; }

bool EventExceptionCapture::capture(const std::exception_ptr& error) noexcept {
    EventExceptionCapture* current = currentCapture();
    if (!current) return false;
    if (!current->error_) current->error_ = error;
    return true;
}

bool isMainThread() noexcept {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void synchronizeWithMainThread(const std::function<void()>& call) {
    if (tryHandOverToMainThread(call)) return;
    bool terminating = false;
    {
        MainThreadGate& gate = mainThreadGate();
        std::lock_guard lock(gate.mutex);
        terminating = !gate.open;
    }
    throw Exception(terminating ? kNoMainLoop : kThreadEnding);
}

void postEventToMainThread(QObject* receiver, std::unique_ptr<QEvent> event) {
    // notify() acquires this counter on the main thread before it reads any event.
    mainThreadGate().eventsMade.fetch_add(1, std::memory_order_acq_rel);
    QCoreApplication::postEvent(receiver, event.release());
}

bool tryHandOverToMainThread(const std::function<void()>& call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return true;
    }
    MainThreadGate& gate = mainThreadGate();
    // Posted rather than a blocking queued call: the wait below is one that the end of the main loop can end.
    auto handed = std::make_shared<HandedOverCall>();
    ZolApplication* ours = qobject_cast<ZolApplication*>(app);
    auto event = ours ? std::make_unique<HandedOverCallEvent>(handed, &call) : nullptr;
    handed->callerGate = currentHandOverGate();
    {
        std::lock_guard lock(gate.mutex);
        if (!handed->mayRunLocked(gate)) return false;
        handed->stage = HandedOverCall::Stage::Queued;  // with the event's fields, published by this unlock
        ++gate.waiting;
    }
    if (event) {
        postEventToMainThread(ours, std::move(event));
    } else {
        // A plain QApplication has no handler for the event.
        QMetaObject::invokeMethod(app, [handed, &call] { runHandedOverCall(*handed, call); }, Qt::QueuedConnection);
    }
    std::exception_ptr error;
    {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] {
            switch (handed->stage) {
            case HandedOverCall::Stage::Queued:
                return !handed->mayRunLocked(gate);
            case HandedOverCall::Stage::Running:
                return false;
            case HandedOverCall::Stage::Done:
            case HandedOverCall::Stage::Dropped:
                return true;
            }
            return true;
        });
        --gate.waiting;
        if (handed->stage != HandedOverCall::Stage::Done) {
            handed->stage = HandedOverCall::Stage::Dropped;
            return false;
        }
        error = handed->error;
    }
    if (error) std::rethrow_exception(error);
    return true;
}

HandOverGate::HandOverGate() : state_(std::make_shared<State>()) { state_->parent = currentHandOverGate(); }

void HandOverGate::close() noexcept {
    MainThreadGate& gate = mainThreadGate();
    {
        std::lock_guard lock(gate.mutex);
        state_->open = false;
    }
    gate.changed.notify_all();
}

HandOverGateScope::HandOverGateScope(const HandOverGate& gate) noexcept
    : outer_(std::exchange(currentHandOverGate(), gate.state_)) {}

HandOverGateScope::~HandOverGateScope() { currentHandOverGate() = std::move(outer_); }

std::size_t handedOverCallsWaiting() noexcept {
    std::lock_guard lock(mainThreadGate().mutex);
    return mainThreadGate().waiting;
}
