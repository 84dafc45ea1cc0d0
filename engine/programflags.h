// programflags.h - the tag-name program flags: switchable families of the HTML check's messages.
//
// Each flag, numbered from 1, names a family of libtidy message keys (unknown elements, proprietary attributes, a
// missing doctype and the like). Switching a flag off (1007) mutes every message of its family; a message tells
// the first and second family it belongs to (15005, 15014) so the editor can offer to switch them. The numbers,
// descriptions (11004) and explanations (what ZOLDisplayHelp 35000 shows) all come from one declared table.
//
// The export and import of the flags (ZOLHTMLConfiguration 0x8000, 0x10000) use a file of this format, UTF-8
// (a byte-order mark is allowed), lines ending in LF or CR LF:
//
//     [Zolvane program flags]
//     ; a comment (a line starting with ";" or "#"); blank lines are skipped
//     1=on
//     3=off
//
// After the header every line is "<flag number>=on" or "<flag number>=off"; the export writes every flag with its
// description in a comment line above it. On import a line with a number outside the table, another value, a
// number given twice or bytes that are not UTF-8 is skipped (the first such line is reported) and flags the file
// does not name keep their state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The number of program flags; they are numbered 1 to kProgramFlagCount.
inline constexpr std::int32_t kProgramFlagCount = 17;

/// True for a number of the table.
constexpr bool isProgramFlag(std::int32_t number) noexcept { return number >= 1 && number <= kProgramFlagCount; }

/// The one-line description of flag number (11004); null outside the table.
const char16_t* programFlagDescription(std::int32_t number) noexcept;
/// The explanation of flag number shown by the engine's help (35000); null outside the table.
const char16_t* programFlagExplanation(std::int32_t number) noexcept;

/// The families a message key belongs to, in table order; 0 for none.
struct ProgramFlagPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};
/// The program flags of a libtidy message key (its name, such as "UNKNOWN_ELEMENT").
ProgramFlagPair programFlagsOfKey(std::string_view key);

/// The text of an export file for the states of flags 1 to kProgramFlagCount (states[n - 1] is flag n).
std::u16string programFlagsFileText(const std::vector<bool>& states);

/// The flag states a program-flags file sets, by number. Nothing when the bytes are no such file (no header),
/// with error saying why; otherwise error names the first line skipped, or stays empty.
std::optional<std::vector<std::pair<std::int32_t, bool>>> parseProgramFlagsFile(std::string_view bytes,
                                                                               std::u16string& error);

}  // namespace engine
