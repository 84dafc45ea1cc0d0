// char16.h - helpers on zero-terminated UTF-16 texts in place of wcslen, wcscmp, wcsicmp and friends.
//
// Every function accepts a null text where noted and treats it as the empty text; none allocates except the
// UTF-8 conversions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/charclass.h"

/// Number of UTF-16 units before the terminating zero; 0 for null.
std::size_t char16Length(const char16_t* text) noexcept;

/// Exact 16-bit comparison like wcscmp: negative, 0 or positive. Null sorts as the empty text.
int char16Compare(const char16_t* a, const char16_t* b) noexcept;
/// As char16Compare over at most n units.
int char16CompareN(const char16_t* a, const char16_t* b, std::size_t n) noexcept;

/// Lower-case mapping of one unit with the system's simple case tables (towlower). ASCII is answered
/// without a table lookup, since the searches fold every character of long texts through here.
inline char16_t char16ToLower(char16_t c) noexcept {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return charToLower(c);
}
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

/// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
