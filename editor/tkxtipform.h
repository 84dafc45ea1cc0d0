// tkxtipform.h - the start-up tips window and the place it keeps in the settings.
#pragma once

#include <cstdint>

class QWidget;
class StrStoreExW;

/// Bit of showTip's flags: show the tip whatever the flag word and start-up say.
inline constexpr std::uint32_t kShowTipAlways = 0x1;

/// Shows a tip when bit is set in *tipFlags (where the user switches tips off) and start-up has finished, or
/// always with kShowTipAlways; over owner (modal) when given. Returns 1 when shown, else 0.
/// TODO(tips window): the tip window with its "do not show again" box comes with the editor dialogs; until then
/// an information dialog shows the text.
int showTip(QWidget* owner, const char16_t* text, std::uint32_t* tipFlags, std::uint32_t bit, std::uint32_t flags);

/// The tips window's place ("TipFormPosition" under the Interface key), read and written by the settings
/// reader and writer. TODO(tips window): the window TKXTipForm itself comes with the editor dialogs.
StrStoreExW& TipFormPosition();
