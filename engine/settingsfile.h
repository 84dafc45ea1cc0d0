// settingsfile.h - the reading shared by the engine's own settings files: options files, the message-ID
// configuration and program-flag exports.
//
// Each is UTF-8 text (a byte-order mark is allowed) with lines ending in LF or CR LF; blank lines and lines
// starting with ";" or "#" are skipped; the first other line is the file's header; every later line is
// "key=value". A line that cannot be taken is skipped and the rest still count, so a file written by a newer
// version, or edited by hand with a slip, loses only its bad lines; the first skipped line is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// One "key=value" line: the key without the blanks around it, the value as it stands after the first "=".
struct SettingsLine {
    std::size_t number = 0;  ///< 1-based line of the file
    std::u16string_view key;
    std::u16string_view value;
};

/// What a reader of one line answers: empty when the line was taken, else why it was skipped.
using SettingsLineTaker = std::function<std::u16string(const SettingsLine&)>;

/// Reads the lines of a settings file whose header line is header and whose kind ("an engine options file") names
/// it in errors. Calls take for every "key=value" line. False, with error saying why, when the text has no
/// header line first; otherwise true, and error names the first line skipped ("line 4: ...": no "=", bytes that
/// are not UTF-8, or take's reason) or is empty.
bool readSettingsLines(std::string_view bytes, std::u16string_view header, std::u16string_view kind,
                       const SettingsLineTaker& take, std::u16string& error);

/// Reads the file at path, of at most maxBytes bytes. False with error ("\"<path>\": <reason>") when it cannot
/// be read or is bigger.
bool readSettingsFile(const std::u16string& path, std::size_t maxBytes, std::u16string_view kind, std::string& bytes,
                      std::u16string& error);

/// Writes bytes as the whole file at path through a temporary copy renamed into place (its folder made when
/// missing), so a failed write leaves the old file whole. False with error ("\"<path>\": <reason>") on failure.
bool writeSettingsFile(const std::u16string& path, std::string_view bytes, std::u16string& error);

/// "line <n>: <what>".
std::u16string settingsLineError(std::size_t line, std::u16string_view what);

/// text without the blanks and tabs at its ends.
std::u16string_view trimSettingsBlanks(std::u16string_view text);

/// A whole number of text in [low, high]: decimal with an optional "-", or with hexAllowed "0x" and hexadecimal
/// digits. Nothing for anything else.
std::optional<std::int64_t> parseSettingsNumber(std::u16string_view text, bool hexAllowed, std::int64_t low,
                                                std::int64_t high);

}  // namespace engine
