// entities.cpp - HTML and XML character references: the named tables, one reference, and the basic five.
//
// A reference is read without looking further than its own digits, or than the longest name and its ";", so
// decoding a long text costs time in proportion to its length whatever it holds.
#include "core/entities.h"

#include "core/char16.h"
#include "core/entitytables_p.h"

#include <memory>
#include <new>
#include <string_view>

namespace {

using View = std::u16string_view;

struct XmlName {
    const char16_t* name;
    std::uint8_t length;
    char16_t character;
};
constexpr XmlName kXmlNames[] = {
    {u"quot", 4, u'"'}, {u"amp", 3, u'&'}, {u"apos", 4, u'\''}, {u"lt", 2, u'<'}, {u"gt", 2, u'>'},
};

// Values above this stop growing while digits are read, so no run of digits can overflow.
constexpr std::uint32_t kLargestReference = 0xFFFF;

// The order of kHtml5Entities: ignoring ASCII case first, then code units.
int compareHtml5Order(View a, View b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = asciiToLower(a[i]), y = asciiToLower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool lookupHtml4(View name, char16_t* character) noexcept {
    std::size_t low = 0, high = kHtml4EntityCount;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const Html4Entity& e = kHtml4Entities[kHtml4EntitiesByName[mid]];
        const int order = View(e.name, e.length).compare(name);
        if (order == 0) {
            if (character) *character = e.character;
            return true;
        }
        if (order < 0) low = mid + 1;
        else high = mid;
    }
    return false;
}

// "U+" and five hexadecimal digits: the code point, or 0 when the text is not of that form.
std::uint32_t parseCodePoint(const char16_t* text) noexcept {
    if (text[0] != u'U' || text[1] != u'+') return 0;
    std::uint32_t value = 0;
    for (int i = 2; i < 7; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) return 0;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

bool lookupHtml5(View name, char16_t* character) noexcept {
    std::size_t low = 0, high = kHtml5EntityCount;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        const Html5Entity& e = kHtml5Entities[mid];
        const int order = compareHtml5Order(View(e.name, e.length), name);
        if (order == 0) {
            // Two code points ("U+xxxxx U+yyyyy") or one beyond the basic plane have no one-unit character.
            if (e.codePoints[7] != 0) return false;
            const std::uint32_t cp = parseCodePoint(e.codePoints);
            if (cp == 0 || cp > 0xFFFF) return false;
            if (character) *character = static_cast<char16_t>(cp);
            return true;
        }
        if (order < 0) low = mid + 1;
        else high = mid;
    }
    return false;
}

// Every name of both tables with what lookupHtml4, then lookupHtml5, answer for it, in an open-addressed
// hash table built once: a reference costs one hash of its name and about one comparison, where the two
// binary searches cost some twenty. Answers are the same: the tables' own lookups build it.
class NameIndex {
public:
    NameIndex() {
        for (const Html5Entity& e : kHtml5Entities) add(View(e.name, e.length));
        for (const Html4Entity& e : kHtml4Entities) add(View(e.name, e.length));
    }

    /// name with its hash (nameHash): the name scan of decodeEntityAt hashes as it reads.
    bool find(View name, std::uint32_t nameHash, char16_t* character) const noexcept {
        for (std::size_t slot = slotOf(nameHash);; slot = (slot + 1) & kMask) {
            const Entry& e = entries_[slot];
            if (!e.name) return false;
            if (e.hash == nameHash && e.length == name.size() && View(e.name, e.length) == name) {
                if (e.found && character) *character = e.character;
                return e.found;
            }
        }
    }

    // A rotate and an exclusive or a character (two cycles where a multiply a character costs four); the
    // multiply of slotOf mixes the bits once at the end.
    static constexpr std::uint32_t kHashStart = 0;
    static constexpr std::uint32_t hashStep(std::uint32_t h, char16_t c) noexcept {
        return ((h << 5) | (h >> 27)) ^ c;
    }
    static std::uint32_t hash(View name) noexcept {
        std::uint32_t h = kHashStart;
        for (const char16_t c : name) h = hashStep(h, c);
        return h;
    }

private:
    static constexpr std::size_t kSlots = 8192;  // more than three times the names, so probes stay short
    static constexpr std::size_t kMask = kSlots - 1;
    static constexpr int kSlotBits = 13;
    static_assert(kSlots == std::size_t{1} << kSlotBits);

    static std::size_t slotOf(std::uint32_t nameHash) noexcept {
        return (nameHash * 0x9E3779B1u) >> (32 - kSlotBits);
    }
    static_assert(kSlots > 2 * (kHtml4EntityCount + kHtml5EntityCount));

    // The hash is kept beside the name, so a probe that meets another name mostly ends without comparing.
    struct Entry {
        const char16_t* name = nullptr;
        std::uint32_t hash = 0;
        std::uint8_t length = 0;
        bool found = false;
        char16_t character = 0;
    };

