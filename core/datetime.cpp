// datetime.cpp - dates, times and durations.
#include "core/datetime.h"

#include "core/char16.h"
#include "core/strstorew.h"
#include "core/textsearch.h"
#include "platform/base/uniquefd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace {

// The error texts stand in for the result itself, so a caller of the string functions sees a
// failure only by reading the text.
constexpr const char16_t* kDateError = u"error getting date or in date format";
constexpr const char16_t* kTimeError = u"error getting time or in time format";
// The platform's work buffers held 256 characters: a longer text was a failure.
constexpr std::size_t kWorkBufferChars = 256;

using Formatter = bool (*)(const SystemTime&, const char16_t*, const DateNames&, std::u16string&);

// Shared by the date and time functions, which differ only in the formatter and error text they
// pass. A text of 255 characters passes and one of 256 fails, as the limit counts the terminator.
std::u16string formatOrError(Formatter format, const SystemTime& time, const char16_t* picture, const char16_t* error) {
    std::u16string text;
    if (!format(time, picture, userDateNames(), text) || text.size() >= kWorkBufferChars) return error;
    return text;
}

// Cuts the text to bufferSize - 1 characters and always terminates it: "12:30" in a buffer of 4
// becomes "12:". A null buffer or a size of 0 or less writes nothing.
char16_t* copyToBuffer(const std::u16string& text, char16_t* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return buffer;
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(bufferSize) - 1);
    text.copy(buffer, n);
    buffer[n] = 0;
    return buffer;
}

// The separator is added unconditionally because the seconds always follow the last part.
void appendPart(StrStoreW& target, std::uint64_t value, const char16_t* word) {
    const std::u16string digits = decimalText(value);
    target.append(digits.c_str(), static_cast<int>(digits.size()));
    target.append(u" ");
    StrStoreW unit;
    pluralString(unit, word, static_cast<std::int64_t>(value));
    target.append(unit);
    target.append(u", ");
}

}  // namespace

StrStoreW& getDateString(StrStoreW& target, const char16_t* format, const SystemTime& time) {
    const std::u16string text = formatOrError(&formatDatePicture, time, format, kDateError);
    target.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
    return target;
}

char16_t* getCurrentDateString(const char16_t* format, char16_t* buffer, int bufferSize) {
    if (buffer && bufferSize > 0) buffer[0] = 0;
    return copyToBuffer(formatOrError(&formatDatePicture, currentLocalTime(), format, kDateError), buffer, bufferSize);
}

StrStoreW& getTimeString(StrStoreW& target, const char16_t* format, const SystemTime& time) {
    const std::u16string text = formatOrError(&formatTimePicture, time, format, kTimeError);
    target.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
    return target;
}

char16_t* getCurrentTimeString(const char16_t* format, char16_t* buffer, int bufferSize) {
    if (buffer && bufferSize > 0) buffer[0] = 0;
    return copyToBuffer(formatOrError(&formatTimePicture, currentLocalTime(), format, kTimeError), buffer, bufferSize);
}

double getDaysBetween(const SystemTime& first, const SystemTime& second) {
    FileTime a, b;
    if (!systemTimeToFileTime(first, &a) || !systemTimeToFileTime(second, &b)) return -1;
    // One unit of the high half is 2^32 x 100 ns; 201.17 of them make a day.
    const std::uint32_t high1 = a.highDateTime, high2 = b.highDateTime;
    // Subtracting the smaller from the larger keeps the unsigned difference from wrapping; the
    // sign is put back on the double. The low halves are ignored, so times one day apart differ by
    // 201 or 202 units, giving about 0.999 or 1.004.
    const double units = high1 >= high2 ? static_cast<double>(high1 - high2) : -static_cast<double>(high2 - high1);
    return units / 201.17;
}

FileTime getFileTimeAndSize(const char16_t* fileName, std::uint64_t* size, bool* success) {
    if (success) *success = true;
    const std::string name = utf16ToUtf8(fileName ? std::u16string_view(fileName) : std::u16string_view());
    const UniqueFd fd(name.empty() ? -1 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // Opening a folder read-only can succeed, so the type has to be checked as well. On failure
    // *size is left as it was.
    const bool ok = fd.valid() && ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (!ok) {
        if (success) *success = false;
        return FileTime{};
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

// Each remainder drops the larger units first: 90,061,500 ms gives 1 day, then 3,661,500 left for
// 1 hour, 61,500 for 1 minute and 1,500 for 1.50 seconds.
StrStoreW& getDurationString(StrStoreW& target, std::uint64_t ms) {
    target.setString(u"");
    const std::uint64_t days = ms / 86'400'000;
    const std::uint64_t hours = (ms % 86'400'000) / 3'600'000;
    const std::uint64_t minutes = (ms % 3'600'000) / 60'000;
    const double seconds = static_cast<double>(ms % 60'000) * 0.001;
    if (days > 0) appendPart(target, days, u"day");
    // Once a larger part is written, the smaller ones follow even when zero, so exactly one day
    // still shows its hours and minutes.
    if (hours > 0 || days > 0) appendPart(target, hours, u"hour");
    if (minutes > 0 || hours > 0 || days > 0) appendPart(target, minutes, u"minute");
    StrStoreW secondsText;
    secondsText.setFormatted(seconds, u"%.2f");
    target.append(secondsText);
    // The unrounded value decides, so only a remainder of exactly 1,000 ms takes the singular.
    target.append(seconds == 1.0 ? u" second" : u" seconds");
    return target;
}
