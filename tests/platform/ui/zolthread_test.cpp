// zolthread_test.cpp - tests of the platform thread: suspended creation, Execute, freeing itself, Synchronize from
// a worker and from the main thread, and critical sections with their re-entry and time-limited entry.
#include "platform/ui/zolthread.h"

#include "core/char16.h"
#include "core/exception.h"
#include "platform/ui/zolapplication.h"
#include "support/windowhelpers.h"
#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

class WorkThread : public ZolThread {
public:
    std::function<void()> work;
    std::atomic<bool>* destroyed = nullptr;
    explicit WorkThread(std::function<void()> w) : work(std::move(w)) {}
    ~WorkThread() override {
        if (!freeOnTerminate()) WaitFor();
        if (destroyed) *destroyed = true;
    }

protected:
    void Execute() override { work(); }
};

TEST(ZolThread, StartsSuspendedAndKeepsWhatEscapesExecute) {
    std::atomic<int> runs{0};
    WorkThread thread([&] {
        ++runs;
        throw Exception(u"failed");
    });
    EXPECT_FALSE(thread.finished());
    thread.WaitFor();  // never started: returns at once
    EXPECT_EQ(runs, 0);
    thread.Start();
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(thread.finished());
    ASSERT_TRUE(thread.fatalException());
    EXPECT_THROW(std::rethrow_exception(thread.fatalException()), Exception);
}

TEST(ZolThread, FreesItselfOnTermination) {
    std::atomic<bool> destroyed{false};
    auto* thread = new WorkThread([] {});
    thread->destroyed = &destroyed;
    thread->setFreeOnTerminate(true);
    thread->Start();
    waitForEnd([&] { return destroyed.load(); });
}

TEST(ZolThread, SynchronizeRunsOnTheMainThreadFromAWorkerAndInlineOnMain) {
    bool inlineOnMain = false;
    WorkThread mainSide([] {});
    mainSide.Synchronize([&] { inlineOnMain = isMainThread(); });
    EXPECT_TRUE(inlineOnMain);

    bool ranOnMain = false;
    std::atomic<bool> raised{false};
    WorkThread worker([&] {});
    worker.work = [&] {
        worker.Synchronize([&] { ranOnMain = isMainThread(); });
        try {
            worker.Synchronize([] { throw Exception(u"on main"); });
        } catch (const Exception&) {
            raised = true;
        }
    };
    worker.Start();
    waitForEnd([&] { return worker.finished(); });
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(raised);
}

/// A thread whose destructor leaves the wait to ZolThread's own, as the batch job's threads did.
class BareThread : public ZolThread {
public:
    explicit BareThread(const std::function<void()>& w) : work(w) {}
    const std::function<void()>& work;

protected:
    void Execute() override { work(); }
};

// The main thread runs no events while it waits for a thread; a call that the thread (or a thread it started and
// waits for) hands to the main thread meanwhile must be refused, not wait for ever with the main thread waiting
// for it. Here the main thread waits without ever running its event loop.
TEST(ZolThread, AThreadBlockedInAHandOverEndsWhenTheMainThreadWaitsForIt) {
    enum class Who { ItselfThroughWaitFor, ItselfThroughTheBaseDestructor, AThreadItStarted };
    for (const Who who : {Who::ItselfThroughWaitFor, Who::ItselfThroughTheBaseDestructor, Who::AThreadItStarted}) {
        SCOPED_TRACE(static_cast<int>(who));
        std::atomic<bool> ran{false};
        std::string outcome;  // written by the handing thread before it ends, read after the join
        std::function<void()> handOver = [&] {
            try {
                synchronizeWithMainThread([&] { ran = true; });
                outcome = "ran";
            } catch (const Exception& e) {
                outcome = utf16ToUtf8(e.message());
            }
        };
        std::unique_ptr<WorkThread> child;
        std::function<void()> startChildAndWait = [&] {
            child = std::make_unique<WorkThread>(handOver);
            child->Start();
            child->WaitFor();  // off the main thread: a plain wait for the child's end
        };
        const std::size_t waitingBefore = handedOverCallsWaiting();
        std::unique_ptr<ZolThread> owner;
        if (who == Who::ItselfThroughTheBaseDestructor) owner = std::make_unique<BareThread>(handOver);
        else if (who == Who::ItselfThroughWaitFor) owner = std::make_unique<WorkThread>(handOver);
        else owner = std::make_unique<WorkThread>(startChildAndWait);
        owner->Start();
        while (handedOverCallsWaiting() == waitingBefore) std::this_thread::yield();
        owner.reset();  // waits for the thread on the main thread
        EXPECT_FALSE(ran);
        // The application goes on: the refusal names the thread's end, not the application's.
        EXPECT_EQ(outcome, "synchronizeWithMainThread(): the thread is ending; the main thread waits for its end and "
                           "runs no more of its calls");
        EXPECT_EQ(handedOverCallsWaiting(), waitingBefore);
    }
    // The refusal is the waited-for thread's alone: a later thread hands its calls over as before.
    bool ranOnMain = false;
    WorkThread later([&] { later.Synchronize([&] { ranOnMain = isMainThread(); }); });
    later.Start();
    waitForEnd([&] { return later.finished(); });
    EXPECT_TRUE(ranOnMain);
}

/// A clock that moves only when slept on.
class StepClock : public LockWaitClock {
public:
    std::uint64_t ms = 1000;
    int sleeps = 0;
    std::uint64_t now() override { return ms; }
    void sleep(std::uint32_t milliseconds) override {
        ++sleeps;
        ms += milliseconds;
    }
};

TEST(CriticalSection, ReentersAndTimesOutWhileAnotherThreadHoldsIt) {
    CriticalSection lock;
    StepClock clock;
    ASSERT_TRUE(tryEnterWithTimeout(lock, 0, clock));
    EXPECT_TRUE(tryEnterWithTimeout(lock, 0, clock)) << "the holder enters again at once";
    std::atomic<bool> entered{true};
    std::atomic<int> sleeps{-1};
    WorkThread other([&] {
        StepClock otherClock;
        entered = tryEnterWithTimeout(lock, 200, otherClock);
        sleeps = otherClock.sleeps;
        if (entered) lock.unlock();
    });
    other.Start();
    other.WaitFor();
    EXPECT_FALSE(entered);
    EXPECT_EQ(sleeps, 4) << "every 50 ms up to 200 ms";
    lock.unlock();
    lock.unlock();
    WorkThread after([&] {
        StepClock otherClock;
        entered = tryEnterWithTimeout(lock, 200, otherClock);
        if (entered) lock.unlock();
    });
    after.Start();
    after.WaitFor();
    EXPECT_TRUE(entered);
}

}  // namespace
