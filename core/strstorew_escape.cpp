// strstorew_escape.cpp - escaping, character references, URL encoding and scrambling of the wide string.
//
// Each rebuilding operation measures its result first, allocates it once and fills it in one pass, so time
// is linear in the text's length; the new text then takes the place of the old (a failed allocation leaves
// the old one whole). The text is read through buffer[length], the terminator, so a lookahead of one
// character never leaves the block.
#include "core/strstorew.h"

#include "core/base64.h"
#include "core/char16.h"
#include "core/entities.h"
#include "core/escapes.h"
#include "core/jenkinshash.h"
#include "core/kxalloc.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"
#include "platform/base/codepage.h"
#include "platform/base/scramblekey.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace {

using View = std::u16string_view;

// Texts from this length on have their references decoded in place: the text only shrinks, and a second
// block as large as the text would cost a fresh page for every 2,048 characters, more than the decoding.
// Shorter texts are built aside in a block the allocator has at hand.
constexpr std::size_t kDecodeInPlaceFrom = 64 * 1024;

// An empty string with room for n characters and the terminator; EOutOfMemoryError naming the operation.
StrStoreW newText(std::uint64_t n, const char16_t* what) {
    // The length is kept in 32 bits and the terminator needs a place too, so 4,294,967,294
    // characters is the most that is accepted; one more is refused before n + 1 could go past that
    // range.
    if (n >= std::numeric_limits<std::uint32_t>::max()) {
        throw EOutOfMemoryError(what + (u": text too long, " + decimalText(n) + u" characters"));
    }
    try {
        return StrStoreW(0, static_cast<std::size_t>(n + 1));
    } catch (const EOutOfMemoryError&) {
        throw EOutOfMemoryError(what + (u": failed to allocate " + decimalText(n + 1) + u" characters"));
    }
}

// Closes a text written to out.buffer up to end and hands it to target.
void finishText(StrStoreW& target, StrStoreW& out, const char16_t* end) {
    // The text may end before the measured size but must not pass it, since the terminator needs
    // one more place. A view into target holds only until the move below, so callers finish
    // reading their source before they come here.
    out.length = static_cast<std::uint32_t>(end - out.buffer);
    out.buffer[out.length] = 0;
    target = std::move(out);
}

// Copies text to out and returns the end; short pieces (entities, the text between references) by a loop,
// which costs less than a call.
char16_t* put(char16_t* out, View text) noexcept {
    // The memcpy branch needs blocks that don't overlap, which holds because callers write to a
    // newly allocated text.
    if (text.size() < 16) {
        for (const char16_t c : text) *out++ = c;
        return out;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
    return out + text.size();
}

// ---- HTML escaping ----

// The characters below 64 that the flags escape, one bit each.
std::uint64_t htmlEscapeMask(flags_t flags) noexcept {
    // With no flags all four characters are escaped. kHtmlKeepAngles spares both angle brackets,
    // and kHtmlEscapeLt added to it brings back "<" alone.
    const bool keepAngles = flags & StrStoreW::kHtmlKeepAngles;
    std::uint64_t mask = std::uint64_t{1} << u'&';
    if (!keepAngles || (flags & StrStoreW::kHtmlEscapeLt)) mask |= std::uint64_t{1} << u'<';
    if (!keepAngles) mask |= std::uint64_t{1} << u'>';
    if (!(flags & StrStoreW::kHtmlKeepQuotes)) mask |= std::uint64_t{1} << u'"';
    return mask;
}

// The range test has to come first, because shifting a 64-bit value by 64 or more is undefined. On
// a processor that takes the shift count modulo 64, "|" (124) would hit bit 60 and pass for "<".
bool escapedBy(char16_t c, std::uint64_t mask) noexcept { return c < 64 && ((mask >> c) & 1); }

// The entity of a character that escapedBy accepts.
View htmlEntityFor(char16_t c) noexcept {
    // The default branch stands for the double quote, the one character left that the mask can
    // select.
    switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return u"&quot;";
    }
}

// ---- character references ----

// ---- numeric references ----

