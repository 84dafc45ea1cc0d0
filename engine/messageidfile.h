// messageidfile.h - the message-ID configuration file (7090): the user's settings per message ID and the texts
// of messages switched off.
//
// A configuration loads the file when it reads its stored options (ZOLReadFromRegistry) and again on
// ZOLHTMLConfiguration 0x100000; a missing file is written then with the settings the configuration holds, so the
// editor can open it for editing. ZOLWriteToRegistry writes the file back when settings were changed through
// 13000, 13001 or 21004 since it was loaded, so a file edited by hand is only replaced by newer settings.
//
// The format, UTF-8 (a byte-order mark is allowed), lines ending in LF or CR LF; lines starting with ";" or "#"
// and blank lines are skipped:
//
//     [Zolvane message IDs]
//     1106=off
//     1077=warning
//     2001=error,on
//     text=<p> is empty
//
// After the header, a line "<ID>=<settings>" gives the settings of the messages with that ID (a decimal number
// from 1): "error", "warning", "comment" or "message" gives them that type (13000), "default" leaves their type
// as the check gives it, "off" hides them and "on" shows them (13001); settings are separated by commas, with at
// most one type and one of off and on. A line "text=<text>" hides the messages with exactly that text, compared
// without case (21004); the text is everything after the "=". A line with any other key, an ID given twice, an
// unknown setting or bytes that are not UTF-8 is skipped, the rest of the file still counts, and the first line
// skipped is reported (7116). A file without the header is refused whole.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct MessageIdSettings {
    std::map<std::int32_t, std::int32_t> types;    ///< 13000 by ID: a message type, or ZOLENGINE_NO_TYPE_OVERRIDE
    std::map<std::int32_t, std::int32_t> enabled;  ///< 13001 by ID: 0 hidden, 1 shown
    std::vector<std::u16string> hiddenTexts;       ///< 21004 with 0, as written
};

/// Parses the bytes of a message-ID file. Nothing for a text without the header, with error saying why;
/// otherwise the settings of the lines taken, and error names the first line skipped or is empty.
std::optional<MessageIdSettings> parseMessageIdFile(std::string_view bytes, std::u16string& error);

/// The text of a file holding settings. Texts holding a line break cannot stand on a line and are left out.
std::string messageIdFileText(const MessageIdSettings& settings);

/// Reads and parses the file at path (at most 16 MiB); as parseMessageIdFile, with error naming the file. A file
/// that does not exist sets missing and gives nothing.
std::optional<MessageIdSettings> readMessageIdFile(const std::u16string& path, bool& missing, std::u16string& error);

/// Writes settings to path, making its folder when needed, through a temporary copy so a failed write leaves the
/// old file. True when written; else false with error naming the file and the reason.
bool writeMessageIdFile(const std::u16string& path, const MessageIdSettings& settings, std::u16string& error);

}  // namespace engine
