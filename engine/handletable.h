// handletable.h - the engine's handles: positive int32 numbers that name configurations, jobs and results.
//
// The table's lock is held only to add, find or remove an entry; finds share it, since every export call finds
// its handle and checks run on several threads at once. A caller gets a shared_ptr, so an object freed
// by another thread meanwhile lives on until the call that found it returns. Numbers count up from 1 and are not
// reused until the count wraps, so a stale handle does not quietly reach a newer object.
#pragma once

#include "engine/engineobject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace engine {

class HandleTable {
public:
    /// The one table of the library.
    static HandleTable& instance();

    /// Enters object and answers its new handle (1 and up).
    std::int32_t add(std::shared_ptr<EngineObject> object);
    /// The object of handle, or null when there is none.
    std::shared_ptr<EngineObject> find(std::int32_t handle) const;
    /// Removes handle; false when there was none.
    bool remove(std::int32_t handle);
    /// Removes every handle.
    void clear();

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::int32_t, std::shared_ptr<EngineObject>> objects_;
    std::int32_t next_ = 1;
};

}  // namespace engine