// See StrStoreW::encodeNumericEntities; text may lie in target.
void encodeNumericEntitiesOf(StrStoreW& target, View text, int* count, flags_t flags) {
    // Works on single UTF-16 units, so a character outside the basic plane becomes two references:
    // U+1F600 gives &#55357;&#56832;. With the non-ASCII flag, units below 128 are copied and zero
    // units are dropped; without it a zero is encoded like any other unit. Both passes must treat
    // zeros alike, or the measured size would not match what is written.
    const bool nonAsciiOnly = flags & StrStoreW::kNumericEntitiesNonAscii;
    auto encoded = [nonAsciiOnly](char16_t c) { return !nonAsciiOnly || c >= 128; };
    std::uint64_t size = 0;
    int references = 0;
    for (const char16_t c : text) {
        // The digit count has to match what writeDecimal puts out: 233 has three digits and takes
        // 3 + 3 = 6 places, as in &#233;.
        if (encoded(c)) {
            // "&#" + digits + ";"
            size += 3 + (c >= 10000 ? 5 : c >= 1000 ? 4 : c >= 100 ? 3 : c >= 10 ? 2 : 1);
            ++references;
        } else if (c != 0) {
            ++size;
        }
    }
    StrStoreW out = newText(size, u"StrStoreW::encodeNumericEntities()");
    char16_t* o = out.buffer;
    for (const char16_t c : text) {
        if (!encoded(c)) {
            if (c != 0) *o++ = c;
            continue;
        }
        *o++ = u'&';
        *o++ = u'#';
        o = writeDecimal(o, c);
        *o++ = u';';
    }
    // The old text is replaced only here, after the last read of its characters, which is what
    // lets text lie in target.
    finishText(target, out, o);
    // text.size() is held in the view itself, so it can still be read although the characters it
    // pointed to may be gone.
    if (count) *count = nonAsciiOnly ? references : static_cast<int>(text.size());
}

// ---- backslash escapes ----


// ---- URLs ----

bool isUrlUnreserved(unsigned char b) noexcept {
    // The unreserved set of RFC 3986. Other bytes become three-character escapes, apart from a
    // space where "+" is chosen for it.
    return isAsciiAlnum(b) || b == '-' || b == '.' || b == '_' || b == '~';
}

// ---- scrambling ----
//
// Scrambled bytes: an 8-byte random nonce, then, transformed, the text's length in characters (32 bits), the
// text's UTF-16LE bytes and a 32-bit check value. The transform XORs a byte stream drawn from the user's key
// and the nonce; the check value is a keyed hash of the nonce and the text bytes, so a text scrambled with
// another key, or damaged, fails it.

constexpr View kScrambleStart = u"{zs";
constexpr char16_t kScrambleEnd = u'}';
constexpr std::size_t kNonceBytes = 8;
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kCheckBytes = 4;

// A key that can't be loaded raises an exception naming the operation, so a missing key is told
// apart from a text that fails its check.
ScrambleKey scrambleKey(const char16_t* operation) {
    ScrambleKey key{};
    std::u16string error;
    if (!loadScrambleKey(key, &error)) throw Exception(std::u16string(operation) + u": " + error);
    return key;
}

