// soundplay.h - plays a sound file through a player program of the desktop's sound system.
#pragma once

#include <string>

/// The player programs tried in turn along PATH (PulseAudio's, ALSA's, PipeWire's); each takes the file as its
/// one argument.
inline constexpr const char* kSoundPlayers[] = {"paplay", "aplay", "pw-play"};

/// Plays file with the first player found along PATH, started with an argument vector. With wait the call
/// returns when the sound has ended (true when the player ended with status 0), otherwise as soon as the player
/// runs (true when it was started; it is reaped in the background). False without starting anything when file
/// is not a readable regular file or no player is found.
bool playSoundFile(const std::u16string& file, bool wait);

/// Starts the helper program at helperPath with file as its one argument, without waiting for it. True when it
/// was started.
bool startSoundHelper(const std::u16string& helperPath, const std::u16string& file);
