// mainwindowstate_p.h - the main window's shared view of the run's state, private to mainwindow/.
#pragma once

/// True while the program is closing: no program object, no run-time state, its closing flag, or the
/// application terminating. Commands and refreshes do nothing then.
bool programClosing();
