// engineglobal.cpp - the engine's handle-less state.
#include "engine/engineglobal.h"

#include "core/char16.h"
#include "engine/daynumber.h"
#include "engine/valuestore.h"

#include <limits>

namespace engine {
namespace {

constexpr std::int32_t kVersion = 16000;
constexpr std::int32_t kLinksToCheck = 16001;     // get: links of the current round; set 0: forget results
constexpr std::int32_t kLinkThreads = 16002;     // get: link-check threads still running
constexpr std::int32_t kWindowHandle = 16008;
constexpr std::int32_t kLinksChecked = 16012;    // get: links checked so far     // the application window: the one pointer-wide value
constexpr std::int32_t kUpdateQuestion = 16017;   // set 16: the user declined the update question
constexpr std::int32_t kLastReminderDay = 16027;  // day number of the last update reminder
constexpr std::int32_t kVersionText = 17000;
constexpr std::int32_t kSubmitLink = 17009;      // set: a link to check; answers its link id
constexpr std::int32_t kSpellCallback = 30002;
constexpr std::int32_t kDictionaryNamesCallback = 30003;

constexpr std::intptr_t kUserDeclined = 16;

bool fitsInt32(std::intptr_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::u16string versionText(std::int32_t version) {
    return decimalText(version / 10000) + u'.' + decimalText(version % 10000, /*minDigits=*/4);
}

EngineGlobal& EngineGlobal::instance() {
    static EngineGlobal global;
    return global;
}

std::optional<std::int32_t> EngineGlobal::integer(std::int32_t id) {
    if (id == kVersion) {
        return engineVersion();
    }
    if (id == kLinksToCheck || id == kLinkThreads || id == kLinksChecked) {
        // TODO(link checker): the counts of the current round and the running threads; until the link checker
        // exists no link is checked and no thread runs.
        return 0;
    }
    std::lock_guard lock(mutex_);
    if (id == kLastReminderDay) {
        // The first reader starts the reminder period today.
        return static_cast<std::int32_t>(integers_.try_emplace(id, todayDayNumber()).first->second);
    }
    const auto it = integers_.find(id);
    if (it == integers_.end() || !fitsInt32(it->second)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(it->second);
}

std::int32_t EngineGlobal::setInteger(std::int32_t id, std::intptr_t value) {
    if (id == kVersion || (id != kWindowHandle && !fitsInt32(value))) {
        return -1;
    }
    if (id == kLinksToCheck) {
        // TODO(link checker): forget the link results; nothing is kept before the link checker.
        return value == 0 ? 0 : -1;
    }
    std::lock_guard lock(mutex_);
    integers_[id] = value;
    if (id == kUpdateQuestion && (value & kUserDeclined) != 0) {
        integers_[kLastReminderDay] = todayDayNumber();
    }
    return 0;
}

std::int32_t EngineGlobal::flag(std::int32_t id, std::uint32_t mask) {
    std::lock_guard lock(mutex_);
    const auto it = flags_.find(id);
    return flagAnswer(it == flags_.end() ? 0 : it->second, mask);
}

std::int32_t EngineGlobal::setFlag(std::int32_t id, std::uint32_t mask, bool on) {
    std::lock_guard lock(mutex_);
    std::uint32_t& word = flags_[id];
    word = on ? (word | mask) : (word & ~mask);
    return 0;
}

const char16_t* EngineGlobal::text(std::int32_t id, std::u16string& buffer) {
    if (id == kVersionText) {
        buffer = versionText(engineVersion());
        return buffer.c_str();
    }
    std::lock_guard lock(mutex_);
    const auto it = texts_.find(id);
    if (it == texts_.end()) {
        return nullptr;
    }
    buffer = it->second;
    return buffer.c_str();
}

std::int32_t EngineGlobal::setText(std::int32_t id, std::u16string_view text) {
    if (id == kVersionText) {
        return -1;
    }
    if (id == kSubmitLink) {
        // TODO(link checker): queue the link for checking; until then it only gets its id (results refreshes
        // submit every link, and an id >= 0 keeps the link in the caller's list as "not checked").
        return static_cast<std::int32_t>(nextLinkId_.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu);
    }
    std::lock_guard lock(mutex_);
    texts_[id].assign(text);
    return 0;
}

std::int32_t EngineGlobal::setPointer(std::int32_t id, ZOLGenericFunction function) {
    switch (id) {
    case kSpellCallback:
        spell_.store(reinterpret_cast<ZOLSpellCallback>(function));
        return 0;
    case kDictionaryNamesCallback:
        dictionaryNames_.store(reinterpret_cast<ZOLDictionaryNamesCallback>(function));
        return 0;
    default:
        return -1;
    }
}

}  // namespace engine
