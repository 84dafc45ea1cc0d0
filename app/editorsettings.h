// editorsettings.h - the editor's settings in the registry: the reader run once at start-up and the writer run
// at exit and after the editor options dialog.
//
// Everything lies below HKEY_CURRENT_USER "Software\Brackenfold\Zolvane v4". The reader takes a value missing
// there from HKEY_USERS\.DEFAULT and writes the value then in use back (except where a value says no
// write-back); a number outside its range in the table reads as its default. Registry failures never raise: a
// value that cannot be read keeps its default, and the result says whether the whole pass succeeded.
//
// The pass reads and writes the settings of every folder (inserters, file types, the batch wizard, open from web,
// tips), so it is the application layer's.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

class StrStoreW;
struct SettingsPlaces;

/// One registry value of the editor's settings. The reader and the writer walk the one table of them
/// (editorSettings), so every value the reader takes the writer keeps, unless the table marks it kReaderOnly.
struct EditorSetting {
    /// The reader writes nothing back when the value is missing.
    static constexpr std::uint32_t kNoWriteBack = 0x1;
    /// Never written by the writer: values the installer sets, and ones kept only for reading.
    static constexpr std::uint32_t kReaderOnly = 0x2;
    /// One value for each built-in text inserter, named by the inserter's prefix and then name.
    static constexpr std::uint32_t kPerInserter = 0x4;

    enum class Type : std::uint8_t { Int, Flags, Text };

    const char16_t* key;  ///< below the product key
    const char16_t* name;
    std::uint32_t options = 0;
    // Where the value lives during a pass; exactly one is set, by the value's type.
    std::int32_t* (*number)(SettingsPlaces&) = nullptr;
    std::uint32_t* (*flags)(SettingsPlaces&) = nullptr;
    StrStoreW* (*text)(SettingsPlaces&) = nullptr;
    /// The range a number may take: the one its dialog allows, or the one in which the program computes with it
    /// safely (window places inside the window system's coordinates, colours of 24 bits, counters not negative).
    /// The reader takes byDefault for a stored value outside it. An unsigned value is a flag word, where every
    /// bit pattern is kept, unless its entry gives a range: then it is a number and the range applies to it.
    std::int32_t minimum = std::numeric_limits<std::int32_t>::min();
    std::int32_t maximum = std::numeric_limits<std::int32_t>::max();
    /// The value a number outside its range reads as: what a fresh settings object (or built-in inserter) holds.
    /// Set with a range.
    std::int32_t (*byDefault)(const SettingsPlaces&) = nullptr;

    constexpr Type type() const noexcept { return number ? Type::Int : flags ? Type::Flags : Type::Text; }
    /// Whether the entry gives a range.
    constexpr bool hasRange() const noexcept {
        return minimum != std::numeric_limits<std::int32_t>::min() ||
               maximum != std::numeric_limits<std::int32_t>::max();
    }
    /// Whether the value is a number: an int, or an unsigned value whose entry gives a range.
    constexpr bool isNumber() const noexcept { return type() == Type::Int || (type() == Type::Flags && hasRange()); }
    /// Whether the range holds the value; a flag word holds every value.
    constexpr bool inRange(std::int64_t value) const noexcept {
        return (type() == Type::Flags && !isNumber()) || (value >= minimum && value <= maximum);
    }
};

/// The table of the values below "Editor", each key's in the order the reader takes them. The product key's
/// "InstallDirV160" and "FirstTimeAfterInstallEditorV160" belong to the installer and are not in it, nor the
/// seconds of the old "PreRequestWait", which the reader converts when "PreRequestWait_ms" is missing.
std::span<const EditorSetting> editorSettings() noexcept;

/// Reads all settings into the program object's settings objects. True only when every key opening,
/// write-back and write succeeded; false stops start-up (exit code 1). Needs the program object.
bool readEditorSettings();

/// Writes all settings back, then the file types below "FileTypesAndParsers". False when a key or value could
/// not be written or the file types could not be saved. Needs the program object.
bool writeEditorSettings();

/// The default editor font family: "Consolas" where it is installed, else the platform's fixed-width family.
std::u16string defaultEditorFontName();
