// enginewindows.h - the engine's own option windows and the drag-and-drop tool dialog, opened over the right
// owner window. Main thread only: the calls are modal.
#pragma once

#include <cstdint>

class QObject;
class QWidget;

/// Owner choices of openConfigurationEditor and showDragDropToolDialog.
inline constexpr int kOwnerMainWindow = 0;
inline constexpr int kOwnerBatchWizard = 1;
inline constexpr int kOwnerDragDropWindow = 2;

/// The window an owner choice names: the batch wizard for 1, the drag-and-drop window for 2, else the main
/// window; null when that window does not exist.
QWidget* engineDialogOwner(int ownerChoice);

/// Opens the engine's configuration editor at page (ZOLENGINE_EDITOR_PAGE_...) over the owner that ownerChoice names (none when that window
/// does not exist), for the held editor configuration (heldConfigurationHandle). A negative result is reported
/// with engine error bit 2. Returns the engine's result; -1 without a bound engine (reported too).
int openConfigurationEditor(QObject* sender, int page, int ownerChoice);

/// Opens the engine's options window at page (a ZOLENGINE_OPTIONS_PAGE_... mask) over owner for the held editor configuration; true when the user
/// accepted (the engine answers 1). While the window is open the main window's ModalDepth is one higher.
/// False without a bound engine.
bool openValidatorOptions(QWidget* owner, int page);

/// Shows the drag-and-drop tool dialog modally over the owner that ownerChoice names; that owner is the run-time
/// state's dialogOwner while the dialog is created. Returns the modal result, or -1 when no dialog was created.
int showDragDropToolDialog(QObject* sender, int ownerChoice);
