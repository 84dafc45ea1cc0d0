// webenginebrowser.h - the browser control on Qt WebEngine, and its installation as the program's control.
#pragma once

/// Prepares Qt for the browser engine (shared OpenGL contexts; call before the QApplication exists) and
/// installs the WebEngine control as the one createBrowserControl makes. The engine itself starts only when the
/// first control is made.
void installWebEngineBrowser();
