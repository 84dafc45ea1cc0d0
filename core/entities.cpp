// entities.cpp - HTML and XML character references: the named tables, one reference, the references of a text,
// and the basic five.
//
// A reference is read without looking further than its own digits, or than the longest name and its ";", and
// the search for the next ";" only moves forward, so decoding a long text costs time in proportion to its
// length whatever it holds. A text's "&" and ";" are found 64 units at a time, and a name of up to fifteen
// characters is looked up as one key read from the text, so a reference costs about a hundred instructions
// and no step waits for the one before it.
#include "core/entities.h"

#include "core/char16.h"
#include "core/entitytables_p.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- references whose ";" is known ----
//
// A name of up to fifteen characters and its ";" lie in the first sixteen UTF-16 units of the text. Every
// unit of a table name being ASCII, they map to a key of sixteen bytes: the units' low bytes in order, zero
// after the ";". The key holds the ";", so it also says how long the name is. A unit that is not a letter or
// digit maps to a byte that is not one either, and no table name holds a ";" or a zero, so such a key matches
// no name.

static_assert(std::endian::native == std::endian::little, "the first unit of a text is the low one of its word");

constexpr std::size_t kShortNameMax = kEntityWindow - 1;

struct NameKey {
    std::uint64_t low = 0;   // characters 0 to 7
    std::uint64_t high = 0;  // characters 8 to 15
    bool operator==(const NameKey&) const = default;
};

// The key of a name and its ";".
NameKey shortNameKey(View name) noexcept {
    std::uint8_t bytes[16] = {};
    for (std::size_t i = 0; i < name.size(); ++i) bytes[i] = static_cast<std::uint8_t>(name[i]);
    bytes[name.size()] = u';';
    NameKey key;
    std::memcpy(&key.low, bytes, 8);
    std::memcpy(&key.high, bytes + 8, 8);
    return key;
}

// For a ";" at unit s: the bytes of the key that hold the name and its ";".
struct KeyMask {
    std::uint64_t half[2];
};
constexpr auto kKeyMasks = [] {
    std::array<KeyMask, kEntityWindow> masks{};
    for (std::size_t s = 0; s < kEntityWindow; ++s) {
        for (std::size_t j = 0; j < 2; ++j) {
            const std::size_t bytes = s + 1 > 8 * j ? std::min<std::size_t>(s + 1 - 8 * j, 8) : 0;
            masks[s].half[j] = bytes == 8 ? ~0ull : (std::uint64_t{1} << (8 * bytes)) - 1;
        }
    }
    return masks;
}();

// The key of the name before text[semicolon] (semicolon below kEntityWindow; kEntityWindow units readable).
NameKey nameKeyAt(const char16_t* text, std::size_t semicolon) noexcept {
    std::uint64_t half[2];
#if defined(__SSE2__)
    // Saturating to bytes: a unit from U+0100 to U+7FFF becomes 0xFF, one from U+8000 up becomes 0.
    const __m128i units0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i units8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(half), _mm_packus_epi16(units0, units8));
#else
    for (std::size_t j = 0; j < 2; ++j) {
        std::uint8_t bytes[8];
        for (std::size_t k = 0; k < 8; ++k) {
            const char16_t c = text[8 * j + k];
            bytes[k] = c > 0xFF ? 0xFF : static_cast<std::uint8_t>(c);
        }
        std::memcpy(&half[j], bytes, 8);
    }
#endif
    return NameKey{half[0] & kKeyMasks[semicolon].half[0], half[1] & kKeyMasks[semicolon].half[1]};
}

// Every name of up to fifteen characters that lookupName finds, with its character, open-addressed by key;
// built once from lookupName, so the answers are the same.
class ShortNameIndex {
public:
    ShortNameIndex() {
        for (const Html5Entity& e : kHtml5Entities) add(View(e.name, e.length));
        for (const Html4Entity& e : kHtml4Entities) add(View(e.name, e.length));
    }

    /// The character of a key, 0 when no name has it.
    char16_t find(const NameKey& key) const noexcept {
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) & kMask) {
            const Entry& e = entries_[slot];
            if (e.key == key) return e.character;
            if (e.key.low == 0) return 0;
        }
    }