// SplitMix64 seeded from the key and the nonce: the byte stream of the transform.
class ScrambleStream {
public:
    // Two 32-bit hashes of the same key and nonce bytes, with different start values, form the
    // upper and lower half of the 64-bit state. The same key and nonce therefore give the same
    // stream, which is what unscrambling depends on; changing a start value would make existing
    // scrambled texts unreadable.
    ScrambleStream(const ScrambleKey& key, const std::uint8_t* nonce) {
        std::uint8_t seedBytes[sizeof(ScrambleKey) + kNonceBytes];
        std::memcpy(seedBytes, key.data(), key.size());
        std::memcpy(seedBytes + key.size(), nonce, kNonceBytes);
        state_ = std::uint64_t{jenkinsHash(seedBytes, sizeof seedBytes, 0x5c7a3e11)} << 32 |
                 jenkinsHash(seedBytes, sizeof seedBytes, 0x0e9b4d27);
    }
    // XOR is its own inverse, so this one method both scrambles and unscrambles. Each word is used
    // up from its lowest byte, and the position is kept between calls, so a second call continues
    // the stream instead of starting it again.
    void apply(std::uint8_t* bytes, std::size_t count) noexcept {
        for (std::size_t i = 0; i < count; ++i) {
            if (used_ == 8) {
                word_ = next();
                used_ = 0;
            }
            bytes[i] ^= static_cast<std::uint8_t>(word_ >> (8 * used_++));
        }
    }

private:
    // The additions and multiplications are meant to wrap at 64 bits, which unsigned arithmetic
    // guarantees.
    std::uint64_t next() noexcept {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state_ = 0;
    std::uint64_t word_ = 0;
    // Eight bytes used means the word is spent, so the first byte asked for draws a new one.
    unsigned used_ = 8;
};

// The hashes are chained: the nonce's hash starts the key's hash, and that starts the text's hash.
// The stored length is not covered, which is why unscrambleText compares it with the byte count
// separately.
std::uint32_t scrambleCheck(const ScrambleKey& key, const std::uint8_t* nonce, const std::uint8_t* text,
                            std::size_t textBytes) {
    const std::uint32_t seed = jenkinsHash(key.data(), key.size(), jenkinsHash(nonce, kNonceBytes, 0x3d1f6a95));
    return jenkinsHash(text, textBytes, seed);
}

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void putLe32(std::uint8_t* p, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getLe32(const std::uint8_t* p) noexcept {
    // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of 128
    // or more would be shifted into the sign bit.
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The plain text of a scrambled text; false when the text does not pass the check. *lengthAgrees tells a
// passed check whose stored length disagrees with the bytes.
bool unscrambleText(View text, std::u16string& plain, bool* lengthAgrees) {
    *lengthAgrees = false;
    // The caller has checked the opening mark and the closing brace and that the text is longer
    // than the mark, so the subtraction can't wrap; "{zs}" leaves an empty piece.
    const View encoded = text.substr(kScrambleStart.size(), text.size() - kScrambleStart.size() - 1);
    std::string ascii;
    ascii.reserve(encoded.size());
    for (const char16_t c : encoded) {
        // Without this test the cast would cut a wide character down to its low byte, and U+0141
        // would pass for "A".
        if (c > 0x7F) return false;
        ascii.push_back(static_cast<char>(c));
    }
    std::size_t count = 0;
    const KxBlock<std::uint8_t> bytes(base64Decode(ascii.data(), ascii.size(), &count));
    if (!bytes) return false;  // not base64 (or, for a stored value of a few bytes hardly ever, no memory)
    // 8 + 4 + 4 = 16 bytes is the size of a scrambled empty text. Anything shorter would make
    // textCount below wrap to a huge number.
    if (count < kNonceBytes + kLengthBytes + kCheckBytes) return false;
    const ScrambleKey key = scrambleKey(u"StrStoreW::unscrambleString()");
    std::uint8_t* nonce = bytes.get();
    std::uint8_t* body = nonce + kNonceBytes;
    const std::size_t bodyBytes = count - kNonceBytes;
    // The nonce was stored untransformed, so it can seed the stream at once. The body is restored
    // in place and must be before its length, text or check value is read.
    ScrambleStream(key, nonce).apply(body, bodyBytes);
    const std::uint8_t* textBytes = body + kLengthBytes;
    const std::size_t textCount = bodyBytes - kLengthBytes - kCheckBytes;
    if (scrambleCheck(key, nonce, textBytes, textCount) != getLe32(textBytes + textCount)) return false;
    const std::uint32_t storedLength = getLe32(body);
    // Here the check has passed but the bytes don't form the stated text, for instance a stored
    // length of 4 with 6 text bytes, which hold 3 characters. plain stays empty and *lengthAgrees
    // false.
    if (textCount % 2 != 0 || storedLength != textCount / 2) return true;
    *lengthAgrees = true;
    plain.resize(storedLength);
    for (std::size_t i = 0; i < storedLength; ++i) {
        plain[i] = static_cast<char16_t>(textBytes[2 * i] | textBytes[2 * i + 1] << 8);
    }
    return true;
}

}  // namespace

// ---- HTML ----------------------------------------------------------------------------------------------------

StrStoreW& StrStoreW::escapeHtml(StrStoreW& target, const StrStoreW& source, int* count, flags_t flags) {
    // source and target may be the same string: the result is built aside and handed over at the
    // end. count is set even when nothing needs escaping.
    const std::uint64_t mask = htmlEscapeMask(flags);
    const View text = source.view();
    std::uint64_t size = text.size();
    int replaced = 0;
    for (const char16_t c : text) {
        if (!escapedBy(c, mask)) continue;
        // The character itself is already in size, so only the growth is added: "a<b" goes from 3
        // to 3 + 4 - 1 = 6 characters.
        size += htmlEntityFor(c).size() - 1;
        ++replaced;
    }
    if (count) *count = replaced;
    // Nothing to escape means no new block; a string escaped into itself is left untouched.
    if (replaced == 0) {
        if (&target != &source) target.setStringAndStringLength(source.c_str(), static_cast<int>(source.length));
        return target;
    }
    StrStoreW out = newText(size, u"StrStoreW::escapeHtml()");
    char16_t* o = out.buffer;
    for (const char16_t c : text) {
        if (escapedBy(c, mask)) o = put(o, htmlEntityFor(c));
        else *o++ = c;
    }
    finishText(target, out, o);
    return target;
}

bool StrStoreW::hasHtmlSpecialChars() const noexcept {
    for (const char16_t c : view()) {
        // These are the four characters escapeHtml replaces when no flags are given. With its keep
        // flags it may replace none although this returns true.
        if (c == u'"' || c == u'&' || c == u'<' || c == u'>') return true;
    }
    return false;
}

int StrStoreW::decodeEntities(EntityCallback callback, void* userValue, flags_t flags) {
    // Without a count flag the result is 1 whether or not anything was decoded; with one, a text
    // without references gives 0.
    const int plainResult = (flags & (kEntitiesCountUnresolved | kEntitiesCountDecoded)) ? 0 : 1;
    const View text = view();
    const char16_t* t = c_str();  // t[length] is the terminator, so t[i + 1] is always readable
    // Skips each "&" that can't begin a reference, so text with plain ampersands only returns
    // before any block is allocated.
    std::size_t first = text.find(u'&');
    while (first != View::npos && !startsEntityReference(t[first + 1])) first = text.find(u'&', first + 1);
    if (first == View::npos) return plainResult;

    ReferenceCounts counts;
    if (text.size() >= kDecodeInPlaceFrom) {
        // Reading and writing share one buffer here, so the text before the first reference is
        // already in place and needs no copy, unlike in the branch below.
        length = static_cast<std::uint32_t>(
            decodeReferences(t, text.size(), first, buffer, callback, userValue, flags, counts));
        buffer[length] = 0;
    } else {
        StrStoreW out = newText(text.size(), u"StrStoreW::decodeEntities()");
        put(out.buffer, text.substr(0, first));
        const std::size_t end = decodeReferences(t, text.size(), first, out.buffer, callback, userValue, flags, counts);
        // When nothing was decoded the copy is dropped and the string keeps its old block.
        if (counts.decoded) finishText(*this, out, out.buffer + end);
    }
    const int decoded = counts.decoded, unresolved = counts.unresolved;
    // If both count flags are set, the unresolved count wins.
    if (flags & kEntitiesCountUnresolved) return unresolved;
    if (flags & kEntitiesCountDecoded) return decoded;
    return 1;
}

void StrStoreW::encodeNumericEntities(const StrStoreW& source, int* count, flags_t flags) {
    encodeNumericEntitiesOf(*this, source.view(), count, flags);
}

void StrStoreW::encodeNumericEntities(const char16_t* source, int* count, flags_t flags) {
    // A null source is treated as an empty text. This view ends at the first zero unit, while the
    // overload taking a StrStoreW goes by the stored length and so can meet zeros inside the text.
    encodeNumericEntitiesOf(*this, source ? View(source) : View(), count, flags);
}

const StrStoreW* StrStoreW::doubleQuoteChars(const StrStoreW* source) {
    // The result may be source itself, when it is null or has no quotes, and this string is then
    // left as it was. Callers have to use the returned pointer and not assume that this string
    // holds the text.
    if (!source) return source;
    const View text = source->view();
    std::uint64_t quotes = 0;
    for (const char16_t c : text) quotes += c == u'"';
    if (quotes == 0) return source;
    StrStoreW out = newText(text.size() + quotes, u"StrStoreW::doubleQuoteChars()");
    char16_t* o = out.buffer;
    for (const char16_t c : text) {
        *o++ = c;
        if (c == u'"') *o++ = c;
    }
    finishText(*this, out, o);
    return this;
}

// ---- backslash escapes -------------------------------------------------------------------------------------

void StrStoreW::addEscapes(flags_t flags) {
    // The flag exchanges part of the set: with it the bell character is escaped, while the double
    // quote and the slash are not. The same value must go to both passes, as the first one sizes
    // the block for the second.
    const bool withBell = flags & kEscapesWithBell;
    const View text = view();
    std::uint64_t escapes = 0;
    for (const char16_t c : text) escapes += escapeLetterFor(c, withBell) != 0;
    if (escapes == 0) return;
    StrStoreW out = newText(text.size() + escapes, u"StrStoreW::addEscapes()");
    char16_t* o = out.buffer;
    for (const char16_t c : text) {
        if (const char16_t letter = escapeLetterFor(c, withBell)) {
            *o++ = u'\\';
            *o++ = letter;
        } else {
            *o++ = c;
        }
    }
    finishText(*this, out, o);
}

void StrStoreW::processEscapes(bool singleQuoted) {
    const View text = view();
    const std::size_t first = text.find(u'\\');
    if (first == View::npos) return;
    // An escape of two characters yields one or two, so the old length is always room enough.
    StrStoreW out = newText(text.size(), u"StrStoreW::processEscapes()");
    char16_t* o = put(out.buffer, text.substr(0, first));
    bool changed = false;
    for (std::size_t i = first; i < text.size(); ++i) {
        // A backslash at the very end has no letter after it and is copied as it is.
        if (text[i] != u'\\' || i + 1 == text.size()) {
            *o++ = text[i];
            continue;
        }
        // The letter is consumed together with its backslash, so the second of two backslashes
        // can't start another escape. A zero from the lookup means an unknown escape, and both
        // characters are then kept.
        const char16_t letter = text[++i];
        const char16_t c = singleQuoted ? getEscapedCharSingleQuoted(letter) : getEscapedChar(letter);
        if (c) {
            *o++ = c;
            changed = true;
        } else {
            *o++ = u'\\';
            *o++ = letter;
        }
    }
    if (changed) finishText(*this, out, o);
}

// ---- URLs ----------------------------------------------------------------------------------------------------

StrStoreW& StrStoreW::urlEncode(const char16_t* text, flags_t flags) {
    const bool spaceAsPercent = flags & kUrlEncodeSpaceAsPercent;
    // The UTF-8 bytes are a separate copy, so text may point into this string. Escaping goes by
    // byte: "é" is C3 A9 and becomes the six characters %C3%A9.
    const std::string bytes = guardAllocation(u"StrStoreW::urlEncode(): UTF-8 conversion failed to allocate",
                                              [&] { return utf16ToUtf8(text ? View(text) : View()); });
    std::uint64_t size = 0;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // The tests and their order mirror the writing loop below: one place for a byte kept or
        // turned into "+", three for an escape.
        size += isUrlUnreserved(u) || (u == ' ' && !spaceAsPercent) ? 1 : 3;
    }
    StrStoreW out = newText(size, u"StrStoreW::urlEncode()");
    char16_t* o = out.buffer;
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (isUrlUnreserved(u)) {
            *o++ = u;
        } else if (u == ' ' && !spaceAsPercent) {
            *o++ = u'+';
        } else {
            o = writePercentEscape(o, u);
        }
    }
    finishText(*this, out, o);
    return *this;
}

