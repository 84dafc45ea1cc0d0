// kxurl_host.cpp - the host parser, IPv6 addresses and domain names to ASCII.
#include "support/kxurl.h"

#include "support/kxurl_p.h"

#include "platform/base/idna.h"

#include <algorithm>
#include <string>

using namespace kxurl;

namespace {

constexpr char16_t kMsgHostMissing[] = u"host is missing";
constexpr char16_t kMsgHostNoBracket[] = u"host starts with '[' but has missing ']'";
constexpr char16_t kMsgHostPercent[] = u"host contains bad % encoding(s)";

constexpr char16_t kMsgV6StartsWithColon[] = u"IPv6 address starts with \":\" instead of \"::\"";
constexpr char16_t kMsgV6TooManyPieces[] = u"IPv6 address has too many pieces";
constexpr char16_t kMsgV6BadColon[] = u"IPv6 address has invalid ':' character";
constexpr char16_t kMsgV6BadDot[] = u"IPv6 address has invalid '.' character";
constexpr char16_t kMsgV6ColonAtEnd[] = u"IPv6 address has invalid ':' at end";
constexpr char16_t kMsgV6BadChar[] = u"IPv6 address has invalid character";
constexpr char16_t kMsgV6NotEight[] = u"IPv6 address does not have 8 pieces";
constexpr char16_t kMsgV4DigitExpected[] = u"IPv6 address has invalid character where ASCII digit expected";
constexpr char16_t kMsgV4Number[] = u"an IPv4 part of IPv6 address has a leading zero or is greater than 255";
constexpr char16_t kMsgV4Dots[] = u"IPv4 part of IPv6 address does not have enough dots";
constexpr char16_t kMsgV4Trailing[] = u"parse error in IPv4 part of IPv6 address";

constexpr char16_t kMsgDomainError[] = u"error in domain name";
constexpr char16_t kMsgPunycode[] = u"punycode conversion of a label failed";
constexpr char16_t kMsgEmptyLabel[] = u"domain contains a label of 0 length (perhaps an invalid '..' sequence)";
constexpr char16_t kMsgLongLabel[] = u"domain contains a label greater than 63 characters";
constexpr char16_t kMsgLongDomain[] = u"domain length (excluding root label and its dot) exceeds 253 characters";

constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxDomainLength = 253;

bool failWith(ErrorStoreW* errors, const char16_t* message) {
    recordUrlMessage(errors, message);
    return false;
}

// The IPv4 part of an IPv6 address, from index p; pieceIndex is the piece the first number goes into.
bool parseIPv4Part(IPv6Pieces& pieces, std::size_t& pieceIndex, std::u16string_view text, std::size_t p,
                   ErrorStoreW* errors) {
    if (pieceIndex > 6) return failWith(errors, kMsgV6TooManyPieces);
    int numbersSeen = 0;
    while (p < text.size()) {
        if (!isAsciiDigit(text[p])) return failWith(errors, kMsgV4DigitExpected);
        int value = -1;
        while (p < text.size() && isAsciiDigit(text[p])) {
            const int digit = text[p] - u'0';
            if (value == 0) return failWith(errors, kMsgV4Number);
            value = value < 0 ? digit : value * 10 + digit;
            if (value > 255) return failWith(errors, kMsgV4Number);
            ++p;
        }
        ++numbersSeen;
        pieces[pieceIndex] = pieces[pieceIndex] * 0x100 + static_cast<std::uint32_t>(value);
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
        if (numbersSeen == 4) {
            if (p < text.size()) return failWith(errors, kMsgV4Trailing);
            break;
        }
        if (p >= text.size() || text[p] != u'.') return failWith(errors, kMsgV4Dots);
        ++p;
    }
    // A dot at the end of the text leaves the loop before the fourth number.
    if (numbersSeen != 4) return failWith(errors, kMsgV4Dots);
    return true;
}

// True when every unit is below 128.
bool isAsciiText(std::u16string_view label) noexcept {
    for (const char16_t c : label) {
        if (c >= 0x80) return false;
    }
    return true;
}

// The units a parsed host may not hold: TAB LF CR space # % / : ? @ [ \ ].
bool isForbiddenHostUnit(char16_t c) noexcept {
    if (c > u']') return false;  // the common case: lower-case letters
    switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'#': case u'%': case u'/': case u':': case u'?':
    case u'@': case u'[': case u'\\': case u']':
        return true;
    default:
        return false;
    }
}

