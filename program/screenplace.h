// screenplace.h - the main window's default place on the screen the program runs on (defined beside the settings
// object that starts with it, interfaceclass.cpp).
#pragma once

#include "program/interfaceclass.h"

/// The default place on the primary screen (defaultMainFormPlace); MainFormPlace's own values without an
/// application object or a screen.
MainFormPlace primaryScreenPlace();