int StrStoreW::urlDecode(flags_t flags) {
    const bool keepPlus = flags & kUrlDecodeKeepPlus;
    const bool strict = flags & kUrlDecodeStrict;
    const int unchanged = (flags & kUrlDecodeCount) ? 0 : 1;
    const View text = view();
    if (text.find(u'%') == View::npos && (keepPlus || text.find(u'+') == View::npos)) return unchanged;

    const char16_t* t = c_str();  // the terminator stops decodePercentEscape's lookahead
    // Each step reads at least one character and writes at most one byte, so one byte per
    // character is enough.
    const KxBlock<char> bytes(static_cast<char*>(kxMalloc(text.size() ? text.size() : 1)));
    if (!bytes) {
        throw EOutOfMemoryError(u"StrStoreW::urlDecode(): failed to allocate " +
                                decimalText(text.size()) + u" bytes");
    }
    char* b = bytes.get();
    int decoded = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = t[i];
        if (c == u'%' || (c == u'+' && !keepPlus)) {
            int escapeLength = 0;
            // A value of zero counts as no escape, and the "%" is then handled as an ordinary
            // character. The loop's own step covers the first character of an escape, and
            // escapeLength covers the rest.
            if (const int value = decodePercentEscape(t + i, &escapeLength)) {
                *b++ = static_cast<char>(value);
                i += static_cast<std::size_t>(escapeLength);
                ++decoded;
                continue;
            }
            // The string hasn't been touched yet, so strict decoding that gives up leaves it
            // whole, even after earlier escapes were decoded.
            if (strict) return 0;  // only a "%" gets here
        } else if (c > 0xFF) {
            // Such a character doesn't fit in one byte; outside strict mode it is dropped from the
            // decoded result.
            if (strict) return 0;
            continue;
        }
        *b++ = static_cast<char>(c);
    }
    // Conversion waits until all bytes are collected because one character may span several
    // escapes: %C3%A9 is two escapes, and counts as two, but gives one "é". If nothing was decoded
    // the string stays as it was, with its wide characters.
    if (decoded) setStringFromCodePage(bytes.get(), b - bytes.get(), kCodePageUtf8, 0);
    return (flags & kUrlDecodeCount) ? decoded : 1;
}

