// scriptenvironment.h - the outside facts scripts read (the program folder and the local clock), behind seams.
//
// Built-ins ask an interpreter's environment instead of the platform directly, so tests can fix the date and
// the folder. An empty function falls back to the platform's answer.
#pragma once

#include <functional>
#include <string>

#include "platform/base/datetimeformat.h"

struct ScriptEnvironment {
    std::function<std::u16string()> programFolder;   ///< empty: platform programFolder()
    std::function<SystemTime()> localTime;           ///< empty: platform currentLocalTime()

    /// The folder of the running program (no trailing "/").
    std::u16string currentProgramFolder() const;
    /// The current local time.
    SystemTime currentLocalTime() const;
};
