// codepage.cpp - code-page converters: our own UTF-8 and Windows-1252 paths, iconv for the other pages.
#include "platform/base/codepage.h"

#include "core/char16.h"
#include "platform/base/iconvhandle.h"
#include "platform/base/unencodable.h"

#include <iconv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct CodePageName {
    int codePage;
    const char* iconvName;
};

// Windows code pages and the glibc iconv names of the same character sets, sorted by code page.
constexpr CodePageName kCodePageNames[] = {
    {37, "IBM037"},         {437, "IBM437"},         {500, "IBM500"},          {708, "ISO-8859-6"},
    {737, "CP737"},         {775, "IBM775"},         {850, "IBM850"},          {852, "IBM852"},
    {855, "IBM855"},        {857, "IBM857"},         {858, "IBM858"},          {860, "IBM860"},
    {861, "IBM861"},        {862, "IBM862"},         {863, "IBM863"},          {864, "IBM864"},
    {865, "IBM865"},        {866, "IBM866"},         {869, "IBM869"},          {874, "CP874"},
    {932, "CP932"},         {936, "CP936"},          {949, "CP949"},           {950, "CP950"},
    {1026, "IBM1026"},      {1047, "IBM1047"},       {1140, "IBM1140"},        {1250, "CP1250"},
    {1251, "CP1251"},       {1253, "CP1253"},        {1254, "CP1254"},         {1255, "CP1255"},
    {1256, "CP1256"},       {1257, "CP1257"},        {1258, "CP1258"},         {1361, "JOHAB"},
    {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},
    {20127, "US-ASCII"},    {20866, "KOI8-R"},       {20932, "EUC-JP"},        {20936, "GB2312"},
    {21866, "KOI8-U"},      {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},   {28596, "ISO-8859-6"},    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},   {28603, "ISO-8859-13"},   {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},  {50220, "ISO-2022-JP"},  {50221, "ISO-2022-JP"},   {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"}, {51932, "EUC-JP"},       {51936, "GB2312"},        {51949, "EUC-KR"},
    {54936, "GB18030"},     {65000, "UTF-7"},
};

// Windows-1252 bytes 0x80..0x9F; the five undefined bytes map to the C1 controls of the same value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char16_t kReplacementChar = 0xFFFD;

bool isRefusedPage(int codePage) {
    return codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE || codePage == kCodePageUtf32LE ||
           codePage == kCodePageUtf32BE;
}

// Collects UTF-16 output: counts only while out is null, and notes overflow instead of writing past the end.
template <class Unit>
class Sink {
public:
    Sink(Unit* out, std::int64_t capacity) : out_(out), capacity_(out ? capacity : 0) {}
    void put(Unit u) {
        if (out_) {
            if (written_ >= capacity_) {
                overflow_ = true;
                return;
            }
            out_[written_] = u;
        }
        ++written_;
    }
    // Eight ASCII bytes widened at once: the common case of real documents.
    void putAscii8(const unsigned char* p) {
        if (!out_) {
            written_ += 8;
        } else if (written_ + 8 <= capacity_) {
            for (int k = 0; k < 8; ++k) out_[written_ + k] = static_cast<Unit>(p[k]);
            written_ += 8;
        } else {
            for (int k = 0; k < 8; ++k) put(static_cast<Unit>(p[k]));
        }
    }
    // Room for count more units at the end of the output, or null (counting only, or not enough room).
    Unit* room(std::int64_t count) noexcept { return out_ && written_ + count <= capacity_ ? out_ + written_ : nullptr; }
    void advance(std::int64_t count) noexcept { written_ += count; }
    bool counting() const noexcept { return !out_; }
    std::int64_t result() const { return overflow_ ? 0 : written_; }
    bool overflowed() const { return overflow_; }

private:
    Unit* out_;
    std::int64_t capacity_;
    std::int64_t written_ = 0;
    bool overflow_ = false;
};

