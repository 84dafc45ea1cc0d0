// checklog.h - the engine's log file (7008): one line per check while logging is on (1006 bit 8).
//
// A line, UTF-8 and ending in LF, holds three fields separated by tabs:
//
//     2026-12-14T13:05:09Z	https://example.org/page.htm	errors 2, warnings 5, messages 1, comments 0
//
// the time of the check in UTC, the document's address or name, and the counts of the result the user sees. The
// log never holds credentials: the user name and password of an address ("https://user:secret@host/") are left
// out, and nothing of the job's header lines (cookies among them) is written. Tabs and line breaks in a name
// become blanks, so each check stays one line. The file is created readable and writable by its owner only
// (0600), and its folder when missing (0700); each line is one append, so checks on several threads never mix
// their lines. A log that cannot be written does not fail the check.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace engine {

struct CheckCounts {
    std::int32_t errors = 0;
    std::int32_t warnings = 0;
    std::int32_t messages = 0;  ///< of type message (6007)
    std::int32_t comments = 0;
};

/// The address or name as the log shows it: without the user name and password of an address, and with tabs and
/// line breaks as blanks.
std::u16string logDocumentName(std::u16string_view document);

/// The log line of a check at time now (no line break).
std::string checkLogLine(std::time_t now, std::u16string_view document, const CheckCounts& counts);

/// Appends the line of a check to the log file at path. False when it could not be written.
bool appendCheckLog(const std::u16string& path, std::time_t now, std::u16string_view document,
                    const CheckCounts& counts);

}  // namespace engine
