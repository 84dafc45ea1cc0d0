// numbercheck.cpp - small parsers and syntax checks for numbers, hexadecimal colours, percentages and XML names.
//
// The checks that checkPercentValue combines work on a counted view, so the number before the "%" is examined
// without copying it; the public functions pass their whole zero-terminated text as such a view.
#include "core/numbercheck.h"

#include "core/char16.h"
#include "platform/base/charclass.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

// Parses and checks numbers, hexadecimal colours, percentages and name characters, keeping no
// state between calls. The helpers on counted views do the work for several thin public functions,
// and checkPercentValue combines them on the part before the percent sign. The two parsers and
// checkHexValue walk the zero-terminated text directly and stop at the first character that is not
// a digit, which the terminator also is. numberSyntax reports where a number ended as an index, or
// kNoEnd after a failure, and checkNumberSyntax turns that into a pointer.
constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

bool allDigits(std::u16string_view t) noexcept {
    for (char16_t c : t) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

std::size_t leadingZeros(std::u16string_view t) noexcept {
    std::size_t i = 0;
    while (i < t.size() && t[i] == u'0') ++i;
    return i;
}

bool integerValue(std::u16string_view t) noexcept {
    const std::size_t zeros = leadingZeros(t);
    // The size test is needed because allDigits accepts an empty rest: "00" would otherwise pass.
    return zeros < t.size() && allDigits(t.substr(zeros));
}

bool zeroNumber(std::u16string_view t, std::uint32_t flags) noexcept {
    // Without this an empty text would pass the last test, its count of zeros and its size both
    // being 0.
    if (t.empty()) return false;
    if (!(flags & kZeroAnyCount)) return t == u"0";
    return leadingZeros(t) == t.size();
}

// checkNumberSyntax on a counted text. *end receives the index after the number when it passed, else kNoEnd.
int numberSyntax(std::u16string_view t, std::uint32_t flags, std::size_t* end) {
    *end = kNoEnd;
    const bool returnCode = flags & kNumReturnCode;
    auto result = [&](int code) { return returnCode ? code : (code == kNumPassed ? 1 : 0); };

    std::size_t i = 0;
    if (flags & kNumSkipLeadingSpace) {
        while (i < t.size() && isHtmlSpace(t[i])) ++i;
    }
    bool sign = false, point = false;
    std::size_t digits = 0;
    // Only "is it above 100" is asked of the value, so the integer part stops growing at 101.
    std::uint32_t integerPart = 0;
    bool fractionNonZero = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (isAsciiDigit(c)) {
            ++digits;
            // For "1000" the value goes 1, 10, 100, 101 and then stays there, so a digit run of
            // any length cannot overflow it.
            if (!point) integerPart = std::min<std::uint32_t>(integerPart * 10 + (c - u'0'), 101);
            else if (c != u'0') fractionNonZero = true;
        } else if (c == u'-' && (flags & (kNumAllowMinus | kNumRequireMinus))) {
            // A minus is valid only before every digit and point. When neither minus flag is set,
            // it ends the number instead and counts as following text.
            if (digits || sign || point) return result(kNumMisplacedMinus);
            sign = true;
        } else if (c == u'.' && (flags & (kNumAllowPoint | kNumRequirePoint))) {
            if (point) return result(kNumSecondPoint);
            point = true;
        } else {
            break;
        }
    }
    bool percent = false;
    // The percent sign must touch the number: in "50 %" the space ends the number and no percent
    // sign is seen.
    if ((flags & (kNumAllowPercent | kNumRequirePercent)) && i < t.size() && t[i] == u'%') {
        percent = true;
        ++i;
    }
    if (flags & kNumSkipTrailingSpace) {
        while (i < t.size() && isHtmlSpace(t[i])) ++i;
    }

    // Later failures overwrite earlier ones; a missing digit counts only when nothing else failed.
    int code = kNumPassed;
    if ((flags & kNumRequireMinus) && !sign) code = kNumMissingMinus;
    if ((flags & kNumRequirePoint) && !point) code = kNumMissingPoint;
    if ((flags & kNumRequirePercent) && !percent) code = kNumMissingPercent;
    if (code == kNumPassed && digits == 0) code = kNumNoDigit;
    // Being last, this test wins: "x" gives kNumTextAfter, not kNumNoDigit, unless text may
    // follow.
    if (i < t.size() && !(flags & kNumAllowTextAfter)) code = kNumTextAfter;
    if (code != kNumPassed) return result(code);

    *end = i;
    // "100.5%" is above 100 because of its fraction, "100.0%" is not, and a number with a minus
    // never is.
    const bool above100 = !sign && (integerPart > 100 || (integerPart == 100 && fractionNonZero));
    // This code is still a pass, which is why *end has been set before it.
    if (returnCode && (flags & kNumFlagAbove100) && percent && above100) return kNumAbove100;
    return result(kNumPassed);
}

}  // namespace