// Decodes UTF-8; each maximal invalid subpart becomes one U+FFFD, as the platform converters do.
std::int64_t decodeUtf8(const unsigned char* p, std::size_t n, Sink<char16_t>& sink) {
    std::size_t i = 0;
    while (i < n) {
        if (sink.overflowed()) return 0;
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            sink.putAscii8(p + i);
            i += 8;
        }
        if (i >= n) break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            sink.put(b);
            ++i;
            continue;
        }
        int need;
        std::uint32_t cp;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;  // no encoded surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            sink.put(kReplacementChar);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const unsigned char c = p[j];
            const unsigned char l = k == 0 ? lo : 0x80;
            const unsigned char h = k == 0 ? hi : 0xBF;
            if (c < l || c > h) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            sink.put(kReplacementChar);
            i = j;  // the maximal subpart read so far is replaced as one
            continue;
        }
        if (cp >= 0x10000) {
            sink.put(highSurrogateOf(cp));
            sink.put(lowSurrogateOf(cp));
        } else {
            sink.put(static_cast<char16_t>(cp));
        }
        i = j;
    }
    return sink.result();
}

// One UTF-8 sequence at p[i] that is not ASCII, for decodeUtf8Unbounded: a well-formed sequence is decoded
// straight from its lead byte; an ill-formed one becomes one U+FFFD for its maximal subpart, as decodeUtf8
// does. Never reads past n. Returns the index after what was taken.
template <bool kWrite>
[[gnu::always_inline]] inline std::size_t decodeUtf8Sequence(const unsigned char* p, std::size_t i, std::size_t n,
                                                             char16_t* out, std::int64_t& o) {
    const auto put = [&](std::uint32_t unit) {
        if constexpr (kWrite) out[o] = static_cast<char16_t>(unit);
        ++o;
    };
    const std::uint32_t b0 = p[i];
    const std::size_t left = n - i;
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2) {
        const std::uint32_t c1 = p[i + 1];
        if ((c1 & 0xC0) == 0x80) {
            put(((b0 & 0x1F) << 6) | (c1 & 0x3F));
            return i + 2;
        }
    } else if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3) {
        const std::uint32_t c1 = p[i + 1];
        const std::uint32_t c2 = p[i + 2];
        const std::uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const std::uint32_t hi = b0 == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
        if (c1 >= lo && c1 <= hi && (c2 & 0xC0) == 0x80) {
            put(((b0 & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F));
            return i + 3;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4) {
        const std::uint32_t c1 = p[i + 1];
        const std::uint32_t c2 = p[i + 2];
        const std::uint32_t c3 = p[i + 3];
        const std::uint32_t lo = b0 == 0xF0 ? 0x90 : 0x80;
        const std::uint32_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (c1 >= lo && c1 <= hi && (c2 & 0xC0) == 0x80 && (c3 & 0xC0) == 0x80) {
            const char32_t cp = ((b0 & 0x07) << 18) | ((c1 & 0x3F) << 12) | ((c2 & 0x3F) << 6) | (c3 & 0x3F);
            put(highSurrogateOf(cp));
            put(lowSurrogateOf(cp));
            return i + 4;
        }
    }
    std::size_t j = i + 1;
    if (b0 >= 0xC2 && b0 <= 0xF4) {
        const int need = b0 <= 0xDF ? 1 : b0 <= 0xEF ? 2 : 3;
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : b0 == 0xF4 ? 0x8F : 0xBF;
        for (int k = 0; k < need && j < n; ++k, ++j) {
            const unsigned char c = p[j];
            if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) break;
        }
    }
    put(kReplacementChar);
    return j;
}

// The UTF-8 decoder for an output that cannot overflow (room for a unit per byte, which every input fits: a
// sequence never yields more units than it has bytes) or for counting only (kWrite false). Same result as
// decodeUtf8. Eight bytes are widened at a time and the pointers advance over the ASCII among them, so ASCII
// runs cost no branch a byte; the output stays at or behind the input, so the eight units always fit.
template <bool kWrite>
std::int64_t decodeUtf8Unbounded(const unsigned char* p, std::size_t n, char16_t* out) {
    std::size_t i = 0;
    std::int64_t o = 0;
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if constexpr (kWrite) {
            for (int k = 0; k < 8; ++k) out[o + k] = p[i + k];
        }
        const std::uint64_t high = word & 0x8080808080808080ULL;
        if (high == 0) {
            i += 8;
            o += 8;
            continue;
        }
        const auto ascii = static_cast<unsigned>(std::countr_zero(high) >> 3);
        i += ascii;
        o += ascii;
        i = decodeUtf8Sequence<kWrite>(p, i, n, out, o);
    }
    while (i < n) {
        if (p[i] < 0x80) {
            if constexpr (kWrite) out[o] = p[i];
            ++o;
            ++i;
        } else {
            i = decodeUtf8Sequence<kWrite>(p, i, n, out, o);
        }
    }
    return o;
}

