// testopener.cpp - lets the tests' build of the engine open targets with a function of the test instead of the
// desktop, so help and page opens can be tested without starting a program. Built only into the test build of
// the library (zolengine_scripted).
#include "engine/enginewindows.h"
#include "engine/include/zolengine_abi.h"

/// What the test is given for each open: the target as the one argument it would reach the desktop with.
using ZOLTestOpener = int32_t (*)(const char16_t* target);

/// Opens every later target with opener (answering non-zero when opened); null restores the desktop. Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetDesktopOpener(ZOLTestOpener opener) {
    if (!opener) {
        engine::setDesktopOpenerForTests({});
        return 0;
    }
    engine::setDesktopOpenerForTests([opener](const std::u16string& target) { return opener(target.c_str()) != 0; });
    return 0;
}