// A name of ASCII letters, digits, "-" and "." whose labels hold 1 to 63 characters, at most 253 in all, is its
// own ASCII form lower-cased, with nothing to decode and nothing forbidden: most hosts are such names, and they
// are copied and lower-cased in one pass. Returns false for any other name, which then takes the general steps
// (host then holds part of the name, which they replace).
bool setPlainAsciiHost(StrStoreW& host, std::u16string_view input) {
    if (input.empty() || input.size() > kMaxDomainLength) return false;
    setPart(host, input);
    std::size_t label = 0;
    for (std::uint32_t k = 0; k < host.length; ++k) {
        const char16_t c = host.buffer[k];
        if (c == u'.') {
            if (label == 0) return false;
            label = 0;
        } else if (!(isAsciiAlnum(c) || c == u'-') || ++label > kMaxLabelLength) {
            return false;
        }
        host.buffer[k] = asciiToLower(c);
    }
    return label != 0;
}

}  // namespace

bool parseHost(StrStoreW& host, std::u16string_view input, ErrorStoreW* errors) {
    if (setPlainAsciiHost(host, input)) return true;
    host.setString(nullptr);
    if (input.empty()) return failWith(errors, kMsgHostMissing);
    if (input[0] == u'[') {
        if (input.size() < 2 || input.back() != u']') return failWith(errors, kMsgHostNoBracket);
        IPv6Pieces pieces{};
        if (!parseIPv6Address(pieces, input.substr(1, input.size() - 2), errors)) return false;
        serializeIPv6Address(host, pieces, kIPv6Brackets);
        return true;
    }

    std::u16string_view name = input;
    StrStoreW_NoPreAlloc decoded;
    if (input.find(u'%') != std::u16string_view::npos) {
        decoded.setStringAndStringLength(input.data(), static_cast<int>(input.size()));
        if (decoded.urlDecode(StrStoreW::kUrlDecodeKeepPlus | StrStoreW::kUrlDecodeStrict) == 0) {
            return failWith(errors, kMsgHostPercent);
        }
        name = decoded.view();
    }
    if (!domainToASCII(host, name, /*useStd3Rules=*/false, /*checkLengths=*/true, errors)) return false;
    const std::u16string_view written = host.view();
    if (std::any_of(written.begin(), written.end(), isForbiddenHostUnit)) {
        host.setString(nullptr);
        return failWith(errors, kMsgHostInvalid);
    }
    return true;
}

bool parseIPv6Address(IPv6Pieces& pieces, std::u16string_view text, ErrorStoreW* errors) {
    pieces.fill(0);
    std::size_t pieceIndex = 0;
    std::size_t compress = 0;
    bool compressed = false;
    std::size_t p = 0;
    if (!text.empty() && text[0] == u':') {
        if (text.size() < 2 || text[1] != u':') return failWith(errors, kMsgV6StartsWithColon);
        p = 2;
        pieceIndex = 1;
        compress = 1;
        compressed = true;
    }
    while (p < text.size()) {
        if (pieceIndex == 8) return failWith(errors, kMsgV6TooManyPieces);
        if (text[p] == u':') {
            if (compressed) return failWith(errors, kMsgV6BadColon);
            ++p;
            compress = ++pieceIndex;
            compressed = true;
            continue;
        }
        std::uint32_t value = 0;
        std::size_t length = 0;
        while (length < 4 && p < text.size() && isAsciiHexDigit(text[p])) {
            value = value * 16 + static_cast<std::uint32_t>(hexDigitValue(text[p]));
            ++p;
            ++length;
        }
        if (p < text.size()) {
            if (text[p] == u'.') {
                if (length == 0) return failWith(errors, kMsgV6BadDot);
                if (!parseIPv4Part(pieces, pieceIndex, text, p - length, errors)) return false;
                break;
            }
            if (text[p] != u':') return failWith(errors, kMsgV6BadChar);
            ++p;
            if (p >= text.size()) return failWith(errors, kMsgV6ColonAtEnd);
        }
        pieces[pieceIndex++] = value;
    }
    if (compressed) {
        // The pieces after the "::" move to the end; the gap between holds zeros.
        const std::size_t moved = pieceIndex - compress;
        IPv6Pieces result{};
        for (std::size_t k = 0; k < compress; ++k) result[k] = pieces[k];
        for (std::size_t k = 0; k < moved; ++k) result[8 - moved + k] = pieces[compress + k];
        pieces = result;
    } else if (pieceIndex != 8) {
        return failWith(errors, kMsgV6NotEight);
    }
    return true;
}

