// soundplayer.cpp - the small sound player program that scripts start: plays the sound file named by its one
// argument and ends when the sound has ended. Exit status 0 when it was played, 1 otherwise.
#include "core/char16.h"
#include "platform/base/soundplay.h"

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    return playSoundFile(utf8ToUtf16(argv[1]), /*wait=*/true) ? 0 : 1;
}
