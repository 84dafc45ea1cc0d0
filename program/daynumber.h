// daynumber.h - the editor's day numbers, which count days well enough to tell how long ago a stored date was, and
// the expiry of the quick update check's message that they decide.
#pragma once

#include <cstdint>

class StrStoreExW;

/// The day number of a date: year * 365.24 + month * 30.44 + day + 0.5, truncated.
std::int32_t dayNumber(int year, int month, int day) noexcept;
/// The day number of today's local date.
std::int32_t currentDayNumber() noexcept;

/// Empties the quick update check's last message and sets its day number (values[0]) to today when it is not
/// empty and today's number exceeds its own by more than 20.
void expireQuickUpdateMessage(StrStoreExW& message, std::int32_t today);
