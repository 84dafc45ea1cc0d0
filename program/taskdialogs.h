// taskdialogs.h - showTaskDialog, the one message-box-compatible wrapper through which every question and error
// message of the system is shown.
//
// The caller passes the message-box arguments (owner, text, caption, type bits) with a main instruction and
// optionally a KXTDInfo. Type bits: the low nibble chooses the standard buttons (0 OK; 1 OK, Cancel; 2 and 6
// Retry, Cancel; 3 Yes, No, Cancel; 4 Yes, No; 5 Retry, Cancel; others none), 0x10/0x20/0x30/0x40 the error,
// question, warning or information icon, and 0x10000 (foreground) matters to the message-box fall-back only.
// Results: 1 OK, 2 Cancel, 4 Retry, 6 Yes, 7 No, custom buttons 100, 101, ... in order; 0 when a test left the
// dialog unanswered. Dialogs asked for on another thread are shown on the main thread while that thread waits.
#pragma once

#include "core/strstorew.h"
#include "platform/ui/taskdialog.h"

#include <cstdint>
#include <string>

class KXTDInfo;
class QWidget;

/// Shows a task dialog (an input dialog when the description's kind is not 6) and returns the pressed button.
/// The parent is owner's window, else the description's owner window when it says so, else none. text,
/// instruction and info may be null; the instruction defaults to the caption. Afterwards the description holds
/// the verification box's state (flag 0x100) and the typed input text, and its one-time texts are emptied.
/// When the dialog cannot be made, a message box says so and the message-box fall-back answers. From another
/// thread it is shown on the main thread while the caller waits; when that thread's hand-overs are refused (the
/// program ending, or the thread's owner stopping it) nothing shows and the answer is Cancel where Esc would
/// give it, else kIdNone.
int showTaskDialog(QWidget* owner, const char16_t* text, const char16_t* caption, std::uint32_t type,
                   const char16_t* instruction, KXTDInfo* info);
/// showTaskDialog with the text as a string, which is freed afterwards.
int showTaskDialogText(QWidget* owner, StrStoreW text, const char16_t* caption, std::uint32_t type,
                       const char16_t* instruction, KXTDInfo* info);

/// What showTaskDialog shows for these arguments: the buttons (the Save and Reload sets, then the description's
/// own, numbered from 100; the standard ones of the type, with Cancel added by flag 0x8 and OK removed by 0x10,
/// and OK alone when nothing else remains), the default button (0 means the first custom button), icon,
/// instruction, footer, expanded text, verification box, options and input field. The description is not
/// changed.
TaskDialogModel buildTaskDialogModel(const char16_t* text, const char16_t* caption, std::uint32_t type,
                                   const char16_t* instruction, const KXTDInfo* info);

/// Brings the description up to date after its dialog closed: the typed text into its input text (created when
/// missing) for an input dialog; flag 0x100 from the box when a verification box was shown; and the instruction
/// (flag 0x20), footer (flag 0x40, which is then cleared) and expanded text (flag 0x80) emptied when they were
/// shown. Nothing for a null description.
void finishTaskDialog(KXTDInfo* info, const TaskDialogModel& shown, bool verificationChecked,
                      const std::u16string& inputText);

/// The message-box fall-back: a message box with the text, the caption and the type bits unchanged over parent;
/// a footer follows the text after an empty line, as plain text, with "WARNING! " before a warning footer and
/// "ERROR! " before an error footer. The instruction is not shown. Returns the pressed button.
int showTaskDialogFallback(QWidget* parent, const char16_t* text, const char16_t* caption, std::uint32_t type,
                           const KXTDInfo* info);
