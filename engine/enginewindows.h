// enginewindows.h - what the engine shows in windows: the options window, the configuration editor, the
// configuration operations that choose a file or ask first, the Pretty Print dialog, its message boxes and help.
//
// The windows come from the optional window library (ui/engineui.h), loaded the first time one is wanted. Where
// it cannot be loaded, or windows may not open on the calling thread (another thread than the Qt application's,
// or a process without Qt Widgets), every call answers as the engine did without windows: not accepted, not done.
// No configuration lock is held while a window is open, so the editor's calls from inside the window's event loop
// reach the engine as usual. While the options window or the configuration editor is open this process holds the
// per-user marker that keeps a second editor from starting (platform/base/enginewindowmarker.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Configuration;
class Job;
class Result;

/// ZOLOpenValidatorOptions on configuration at the caller's page mask: 1 when the user accepted (the options
/// chosen are then written into the configuration), 0 when not or when no window can open.
std::int32_t openOptionsWindow(std::intptr_t owner, Configuration& configuration, std::int32_t page);

/// ZOLOpenConfigurationEditor: edits the message-ID, Pretty Print profile and link-checker files of
/// configuration; the configuration reads again the files saved. 0 when shown, -1 when no window can open.
std::int32_t openConfigurationEditor(std::intptr_t owner, Configuration& configuration, std::int32_t page);

/// The ZOLHTMLConfiguration operations carried out here (save as 0x10, save 0x20, clean 0x40, load 0x80, reset
/// 0x40004, program-flag export 0x8000 and import 0x10000); nothing for the others, which the configuration
/// itself carries out. Reset answers 1 when carried out and 0 when not; the others 0 when done and -1 when not.
std::optional<std::int32_t> windowOperation(std::intptr_t owner, Configuration& configuration, std::int32_t op);

/// Kind 12's Pretty Print dialog before job runs with configuration: null to go on (with the profile chosen made
/// current, or without the dialog: under job flag 0x10000 or where no window can open), or the result to hand out
/// when the user cancelled.
std::shared_ptr<Result> prettyPrintDialog(std::intptr_t owner, Configuration& configuration, Job& job);

/// ZOLDisplayMessage: 1 for the positive answer (34001: an update check asked for; 34003: go on; 34000: shown),
/// 0 otherwise and where no window can open, -1 for an unknown id.
std::int32_t displayMessage(std::intptr_t owner, std::int32_t id, std::int32_t argument);

/// ZOLDisplayHelp 35000: explains program flag number. 0 when shown, -1 for a number that is no flag, another
/// id, or where no window can open.
std::int32_t displayHelp(std::intptr_t owner, std::int32_t id, std::int32_t number);

/// ZOLDisplayHelpW 35002: opens the help topic file topic (a plain file name such as "tools.htm") of the
/// program's documentation folder ("Documentation" beside the program) with the desktop. 0 when opened, -1 for an
/// empty topic, one that names a path, a topic that does not exist or an open that failed. Needs no window.
std::int32_t showHelpTopic(std::u16string_view topic);

/// Opens target (a URL or a path) with the program the desktop associates with it, as one argument and never
/// through a shell: true when opened.
bool openWithDesktop(const std::u16string& target);

/// What opens targets with the desktop in place of xdg-open, for the tests (an empty function restores it).
using DesktopOpener = std::function<bool(const std::u16string& target)>;
void setDesktopOpenerForTests(DesktopOpener opener);

}  // namespace engine
