// zolapplication_test.cpp - tests of the application object: idle and hint events, the error box for escaped
// exceptions and the blocking call onto the main thread.
#include "platform/ui/zolapplication.h"

#include "core/exception.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "tests/testsupport/guitest.h"

#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

/// Runs a nested event loop for the given time; the only real wake besides the end is whatever the test adds.
void runLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// A widget whose handler of one event type throws what it is told to.
class ThrowingWidget : public QWidget {
public:
    static QEvent::Type throwType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    std::function<void()> thrower;

protected:
    bool event(QEvent* e) override {
        if (e->type() == throwType()) {
            thrower();
            return true;
        }
        return QWidget::event(e);
    }
};

class IdleTest : public ::testing::Test {
protected:
    void TearDown() override { ZolApplication::instance()->setIdleHandler({}); }
};

}  // namespace

TEST_F(IdleTest, OneIdleCallPerRealWakeEvenWhenTheHandlerTouchesTheGui) {
    ZolApplication* app = ZolApplication::instance();
    QLabel label;
    label.show();
    int calls = 0;
    // A handler that repaints and relays out the window on every call must not make the loop spin.
    app->setIdleHandler([&] {
        ++calls;
        label.setText(calls % 2 ? QStringLiteral("odd") : QStringLiteral("even long text"));
        label.adjustSize();
        label.update();
    });
    runLoopFor(300);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 10) << "the idle handler ran in a busy loop";

    // Each timer tick is a real wake and earns one idle call.
    calls = 0;
    QTimer ticks;
    int tickCount = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] { ++tickCount; });
    ticks.start(30);
    runLoopFor(320);
    ticks.stop();
    EXPECT_GE(tickCount, 5);
    EXPECT_GE(calls, tickCount / 2);  // ticks that land in one pass of the loop share an idle call
    EXPECT_LE(calls, tickCount + 10);
}

TEST(ZolApplication, HintFollowsStatusTipsAndCallsTheHandlerOnChange) {
    ZolApplication* app = ZolApplication::instance();
    int calls = 0;
    app->setHintHandler([&] { ++calls; });
    QWidget window;
    QAction action(QStringLiteral("Open"), &window);
    action.setStatusTip(QStringLiteral("Opens a document"));
    action.showStatusText(&window);
    EXPECT_EQ(app->hint(), u"Opens a document");
    action.showStatusText(&window);  // the same text again is no change
    EXPECT_EQ(calls, 1);
    app->setHint(u"");
    EXPECT_EQ(calls, 2);
    app->setHintHandler({});
}

TEST_F(ScriptedDialogTest, ExceptionEscapingAnEventHandlerIsShownAndTheProgramGoesOn) {
    ThrowingWidget widget;
    script.reply(kIdOk);
    script.reply(kIdOk);
    widget.thrower = [] { throw Exception(u"Cannot read <file>"); };
    QEvent first(ThrowingWidget::throwType());
    EXPECT_FALSE(QApplication::sendEvent(&widget, &first));
    widget.thrower = [] { throw std::runtime_error("bad state"); };
    QCoreApplication::postEvent(&widget, new QEvent(ThrowingWidget::throwType()));
    QCoreApplication::sendPostedEvents(&widget);

    ASSERT_EQ(script.shown().size(), 2u);
    const ModalDialogRecord& box = script.shown()[0];
    EXPECT_EQ(box.kind, ModalKind::MessageBox);
    EXPECT_EQ(box.caption, u"Zolvane");
    EXPECT_EQ(box.text, u"Cannot read <file>");
    EXPECT_EQ(box.icon, 0x10);
    EXPECT_EQ(box.buttons, (std::vector<ModalButton>{{kIdOk, u"OK"}}));
    EXPECT_EQ(script.shown()[1].text, u"bad state");
}

TEST_F(ScriptedDialogTest, SynchronizeRunsOnTheMainThreadAndRaisesThereWhatTheCallRaised) {
    EXPECT_TRUE(isMainThread());
    std::atomic<bool> done = false;
    bool ranOnMain = false;
    bool workerThoughtMain = true;
    std::u16string raised;
    std::thread worker([&] {
        workerThoughtMain = isMainThread();
        synchronizeWithMainThread([&] { ranOnMain = QThread::currentThread() == qApp->thread(); });
        try {
            synchronizeWithMainThread([] { throw Exception(u"failed on main"); });
        } catch (const Exception& e) {
            raised = e.message();
        }
        done = true;
    });
    waitForEnd([&] { return done.load(); });
    worker.join();
    EXPECT_FALSE(workerThoughtMain);
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(raised, u"failed on main");
    EXPECT_TRUE(script.shown().empty());  // raised in the caller, not shown
}

namespace {

constexpr const char* kNoMainLoop =
    "synchronizeWithMainThread\\(\\): the application is terminating; its main event loop runs no more calls";

/// What a worker's synchronize call ended with: "ran" when the call ran, else the text of the Exception raised.
std::string synchronizeOutcome() {
    try {
        std::string outcome = "returned without running the call";
        synchronizeWithMainThread([&] { outcome = "ran"; });
        return outcome;
    } catch (const Exception& e) {
        return utf16ToUtf8(e.message());
    }
}

/// Quits the application when a call from another thread reaches it, before the call runs.
class QuitOnHandOver : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == handedOverCallEventType()) QCoreApplication::quit();
        return false;
    }
};

/// Quits the application's main loop (for good: the death test's child process does it) while a worker waits
/// for the main thread, then calls from another worker; prints the outcomes and exits.
[[noreturn]] void quitWhileAWorkerWaits() {
    alarm(30);  // a worker that is never let go ends the child with a signal instead of hanging the test
    ZolApplication* app = ZolApplication::instance();
    QuitOnHandOver quitter;
    std::string waiting;
    std::thread waiter;
    QTimer::singleShot(0, app, [&] {
        app->installEventFilter(&quitter);
        waiter = std::thread([&] { waiting = synchronizeOutcome(); });
    });
    app->exec();
    waiter.join();
    std::string late;
    std::thread([&] { late = synchronizeOutcome(); }).join();
    std::fprintf(stderr, "terminating=%d\nwaiting: %s\nlate: %s\n", app->isTerminating() ? 1 : 0, waiting.c_str(),
                 late.c_str());
    std::_Exit(0);
}

}  // namespace

TEST(ZolApplication, SynchronizeRefusesOnceTheApplicationQuitsInsteadOfWaitingForEver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string expected =
        std::string("terminating=1\nwaiting: ") + kNoMainLoop + "\nlate: " + kNoMainLoop + "\n";
    EXPECT_EXIT(quitWhileAWorkerWaits(), ::testing::ExitedWithCode(0), expected);
}
