// variablestore_json.cpp - the typed value written as compact JSON and read back from JSON text.
//
// The reader is recursive, one frame per nesting level, and refuses values nested deeper than kMaxJsonDepth,
// so a downloaded "[[[[..." fails instead of exhausting the stack. The writer writes only what the reader
// reads back: control characters become \u00XX and non-finite doubles null.
#include "core/variablestore.h"
#include "core/variablestore_p.h"

#include "core/char16.h"
#include "core/escapes.h"
#include "core/kxalloc.h"
#include "core/numbercheck.h"
#include "core/strstorewcarver.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// A value that opens no array: its JSON form, or null for a type without one.
void writeJsonScalar(JsonWriter& out, const VariableStore& value) {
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
    default:
        break;
    }
    out.put(u"null");
}

// An array with a key list is an object of its keyed elements, any other an array of its slots. The arrays
// being written are kept in a list of their own, innermost last, so any depth costs no stack.
void writeJsonValue(JsonWriter& out, const VariableStore& root) {
    struct Open {
        const VariableStore::ArrayData* array;
        std::uint32_t next;   // the next key (object) or slot (array)
        bool keyed;
        bool any;             // a member was written
    };
    std::vector<Open> open;
    auto write = [&](const VariableStore* value) {
        if (!value) {
            out.put(u"null");
        } else if (value->type == VariableStore::kTypeArray) {
            const VariableStore::ArrayData& array = *value->data.array;
            const bool keyed = array.keys != nullptr;
            out.put(keyed ? u'{' : u'[');
            open.push_back({&array, 0, keyed, false});
        } else {
            writeJsonScalar(out, *value);
        }
    };
    guardAllocation(u"VariableStore::toJson()", [&] {
        write(&root);
        while (!open.empty()) {
            Open& top = open.back();
            const VariableStore::ArrayData& array = *top.array;
            if (top.keyed) {
                const std::uint32_t keys = array.keys->extent();
                while (top.next < keys && !array.keys->getPointer(top.next)) ++top.next;
                if (top.next >= keys) {
                    out.put(u'}');
                    open.pop_back();
                    continue;
                }
                const StrStoreExW* key = array.keys->getPointer(top.next++);
                if (top.any) out.put(u',');
                top.any = true;
                writeJsonString(out, key->view());
                out.put(u':');
                const std::int32_t slot = key->values[0];
                write(slot >= 0 ? array.values->getPointer(static_cast<std::uint32_t>(slot)) : nullptr);
                continue;
            }
            if (top.next >= static_cast<std::uint32_t>(array.nextIndex)) {
                out.put(u']');
                open.pop_back();
                continue;
            }
            const std::uint32_t slot = top.next++;
            if (slot > 0) out.put(u',');
            write(array.values->getPointer(slot));
        }
    });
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

// The characters that end a plain run of a JSON string's characters below 128: the closing quote, the backslash
// and the characters a string may not hold raw (the terminator among them).
constexpr auto kEndsPlainRun = [] {
    std::array<bool, 128> ends{};
    for (int c = 0; c < 0x20; ++c) ends[c] = true;
    ends[u'"'] = ends[u'\\'] = ends[0x7F] = true;
    return ends;
}();

// The end of the plain run of a string's characters from p: the closing quote, a backslash or a character the
// string may not hold (C1 controls too).
const char16_t* plainRunEnd(const char16_t* p) noexcept {
    for (;; ++p) {
        const char16_t c = *p;
        if (c < 0x80) {
            if (kEndsPlainRun[c]) return p;
        } else if (c <= 0x9F) {
            return p;
        }
    }
}

// Decodes the JSON string whose opening quote is at p into out, as readJsonString reads one: the escapes of
// JSON, \u0000 dropped, a backslash before any other letter kept as it is. Returns the position after the
// closing quote, or null when the string is bad (a raw control character, the end of the text, a \u without
// four hex digits); out then holds what was decoded before.
const char16_t* decodeJsonString(const char16_t* p, std::u16string& out) {
    out.clear();
    ++p;
    for (;;) {
        const char16_t* run = p;
        p = plainRunEnd(p);
        out.append(run, static_cast<std::size_t>(p - run));
        if (*p == u'"') return p + 1;
        if (*p != u'\\') return nullptr;
        if (const char16_t c = jsonEscapedChar(p[1])) {
            out.push_back(c);
            p += 2;
            continue;
        }
        if (p[1] != u'u') {
            out.push_back(u'\\');   // the letter is read as text next
            ++p;
            continue;
        }
        int value = 0;
        for (int k = 2; k < 6; ++k) {
            const int digit = hexDigitValue(p[k]);
            if (digit < 0) return nullptr;
            value = value * 16 + digit;
        }
        if (value != 0) out.push_back(static_cast<char16_t>(value));
        p += 6;
    }
}

bool sameText(const StrStoreExW& key, std::u16string_view name) noexcept {
    return key.length == name.size() && std::memcmp(key.c_str(), name.data(), name.size() * sizeof(char16_t)) == 0;
}

std::uint32_t hashName(std::u16string_view name) noexcept {
    std::uint32_t h = 2166136261u;
    for (const char16_t c : name) h = (h ^ c) * 16777619u;
    return h;
}

// Finds the members of one object being read by name, in its keys read so far. Small objects search the keys;
// from kIndexedFrom members on, an open-addressing table of positions keeps a large object (outside data, a
// million members) from costing a linear key search per member.
class MemberIndex {
public:
    static constexpr std::size_t kIndexedFrom = 32;

    /// The slot of the member named name among keys[0] to keys[count - 1], or -1 when there is none.
    std::int32_t find(StrStoreExW* const* keys, std::size_t count, std::u16string_view name) {
        if (count < kIndexedFrom) {
            for (std::size_t i = 0; i < count; ++i) {
                if (sameText(*keys[i], name)) return keys[i]->values[0];
            }
            return -1;
        }
        if ((count + 1) * 2 > table_.size()) {
            guardAllocation(u"VariableStore::fromJson(): member index", [&] { rebuild(keys, count); });
        } else {
            while (indexed_ < count) insert(keys, indexed_++);
        }
        const std::uint32_t hash = hashName(name);
        const std::size_t mask = table_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint32_t entry = table_[at];
            if (entry == 0) {
                // The name's key is added next, as key count: its hash is known already.
                missHash_ = hash;
                missPosition_ = count;
                return -1;
            }
            const StrStoreExW* key = keys[entry - 1];
            if (sameText(*key, name)) return key->values[0];
        }
    }

private:
    std::vector<std::uint32_t> table_;   // 0: empty; else 1 + a position among the keys
    std::size_t indexed_ = 0;            // keys entered so far
    std::uint32_t missHash_ = 0;         // the hash of the last name not found, and the position its key gets
    std::size_t missPosition_ = SIZE_MAX;

    void rebuild(StrStoreExW* const* keys, std::size_t count) {
        std::size_t size = 64;
        while (size < (count + 1) * 4) size *= 2;
        table_.assign(size, 0);
        for (indexed_ = 0; indexed_ < count; ++indexed_) insert(keys, indexed_);
    }
    void insert(StrStoreExW* const* keys, std::size_t position) {
        const std::size_t mask = table_.size() - 1;
        const std::uint32_t hash = position == missPosition_ ? missHash_ : hashName(keys[position]->view());
        std::size_t at = hash & mask;
        while (table_[at] != 0) at = (at + 1) & mask;
        table_[at] = static_cast<std::uint32_t>(position + 1);
    }
};

