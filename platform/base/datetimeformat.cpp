// datetimeformat.cpp - calendar and file times, and our own date and time picture formatting.
#include "platform/base/datetimeformat.h"

#include "core/char16.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstring>
#include <string_view>

namespace {

// One file-time tick is 100 nanoseconds, so a millisecond is 10'000 ticks and nanoseconds are
// divided by 100 wherever ticks are built below.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// 369 years with 89 leap days make 134'774 days, and 134'774 * 86'400 gives this number.
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since m - 1 indexes the table unchecked.
int daysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// The order of the tests matters: the month is known to be in range before daysInMonth indexes its
// table with it. The lower year keeps daysSince1601 from going negative, and the upper one keeps
// the tick count of systemTimeToFileTime within a signed 64-bit number.
bool validDate(const SystemTime& t) {
    return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month);
}

// A leap second (60) is refused, which is why currentLocalTime cuts it down to 59.
bool validTime(const SystemTime& t) {
    return t.hour < 24 && t.minute < 60 && t.second < 60 && t.milliseconds < 1000;
}

// Days since 1 January 1601 (a Monday) of a valid date.
std::int64_t daysSince1601(int y, int m, int d) {
    const std::int64_t years = y - 1601;
    // Only finished years count here, so a leap day in year y itself comes from daysInMonth in the
    // loop below. For 1 March 1604, three years give 1095 days, January and February add 31 + 29,
    // and the result is 1155.
    std::int64_t days = years * 365 + years / 4 - years / 100 + years / 400;
    for (int month = 1; month < m; ++month) days += daysInMonth(y, month);
    return days + d - 1;
}

// Day 0 was a Monday, so adding 1 makes Sunday 0 and Monday 1, the order in which namesOf fills
// the day names. The dayOfWeek member of t is not consulted, so a caller may leave it unset.
int dayOfWeek(const SystemTime& t) { return static_cast<int>((daysSince1601(t.year, t.month, t.day) + 1) % 7); }

