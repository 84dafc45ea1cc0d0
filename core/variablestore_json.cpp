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
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Characters the JSON reader refuses raw and addEscapes leaves as they are.
bool needsUnicodeEscape(char16_t c) noexcept { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Writes JSON text straight into a string's buffer through a pointer, growing the buffer by half at a time, so
// a value costs a few stores instead of an append call per piece. The string's length is brought up to date
// before every growth and when the writer goes, so the string holds whatever was written so far even when a
// growth fails (EOutOfMemoryError).
class JsonWriter {
public:
    explicit JsonWriter(StrStoreW& out) : out_(out) { resume(); }
    ~JsonWriter() { commit(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    /// Room for n more characters; returns the write position, to be moved on with advanceTo.
    char16_t* room(std::size_t n) {
        if (static_cast<std::size_t>(limit_ - p_) < n) grow(n);
        return p_;
    }
    void advanceTo(char16_t* p) noexcept { p_ = p; }

    void put(char16_t c) { *room(1) = c; ++p_; }
    void put(std::u16string_view text) {
        char16_t* p = room(text.size());
        std::copy(text.begin(), text.end(), p);
        p_ = p + text.size();
    }

private:
    void commit() noexcept {
        if (!out_.buffer) return;
        out_.length = static_cast<std::uint32_t>(p_ - out_.buffer);
        out_.buffer[out_.length] = 0;
    }
    void resume() noexcept {
        p_ = out_.buffer ? out_.buffer + out_.length : nullptr;
        limit_ = out_.buffer ? out_.buffer + out_.capacity - 1 : nullptr;  // the terminator's place stays free
    }
    void grow(std::size_t n) {
        commit();
        const std::uint32_t length = out_.length;
        const std::uint64_t needed = std::uint64_t{length} + n + 1;
        const std::uint64_t target = std::max<std::uint64_t>(needed, std::uint64_t{out_.capacity} + out_.capacity / 2);
        if (target >= std::numeric_limits<std::uint32_t>::max()) {
            throw EOutOfMemoryError(u"VariableStore::toJson(): text too long, " + decimalText(needed) + u" characters");
        }
        out_.setStringLength(static_cast<unsigned>(target), nullptr);  // the string is as it was when this fails
        out_.length = length;
        out_.buffer[length] = 0;
        resume();
    }

    StrStoreW& out_;
    char16_t* p_ = nullptr;
    char16_t* limit_ = nullptr;
};

// The JSON form of one character: the backslash escapes of addEscapes, \u00XX for the control characters the
// reader refuses raw, or 0 when the character is written as it is.
char16_t escapeLetter(char16_t c) noexcept {
    if (const char16_t letter = escapeLetterFor(c, /*withBell=*/false)) return letter;
    return needsUnicodeEscape(c) ? u'u' : 0;
}

// A string between double quotes. A character takes at most six, so room is asked once for each piece of
// kPiece characters: enough for any text, and never six times a long one.
void writeJsonString(JsonWriter& out, std::u16string_view text) {
    constexpr std::size_t kPiece = 4096;
    out.put(u'"');
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        const std::u16string_view piece = text.substr(at, kPiece);
        char16_t* p = out.room(piece.size() * 6);
        for (const char16_t c : piece) {
            if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\' && c != u'/') {
                *p++ = c;
                continue;
            }
            const char16_t letter = escapeLetter(c);
            if (!letter) {
                *p++ = c;
                continue;
            }
            *p++ = u'\\';
            *p++ = letter;
            if (letter == u'u') {
                *p++ = u'0';
                *p++ = u'0';
                *p++ = lowerHexDigit(c >> 4);
                *p++ = lowerHexDigit(c);
            }
        }
        out.advanceTo(p);
    }
    out.put(u'"');
}

void writeJsonInt(JsonWriter& out, std::int32_t value) {
    char16_t* p = out.room(kDecimalUnitsMax);
    out.advanceTo(writeDecimal(p, value));
}

// A finite double as "%.15g" writes it (StrStoreW::setFormatted): the shortest of fixed and scientific with
// 15 significant digits, at least two exponent digits.
void writeJsonDouble(JsonWriter& out, double value) {
    char digits[32];
    const auto res = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    std::string_view number(digits, static_cast<std::size_t>(res.ptr - digits));
    char16_t* p = out.room(number.size() + 1);
    const std::size_t e = number.find('e');
    for (std::size_t i = 0; i < number.size(); ++i) {
        *p++ = static_cast<char16_t>(number[i]);
        if (e != std::string_view::npos && i == e + 1 && number.size() - (e + 2) < 2) *p++ = u'0';
    }
    out.advanceTo(p);
}

void writeJsonValue(JsonWriter& out, const VariableStore& value) {
    switch (value.type) {
    case VariableStore::kTypeString:
        writeJsonString(out, value.text ? value.text->view() : std::u16string_view());
        return;
    case VariableStore::kTypeInt:
        writeJsonInt(out, value.data.i);
        return;
    case VariableStore::kTypeDouble:
        if (!std::isfinite(value.data.d)) break;
        writeJsonDouble(out, value.data.d);
        return;
    case VariableStore::kTypeArray: {
        const VariableStore::ArrayData& array = *value.data.array;
        if (array.keys) {
            out.put(u'{');
            bool first = true;
            for (const StrStoreExW* key : *array.keys) {
                if (!first) out.put(u',');
                first = false;
                writeJsonString(out, key->view());
                out.put(u':');
                const std::int32_t slot = key->values[0];
                const VariableStore* element =
                    slot >= 0 ? array.values->getPointer(static_cast<std::uint32_t>(slot)) : nullptr;
                if (element) writeJsonValue(out, *element);
                else out.put(u"null");
            }
            out.put(u'}');
            return;
        }
        out.put(u'[');
        for (std::int32_t slot = 0; slot < array.nextIndex; ++slot) {
            if (slot > 0) out.put(u',');
            const VariableStore* element = array.values->getPointer(static_cast<std::uint32_t>(slot));
            if (element) writeJsonValue(out, *element);
            else out.put(u"null");
        }
        out.put(u']');
        return;
    }
    default:
        break;
    }
    out.put(u"null");
}

// White space as isSpaceChar tells it; below 128 that is tab to carriage return and the space, answered here
// without the character table.
const char16_t* skipSpace(const char16_t* p) noexcept {
    for (;; ++p) {
        const char16_t c = *p;
        if (c < 0x80) {
            if (c == u' ' || (c >= 9 && c <= 13)) continue;
            return p;
        }
        if (!isSpaceChar(c)) return p;
    }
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

// An object's key list, read whole, rarely grows again, so it keeps exactly its keys: the growth room of its
// first block (30 slots) is a good part of a small object's memory. Giving it back is optional: when the smaller
// block cannot be had, the list keeps the one it has.
void keepExactly(PointerArrayManagerT<StrStoreExW>& keys) {
    try {
        keys.shrinkArrayLength();
    } catch (const EOutOfMemoryError&) {
        // the list is as it was
    }
}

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
    StrStoreW text_;   // a string value being read, then copied into a block of the value's own

    // The text is read into the reader's scratch and then given one block with the string object, exactly its
    // size: one allocation a string where a string grown from empty costs two. A string that fails keeps what
    // was read of it, as the reading leaves it.
    bool readString(VariableStore& value, const char16_t*& p) {
        const char16_t* end = nullptr;
        const bool ok = readJsonString(&text_, p, &end, nullptr) != 0;
        value.text.reset(StrStoreW::newWithInlineText(text_.view()));
        value.setType(VariableStore::kTypeString);
        if (!ok) return false;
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
        if (value.data.array->keys) keepExactly(*value.data.array->keys);
        return true;
    }
};

}  // namespace

void VariableStore::toJson(StrStoreW& out, bool append) const {
    if (&out == text.get()) {
        // Writing a value into its own text: build aside so the text is read whole before it changes.
        StrStoreW built(out, kStrExactSize);
        if (!append) built.setString(nullptr);
        {
            JsonWriter writer(built);
            writeJsonValue(writer, *this);
        }
        out = std::move(built);
        return;
    }
    if (!append) out.setString(nullptr);
    JsonWriter writer(out);
    writeJsonValue(writer, *this);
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