int StrStoreW::countBadPercentEscapes() const noexcept {
    const char16_t* t = c_str();
    int bad = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        // The second digit is read only when the first one is a hex digit, so the lookahead stops
        // at the terminator. A text ending in "%" or "%4" counts one bad escape.
        if (t[i] == u'%' && !(isAsciiHexDigit(t[i + 1]) && isAsciiHexDigit(t[i + 2]))) ++bad;
    }
    return bad;
}

void StrStoreW::makeFileUrl() {
    constexpr View kPrefix = u"file:///";
    const View text = view();
    StrStoreW out = newText(kPrefix.size() + text.size(), u"StrStoreW::makeFileUrl()");
    char16_t* o = put(out.buffer, kPrefix);
    for (const char16_t c : text) *o++ = c == u'\\' ? u'/' : c;
    finishText(*this, out, o);
}

const char16_t* StrStoreW::getCharsetFromContentType(const char16_t* contentType) {
    constexpr char16_t kKey[] = u"charset=";
    const int at = contentType ? findStringNoCase(contentType, kKey) : -1;
    if (at < 0) {
        setString(nullptr);
        return c_str();
    }
    // The array size includes the terminator, hence the 1 taken off to skip the 8 characters of
    // the key. The scan below stops at the first character that is not a letter, digit or hyphen:
    // "charset=UTF-8; x" gives the 5 characters "UTF-8".
    const char16_t* name = contentType + at + (sizeof kKey / sizeof kKey[0] - 1);
    int n = 0;
    while (name[n] == u'-' || charHasType(name[n], kCharTypeAlpha | kCharTypeDigit)) ++n;
    setStringAndStringLength(name, n);  // copes with a content type inside this string
    return c_str();
}

