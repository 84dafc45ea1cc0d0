// timetest.h - helpers shared by the tests of dates and times.
#pragma once

#include "platform/base/datetimeformat.h"

#include <cstdint>

/// The calendar time y-mo-d h:mi:s (milliseconds and weekday 0).
inline SystemTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    SystemTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(mo);
    t.day = static_cast<std::uint16_t>(d);
    t.hour = static_cast<std::uint16_t>(h);
    t.minute = static_cast<std::uint16_t>(mi);
    t.second = static_cast<std::uint16_t>(s);
    return t;
}
