// escapes.cpp - backslash escapes, JSON string literals, percent escapes, and addresses inside script links.
#include "core/escapes.h"

#include "core/char16.h"
#include "core/textsearch.h"
#include "platform/base/charclass.h"

namespace {

// Turns escape letters, JSON string literals, percent escapes and script links into plain text.
// The letter functions map one unit at a time and answer 0 for a letter they do not know.
// readJsonString uses jsonEscapedChar for its short escapes and works out the four-digit form
// itself, while getUrlFromScriptLink leaves the search to findScriptLinkAddress and only copies
// the range found. Nothing is kept between calls.
bool isJsonControl(char16_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

// 0 can mean "not an escape" because no accepted letter maps to it. The letter u is not in the
// table, so readJsonString handles it after this lookup fails.
char16_t jsonEscapedChar(char16_t letter) noexcept {
    switch (letter) {
    case u'"': return u'"';
    case u'/': return u'/';
    case u'\\': return u'\\';
    case u'b': return 8;
    case u'f': return 12;
    case u'n': return 10;
    case u'r': return 13;
    case u't': return 9;
    default: return 0;
    }
}

// Unlike the JSON table, this one takes the apostrophe and the letter a, and refuses the slash.
char16_t getEscapedChar(char16_t letter) noexcept {
    switch (letter) {
    case u'"': return u'"';
    case u'\'': return u'\'';
    case u'\\': return u'\\';
    case u'a': return 7;
    case u'b': return 8;
    case u'f': return 12;
    case u'n': return 10;
    case u'r': return 13;
    case u't': return 9;
    default: return 0;
    }
}

char16_t getEscapedCharSingleQuoted(char16_t letter) noexcept {
    return letter == u'\'' || letter == u'\\' ? letter : char16_t{0};
}

// Alternates between copying a run of plain characters and decoding one escape. On a failure the
// target keeps what was decoded before it.
int readJsonString(StrStoreW* target, const char16_t* text, const char16_t** end, int* status) {
    const char16_t* ignoredEnd = nullptr;
    int ignoredStatus = 0;
    // Null outputs are pointed at locals, so the stores below need no further null tests.
    if (!end) end = &ignoredEnd;
    if (!status) status = &ignoredStatus;
    if (target) target->setString(nullptr);
    *end = nullptr;
    *status = 0;
    if (!text) return 0;
    const char16_t* p = text;
    while (*p && isSpaceChar(*p)) ++p;
    if (*p != u'"') return 0;
    ++p;
    for (;;) {
        // Copy a run of plain characters at once.
        const char16_t* run = p;
        while (*p != u'"' && *p != u'\\' && !isJsonControl(*p)) ++p;
        if (target && p > run) target->append(run, static_cast<int>(p - run));
        if (*p == u'"') {
            *end = p + 1;
            return 1;
        }
        // The terminator is at most 0x1F, so isJsonControl stops the run there too and an unclosed
        // string ends here.
        if (*p != u'\\') {  // a control character, or the terminator
            *end = p;
            *status |= kJsonStatusBadText;
            return 0;
        }
        // Reading p[1] stays inside the text, since p is at a backslash and the next unit is at
        // worst the terminator. In that case a target gets the backslash, and the next round
        // reports kJsonStatusBadText.
        const char16_t letter = p[1];
        if (const char16_t c = jsonEscapedChar(letter)) {
            if (target) target->append(&c, 1);
            p += 2;
            continue;
        }
        if (letter == u'u') {
            int value = 0, k = 0;
            // Builds the value from the highest digit down: 0041 gives 0, 0, 4, then 4 * 16 + 1 =
            // 65, the letter A. The first bad digit ends the loop, so nothing after a terminator
            // is read.
            for (; k < 4; ++k) {
                const int digit = hexDigitValue(p[2 + k]);
                if (digit < 0) break;
                value = value * 16 + digit;
            }
            if (k == 4) {
                // Four digits reach at most 0xFFFF, so the value fits one unit. A surrogate pair
                // is written as two escapes and appended in two rounds.
                const char16_t c = static_cast<char16_t>(value);
                if (target && c) target->append(&c, 1);
                // Six units are the backslash, the u and the four digits.
                p += 6;
                continue;
            }
        } else if (target) {
            target->append(p, 1);  // the backslash; the letter is read as text next
            ++p;
            continue;
        }
        *end = p;
        *status |= kJsonStatusBadEscape;
        return 0;
    }
}

// length counts the units used after the one at position, so a caller steps on by length + 1: one
// unit for a plus sign, three for %41.
int decodePercentEscape(const char16_t* position, int* length) noexcept {
    int ignored = 0;
    if (!length) length = &ignored;
    *length = 0;
    if (!position) return 0;
    if (*position == u'+') return u' ';
    if (*position != u'%') return 0;
    // The first digit is checked before the second is read, so a text ending right after the
    // percent sign is not overrun.
    const int high = hexDigitValue(position[1]);
    if (high < 0) return 0;
    const int low = hexDigitValue(position[2]);
    // The combined test is zero only when both digits are, so %00 is refused while %0A still gives
    // 10.
    if (low < 0 || (high | low) == 0) return 0;
    *length = 2;
    return high * 16 + low;
}

namespace {

// The quoted address of a script link: [*first, *last) inside text, or false.
bool findScriptLinkAddress(const char16_t* text, flags_t flags, const char16_t** first, const char16_t** last) {
    const char16_t* p = text;
    while (*p && isSpaceChar(*p)) ++p;
    if (flags & kScriptLinkOpenWindow) {
        constexpr char16_t kWord[] = u"openwindow";
        if (char16CompareNoCaseN(p, u"javascript", 10) != 0) return false;
        const int at = findStringNoCase(p, kWord);
        if (at < 0) return false;
        // at is relative to p, and sizeof counts the terminator: 11 - 1 = 10 units are stepped
        // over.
        p += at + (sizeof kWord / sizeof kWord[0] - 1);
    } else if (flags & kScriptLinkLinkPage) {
        if (char16CompareNoCaseN(p, u"linkpage", 8) != 0) return false;
        p += 8;
    }
    const char16_t* open = char16Find(p, u'(');
    if (!open) return false;
    // Whatever stands between the parenthesis and the first quote is skipped, so openwindow(x,
    // "a.htm") yields a.htm.
    const char16_t* quote = open + 1;
    while (*quote && *quote != u'\'' && *quote != u'"') ++quote;
    if (!*quote) return false;
    // Only the same kind of quote closes the address, so an apostrophe may stand inside double
    // quotes.
    const char16_t* close = char16Find(quote + 1, *quote);
    if (!close) return false;
    *first = quote + 1;
    *last = close;
    return true;
}

}  // namespace

StrStoreW* getUrlFromScriptLink(const char16_t* text, StrStoreW& target, flags_t flags) {
    const char16_t* first = nullptr;
    const char16_t* last = nullptr;
    if (!text || !findScriptLinkAddress(text, flags, &first, &last)) {
        target.setString(nullptr);
        return nullptr;
    }
    // The text may be the target's own: setStringAndStringLength copies such a range out first.
    target.setStringAndStringLength(first, static_cast<int>(last - first));
    return &target;
}
