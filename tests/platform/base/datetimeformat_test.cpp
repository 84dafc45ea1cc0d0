// datetimeformat_test.cpp - tests of calendar and file times and of date and time pictures.
#include "platform/base/datetimeformat.h"

#include "tests/testsupport/cirun.h"
#include "tests/testsupport/timetest.h"

#include <gtest/gtest.h>

// Checks the conversion of calendar fields into 100-nanosecond ticks counted from 1601, and the
// expansion of date and time pictures. The formatters get their day and month names from a table
// loaded for one locale.
TEST(SystemTimeToFileTime, KnownInstants) {
    FileTime ft;
    ASSERT_TRUE(systemTimeToFileTime(at(1601, 1, 1), &ft));
    EXPECT_EQ(ft.value(), 0u);
    ASSERT_TRUE(systemTimeToFileTime(at(1970, 1, 1), &ft));
    // 1601 to 1970 is 134774 days, or 11644473600 seconds, at ten million ticks each.
    EXPECT_EQ(ft.value(), 116444736000000000ull);
    EXPECT_EQ(fileTimeFromUnix(0, 0).value(), 116444736000000000ull);
    EXPECT_FALSE(systemTimeToFileTime(at(2023, 2, 29), &ft));
    EXPECT_TRUE(systemTimeToFileTime(at(2024, 2, 29), &ft));
    EXPECT_FALSE(systemTimeToFileTime(at(2024, 1, 1, 24), &ft));
}

TEST(FormatDatePicture, UsesTheLocaleNames) {
    const DateNames c = dateNamesForLocale("C");
    const SystemTime t = at(2024, 3, 5, 14);  // a Tuesday
    std::u16string out;
    ASSERT_TRUE(formatDatePicture(t, u"dddd ddd MMMM MMM", c, out));
    EXPECT_EQ(out, u"Tuesday Tue March Mar");
    // A null picture selects a default that depends on the names passed: month first here, day
    // first for German below.
    ASSERT_TRUE(formatDatePicture(t, nullptr, c, out));
    EXPECT_EQ(out, u"Tuesday, March 5, 2024");
    ASSERT_TRUE(formatTimePicture(t, u"hh tt t", c, out));
    EXPECT_EQ(out, u"02 PM P");
    ASSERT_TRUE(formatTimePicture(t, nullptr, c, out));
    EXPECT_EQ(out, u"14:00:00");

    const DateNames de = dateNamesForLocale("de_DE.UTF-8");
    // Index 2 is March; another name there means the German table was not loaded.
    if (de.months[2] != u"März") ZOL_SKIP_OR_FAIL_IN_CI("de_DE.UTF-8 locale not installed");
    ASSERT_TRUE(formatDatePicture(t, nullptr, de, out));
    EXPECT_EQ(out, u"Dienstag, 5 März 2024");
}
