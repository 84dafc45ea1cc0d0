// idna.h - international domain names to their ASCII form (UTS 46, non-transitional), on libidn2.
//
// Labels are separated by "." and by the three full stops that UTS 46 maps to it (U+3002, U+FF0E, U+FF61);
// the results always use ".". A label of ASCII units only never reaches the library: it is lower-cased (and,
// when asked, checked against the STD3 rules) by our own code, so plain ASCII names cost no library call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Outcome of the conversions.
enum class IdnaStatus {
    kOk,
    kInvalid,         ///< a character or label is refused by the mapping or validity rules (or by STD3)
    kLabelTooLong,    ///< a label's ASCII form would have more than 63 characters
    kEncodingFailed,  ///< the ASCII-compatible encoding of a label failed for another reason
    kTooLong,         ///< the converted name would have more than kIdnaMaxNameLength characters
};

/// Longest converted name, in characters (the original platform's output buffer held 1,024 with the zero).
inline constexpr std::size_t kIdnaMaxNameLength = 1023;

/// True for "." and the full stops U+3002, U+FF0E and U+FF61.
bool isIdnaLabelSeparator(char16_t c) noexcept;

/// One label to its ASCII form. An ASCII label has A-Z lower-cased; any other label is mapped, normalised,
/// validated and written "xn--" + punycode (or as the ASCII text it maps to). With useStd3Rules the result
/// may hold only letters, digits and "-", and may neither start nor end with "-". An empty label gives an
/// empty result. On failure out is empty. Raises EOutOfMemoryError when the library runs out of memory.
IdnaStatus idnaLabelToAscii(std::u16string& out, std::u16string_view label, bool useStd3Rules);

/// A whole name, label by label as idnaLabelToAscii, joined with "." (empty labels stay empty). On failure
/// out is empty and the status is that of the first label that failed, or kTooLong.
IdnaStatus idnaToAscii(std::u16string& out, std::u16string_view name, bool useStd3Rules);
