// optiontable.h - the declared tables of identifiers that the engine's handles answer, with kinds and defaults.
//
// Get and set on a handle walk its table: a declared identifier answers its stored value or its default, and is
// refused when read-only. The configuration table also names the registry value of each option that is kept
// between runs, so reading, writing and option files walk the same table.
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

/// Number of validation types of the built-in configuration (identifier 4005).
inline constexpr std::int32_t kValidationTypeCount = 4;

/// Name of validation type index (identifier 11000); index 0 is "Full". Null outside 0..kValidationTypeCount-1.
const char16_t* validationTypeName(std::int32_t index) noexcept;

}  // namespace engine
