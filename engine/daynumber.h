// daynumber.h - the day number with which the update check compares dates.
#pragma once

#include <cstdint>

namespace engine {

/// Integer part of year x 365.24 + month x 30.44 + day + 0.5 (month 1-12). It grows by one a day within a month
/// and only roughly across months: 4 March 2016 gives 736419, 29 February 2016 736414, 1 March 2016 736416.
std::int32_t dayNumber(int year, int month, int day) noexcept;

/// dayNumber of today's local date.
std::int32_t todayDayNumber() noexcept;

}  // namespace engine
