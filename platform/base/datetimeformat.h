// datetimeformat.h - calendar and file times, and date and time pictures formatted in the user's locale.
//
// Pictures use the letters of the original platform: d, dd, ddd, dddd; M, MM, MMM, MMMM; y, yy, yyyy; g, gg
// for dates and h, hh, H, HH, m, mm, s, ss, t, tt for times; text in single quotes is copied as it stands
// ('' inside quotes is one quote) and every other character too. Month and day names and the AM/PM texts
// come from the user's LC_TIME locale.
#pragma once

#include <cstdint>
#include <string>

/// A calendar time as the system passes it around (local time unless a caller says otherwise).
struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;      ///< 1..12
    std::uint16_t dayOfWeek = 0;  ///< 0 = Sunday; ignored on input, the date decides
    std::uint16_t day = 0;        ///< 1..31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

/// 100-nanosecond intervals since 1 January 1601 (UTC for file times), as two 32-bit halves.
struct FileTime {
    std::uint32_t lowDateTime = 0;
    std::uint32_t highDateTime = 0;

    std::uint64_t value() const noexcept { return (std::uint64_t{highDateTime} << 32) | lowDateTime; }
    static FileTime fromValue(std::uint64_t v) noexcept {
        return {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
    }
};

/// The names a locale gives to months, days and the halves of the day, and its default pictures.
struct DateNames {
    std::u16string months[12];
    std::u16string abbreviatedMonths[12];
    std::u16string days[7];  ///< 0 = Sunday
    std::u16string abbreviatedDays[7];
    std::u16string am;
    std::u16string pm;
    std::u16string longDatePicture;
    std::u16string timePicture;
};

/// The names of the user's LC_TIME locale (from the environment), read once.
const DateNames& userDateNames();
/// The names of a named locale; the "C" locale's when it is not installed.
DateNames dateNamesForLocale(const char* localeName);

/// Converts a calendar time to a file time; false when a field is out of range (years 1601..30827).
bool systemTimeToFileTime(const SystemTime& time, FileTime* out) noexcept;
/// The current local time.
SystemTime currentLocalTime() noexcept;
/// Converts seconds and nanoseconds since 1970 (as stat gives them) to a file time.
FileTime fileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) noexcept;

/// Formats the date of time with picture (null: the locale's long date). False for an invalid date or an
/// unterminated quote; out is then unspecified.
bool formatDatePicture(const SystemTime& time, const char16_t* picture, const DateNames& names, std::u16string& out);
/// Formats the time of day of time with picture (null: the locale's time picture). False for an invalid time
/// or an unterminated quote.
bool formatTimePicture(const SystemTime& time, const char16_t* picture, const DateNames& names, std::u16string& out);