// Null text gives an empty string. The caller must say whether the bytes are UTF-8, as nothing
// here detects it.
std::u16string fromLocaleText(const char* text, bool utf8) {
    std::u16string out;
    if (!text) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (!utf8) {
        for (; *p; ++p) out.push_back(*p);  // ASCII and Latin-1 map straight
        return out;
    }
    while (*p) {
        std::uint32_t cp = *p;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two
        // or three following bytes. For C3 A9 this leaves 3, and the loop below makes (3 << 6) |
        // 0x29 = 0xE9.
        if (extra) cp &= 0x3F >> extra;
        ++p;
        // The terminating zero is not a continuation byte, so a sequence cut short by the end of
        // the text stops here without reading past it.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
        // A sequence with too few continuation bytes becomes one replacement character, and
        // decoding resumes at the byte that broke it.
        if (extra > 0) cp = 0xFFFD;
        if (cp >= 0x10000) {
            out.push_back(highSurrogateOf(cp));
            out.push_back(lowSurrogateOf(cp));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Turns a strftime format (the locale's own D_FMT or T_FMT) into a picture of ours.
std::u16string pictureFromStrftime(std::string_view f) {
    std::u16string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // A percent sign at the very end has no letter to convert, so it goes the literal way and
        // is copied.
        if (f[i] != '%' || i + 1 == f.size()) {
            if (f[i] == '\'') out += u"''''";
            else if (isAsciiLetter(static_cast<unsigned char>(f[i]))) {
                out.push_back(u'\'');
                out.push_back(static_cast<char16_t>(f[i]));
                out.push_back(u'\'');
            }
            else out.push_back(static_cast<unsigned char>(f[i]));
            continue;
        }
        char c = f[++i];
        if (c == 'E' || c == 'O') {  // alternative forms: the plain one serves
            if (i + 1 == f.size()) break;
            c = f[++i];
        }
        // As an example, "%I:%M:%S %p" becomes "hh:mm:ss tt". Case matters in the result:
        // formatPicture reads m as minutes in a time picture and M as the month in a date picture.
        switch (c) {
        case 'H': out += u"HH"; break;
        case 'k': out += u"H"; break;
        case 'I': out += u"hh"; break;
        case 'l': out += u"h"; break;
        case 'M': out += u"mm"; break;
        case 'S': out += u"ss"; break;
        case 'p': case 'P': out += u"tt"; break;
        case 'r': out += u"hh:mm:ss tt"; break;
        case 'T': out += u"HH:mm:ss"; break;
        case 'R': out += u"HH:mm"; break;
        case 'd': out += u"dd"; break;
        case 'e': out += u"d"; break;
        case 'm': out += u"MM"; break;
        case 'b': case 'h': out += u"MMM"; break;
        case 'B': out += u"MMMM"; break;
        case 'a': out += u"ddd"; break;
        case 'A': out += u"dddd"; break;
        case 'y': out += u"yy"; break;
        case 'Y': out += u"yyyy"; break;
        case 'D': out += u"MM/dd/yy"; break;
        case 'F': out += u"yyyy-MM-dd"; break;
        case '%': out += u"%"; break;
        default: break;  // time zones and the like have no picture letter
        }
    }
    return out;
}

// The long date follows the order of day, month and year in the locale's short date.
std::u16string longDateFrom(std::string_view shortDate) {
    // Finds the first conversion whose letter is in the given set. The i + 1 bound keeps the
    // look-ahead inside the text and makes an empty format yield npos.
    const auto pos = [&](std::string_view letters) {
        for (std::size_t i = 0; i + 1 < shortDate.size(); ++i) {
            if (shortDate[i] == '%' && letters.find(shortDate[i + 1]) != std::string_view::npos) return i;
        }
        return std::string_view::npos;
    };
    // npos is the largest value, so a missing day or month compares as coming after the year.
    // "%Y-%m-%d" puts the year first, "%d.%m.%Y" the day, and "%m/%d/%y" falls through to the
    // month-first picture.
    const auto day = pos("de"), month = pos("mbBh"), year = pos("yY");
    if (year != std::string_view::npos && year < month && year < day) return u"yyyy MMMM d, dddd";
    if (day != std::string_view::npos && month != std::string_view::npos && day < month) return u"dddd, d MMMM yyyy";
    return u"dddd, MMMM d, yyyy";
}

DateNames namesOf(locale_t loc) {
    DateNames n;
    const char* codeset = nl_langinfo_l(CODESET, loc);
    const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    // Relies on the month items being numbered consecutively from MON_1 and ABMON_1; the day loop
    // does the same, starting with Sunday.
    for (int i = 0; i < 12; ++i) {
        n.months[i] = fromLocaleText(nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc), utf8);
        n.abbreviatedMonths[i] = fromLocaleText(nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc), utf8);
    }
    for (int i = 0; i < 7; ++i) {
        n.days[i] = fromLocaleText(nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc), utf8);
        n.abbreviatedDays[i] = fromLocaleText(nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc), utf8);
    }
    n.am = fromLocaleText(nl_langinfo_l(AM_STR, loc), utf8);
    n.pm = fromLocaleText(nl_langinfo_l(PM_STR, loc), utf8);
    const char* dateFormat = nl_langinfo_l(D_FMT, loc);
    const char* timeFormat = nl_langinfo_l(T_FMT, loc);
    n.longDatePicture = longDateFrom(dateFormat ? dateFormat : "%m/%d/%y");
    n.timePicture = pictureFromStrftime(timeFormat && *timeFormat ? timeFormat : "%H:%M:%S");
    // A locale without AM/PM texts still needs them where a picture asks for "t".
    if (n.am.empty()) n.am = u"AM";
    if (n.pm.empty()) n.pm = u"PM";
    return n;
}

DateNames namesOfLocaleName(const char* name) {
    // LC_CTYPE is loaded along with LC_TIME because the CODESET that namesOf asks for belongs to
    // it; without it the names could be decoded wrongly.
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    // A locale that cannot be loaded, such as one not installed, falls back to "C".
    if (!loc) loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    DateNames n = namesOf(loc);
    // The texts nl_langinfo_l returns belong to the locale, so it may be freed only after namesOf
    // has copied them into strings.
    freelocale(loc);
    return n;
}

void appendNumber(std::u16string& out, unsigned value, int minDigits) {
    out += decimalText(value, static_cast<std::size_t>(minDigits));
}

// Decides which letters are fields; a letter of the other kind is copied as text, such as d in a
// time picture.
enum class PictureKind { Date, Time };

