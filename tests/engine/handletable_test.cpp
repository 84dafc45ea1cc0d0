// handletable_test.cpp - handles made, used and freed from several threads at once, as the editor's main thread
// and the batch threads do with no lock around their calls.
#include "tests/engine/engineloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

TEST(HandleTable, TwoThreadsMakeAndFreeHandlesWhileAThirdSetsOptions) {
    const EngineExports& e = boundEngine();
    const std::int32_t shared = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    constexpr int kRounds = 2000;
    std::atomic<int> faults{0};
    std::atomic<bool> done{false};

    // Each round marks its own handle with a value only this thread and round use; a handle given to two threads
    // at once, or an object freed under a caller, shows as a wrong value or as a sanitizer report.
    auto makeAndFree = [&](int thread) {
        constexpr std::int32_t kinds[] = {ZOLENGINE_KIND_EDITOR_CONFIGURATION, ZOLENGINE_KIND_JOB,
                                          ZOLENGINE_KIND_BATCH_CONFIGURATION};
        for (int round = 0; round < kRounds; ++round) {
            const std::int32_t handle = e.ZOLGetNewHandle(kinds[round % 3]);
            const std::int32_t mark = thread * 1000000 + round;
            if (handle <= 0 || e.ZOLSetInteger(handle, 4999, mark) != 0 || e.ZOLGetIntegerEZ(handle, 4999) != mark ||
                e.ZOLFreeHandle(handle, 0) != 0 || e.ZOLFreeHandle(handle, 0) != -1) {
                ++faults;
            }
        }
    };
    // Writes to the shared configuration and, at random, to handles the other threads may be freeing.
    auto setOptions = [&] {
        std::int32_t round = 0;
        while (!done.load()) {
            ++round;
            if (e.ZOLSetFlag(shared, 1004, 0x20000, round & 1) != 0 || e.ZOLSetInteger(shared, 4017, round) != 0 ||
                e.ZOLSetStringW(shared, 7002, u"proxy.example") != 0 || e.ZOLGetIntegerEZ(shared, 4017) != round) {
                ++faults;
            }
            const std::int32_t someHandle = shared + 1 + round % 64;
            const std::int32_t answer = e.ZOLSetInteger(someHandle, 4998, round);
            if (answer != 0 && answer != -1) {
                ++faults;
            }
        }
    };

    std::thread options(setOptions);
    std::thread first(makeAndFree, 1);
    std::thread second(makeAndFree, 2);
    first.join();
    second.join();
    done = true;
    options.join();

    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(e.ZOLFreeHandle(shared, 0), 0);
}

}  // namespace
