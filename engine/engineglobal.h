// engineglobal.h - the engine's handle-less state: version, the editor's introduction, start flags, callbacks.
//
// One instance per library, shared by every thread: maps under one mutex, callbacks in atomics so that later
// calls on other threads see them without taking the lock.
#pragma once

#include "engine/include/zolengine_abi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// The version this build reports as 16000, times 10000 (160304 is 16.0304): the program's version
/// (zolversion::kEngineVersion). A test build reports one below the oldest the editor accepts.
std::int32_t engineVersion() noexcept;

/// "16.0304" for version 160304: the major number, a point and four digits.
std::u16string versionText(std::int32_t version);

class EngineGlobal {
public:
    static EngineGlobal& instance();

    // The handle-less exports. Answers as documented in the ABI header: unknown reads -1, 0 or null; setters keep
    // the value and give 0, or -1 when refused.
    /// The integer of id, or nothing when it is unknown or does not fit in the answer.
    std::optional<std::int32_t> integer(std::int32_t id);
    std::int32_t setInteger(std::int32_t id, std::intptr_t value);
    std::int32_t flag(std::int32_t id, std::uint32_t mask);
    std::int32_t setFlag(std::int32_t id, std::uint32_t mask, bool on);
    /// Copies the text of id into buffer and answers buffer.c_str(), or null when there is no such text.
    const char16_t* text(std::int32_t id, std::u16string& buffer);
    std::int32_t setText(std::int32_t id, std::u16string_view text);
    std::int32_t setPointer(std::int32_t id, ZOLGenericFunction function);

    /// The host's callbacks; null until registered. The engine calls them only inside an export call.
    ZOLSpellCallback spellCallback() const noexcept { return spell_.load(); }
    ZOLDictionaryNamesCallback dictionaryNamesCallback() const noexcept { return dictionaryNames_.load(); }

private:
    std::mutex mutex_;
    std::map<std::int32_t, std::intptr_t> integers_;
    std::map<std::int32_t, std::uint32_t> flags_;
    std::map<std::int32_t, std::u16string> texts_;
    std::atomic<ZOLSpellCallback> spell_{nullptr};
    std::atomic<ZOLDictionaryNamesCallback> dictionaryNames_{nullptr};
};

}  // namespace engine
