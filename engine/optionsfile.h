// optionsfile.h - engine options files: a text form of a configuration's options that can be loaded and imported.
//
// The format, UTF-8 (a byte-order mark is allowed), lines ending in LF or CR LF:
//
//     [Zolvane engine options]
//     ; a comment (a line starting with ";" or "#"); blank lines are skipped
//     Name=Errors for the intranet
//     LogOptions=8
//     LinkTimeFast=750
//     ProxyHost=proxy.example
//     ProgramFlags=3,12
//
// The first line that is neither blank nor a comment is the header "[Zolvane engine options]". Every other line
// is "key=value". A key is the registry name of a changeable option of the configuration table (compared ignoring
// case, blanks around it ignored), or "Name", the configuration's name (7001). The value is everything after the
// first "=", as it stands. Flag words take a decimal number or a hexadecimal one after "0x" (32 bits); integers a
// decimal number, with "-" for a negative one; texts any text; numbered flags a comma-separated list of the flag
// numbers (1 to the number of program flags) whose state differs from the default (an empty list: all default).
//
// The file paths of the user's own files (the log 7008 and the configuration files 7073, 7080, 7090) are not
// taken from an options file: such a file may come with someone else's target list, and must not make the engine
// write the log or read its settings elsewhere. A line that sets one, a key that is unknown or given a second
// time, a value that does not fit its option and a line that is not UTF-8 are skipped; the other lines are taken,
// and the first line skipped is reported (7116). A file without the header, or that cannot be read, is refused
// whole and changes nothing.
#pragma once

#include "engine/optiontable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One option given by a file.
struct OptionsFileEntry {
    const OptionDef* def = nullptr;
    std::int64_t number = 0;             ///< Flags (as unsigned 32 bits) and Integer
    std::u16string text;                 ///< Text
    std::vector<std::int32_t> numbers;   ///< NumberedFlags: the numbers not in their default state
};

/// What a file gives: its name, when it has one, and its options in file order.
struct OptionsFileContents {
    std::optional<std::u16string> name;
    std::vector<OptionsFileEntry> entries;
};

/// Parses the bytes of an options file against table. Nothing for a text without the header, with error saying
/// why; otherwise the lines taken, and error names the first line skipped ("line 4: unknown option
/// \"LogOption\"") or is empty.
std::optional<OptionsFileContents> parseOptionsFile(std::string_view bytes, std::span<const OptionDef> table,
                                                    std::u16string& error);

/// The text of an options file: the header, "Name=<name>" when there is a name, then one line per entry in the
/// order given (flag words as "0x" hexadecimal, integers in decimal, texts as they stand, numbered flags as the
/// comma-separated numbers). A name or text holding a line break cannot stand on one line and is left out.
std::string optionsFileText(const std::optional<std::u16string>& name, const std::vector<OptionsFileEntry>& entries);

/// Reads and parses the options file at path (at most 1 MiB). Nothing when it cannot be read, is too big or has no
/// header; error then names the file and says why. Otherwise error names the file and its first skipped line, or
/// is empty.
std::optional<OptionsFileContents> readOptionsFile(const std::u16string& path, std::span<const OptionDef> table,
                                                   std::u16string& error);

}  // namespace engine
