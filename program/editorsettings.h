// editorsettings.h - the editor's settings in the registry: the reader run once at start-up and the writer run
// at exit and after the editor options dialog.
//
// Everything lies below HKEY_CURRENT_USER "Software\Brackenfold\Zolvane v4". The reader takes a value missing
// there from HKEY_USERS\.DEFAULT and writes the value then in use back (except where a value says no
// write-back); it clamps the values that have a range. Registry failures never raise: a value that cannot be
// read keeps its default, and the result says whether the whole pass succeeded.
//
// Declared here for the folders that store settings; implemented in app/editorsettings.cpp, since the pass reads
// and writes the settings of every folder (inserters, file types, the batch wizard, open from web, tips).
#pragma once

#include <cstdint>
#include <string>

class StrStoreExW;

/// Reads all settings into the program object's settings objects. True only when every key opening,
/// write-back and write succeeded; false stops start-up (exit code 1). Needs the program object.
bool readEditorSettings();

/// Writes all settings back, then the file types below "FileTypesAndParsers". False when a key or value could
/// not be written or the file types could not be saved. Needs the program object.
bool writeEditorSettings();

/// The day number of a date: year * 365.24 + month * 30.44 + day + 0.5, truncated.
std::int32_t dayNumber(int year, int month, int day) noexcept;
/// The day number of today's local date.
std::int32_t currentDayNumber() noexcept;

/// Empties the quick update check's last message and sets its day number (values[0]) to today when it is not
/// empty and today's number exceeds its own by more than 20.
void expireQuickUpdateMessage(StrStoreExW& message, std::int32_t today);

/// The default editor font family: "Consolas" where it is installed, else the platform's fixed-width family.
std::u16string defaultEditorFontName();
