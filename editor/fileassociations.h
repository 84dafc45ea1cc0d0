// fileassociations.h - the shell registration of the web file types and the browser's view-source viewer.
//
// The registration is kept as file classes in the registry store (HKEY_CURRENT_USER "Software\Classes": an
// extension's default value names its class, the class's "shell\<verb>\command" holds the command line), and
// after every addition or removal the desktop's per-user files are written from it: desktop entries in
// $XDG_DATA_HOME/applications and MIME globs in $XDG_DATA_HOME/mime/packages. Nothing system-wide is touched and
// the user's default applications stay as they are. The view-source viewer lives in the registry store only: the
// browsers here have no such hook. Every message is a task dialog over the given window. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/strstorew.h"

class KXRegistryExW;
class QWidget;

/// Bit of addFileAssociations' and removeFileAssociations' flags: a result message follows.
inline constexpr std::uint32_t kAssociationsShowResult = 0x1;
/// Bit of restoreSourceViewer's flags: nothing is asked and nothing shown.
inline constexpr std::uint32_t kSourceViewerSilent = 0x1;

/// The verbs added to the file classes.
inline constexpr const char16_t* kValidateVerb = u"ValidateZOL";
inline constexpr const char16_t* kEditVerb = u"EditZOL";

/// The installation settings: HKEY_CURRENT_USER "Software\Brackenfold\Zolvane v4" (created when missing, with the
/// default user's values as fall-back): path becomes the folder "InstallDirV160" (one trailing separator removed)
/// followed by "/" and name the value valueName ("ValidatorEXE", "EditorEXE"), which is appended to path. A
/// missing folder is the installed program's (bin/zolvane beside lib/, else the running program's folder), a
/// missing name that program's file name. On a registry failure the error dialog "Zolvane: GetPathFromRegistry()
/// Failed" is shown over window and the result is false.
bool GetPathFromRegistry(QWidget* window, StrStoreW& name, StrStoreW& path, const char16_t* valueName);

/// Asks, then adds the verbs of the web file types group by group, reporting each failing group at once;
/// offerLater (not 0) adds the line on doing it later to the question. A result message follows with
/// kAssociationsShowResult, or when the program paths could not be read and a window is given. The desktop's
/// files are written afterwards. Answering No changes nothing.
void addFileAssociations(QWidget* window, int offerLater, std::uint32_t flags);

/// One verb of one extension: the extension's class (defaultProgId when it has none, with its description),
/// the menu caption and the command line (programPath quoted unless it starts with a double quote, a blank,
/// then arguments). True when every write succeeded.
bool addFileAssociation(const char16_t* extension, const char16_t* caption, const char16_t* programPath,
                        const char16_t* arguments, const char16_t* defaultProgId, const char16_t* verb,
                        const char16_t* description);

/// Removes the verbs of the web file types, then writes the desktop's files; kAssociationsShowResult shows the
/// outcome over window (may be null). True when every verb was removed or absent (".scp" and ".lst" do not
/// count) and the program paths could be read.
bool removeFileAssociations(QWidget* window, std::uint32_t flags);

/// Deletes the verb's command key and its own key below the extension's class. False when the extension has no
/// class or a deletion failed; keys that are missing count as deleted.
bool removeShellVerb(const char16_t* extension, const char16_t* verb);

/// Asks which program the browser's "View Source" opens (the editor or the validator) and records it, keeping
/// the viewer that was there first; with owner as the questions' parent.
void setSourceViewer(QWidget* owner);

/// Puts the viewer kept by setSourceViewer back, asking first and reporting unless kSourceViewerSilent.
void restoreSourceViewer(QWidget* window, std::uint32_t flags);

/// One key pair of the restore: the kept viewer of editorNameKey goes back to its default value; without one,
/// found is cleared (and, unless silent or in the second pass, a dialog says so). Then both keys are deleted
/// when they are empty. success takes the outcome of the restore's deletion.
void restoreSourceViewerKey(QWidget* window, KXRegistryExW& registry, const char16_t* editorNameKey,
                            const char16_t* viewSourceKey, bool silent, bool& found, bool& success, bool secondPass);

/// Writes the desktop's per-user files from the file classes: "zolvane-edit.desktop" for the types with the Edit
/// verb, "zolvane-validate.desktop" for those with the Validate verb when its program is not this one, and the
/// MIME package "zolvane-web-types.xml" with the globs of those types; files for which nothing is left are
/// removed. Then the desktop's caches are refreshed (update-desktop-database, update-mime-database, when
/// present; never waited for). False when a file could not be written or removed.
bool writeDesktopAssociationFiles();

/// The Exec line's form of one argument: in double quotes with '"', '`', '$' and '\' escaped, then every '\'
/// doubled and every '%' doubled, as desktop entries require. Empty for a text holding a control character.
std::string desktopExecArgument(const std::u16string& argument);
