// windowhelpers_test.cpp - tests of desktop fitting, sizes, DPI scaling, placements and the timed lock wait.
#include "support/windowhelpers.h"

#include "core/intstorew.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr WindowRect kDesktop{0, 0, 1920, 1080};

IntStoreW intList(std::initializer_list<int> values) {
    IntStoreW list;
    for (int v : values) {
        list.fillTo(list.count + 1, v);
    }
    return list;
}

std::vector<int> toVector(const IntStoreW& list) { return {list.items, list.items + list.count}; }

}  // namespace

TEST(WindowHelpers, FitRectToDesktop) {
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop;
        bool moved;
    };
    const Case cases[] = {
        {100, 100, 800, 600, 100, 100, false},          // inside: stays
        {-30, -5, 800, 600, 0, 0, true},                // above and left of the desktop
        {1920 - 50, 100, 300, 200, 1620, 100, true},    // at right - 50: ends at the right edge
        {1920 - 51, 100, 300, 200, 1869, 100, false},   // one pixel further in: stays
        {100, 1080 - 50, 300, 200, 100, 880, true},     // at bottom - 50: ends at the bottom
        {100, 2000, 300, 1400, 100, 0, true},           // taller than the desktop: the top edge stays on it
        {3000, 100, 2500, 200, -580, 100, true},        // wider than the desktop is not shrunk
        // Places from settings at the ends of the number range: bounded first, so nothing overflows.
        {100, 2000, 300, INT_MIN, 100, 1080, true},     // a negative height counts as none
        {3000, 100, INT_MIN, 200, 1920, 100, true},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1920 - kMaxWindowExtent, 0, true},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        int left = c.left;
        int top = c.top;
        EXPECT_EQ(fitRectToDesktop(kDesktop, left, top, c.width, c.height), c.moved);
        EXPECT_EQ(left, c.wantLeft);
        EXPECT_EQ(top, c.wantTop);
    }
}

TEST(WindowHelpers, DefaultDialogSizeAndDpiScaling) {
    int w = 0;
    int h = 0;
    getDefaultDialogSize(1279, 1200, w, h);
    EXPECT_EQ(w, 750);
    EXPECT_EQ(h, 442);
    getDefaultDialogSize(1280, 1049, w, h);
    EXPECT_EQ(w, 750);
    getDefaultDialogSize(1280, 1050, w, h);
    EXPECT_EQ(w, 850);
    EXPECT_EQ(h, 650);

    EXPECT_EQ(scaleForDpi(5, 96), 5);
    EXPECT_EQ(scaleForDpi(5, 120), 6);
    EXPECT_EQ(scaleForDpi(5, 144), 7);
    EXPECT_EQ(scaleForDpi(-5, 120), -6);  // truncated toward zero

    EXPECT_EQ(toolbarItemMargin(/*vertical=*/true, /*hasCaption=*/true, 96), 0);
    EXPECT_EQ(toolbarItemMargin(true, true, 144), 3);
    EXPECT_EQ(toolbarItemMargin(false, false, 144), 7);
    EXPECT_EQ(toolbarItemMargin(false, true, 144), 0);
    EXPECT_EQ(toolbarItemMargin(false, true, 168), 15);
}

TEST(WindowHelpers, PlacementRestore) {
    PlacementRestore plan;
    EXPECT_FALSE(planPlacementRestore(intList({100, 80, 800}), 96, plan));

    ASSERT_TRUE(planPlacementRestore(intList({100, 80, 800, 600, 0, 96}), 96, plan));
    EXPECT_TRUE(plan.setBounds);
    EXPECT_EQ(plan.left, 100);
    EXPECT_EQ(plan.top, 80);
    EXPECT_EQ(plan.width, 800);
    EXPECT_EQ(plan.height, 600);
    EXPECT_FALSE(plan.maximise);

    // Maximised at 96 dpi, restored at 144: only the restore rectangle is scaled.
    ASSERT_TRUE(planPlacementRestore(intList({100, 80, 800, 600, 1, 96}), 144, plan));
    EXPECT_TRUE(plan.maximise);
    EXPECT_EQ(plan.width, 800);
    EXPECT_EQ(plan.normal.left, 150);
    EXPECT_EQ(plan.normal.top, 120);
    EXPECT_EQ(plan.normal.right, 1350);
    EXPECT_EQ(plan.normal.bottom, 1020);

    // Stored numbers at the ends of their range are bounded before they are scaled.
    ASSERT_TRUE(planPlacementRestore(intList({INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, 1}), 144, plan));
    EXPECT_TRUE(plan.setBounds);
    EXPECT_EQ(plan.left, -kMaxWindowExtent);
    EXPECT_EQ(plan.width, kMaxWindowExtent);
    EXPECT_EQ(plan.normal.left, -kMaxWindowExtent * 144);
    EXPECT_EQ(plan.normal.right, 0);

    // A size that is not positive sets no bounds; a saved dpi of -1 does not scale (nor divide by zero).
    ASSERT_TRUE(planPlacementRestore(intList({100, 80, 0, 600, 1, -1}), 144, plan));
    EXPECT_FALSE(plan.setBounds);
    EXPECT_EQ(plan.normal.right, 100);
}

