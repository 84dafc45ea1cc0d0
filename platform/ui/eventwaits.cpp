// eventwaits.cpp - processing waiting events and waiting for the web-browser control while events go on.
#include "platform/ui/eventwaits.h"

#include "core/exception.h"
#include "platform/base/tickcount.h"
#include "platform/ui/eventpause.h"
#include "platform/ui/zolapplication.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <vector>

namespace {

/// One step of a browser wait.
constexpr int kBrowserStepMs = 500;

bool terminating() {
    const ZolApplication* app = ZolApplication::instance();
    return app ? app->isTerminating() : QCoreApplication::closingDown();
}

/// Watches a browser that is also a QObject, so a wait notices when it is destroyed.
class BrowserWatch {
public:
    explicit BrowserWatch(BrowserState* browser) : browser_(browser), object_(dynamic_cast<QObject*>(browser)) {
        watched_ = object_ != nullptr;
    }
    /// The browser, or null once it was destroyed.
    BrowserState* get() const { return watched_ && !object_ ? nullptr : browser_; }

private:
    BrowserState* browser_;
    QPointer<QObject> object_;
    bool watched_ = false;
};

/// A call held back until the guarded waits of its thread have ended.
struct DeferredCall {
    QPointer<QObject> context;
    std::function<void()> call;
};

thread_local int nestedWaits = 0;

std::vector<DeferredCall>& deferredCalls() {
    thread_local std::vector<DeferredCall> calls;
    return calls;
}

void queueCall(QObject* context, std::function<void()> call) {
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

}  // namespace

NestedWaitGuard::NestedWaitGuard() noexcept { ++nestedWaits; }

NestedWaitGuard::~NestedWaitGuard() {
    if (--nestedWaits > 0) return;
    std::vector<DeferredCall> calls;
    calls.swap(deferredCalls());
    for (DeferredCall& deferred : calls) {
        if (deferred.context) queueCall(deferred.context, std::move(deferred.call));
    }
}

bool NestedWaitGuard::active() noexcept { return nestedWaits > 0; }

void runAfterNestedWaits(QObject* context, std::function<void()> call) {
    if (!context) return;
    if (nestedWaits > 0) {
        deferredCalls().push_back({QPointer<QObject>(context), std::move(call)});
        return;
    }
    queueCall(context, std::move(call));
}

void pumpMessages() {
    std::exception_ptr error;
    {
        EventExceptionCapture capture;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        error = capture.error();
    }
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        throwWrapped(u"2012113001", e);
    }
}

void waitForEvents(int milliseconds) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    // The timer wakes the wait when nothing else arrives in time; whatever arrives first ends it.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(milliseconds < 0 ? 0 : milliseconds);
    dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void pauseForEvents(int milliseconds) {
    const NestedWaitGuard guard;
    waitForEvents(milliseconds);
}

void waitForBrowser(BrowserState* browser, std::uint32_t flags) {
    if (!browser || terminating() || (flags & (kBrowserWaitStop | kBrowserWaitOnly)) == 0) return;
    // Both browser waits are guarded: the caller holds the browser and the documents it works on across them.
    const NestedWaitGuard guard;
    BrowserWatch watch(browser);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if ((flags & kBrowserWaitStop) && watch.get() && watch.get()->isBusy()) watch.get()->stop();
    // A browser that never stops being busy must not hang the program: the wait has an upper bound.
    const std::uint64_t start = getTickCount64();
    while (watch.get() && watch.get()->isBusy() && !terminating()) {
        if (getTickCount64() - start >= static_cast<std::uint64_t>(kBrowserWaitLimitMs)) return;
        waitForEvents(kBrowserStepMs);
    }
}

void waitForBrowserReady(BrowserState* browser, bool& ready) {
    ready = false;
    if (!browser) return;
    if (browser->readyState() == BrowserState::kReadyComplete) {
        ready = true;
        return;
    }
    const NestedWaitGuard guard;
    BrowserWatch watch(browser);
    const std::uint64_t start = getTickCount64();
    while (getTickCount64() - start < static_cast<std::uint64_t>(kBrowserReadyLimitMs)) {
        waitForEvents(kBrowserStepMs);
        BrowserState* current = watch.get();
        if (!current) return;
        if (current->readyState() == BrowserState::kReadyComplete) {
            ready = true;
            return;
        }
    }
}
