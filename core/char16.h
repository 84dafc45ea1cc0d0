// char16.h - helpers on zero-terminated UTF-16 texts in place of wcslen, wcscmp, wcsicmp and friends.
//
// Every function accepts a null text where noted and treats it as the empty text; none allocates except the
// UTF-8 conversions, joinText, asciiLowered and decimalText. The ASCII tests, the no-case prefix tests, the surrogate
// tests and pair arithmetic, and the decimal writers are the one home of those small rules: every layer
// (platform/base included) takes them from here.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/charclass.h"

/// Number of UTF-16 units before the terminating zero; 0 for null.
std::size_t char16Length(const char16_t* text) noexcept;

/// Exact 16-bit comparison like wcscmp: negative, 0 or positive. Null sorts as the empty text.
int char16Compare(const char16_t* a, const char16_t* b) noexcept;
/// As char16Compare over at most n units.
int char16CompareN(const char16_t* a, const char16_t* b, std::size_t n) noexcept;

/// True for the ASCII digits "0" to "9" only.
constexpr bool isAsciiDigit(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
/// True for the ASCII letters "A" to "Z" and "a" to "z" only.
constexpr bool isAsciiLetter(char16_t c) noexcept { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
/// True for an ASCII letter or digit.
constexpr bool isAsciiAlnum(char16_t c) noexcept { return isAsciiLetter(c) || isAsciiDigit(c); }
/// "A" to "Z" become "a" to "z"; every other unit is returned as it is.
constexpr char16_t asciiToLower(char16_t c) noexcept {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}
/// True when a and b have the same length and the same units once ASCII letters are lower-cased; other units
/// compare exactly.
constexpr bool asciiEqualNoCase(std::u16string_view a, std::u16string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiToLower(a[i]) != asciiToLower(b[i])) return false;
    }
    return true;
}
/// True when text starts with prefix, compared as asciiEqualNoCase does.
constexpr bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) noexcept {
    return text.size() >= prefix.size() && asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}
/// The text, or the empty view for null.
constexpr std::u16string_view char16View(const char16_t* text) noexcept {
    return text ? std::u16string_view(text) : std::u16string_view();
}
/// True for a high (leading) surrogate, U+D800 to U+DBFF.
constexpr bool isHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }
/// True for a low (trailing) surrogate, U+DC00 to U+DFFF.
constexpr bool isLowSurrogate(char16_t c) noexcept { return c >= 0xDC00 && c <= 0xDFFF; }
/// True for either kind of surrogate, U+D800 to U+DFFF; for a code point too (char32_t converts).
constexpr bool isSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }
/// True when text holds a surrogate pair at offset: a high surrogate with a low one after it. False past the end.
constexpr bool isSurrogatePairAt(std::u16string_view text, std::size_t offset) noexcept {
    return offset + 1 < text.size() && isHighSurrogate(text[offset]) && isLowSurrogate(text[offset + 1]);
}
/// The code point, U+10000 to U+10FFFF, of the pair high and low (the caller has tested both).
constexpr char32_t surrogatePairCodePoint(char16_t high, char16_t low) noexcept {
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}
/// The high surrogate of a code point from U+10000 to U+10FFFF.
constexpr char16_t highSurrogateOf(char32_t codePoint) noexcept {
    return static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
}
/// The low surrogate of a code point from U+10000 to U+10FFFF.
constexpr char16_t lowSurrogateOf(char32_t codePoint) noexcept {
    return static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
}

/// HTML's white space: tab, line feed, form feed, carriage return and space.
constexpr bool isHtmlSpace(char16_t c) noexcept { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

/// The same ASCII rules for 8-bit protocol text (header names, cookie attributes, media types): bytes outside
/// "A" to "Z" compare exactly.
constexpr char asciiToLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
constexpr char asciiToUpper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
constexpr bool asciiEqualNoCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiToLower(a[i]) != asciiToLower(b[i])) return false;
    }
    return true;
}
constexpr bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}
/// A copy of text with "A" to "Z" lower-cased.
std::string asciiLowered(std::string_view text);
std::u16string asciiLowered(std::u16string_view text);

