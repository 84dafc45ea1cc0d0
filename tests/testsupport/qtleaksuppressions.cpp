// qtleaksuppressions.cpp - the GUI test programs' leak suppressions (tests/testsupport/qtleaks.supp): compiled in
// for the test program itself, and handed to the programs it starts through LSAN_OPTIONS, so a child's leak in a
// system library does not turn its exit code into LeakSanitizer's.
#include "tests/testsupport/leaksuppressions.h"

#include "qtleaksuppressions_list.h"

#include <cstdlib>
#include <string>

extern "C" const char* __lsan_default_suppressions() { return kQtLeakSuppressions; }

void passLeakSuppressionsToChildren() {
    const char* current = std::getenv("LSAN_OPTIONS");
    std::string options = current ? current : "";
    if (options.find("suppressions=") != std::string::npos) return;  // a caller's own list wins
    if (!options.empty()) options += ':';
    options += "suppressions=\"" + std::string(kQtLeakSuppressionsFile) + "\"";
    setenv("LSAN_OPTIONS", options.c_str(), 1);
}
