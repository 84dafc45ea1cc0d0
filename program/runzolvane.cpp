// runzolvane.cpp - entry point of the program.
#include "program/runzolvane.h"

#include <cstdio>

#include "zolvane_version.h"

int runZolvane(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // TODO(program core): start-up and the main window; until then the program names its version.
    std::printf("Zolvane %s\n", zolversion::kVersionTextA);
    return 0;
}
