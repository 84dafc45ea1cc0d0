// soundplay.cpp - plays a sound file through a player program of the desktop's sound system.
#include "platform/base/soundplay.h"

#include "core/char16.h"
#include "platform/base/programstart.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isReadableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

}  // namespace

bool playSoundFile(const std::u16string& file, bool wait) {
    std::string path = utf16ToUtf8(file);
    if (!isReadableFile(path)) return false;
    // A name starting with "-" would reach the player as an option.
    if (path[0] == '-') path = "./" + path;
    for (const char* player : kSoundPlayers) {
        const std::string program = findOnPath(player);
        if (program.empty()) continue;
        const ChildWait until = wait ? ChildWait::kWaitForExit : ChildWait::kReapInBackground;
        return startProgram(program, {player, path}, {}, until) == 0;
    }
    return false;
}

bool startSoundHelper(const std::u16string& helperPath, const std::u16string& file) {
    const std::string helper = utf16ToUtf8(helperPath);
    return startProgram(helper, {helper, utf16ToUtf8(file)}, {}, ChildWait::kReapInBackground) == 0;
}
