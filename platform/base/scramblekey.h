// scramblekey.h - the per-user key of the scrambler of stored values, and random bytes from the system.
//
// The scrambler keeps passwords and other stored values out of plain sight in the registry and in saved
// target lists. That is obfuscation, not protection: anyone who can read the user's files can read the key
// file beside them and unscramble every value. The key is 32 random bytes in a file of mode 0600, made on
// first use: $ZOLVANE_SCRAMBLE_KEY names the file when set (tests point it at a temporary file), else it is
// "scramble.key" in the per-user configuration folder ($XDG_CONFIG_HOME/Brackenfold, else
// ~/.config/Brackenfold).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using ScrambleKey = std::array<std::uint8_t, 32>;

/// The key file's path as the environment names it now; empty when there is no home or configuration folder.
std::string scrambleKeyPath();

/// Fills key with the user's key, reading the key file or creating it (mode 0600, its folder 0700) when it
/// does not exist; two processes creating it at once end with the same key. The key is kept for later calls
/// while the path stays the same. Thread-safe. False when the key can be neither read nor made; *error (may
/// be null) then receives the file name and the reason. A file that is not a regular file of this user
/// holding exactly 32 bytes is refused, not replaced.
bool loadScrambleKey(ScrambleKey& key, std::u16string* error);

/// Fills count bytes with random bytes from the system (getrandom). False when the system gives none.
bool fillRandomBytes(void* bytes, std::size_t count) noexcept;
