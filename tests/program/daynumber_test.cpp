// daynumber_test.cpp - tests of the day numbers and of the quick update message's expiry.
#include "program/daynumber.h"

#include "core/strstoreexw.h"

#include <gtest/gtest.h>

TEST(DayNumber, CountsYearsMonthsAndDaysByTheirAverageLengths) {
    // Here 2024 * 365.24 is 739245.76 and 3 * 30.44 is 91.32; with the day and the 0.5 that makes
    // 739338.58, cut to 739338.
    EXPECT_EQ(dayNumber(2024, 3, 1), static_cast<std::int32_t>(2024 * 365.24 + 3 * 30.44 + 1 + 0.5));
}

TEST(DayNumber, AQuickUpdateMessageExpiresAfterTwentyDays) {
    const std::int32_t today = currentDayNumber();
    StrStoreExW message;
    message.setString(u"v16.1 is out");
    message.values[0] = today - 20;
    expireQuickUpdateMessage(message, today);
    // An age of exactly 20 days keeps the message; 21 clears it and moves its day to today.
    EXPECT_EQ(message.toU16String(), u"v16.1 is out");
    message.values[0] = today - 21;
    expireQuickUpdateMessage(message, today);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(message.values[0], today);
}
