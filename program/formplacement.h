// formplacement.h - storing and restoring a window's placement with the screen's DPI, as an integer list text
// ("1,6,left,top,width,height,maximised,dpi,") that the owner keeps in the registry.
#pragma once

#include <cstdint>

class QWidget;
class StrStoreExW;

/// Restores a window from its placement text. False when the text holds fewer than four values. Left, top,
/// width and height are set (fitted onto the desktop) when width and height are positive. With the maximised
/// value's bit 1 the window becomes maximised, and its restore rectangle, scaled by the current DPI over the
/// saved one, is what it returns to; the window is not shown.
bool restoreFormPlacement(const StrStoreExW& placement, QWidget* form);

/// Writes the window's placement into the text, keeping stored values it does not write (see
/// updatePlacementValues). Flag kPlacementKeepPosition keeps the stored left and top of a normal window. For the
/// batch wizard its recorded window state is brought up to date first. False for a null form or when the text
/// cannot be written.
bool saveFormPlacement(StrStoreExW& placement, QWidget* form, std::uint32_t flags);