constexpr auto kWindows1252Table = [] {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return table;
}();

// One unit per byte, so the count needs no pass over the bytes.
std::int64_t decode1252(const unsigned char* p, std::size_t n, char16_t* out, std::int64_t outCapacity) {
    const auto units = static_cast<std::int64_t>(n);
    if (!out) return units;
    if (outCapacity < units) return 0;
    for (std::size_t i = 0; i < n; ++i) out[i] = kWindows1252Table[p[i]];
    return units;
}

/// Narrows the eight units at p to out when all are below 0x80 (out may be null: only the test); false, with
/// nothing written, when one is not.
bool narrowAscii8(const char16_t* p, char* out) noexcept {
#if defined(__SSE2__)
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                          _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }
    if (out) _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
    return true;
#else
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 4, 8);
    if (((a | b) & 0xFF80FF80FF80FF80ull) != 0) return false;
    if (out) {
        for (int k = 0; k < 8; ++k) out[k] = static_cast<char>(p[k]);
    }
    return true;
#endif
}

std::int64_t encodeUtf8(const char16_t* t, std::size_t n, Sink<char>& sink) {
    auto put = [&](std::uint32_t byte) { sink.put(static_cast<char>(byte)); };
    for (std::size_t i = 0; i < n; ++i) {
        // Runs of ASCII, eight units at a time; near the end of the output the plain path below notes overflow.
        while (i + 8 <= n) {
            char* out = sink.room(8);
            if (!out && !sink.counting()) break;
            if (!narrowAscii8(t + i, out)) break;
            sink.advance(8);
            i += 8;
        }
        if (i >= n) break;
        std::uint32_t cp = t[i];
        if (i + 1 < n && isHighSurrogate(t[i]) && isLowSurrogate(t[i + 1])) {
            cp = surrogatePairCodePoint(t[i], t[i + 1]);
            ++i;
        } else if (isSurrogate(cp)) {
            cp = kReplacementChar;
        }
        if (cp < 0x80) {
            put(cp);
        } else if (cp < 0x800) {
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        } else {
            put(0xF0 | (cp >> 18));
            put(0x80 | ((cp >> 12) & 0x3F));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
        }
        if (sink.overflowed()) return 0;
    }
    return sink.result();
}

int encode1252Char(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    for (int k = 0; k < 32; ++k) {
        if (kWindows1252High[k] == c) return 0x80 + k;
    }
    return '?';
}

std::int64_t encode1252(const char16_t* t, std::size_t n, Sink<char>& sink) {
    for (std::size_t i = 0; i < n; ++i) {
        // A surrogate pair is one character the page cannot hold: one "?".
        if (i + 1 < n && isHighSurrogate(t[i]) && isLowSurrogate(t[i + 1])) ++i;
        sink.put(static_cast<char>(encode1252Char(t[i])));
        if (sink.overflowed()) return 0;
    }
    return sink.result();
}

// The whole input is the converter's to judge.
std::size_t wholeRun(const char*, std::size_t left) { return left; }

