// movedhttpclock.h - the clock of the HTTP time rules (stall windows, total time) moved on by a test instead of
// waited out.
#pragma once

#include "platform/base/tickcount.h"
#include "platform/net/core/httptransfer.h"

#include <atomic>
#include <cstdint>

/// The clock of the HTTP time rules while it lives: the tick count, moved on by moveOn.
class MovedHttpClock {
public:
    MovedHttpClock() { setHttpClock(&now); }
    ~MovedHttpClock() { setHttpClock(nullptr); }
    MovedHttpClock(const MovedHttpClock&) = delete;
    MovedHttpClock& operator=(const MovedHttpClock&) = delete;
    static void moveOn(std::uint64_t ms) { offsetMs().fetch_add(ms); }

private:
    static std::atomic<std::uint64_t>& offsetMs() {
        static std::atomic<std::uint64_t> offset{0};
        return offset;
    }
    static std::uint64_t now() noexcept { return getTickCount64() + offsetMs().load(); }
};