// Reads one JSON text into values it makes itself: values and array payloads carved side by side in shared
// blocks, short strings carved likewise, and one key object for the members of the same name in the same slot
// of every object (the records of a list mostly name the same members in the same order). The elements of an
// array are gathered first and then placed in a slot list of exactly their number, so no list grows by steps
// or keeps growth room.
class JsonReader {
public:
    JsonReader() = default;
    ~JsonReader() {
        for (std::size_t at = 0; at < lastKeyAt_.size(); ++at) letGoOfKey(at);
    }
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Reads one value at p into value, a value of type 0; p moves past it on success.
    bool readValue(VariableStore& value, const char16_t*& p, int depth) {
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
    ValueCarver values_;
    StrStoreWCarver strings_;
    StrStoreExW keyScratch_;   // a new key's text, before it is copied at its exact size
    std::u16string escaped_;   // a string or member name with escapes, decoded; a name is used before the next
                               // string is read
    // By slot: the key last made for that slot, which the next object can share, and the holds of the lists
    // it went to so far. While the reader keeps a key, it has a large hold on it (kReaderHolds) in place of
    // those, so giving a list a key costs no count of its own.
    std::vector<StrStoreExW*> lastKeyAt_;
    std::vector<std::int32_t> listHolds_;
    static constexpr std::int32_t kReaderHolds = std::int32_t{1} << 30;
    // Elements and keys of the arrays and objects being read, innermost last, owned here until placed in their
    // array; each pending key carries the hold of the list it will go to.
    std::vector<VariableStore*> pending_;
    std::vector<StrStoreExW*> pendingKeys_;

    // A string without escapes is copied once, straight from the text; one with escapes is decoded into the
    // scratch first. A string that fails keeps what was read of it, as the reading leaves it.
    bool readString(VariableStore& value, const char16_t*& p) {
        const char16_t* run = plainRunEnd(p + 1);
        if (*run == u'"') {
            setText(value, std::u16string_view(p + 1, static_cast<std::size_t>(run - p - 1)));
            p = run + 1;
            return true;
        }
        const char16_t* end = guardAllocation(u"VariableStore::fromJson()", [&] { return decodeJsonString(p, escaped_); });
        setText(value, escaped_);
        if (!end) return false;
        p = end;
        return true;
    }

    void setText(VariableStore& value, std::u16string_view text) {
        value.text.reset(strings_.newWithInlineText(text));
        value.type = VariableStore::kTypeString;
    }

    static bool readNumber(VariableStore& value, const char16_t*& p) {
        bool isDouble = false;
        const char16_t* q = p + 1;
        for (; isNumberChar(*q); ++q) isDouble = isDouble || !isAsciiDigit(*q);
        if (isDouble) {
            value.type = VariableStore::kTypeDouble;
            value.data.d = readDecimalDouble(p);
        } else {
            value.type = VariableStore::kTypeInt;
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
            value.type = VariableStore::kTypeInt;
            value.data.i = intValue;
        }
        p += n;
        return true;
    }

    // Room for one more entry on a pending stack, so the push that follows cannot fail.
    template <class T>
    static void makeRoom(std::vector<T>& stack) {
        if (stack.size() < stack.capacity()) return;
        guardAllocation(u"VariableStore::fromJson()", [&] { stack.reserve(std::max<std::size_t>(64, stack.size() * 2)); });
    }

    // A new element of type 0 on the pending stack; null when the array has no slot left.
    VariableStore* newPending(std::size_t base) {
        if (pending_.size() - base >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1)) {
            return nullptr;
        }
        std::unique_ptr<VariableStore> element(values_.newValue());
        makeRoom(pending_);
        pending_.push_back(element.get());
        return element.release();
    }

