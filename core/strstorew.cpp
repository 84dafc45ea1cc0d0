// strstorew.cpp - growable UTF-16 text buffer used by every layer.
#include "core/strstorew.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "core/strstorewcarver.h"
#include "platform/base/codepage.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

namespace {

constexpr std::uint64_t kMaxCapacity = std::numeric_limits<std::uint32_t>::max();

// Slack added on growth by append, by the current length.
std::uint32_t appendSlack(std::uint32_t length) {
    if (length <= 100) return 64;
    if (length <= 1000) return 200;
    if (length <= 10000) return 1000;
    if (length <= 100000) return 10000;
    return 100000;
}

[[noreturn]] void throwOutOfMemory(const char16_t* what) { throw EOutOfMemoryError(what); }

// A block of n + 1 characters from the seam, or EOutOfMemoryError with the given text.
char16_t* allocateChars(std::uint64_t characters, const char16_t* what) {
    if (characters == 0 || characters > kMaxCapacity) throwOutOfMemory(what);
    auto* block = static_cast<char16_t*>(kxMalloc(static_cast<std::size_t>(characters) * sizeof(char16_t)));
    if (!block) throwOutOfMemory(what);
    return block;
}

std::uint32_t measure(const char16_t* text) { return static_cast<std::uint32_t>(char16Length(text)); }

// Length of an 8-bit text given as (text, length in bytes, -1 = measure).
std::int64_t byteLength(const char* text, int length) {
    if (!text) return 0;
    return length < 0 ? static_cast<std::int64_t>(std::strlen(text)) : length;
}

// Decodes ANSI bytes into a new block of (units + 1) characters in block; returns units. No text leaves block
// null and returns 0.
std::uint32_t decodeAnsi(const char* text, std::int64_t bytes, KxBlock<char16_t>& block, const char16_t* what) {
    block.reset();
    if (!text || bytes <= 0) return 0;
    const std::int64_t units = kxMultiByteToWide(kCodePageAnsi, kMbPrecomposed, text, bytes, nullptr, 0);
    if (units <= 0) return 0;
    block.reset(allocateChars(static_cast<std::uint64_t>(units) + 1, what));
    kxMultiByteToWide(kCodePageAnsi, kMbPrecomposed, text, bytes, block.get(), units);
    block[units] = 0;
    return static_cast<std::uint32_t>(units);
}

// One printf conversion of a double, as read after its "%".
struct DoubleConversion {
    bool left = false;   // "-": padded on the right
    bool plus = false;   // "+": positive numbers get a sign too
    bool space = false;  // " ": a space where a plus sign would stand
    bool zero = false;   // "0": zeros between the sign and the digits
    bool alt = false;    // "#": a point even without decimals
    int width = 0;
    int precision = -1;  // -1: none given
    char16_t letter = 0; // f, F, e, E, g, G, a or A
    std::chars_format format = std::chars_format::fixed;
};

// Reads the flags, width, precision, length modifiers and letter of a conversion from p, just after its "%",
// and moves p past them. A letter that is no conversion of a double gives false, with p left on that letter.
bool parseConversion(const char16_t*& p, DoubleConversion& conv) {
    for (;; ++p) {
        if (*p == u'-') conv.left = true;
        else if (*p == u'+') conv.plus = true;
        else if (*p == u' ') conv.space = true;
        else if (*p == u'0') conv.zero = true;
        else if (*p == u'#') conv.alt = true;
        else break;
    }
    // Width and precision are capped, so a long run of digits can neither overflow nor ask for a huge text.
    while (isAsciiDigit(*p)) conv.width = std::min(conv.width * 10 + (*p++ - u'0'), 512);
    if (*p == u'.') {
        ++p;
        conv.precision = 0;
        while (isAsciiDigit(*p)) conv.precision = std::min(conv.precision * 10 + (*p++ - u'0'), 340);
    }
    while (*p == u'l' || *p == u'L' || *p == u'h') ++p;
    conv.letter = *p;
    switch (conv.letter) {
    case u'f': case u'F': conv.format = std::chars_format::fixed; break;
    case u'e': case u'E': conv.format = std::chars_format::scientific; break;
    case u'g': case u'G': conv.format = std::chars_format::general; break;
    case u'a': case u'A': conv.format = std::chars_format::hex; break;
    default: return false;
    }
    ++p;
    return true;
}

// The number as printf writes it for the conversion, sign included but not padded: at least two exponent
// digits, the point that "#" asks for, and upper case for the upper-case letters.
std::string formatNumber(double value, const DoubleConversion& conv) {
    int precision = conv.precision < 0 ? 6 : conv.precision;
    if ((conv.letter == u'g' || conv.letter == u'G') && precision == 0) precision = 1;
    // 1e308 fixed with 340 decimals fits: sign, 309 digits, point, decimals.
    char digits[700];
    // Hexadecimal without a precision is exact, as printf writes it; the other forms default to six digits.
    const auto res = conv.format == std::chars_format::hex && conv.precision < 0
                         ? std::to_chars(digits, digits + sizeof digits, value, conv.format)
                         : std::to_chars(digits, digits + sizeof digits, value, conv.format, precision);
    std::string number(digits, res.ptr);
    if (conv.format == std::chars_format::hex && std::isfinite(value)) {
        number.insert(number[0] == '-' ? 1 : 0, "0x");
    }
    if (number == "inf" || number == "-inf" || number == "nan" || number == "-nan") {
        // keep as produced, like the runtime's own text
    } else if (conv.format == std::chars_format::scientific || conv.format == std::chars_format::general) {
        const auto e = number.find('e');
        if (e != std::string::npos) {
            std::size_t digitsStart = e + 2;
            if (number.size() - digitsStart < 2)
                number.insert(number.begin() + static_cast<std::ptrdiff_t>(digitsStart), '0');
        }
    }
    if (conv.alt && conv.format == std::chars_format::fixed && precision == 0) number.push_back('.');
    if (conv.letter == u'E' || conv.letter == u'G' || conv.letter == u'F' || conv.letter == u'A') {
        // ASCII alone: std::toupper follows the locale Qt sets, and a Turkish one leaves "inf" as "iNF".
        for (auto& ch : number) ch = asciiToUpper(ch);
    }
    return number;
}

// The field of the conversion's width: the sign the flags ask for, and spaces or zeros to fill it.
std::string padField(std::string number, const DoubleConversion& conv) {
    std::string sign;
    if (!number.empty() && number[0] == '-') {
        sign = "-";
        number.erase(0, 1);
    } else if (conv.plus) {
        sign = "+";
    } else if (conv.space) {
        sign = " ";
    }
    const int len = static_cast<int>(sign.size() + number.size());
    const int pad = conv.width > len ? conv.width - len : 0;
    if (conv.left) return sign + number + std::string(pad, ' ');
    if (conv.zero && isAsciiDigit(static_cast<unsigned char>(number[0]))) return sign + std::string(pad, '0') + number;
    return std::string(pad, ' ') + sign + number;
}

// printf-style formatting of one double with our own number code, so the process locale never applies. The
// first conversion of a double shows the value; any later one, and any other conversion, stays as written.
std::u16string formatDouble(double value, const char16_t* format) {
    std::u16string out;
    if (!format) format = u"%lf";
    const char16_t* p = format;
    bool done = false;
    while (*p) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        const char16_t* start = p++;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        DoubleConversion conv;
        if (!parseConversion(p, conv) || done) {
            out.append(start, p);
            continue;
        }
        done = true;
        for (const char ch : padField(formatNumber(value, conv), conv)) out.push_back(static_cast<char16_t>(ch));
    }
    return out;
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------------
//
// A constructor that can throw after its buffer is allocated first delegates to StrStoreW(NoBuffer): the
// object is then complete, so a throw from the rest of the body runs the destructor, which frees the buffer.

void StrStoreW::initCopy(const char16_t* text, std::uint32_t n, std::uint64_t cap, const char16_t* what) {
    buffer = allocateChars(cap, what);
    capacity = static_cast<std::uint32_t>(cap);
    if (n) std::memcpy(buffer, text, n * sizeof(char16_t));
    buffer[n] = 0;
    length = n;
}

StrStoreW::StrStoreW() { initCopy(nullptr, 0, kDefaultCapacity, u"StrStoreW::StrStoreW(void)"); }

StrStoreW::StrStoreW(std::size_t cap, const char16_t* text) : StrStoreW(NoBuffer{}) {
    initCopy(nullptr, 0, cap == 0 ? 1 : static_cast<std::uint64_t>(cap),
             u"StrStoreW::StrStoreW(size_t, const wchar_t *)");
    if (text) setStringAndStringLength(text, -1);
}

StrStoreW::StrStoreW(const char* text) : StrStoreW(NoBuffer{}) {
    initCopy(nullptr, 0, kDefaultCapacity, u"StrStoreW::StrStoreW(const char *)");
    setStringAndStringLength(text, -1);
}

StrStoreW::StrStoreW(const char16_t* text) {
    const std::uint32_t n = measure(text);
    initCopy(text, n, std::max<std::uint64_t>(std::uint64_t{n} + 1, kDefaultCapacity),
             u"StrStoreW::StrStoreW(const wchar_t *)");
}

StrStoreW::StrStoreW(const char16_t* text, flags_t flags) {
    const std::uint32_t n = measure(text);
    const std::uint64_t cap = (flags & kStrExactSize) ? std::uint64_t{n} + 1
                                                      : std::max<std::uint64_t>(std::uint64_t{n} + 1, kDefaultCapacity);
    initCopy(text, n, cap, u"StrStoreW::StrStoreW(const wchar_t *, flags_t)");
}

StrStoreW::StrStoreW(const char16_t* start, const char16_t* end, flags_t flags) {
    std::uint32_t n = 0;
    if (start && end && end >= start) {
        const auto span = static_cast<std::uint64_t>(end - start) + 1;
        while (n < span && start[n]) ++n;
    }
    const std::uint64_t cap = (flags & kStrExactSize) ? std::uint64_t{n} + 1
                                                      : std::max<std::uint64_t>(std::uint64_t{n} + 1, kDefaultCapacity);
    initCopy(start, n, cap, u"StrStoreW::StrStoreW(const wchar_t *start, const wchar_t *end, flags_t)");
}

StrStoreW::StrStoreW(int, std::size_t cap) {
    initCopy(nullptr, 0, cap == 0 ? 1 : static_cast<std::uint64_t>(cap), u"StrStoreW::StrStoreW(int, size_t)");
}

StrStoreW::StrStoreW(double value) : StrStoreW(NoBuffer{}) {
    initCopy(nullptr, 0, kDefaultCapacity, u"StrStoreW::StrStoreW(double)");
    const std::u16string text = formatDouble(value, u"%lf");
    setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

StrStoreW::StrStoreW(char16_t c) {
    initCopy(&c, 1, kDefaultCapacity, u"StrStoreW::StrStoreW(int)");
}

StrStoreW::StrStoreW(std::int32_t value) {
    char16_t digits[kDecimalUnitsMax];
    const auto n = static_cast<std::uint32_t>(writeDecimal(digits, value) - digits);
    initCopy(digits, n, kDefaultCapacity, u"StrStoreW::StrStoreW(__int32)");
}

StrStoreW::StrStoreW(std::uint32_t value) {
    char16_t digits[kDecimalUnitsMax];
    const auto n = static_cast<std::uint32_t>(writeDecimal(digits, value) - digits);
    initCopy(digits, n, kDefaultCapacity, u"StrStoreW::StrStoreW(unsigned __int32)");
}

StrStoreW::StrStoreW(const StrStoreW* source, flags_t flags) {
    const char16_t* what = u"StrStoreW::StrStoreW(const StrStoreW *, flags_t)";
    if (!source) {
        initCopy(nullptr, 0, kDefaultCapacity, what);
        return;
    }
    if (source->capacity == 0) return;  // a copy of a string without a buffer has none either
    const std::uint64_t cap = (flags & kStrExactSize) ? std::uint64_t{source->length} + 1 : source->capacity;
    initCopy(source->buffer, source->length, cap, what);
}

StrStoreW::StrStoreW(const StrStoreW& source) {
    if (source.capacity == 0) return;
    const std::uint64_t cap = std::uint64_t{source.capacity} > 2 * std::uint64_t{source.length}
                                  ? std::uint64_t{source.length} + 1
                                  : source.capacity;
    initCopy(source.buffer, source.length, cap, u"StrStoreW::StrStoreW(const StrStoreW &)");
}

StrStoreW::StrStoreW(std::u16string_view source) {
    if (source.size() >= kMaxCapacity) throwOutOfMemory(u"StrStoreW::StrStoreW(const UnicodeString &)");
    initCopy(source.data(), static_cast<std::uint32_t>(source.size()), source.size() + 1,
             u"StrStoreW::StrStoreW(const UnicodeString &)");
}

StrStoreW::StrStoreW(const StrStoreW& source, flags_t flags) {
    if (source.capacity == 0) return;
    const bool exact = (flags & kStrExactSize) || std::uint64_t{source.capacity} > 2 * std::uint64_t{source.length};
    const std::uint64_t cap = exact ? std::uint64_t{source.length} + 1 : source.capacity;
    initCopy(source.buffer, source.length, cap, u"StrStoreW::StrStoreW(const StrStoreW &, flags_t)");
}

StrStoreW::StrStoreW(StrStoreW&& other) noexcept
    : buffer(other.buffer), length(other.length), capacity(other.capacity) {
    if (other.hasInlineText()) {
        // The text goes with other's block: copy it out, or stay without a buffer when that cannot be had.
        buffer = nullptr;
        length = 0;
        capacity = 0;
        auto* block = static_cast<char16_t*>(kxMalloc((std::size_t{other.length} + 1) * sizeof(char16_t)));
        if (!block) return;
        std::memcpy(block, other.buffer, (std::size_t{other.length} + 1) * sizeof(char16_t));
        buffer = block;
        length = other.length;
        capacity = other.length + 1;
    }
    other.buffer = nullptr;
    other.length = 0;
    other.capacity = 0;
}

StrStoreW::~StrStoreW() { freeBuffer(); }

void* StrStoreW::operator new(std::size_t bytes) { return kxNewObject(bytes); }

void* StrStoreW::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    try {
        return kxNewObject(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void StrStoreW::operator delete(void* block) noexcept {
    if (!StrStoreWCarver::releaseIfCarved(block)) kxDeleteObject(block);
}

void StrStoreW::operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

StrStoreW* StrStoreW::newWithInlineText(std::u16string_view text) {
    if (text.size() >= kReuseCapacity) return new StrStoreW(text);
    void* block = kxNewBlock(sizeof(StrStoreW) + (text.size() + 1) * sizeof(char16_t));
    if (!block) throwOutOfMemory(u"StrStoreW::newWithInlineText()");
    return placeWithInlineText(block, text);
}

StrStoreW* StrStoreW::placeWithInlineText(void* where, std::u16string_view text) noexcept {
    return placeWithTextAt(where, reinterpret_cast<char16_t*>(static_cast<StrStoreW*>(where) + 1), text);
}

StrStoreW* StrStoreW::placeWithTextAt(void* where, char16_t* textAt, std::u16string_view text) noexcept {
    auto* s = new (where) StrStoreW(NoBuffer{});
    s->buffer = textAt;
    if (!text.empty()) std::memcpy(s->buffer, text.data(), text.size() * sizeof(char16_t));
    s->buffer[text.size()] = 0;
    s->length = static_cast<std::uint32_t>(text.size());
    s->capacity = static_cast<std::uint32_t>(text.size() + 1);
    return s;
}

StrStoreW& StrStoreW::operator=(const StrStoreW& source) {
    if (this == &source) return *this;
    if (source.length < capacity) {
        // memmove: the source may share no block with us, but a moved-from alias costs nothing to allow.
        if (source.length) std::memmove(buffer, source.buffer, source.length * sizeof(char16_t));
        buffer[source.length] = 0;
        length = source.length;
        return *this;
    }
    setStringAndStringLength(source.c_str(), static_cast<int>(source.length));
    return *this;
}

StrStoreW& StrStoreW::operator=(StrStoreW&& other) noexcept {
    if (this != &other) replaceBy(other);
    return *this;
}

// ---- internals -------------------------------------------------------------------------------------------

void StrStoreW::replaceBy(StrStoreW& other) noexcept {
    if (other.hasInlineText()) {
        // The text goes with other's block: copy it into ours when it fits, else into a new one; when none
        // can be had this string stays as it was.
        if (other.length >= capacity) {
            auto* block = static_cast<char16_t*>(kxMalloc((std::size_t{other.length} + 1) * sizeof(char16_t)));
            if (!block) return;
            freeBuffer();
            buffer = block;
            capacity = other.length + 1;
        }
        std::memcpy(buffer, other.buffer, (std::size_t{other.length} + 1) * sizeof(char16_t));
        length = other.length;
        other.buffer = nullptr;
        other.length = 0;
        other.capacity = 0;
        return;
    }
    freeBuffer();
    buffer = other.buffer;
    length = other.length;
    capacity = other.capacity;
    other.buffer = nullptr;
    other.length = 0;
    other.capacity = 0;
}

bool StrStoreW::pointsIntoText(const void* p) const noexcept {
    if (!buffer || !p) return false;
    const auto* c = static_cast<const char16_t*>(p);
    return std::less_equal<const char16_t*>()(buffer, c) && std::less_equal<const char16_t*>()(c, buffer + length);
}

bool StrStoreW::pointsIntoBlock(const void* p) const noexcept {
    if (!buffer || !p) return false;
    const auto* c = static_cast<const char16_t*>(p);
    return std::less_equal<const char16_t*>()(buffer, c) && std::less<const char16_t*>()(c, buffer + capacity);
}

bool StrStoreW::hasInlineText() const noexcept {
    return buffer == reinterpret_cast<const char16_t*>(this + 1) || StrStoreWCarver::isCarved(buffer);
}

void StrStoreW::freeBuffer() noexcept {
    if (!hasInlineText()) kxFree(buffer);
}

bool StrStoreW::moveTextOut(std::uint64_t newCapacity) noexcept {
    auto* block = static_cast<char16_t*>(kxMalloc(static_cast<std::size_t>(newCapacity) * sizeof(char16_t)));
    if (!block) return false;
    const std::uint64_t kept = std::min<std::uint64_t>(capacity, newCapacity);
    std::memcpy(block, buffer, static_cast<std::size_t>(kept) * sizeof(char16_t));
    buffer = block;
    capacity = static_cast<std::uint32_t>(newCapacity);
    return true;
}

void StrStoreW::reallocExact(std::uint64_t newCapacity, const char16_t* what) {
    if (newCapacity == 0 || newCapacity > kMaxCapacity) throwOutOfMemory(what);
    if (hasInlineText()) {
        if (!moveTextOut(newCapacity)) throwOutOfMemory(what);
        return;
    }
    auto* block = static_cast<char16_t*>(kxRealloc(buffer, static_cast<std::size_t>(newCapacity) * sizeof(char16_t)));
    if (!block) throwOutOfMemory(what);
    const bool hadBuffer = buffer != nullptr;
    buffer = block;
    capacity = static_cast<std::uint32_t>(newCapacity);
    if (!hadBuffer) {
        buffer[0] = 0;
        length = 0;
    }
}

void StrStoreW::growForAppend(std::uint32_t n, const char16_t* what) {
    const std::uint64_t needed = std::uint64_t{length} + n + 1;
    if (needed <= capacity) return;
    reallocExact(needed + appendSlack(length), what);
}

void StrStoreW::appendSlow(const char16_t* text, std::uint32_t n) {
    // The text may lie in our own block: keep its offset across the reallocation.
    const bool own = pointsIntoBlock(text);
    const std::ptrdiff_t offset = own ? text - buffer : 0;
    growForAppend(n, u"StrStoreW::append()");
    if (own) text = buffer + offset;
    std::memmove(buffer + length, text, n * sizeof(char16_t));
    length += n;
    buffer[length] = 0;
}

void StrStoreW::setOutsideText(const char16_t* text, std::uint32_t n, const char16_t* what) {
    if (capacity < std::uint64_t{n} + 1) {
        // Exact size in a new block: the old text need not be carried along, and a failure leaves it whole.
        char16_t* block = allocateChars(std::uint64_t{n} + 1, what);
        if (n) std::memcpy(block, text, n * sizeof(char16_t));
        block[n] = 0;
        freeBuffer();
        buffer = block;
        capacity = n + 1;
        length = n;
        return;
    } else if (capacity > kReuseCapacity && n < 127 && !pointsIntoBlock(text)) {
        shrinkForReuse();
    }
    if (n) std::memmove(buffer, text, n * sizeof(char16_t));
    buffer[n] = 0;
    length = n;
}

// ---- setting ---------------------------------------------------------------------------------------------

void StrStoreW::setString(const char16_t* text) {
    if (!text) text = u"";
    if (buffer && text == buffer) return;
    if (pointsIntoText(text)) {
        StrStoreW rest(text, flags_t{0});
        replaceBy(rest);
        return;
    }
    setOutsideText(text, measure(text), u"StrStoreW::setString()");
}

void StrStoreW::setStringAndStringLength(const char16_t* text, int n) {
    if (!text) {
        text = u"";
        n = 0;
    }
    if (buffer && text == buffer && (n < 0 || static_cast<std::uint32_t>(n) == length)) return;
    const std::uint32_t count = n < 0 ? measure(text) : static_cast<std::uint32_t>(n);
    if (pointsIntoText(text)) {
        const auto available = static_cast<std::uint32_t>(buffer + length - text);
        const std::uint32_t take = std::min(count, available);
        StrStoreW rest(0, static_cast<std::size_t>(std::max<std::uint32_t>(take + 1, kDefaultCapacity)));
        rest.appendSlow(text, take);
        replaceBy(rest);
        return;
    }
    setOutsideText(text, count, u"StrStoreW::setStringAndStringLength()");
}

void StrStoreW::setStringAndStringLength(const char* text, int n) {
    KxBlock<char16_t> block;
    const std::uint32_t units = decodeAnsi(text, byteLength(text, n), block, u"StrStoreW::setStringAndStringLength()");
    if (!block) {
        setString(u"");
        return;
    }
    // The result ends at the first zero character the conversion yields.
    std::uint32_t end = 0;
    while (end < units && block[end]) ++end;
    setStringAndStringLength(block.get(), static_cast<int>(end));
}

std::int64_t StrStoreW::setStringFromCodePage(const char* bytes, std::int64_t count, int codePage,
                                              std::uint32_t flags) {
    if (!bytes || count <= 0) {
        setString(u"");
        return 0;
    }
    // got units were decoded into block: they become the text (flag 1: are appended to it).
    const auto takeDecoded = [this, flags](KxBlock<char16_t>& block, std::int64_t got) {
        block[got] = 0;
        if (flags & 1) {
            append(block.get(), static_cast<int>(got));
        } else {
            attachBuffer(block.release(), static_cast<int>(got));
        }
        return static_cast<std::int64_t>(length);
    };
    const std::uint32_t convFlags = codePage == kCodePageUtf8 ? 0 : kMbPrecomposed;
    const int ansiBytes = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
    if (codePage == kCodePageUtf8 && static_cast<std::uint64_t>(count) < kMaxCapacity) {
        // UTF-8 never yields more units than bytes: one pass into a block of that size, then trimmed to the
        // exact size. The part of the block never written is never touched either.
        const char16_t* what = u"StrStoreW::setStringFromCodePage()";
        KxBlock<char16_t> block(allocateChars(static_cast<std::uint64_t>(count) + 1, what));
        const std::int64_t got = kxMultiByteToWide(codePage, convFlags, bytes, count, block.get(), count);
        if (got < count) {
            // When even a smaller block cannot be had, the larger one serves: the string's capacity below
            // then understates it, which is safe.
            if (void* exact = kxRealloc(block.get(), static_cast<std::size_t>(got + 1) * sizeof(char16_t))) {
                (void)block.release();  // moved into exact by the reallocation
                block.reset(static_cast<char16_t*>(exact));
            }
        }
        return takeDecoded(block, got);
    }
    const std::int64_t needed = kxMultiByteToWide(codePage, convFlags, bytes, count, nullptr, 0);
    if (needed <= 0 || static_cast<std::uint64_t>(needed) >= kMaxCapacity) {
        setStringAndStringLength(bytes, ansiBytes);
        return -1;
    }
    const char16_t* what = u"StrStoreW::setStringFromCodePage()";
    KxBlock<char16_t> block(allocateChars(static_cast<std::uint64_t>(needed) + 1, what));
    const std::int64_t got = kxMultiByteToWide(codePage, convFlags, bytes, count, block.get(), needed);
    if (got < 1) {
        block.reset();
        setStringAndStringLength(bytes, ansiBytes);
        return -1;
    }
    return takeDecoded(block, got);
}

void StrStoreW::setStringRange(const char16_t* start, const char16_t* end) {
    std::uint32_t n = 0;
    if (start && end && end >= start && *start) {
        const auto span = static_cast<std::uint64_t>(end - start) + 1;
        if (span >= kMaxCapacity) throwOutOfMemory(u"StrStoreW::setStringRange()");
        n = static_cast<std::uint32_t>(span);
        while (n > 0 && start[n - 1] == 0) --n;
    }
    if (n > 0 && pointsIntoBlock(start)) {
        // The range lies in our own block, which the emptying below would reuse: copy it out first.
        StrStoreW copy(0, static_cast<std::size_t>(n) + 1);
        copy.appendSlow(start, n);
        replaceBy(copy);
        return;
    }
    // A short range returns a large block to 1,024 characters. Nothing is emptied before the new text is in
    // place, so a failed allocation leaves the old text.
    const unsigned request = end && start && end < start ? 1 : n + 2;
    if (request < 128 && capacity > kReuseCapacity) shrinkForReuse();
    if (n == 0) {
        if (!buffer) {
            setOutsideText(u"", 0, u"StrStoreW::setStringRange()");
        } else {
            buffer[0] = 0;
            length = 0;
        }
        return;
    }
    setOutsideText(start, n, u"StrStoreW::setStringRange()");
}

void StrStoreW::setStringRangeA(const char* start, const char* end) {
    if (!start) {
        setString(u"");
        return;
    }
    std::int64_t bytes;
    if (!end) {
        bytes = static_cast<std::int64_t>(std::strlen(start));
    } else if (end < start) {
        bytes = 0;
    } else {
        bytes = end - start + 1;
        while (bytes > 0 && start[bytes - 1] == 0) --bytes;
    }
    KxBlock<char16_t> block;
    const std::uint32_t units = decodeAnsi(start, bytes, block, u"StrStoreW::setStringRangeA()");
    if (!block) {
        setStringRange(nullptr, nullptr);
        return;
    }
    setStringRange(block.get(), block.get() + units - 1);
}

void StrStoreW::setStringLength(unsigned n, const char16_t* fill) {
    if (n == 0) return;
    const std::uint32_t oldLength = buffer ? length : 0;
    if (capacity < n) reallocExact(n, u"StrStoreW::setStringLength()");
    const std::uint32_t newLength = n - 1;
    if (fill) {
        std::fill(buffer, buffer + newLength, *fill);
    } else if (newLength > oldLength) {
        // Characters that were never written are zero, not whatever the allocator left there.
        std::fill(buffer + oldLength, buffer + newLength, char16_t{0});
    }
    buffer[newLength] = 0;
    length = newLength;
}

void StrStoreW::setFormatted(double value, const char16_t* format) {
    const std::u16string text = formatDouble(value, format);
    setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
}

void StrStoreW::attachBuffer(char16_t* block, int n) {
    if (!block) {
        if (buffer) {
            buffer[0] = 0;
            length = 0;
        }
        return;
    }
    freeBuffer();
    buffer = block;
    length = n < 0 ? 0 : static_cast<std::uint32_t>(n);
    capacity = length + 1;
    buffer[length] = 0;
}

// ---- appending -------------------------------------------------------------------------------------------

void StrStoreW::append(const char16_t* text, int n, int flags) {
    if (!text || !*text || n == 0) return;
    std::uint32_t count = n < 0 ? measure(text) : static_cast<std::uint32_t>(n);
    if ((flags & 0xFF) && n > 0) {
        while (count > 0 && text[count - 1] == 0) --count;
    }
    if (count == 0) return;
    if (buffer && std::uint64_t{length} + count < capacity) {
        std::memmove(buffer + length, text, count * sizeof(char16_t));
        length += count;
        buffer[length] = 0;
        return;
    }
    appendSlow(text, count);
}

void StrStoreW::appendA(const char* text, int n) {
    KxBlock<char16_t> block;
    const std::uint32_t units = decodeAnsi(text, byteLength(text, n), block, u"StrStoreW::appendA()");
    if (block) appendSlow(block.get(), units);
}

void StrStoreW::appendRepeated(char16_t c, int n) {
    if (n < 1) return;
    growForAppend(static_cast<std::uint32_t>(n), u"StrStoreW::append()");
    std::fill(buffer + length, buffer + length + n, c);
    length += static_cast<std::uint32_t>(n);
    buffer[length] = 0;
}

void StrStoreW::appendExceptionText(const Exception& e) {
    append(e.className());
    append(u": ");
    append(e.message().c_str(), static_cast<int>(e.message().size()));
}

// ---- other -----------------------------------------------------------------------------------------------

StrStoreW& StrStoreW::removeLastChars(int n) {
    if (n <= 0 || !buffer) return *this;
    length = static_cast<std::uint32_t>(n) >= length ? 0 : length - static_cast<std::uint32_t>(n);
    buffer[length] = 0;
    return *this;
}

void StrStoreW::shrinkToFit() {
    if (!buffer || capacity == length + 1) return;
    reallocExact(std::uint64_t{length} + 1, u"StrStoreW::shrinkToFit()");
}

void StrStoreW::shrinkForReuse() noexcept {
    // Optional: when even the smaller block cannot be had, the large one serves on. An inline text is never
    // that long; if one were, its block would serve on too.
    if (hasInlineText()) return;
    auto* block = static_cast<char16_t*>(kxRealloc(buffer, kReuseCapacity * sizeof(char16_t)));
    if (!block) return;
    buffer = block;
    capacity = kReuseCapacity;
    if (length >= capacity) {
        length = 0;
        buffer[0] = 0;
    }
}

void StrStoreW::unAllocate(unsigned request) {
    if (capacity <= kReuseCapacity || request >= 128) return;
    buffer[0] = 0;
    length = 0;
    if (hasInlineText()) {
        if (!moveTextOut(kReuseCapacity)) throwOutOfMemory(u"StrStoreW::unAllocate()");  // emptied, inline
        return;
    }
    auto* block = static_cast<char16_t*>(kxRealloc(buffer, kReuseCapacity * sizeof(char16_t)));
    if (!block) throwOutOfMemory(u"StrStoreW::unAllocate()");  // the old block stays, emptied
    buffer = block;
    capacity = kReuseCapacity;
}

const char* StrStoreW::getStringA(char** slot, int codePage) const {
    static const char kEmpty[] = "";
    if (length == 0) return kEmpty;
    const std::int64_t needed = kxWideToMultiByte(codePage, buffer, std::int64_t{length} + 1, nullptr, 0);
    if (needed <= 0) throw Exception(u"StrStoreW::getStringA(): WideCharToMultiByte() failed");
    KxBlock<char> bytes(static_cast<char*>(kxMalloc(static_cast<std::size_t>(needed))));
    if (!bytes) throwOutOfMemory(u"StrStoreW::getStringA(): can't allocate memory");
    if (kxWideToMultiByte(codePage, buffer, std::int64_t{length} + 1, bytes.get(), needed) <= 0) {
        throw Exception(u"StrStoreW::getStringA(): WideCharToMultiByte() failed");
    }
    bytes[needed - 1] = 0;
    if (slot && *slot && std::strcmp(*slot, bytes.get()) == 0) return *slot;
    if (!slot) return bytes.release();  // no slot to cache in: the caller owns the block
    kxFree(*slot);
    *slot = bytes.release();
    return *slot;
}

void StrStoreW::freeStringA(char** slot) noexcept {
    if (!slot) return;
    kxFree(*slot);
    *slot = nullptr;
}
