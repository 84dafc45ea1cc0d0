// testclock.cpp - lets the tests move the clock of the engine's HTTP time rules on (the stall windows and a link's
// time limit) instead of waiting them out. Built only into the test build of the library (zolengine_scripted).
#include "engine/include/zolengine_abi.h"
#include "platform/net/core/httptransfer.h"

/// The engine's HTTP transfers read the time from clock from now on; null gives the system's tick count back.
/// Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetHttpClock(HttpClock clock) {
    setHttpClock(clock);
    return 0;
}
