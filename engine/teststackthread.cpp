// teststackthread.cpp - lets the tests have every thread with a stack of a chosen size refused, as when address
// space or threads run out. Built only into the test build of the library (zolengine_scripted).
#include "engine/include/zolengine_abi.h"
#include "engine/stackthread.h"

/// While refuse is not 0, no work that needs a stack of its own (the XML parse of deep XHTML pages) gets a thread.
/// Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestRefuseStackThreads(int32_t refuse) {
    engine::refuseStackThreadsForTests(refuse != 0);
    return 0;
}
