// runzolvane.h - entry point of the zolvane program, called by main().
#pragma once

/// Runs the program and returns its exit code.
int runZolvane(int argc, char** argv);