// Runs iconv over the input in chunks into a scratch buffer and hands each converted chunk to the sink.
// On an invalid or incomplete input unit it emits what `putBad(sink)` puts and skips `badSkip(in, left)` bytes;
// `run(in, left)` is the number of bytes the converter is given before a unit that is refused whatever the
// converter would make of it (0: the unit at `in` is), left when there is none.
template <class Unit, class BadFn, class SkipFn, class RunFn = decltype(&wholeRun)>
std::int64_t runIconv(IconvHandle& cd, const char* in, std::size_t inBytes, Sink<Unit>& sink, BadFn putBad,
                      SkipFn badSkip, RunFn run = &wholeRun) {
    char scratch[4096];
    char* inPtr = const_cast<char*>(in);
    std::size_t left = inBytes;
    auto flush = [&](char* end) {
        const std::size_t units = static_cast<std::size_t>(end - scratch) / sizeof(Unit);
        for (std::size_t k = 0; k < units; ++k) {
            Unit u;
            std::memcpy(&u, scratch + k * sizeof(Unit), sizeof(Unit));
            sink.put(u);
        }
    };
    // Puts the stand-in for the unit at inPtr and goes on after it.
    auto replaceBad = [&] {
        putBad(sink);
        const std::size_t skip = badSkip(inPtr, left);
        inPtr += skip;
        left -= skip;
    };
    bool finished = false;
    while (!finished) {
        char* outPtr = scratch;
        std::size_t outLeft = sizeof(scratch);
        std::size_t r;
        if (left > 0) {
            const std::size_t given = run(inPtr, left);
            if (given == 0) {
                replaceBad();
                continue;
            }
            std::size_t givenLeft = given;
            r = iconv(cd.get(), &inPtr, &givenLeft, &outPtr, &outLeft);
            left -= given - givenLeft;
        } else {
            r = iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft);  // flush the shift state
            finished = r != static_cast<std::size_t>(-1) || errno != E2BIG;
        }
        flush(outPtr);
        if (sink.overflowed()) return 0;
        if (r != static_cast<std::size_t>(-1) || left == 0) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace the offending unit and go on.
        replaceBad();
    }
    return sink.result();
}

// Decodes through cd, a valid descriptor to UTF-16LE in its initial state, and leaves it in that state.
std::int64_t decodeIconv(IconvHandle& cd, const char* bytes, std::size_t n, Sink<char16_t>& sink) {
    return runIconv<char16_t>(
        cd, bytes, n, sink, [](Sink<char16_t>& out) { out.put(kReplacementChar); },
        [](const char*, std::size_t) { return 1; });
}

// The ISO-2022 pages: their bytes switch between character sets by escape sequences and shifts.
bool isIso2022Page(int codePage) { return (codePage >= 50220 && codePage <= 50222) || codePage == 50225; }

// ESC, SO and SI: written raw into an ISO-2022 page (as its converter does), they would be read back as an escape
// sequence or a shift that changes the text after them, so such a page refuses them as it refuses a character it
// lacks.
bool isShiftControl(char16_t unit) { return unit == 0x1B || unit == 0x0E || unit == 0x0F; }

// The bytes of UTF-16LE input at p before its first shift control (0: p is one), looking no further than a
// piece of the input at a time, so a long text is scanned once however often the converter's output fills: a
// piece without one ends before a high surrogate at its end, whose pair the next piece takes whole.
std::size_t runBeforeShiftControl(const char* p, std::size_t left) {
    constexpr std::size_t kPieceBytes = 16384;
    const std::size_t piece = std::min(left, kPieceBytes);
    std::size_t at = 0;
    char16_t unit = 0;
    for (; at + sizeof(char16_t) <= piece; at += sizeof(char16_t)) {
        std::memcpy(&unit, p + at, sizeof unit);
        if (isShiftControl(unit)) return at;
    }
    if (piece == left || !isHighSurrogate(unit)) return piece;
    return piece - sizeof(char16_t);
}

