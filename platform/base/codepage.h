// codepage.h - conversion between code pages and UTF-16, behaving as the original platform's converters.
//
// Code page 0 (the ANSI page) is Windows-1252. Invalid UTF-8 becomes U+FFFD and decoding goes on; the five
// undefined Windows-1252 bytes map to the C1 controls; characters a page cannot hold become "?". The UTF-16
// and UTF-32 pages are refused (0 characters), as callers fall back on that. UTF-8 and Windows-1252 are our
// own code; every other page goes through iconv under the name kxIconvNameForCodePage gives.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kCodePageAnsi = 0;
inline constexpr int kCodePageWindows1252 = 1252;
inline constexpr int kCodePageUtf16LE = 1200;
inline constexpr int kCodePageUtf16BE = 1201;
inline constexpr int kCodePageUtf32LE = 12000;
inline constexpr int kCodePageUtf32BE = 12001;
inline constexpr int kCodePageUtf7 = 65000;
inline constexpr int kCodePageUtf8 = 65001;

/// Flag of kxMultiByteToWide: prefer precomposed characters (accepted for every page but UTF-8).
inline constexpr std::uint32_t kMbPrecomposed = 0x1;

/// Decodes count bytes (-1: up to and including the first zero byte) of the code page into out.
/// With out null or outCapacity 0 it returns the number of UTF-16 units needed. Returns 0 when the page is
/// refused or unknown, the input is empty, a flag is not accepted for the page, or out is too small.
std::int64_t kxMultiByteToWide(int codePage, std::uint32_t flags, const char* bytes, std::int64_t count,
                               char16_t* out, std::int64_t outCapacity);

/// Encodes count UTF-16 units (-1: up to and including the terminating zero) into out. Characters the page
/// cannot hold become "?" (so do ESC, SO and SI in the ISO-2022 pages, where they would shift the text after
/// them), and a lone surrogate becomes U+FFFD in UTF-8. With out null or outCapacity 0 it
/// returns the bytes needed. Returns 0 when the page is refused or unknown, the input is empty or out is
/// too small.
std::int64_t kxWideToMultiByte(int codePage, const char16_t* text, std::int64_t count, char* out,
                               std::int64_t outCapacity);

/// The length of the longest start of count bytes made of whole, well-formed UTF-8 sequences, by the rules the
/// UTF-8 decoder keeps (no overlong forms, no encoded surrogates, nothing above U+10FFFF): count when every
/// byte belongs to one; less when an ill-formed sequence starts there or the bytes end inside a sequence (a
/// caller reading in pieces carries those last bytes over to the next piece). Sets *nonAscii (may be null) to
/// true when that start holds a byte above 0x7F, and never sets it to false.
std::size_t kxUtf8WellFormedLength(const char* bytes, std::size_t count, bool* nonAscii) noexcept;

/// The iconv name of a code page, or null when the page has none (UTF-8, 1252 and refused pages included).
const char* kxIconvNameForCodePage(int codePage) noexcept;

/// The page a code page is converted in: the ANSI page (0) is Windows-1252, every other page itself.
constexpr int kxEffectiveCodePage(int codePage) noexcept {
    return codePage == kCodePageAnsi ? kCodePageWindows1252 : codePage;
}

/// Whether the program writes a byte-order mark for the code page when one is asked for (UTF-8 and UTF-16); no
/// other page gets one.
constexpr bool kxPageTakesMark(int codePage) noexcept {
    return codePage == kCodePageUtf8 || codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE;
}

/// True when the converters accept the code page.
bool kxIsCodePageSupported(int codePage) noexcept;
