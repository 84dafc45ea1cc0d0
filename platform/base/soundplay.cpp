// soundplay.cpp - plays a sound file through a player program of the desktop's sound system.
#include "platform/base/soundplay.h"

#include "core/char16.h"
#include "platform/base/programstart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

bool isReadableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

bool onPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty()) folder = ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

bool playSoundFile(const std::u16string& file, bool wait) {
    std::string path = utf16ToUtf8(file);
    if (!isReadableFile(path)) return false;
    // A name starting with "-" would reach the player as an option.
    if (path[0] == '-') path = "./" + path;
    for (const char* player : kSoundPlayers) {
        if (!onPath(player)) continue;
        return startProgram(player, {player, path}, {}, wait ? ChildWait::kWaitForExit : ChildWait::kReapInBackground) ==
               0;
    }
    return false;
}

bool startSoundHelper(const std::u16string& helperPath, const std::u16string& file) {
    const std::string helper = utf16ToUtf8(helperPath);
    return startProgram(helper, {helper, utf16ToUtf8(file)}, {}, ChildWait::kReapInBackground) == 0;
}
