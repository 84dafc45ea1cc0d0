// leaksuppressions.h - the leak suppressions of the GUI test programs, shared with the programs they start.
#pragma once

/// Points LSAN_OPTIONS at the suppressions file the GUI test programs compile in, so that every program a test
/// starts (the editor itself, a second instance) ignores the same system-library leaks and no others. Keeps
/// the other options already set; a suppressions file named there already is kept.
void passLeakSuppressionsToChildren();

/// The suppressions this test program uses itself, one "leak:" line each.
extern "C" const char* __lsan_default_suppressions();