/// The value of a hexadecimal digit: 0 to 9 for "0" to "9", 10 to 15 for "a" to "f" and "A" to "F"; -1 for
/// any other unit.
constexpr int hexDigitValue(char16_t c) noexcept {
    if (isAsciiDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}
/// True for "0" to "9", "a" to "f" and "A" to "F".
constexpr bool isAsciiHexDigit(char16_t c) noexcept { return hexDigitValue(c) >= 0; }
/// The upper-case hexadecimal digit ("0" to "F") of the low four bits of value.
constexpr char16_t upperHexDigit(unsigned value) noexcept { return u"0123456789ABCDEF"[value & 15]; }
/// The lower-case hexadecimal digit ("0" to "f") of the low four bits of value.
constexpr char16_t lowerHexDigit(unsigned value) noexcept { return u"0123456789abcdef"[value & 15]; }
/// Writes byte as a URL escape, "%" and two upper-case hexadecimal digits, at out (room for three units);
/// returns the end of what it wrote. Every URL and path writer of the program escapes its bytes through here.
constexpr char16_t* writePercentEscape(char16_t* out, unsigned char byte) noexcept {
    out[0] = u'%';
    out[1] = upperHexDigit(byte >> 4);
    out[2] = upperHexDigit(byte);
    return out + 3;
}

/// Lower-case mapping of one unit with the system's simple case tables (towlower). ASCII is answered
/// without a table lookup, since the searches fold every character of long texts through here.
inline char16_t char16ToLower(char16_t c) noexcept { return c < 0x80 ? asciiToLower(c) : charToLower(c); }
/// Upper-case mapping of one unit with the system's simple case tables (towupper).
char16_t char16ToUpper(char16_t c) noexcept;

/// Comparison ignoring case like wcsicmp: each unit lower-cased before it is compared. Null sorts as empty.
int char16CompareNoCase(const char16_t* a, const char16_t* b) noexcept;
/// As char16CompareNoCase over at most n units (wcsnicmp).
int char16CompareNoCaseN(const char16_t* a, const char16_t* b, std::size_t n) noexcept;

/// First occurrence of c (wcschr); null when absent or the text is null. Searching for 0 finds the terminator.
const char16_t* char16Find(const char16_t* text, char16_t c) noexcept;
/// First occurrence of pattern in text (wcsstr); an empty pattern finds the text's start; null inputs give null.
const char16_t* char16FindText(const char16_t* text, const char16_t* pattern) noexcept;

/// Copies src with its terminator into dst, which must hold char16Length(src) + 1 units (wcscpy).
char16_t* char16Copy(char16_t* dst, const char16_t* src) noexcept;

/// Units the decimal text of any 64-bit integer takes at most: a sign and 19 digits, or 20 digits.
inline constexpr std::size_t kDecimalUnitsMax = 20;

namespace char16_detail {
char16_t* writeDecimal(char16_t* out, std::uint64_t magnitude, bool negative) noexcept;
std::u16string decimalText(std::uint64_t magnitude, bool negative, std::size_t minDigits);
template <class T>
constexpr std::uint64_t magnitudeOf(T value) noexcept {
    if constexpr (std::is_signed_v<T>) {
        // 0 - x in unsigned arithmetic also gives the magnitude of the most negative value.
        return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    } else {
        return static_cast<std::uint64_t>(value);
    }
}
template <class T>
constexpr bool isNegative(T value) noexcept {
    if constexpr (std::is_signed_v<T>) return value < 0;
    else return false;
}
}  // namespace char16_detail

/// Any integer type but bool.
template <class T>
concept DecimalInteger = std::integral<T> && !std::same_as<T, bool>;

/// Writes value in decimal at out: "-" first when negative, then the digits (no grouping, whatever the
/// process locale), no terminator. out must have room for kDecimalUnitsMax units. Returns the end.
template <DecimalInteger T>
char16_t* writeDecimal(char16_t* out, T value) noexcept {
    return char16_detail::writeDecimal(out, char16_detail::magnitudeOf(value), char16_detail::isNegative(value));
}
/// The decimal text of value as writeDecimal writes it, with zeros put before the digits (after any sign)
/// until there are at least minDigits of them.
template <DecimalInteger T>
std::u16string decimalText(T value, std::size_t minDigits = 0) {
    return char16_detail::decimalText(char16_detail::magnitudeOf(value), char16_detail::isNegative(value), minDigits);
}

/// The pieces one after another in one new string, allocated once. Texts built from a literal and a string
/// go through here rather than `literal + std::basic_string&&`: GCC 12's optimiser reports impossible sizes
/// and overlaps inside the standard library's insert at the front that operator+ inlines.
std::u16string joinText(std::initializer_list<std::u16string_view> pieces);
std::string joinText(std::initializer_list<std::string_view> pieces);

/// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
