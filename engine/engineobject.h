// engineobject.h - what every engine handle refers to: a kind, a declared table and the values set on it.
//
// Threads: the handle table's lock only finds an object; each object guards its own values with its own mutex, so
// the main thread may change a configuration while a batch thread reads it. A text read is copied, with the mutex
// held, into a buffer the caller gives (the calling thread's, see threadtexts.h), so another thread's write of the
// same identifier can never free a text that a reader still holds.
#pragma once

#include "engine/optiontable.h"
#include "engine/valuestore.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace engine {

/// The kinds of handle. The first three are the numbers ZOLGetNewHandle accepts; results come only from a run.
enum class HandleKind : std::int32_t {
    EditorConfiguration = 1,
    Job = 2,
    BatchConfiguration = 33,
    Result = 1000,
};

class EngineObject {
public:
    EngineObject(HandleKind kind, std::span<const OptionDef> table) noexcept : kind_(kind), table_(table) {}
    virtual ~EngineObject();
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;

    HandleKind kind() const noexcept { return kind_; }
    bool isConfiguration() const noexcept {
        return kind_ == HandleKind::EditorConfiguration || kind_ == HandleKind::BatchConfiguration;
    }

    // The ABI's reads and writes. Each answers the documented value of the export it serves: reads of
    // identifiers never set give -1 (integers), 0 (flags) or null (texts); writes give 0, or -1 when refused.

    /// 1 when a bit of mask is set, 0 otherwise; mask 0 gives the whole word; NumberedFlags take a number.
    std::int32_t flag(std::int32_t id, std::uint32_t mask);
    std::int32_t setFlag(std::int32_t id, std::uint32_t mask, bool on);
    std::int32_t integer(std::int32_t id);
    std::int32_t setInteger(std::int32_t id, std::int32_t value);
    /// Copies the text of id into buffer and answers buffer.c_str(), or null when there is none (buffer is then
    /// left alone).
    const char16_t* text(std::int32_t id, std::u16string& buffer);
    std::int32_t setText(std::int32_t id, std::u16string_view text);
    /// Copies element index of the text list id into buffer and answers buffer.c_str(), or null past the end.
    const char16_t* listText(std::int32_t id, std::int32_t index, std::u16string& buffer);
    std::int32_t indexedInteger(std::int32_t id, std::int32_t index);
    std::int32_t setIndexedInteger(std::int32_t id, std::int32_t index, std::int32_t value);
    std::int32_t namedInteger(std::int32_t id, std::u16string_view name);
    std::int32_t setNamedInteger(std::int32_t id, std::u16string_view name, std::int32_t value);
    /// Element of a named array (ZOLGetString4W, ZOLGetInteger7EZ): copied into buffer, or -1 / null when the
    /// kind has no such array or element.
    const char16_t* arrayText(std::int32_t id, std::int32_t array, std::int32_t element, std::u16string& buffer);
    std::int32_t arrayInteger(std::int32_t id, std::int32_t array, std::int32_t element);
    /// A text computed from a text argument (ZOLGetString8W), copied into buffer; null when there is none.
    const char16_t* textFor(std::int32_t id, std::u16string_view argument, std::u16string& buffer);

protected:
    // Hooks for the kinds' own identifiers, called with mutex_ held. The base versions walk the declared table and
    // the value store; an override handles its identifiers and passes the rest on to the base version.
    virtual std::int32_t setIntegerLocked(std::int32_t id, std::int32_t value);
    virtual std::int32_t setTextLocked(std::int32_t id, std::u16string_view text);
    /// The element, valid while mutex_ is held, or null.
    virtual const char16_t* listTextLocked(std::int32_t id, std::int32_t index);
    virtual std::int32_t indexedIntegerLocked(std::int32_t id, std::int32_t index);
    virtual std::int32_t setIndexedIntegerLocked(std::int32_t id, std::int32_t index, std::int32_t value);
    virtual std::int32_t namedIntegerLocked(std::int32_t id, std::u16string_view name);
    virtual std::int32_t setNamedIntegerLocked(std::int32_t id, std::u16string_view name, std::int32_t value);
    /// Elements of named arrays; the base kind has none. A text is valid while mutex_ is held.
    virtual const char16_t* arrayTextLocked(std::int32_t id, std::int32_t array, std::int32_t element);
    virtual std::int32_t arrayIntegerLocked(std::int32_t id, std::int32_t array, std::int32_t element);
    /// Computes the text of id for argument into buffer; the base kind computes none (null).
    virtual const char16_t* textForLocked(std::int32_t id, std::u16string_view argument, std::u16string& buffer);

    const OptionDef* declared(std::int32_t id) const noexcept { return findOption(table_, id); }
    std::span<const OptionDef> table() const noexcept { return table_; }

    std::mutex mutex_;
    ValueStore values_;
    /// Counts the writes through the setters (and the kinds' own changes of values_), so a kind can keep what it
    /// computes from its values until they change.
    std::uint64_t changes_ = 0;

private:
    const HandleKind kind_;
    const std::span<const OptionDef> table_;
};

}  // namespace engine