// ---- scrambling ----------------------------------------------------------------------------------------------

void StrStoreW::scrambleString(StrStoreW& target) const {
    const ScrambleKey key = scrambleKey(u"StrStoreW::scrambleString()");
    const std::size_t textBytes = std::size_t{length} * 2;
    // A text of two characters takes 8 + 4 + 4 + 4 = 20 bytes before base64.
    const std::size_t count = kNonceBytes + kLengthBytes + textBytes + kCheckBytes;
    const KxBlock<std::uint8_t> bytes(static_cast<std::uint8_t*>(kxMalloc(count)));
    if (!bytes) {
        throw EOutOfMemoryError(u"StrStoreW::scrambleString(): failed to allocate " +
                                decimalText(count) + u" bytes");
    }
    std::uint8_t* nonce = bytes.get();
    // The random nonce makes the same text come out differently from one call to the next; it is
    // filled first because both the check value and the stream are computed from it.
    if (!fillRandomBytes(nonce, kNonceBytes)) throw Exception(u"StrStoreW::scrambleString(): no random bytes");
    std::uint8_t* body = nonce + kNonceBytes;
    putLe32(body, length);
    std::uint8_t* text = body + kLengthBytes;
    for (std::uint32_t i = 0; i < length; ++i) {
        text[2 * i] = static_cast<std::uint8_t>(buffer[i]);
        text[2 * i + 1] = static_cast<std::uint8_t>(buffer[i] >> 8);
    }
    // The check value is taken over the plain bytes, so it must be computed before the transform,
    // which then covers length, text and check value but leaves the nonce readable for
    // unscrambling.
    putLe32(text + textBytes, scrambleCheck(key, nonce, text, textBytes));
    ScrambleStream(key, nonce).apply(body, count - kNonceBytes);

    std::size_t encodedLength = 0;
    const KxBlock<char> encoded(base64Encode(bytes.get(), count, &encodedLength));
    if (!encoded) {
        throw EOutOfMemoryError(u"StrStoreW::scrambleString(): base64Encode() failed to allocate " +
                                decimalText(count) + u" bytes");
    }
    StrStoreW out = newText(kScrambleStart.size() + encodedLength + 1, u"StrStoreW::scrambleString()");
    char16_t* o = put(out.buffer, kScrambleStart);
    for (std::size_t i = 0; i < encodedLength; ++i) *o++ = static_cast<unsigned char>(encoded.get()[i]);
    *o++ = kScrambleEnd;
    finishText(target, out, o);
}

