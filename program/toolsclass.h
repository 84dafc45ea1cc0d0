// toolsclass.h - toolsclass, the tool settings: the default drag-and-drop tool, the tool options word and the
// last converted and validated files.
#pragma once

#include <cstdint>

#include "core/strstorew.h"

class toolsclass {
public:
    std::int32_t DefaultDragAndDropTool = 1;  ///< tool kind used for dropped files
    std::uint32_t Flags40 = 0x3FFF0001;       ///< tool option word ("Flags40" under the Tools key)
    /// Bit of Flags40: the default-tool dialog is shown whenever files are dropped for tool processing.
    static constexpr std::uint32_t kFlags40ShowDialogOnDrop = 0x1;
    StrStoreW LastToolFile;                   ///< last converted file
    StrStoreW LastValidateToolFile;           ///< last validated file, checked again by "validate last"

    /// Kind 1, option word 0x3FFF0001, two empty strings.
    toolsclass();
};