    void add(View name) {
        const std::uint32_t nameHash = hash(name);
        std::size_t slot = slotOf(nameHash);
        while (entries_[slot].name) {
            if (View(entries_[slot].name, entries_[slot].length) == name) return;  // a name met before
            slot = (slot + 1) & kMask;
        }
        Entry& e = entries_[slot];
        e.name = name.data();
        e.hash = nameHash;
        e.length = static_cast<std::uint8_t>(name.size());
        e.found = lookupHtml4(name, &e.character) || lookupHtml5(name, &e.character);
    }

    Entry entries_[kSlots];
};

// Built on first use; a function-local static is safe when several threads ask first at once.
const NameIndex& nameIndex() {
    static const NameIndex index;
    return index;
}

bool lookupName(View name, char16_t* character) noexcept {
    if (name.empty() || name.size() > kEntityNameMaxLength) return false;
    return nameIndex().find(name, NameIndex::hash(name), character);
}

// "#" digits ";" or "#x" hexdigits ";" at text (after the "&"): the value, 0 when not of that form or out of
// range; *length the characters through the ";".
char16_t decodeNumeric(const char16_t* text, int* length) noexcept {
    const char16_t* p = text + 1;
    const bool hex = *p == u'x' || *p == u'X';
    if (hex) ++p;
    const char16_t* digits = p;
    std::uint32_t value = 0;
    for (;; ++p) {
        int digit;
        if (hex) {
            digit = hexDigitValue(*p);
        } else {
            digit = isAsciiDigit(*p) ? *p - u'0' : -1;
        }
        if (digit < 0) break;
        if (value <= kLargestReference) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    if (p == digits || *p != u';' || value == 0 || value > kLargestReference) return 0;
    *length = static_cast<int>(p - text + 1);
    return static_cast<char16_t>(value);
}

}  // namespace

StrStoreW* unescapeBasicEntities(StrStoreW** slot, const char16_t* source, flags_t flags) {
    if (!slot) return nullptr;
    std::unique_ptr<StrStoreW> fresh;
    StrStoreW* s = *slot;
    if (flags & kUnescapeNewString) {
        fresh.reset(new (std::nothrow) StrStoreW(source, kStrExactSize));
        if (!fresh) throw EOutOfMemoryError(u"unescapeBasicEntities(): new StrStoreW failed");
        s = fresh.get();
    } else {
        if (!s) return nullptr;
        s->setString(source);
    }
    if (flags & kUnescapeAmp) s->replaceAll(u"&amp;", u"&");
    if (flags & kUnescapeLt) s->replaceAll(u"&lt;", u"<");
    if (flags & kUnescapeGt) s->replaceAll(u"&gt;", u">");
    if (flags & kUnescapeQuot) s->replaceAll(u"&quot;", u"\"");
    if (fresh) *slot = fresh.release();
    return s;
}

char16_t decodeEntityAt(const char16_t* text, int* length, flags_t flags) noexcept {
    int dummy = 0;
    if (!length) length = &dummy;
    *length = 0;
    if (!text) return 0;
    // Every form ends with a ";" right after what it reads, so "no ';' anywhere after" needs no scan of its own.
    if (text[0] == u'#') {
        if (const char16_t c = decodeNumeric(text, length)) return c;
    }
    if (flags & kEntityXmlNamesOnly) {
        for (const XmlName& x : kXmlNames) {
            // Unit by unit: the terminator of a short text differs from every name unit and ends the compare.
            std::size_t i = 0;
            while (i < x.length && text[i] == x.name[i]) ++i;
            if (i == x.length && text[i] == u';') {
                *length = x.length + 1;
                return x.character;
            }
        }
        return 0;
    }
    // The name runs to the first ";". Table names are ASCII letters and digits of at most
    // kEntityNameMaxLength characters, so a name holding anything else, or a longer one, cannot match and
    // the scan stops there.
    std::size_t n = 0;
    std::uint32_t nameHash = NameIndex::kHashStart;
    while (n <= kEntityNameMaxLength && isAsciiAlnum(text[n])) {
        nameHash = NameIndex::hashStep(nameHash, text[n]);
        ++n;
    }
    if (n == 0 || n > kEntityNameMaxLength || text[n] != u';') return 0;
    char16_t c = 0;
    if (!nameIndex().find(View(text, n), nameHash, &c)) return 0;
    *length = static_cast<int>(n + 1);
    return c;
}

bool lookupEntityName(const char16_t* name, char16_t* character) noexcept {
    if (!name) return false;
    std::size_t n = 0;
    while (n <= kEntityNameMaxLength && name[n]) ++n;
    return lookupName(View(name, n), character);
}