void StrStoreW::unscrambleString(StrStoreW& target) const {
    const View text = view();
    // The size test comes first because back() must not be called on an empty text. A text without
    // both marks never gets as far as loading the key.
    const bool scrambled = text.size() > kScrambleStart.size() &&
                           text.substr(0, kScrambleStart.size()) == kScrambleStart && text.back() == kScrambleEnd;
    std::u16string plain;
    bool lengthAgrees = false;
    const bool passed = guardAllocation(u"StrStoreW::unscrambleString(): failed to allocate",
                                        [&] { return scrambled && unscrambleText(text, plain, &lengthAgrees); });
    // A text that isn't scrambled or fails its check is passed on unchanged, and the caller gets
    // no sign of which case it was.
    if (!passed) {
        if (&target != this) target.setStringAndStringLength(c_str(), static_cast<int>(length));
        return;
    }
    // A passed check with a disagreeing length yields an empty text, not the scrambled one.
    if (!lengthAgrees) plain.clear();
    target.setStringAndStringLength(plain.c_str(), static_cast<int>(plain.size()));
}

// Returns the letter to write after the backslash, or 0 when the character needs no escape: a tab
// gives "t", so "a", tab, "b" grows from 3 to 4 characters.
char16_t escapeLetterFor(char16_t c, bool withBell) noexcept {
    switch (c) {
    case u'\\': return u'\\';
    case 8: return u'b';
    case 12: return u'f';
    case 10: return u'n';
    case 13: return u'r';
    case 9: return u't';
    case u'"': return withBell ? 0 : u'"';
    case u'/': return withBell ? 0 : u'/';
    case 7: return withBell ? u'a' : 0;
    default: return 0;
    }
}
