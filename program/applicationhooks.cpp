// applicationhooks.cpp - the registration of the application layer's hooks.
#include "program/applicationhooks.h"

#include <atomic>

namespace {

// Keeps one shared pointer and forwards three calls through it, with a fixed answer for null. Each
// forwarder loads the pointer once into a local, so its null test and its call use the same
// object.
constinit std::atomic<ApplicationHooks*> registered{nullptr};

}  // namespace

ApplicationHooks* applicationHooks() noexcept { return registered.load(); }

void setApplicationHooks(ApplicationHooks* hooks) noexcept { registered.store(hooks); }

int runQueuedCommands() {
    ApplicationHooks* hooks = registered.load();
    return hooks ? hooks->processCommandQueue() : 0;
}

bool mayCloseMainWindow() {
    ApplicationHooks* hooks = registered.load();
    return hooks ? hooks->runExitSequencePausingTimer() : true;
}

bool saveEditorSettings() {
    ApplicationHooks* hooks = registered.load();
    return hooks && hooks->writeEditorSettings();
}
