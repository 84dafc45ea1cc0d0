// variablestore_json.cpp - the typed value written as compact JSON and read back from JSON text.
//
// The reader is recursive, one frame per nesting level, and refuses values nested deeper than kMaxJsonDepth,
// so a downloaded "[[[[..." fails instead of exhausting the stack. The writer writes only what the reader
// reads back: control characters become \u00XX and non-finite doubles null.
#include "core/variablestore.h"
#include "core/variablestore_p.h"

#include "core/char16.h"
#include "core/escapes.h"
#include "core/numbercheck.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

// Characters the JSON reader refuses raw and addEscapes leaves as they are.
bool needsUnicodeEscape(char16_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Room for at least more characters after the text, the capacity grown by half at a time: the writer's many
// small appends would otherwise regrow a long result by the append slack, a copy of the whole result every
// 100,000 characters. Growing ahead is optional: when it fails, the appends grow the string or report it.
void reserveRoom(StrStoreW& out, std::size_t more) {
    const std::uint64_t needed = std::uint64_t{out.length} + more + 1;
    if (needed <= out.capacity || out.capacity == 0) return;
    const std::uint64_t target = std::max<std::uint64_t>(needed, std::uint64_t{out.capacity} + out.capacity / 2);
    if (target >= std::numeric_limits<std::uint32_t>::max()) return;
    const std::uint32_t length = out.length;
    try {
        out.setStringLength(static_cast<unsigned>(target), nullptr);
    } catch (const EOutOfMemoryError&) {
        return;  // the string is as it was
    }
    out.removeLastChars(static_cast<int>(out.length - length));
}

// True when addEscapes and the \u00XX escapes below leave the text as it is.
bool needsNoEscape(std::u16string_view text) noexcept {
    bool escape = false;
    for (const char16_t c : text) {
        escape |= c < 0x20 || c == u'"' || c == u'\\' || c == u'/' || (c >= 0x7F && c <= 0x9F);
    }
    return !escape;
}

void appendJsonString(StrStoreW& out, std::u16string_view text, StrStoreW& scratch) {
    reserveRoom(out, text.size() + 2);
    if (needsNoEscape(text)) {
        out.append(u"\"");
        out.append(text.data(), static_cast<int>(text.size()));
        out.append(u"\"");
        return;
    }
    scratch.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    scratch.addEscapes(0);
    out.append(u"\"");
    const std::u16string_view escaped = scratch.view();
    std::size_t run = 0;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char16_t c = escaped[i];
        if (!needsUnicodeEscape(c)) continue;
        out.append(escaped.data() + run, static_cast<int>(i - run));
        const char16_t unit[] = {u'\\', u'u', u'0', u'0', lowerHexDigit(c >> 4), lowerHexDigit(c)};
        out.append(unit, 6);
        run = i + 1;
    }
    out.append(escaped.data() + run, static_cast<int>(escaped.size() - run));
    out.append(u"\"");
}

const char16_t* skipSpace(const char16_t* p) noexcept {
    while (*p && isSpaceChar(*p)) ++p;
    return p;
}

bool isNumberChar(char16_t c) noexcept {
    return isAsciiDigit(c) || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
}

// Finds or adds the slot of each member name of one object being read. Small objects use the array's own key
// search; from kIndexedFrom members on, a hash index of the names read so far keeps a large object (outside data,
// a million members) from costing a linear key search per member. The index holds views of the keys' own texts,
// which stay in place while the object is read; it yields the same slot as getKeyIndexStr.
class MemberSlots {
public:
    std::int32_t slotOf(VariableStore::ArrayData& array, const StrStoreW& name) {
        if (index_.empty() && (!array.keys || array.keys->inarray < kIndexedFrom)) return array.getKeyIndexStr(name);
        return guardAllocation(u"VariableStore::fromJson(): member index", [&] {
            if (index_.empty()) {
                for (const StrStoreExW* key : *array.keys) index_.emplace(key->view(), key->values[0]);
            }
            if (const auto found = index_.find(name.view()); found != index_.end()) return found->second;
            auto key = std::make_unique<StrStoreExW>();
            key->setStringAndStringLength(name.c_str(), static_cast<int>(name.length));
            const StrStoreExW* added = key.get();
            const std::int32_t slot = array.addKey(key.release());
            index_.emplace(added->view(), slot);
            return slot;
        });
    }

private:
    static constexpr std::uint32_t kIndexedFrom = 32;
    std::unordered_map<std::u16string_view, std::int32_t> index_;
};

class JsonReader {
public:
    // Reads one value at p into value; p moves past it on success.
    bool readValue(VariableStore& value, const char16_t*& p, int depth) {
        value.setType(VariableStore::kTypeNone);
        p = skipSpace(p);
        switch (*p) {
        case u'"': return readString(value, p);
        case u'[': return depth < VariableStore::kMaxJsonDepth && readArray(value, p, depth);
        case u'{': return depth < VariableStore::kMaxJsonDepth && readObject(value, p, depth);
        case u't': return readWord(value, p, u"true", 1);
        case u'f': return readWord(value, p, u"false", 0);
        case u'n': return readWord(value, p, u"null", -1);
        default: break;
        }
        if (*p == u'-' || isAsciiDigit(*p)) return readNumber(value, p);
        return false;
    }

private:
    StrStoreW name_;   // the member name being read; copied into the key list before the member's value

