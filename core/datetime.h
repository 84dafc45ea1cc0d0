// datetime.h - dates, times and durations as the reports, the batch wizard and the document model print them.
#pragma once

#include <cstdint>

#include "platform/base/datetimeformat.h"

class StrStoreW;

/// The date of time formatted with format (null: the locale's long date); on failure (invalid date, a text
/// longer than 255 characters, an unterminated quote) the target holds "error getting date or in date format".
StrStoreW& getDateString(StrStoreW& target, const char16_t* format, const SystemTime& time);
/// The same for today's date into buffer (bufferSize characters, emptied first, cut to fit); returns buffer.
char16_t* getCurrentDateString(const char16_t* format, char16_t* buffer, int bufferSize);
/// The time of day of time formatted with format (null: the locale's time); on failure the target holds
/// "error getting time or in time format".
StrStoreW& getTimeString(StrStoreW& target, const char16_t* format, const SystemTime& time);
/// The same for the current time into buffer; returns buffer.
char16_t* getCurrentTimeString(const char16_t* format, char16_t* buffer, int bufferSize);

/// Days from second to first in steps of the file time's high half (201.17 units a day): about 1.0 for times a
/// day apart, negative when first is earlier; -1 when either time cannot be converted.
double getDaysBetween(const SystemTime& first, const SystemTime& second);

/// The last-write time of a file. *success becomes false and a zero time is returned when the file cannot be
/// opened for reading (a folder included); *size (when given) receives its size in bytes otherwise.
FileTime getFileTimeAndSize(const char16_t* fileName, std::uint64_t* size, bool* success);

/// The readable text of a duration: "1 day, 1 hour, 1 minute, 1.50 seconds"; leading zero parts are left
/// out, seconds are always there ("0.00 seconds", "1.00 second"). Returns the target.
StrStoreW& getDurationString(StrStoreW& target, std::uint64_t milliseconds);
