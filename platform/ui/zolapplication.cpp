// zolapplication.cpp - the application object: the idle event, the hint event, the error box for exceptions
// that escape event handlers, and the blocking call onto the main thread.
#include "platform/ui/zolapplication.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QInputEvent>
#include <QMetaObject>
#include <QStatusTipEvent>
#include <QThread>

#include <utility>

namespace {

/// The event type of the deferred idle call, registered once.
QEvent::Type idleEventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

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
    if (!event->spontaneous()) return false;
    if (dynamic_cast<const QInputEvent*>(event)) return true;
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

}  // namespace

ZolApplication::ZolApplication(int& argc, char** argv) : QApplication(argc, argv) {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &ZolApplication::onAboutToBlock);
    }
    connect(this, &QCoreApplication::aboutToQuit, this, [this] { terminating_ = true; });
}

ZolApplication::~ZolApplication() { terminating_ = true; }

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
    if (event->type() == idleEventType()) {
        idlePending_ = false;
        runIdle();
        return true;
    }
    if (event->type() == QEvent::Quit) terminating_ = true;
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
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        app,
        [&] {
            try {
                call();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}
