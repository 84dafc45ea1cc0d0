// engineglobal.cpp - the engine's handle-less state.
#include "engine/engineglobal.h"

#include "core/char16.h"
#include "engine/daynumber.h"
#include "engine/valuestore.h"

#include <limits>

namespace engine {
namespace {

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
    if (id == ZOLENGINE_VERSION) {
        return engineVersion();
    }
    if (id == ZOLENGINE_LINKS_TO_CHECK || id == ZOLENGINE_LINK_CHECK_THREADS || id == ZOLENGINE_LINKS_CHECKED) {
        // TODO(link checker): the counts of the current round and the running threads; until the link checker
        // exists no link is checked and no thread runs.
        return 0;
    }
    std::lock_guard lock(mutex_);
    if (id == ZOLENGINE_LAST_REMINDER_DAY) {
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
    if (id == ZOLENGINE_VERSION || (id != ZOLENGINE_APPLICATION_WINDOW && !fitsInt32(value))) {
        return -1;
    }
    if (id == ZOLENGINE_LINKS_TO_CHECK) {
        // TODO(link checker): forget the link results; nothing is kept before the link checker.
        return value == 0 ? 0 : -1;
    }
    std::lock_guard lock(mutex_);
    integers_[id] = value;
    if (id == ZOLENGINE_UPDATE_QUESTION && (value & ZOLENGINE_UPDATE_DECLINED) != 0) {
        integers_[ZOLENGINE_LAST_REMINDER_DAY] = todayDayNumber();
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
    if (id == ZOLENGINE_VERSION_TEXT) {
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
    if (id == ZOLENGINE_VERSION_TEXT) {
        return -1;
    }
    if (id == ZOLENGINE_SUBMIT_LINK) {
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
    case ZOLENGINE_SPELL_CALLBACK:
        spell_.store(reinterpret_cast<ZOLSpellCallback>(function));
        return 0;
    case ZOLENGINE_DICTIONARY_NAMES_CALLBACK:
        dictionaryNames_.store(reinterpret_cast<ZOLDictionaryNamesCallback>(function));
        return 0;
    default:
        return -1;
    }
}

}  // namespace engine
