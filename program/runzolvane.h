// runzolvane.h - entry point of the zolvane program, called by main().
#pragma once

/// Runs the program and returns its exit code.
int runZolvane(int argc, char** argv);

/// What start-up settles for the whole process before anything else; runZolvane calls it first. A write
/// beyond the file-size limit (ulimit -f) fails with EFBIG instead of ending the program with SIGXFSZ, so
/// a save reports "File too large" and removes its temporary copy.
void prepareProcess();
