// engineobject.cpp - the declared-table and value-store behaviour shared by every kind of handle.
#include "engine/engineobject.h"

#include "engine/programflags.h"

#include <optional>
#include <utility>

namespace engine {
namespace {

// Gives each handle its reads and writes by identifier, backed by the values set so far and a
// table of declared options. The public methods lock mutex_, and most then call a virtual Locked
// hook that a kind of handle can override; flags, integer reads and text reads have no hook. A
// read prefers the stored value, then the declared default, then the answer for unknown. Writes
// also count up changes_, so results computed from the values can be recognised as outdated. As
// mutex_ is not recursive, a hook must never call a public method of its own object.
constexpr std::int32_t kUnknownInteger = -1;
constexpr std::int32_t kRefused = -1;

}  // namespace

EngineObject::~EngineObject() = default;

std::int32_t EngineObject::flag(std::int32_t id, std::uint32_t mask) {
    std::lock_guard lock(mutex_);
    const OptionDef* def = declared(id);
    // For this kind the mask is not a set of bits but the number of a single flag.
    if (def && def->kind == OptionKind::NumberedFlags) {
        const auto number = static_cast<std::int32_t>(mask);
        if (!isProgramFlag(number)) {
            return 0;  // no such flag
        }
        // A flag that was never set takes the option's one default, which all numbers under this
        // identifier share.
        return values_.numberedFlag(id, number).value_or(def->defaultValue != 0) ? 1 : 0;
    }
    if (def && def->kind == OptionKind::Flags) {
        return flagAnswer(values_.flagWord(id).value_or(static_cast<std::uint32_t>(def->defaultValue)), mask);
    }
    // An undeclared identifier, or one declared as another kind, starts from an empty word; the
    // declared default is not used.
    return flagAnswer(values_.flagWord(id).value_or(0), mask);
}

std::int32_t EngineObject::setFlag(std::int32_t id, std::uint32_t mask, bool on) {
    std::lock_guard lock(mutex_);
    // Counted before the checks, so a refused write moves the count too; that can only cause a
    // needless recomputation.
    ++changes_;
    const OptionDef* def = declared(id);
    if (def && def->kind == OptionKind::NumberedFlags) {
        const auto number = static_cast<std::int32_t>(mask);
        if (!isProgramFlag(number)) {
            return kRefused;
        }
        values_.setNumberedFlag(id, number, on);
        return 0;
    }
    std::uint32_t word = 0;
    if (def && def->kind == OptionKind::Flags) {
        if (def->readOnly) {
            return kRefused;
        }
        // The first write starts from the declared default, so the bits outside mask keep their
        // default state. With default 5, switching on bit 2 stores 7, where starting from 0 would
        // lose the other two bits.
        word = values_.flagWord(id).value_or(static_cast<std::uint32_t>(def->defaultValue));
    } else {
        word = values_.flagWord(id).value_or(0);
    }
    values_.setFlagWord(id, on ? (word | mask) : (word & ~mask));
    return 0;
}

std::int32_t EngineObject::integer(std::int32_t id) {
    std::lock_guard lock(mutex_);
    const OptionDef* def = declared(id);
    // The default counts only when the option is declared as an integer; otherwise a value never
    // set reads as -1.
    if (def && def->kind == OptionKind::Integer) {
        return values_.integer(id).value_or(def->defaultValue);
    }
    return values_.integer(id).value_or(kUnknownInteger);
}

std::int32_t EngineObject::setInteger(std::int32_t id, std::int32_t value) {
    std::lock_guard lock(mutex_);
    ++changes_;
    // The hook runs with the lock already held, so the count and the value change as one step for
    // other threads.
    return setIntegerLocked(id, value);
}

std::int32_t EngineObject::setIntegerLocked(std::int32_t id, std::int32_t value) {
    const OptionDef* def = declared(id);
    // Only a declared integer can be read-only here. Undeclared identifiers are stored like any
    // other and can be read back.
    if (def && def->kind == OptionKind::Integer && def->readOnly) {
        return kRefused;
    }
    values_.setInteger(id, value);
    return 0;
}

const char16_t* EngineObject::text(std::int32_t id, std::u16string& buffer) {
    std::lock_guard lock(mutex_);
    // A stored text wins over the default even when it is empty, since the test is on the pointer
    // and not on the length.
    if (const std::u16string* stored = values_.text(id)) {
        buffer = *stored;
        return buffer.c_str();
    }
    const OptionDef* def = declared(id);
    // The default is worked out on each read and not stored, so the identifier still counts as
    // never set.
    std::optional<std::u16string> text = def ? defaultTextOf(*def) : std::nullopt;
    if (!text) {
        return nullptr;
    }
    // The buffer is touched only once a text is known to exist, which keeps it unchanged on a null
    // answer.
    buffer = std::move(*text);
    return buffer.c_str();
}

std::int32_t EngineObject::setText(std::int32_t id, std::u16string_view text) {
    std::lock_guard lock(mutex_);
    ++changes_;
    return setTextLocked(id, text);
}

std::int32_t EngineObject::setTextLocked(std::int32_t id, std::u16string_view text) {
    const OptionDef* def = declared(id);
    if (def && def->kind == OptionKind::Text && def->readOnly) {
        return kRefused;
    }
    values_.setText(id, text);
    return 0;
}

const char16_t* EngineObject::listText(std::int32_t id, std::int32_t index, std::u16string& buffer) {
    std::lock_guard lock(mutex_);
    // The element is valid only while mutex_ is held, so it is copied into the caller's buffer
    // before the lock goes.
    const char16_t* element = listTextLocked(id, index);
    if (!element) {
        return nullptr;
    }
    // Assigned from a bare pointer, so the copy ends at the first zero character.
    buffer = element;
    return buffer.c_str();
}

const char16_t* EngineObject::listTextLocked(std::int32_t, std::int32_t) {
    // No setter fills a text list, so the base kind has none.
    return nullptr;
}

std::int32_t EngineObject::indexedInteger(std::int32_t id, std::int32_t index) {
    std::lock_guard lock(mutex_);
    return indexedIntegerLocked(id, index);
}

std::int32_t EngineObject::indexedIntegerLocked(std::int32_t id, std::int32_t index) {
    // A stored -1 and an element never set give the same answer, so callers cannot tell them
    // apart.
    return values_.indexedInteger(id, index).value_or(kUnknownInteger);
}

std::int32_t EngineObject::setIndexedInteger(std::int32_t id, std::int32_t index, std::int32_t value) {
    std::lock_guard lock(mutex_);
    ++changes_;
    return setIndexedIntegerLocked(id, index, value);
}

std::int32_t EngineObject::setIndexedIntegerLocked(std::int32_t id, std::int32_t index, std::int32_t value) {
    // The base version accepts every identifier and index without consulting the declared table; a
    // kind that needs limits overrides this.
    values_.setIndexedInteger(id, index, value);
    return 0;
}

std::int32_t EngineObject::namedInteger(std::int32_t id, std::u16string_view name) {
    std::lock_guard lock(mutex_);
    return namedIntegerLocked(id, name);
}

std::int32_t EngineObject::namedIntegerLocked(std::int32_t id, std::u16string_view name) {
    // Indexed and named integers have no declared defaults: a name never set reads as -1.
    return values_.namedInteger(id, name).value_or(kUnknownInteger);
}

const char16_t* EngineObject::arrayText(std::int32_t id, std::int32_t array, std::int32_t element,
                                        std::u16string& buffer) {
    std::lock_guard lock(mutex_);
    // Same pattern as listText: the hook's pointer is copied under the lock, and null leaves the
    // buffer alone.
    const char16_t* text = arrayTextLocked(id, array, element);
    if (!text) {
        return nullptr;
    }
    buffer = text;
    return buffer.c_str();
}

const char16_t* EngineObject::arrayTextLocked(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }

std::int32_t EngineObject::arrayInteger(std::int32_t id, std::int32_t array, std::int32_t element) {
    std::lock_guard lock(mutex_);
    return arrayIntegerLocked(id, array, element);
}

// Nothing is looked up in values_ here, so arrays exist only for kinds that override this.
std::int32_t EngineObject::arrayIntegerLocked(std::int32_t, std::int32_t, std::int32_t) { return kUnknownInteger; }

const char16_t* EngineObject::textFor(std::int32_t id, std::u16string_view argument, std::u16string& buffer) {
    std::lock_guard lock(mutex_);
    // Unlike the list and array hooks, this one writes into the caller's buffer itself, so no copy
    // follows.
    return textForLocked(id, argument, buffer);
}

const char16_t* EngineObject::textForLocked(std::int32_t, std::u16string_view, std::u16string&) { return nullptr; }

std::int32_t EngineObject::setNamedInteger(std::int32_t id, std::u16string_view name, std::int32_t value) {
    std::lock_guard lock(mutex_);
    ++changes_;
    return setNamedIntegerLocked(id, name, value);
}

std::int32_t EngineObject::setNamedIntegerLocked(std::int32_t id, std::u16string_view name, std::int32_t value) {
    // Stored under both identifier and name, with no read-only check in this base version.
    values_.setNamedInteger(id, name, value);
    return 0;
}

}  // namespace engine
