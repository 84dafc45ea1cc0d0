// startupchecks.h - the start-up steps that decide whether this process runs: the start-up switches of the command
// line, the interface flags read before the settings, the checks that give the exit code, and the command line of
// a process that runs.
//
// They run on the main thread before the main window exists, on the run-time state's command line, after the
// program object was made.
#pragma once

#include "zolvane_version.h"

#include <cstdint>
#include <functional>
#include <string>

class InstanceClaim;
enum class InstanceSendFailure;
class QWidget;
struct InstanceStartWait;

/// Exit codes of the start-up checks: the process ends with them (its low 8 bits reach the system).
inline constexpr int kExitRun = 0;                    ///< started normally and ran to its end
inline constexpr int kExitSettingsUnreadable = 1;     ///< the settings could not be read
inline constexpr int kExitCommandLineDone = 6;        ///< the command line was an operation that ends the run
inline constexpr int kExitHandedOver = 7;             ///< a running instance took the command line over
inline constexpr int kExitInstanceNotReady = 8;       ///< another instance (or the instances' folder lock) kept
                                                      ///< this start out for the whole wait
inline constexpr int kExitHandOverFailed = 9;         ///< the running instance did not take the command line
inline constexpr int kExitEngineWindowOpen = 10;      ///< the engine's options window or configuration editor is open
inline constexpr int kExitInstallUpdate = 2014090500; ///< a downloaded update is being installed

/// The version a downloaded update must be above to be offered: the program's own.
inline constexpr std::int32_t kOwnUpdateVersion = zolversion::kEngineVersion;

/// Takes the start-up switches out of the run-time state's command line. "-quietstart" and "-minimize" anywhere
/// as words are removed and note a quiet or minimised start; "-inifile" and "-msgwindow" at the start, each with
/// its value (the next token, quotes removed), are taken out repeatedly; the msgwindow value becomes the
/// message-window caption. Without a quiet start, the first of the words "-b", "-b0" ... "-b9" found notes one
/// and stays in the command line. Quiet sets run flag 0x40, minimised 0x200. The rest is trimmed; when anything
/// is left, the has-command-line byte is set. Nothing for an empty command line or without a run-time state.
void parseStartupSwitches();

/// Reads "Flags2V45" and "Flags5" of the Interface key (default-user fall-back on; the key is created when
/// missing) into the interface settings when they exist. Nothing without a program object.
void readEarlyInterfaceFlags();

/// The wait of the single-instance check (its clock, pause and bound); tests set their own.
InstanceStartWait& startupInstanceWait();

/// Decides whether this process runs. refuse is set to 1 first and cleared only when the run goes on normally
/// (result kExitRun). In this order: another instance running (handOverToRunningInstance), or another process
/// starting as the instance at the same moment, which this one waits for (startupInstanceWait) and then hands
/// over to, or, when it never becomes ready (or the instances' folder stays locked), names in a dialog what holds
/// it and whether that process is stopped (kExitInstanceNotReady); when this process is the
/// instance, claim holds its message window's caption from then on (see finishStartup), and when no channel to
/// other instances can be used a dialog says why and the run goes on alone; the engine's own
/// windows open (a dialog, that window brought forward: kExitEngineWindowOpen); a command line that was an
/// operation (kExitCommandLineDone); the settings unreadable (kExitSettingsUnreadable); a downloaded update
/// installed now (kExitInstallUpdate). A normal start counts the program run, switches full-screen mode off and
/// repaints the splash.
int runStartupChecks(std::uint8_t& refuse, InstanceClaim& claim);

/// What happens when another instance runs: the command line (when there is one) is handed over by send, else
/// "-BringToFront" is; with Flags2V45 bit 0x10000000 and an empty command line the user is asked first, and any
/// answer but No shows the splash and start-up goes on. send returns None only when the instance took the whole
/// text, else why not. Returns kExitHandedOver when it did, kExitRun when start-up goes on, and
/// kExitHandOverFailed when the instance did not take the text, after a dialog that says why (the instance is
/// stopped, hangs, or is of another build) and names the files of the command line that were not opened.
int handOverToRunningInstance(const std::function<InstanceSendFailure(const char16_t* text)>& send);

/// Tells the user, in a warning dialog, that later starts cannot find this instance and why (problem, the whole
/// sentence), so each of them will run as an instance of its own.
void reportNoInstanceChannel(const std::u16string& problem);

/// The command line of a process that runs. Sets the has-command-line byte. A text that begins with "-" followed
/// by "x" or "X" removes the shell registration silently and gives 0 (the run ends with kExitCommandLineDone).
/// Any other text is queued at the front of the command queue and gives 1. window: the dialogs' owner (may be
/// null). Null text queues nothing and gives 1.
int runCommandLine(QWidget* window, const char16_t* text);

/// The engine's options window ("TValOptionsForm" titled "Validator Engine Options - Zolvane 16.03") when it is
/// open in this process, else a window of this process titled "Zolvane Configuration Editor"; null when neither is.
QWidget* findEngineWindow();

/// True when the engine's options window or configuration editor is open: in this process (findEngineWindow), or
/// in any live process of this user, which holds the engine's window marker while it is (a marker left by a run
/// that crashed is ignored).
bool engineWindowOpen();
