// daynumber.cpp - the editor's day numbers and the expiry of the quick update check's message.
#include "program/daynumber.h"

#include "core/strstoreexw.h"
#include "platform/base/datetimeformat.h"

std::int32_t dayNumber(int year, int month, int day) noexcept {
    return static_cast<std::int32_t>(year * 365.24 + month * 30.44 + day + 0.5);
}

std::int32_t currentDayNumber() noexcept {
    const SystemTime now = currentLocalTime();
    return dayNumber(now.year, now.month, now.day);
}

void expireQuickUpdateMessage(StrStoreExW& message, std::int32_t today) {
    if (message.isEmpty() || std::int64_t{today} - message.values[0] <= 20) return;
    message.setString(u"");
    message.values[0] = today;
}
