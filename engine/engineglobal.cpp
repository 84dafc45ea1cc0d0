// engineglobal.cpp - the engine's handle-less state.
#include "engine/engineglobal.h"

#include "core/char16.h"
#include "engine/daynumber.h"
#include "engine/linkchecker.h"
#include "engine/valuestore.h"

#include <curl/curl.h>

#include <limits>

#include <malloc.h>

namespace engine {
namespace {

/// The update reminder comes at most once in this many days.
constexpr std::int32_t kReminderDays = 14;

// Answers reads and writes of engine-wide values by number, keeping plain ones in maps and passing
// those about link checking to the LinkChecker. Each method deals with its special identifiers
// first and falls back to the map for its type, so an identifier without special handling is
// simply stored and read back. The maps share mutex_, while the callbacks are atomics or belong to
// the LinkChecker. Integers are stored at pointer width so that a window handle fits, but are
// answered only when they fit in 32 bits. Some writes are commands, such as resetting counts or
// submitting a link, and store nothing.
bool fitsInt32(std::intptr_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

/// 1 when the libcurl the engine runs on can make https requests.
std::int32_t tlsUsable() {
    // Asks the library loaded at run time, which may have been built with other features than the
    // headers compiled against.
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL) != 0 ? 1 : 0;
}

}  // namespace

std::u16string versionText(std::int32_t version) {
    // The remainder is padded to four digits: 160304 gives 16 and 304, hence "16.0304" rather than
    // "16.304".
    return decimalText(version / 10000) + u'.' + decimalText(version % 10000, /*minDigits=*/4);
}

EngineGlobal& EngineGlobal::instance() {
    // Built on the first call; the language makes that first construction safe when several
    // threads arrive together.
    static EngineGlobal global;
    return global;
}

std::optional<std::int32_t> EngineGlobal::integer(std::int32_t id) {
    if (id == ZOLENGINE_VERSION) {
        return engineVersion();
    }
    LinkChecker& checker = LinkChecker::instance();
    switch (id) {
    // Link checker answers are read live and return before mutex_ is taken, so they never come
    // from integers_.
    case ZOLENGINE_LINKS_TO_CHECK: return checker.linksToCheck();
    case ZOLENGINE_LINK_CHECK_THREADS: return checker.threadsRunning();
    case ZOLENGINE_LINKS_CHECKED: return checker.linksChecked();
    case ZOLENGINE_LINKS_CHECKED_SINCE_MARK: return checker.checkedSinceMark();
    case ZOLENGINE_TLS_USABLE:
    case ZOLENGINE_HTTPS_AVAILABLE: return tlsUsable();
    case ZOLENGINE_HELP_COOKIE: return 0;
    default: break;
    }
    std::lock_guard lock(mutex_);
    if (id == ZOLENGINE_LAST_REMINDER_DAY) {
        // The first reader starts the reminder period today.
        const std::int32_t today = todayDayNumber();
        // try_emplace leaves a day that is already stored alone. The reference lets the code below
        // move the day on after the answer has been copied.
        std::intptr_t& day = integers_.try_emplace(id, today).first->second;
        const std::intptr_t answer = day;
        auto done = integers_.find(ZOLENGINE_QUICK_CHECK_DONE);
        if (done != integers_.end() && done->second == 1) {
            // The editor reminds when this answer is due (after today, or 14 or more days back); the next period
            // starts now, so the reminder comes at most once in 14 days.
            if (answer > today || today - answer >= kReminderDays) day = today;
            // Cleared whether or not the day moved, so further reads change nothing until a quick
            // check is reported again.
            done->second = 0;
        }
        return static_cast<std::int32_t>(answer);
    }
    const auto it = integers_.find(id);
    // A stored value too wide for the answer is reported as missing rather than cut to 32 bits.
    if (it == integers_.end() || !fitsInt32(it->second)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(it->second);
}

std::int32_t EngineGlobal::setInteger(std::int32_t id, std::intptr_t value) {
    // The window is the one identifier allowed a value beyond 32 bits; the two fixed answers
    // cannot be overwritten.
    if (id == ZOLENGINE_VERSION || id == ZOLENGINE_HELP_COOKIE ||
        (id != ZOLENGINE_APPLICATION_WINDOW && !fitsInt32(value))) {
        return -1;
    }
    if (id == ZOLENGINE_VALIDATE_ALL_ENDED && value == 1) {
        // Many checks in a row leave the allocator's free lists full of what their documents used.
        ::malloc_trim(0);
    }
    if (id == ZOLENGINE_WITHDRAW_LINKS) {
        // The value names the requester to withdraw, so zero and negative numbers are refused.
        if (value <= 0) return -1;
        LinkChecker::instance().withdrawRequester(static_cast<std::int32_t>(value));
        return 0;
    }
    if (id == ZOLENGINE_LINKS_TO_CHECK || id == ZOLENGINE_LINKS_CHECKED_SINCE_MARK) {
        // These counts belong to the link checker; the only write taken is 0, which resets them.
        if (value != 0) return -1;
        if (id == ZOLENGINE_LINKS_TO_CHECK) {
            LinkChecker::instance().resetResults();
        } else {
            LinkChecker::instance().resetMark();
        }
        return 0;
    }
    std::lock_guard lock(mutex_);
    integers_[id] = value;
    // Declining an update restarts the reminder period from today, under the same lock as the
    // answer itself.
    if (id == ZOLENGINE_UPDATE_QUESTION && (value & ZOLENGINE_UPDATE_DECLINED) != 0) {
        integers_[ZOLENGINE_LAST_REMINDER_DAY] = todayDayNumber();
    }
    return 0;
}

std::int32_t EngineGlobal::flag(std::int32_t id, std::uint32_t mask) {
    std::uint32_t word = 0;
    {
        // The lock covers only the map lookup and is released before the link checker is called.
        std::lock_guard lock(mutex_);
        const auto it = flags_.find(id);
        if (it != flags_.end()) word = it->second;
    }
    // Mask 0 asks for the whole word, so the link checker's live bit has to be merged in then as
    // well.
    const bool askOptions = mask == 0 || (mask & ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED) != 0;
    if (id == ZOLENGINE_FLAGS && askOptions && LinkChecker::instance().optionsChanged()) {
        word |= ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED;
    }
    return flagAnswer(word, mask);
}

std::int32_t EngineGlobal::setFlag(std::int32_t id, std::uint32_t mask, bool on) {
    // Either bit stops the link checker, but only the shutdown bit goes on to be stored in the
    // word.
    if (id == ZOLENGINE_FLAGS && on && (mask & (ZOLENGINE_FLAG_STOP_LINK_CHECKING | ZOLENGINE_FLAG_FORCE_SHUTDOWN))) {
        LinkChecker::instance().stop();
        // Stop is a request, not a state: the next round starts without it.
        mask &= ~static_cast<std::uint32_t>(ZOLENGINE_FLAG_STOP_LINK_CHECKING);
    }
    if (id == ZOLENGINE_FLAGS && !on && (mask & ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED) != 0) {
        // The changed-options state lives in the link checker, so clearing the bit in flags_ alone
        // would let flag() report it again.
        LinkChecker::instance().acknowledgeOptions();
    }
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
    // Copied under the lock, so the returned pointer depends on the caller's buffer and not on a
    // map entry another thread may replace.
    buffer = it->second;
    return buffer.c_str();
}

std::int32_t EngineGlobal::setText(std::int32_t id, std::u16string_view text) {
    if (id == ZOLENGINE_VERSION_TEXT) {
        return -1;
    }
    if (id == ZOLENGINE_SUBMIT_LINK) {
        // A submission goes straight to the link checker, whose result is the answer; the text is
        // not kept in texts_.
        return LinkChecker::instance().submit(text);
    }
    std::lock_guard lock(mutex_);
    texts_[id].assign(text);
    return 0;
}

// The function arrives as a generic pointer and is cast back by id, so the caller must pass one
// whose real signature matches the id.
std::int32_t EngineGlobal::setPointer(std::int32_t id, ZOLGenericFunction function) {
    switch (id) {
    case ZOLENGINE_SPELL_CALLBACK:
        spell_.store(reinterpret_cast<ZOLSpellCallback>(function));
        return 0;
    case ZOLENGINE_DICTIONARY_NAMES_CALLBACK:
        dictionaryNames_.store(reinterpret_cast<ZOLDictionaryNamesCallback>(function));
        return 0;
    case ZOLENGINE_WINDOW_MESSAGE_CALLBACK:
        LinkChecker::instance().setWindowMessageCallback(reinterpret_cast<ZOLWindowMessageCallback>(function));
        return 0;
    default:
        return -1;
    }
}

}  // namespace engine