// Encodes through cd, a valid descriptor from UTF-16LE to codePage in its initial state, and leaves it in that
// state.
std::int64_t encodeIconv(IconvHandle& cd, int codePage, const char16_t* text, std::size_t n, Sink<char>& sink) {
    auto skip = [](const char* p, std::size_t left) -> std::size_t {
        char16_t u;
        std::memcpy(&u, p, sizeof u);
        if (isHighSurrogate(u) && left >= 4) {
            char16_t next;
            std::memcpy(&next, p + 2, sizeof next);
            if (isLowSurrogate(next)) return 4;
        }
        return left >= 2 ? 2 : left;
    };
    // The "?" goes through the converter too: a page that shifts between character sets (ISO-2022-JP) may stand
    // in a double-byte set at this point, where a bare "?" byte would join the next byte as one character.
    const auto question = [&cd](Sink<char>& out) {
        char16_t mark = u'?';
        char* markIn = reinterpret_cast<char*>(&mark);
        std::size_t markLeft = sizeof mark;
        char bytes[16];
        char* bytesOut = bytes;
        std::size_t bytesLeft = sizeof bytes;
        if (iconv(cd.get(), &markIn, &markLeft, &bytesOut, &bytesLeft) == static_cast<std::size_t>(-1)) {
            out.put('?');  // a page without "?" (none is named here) still loses the character visibly
            return;
        }
        for (const char* b = bytes; b < bytesOut; ++b) out.put(*b);
    };
    const char* bytes = reinterpret_cast<const char*>(text);
    const std::size_t size = n * sizeof(char16_t);
    if (isIso2022Page(codePage)) return runIconv<char>(cd, bytes, size, sink, question, skip, &runBeforeShiftControl);
    return runIconv<char>(cd, bytes, size, sink, question, skip);
}

// The pages whose converter composes as it reads: it holds a letter back and joins the mark after it to it, so
// what a character reads back as may depend on the character after it.
bool composesAsItReads(int codePage) { return codePage == 1255 || codePage == 1258; }

// Whether the characters of one page read back as themselves once written, each judged once: its bytes as
// kxWideToMultiByte writes it, read back with kxMultiByteToWide. What a page refuses reads back as "?", what its
// converter writes as another character as that one, what it drops as nothing. On a page that composes as it
// reads, a character together with the marks after it that the reader may join to it (a cluster) is judged too.
class ReadBackJudge {
public:
    // codePage: an effective page that the converters accept, not 1252 (our own converter keeps what it holds).
    explicit ReadBackJudge(int codePage)
        : codePage_(codePage),
          encoder_(kxIconvNameForCodePage(codePage), "UTF-16LE"),
          decoder_("UTF-16LE", kxIconvNameForCodePage(codePage)),
          bmp_(0x10000, kUnknown) {
        if (composesAsItReads(codePage)) findJoiningBytes();
    }

    // Null when the character of count units at units (one, or a surrogate pair) reads back as itself alone; else
    // what it reads back as.
    const std::u16string* lostAs(const char16_t* units, std::size_t count) {
        const Verdict verdict = verdictOf(units, count);
        return verdict & kLost ? &readBacks_[keyOf(units, count)] : nullptr;
    }

    // Whether the reader may join the character of count units at units to the character before it: its written
    // bytes start with a byte that the reader joins after some byte. Never on a page that does not compose.
    bool joinsPrevious(const char16_t* units, std::size_t count) {
        return joins_ && (verdictOf(units, count) & kJoins) != 0;
    }

    // What the characters of count units at units (a character and the marks after it that joinsPrevious) read
    // back as together when the reader joined some of them, so that it differs from what each reads back as alone;
    // null when it does not (each is then judged alone) or when it reads back as itself.
    const std::u16string* joinedAs(const char16_t* units, std::size_t count) {
        const auto [at, fresh] = clusters_.try_emplace(std::u16string(units, count));
        Cluster& cluster = at->second;
        if (fresh) {
            cluster.readBack = readBackOf(units, count);
            std::u16string alone;
            const std::u16string_view text(units, count);
            for (std::size_t k = 0; k < count;) {
                const std::size_t step = kxCharacterUnits(text, k);
                const std::u16string* back = lostAs(units + k, step);
                alone += back ? std::u16string_view(*back) : std::u16string_view(units + k, step);
                k += step;
            }
            cluster.lost = cluster.readBack != alone && cluster.readBack != std::u16string_view(units, count);
        }
        return cluster.lost ? &cluster.readBack : nullptr;
    }

    // Whether every ASCII character reads back as itself and is never joined to the one before, so runs of ASCII
    // need no look-up.
    bool keepsAscii() {
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            if (lostAs(&unit, 1) || joinsPrevious(&unit, 1)) return false;
        }
        return true;
    }

