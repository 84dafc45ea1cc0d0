// tkxtipform.h - the start-up tips window and the place it keeps in the settings.
#pragma once

class StrStoreExW;

/// The tips window's place ("TipFormPosition" under the Interface key), read and written by the settings
/// reader and writer. TODO(tips window): the window TKXTipForm itself comes with the editor dialogs.
StrStoreExW& TipFormPosition();
