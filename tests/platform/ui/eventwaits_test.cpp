// eventwaits_test.cpp - tests of pumping events and of the browser waits, with a fake browser control.
#include "platform/ui/eventwaits.h"

#include "core/exception.h"
#include "platform/ui/eventpause.h"
#include "platform/ui/zoltimer.h"
#include "tests/testsupport/guitest.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Drives the event pump and the browser waits on one thread, with posted events and single-shot
// timers that make the awaited change happen inside the wait itself. Thrower runs an action
// supplied by the test when its own event type arrives, so a handler can count deliveries or
// throw. FakeBrowser answers the waits from plain fields that a timer changes while the wait runs
// events. The later tests read NestedWaitGuard::active() from within a wait, and fire timers under
// nested guards to see when a held tick is delivered.
class Thrower : public QObject {
public:
    static QEvent::Type type() {
        // The static registers the type once. A new registration per call would give a different
        // number each time, and event() would never recognise a posted event.
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    // Must be set before an event of type() is delivered: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> action;

protected:
    bool event(QEvent* e) override {
        if (e->type() != type()) return QObject::event(e);
        action();
        return true;
    }
};

/// A browser that is busy or loading until the test says otherwise.
class FakeBrowser : public QObject, public BrowserState {
public:
    bool busy = true;
    int state = 1;
    int stops = 0;
    bool isBusy() const override { return busy; }
    void stop() override { ++stops; }
    int readyState() const override { return state; }
};

}  // namespace

TEST_F(ScriptedDialogTest, PumpMessagesDeliversAndRaisesHandlerExceptionsWrapped) {
    Thrower target;
    int delivered = 0;
    target.action = [&] { ++delivered; };
    // The event queue takes ownership of a posted event and deletes it, and nothing is delivered
    // before pumpMessages() runs.
    QCoreApplication::postEvent(&target, new QEvent(Thrower::type()));
    QCoreApplication::postEvent(&target, new QEvent(Thrower::type()));
    pumpMessages();
    EXPECT_EQ(delivered, 2);

    // An Exception comes out with a number and its class name put before the message, while the
    // std::runtime_error further down keeps its own type.
    target.action = [] { throw Exception(u"dispatch failed"); };
    QCoreApplication::postEvent(&target, new QEvent(Thrower::type()));
    try {
        pumpMessages();
        ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2012113001: Exception: dispatch failed");
    }
    target.action = [] { throw std::runtime_error("other"); };
    QCoreApplication::postEvent(&target, new QEvent(Thrower::type()));
    EXPECT_THROW(pumpMessages(), std::runtime_error);
    EXPECT_TRUE(script.shown().empty());  // raised to the caller, never shown
}

TEST(BrowserWaits, WaitForBrowserStopsWhenAskedAndWaitsWhileBusy) {
    waitForBrowser(nullptr, kBrowserWaitStop);
    FakeBrowser untouched;
    waitForBrowser(&untouched, 0);  // neither flag: nothing at all
    EXPECT_EQ(untouched.stops, 0);
    for (std::uint32_t flags : {kBrowserWaitStop, kBrowserWaitOnly}) {
        SCOPED_TRACE(flags);
        FakeBrowser browser;
        // The change can only come from an event, so the wait must keep running events or it would
        // never return.
        QTimer::singleShot(40, &browser, [&] { browser.busy = false; });
        waitForBrowser(&browser, flags);
        EXPECT_FALSE(browser.busy);
        // The stop flag calls stop() once and still waits for busy to clear; the other flag waits
        // without calling it.
        EXPECT_EQ(browser.stops, flags == kBrowserWaitStop ? 1 : 0);
    }
    // A browser destroyed during the wait ends it.
    auto* gone = new FakeBrowser;
    // The timer has no context object because its action is the deletion itself. After the wait
    // the pointer dangles and must not be used.
    QTimer::singleShot(20, [gone] { delete gone; });
    waitForBrowser(gone, kBrowserWaitOnly);
}

TEST(BrowserWaits, WaitForBrowserReady) {
    // Starts as true so that the false below can only have been written by the call.
    bool ready = true;
    waitForBrowserReady(nullptr, ready);
    EXPECT_FALSE(ready);

    FakeBrowser complete;
    complete.state = BrowserState::kReadyComplete;
    waitForBrowserReady(&complete, ready);
    EXPECT_TRUE(ready);

    FakeBrowser loading;
    QTimer::singleShot(30, &loading, [&] { loading.state = BrowserState::kReadyComplete; });
    waitForBrowserReady(&loading, ready);
    EXPECT_TRUE(ready);

    auto* gone = new FakeBrowser;
    QTimer::singleShot(20, [gone] { delete gone; });
    ready = true;
    waitForBrowserReady(gone, ready);
    EXPECT_FALSE(ready);
}

TEST(BrowserWaits, EveryBrowserWaitAndPauseIsAGuardedWait) {
    // Inside each wait the command queue, idle work and a close are held back.
    FakeBrowser busy;
    bool guarded = false;
    // A zero timeout fires once events run, here inside the wait. The handler samples the guard
    // first and then clears busy, which lets the wait end.
    QTimer::singleShot(0, &busy, [&] {
        guarded = NestedWaitGuard::active();
        busy.busy = false;
    });
    waitForBrowser(&busy, kBrowserWaitOnly);
    EXPECT_TRUE(guarded);

    FakeBrowser loading;
    guarded = false;
    QTimer::singleShot(0, &loading, [&] {
        guarded = NestedWaitGuard::active();
        loading.state = BrowserState::kReadyComplete;
    });
    bool ready = false;
    waitForBrowserReady(&loading, ready);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(guarded);

    guarded = false;
    QTimer::singleShot(0, [&] { guarded = NestedWaitGuard::active(); });
    pauseForEvents(1000);  // ends with the first event
    EXPECT_TRUE(guarded);
    EXPECT_FALSE(NestedWaitGuard::active());
}

TEST(NestedWaitGuard, AHeldTimerTicksOnceAfterTheWaitsEndAndOnlyWhileEnabled) {
    // The long interval keeps ordinary ticks out of the test, so the counts come from the explicit
    // fire() calls.
    ZolTimer held(nullptr, 60000);
    held.setHeldDuringWaits(true);
    ZolTimer plain(nullptr, 60000);
    int heldTicks = 0, plainTicks = 0;
    held.onTimer = [&] { ++heldTicks; };
    plain.onTimer = [&] { ++plainTicks; };
    held.setEnabled(true);
    {
        const NestedWaitGuard wait;
        held.fire();
        held.fire();
        plain.fire();
        {
            const NestedWaitGuard inner;
            held.fire();
        }
        // The end of the inner guard releases nothing while the outer one lives: three held ticks
        // are still waiting here, and the plain timer has already run.
        pumpMessages();
        EXPECT_EQ(heldTicks, 0);
        EXPECT_EQ(plainTicks, 1);
    }
    pumpMessages();
    EXPECT_EQ(heldTicks, 1);   // the ticks of the wait make one
    held.fire();
    EXPECT_EQ(heldTicks, 2);   // outside a wait at once
    {
        const NestedWaitGuard wait;
        held.fire();
        held.setEnabled(false);
    }
    pumpMessages();
    EXPECT_EQ(heldTicks, 2);   // stopped meanwhile: the held tick is dropped
}