private:
    using Verdict = std::uint8_t;
    static constexpr Verdict kUnknown = 0;
    static constexpr Verdict kJudged = 1;
    static constexpr Verdict kLost = 2;
    static constexpr Verdict kJoins = 4;

    struct Cluster {
        std::u16string readBack;
        bool lost = false;
    };

    static char32_t keyOf(const char16_t* units, std::size_t count) {
        return count == 2 ? surrogatePairCodePoint(units[0], units[1]) : units[0];
    }

    Verdict verdictOf(const char16_t* units, std::size_t count) {
        const char32_t key = keyOf(units, count);
        Verdict* verdict = key < 0x10000 ? &bmp_[key] : &astral_.try_emplace(key, kUnknown).first->second;
        if (*verdict == kUnknown) *verdict = judge(key, units, count);
        return *verdict;
    }

    // What kxWideToMultiByte and kxMultiByteToWide do, on descriptors opened once for every text judged: each
    // conversion starts and ends in the initial state, so each text is converted as if alone. Sets bytes_ to the
    // written bytes.
    std::u16string readBackOf(const char16_t* units, std::size_t count) {
        // Room for the longest forms: a double-byte character between an ISO-2022 page's escape sequences.
        bytes_.resize(count * 16 + 32);
        back_.resize(bytes_.size() + 16);
        bytesWritten_ = 0;
        std::int64_t read = 0;
        if (encoder_.valid() && decoder_.valid()) {
            iconv(encoder_.get(), nullptr, nullptr, nullptr, nullptr);  // the initial state, whatever came before
            iconv(decoder_.get(), nullptr, nullptr, nullptr, nullptr);
            Sink<char> written(bytes_.data(), static_cast<std::int64_t>(bytes_.size()));
            bytesWritten_ = static_cast<std::size_t>(encodeIconv(encoder_, codePage_, units, count, written));
            Sink<char16_t> decoded(back_.data(), static_cast<std::int64_t>(back_.size()));
            if (bytesWritten_ > 0) read = decodeIconv(decoder_, bytes_.data(), bytesWritten_, decoded);
        }
        return std::u16string(back_.data(), static_cast<std::size_t>(read));
    }

    Verdict judge(char32_t key, const char16_t* units, std::size_t count) {
        std::u16string readBack = readBackOf(units, count);
        Verdict verdict = kJudged;
        if (bytesWritten_ > 0 && joining_[static_cast<unsigned char>(bytes_[0])]) verdict |= kJoins;
        if (readBack != std::u16string_view(units, count)) {
            readBacks_[key] = std::move(readBack);
            verdict |= kLost;
        }
        return verdict;
    }

    // The bytes the reader joins to the byte before them, for some byte before (both single-byte pages that compose
    // as they read): read after it, the two read back as something other than each read alone. Each byte is read
    // after every other in one conversion, the pairs kept apart by a line feed, which joins nothing.
    void findJoiningBytes() {
        if (!decoder_.valid()) return;
        const auto decode = [&](const std::string& bytes) {
            std::vector<char16_t> out(bytes.size() + 16);
            iconv(decoder_.get(), nullptr, nullptr, nullptr, nullptr);
            Sink<char16_t> sink(out.data(), static_cast<std::int64_t>(out.size()));
            const std::int64_t read = decodeIconv(decoder_, bytes.data(), bytes.size(), sink);
            return std::u16string(out.data(), static_cast<std::size_t>(read));
        };
        std::array<std::u16string, 256> alone;
        for (int b = 0; b < 256; ++b) alone[b] = decode(std::string(1, static_cast<char>(b)));
        for (int b = 0; b < 256; ++b) {
            if (b == '\n') continue;
            std::string pairs;
            for (int a = 0; a < 256; ++a) {
                if (a == '\n') continue;
                pairs += static_cast<char>(a);
                pairs += static_cast<char>(b);
                pairs += '\n';
            }
            const std::u16string back = decode(pairs);
            std::size_t at = 0;
            for (int a = 0; a < 256 && !joining_[b]; ++a) {
                if (a == '\n') continue;
                const std::size_t end = back.find(u'\n', at);
                joining_[b] = end == std::u16string::npos || back.compare(at, end - at, alone[a] + alone[b]) != 0;
                at = end + 1;
            }
            joins_ = joins_ || joining_[b];
        }
    }

    int codePage_;
    IconvHandle encoder_;
    IconvHandle decoder_;
    std::vector<Verdict> bmp_;  // by unit, lone surrogates included
    std::unordered_map<char32_t, Verdict> astral_;
    std::unordered_map<char32_t, std::u16string> readBacks_;  // of each character that is lost alone
    std::unordered_map<std::u16string, Cluster> clusters_;
    std::array<bool, 256> joining_{};
    bool joins_ = false;
    std::vector<char> bytes_;
    std::vector<char16_t> back_;
    std::size_t bytesWritten_ = 0;
};

