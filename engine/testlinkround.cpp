// testlinkround.cpp - lets the tests hold a link-check round between its last worker's end and the round's end
// notice, where a new round can begin, and hold a worker that has just found the queue empty. Built only into the
// test build of the library (zolengine_scripted).
#include "engine/include/zolengine_abi.h"
#include "engine/linkchecker.h"

#include <functional>

/// What the test is given on the round's last worker thread.
using ZOLTestLinkRoundEndHook = void (*)(void* context);

namespace {

/// The checker's form of the test's hook: a call of hook(context), or none for a null hook.
std::function<void()> checkerHook(ZOLTestLinkRoundEndHook hook, void* context) {
    if (!hook) return {};
    return [hook, context] { hook(context); };
}

}  // namespace

/// Calls hook(context) at the end of every later round, before its end notice; null removes the hook. Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetLinkRoundEndHook(ZOLTestLinkRoundEndHook hook, void* context) {
    engine::LinkChecker::instance().setRoundEndHookForTests(checkerHook(hook, context));
    return 0;
}

/// Calls hook(context) on every worker that later finds the queue empty, before it touches the checker again;
/// null removes the hook. Always 0.
extern "C" ZOLENGINE_EXPORT int32_t ZOLTestSetLinkQueueEmptyHook(ZOLTestLinkRoundEndHook hook, void* context) {
    engine::LinkChecker::instance().setQueueEmptyHookForTests(checkerHook(hook, context));
    return 0;
}