TEST(WindowHelpers, PlacementSave) {
    const WindowRect bounds{10, 20, 810, 620};
    const WindowRect normal{30, 40, 530, 440};
    IntStoreW values;
    updatePlacementValues(values, PlacementState::Normal, bounds, normal, 120, 0);
    EXPECT_EQ(toVector(values), (std::vector<int>{10, 20, 800, 600, 0, 120}));

    updatePlacementValues(values, PlacementState::Maximised, bounds, normal, 96, 0);
    EXPECT_EQ(toVector(values), (std::vector<int>{30, 40, 500, 400, 1, 96}));

    updatePlacementValues(values, PlacementState::Minimised, bounds, normal, 96, 0);
    EXPECT_EQ(toVector(values), (std::vector<int>{30, 40, 500, 400, 0, 96}));

    // Keeping the position of an empty list fills the unwritten values with -1; values past 5 stay.
    IntStoreW fresh;
    updatePlacementValues(fresh, PlacementState::Normal, bounds, normal, 96, kPlacementKeepPosition);
    EXPECT_EQ(toVector(fresh), (std::vector<int>{-1, -1, 800, 600, 0, 96}));
    IntStoreW longer = intList({1, 2, 3, 4, 5, 6, 7});
    updatePlacementValues(longer, PlacementState::Minimised, bounds, normal, 96, 0);
    EXPECT_EQ(toVector(longer), (std::vector<int>{1, 2, 3, 4, 0, 96, 7}));
}

namespace {

/// A clock that only moves when the wait sleeps; it can hand the lock back on a chosen sleep.
class FakeClock : public LockWaitClock {
public:
    std::uint64_t time = 1000;
    std::vector<std::uint32_t> sleeps;
    std::function<void(std::size_t)> onSleep;

    std::uint64_t now() override { return time; }
    void sleep(std::uint32_t ms) override {
        sleeps.push_back(ms);
        time += ms;
        if (onSleep) onSleep(sleeps.size());
    }
};

/// Holds the lock on another thread until released.
class LockHolder {
public:
    explicit LockHolder(std::recursive_mutex& lock) {
        std::promise<void> held;
        auto heldFuture = held.get_future();
        thread_ = std::thread([&lock, this, held = std::move(held)]() mutable {
            lock.lock();
            held.set_value();
            release_.get_future().wait();
            lock.unlock();
            released_.set_value();
        });
        heldFuture.wait();
    }
    ~LockHolder() {
        release();
        thread_.join();
    }
    void release() {
        if (done_) return;
        done_ = true;
        release_.set_value();
        released_.get_future().wait();
    }

private:
    std::promise<void> release_;
    std::promise<void> released_;
    std::thread thread_;
    bool done_ = false;
};

}  // namespace

TEST(WindowHelpers, TryEnterWithTimeout) {
    std::recursive_mutex lock;
    {
        FakeClock clock;
        LockHolder holder(lock);
        EXPECT_FALSE(tryEnterWithTimeout(lock, 0, clock));
        EXPECT_TRUE(clock.sleeps.empty());  // 0 ms: fails at once

        // 120 ms: tries at 0, 50, 100 and 150 ms and gives up at the first check that finds 120 ms gone.
        EXPECT_FALSE(tryEnterWithTimeout(lock, 120, clock));
        EXPECT_EQ(clock.sleeps, (std::vector<std::uint32_t>{50, 50, 50}));
    }
    {
        FakeClock clock;
        LockHolder holder(lock);
        clock.onSleep = [&](std::size_t n) {
            if (n == 2) holder.release();
        };
        EXPECT_TRUE(tryEnterWithTimeout(lock, 1000, clock));
        EXPECT_EQ(clock.sleeps.size(), 2u);
        lock.unlock();
    }
    // A free lock, and one this thread already holds, are entered at once with the real clock.
    ASSERT_TRUE(tryEnterWithTimeout(lock, 0));
    EXPECT_TRUE(tryEnterWithTimeout(lock, 0));
    lock.unlock();
    lock.unlock();
}
