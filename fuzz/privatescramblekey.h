// privatescramblekey.h - fuzz targets that read stored credentials use a scrambler key of their own, never the
// user's: a private folder made once per process and removed at its end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzsupport {

/// Points the scrambler's key into a private folder named after prefix ("zolfiec" gives /tmp/zolfiecXXXXXX).
inline void usePrivateScrambleKey(const char* prefix) {
    static const bool done = [prefix] {
        std::error_code ignored;
        std::string pattern =
            (std::filesystem::temp_directory_path(ignored) / (std::string(prefix) + "XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        static const std::string folder = pattern;
        setenv("ZOLVANE_SCRAMBLE_KEY", (folder + "/scramble.key").c_str(), 1);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        return true;
    }();
    (void)done;
}

}  // namespace fuzzsupport