int parseUnsignedInt(std::uint32_t* value, const char16_t* text, std::uint32_t* flagsOut, const char16_t** end) {
    if (flagsOut) *flagsOut = 0;
    if (!text) return 0;
    const char16_t* p = text;
    while (isHtmlSpace(*p)) ++p;
    if (!*p) return 0;
    bool plus = false;
    if (*p == u'+') {
        if (!flagsOut) return 0;
        plus = true;
        ++p;
    }
    if (!isAsciiDigit(*p)) return 0;
    std::uint64_t v = 0;
    // The previous value is at most UINT32_MAX, so ten times it plus a digit fits in 64 bits
    // before it is clipped.
    for (; isAsciiDigit(*p); ++p) v = std::min<std::uint64_t>(v * 10 + (*p - u'0'), UINT32_MAX);
    if (end) *end = p;
    if (value) *value = static_cast<std::uint32_t>(v);
    // The value is already stored at this point: "12x" returns 0 but leaves 12 in value.
    if (!flagsOut && !end) return *p ? 0 : 1;
    if (flagsOut) {
        if (plus) *flagsOut |= kParsedPlusSign;
        if (*p) *flagsOut |= kParsedTextFollows;
    }
    return 1;
}

std::int32_t getIntAndEnd(const char16_t* text, const char16_t** end) {
    if (!text) {
        if (end) *end = nullptr;
        return 0;
    }
    const char16_t* p = text;
    while (*p && isSpaceChar(*p)) ++p;
    bool negative = false;
    // The increment steps over either sign, while only a minus makes the comparison true.
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    // Magnitudes stop at 2^31, which is INT32_MIN negated; positive values are clipped to INT32_MAX below.
    constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
    std::int64_t v = 0;
    for (; isAsciiDigit(*p); ++p) v = std::min<std::int64_t>(v * 10 + (*p - u'0'), kLimit);
    if (end) *end = p;
    // The negation happens in 64 bits, so a magnitude of 2^31 becomes INT32_MIN without overflow.
    if (negative) return static_cast<std::int32_t>(-v);
    return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX));
}

// The null test stands apart because an empty text passes allDigits and a null text must not.
bool isAllDigits(const char16_t* text) { return text && allDigits(char16View(text)); }

bool isZeroNumber(const char16_t* text, std::uint32_t flags) { return zeroNumber(char16View(text), flags); }

bool checkIntegerValue(const char16_t* text) { return integerValue(char16View(text)); }