private:
    static constexpr int kSlotBits = 12;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;  // about twice the names
    static constexpr std::size_t kMask = kSlots - 1;

    static std::size_t slotOf(const NameKey& key) noexcept {
        return static_cast<std::size_t>(((key.low ^ (key.high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull) >>
                                        (64 - kSlotBits));
    }

    struct Entry {
        NameKey key;  // low 0: a free slot (a key always holds a character there)
        char16_t character = 0;
    };

    void add(View name) {
        char16_t character = 0;
        if (name.size() > kShortNameMax || !lookupName(name, &character)) return;
        const NameKey key = shortNameKey(name);
        std::size_t slot = slotOf(key);
        while (entries_[slot].key.low != 0 && !(entries_[slot].key == key)) slot = (slot + 1) & kMask;
        entries_[slot] = Entry{key, character};
    }

    Entry entries_[kSlots];
};

const ShortNameIndex& shortNameIndex() {
    static const ShortNameIndex index;
    return index;
}

// "#" digits or "#x" hexadecimal digits up to text[semicolon]: the value, 0 when not of that form or out of
// range.
char16_t decodeNumericTo(const char16_t* text, std::size_t semicolon) noexcept {
    std::size_t i = 1;
    const bool hex = text[1] == u'x' || text[1] == u'X';
    if (hex) ++i;
    if (i >= semicolon) return 0;
    std::uint32_t value = 0;
    if (hex) {
        for (; i < semicolon; ++i) {
            const int digit = hexDigitValue(text[i]);
            if (digit < 0) return 0;
            if (value <= kLargestReference) value = value * 16 + static_cast<std::uint32_t>(digit);
        }
    } else {
        for (; i < semicolon; ++i) {
            if (!isAsciiDigit(text[i])) return 0;
            if (value <= kLargestReference) value = value * 10 + static_cast<std::uint32_t>(text[i] - u'0');
        }
    }
    if (value == 0 || value > kLargestReference) return 0;
    return static_cast<char16_t>(value);
}

// decodeEntityTo for what is not a short name: numbers, the five XML names and long names.
char16_t decodeOtherTo(const char16_t* text, std::size_t semicolon, flags_t flags) noexcept {
    if (semicolon == 0) return 0;
    if (text[0] == u'#') return decodeNumericTo(text, semicolon);
    const View name(text, semicolon);
    if (flags & kEntityXmlNamesOnly) {
        for (const XmlName& x : kXmlNames) {
            if (name == View(x.name, x.length)) return x.character;
        }
        return 0;
    }
    char16_t c = 0;
    return lookupName(name, &c) ? c : 0;
}

// A name decodeEntityTo reads by its key.
bool isShortName(const char16_t* text, std::size_t semicolon, flags_t flags) noexcept {
    return semicolon - 1 < kShortNameMax && text[0] != u'#' && !(flags & kEntityXmlNamesOnly);
}

// ---- the references of a text ----

// Where a block of 64 units holds "&" and ";": bit j for unit j.
struct ReferenceMarks {
    std::uint64_t ampersands = 0;
    std::uint64_t semicolons = 0;
};

// The marks of the count units from p (count at most 64). A whole block is compared sixteen bytes at a time
// where the processor has SSE2 (every x86-64 one has).
ReferenceMarks referenceMarks(const char16_t* p, std::size_t count) noexcept {
    ReferenceMarks m;
#if defined(__SSE2__)
    if (count == 64) {
        const __m128i ampersand = _mm_set1_epi16(u'&'), semicolon = _mm_set1_epi16(u';');
        for (int k = 0; k < 4; ++k) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 8));
            const auto bits = [&](__m128i c) {
                const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(a, c), _mm_cmpeq_epi16(b, c));
                return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal))) << (16 * k);
            };
            m.ampersands |= bits(ampersand);
            m.semicolons |= bits(semicolon);
        }
        return m;
    }
#endif
    for (std::size_t j = 0; j < count; ++j) {
        m.ampersands |= std::uint64_t{p[j] == u'&'} << j;
        m.semicolons |= std::uint64_t{p[j] == u';'} << j;
    }
    return m;
}

// Copies eight units from from to to, reading them all before writing any.
void copyPiece(char16_t* to, const char16_t* from) noexcept {
    char16_t piece[8];
    std::memcpy(piece, from, sizeof piece);
    std::memcpy(to, piece, sizeof piece);
}

// Copies the units from[0, count) to to[0, count), where to is at or before from (they may overlap).
// roomy: eight units may be written beyond to[count] and read beyond from[count], so short runs go sixteen
// bytes at a time.
void copyDown(char16_t* to, const char16_t* from, std::size_t count, bool roomy) noexcept {
    if (to == from) return;
    if (roomy && count <= 32) {
        // Each piece is read before it is written, and a piece written ends at or before the next one read.
        for (std::size_t k = 0; k < count; k += 8) copyPiece(to + k, from + k);
        return;
    }
    std::memmove(to, from, count * sizeof(char16_t));
}

// The first unit c from p[from] on before p[n] (n when none), eight units a step where the processor has SSE2.
std::size_t findUnit(const char16_t* p, std::size_t from, std::size_t n, char16_t c) noexcept {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const int bits = _mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted))) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(bits))) / 2;
        }
    }
#endif
    while (i < n && p[i] != c) ++i;
    return i;
}

// Position of the next ";" after a position, found by a scan that only moves forward, so all the lookups of one
// text cost one pass over it.
class SemicolonFinder {
public:
    explicit SemicolonFinder(View text) : text_(text) {}
    // The first ";" after pos, or npos.
    std::size_t after(std::size_t pos) {
        if (next_ != View::npos && next_ <= pos) {
            next_ = findUnit(text_.data(), pos + 1, text_.size(), u';');
            if (next_ == text_.size()) next_ = View::npos;
        }
        return next_;
    }

private:
    View text_;
    std::size_t next_ = 0;  // a ";" index, npos when none is left; 0 before the first search
};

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

