// mainwindowstate_p.h - the main window's shared view of the run's state, private to mainwindow/.
#pragma once

#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"

#include <string>
#include <string_view>

class QAction;
class QMenu;
class TabControl;

/// True while the program is closing: no program object, no run-time state, its closing flag, or the
/// application terminating. Commands and refreshes do nothing then.
bool programClosing();

/// True once the start-up has finished: commands that need the whole window do nothing before.
bool startupFinished();

/// Enables or disables item (a menu: its item); null does nothing, and an item already so is not touched.
void enable(QAction* item, bool on);
void enable(QMenu* menu, bool on);

/// The open documents and the document tab strips of the run, null without a run-time state.
fileinfoclass::DocumentArray* documentArray();
tabinfoclass::Strips* tabStrips();

/// The strip record a tab control stands for (its tag), null for none.
tabinfoclass* stripOf(const TabControl* control);

/// Screen pixels as pixels at 96 dpi, the unit sizes are stored in.
int toPixelsAt96(int pixels);

/// createDownloadFile in the run-time state's private temporary folder: a new file of its own, named after
/// fileName, for one fetch to download into; empty when none can be made.
std::u16string privateDownloadFile(std::u16string_view fileName);