    // Deletes the pending elements from base on and lets go of the pending keys from keyBase on.
    void dropPending(std::size_t base, std::size_t keyBase) noexcept {
        for (std::size_t i = base; i < pending_.size(); ++i) delete pending_[i];
        pending_.resize(base);
        for (std::size_t i = keyBase; i < pendingKeys_.size(); ++i) releaseSharedKey(pendingKeys_[i]);
        pendingKeys_.resize(keyBase);
    }

    // Makes value an array of the pending elements from base on (slots 0 onwards) with the pending keys from
    // keyBase on, each list in a slot block of exactly its size. When no payload or block can be had, the
    // pending elements and keys are dropped (the value may then be an empty array).
    void placePending(VariableStore& value, std::size_t base, std::size_t keyBase) {
        const std::size_t count = pending_.size() - base;
        const std::size_t keyCount = pendingKeys_.size() - keyBase;
        try {
            VariableStore::ArrayData* const array = values_.newArrayData(keyCount);
            value.data.array = array;
            value.type = VariableStore::kTypeArray;
            if (count > 0) giveExactBlock(*array->values, count);
            if (keyCount > 0 && !array->keys->items) giveExactBlock(*array->keys, keyCount);
        } catch (...) {
            dropPending(base, keyBase);
            throw;
        }
        VariableStore::ArrayData& array = *value.data.array;
        // As setPointer stores them, slot by slot: the list is sparse, its slots addressed by number.
        if (count > 0) {
            std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(base), pending_.end(), array.values->items);
            array.values->sparse = 1;
        }
        array.nextIndex = static_cast<std::int32_t>(count);
        for (std::size_t i = 0; i < keyCount; ++i) array.keys->push(pendingKeys_[keyBase + i]);
        pending_.resize(base);
        pendingKeys_.resize(keyBase);
    }

    // A new list's slot block, of exactly slots slots, taken straight from the allocation seam the list's own
    // growth uses (kxFree frees it with the list).
    static void giveExactBlock(PointerArrayBase& list, std::size_t slots) {
        assert(!list.items && "a new list");
        void* const block = kxMalloc(slots * sizeof(void*));
        if (!block) throw EOutOfMemoryError(u"VariableStore::fromJson(): " + decimalText(slots) + u" slots");
        list.items = static_cast<void**>(block);
        list.allocated = static_cast<std::uint32_t>(slots);
    }

    // Reads the elements of an array or object into value, gathered on the pending stack and placed when the
    // reading ends, well or not.
    template <class ReadElements>
    bool readContainer(VariableStore& value, ReadElements readElements) {
        const std::size_t base = pending_.size();
        const std::size_t keyBase = pendingKeys_.size();
        bool ok = false;
        try {
            ok = readElements(base, keyBase);
        } catch (...) {
            dropPending(base, keyBase);
            throw;
        }
        placePending(value, base, keyBase);
        return ok;
    }

    bool readArray(VariableStore& value, const char16_t*& p, int depth) {
        return readContainer(value, [&](std::size_t base, std::size_t) {
            ++p;
            for (;;) {
                p = skipSpace(p);
                if (*p == u']') break;
                VariableStore* element = newPending(base);
                if (!element || !readValue(*element, p, depth + 1)) return false;
                p = skipSpace(p);
                if (*p == u']') break;
                if (*p != u',') return false;
                ++p;
            }
            ++p;
            return true;
        });
    }

    // The key for a new member named name in slot: the one the last object had there when the names agree,
    // else a new one, which the reader keeps for the next object.
    StrStoreExW* keyFor(std::int32_t slot, std::u16string_view name) {
        const auto at = static_cast<std::size_t>(slot);
        if (at < lastKeyAt_.size()) {
            StrStoreExW* last = lastKeyAt_[at];
            if (last && sameText(*last, name)) return last;
        } else {
            guardAllocation(u"VariableStore::fromJson(): keys", [&] {
                listHolds_.resize(at + 1, 0);
                lastKeyAt_.resize(at + 1, nullptr);
            });
        }
        // Copied from the scratch key, so the text gets a block of exactly its size.
        keyScratch_.setStringAndStringLength(name.data(), static_cast<int>(name.size()));
        auto key = std::make_unique<StrStoreExW>(keyScratch_, kStrExactSize);
        key->values[0] = slot;
        key->values[1] = kReaderHolds;
        letGoOfKey(at);
        lastKeyAt_[at] = key.release();
        return lastKeyAt_[at];
    }

    // The reader's large hold on the key kept for a slot becomes the holds of the lists it went to.
    void letGoOfKey(std::size_t at) noexcept {
        if (!lastKeyAt_[at]) return;
        releaseSharedKey(lastKeyAt_[at], kReaderHolds - listHolds_[at]);
        lastKeyAt_[at] = nullptr;
        listHolds_[at] = 0;
    }

    // A new member named name: a pending key for the next slot and a pending element for it.
    VariableStore* addMember(std::size_t base, std::size_t keyBase, std::u16string_view name) {
        const std::size_t slot = pendingKeys_.size() - keyBase;
        if (slot >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1)) {
            throw EOutOfMemoryError(u"VariableStore::ArrayData::addKey(): no slot left");
        }
        StrStoreExW* key = keyFor(static_cast<std::int32_t>(slot), name);
        makeRoom(pendingKeys_);
        pendingKeys_.push_back(key);
        ++listHolds_[slot];
        return newPending(base);   // when this throws, the key goes with the other pending keys
    }

    // The member name at p, read into a view that stays valid until the next name is read.
    bool readName(const char16_t*& p, std::u16string_view& name) {
        if (*p != u'"') return false;
        const char16_t* run = plainRunEnd(p + 1);
        if (*run == u'"') {
            name = std::u16string_view(p + 1, static_cast<std::size_t>(run - p - 1));
            p = run + 1;
            return true;
        }
        const char16_t* end = guardAllocation(u"VariableStore::fromJson()", [&] { return decodeJsonString(p, escaped_); });
        if (!end) return false;
        name = escaped_;
        p = end;
        return true;
    }

    bool readObject(VariableStore& value, const char16_t*& p, int depth) {
        return readContainer(value, [&](std::size_t base, std::size_t keyBase) {
            MemberIndex index;
            ++p;
            for (;;) {
                p = skipSpace(p);
                if (*p == u'}') break;
                std::u16string_view name;
                if (!readName(p, name)) return false;
                p = skipSpace(p);
                if (*p != u':') return false;
                ++p;
                if (name.empty()) {
                    // No slot can hold a member without a name: its value is read and dropped.
                    VariableStore dropped;
                    if (!readValue(dropped, p, depth + 1)) return false;
                } else {
                    const std::size_t keyCount = pendingKeys_.size() - keyBase;
                    const std::int32_t slot = index.find(pendingKeys_.data() + keyBase, keyCount, name);
                    VariableStore* element = nullptr;
                    if (slot >= 0) {
                        // A repeated name keeps its first slot and takes the later value.
                        element = pending_[base + static_cast<std::size_t>(slot)];
                        element->setType(VariableStore::kTypeNone);
                    } else {
                        element = addMember(base, keyBase, name);
                    }
                    if (!element || !readValue(*element, p, depth + 1)) return false;
                }
                p = skipSpace(p);
                if (*p == u'}') break;
                if (*p != u',') return false;
                ++p;
            }
            ++p;
            return true;
        });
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
    if (!append && out.buffer) {
        // Emptied in place: a buffer written before is large enough again, and setString would give a large
        // one back.
        out.length = 0;
        out.buffer[0] = 0;
    }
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