int checkHexValue(const char16_t* text, std::uint32_t* digitCount, std::uint32_t* flagsOut, std::uint32_t flags) {
    std::uint32_t count = 0, out = 0;
    // Every return goes through here, so a failed check also reports the digits and flags gathered
    // so far.
    auto finish = [&](int result) {
        if (digitCount) *digitCount = count;
        if (flagsOut) *flagsOut = out;
        return result;
    };
    if (!text || !*text) return finish(0);
    const char16_t* p = text;
    bool prefixed = false;
    if (flags & kHexDoubleHash) {
        // The second character is read only after the first proved to be "#", so a text of one
        // character is not read past its terminator.
        if (p[0] != u'#' || p[1] != u'#') return finish(0);
        // The rest is examined as a value of its own, already prefixed.
        p += 2;
        prefixed = true;
        // With skipping switched off, a third "#" is not passed over; it stops the digit count at
        // 0 and the value fails.
        flags &= ~(kHexDoubleHash | kHexSkipHash);
    }
    if (flags & (kHexSkipHash | kHexHashRequired)) {
        if (*p == u'#') {
            ++p;
            prefixed = true;
        } else if (flags & kHexHashRequired) {
            return finish(0);
        }
    }
    if (prefixed) out |= kHexPrefixed;
    bool letterO = false;
    for (;; ++p) {
        if (isAsciiHexDigit(*p)) {
            ++count;
        } else if (!(flags & kHexNoLetterO) && (*p == u'O' || *p == u'o')) {
            // The letter counts towards the length tests below, so "A0B0CO" has six digits.
            ++count;
            letterO = true;
            out |= kHexHadLetterO;
        } else {
            break;
        }
    }
    if (count == 0) return finish(0);
    if ((flags & kHexNothingAfter) && *p) return finish(0);
    if ((flags & kHexSixDigits) && count != 6) return finish(0);
    if ((flags & kHexRefuseLetterO) && letterO) return finish(0);
    // This flag only tests for a prefix and skips nothing. On its own a leading "#" leaves the
    // count at 0, so it has to be combined with a flag that consumes the "#".
    if ((flags & kHexRequireHash) && !prefixed) return finish(0);
    if ((flags & kHexThreeOrSix) && count != 3 && count != 6) return finish(0);
    return finish(1);
}

int checkNumberSyntax(const char16_t* text, std::uint32_t flags, const char16_t** end) {
    std::size_t endIndex;
    const int result = numberSyntax(char16View(text), flags, &endIndex);
    if (end) *end = endIndex == kNoEnd || !text ? nullptr : text + endIndex;
    return result;
}

int checkPercentValue(const char16_t* text, std::uint32_t* flagsOut, std::uint32_t flags) {
    if (flagsOut) *flagsOut = 0;
    const std::u16string_view t = char16View(text);
    if (t.empty() || t.back() != u'%') return 0;
    const std::u16string_view number = t.substr(0, t.size() - 1);
    // Both tests are needed, since integerValue refuses a number made only of zeros, such as the
    // one in "0%".
    if (integerValue(number) || zeroNumber(number, kZeroAnyCount)) {
        // Leading zeros do not count: "0100%" has three digits and sets no flag, "1000%" has four
        // and does. Either way the result is 1.
        if (flagsOut && number.size() - leadingZeros(number) > 3) *flagsOut |= kPercentOver3Digits;
        return 1;
    }
    std::size_t end;
    // No other flag is given, so a sign, a space or a second percent sign fails, while "12.5",
    // ".5" and "5." pass.
    if (numberSyntax(number, kNumRequirePoint, &end) == 1) {
        // Set even when the decimal is then refused, so a caller can tell that case from a
        // malformed number.
        if (flagsOut) *flagsOut |= kPercentWasDecimal;
        return (flags & kPercentAllowDecimal) ? 1 : 0;
    }
    return 0;
}

bool checkNameSyntax(const char16_t* text, int kind) {
    return kind == kNameDigitsOnly && isAllDigits(text);
}

bool isXmlNameStartChar(char16_t c) noexcept {
    struct Range {
        char16_t first, last;
    };
    // Both ends are inclusive. The gaps leave out U+00D7, U+00F7 and U+037E, and also the
    // surrogates, so neither half of a pair passes.
    static constexpr Range kRanges[] = {
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x02FF}, {0x0370, 0x037D}, {0x037F, 0x1FFF}, {0x200C, 0x200D},
        {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD},
    };
    for (const Range& r : kRanges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

bool isXmlNameChar(char16_t c) noexcept {
    // ASCII letters have to be accepted here because the ranges of isXmlNameStartChar begin at
    // U+00C0.
    if (isAsciiAlnum(c)) return true;
    if (c == u':' || c == u'_' || c == u'-' || c == u'.' || c == 0x00B7) return true;
    if ((c >= 0x0300 && c <= 0x036F) || c == 0x203F || c == 0x2040) return true;
    return isXmlNameStartChar(c);
}