    static bool readString(VariableStore& value, const char16_t*& p) {
        StrStoreW& target = value.resetToString();
        const char16_t* end = nullptr;
        if (!readJsonString(&target, p, &end, nullptr)) return false;
        p = end;
        return true;
    }

    static bool readNumber(VariableStore& value, const char16_t*& p) {
        bool isDouble = false;
        const char16_t* q = p + 1;
        for (; isNumberChar(*q); ++q) isDouble = isDouble || !isAsciiDigit(*q);
        if (isDouble) {
            value.setType(VariableStore::kTypeDouble);
            value.data.d = readDecimalDouble(p);
        } else {
            value.setType(VariableStore::kTypeInt);
            value.data.i = getIntAndEnd(p, nullptr);
        }
        p = q;
        return true;
    }

    // intValue -1: null.
    static bool readWord(VariableStore& value, const char16_t*& p, const char16_t* word, int intValue) {
        const std::size_t n = char16Length(word);
        if (char16CompareN(p, word, n) != 0) return false;
        if (intValue >= 0) {
            value.setType(VariableStore::kTypeInt);
            value.data.i = intValue;
        }
        p += n;
        return true;
    }

    bool readArray(VariableStore& value, const char16_t*& p, int depth) {
        value.setType(VariableStore::kTypeArray);
        ++p;
        for (;;) {
            p = skipSpace(p);
            if (*p == u']') break;
            VariableStore* element = value.getArrayElement(value.data.array->nextIndex);
            if (!element || !readValue(*element, p, depth + 1)) return false;
            p = skipSpace(p);
            if (*p == u']') break;
            if (*p != u',') return false;
            ++p;
        }
        ++p;
        return true;
    }

    bool readObject(VariableStore& value, const char16_t*& p, int depth) {
        value.setType(VariableStore::kTypeArray);
        MemberSlots slots;
        ++p;
        for (;;) {
            p = skipSpace(p);
            if (*p == u'}') break;
            const char16_t* end = nullptr;
            if (!readJsonString(&name_, p, &end, nullptr)) return false;
            p = skipSpace(end);
            if (*p != u':') return false;
            ++p;
            if (name_.isEmpty()) {
                // No slot can hold a member without a name: its value is read and dropped.
                VariableStore dropped;
                if (!readValue(dropped, p, depth + 1)) return false;
            } else {
                const std::int32_t slot = slots.slotOf(*value.data.array, name_);
                VariableStore* element = value.getArrayElement(slot);
                if (!element || !readValue(*element, p, depth + 1)) return false;
            }
            p = skipSpace(p);
            if (*p == u'}') break;
            if (*p != u',') return false;
            ++p;
        }
        ++p;
        return true;
    }
};

}  // namespace

void VariableStore::toJson(StrStoreW& out, bool append) const {
    StrStoreW scratch;
    if (&out == text.get()) {
        // Writing a value into its own text: build aside so the text is read whole before it changes.
        StrStoreW built(out, kStrExactSize);
        if (!append) built.setString(nullptr);
        writeJson(built, scratch);
        out = std::move(built);
        return;
    }
    if (!append) out.setString(nullptr);
    writeJson(out, scratch);
}

void VariableStore::writeJson(StrStoreW& out, StrStoreW& scratch) const {
    reserveRoom(out, 64);  // punctuation, a number
    switch (type) {
    case kTypeString:
        appendJsonString(out, text ? text->view() : std::u16string_view(), scratch);
        return;
    case kTypeInt:
        appendDecimal(out, data.i);
        return;
    case kTypeDouble:
        if (!std::isfinite(data.d)) break;
        scratch.setFormatted(data.d, u"%.15g");
        out.append(scratch);
        return;
    case kTypeArray: {
        const ArrayData& array = *data.array;
        if (array.keys) {
            out.append(u"{");
            bool first = true;
            for (const StrStoreExW* key : *array.keys) {
                if (!first) out.append(u",");
                first = false;
                appendJsonString(out, key->view(), scratch);
                out.append(u":");
                const std::int32_t slot = key->values[0];
                const VariableStore* element =
                    slot >= 0 ? array.values->getPointer(static_cast<std::uint32_t>(slot)) : nullptr;
                if (element) element->writeJson(out, scratch);
                else out.append(u"null");
            }
            out.append(u"}");
            return;
        }
        out.append(u"[");
        for (std::int32_t slot = 0; slot < array.nextIndex; ++slot) {
            if (slot > 0) out.append(u",");
            const VariableStore* element = array.values->getPointer(static_cast<std::uint32_t>(slot));
            if (element) element->writeJson(out, scratch);
            else out.append(u"null");
        }
        out.append(u"]");
        return;
    }
    default:
        break;
    }
    out.append(u"null");
}

bool VariableStore::fromJson(const char16_t* input, const char16_t** end) {
    // The old payload goes first, so a large document read again reuses its memory. The new value is read
    // into a value of its own and taken over at the end, so a text in this value's own string stays whole
    // while it is read.
    setType(kTypeNone);
    if (!input) return false;
    VariableStore result;
    const char16_t* p = input;
    JsonReader reader;
    const bool ok = reader.readValue(result, p, 0);
    moveFrom(result);
    if (ok && end) *end = p;
    return ok;
}