// Walks a picture: runs of one letter are fields, quoted text is literal, the rest is copied.
bool formatPicture(const SystemTime& t, const char16_t* p, const DateNames& names, PictureKind kind,
                   std::u16string& out) {
    // Earlier contents are dropped even when the picture then proves bad, and in that case out
    // keeps the part written so far.
    out.clear();
    while (*p) {
        const char16_t c = *p;
        if (c == u'\'') {
            ++p;
            for (;;) {
                if (!*p) return false;  // unterminated quote
                if (*p == u'\'') {
                    // A doubled quote inside quoted text stands for one quote and does not end it:
                    // "h 'o''clock'" at three gives "3 o'clock".
                    if (p[1] == u'\'') {
                        out.push_back(u'\'');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                out.push_back(*p++);
            }
            continue;
        }
        // The run length picks the form of the field: "dd/MM/yyyy" is walked as runs of 2, 1, 2, 1
        // and 4. c is not zero here, so the count stops at the terminator.
        int run = 1;
        while (p[run] == c) ++run;
        bool field = true;
        if (kind == PictureKind::Date) {
            switch (c) {
            case u'd':
                if (run == 1) appendNumber(out, t.day, 1);
                else if (run == 2) appendNumber(out, t.day, 2);
                else if (run == 3) out += names.abbreviatedDays[dayOfWeek(t)];
                else out += names.days[dayOfWeek(t)];
                break;
            case u'M':
                if (run == 1) appendNumber(out, t.month, 1);
                else if (run == 2) appendNumber(out, t.month, 2);
                else if (run == 3) out += names.abbreviatedMonths[t.month - 1];
                else out += names.months[t.month - 1];
                break;
            case u'y':
                // For 2005, "y" gives 5, "yy" gives 05, and three or more letters give 2005.
                if (run == 1) appendNumber(out, t.year % 100, 1);
                else if (run == 2) appendNumber(out, t.year % 100, 2);
                else appendNumber(out, t.year, 4);
                break;
            case u'g':
                out += u"A.D.";
                break;
            default:
                field = false;
            }
        } else {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            const unsigned hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
            const std::u16string& half = t.hour < 12 ? names.am : names.pm;
            switch (c) {
            case u'h': appendNumber(out, hour12, run >= 2 ? 2 : 1); break;
            case u'H': appendNumber(out, t.hour, run >= 2 ? 2 : 1); break;
            case u'm': appendNumber(out, t.minute, run >= 2 ? 2 : 1); break;
            case u's': appendNumber(out, t.second, run >= 2 ? 2 : 1); break;
            case u't':
                if (run == 1) {
                    if (!half.empty()) out.push_back(half[0]);
                } else {
                    out += half;
                }
                break;
            default:
                field = false;
            }
        }
        // The whole run is copied, since p then moves past all of it.
        if (!field) out.append(p, static_cast<std::size_t>(run));
        p += run;
    }
    return true;
}

}  // namespace

const DateNames& userDateNames() {
    // Built once, on the first call, from the locale the environment names, so later changes to
    // the environment are not seen. The reference stays valid until the program ends.
    static const DateNames names = namesOfLocaleName("");
    return names;
}

DateNames dateNamesForLocale(const char* localeName) { return namesOfLocaleName(localeName ? localeName : "C"); }

// On false, *out is left untouched. A null out makes this a plain validity check.
bool systemTimeToFileTime(const SystemTime& time, FileTime* out) noexcept {
    if (!validDate(time) || !validTime(time)) return false;
    const std::int64_t seconds =
        daysSince1601(time.year, time.month, time.day) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
    const std::int64_t ticks = seconds * kTicksPerSecond + std::int64_t{time.milliseconds} * 10'000;
    if (out) *out = FileTime::fromValue(static_cast<std::uint64_t>(ticks));
    return true;
}

SystemTime currentLocalTime() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    SystemTime t;
    // tm counts years from 1900 and months from 0, while SystemTime holds the full year and months
    // from 1.
    t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    t.day = static_cast<std::uint16_t>(local.tm_mday);
    t.hour = static_cast<std::uint16_t>(local.tm_hour);
    t.minute = static_cast<std::uint16_t>(local.tm_min);
    t.second = static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1'000'000);
    return t;
}

// Unix second 0 gives 116'444'736'000'000'000 ticks. Moments before 1601 come out as 0, since the
// value is unsigned.
FileTime fileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) noexcept {
    const std::int64_t ticks = (seconds + kSecondsFrom1601To1970) * kTicksPerSecond + nanoseconds / 100;
    return FileTime::fromValue(ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks));
}

// Only the date members are checked, so the time members may hold anything. The check must come
// first because formatPicture indexes the month names with month - 1. An unterminated quote in the
// picture also gives false.
bool formatDatePicture(const SystemTime& time, const char16_t* picture, const DateNames& names, std::u16string& out) {
    if (!validDate(time)) return false;
    return formatPicture(time, picture ? picture : names.longDatePicture.c_str(), names, PictureKind::Date, out);
}

// Only the time members are checked and read, so the date may be left at zero.
bool formatTimePicture(const SystemTime& time, const char16_t* picture, const DateNames& names, std::u16string& out) {
    if (!validTime(time)) return false;
    return formatPicture(time, picture ? picture : names.timePicture.c_str(), names, PictureKind::Time, out);
}
