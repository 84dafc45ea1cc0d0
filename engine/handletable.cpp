// handletable.cpp - the engine's handles.
#include "engine/handletable.h"

#include <limits>
#include <utility>

namespace engine {

HandleTable& HandleTable::instance() {
    // Never destroyed, as the link checker is not: a link-check worker that a forced shut-down left running
    // removes its round's jobs when it ends, which may be after the exit handlers have run. The pointer keeps the
    // table reachable, so it is no leak.
    static HandleTable* const table = new HandleTable();
    return *table;
}

std::int32_t HandleTable::add(std::shared_ptr<EngineObject> object) {
    std::lock_guard lock(mutex_);
    std::int32_t handle = 0;
    do {
        handle = next_;
        next_ = next_ == std::numeric_limits<std::int32_t>::max() ? 1 : next_ + 1;
    } while (objects_.contains(handle));
    objects_.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<EngineObject> HandleTable::find(std::int32_t handle) const {
    std::shared_lock lock(mutex_);  // finds on several threads at once do not wait for each other
    const auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
}

bool HandleTable::remove(std::int32_t handle) {
    std::shared_ptr<EngineObject> removed;  // destroyed after the lock is released
    {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(handle);
        if (it == objects_.end()) {
            return false;
        }
        removed = std::move(it->second);
        objects_.erase(it);
    }
    return true;
}

void HandleTable::clear() {
    std::unordered_map<std::int32_t, std::shared_ptr<EngineObject>> removed;  // destroyed after the lock is released
    {
        std::lock_guard lock(mutex_);
        removed.swap(objects_);
    }
}

}  // namespace engine