void serializeIPv6Address(StrStoreW& out, const IPv6Pieces& pieces, flags_t flags) {
    // The first longest run of two or more zero pieces.
    std::size_t runStart = 8;
    std::size_t runLength = 1;
    for (std::size_t k = 0; k < 8;) {
        if (pieces[k] != 0) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < 8 && pieces[end] == 0) ++end;
        if (end - k > runLength) {
            runStart = k;
            runLength = end - k;
        }
        k = end;
    }

    // At most eight pieces of four digits, seven colons and the brackets: written on the stack.
    char16_t text[8 * 4 + 7 + 2];
    std::size_t n = 0;
    if (flags & kIPv6Brackets) text[n++] = u'[';
    for (std::size_t k = 0; k < 8; ++k) {
        if (k == runStart) {
            if (k == 0) text[n++] = u':';
            text[n++] = u':';
            k += runLength - 1;
            continue;
        }
        const std::uint32_t piece = pieces[k] & 0xFFFF;
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const std::uint32_t digit = (piece >> shift) & 15;
            if (digit == 0 && !started && shift > 0) continue;
            started = true;
            text[n++] = lowerHexDigit(digit);
        }
        if (k != 7) text[n++] = u':';
    }
    if (flags & kIPv6Brackets) text[n++] = u']';
    out.setStringAndStringLength(text, static_cast<int>(n));
}

void normalizeIPv6Address(StrStoreW& out, std::u16string_view text, flags_t flags) {
    IPv6Pieces pieces{};
    if (!parseIPv6Address(pieces, text, nullptr)) {
        out.setString(nullptr);
        return;
    }
    serializeIPv6Address(out, pieces, flags);
}

// Our own length checks run over every label before any conversion, so that their messages stay ours whatever
// the library would say; ASCII labels are only lower-cased, and only the others reach the library.
bool domainToASCII(StrStoreW& out, std::u16string_view text, bool useStd3Rules, bool checkLengths,
                   ErrorStoreW* errors) {
    out.setString(nullptr);
    if (text.size() > kIdnaMaxNameLength) return failWith(errors, kMsgDomainError);

    auto forEachLabel = [text](auto&& visit) {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && !isIdnaLabelSeparator(text[i])) continue;
            if (!visit(text.substr(start, i - start), start == 0)) return false;
            start = i + 1;
        }
        return true;
    };
    if (checkLengths && !forEachLabel([errors](std::u16string_view label, bool) {
            if (label.empty()) return failWith(errors, kMsgEmptyLabel);
            if (label.size() > kMaxLabelLength) return failWith(errors, kMsgLongLabel);
            return true;
        })) {
        return false;
    }

    // An ASCII name without the STD3 rules converts label by label to its lower-case form, dots kept: write
    // that at once instead of label by label.
    if (!useStd3Rules && isAsciiText(text)) {
        if (checkLengths && text.size() > kMaxDomainLength) return failWith(errors, kMsgLongDomain);
        out.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
        for (std::uint32_t k = 0; k < out.length; ++k) out.buffer[k] = asciiToLower(out.buffer[k]);
        return true;
    }

    std::u16string result;
    std::u16string ascii;
    const bool converted = forEachLabel([&](std::u16string_view label, bool first) {
        switch (idnaLabelToAscii(ascii, label, useStd3Rules)) {
        case IdnaStatus::kOk:
            break;
        case IdnaStatus::kLabelTooLong:
            return failWith(errors, checkLengths ? kMsgLongLabel : kMsgPunycode);
        case IdnaStatus::kEncodingFailed:
            return failWith(errors, kMsgPunycode);
        case IdnaStatus::kInvalid:
        case IdnaStatus::kTooLong:
            return failWith(errors, kMsgDomainError);
        }
        // A label of ignored characters maps to nothing.
        if (checkLengths && ascii.empty()) return failWith(errors, kMsgEmptyLabel);
        if (!first) result.push_back(u'.');
        result += ascii;
        return true;
    });
    if (!converted) return false;
    // Empty labels, and with them a root label, are refused above, so the whole name is counted.
    if (checkLengths && result.size() > kMaxDomainLength) return failWith(errors, kMsgLongDomain);
    if (result.size() > kIdnaMaxNameLength) return failWith(errors, kMsgDomainError);
    out.setStringAndStringLength(result.data(), static_cast<int>(result.size()));
    return true;
}

bool idnToAscii(StrStoreW& s, bool useStd3Rules) {
    std::u16string ascii;
    if (idnaToAscii(ascii, s.view(), useStd3Rules) != IdnaStatus::kOk) return false;
    s.setStringAndStringLength(ascii.data(), static_cast<int>(ascii.size()));
    return true;
}

bool isAsciiOnly(const StrStoreW& s) noexcept { return !s.isEmpty() && isAsciiText(s.view()); }
