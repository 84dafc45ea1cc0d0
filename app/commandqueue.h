// commandqueue.h - the command dispatcher: the texts queued with volatileclass::addCommand run here, on the main
// thread, from the main window's idle handler; and the window helpers its commands use.
//
// A command text is a command word, optionally followed by white space and arguments; a word (and an argument)
// may be put in double quotes to hold spaces. The words, tested in this order (ignoring case unless said):
// "-LinkCheckMessage" progress, "-1" validator options, "-2" configuration editor, "-3" batch options, "-4"
// editor options, "-6" add the shell registration, "-BringToFront", "-x" remove the shell registration, "-b..."
// (prefix) batch run, "-Quit..." (prefix) end the run, the tips "-IFACETIPFLAGRESULTSMESSAGETAB" (with case),
// "-IFACETIPFLAGFULLSCREEN", "-IFACETIPFLAGINTEGRATEDBROWSER", "-IFACETIPFLAGPHPSYNTAXCHECK", "-PAUSE",
// "-ShowStartupTips", "-CheckForUpdates", "-CheckForUpdates2", "-CheckForUpdates3", "-CheckForFileTimeChange",
// "-EditorOptionsOpenFileTypesPage", "-MaximizeWebBrowserPanelSPX", "-veofile..." (prefix) import an engine
// options file; any other word starts a list of documents to open.
//
// The commands reach every folder (the batch wizard, the web access, the main window's commands), so the
// dispatcher is the application layer's; the main window runs it through ApplicationHooks.
#pragma once

#include "batch/showbatchwizard.h"

#include <cstdint>

class QObject;
class QWidget;

/// Runs the queued commands on the main thread, first to last; a command queued meanwhile at the front runs
/// next. Nothing without a program object or run-time state, with an empty queue, while the batch wizard holds a
/// job or is busy, while a modal window is open or a guarded wait runs (NestedWaitGuard), or while another thread
/// holds the dispatcher lock (tried, never waited for). "-PAUSE",
/// "-Quit..." and a started batch run end the call early and the rest stays queued for the next one; empty
/// texts are dropped; a text that arrives while the wizard turns busy moves to the wizard's queue (unless an
/// equal text, with case, waits there). Returns the number of commands run. Main thread only.
int processCommandQueue();

/// Bits of bringFormForward, acting in the order listed.
inline constexpr std::uint32_t kBringUsual = 0x1;          ///< stands for 0x6E
inline constexpr std::uint32_t kBringRestoreApp = 0x40;    ///< restore the minimised main window
inline constexpr std::uint32_t kBringRestoreForm = 0x20;   ///< restore the form when minimised
inline constexpr std::uint32_t kBringShow = 0x2;
inline constexpr std::uint32_t kBringForeground = 0x8;     ///< raise it and make it the active window
inline constexpr std::uint32_t kBringFocus = 0x4;
inline constexpr std::uint32_t kBringActivate = 0x10;
inline constexpr std::uint32_t kBringKeepApp = 0x80;       ///< with kBringUsual: 0x40 is dropped
/// Brings form forward as the bits say; nothing for a null form.
void bringFormForward(QWidget* form, std::uint32_t flags);


/// The "-LinkCheckMessage" progress for which the Links tab image was last refreshed; 0 at start and after
/// the progress 101 (done).
extern std::int32_t LastLinkCheckProgress;
