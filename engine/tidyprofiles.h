// tidyprofiles.h - the Pretty Print and Fix profiles: named sets of libtidy options read from the profile file.
//
// The profile file is outside input. Only libtidy options that shape the output text are taken; options that make
// libtidy read or write files (output and error files, write-back, keeping file times), options of encodings and
// line breaks (the engine keeps the document's own), options that only steer messages or the screen, names
// libtidy does not know and values it refuses are left out and reported, one line each, never passed on.
//
// File format (UTF-8; documented again in the header of the file the engine writes):
//   # comment                       blank lines and lines starting with "#" are skipped
//   [Profile name]                  starts a profile; the first profile is the default
//   hint: one line                  the hint shown for the profile
//   option-name: value              a libtidy option of the profile, as libtidy's configuration files write it
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TidyOptionSetting {
    std::string name;   ///< libtidy's option name, lower case
    std::string value;
};

struct TidyProfile {
    std::u16string name;
    std::u16string hint;  ///< empty when the profile has none
    std::vector<TidyOptionSetting> options;
};

struct TidyProfileSet {
    std::vector<TidyProfile> profiles;
    /// What was refused, one line each ("line 7: ..."); empty when nothing was.
    std::u16string problems;
};

/// The largest profile file the engine reads.
inline constexpr std::uint64_t kMaxTidyProfileFileBytes = 1u << 20;

/// Parses profile text (any bytes; invalid UTF-8 becomes U+FFFD in names and hints).
TidyProfileSet parseTidyProfiles(std::string_view text);

/// The text of the profile file the engine writes when there is none: its format described, and the built-in
/// profiles, the first named "Default".
std::string_view defaultTidyProfilesText();

/// The profiles of the file at path. A file that does not exist is written first with the built-in profiles
/// (folders made as needed; written through the atomic save, so an existing file is never touched); when it
/// cannot be written the built-in profiles are used all the same. A file that cannot be read or is too large
/// gives no profiles and says why in problems. An empty path gives the built-in profiles.
TidyProfileSet loadTidyProfiles(const std::u16string& path);

/// The profiles of one configuration, read on first use and again when the file's path, size or modification
/// time changed, or on reload. No locking: the configuration guards it.
class TidyProfileCache {
public:
    /// The profiles of path, read now when needed.
    const TidyProfileSet& profiles(const std::u16string& path);
    /// Forgets what was read, so the next use reads the file again.
    void reload() { loaded_ = false; }

private:
    bool loaded_ = false;
    std::u16string path_;
    std::int64_t size_ = -1;
    std::int64_t modified_ = -1;  // nanoseconds
    TidyProfileSet set_;
};

}  // namespace engine
