// tickcount.cpp - the millisecond tick count from the boot-time clock.
#include "platform/base/tickcount.h"

#include <time.h>

std::uint64_t getTickCount64() noexcept {
    // The boot-time clock keeps counting while the machine sleeps, as the tick count does, and is 64-bit wide,
    // so it neither wraps after 49.7 days nor goes back when the wall clock is set. It fails only on kernels
    // older than any we run on; the monotonic clock then stands in.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}
