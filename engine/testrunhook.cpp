// testrunhook.cpp - lets the tests change settings in the middle of a run, to show that a run keeps the settings
// it started with. Built only into the test build of the library (zolengine_scripted).
#include "engine/include/zolengine_abi.h"
#include "engine/runjob.h"

/// What the test is given in each check run once the run holds its settings.
using ZOLTestRunHook = void (*)(void* context);

/// Calls hook(context) in every later check run; null removes the hook. Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetRunHook(ZOLTestRunHook hook, void* context) {
    if (!hook) {
        engine::setRunHookForTests({});
        return 0;
    }
    engine::setRunHookForTests([hook, context] { hook(context); });
    return 0;
}
