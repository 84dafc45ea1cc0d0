// optiontable.h - the declared tables of identifiers that the engine's handles answer, with kinds and defaults.
//
// Get and set on a handle walk its table: a declared identifier answers its stored value or its default, and is
// refused when read-only. The configuration table also names the registry value of each option that is kept
// between runs, so reading, writing and option files walk the same table.
//
// The files that options name, and their formats (each is UTF-8, a byte-order mark allowed, lines ending in LF
// or CR LF; in the settings files blank lines and lines starting with ";" or "#" are skipped, the first other
// line is the header, every later line "key=value", and a line that cannot be taken is skipped with the first
// such line named in 7116; the reader of each is in the header named):
//
// - Options files (7114, 7115; optionsfile.h): header "[Zolvane engine options]", then "Name=<configuration
//   name>" and "<registry name>=<value>" for the changeable options of the table below; flag words in decimal or
//   "0x" hexadecimal, integers in decimal, texts as they stand, program flags as "3,12" (the numbers not in
//   their default state). The user's own file paths (userPath: 7008, 7073, 7080, 7090) are never taken from one.
// - The message-ID configuration (7090, default "messageids.cfg" in the per-user data folder; messageidfile.h):
//   header "[Zolvane message IDs]", then "<message ID>=<settings>" with the settings error, warning, comment,
//   message or default (the type, 13000) and off or on (13001), comma-separated ("1106=warning,off"), and
//   "text=<exact text>" for each text hidden without case (21004). Written when first needed and missing, and
//   by ZOLWriteToRegistry after settings changed; read by ZOLReadFromRegistry and ZOLHTMLConfiguration 0x100000.
// - Program-flag exports (ZOLHTMLConfiguration 0x8000, 0x10000; programflags.h): header "[Zolvane program
//   flags]", then "<flag number>=on" or "=off", each after a comment line with the flag's description.
// - The log (7008, default "engine.log" in the per-user data folder; checklog.h), written while 1006 bit 8 is
//   on: one line per check, "<UTC time as 2026-12-14T13:05:09Z><tab><document address or name without user
//   name and password><tab>errors <n>, warnings <n>, messages <n>, comments <n>"; the file is created 0600.
// - The Pretty Print and Fix profiles (7080, default "tidyprofiles.cfg"; tidyprofiles.h): written with the
//   built-in profiles when first needed and missing; "[Name]" starts a profile, "hint: ..." and "option: value"
//   lines follow, "#" starts a comment.
// - The link-checker configuration (7073, default "linkchecker.cfg"): its format comes with the link checker
//   settings that read it.
#pragma once

#include "engine/include/zolengine_ids.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace engine {

/// What an identifier holds. Flags are a 32-bit word read and written by mask; NumberedFlags are on/off switches
/// addressed by a flag number (1 and up) given in place of the mask; Integer is an int32; Text a UTF-16 text.
enum class OptionKind : std::uint8_t { Flags, NumberedFlags, Integer, Text };

/// The page of the options window that shows an option; None: the window does not show it.
enum class OptionPage : std::int8_t {
    None = -1,
    General,
    Tools,
    LinkChecking,
    MessageIds,
    PathMapping,
    ProgramFlags,
    StyleFlags,
    Spelling,
};

/// How a Text option's defaultText is read: as it is, or as the name of a file in the per-user data folder.
enum class TextDefault : std::uint8_t { AsGiven, UserDataFile };

struct OptionDef {
    std::int32_t id = 0;
    OptionKind kind = OptionKind::Integer;
    /// Flag word, integer, or for NumberedFlags the state (0 or 1) of every number never set.
    std::int32_t defaultValue = 0;
    /// Default of a Text option; null means the option has no text until one is set.
    const char16_t* defaultText = nullptr;
    TextDefault textDefault = TextDefault::AsGiven;
    /// Registry value name under the client's key; null for values that live only for the run.
    const char16_t* registryName = nullptr;
    /// Read-only values refuse the ABI's setters (-1); only the engine itself changes them.
    bool readOnly = false;
    /// The path of one of the user's own files (the log, the configuration files): kept in the registry, never
    /// taken from an options file.
    bool userPath = false;
    /// Where the options window shows the option, and its label there (null when not shown). A Flags option is
    /// shown as one check box for windowMask; a NumberedFlags option as one box per number, labelled by the
    /// number's description; an Integer as a number field from minimum to maximum; a Text as a text field.
    OptionPage page = OptionPage::None;
    const char16_t* label = nullptr;
    std::uint32_t windowMask = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0x7FFFFFFF;
};

/// The options of configuration handles (kinds 1 and 33), sorted by identifier.
std::span<const OptionDef> configurationOptions() noexcept;

/// The values of result handles, sorted by identifier.
std::span<const OptionDef> resultValues() noexcept;

/// The entry for id in a sorted table, or null.
const OptionDef* findOption(std::span<const OptionDef> table, std::int32_t id) noexcept;

/// The default text of a Text option: defaultText, or for a UserDataFile the path of that file in the per-user
/// data folder (read from the environment on every call). Nothing for an option without a default, for other
/// kinds, and for a data file when the platform names no data folder.
std::optional<std::u16string> defaultTextOf(const OptionDef& def);

/// The title of a page of the options window; null for None.
const char16_t* optionPageName(OptionPage page) noexcept;

/// Number of validation types of the built-in configuration (identifier 4005).
inline constexpr std::int32_t kValidationTypeCount = 4;

/// Name of validation type index (identifier 11000); index 0 is "Full". Null outside 0..kValidationTypeCount-1.
const char16_t* validationTypeName(std::int32_t index) noexcept;

}  // namespace engine
