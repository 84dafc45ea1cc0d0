// engineui.h - the calls the checking engine makes into its optional window library, which it loads on demand.
//
// The engine links no GUI toolkit: its windows (the options window, the configuration editor, the Pretty Print
// dialog, its message boxes, help and file dialogs) live in a library of their own on Qt Widgets that the engine
// opens with dlopen the first time a window is wanted, and only in a process that runs Qt Widgets already. The
// library answers one entry point, kEntryName, with a table of these functions. Everything crosses by value:
// the engine hands a window the values it shows and reads back what the user chose, so the window library never
// reaches into the engine's objects and the engine never holds a lock while a window is open.
//
// Every function is called on the thread that made the engine call. canShowWindows says whether windows may open
// there (a Qt application exists and this is its thread); the engine asks it before every other call. The owner
// is the window handle the editor gave the engine call (a widget of this process, or 0); a handle that names no
// widget of this process is treated as 0. Every dialog goes through the modal-reply layer, so tests script them.
#pragma once

#include "zolvane_version.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engineui {

/// Raised whenever a function of the table changes its meaning; the engine refuses a library of another version.
inline constexpr std::int32_t kInterfaceVersion = 1;
/// The library's file name (looked for beside the engine library) and its entry point.
inline constexpr const char* kLibraryName = "zolengineui.so";
inline constexpr const char* kEntryName = "zolEngineUiFunctions";

/// The captions the editor's start-up check looks for in its own process.
inline constexpr const char16_t* kOptionsWindowTitle = u"Validator Engine Options - Zolvane " ZOLVANE_VERSION_SHORT;
inline constexpr const char* kOptionsWindowClass = "TValOptionsForm";
inline constexpr const char16_t* kConfigurationEditorTitle = u"Zolvane Configuration Editor";

/// What one field of the options window edits.
enum class FieldKind : std::uint8_t { Check, Number, Text };

struct OptionField {
    std::int32_t id = 0;         ///< the option's identifier
    std::uint32_t mask = 0;      ///< Check: the flag bit, or the program-flag number
    std::int32_t page = 0;       ///< index into OptionsWindow::pages
    std::u16string label;        ///< shown as plain text
    FieldKind kind = FieldKind::Check;
    bool checked = false;        ///< Check
    std::int32_t number = 0;     ///< Number
    std::int32_t minimum = 0;    ///< Number
    std::int32_t maximum = 0;    ///< Number
    std::u16string text;         ///< Text
};

/// The options window's contents: it edits the fields in place when the user accepts.
struct OptionsWindow {
    std::vector<std::u16string> pages;  ///< the page titles, in order
    std::int32_t page = 0;              ///< the page shown first
    std::u16string configurationName;   ///< shown as plain text
    std::vector<OptionField> fields;
};

/// One file of the configuration editor.
struct ConfigurationFile {
    std::u16string title;  ///< the tab's title
    std::u16string path;   ///< the file edited; shown as plain text
    bool saved = false;    ///< set by the editor when it wrote the file
};

/// A file chosen in a file dialog.
struct FileChoice {
    bool save = false;        ///< a save dialog (asks before replacing a file), else an open dialog
    std::u16string caption;
    std::u16string filter;    ///< "Options files (*.cfg);;All files (*)"
    std::u16string path;      ///< in: the file or folder proposed; out: the file chosen
};

struct Functions {
    std::int32_t version = kInterfaceVersion;
    /// True when windows may open on the calling thread.
    bool (*canShowWindows)();
    /// Shows the options window; true when the user accepted (window.fields then hold the values chosen).
    bool (*optionsWindow)(std::intptr_t owner, OptionsWindow& window);
    /// Shows the configuration editor at page (an index into files, clamped); it saves and reloads the files
    /// and marks those it saved.
    void (*configurationEditor)(std::intptr_t owner, std::vector<ConfigurationFile>& files, std::int32_t page);
    /// Shows a file dialog; true when a file was chosen (choice.path then names it).
    bool (*chooseFile)(std::intptr_t owner, FileChoice& choice);
    /// Asks a Yes/No question; true for Yes.
    bool (*confirm)(std::intptr_t owner, const std::u16string& caption, const std::u16string& instruction,
                    const std::u16string& text);
    /// Shows an information text with an OK button.
    void (*showText)(std::intptr_t owner, const std::u16string& caption, const std::u16string& instruction,
                     const std::u16string& text);
    /// The about box with text; with offerUpdateCheck it has a button that asks for an update check, and the
    /// answer is true when the user pressed it.
    bool (*aboutBox)(std::intptr_t owner, const std::u16string& text, bool offerUpdateCheck);
    /// The Pretty Print dialog: the profiles with their hints, current selected first. The index of the
    /// profile to run with, or -1 when the user cancelled.
    std::int32_t (*choosePrettyPrintProfile)(std::intptr_t owner, const std::vector<std::u16string>& names,
                                             const std::vector<std::u16string>& hints, std::int32_t current);
};

/// The entry point's type: the library's table, which lives as long as the process.
using EntryFunction = const Functions* (*)();

}  // namespace engineui
