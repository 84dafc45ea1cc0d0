// toolparameters.h - the parameter template of an inserter item's program, expanded into an argument vector.
//
// The template is split into arguments first (the Windows command-line rules of splitWindowsCommandLine), and only
// then are "%1" (the current document's location) and "%2" (the selected text as a full path) put inside them, so
// a path or a selection is always part of one argument and can never add one, whatever it holds.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// What a template may put in.
struct ToolParameterSource {
    bool hasDocument = false;      ///< there is a current document
    std::u16string location;       ///< its web address, else its path
    bool hasSelection = false;     ///< there is an active editor view (and a current document) to read from
    std::u16string selection;      ///< the active editor's selected text
    bool checkFiles = false;       ///< every file put in must exist (the item's shell flag 1)
    /// Whether a file exists at path; null: every file exists.
    std::function<bool(const std::u16string&)> fileExists;
    /// The path-mapping root folder of a local location (ending in "/"); null or empty: none.
    std::function<std::u16string(const std::u16string&)> mappedRoot;
};

/// The arguments, and the error text (empty when there is none; the last error of the walk).
struct ToolParameters {
    std::vector<std::u16string> arguments;
    std::u16string error;
};

/// Expands the template: "%%" puts "%", "%1" the location, "%2" the selection cut at its first line break and made
/// a full path against the location; "%" before anything else (or at the end of an argument) stays, unless an
/// error is recorded, which ends the walk. A file put in is checked with checkToolFile.
ToolParameters expandToolParameters(std::u16string_view templateText, const ToolParameterSource& source);

/// Records "file does not exist: " and path (its last 60 characters after "..." when longer) in error when
/// checking, no error is recorded yet and no file exists at path.
void checkToolFile(std::u16string& error, const std::u16string& path, const ToolParameterSource& source);
