// char16.cpp - zero-terminated UTF-16 helpers.
#include "core/char16.h"

#include "platform/base/charclass.h"
#include "platform/base/codepage.h"

std::size_t char16Length(const char16_t* text) noexcept {
    if (!text) return 0;
    const char16_t* p = text;
    while (*p) ++p;
    return static_cast<std::size_t>(p - text);
}

// A null pointer is swapped for a static empty literal, so the loop below can read through both
// pointers without further tests.
int char16Compare(const char16_t* a, const char16_t* b) noexcept {
    if (!a) a = u"";
    if (!b) b = u"";
    // Testing only a for its end is enough: if b ends first, its zero differs from a's unit and
    // stops the loop. "ab" against "abc" stops at 0 and 99 and gives -99.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int char16CompareN(const char16_t* a, const char16_t* b, std::size_t n) noexcept {
    if (!a) a = u"";
    if (!b) b = u"";
    for (; n > 0; --n, ++a, ++b) {
        // The test for zero ends the walk when both texts finish together before n units, so
        // nothing past the terminators is read.
        if (*a != *b || !*a) return static_cast<int>(*a) - static_cast<int>(*b);
    }
    return 0;
}

char16_t char16ToUpper(char16_t c) noexcept { return charToUpper(c); }

int char16CompareNoCase(const char16_t* a, const char16_t* b) noexcept {
    if (!a) a = u"";
    if (!b) b = u"";
    for (;; ++a, ++b) {
        // Equal units need no folding: names that share a long start (a folder's files) compare at the speed
        // of a plain comparison up to where they differ.
        if (*a == *b) {
            if (!*a) return 0;
            continue;
        }
        const char16_t la = charToLower(*a);
        const char16_t lb = charToLower(*b);
        // The order follows the lower-cased units, so it can differ from char16Compare: "B"
        // against "_" gives 98 - 95 = 3 here, but 66 - 95 = -29 there.
        if (la != lb || !la) return static_cast<int>(la) - static_cast<int>(lb);
    }
}

int char16CompareNoCaseN(const char16_t* a, const char16_t* b, std::size_t n) noexcept {
    if (!a) a = u"";
    if (!b) b = u"";
    for (; n > 0; --n, ++a, ++b) {
        if (*a == *b) {
            if (!*a) return 0;
            continue;
        }
        const char16_t la = charToLower(*a);
        const char16_t lb = charToLower(*b);
        if (la != lb || !la) return static_cast<int>(la) - static_cast<int>(lb);
    }
    return 0;
}

const char16_t* char16Find(const char16_t* text, char16_t c) noexcept {
    if (!text) return nullptr;
    for (;; ++text) {
        // The match is tested before the end, which is what lets a search for 0 return the
        // terminator.
        if (*text == c) return text;
        if (!*text) return nullptr;
    }
}

const char16_t* char16FindText(const char16_t* text, const char16_t* pattern) noexcept {
    if (!text || !pattern) return nullptr;
    if (!*pattern) return text;
    for (; *text; ++text) {
        if (*text != *pattern) continue;
        const char16_t* t = text;
        const char16_t* p = pattern;
        // A text that runs out inside the pattern stops here too, because its zero cannot equal a
        // non-zero pattern unit. After a mismatch the search resumes one unit after the start of
        // the attempt, so overlapping candidates are not missed.
        while (*p && *t == *p) {
            ++t;
            ++p;
        }
        if (!*p) return text;
    }
    return nullptr;
}

char16_t* char16Copy(char16_t* dst, const char16_t* src) noexcept {
    char16_t* d = dst;
    if (src) {
        // The terminator is copied by the same assignment that ends the loop.
        while ((*d = *src) != 0) {
            ++d;
            ++src;
        }
    } else {
        *d = 0;
    }
    return dst;
}

char16_t* char16_detail::writeDecimal(char16_t* out, std::uint64_t magnitude, bool negative) noexcept {
    char16_t digits[kDecimalUnitsMax];
    std::size_t n = 0;
    // Digits come out lowest first and are reversed below. The body runs at least once, so 0 gives
    // "0". The largest 64-bit value has 20 digits, which just fills the buffer; the sign goes
    // straight to out.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative) *out++ = u'-';
    while (n) *out++ = digits[--n];
    return out;
}

std::u16string char16_detail::decimalText(std::uint64_t magnitude, bool negative, std::size_t minDigits) {
    char16_t digits[kDecimalUnitsMax];
    // The digits are written without the sign so that the zeros can go between them: -7 with
    // minDigits 3 becomes "-007".
    const char16_t* end = writeDecimal(digits, magnitude, /*negative=*/false);
    const auto count = static_cast<std::size_t>(end - digits);
    std::u16string text;
    if (negative) text.push_back(u'-');
    // Without this test the unsigned subtraction would wrap to a huge count when there are already
    // more digits than asked for.
    if (minDigits > count) text.append(minDigits - count, u'0');
    text.append(digits, count);
    return text;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    if (text.empty()) return out;
    // The first call, with no output buffer, only measures; the second fills the string sized from
    // it. Both must get the same code page and input, or the size would not fit.
    const auto needed = kxWideToMultiByte(kCodePageUtf8, text.data(), static_cast<std::int64_t>(text.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(needed));
    kxWideToMultiByte(kCodePageUtf8, text.data(), static_cast<std::int64_t>(text.size()), out.data(), needed);
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    if (text.empty()) return out;
    const auto needed = kxMultiByteToWide(kCodePageUtf8, 0, text.data(), static_cast<std::int64_t>(text.size()), nullptr, 0);
    out.resize(static_cast<std::size_t>(needed));
    kxMultiByteToWide(kCodePageUtf8, 0, text.data(), static_cast<std::int64_t>(text.size()), out.data(), needed);
    return out;
}

namespace {

template <class Char>
std::basic_string<Char> joinPieces(std::initializer_list<std::basic_string_view<Char>> pieces) {
    std::size_t size = 0;
    for (const auto piece : pieces) size += piece.size();
    std::basic_string<Char> text;
    // Reserving the summed size first keeps the appends from reallocating.
    text.reserve(size);
    for (const auto piece : pieces) text.append(piece);
    return text;
}

}  // namespace

std::u16string joinText(std::initializer_list<std::u16string_view> pieces) { return joinPieces(pieces); }

std::string joinText(std::initializer_list<std::string_view> pieces) { return joinPieces(pieces); }

std::string asciiLowered(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte UTF-8 characters lie outside "A" to "Z", so UTF-8 text stays valid and
    // keeps its length.
    for (char& c : out) c = asciiToLower(c);
    return out;
}

std::u16string asciiLowered(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = asciiToLower(c);
    return out;
}
