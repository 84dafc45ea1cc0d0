// runzolvane.h - the entry of the zolvane program, called by main(): the application object, the start-up, the
// message loop and the end of the run, with the set-up that needs the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class InstanceClaim;

/// Runs the program with its arguments and returns its exit code in full (kExit... of startupchecks.h); main()
/// hands processExitStatus of it to the system. Settles the process (prepareProcess), joins the arguments into
/// the raw command line (joinCommandLine), creates the application object when there is none yet and runs
/// runProgram with the application's own message loop.
int runZolvane(int argc, char** argv);

/// The raw command line: the arguments after the program's name, joined with single spaces; an argument that
/// is empty or holds white space is put in double quotes, so it stays one word. Arguments are UTF-8 (invalid
/// bytes become U+FFFD). Empty for no arguments.
std::u16string joinCommandLine(int argc, char** argv);

/// What of an exit code reaches the system: its low 8 bits (kExitInstallUpdate, 2014090500, gives 4).
int processExitStatus(int exitCode) noexcept;

/// One run of the program on the application object that exists, for a raw command line: the program object,
/// the start-up switches, the early interface flags and the start-up checks; when they let the run go on, the
/// main window, finishStartup, the status "Running..." and messageLoop, which returns when the run is over.
/// Afterwards the splash, the main window and the program object are deleted, in that order. Returns the start-up
/// checks' exit code; an exception that escapes the start-up is shown in an error box and gives
/// kExitSettingsUnreadable unless the run had started.
int runProgram(const std::u16string& commandLine, const std::function<void()>& messageLoop);

/// The set-up that needs the main window, run right after it was built: the message window, listening under
/// claim when that holds its caption (the start-up checks' claim; the window takes it over), its title and
/// settings applied, its icon on screens above 96 dots per inch, and dropped files accepted. Nothing without a
/// main window.
void finishStartup(InstanceClaim* claim = nullptr);

/// Flags of showTipsWindow.
inline constexpr std::uint32_t kTipsForced = 0x1;    ///< even when the tips are switched off or the start is quiet
/// Shows the start-up tips window (startupTipsForm): the open one again when it has its list; else, when TipFlags
/// bit 2 is set and the start was not quiet, or with kTipsForced, a new one over the main window at the tip after
/// TipCurrentIndex. Nothing without the main window and the settings. Without kTipsForced nothing either while
/// the main window holds the tips for its welcome dialog (it shows them once the dialog has closed).
void showTipsWindow(std::uint32_t flags);

/// What start-up settles for the whole process before anything else; runZolvane calls it first. A write
/// beyond the file-size limit (ulimit -f) fails with EFBIG instead of ending the program with SIGXFSZ, so
/// a save reports "File too large" and removes its temporary copy. OpenSSL starts here, before Qt or an update
/// check can start it, without its exit clean-up (initTlsLibrary): a link-check worker still in a TLS request
/// while the program exits finds OpenSSL's state.
void prepareProcess();
