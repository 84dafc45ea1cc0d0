// runzolvane.cpp - entry point of the program.
#include "program/runzolvane.h"

#include <csignal>
#include <cstdio>

#include "zolvane_version.h"

void prepareProcess() { std::signal(SIGXFSZ, SIG_IGN); }

int runZolvane(int argc, char** argv) {
    (void)argc;
    (void)argv;
    prepareProcess();
    // TODO(start-up): start-up and the main window; until then the program names its version.
    std::printf("Zolvane %s\n", zolversion::kVersionTextA);
    return 0;
}
