// enginewindowmessages.cpp - the table of window ids the engine reports progress to.
#include "program/enginewindowmessages.h"

#include <map>
#include <mutex>

namespace {

struct WindowTable {
    std::mutex mutex;
    std::map<std::intptr_t, EngineWindowCallback> callbacks;
    std::intptr_t lastId = 0;
};

WindowTable& table() {
    static WindowTable windows;
    return windows;
}

}  // namespace

std::intptr_t registerEngineWindow(EngineWindowCallback callback) {
    WindowTable& windows = table();
    std::lock_guard lock(windows.mutex);
    const std::intptr_t id = ++windows.lastId;
    windows.callbacks.emplace(id, std::move(callback));
    return id;
}

void unregisterEngineWindow(std::intptr_t id) {
    WindowTable& windows = table();
    std::lock_guard lock(windows.mutex);
    windows.callbacks.erase(id);
}

void engineWindowMessage(std::intptr_t window, std::int32_t message, const char16_t* command) {
    if (!command) return;
    WindowTable& windows = table();
    std::lock_guard lock(windows.mutex);
    const auto it = windows.callbacks.find(window);
    if (it == windows.callbacks.end()) return;
    // Called from the engine's threads: nothing may unwind into the engine.
    try {
        it->second(message, std::u16string(command));
    } catch (...) {
    }
}