// The lone surrogates of text, for a page that holds every other character: each is lost as what judge reads it
// back as (UTF-8 writes U+FFFD, our own converter's rule).
void visitLoneSurrogates(int codePage, std::u16string_view text,
                         const std::function<bool(const KxLostCharacter&)>& visit) {
    static constexpr std::u16string_view kReplacement = u"\uFFFD";
    std::unique_ptr<ReadBackJudge> judge;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isSurrogate(text[i])) continue;
        if (isSurrogatePairAt(text, i)) {
            ++i;
            continue;
        }
        std::u16string_view readBack = kReplacement;
        if (codePage != kCodePageUtf8) {
            if (!judge) judge = std::make_unique<ReadBackJudge>(codePage);
            const std::u16string* back = judge->lostAs(text.data() + i, 1);
            if (!back) continue;
            readBack = *back;
        }
        if (!visit(KxLostCharacter{i, 1, readBack})) return;
    }
}

}  // namespace

void kxVisitLostCharacters(int codePage, std::u16string_view text,
                           const std::function<bool(const KxLostCharacter&)>& visit) {
    codePage = kxEffectiveCodePage(codePage);
    if (text.empty() || !kxIsCodePageSupported(codePage)) return;
    if (kxPageHoldsEveryCharacter(codePage)) return visitLoneSurrogates(codePage, text, visit);
    const char16_t* t = text.data();
    const std::size_t n = text.size();
    if (codePage == kCodePageWindows1252) {
        // Our own converter writes every character it holds as itself; the rest become "?".
        static constexpr std::u16string_view kQuestion = u"?";
        for (std::size_t i = 0; i < n;) {
            if (i + 8 <= n && narrowAscii8(t + i, nullptr)) {
                i += 8;
                continue;
            }
            const std::size_t units = kxCharacterUnits(text, i);
            // A unit above ASCII that the page lacks is written as "?", which no such unit is written as otherwise.
            const bool lost = t[i] >= 0x80 && (units == 2 || encode1252Char(t[i]) == '?');
            if (lost && !visit(KxLostCharacter{i, units, kQuestion})) return;
            i += units;
        }
        return;
    }
    ReadBackJudge judge(codePage);
    const bool asciiKept = judge.keepsAscii();
    // The units of the character at i with the marks after it that the reader may join to it.
    const auto clusterAt = [&](std::size_t i, std::size_t units) {
        std::size_t end = i + units;
        while (end < n) {
            const std::size_t next = kxCharacterUnits(text, end);
            if (!judge.joinsPrevious(t + end, next)) break;
            end += next;
        }
        return end - i;
    };
    for (std::size_t i = 0; i < n;) {
        // A run of ASCII is skipped whole unless the character after it may be joined to its last one.
        if (asciiKept && i + 8 <= n && narrowAscii8(t + i, nullptr) &&
            (i + 8 == n || !judge.joinsPrevious(t + i + 8, kxCharacterUnits(text, i + 8)))) {
            i += 8;
            continue;
        }
        const std::size_t units = kxCharacterUnits(text, i);
        const std::size_t together = clusterAt(i, units);
        if (together > units) {
            if (const std::u16string* joined = judge.joinedAs(t + i, together)) {
                if (!visit(KxLostCharacter{i, together, *joined})) return;
                i += together;
                continue;
            }
        }
        // Each character alone: the cluster, if any, reads back as its characters each read alone.
        for (const std::size_t end = i + together; i < end;) {
            const std::size_t step = kxCharacterUnits(text, i);
            if (const std::u16string* back = judge.lostAs(t + i, step); back && !visit(KxLostCharacter{i, step, *back}))
                return;
            i += step;
        }
    }
}

