// datetime_test.cpp - tests of dates, times, file times and durations.
#include "core/datetime.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "tests/testsupport/tempfolder.h"
#include "tests/testsupport/timetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Checks the text made from durations, dates and times, the distance between two dates, and the
// time and size read from a file. Failures come back as values: an error sentence in the target
// string, -1.0 for days, or a zero file time with the flag cleared. One target string is reused
// across calls, so each call has to replace what the last one left.
TEST(GetDurationString, PartsAndPlurals) {
    struct Case {
        std::uint64_t ms;
        const char16_t* text;
    };
    // Parts start at the largest one that is not zero, and the smaller ones are then written even
    // when zero. 90'061'500 is one day, one hour, one minute and 1'500 ms; 1.50 takes the plural,
    // 1.00 the singular.
    constexpr Case kCases[] = {
        {0, u"0.00 seconds"},
        {1'000, u"1.00 second"},
        {61'000, u"1 minute, 1.00 second"},
        {3'600'000, u"1 hour, 0 minutes, 0.00 seconds"},
        {90'061'500, u"1 day, 1 hour, 1 minute, 1.50 seconds"},
        {172'800'000, u"2 days, 0 hours, 0 minutes, 0.00 seconds"},
        {59'994, u"59.99 seconds"},
        {59'999, u"60.00 seconds"},  // printf rounding of 59.999
    };
    StrStoreW s(u"old text");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(getDurationString(s, c.ms).toU16String(), c.text);
    }
    // Beyond 32 bits of days.
    EXPECT_EQ(getDurationString(s, 86'400'000ull * 5'000'000'000ull).view().substr(0, 16), u"5000000000 days,");
}

TEST(GetDaysBetween, StepsOfTheHighHalf) {
    const double oneDay = getDaysBetween(at(2024, 3, 2, 12), at(2024, 3, 1, 12));
    // One step of the high 32 bits of a time in 100 ns units is about 429.5 seconds, so a day is
    // about 201.17 steps. The whole steps between two times a day apart are 201 or 202, depending
    // on where they fall.
    EXPECT_TRUE(oneDay == 201 / 201.17 || oneDay == 202 / 201.17) << oneDay;
    EXPECT_EQ(getDaysBetween(at(2024, 3, 1), at(2024, 3, 1)), 0.0);
    EXPECT_LT(getDaysBetween(at(2024, 3, 1), at(2024, 3, 2)), 0.0);
    EXPECT_NEAR(getDaysBetween(at(2025, 1, 1), at(2024, 1, 1)), 366.0, 0.5);
    // A date that does not exist, or one before 1601 where file times begin, gives -1.0.
    EXPECT_EQ(getDaysBetween(at(2024, 2, 30), at(2024, 1, 1)), -1.0);
    EXPECT_EQ(getDaysBetween(at(2024, 1, 1), at(1600, 1, 1)), -1.0);
}

TEST(GetDateString, PicturesAndErrors) {
    StrStoreW s;
    const SystemTime t = at(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(getDateString(s, u"yyyy-MM-dd", t).toU16String(), u"2024-03-05");
    // The last two quotes open and close an empty literal, so nothing follows the space. Inside a
    // literal, as in the next case, a doubled quote stands for one apostrophe.
    EXPECT_EQ(getDateString(s, u"d.M.yy 'at' ''", t).toU16String(), u"5.3.24 at ");
    EXPECT_EQ(getDateString(s, u"'It''s' y", t).toU16String(), u"It's 24");
    EXPECT_EQ(getDateString(s, u"'open", t).toU16String(), u"error getting date or in date format");
    EXPECT_EQ(getDateString(s, u"yyyy", at(2024, 13, 1)).toU16String(), u"error getting date or in date format");
    EXPECT_EQ(getDateString(s, (u"'" + std::u16string(300, u'x') + u"'").c_str(), t).toU16String(),
              u"error getting date or in date format");
    // A null picture selects a default format, so the test fixes no exact text and just rules out
    // an empty or error result.
    EXPECT_FALSE(getDateString(s, nullptr, t).toU16String().empty());
    EXPECT_NE(getDateString(s, nullptr, t).toU16String(), u"error getting date or in date format");

    EXPECT_EQ(getTimeString(s, u"HH:mm:ss", t).toU16String(), u"14:07:09");
    EXPECT_EQ(getTimeString(s, u"h:m:s", at(2024, 1, 1, 0, 5, 6)).toU16String(), u"12:5:6");
    EXPECT_EQ(getTimeString(s, u"HH:mm", at(2024, 1, 1, 25)).toU16String(), u"error getting time or in time format");

    char16_t buffer[8];
    EXPECT_EQ(std::u16string(getCurrentDateString(u"yyyy", buffer, 8)).size(), 4u);
    // Eight units hold seven characters and the terminator, so the ten digits are cut after "6".
    EXPECT_EQ(std::u16string(getCurrentTimeString(u"'0123456789'", buffer, 8)), u"0123456");
}

TEST(GetFileTimeAndSize, ExistingMissingAndFolder) {
    const TempFolder dir;
    ASSERT_TRUE(dir.ok());
    const auto file = dir.file("f\xc3\xa9.txt");
    { std::ofstream(file) << "12345"; }
    const std::u16string name = utf8ToUtf16(file.string());
    std::uint64_t size = 0;
    bool ok = false;
    // The stream above was a temporary, closed at the end of its statement, so the five bytes are
    // on disk by now.
    const FileTime ft = getFileTimeAndSize(name.c_str(), &size, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(size, 5u);
    EXPECT_GT(ft.value(), 116444736000000000ull);

    size = 77;
    EXPECT_EQ(getFileTimeAndSize((name + u"x").c_str(), &size, &ok).value(), 0u);
    EXPECT_FALSE(ok);
    // The size keeps its earlier 77, so a caller must look at the flag before using it.
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(getFileTimeAndSize(utf8ToUtf16(dir.path().string()).c_str(), nullptr, &ok).value(), 0u);
    EXPECT_FALSE(ok);
}