char16_t decodeEntityTo(const char16_t* text, std::size_t semicolon, flags_t flags) noexcept {
    if (isShortName(text, semicolon, flags)) return shortNameIndex().find(nameKeyAt(text, semicolon));
    return decodeOtherTo(text, semicolon, flags);
}

bool startsEntityReference(char16_t c) noexcept {
    if (c < 0x80) return c == u'#' || isAsciiAlnum(c);
    return charHasType(c, kCharTypeAlpha | kCharTypeDigit) != 0;
}

std::size_t decodeReferences(const char16_t* text, std::size_t length, std::size_t first, char16_t* out,
                             StrStoreW::EntityCallback callback, void* userValue, flags_t flags,
                             ReferenceCounts& counts) {
    const char16_t* const t = text;
    const std::size_t n = length;
    const flags_t atFlags = (flags & StrStoreW::kEntitiesXmlOnly) ? kEntityXmlNamesOnly : 0;
    const bool xmlNamesOnly = atFlags & kEntityXmlNamesOnly;
    const bool nbspAsSpace = flags & StrStoreW::kEntitiesNbspAsSpace;
    const ShortNameIndex& shortNames = shortNameIndex();
    // Copying in pieces of eight units writes up to eight beyond the copy: aside they land before the end of
    // the block; in place they must stay before the "&", so the writing must be eight units behind.
    const std::size_t slackForPieces = out == text ? 8 : 0;
    SemicolonFinder semicolons(View(t, n));
    int decoded = 0, unresolved = 0;
    std::size_t r = first;  // the next unit to copy
    std::size_t w = first;  // the next unit to write
    // The text is read in blocks of 64 units whose "&" and ";" are found first, so where each reference
    // begins and ends is known without waiting for the one before it to be decoded.
    for (std::size_t block = first; block < n; block += 64) {
        const ReferenceMarks marks = referenceMarks(t + block, std::min<std::size_t>(64, n - block));
        // Every "&" of a block this far from the end has eight units after it to copy pieces over, and the
        // window of decodeEntityTo after that.
        const bool farFromEnd = block + 64 + kEntityWindow <= n;
        // A decoded reference holds no "&", so every "&" of the block at or after r begins a candidate.
        for (std::uint64_t ampersands = marks.ampersands; ampersands; ampersands &= ampersands - 1) {
            const std::size_t amp = block + static_cast<std::size_t>(std::countr_zero(ampersands));
            if (amp < r) continue;
            const std::size_t gap = amp - r;
            if (out + w == t + r) {
                // In place with nothing decoded yet: the text before the "&" is where it belongs.
            } else if (gap <= 8 && farFromEnd && r - w >= slackForPieces) {
                copyPiece(out + w, t + r);
            } else {
                copyDown(out + w, t + r, gap, amp + 8 <= n && r - w >= slackForPieces);
            }
            w += gap;
            const std::size_t i = amp + 1;
            char16_t c = 0;
            std::size_t semicolon = View::npos;
            const char16_t c1 = t[i];
            const bool starts = c1 < 0x80 ? c1 == u'#' || isAsciiAlnum(c1) : startsEntityReference(c1);
            if (starts) {
                const std::uint64_t after = marks.semicolons & (~std::uint64_t{1} << (amp - block));
                semicolon = after ? block + static_cast<std::size_t>(std::countr_zero(after)) : semicolons.after(amp);
                const std::size_t nameLength = semicolon - i;
                if (semicolon == View::npos) {
                    c = 0;
                } else if (c1 == u'#') {
                    c = decodeNumericTo(t + i, nameLength);
                } else if (!farFromEnd && i + kEntityWindow > n) {
                    c = decodeEntityAt(t + i, nullptr, atFlags);
                } else if (nameLength - 1 < kShortNameMax && !xmlNamesOnly) {
                    c = shortNames.find(nameKeyAt(t + i, nameLength));
                } else {
                    c = decodeOtherTo(t + i, nameLength, atFlags);
                }
            }
            if (c) {
                if (c == 0xA0 && nbspAsSpace) c = u' ';
                out[w++] = c;
                r = semicolon + 1;
                ++decoded;
                continue;
            }
            // Not decoded: the "&" stays, and the text is read on from the character after it.
            out[w++] = u'&';
            r = i;
            if (!starts) continue;
            const bool accepted = callback && semicolon != View::npos &&
                                  callback(t + i, static_cast<int>(semicolon - i), userValue) != 0;
            if (!accepted) ++unresolved;
        }
    }
    copyDown(out + w, t + r, n - r, /*roomy=*/false);
    counts.decoded = decoded;
    counts.unresolved = unresolved;
    return w + (n - r);
}
