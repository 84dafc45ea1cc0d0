// testlinkround.cpp - lets the tests hold a link-check round between its last worker's end and the round's end
// notice, where a new round can begin, and hold a worker that has just found the queue empty. Built only into the test build of the library (zolengine_scripted).
#include "engine/include/zolengine_abi.h"
#include "engine/linkchecker.h"

/// What the test is given on the round's last worker thread.
using ZOLTestLinkRoundEndHook = void (*)(void* context);

/// Calls hook(context) at the end of every later round, before its end notice; null removes the hook. Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetLinkRoundEndHook(ZOLTestLinkRoundEndHook hook, void* context) {
    if (!hook) {
        engine::LinkChecker::instance().setRoundEndHookForTests({});
        return 0;
    }
    engine::LinkChecker::instance().setRoundEndHookForTests([hook, context] { hook(context); });
    return 0;
}

/// Calls hook(context) on every worker that later finds the queue empty, before it touches the checker again;
/// null removes the hook. Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetLinkQueueEmptyHook(ZOLTestLinkRoundEndHook hook, void* context) {
    if (!hook) {
        engine::LinkChecker::instance().setQueueEmptyHookForTests({});
        return 0;
    }
    engine::LinkChecker::instance().setQueueEmptyHookForTests([hook, context] { hook(context); });
    return 0;
}
