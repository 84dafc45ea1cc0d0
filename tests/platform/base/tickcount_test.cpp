// tickcount_test.cpp - the 64-bit millisecond tick count.
#include "platform/base/tickcount.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <time.h>

namespace {

std::uint64_t bootClockMilliseconds() {
    timespec ts{};
    EXPECT_EQ(clock_gettime(CLOCK_BOOTTIME, &ts), 0);
    // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12000 + 345 = 12345.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

TEST(GetTickCount64, PositiveAndNeverGoesBack) {
    std::uint64_t previous = getTickCount64();
    EXPECT_GT(previous, 0u);
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t now = getTickCount64();
        // Equality is allowed because many calls fall within one millisecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(GetTickCount64, CountsMillisecondsOfTheBootClock) {
    // Reading the clock on both sides brackets the tick count without a tolerance, which holds
    // only while both sources round down alike.
    const std::uint64_t before = bootClockMilliseconds();
    const std::uint64_t ticks = getTickCount64();
    const std::uint64_t after = bootClockMilliseconds();
    EXPECT_GE(ticks, before);
    EXPECT_LE(ticks, after);
}

}  // namespace
