// engineui_p.h - the windows of the engine's window library, for its own sources.
#pragma once

#include "engine/ui/engineui.h"

#include <cstdint>
#include <vector>

class QWidget;

namespace engineui {

/// The top-level widget of this process that owner names, or null (0, or a number that is no widget here).
QWidget* ownerWidget(std::intptr_t owner);

/// The options window ("TValOptionsForm"): one page per title, the fields of each page in order; true when the
/// user accepted, with window.fields then holding what the fields show.
bool showOptionsWindow(std::intptr_t owner, OptionsWindow& window);

/// The configuration editor: one tab per file with the file's text, Save and Reload.
void showConfigurationEditor(std::intptr_t owner, std::vector<ConfigurationFile>& files, std::int32_t page);

}  // namespace engineui