bool kxPageHoldsEveryCharacter(int codePage) noexcept {
    return codePage == kCodePageUtf8 || codePage == kCodePageUtf7 || codePage == kCodePageUtf16LE ||
           codePage == kCodePageUtf16BE || codePage == kCodePageUtf32LE || codePage == kCodePageUtf32BE;
}

std::size_t kxCharacterUnits(std::u16string_view text, std::size_t offset) noexcept {
    if (offset >= text.size()) return 0;
    return isSurrogatePairAt(text, offset) ? 2 : 1;
}

const char* kxIconvNameForCodePage(int codePage) noexcept {
    for (const auto& entry : kCodePageNames) {
        if (entry.codePage == codePage) return entry.iconvName;
    }
    return nullptr;
}

std::size_t kxUtf8WellFormedLength(const char* bytes, std::size_t count, bool* nonAscii) noexcept {
    if (!bytes) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    bool high = false;
    while (i < count) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= count) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= count) break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The same bounds as the decoder: the second byte's range depends on the lead byte.
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            break;
        }
        if (count - i <= static_cast<std::size_t>(need)) break;  // ends inside the sequence
        bool ok = true;
        for (int k = 1; k <= need && ok; ++k) {
            const unsigned char c = p[i + static_cast<std::size_t>(k)];
            ok = c >= (k == 1 ? lo : 0x80) && c <= (k == 1 ? hi : 0xBF);
        }
        if (!ok) break;
        high = true;
        i += static_cast<std::size_t>(need) + 1;
    }
    if (high && nonAscii) *nonAscii = true;
    return i;
}

bool kxIsCodePageSupported(int codePage) noexcept {
    codePage = kxEffectiveCodePage(codePage);
    if (isRefusedPage(codePage)) return false;
    return codePage == kCodePageUtf8 || codePage == kCodePageWindows1252 || kxIconvNameForCodePage(codePage);
}

std::int64_t kxMultiByteToWide(int codePage, std::uint32_t flags, const char* bytes, std::int64_t count,
                               char16_t* out, std::int64_t outCapacity) {
    codePage = kxEffectiveCodePage(codePage);
    if (!bytes || count == 0 || count < -1 || !kxIsCodePageSupported(codePage)) return 0;
    // UTF-8 and UTF-7 accept no composition flags.
    if ((codePage == kCodePageUtf8 || codePage == kCodePageUtf7) && (flags & kMbPrecomposed)) return 0;
    const std::size_t n = count == -1 ? std::strlen(bytes) + 1 : static_cast<std::size_t>(count);
    if (out && outCapacity <= 0) out = nullptr;
    Sink<char16_t> sink(out, outCapacity);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (codePage == kCodePageUtf8) {
        if (!out) return decodeUtf8Unbounded<false>(p, n, nullptr);
        if (outCapacity >= static_cast<std::int64_t>(n)) return decodeUtf8Unbounded<true>(p, n, out);
        return decodeUtf8(p, n, sink);
    }
    if (codePage == kCodePageWindows1252) return decode1252(p, n, out, outCapacity);
    IconvHandle cd("UTF-16LE", kxIconvNameForCodePage(codePage));
    if (!cd.valid()) return 0;
    return decodeIconv(cd, bytes, n, sink);
}

std::int64_t kxWideToMultiByte(int codePage, const char16_t* text, std::int64_t count, char* out,
                               std::int64_t outCapacity) {
    codePage = kxEffectiveCodePage(codePage);
    if (!text || count == 0 || count < -1 || !kxIsCodePageSupported(codePage)) return 0;
    std::size_t n;
    if (count == -1) {
        n = 0;
        while (text[n]) ++n;
        ++n;  // the terminating zero is converted too
    } else {
        n = static_cast<std::size_t>(count);
    }
    if (out && outCapacity <= 0) out = nullptr;
    Sink<char> sink(out, outCapacity);
    if (codePage == kCodePageUtf8) return encodeUtf8(text, n, sink);
    if (codePage == kCodePageWindows1252) return encode1252(text, n, sink);
    IconvHandle cd(kxIconvNameForCodePage(codePage), "UTF-16LE");
    if (!cd.valid()) return 0;
    return encodeIconv(cd, codePage, text, n, sink);
}
