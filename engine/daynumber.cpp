// daynumber.cpp - the day number with which the update check compares dates.
#include "engine/daynumber.h"

#include <ctime>

namespace engine {

std::int32_t dayNumber(int year, int month, int day) noexcept {
    // Extended precision, so the fractions of the factors add up as the editor's own computation does.
    const long double value = static_cast<long double>(year) * 365.24L + static_cast<long double>(month) * 30.44L +
                              static_cast<long double>(day) + 0.5L;
    return static_cast<std::int32_t>(value);
}

std::int32_t todayDayNumber() noexcept {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return dayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace engine
