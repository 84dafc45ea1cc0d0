// kxurl_p.h - character tests and percent-encoding shared by the URL parser's source files.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/char16.h"
#include "core/errorstorew.h"
#include "support/kxurl.h"

namespace kxurl {

/// True when the two units after index i of text are hexadecimal digits (text[i] is the "%").
inline bool followedByTwoHex(std::u16string_view text, std::size_t i) noexcept {
    return i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) && isAsciiHexDigit(text[i + 2]);
}

/// The sets of units that percentEncodeCodePoint encodes.
enum class EncodeSet {
    kSimple,   ///< units below U+0020 and above U+007E
    kDefault,  ///< the simple set, space, double quote, "#", "<", ">", "?" and "`"
    kQuery,    ///< the simple set, space, double quote, "#", "<", ">" and "`"
};

/// Units of the code point that starts at index i of text (i inside text): 2 for a high surrogate followed by
/// a low one, otherwise 1, a lone surrogate included.
inline std::size_t codePointUnits(std::u16string_view text, std::size_t i) noexcept {
    return isSurrogatePairAt(text, i) ? 2 : 1;
}

/// True when the code point at index i of text (i inside text) is a URL code point: isUrlCodePoint for a
/// single unit; for either unit of a surrogate pair, every supplementary code point but the noncharacters
/// U+xFFFE and U+xFFFF. A lone surrogate is none.
inline bool isUrlCodePointAt(std::u16string_view text, std::size_t i) noexcept {
    const bool lowAfterHigh = i > 0 && isSurrogatePairAt(text, i - 1);
    if (lowAfterHigh) --i;
    if (codePointUnits(text, i) == 1) return isUrlCodePoint(text[i]);
    const char32_t codePoint = surrogatePairCodePoint(text[i], text[i + 1]);
    return (codePoint & 0xFFFE) != 0xFFFE;
}

/// Longest encoding of one code point: four escapes of three characters.
inline constexpr std::size_t kMaxEncodedCodePoint = 12;

/// Writes codePoint (one unit, or a surrogate pair as codePointUnits counts it) to out as it is, or, when it is
/// in the set, as "%XX" for each byte of its UTF-8 form; a lone surrogate gives the bytes of U+FFFD. Every
/// state that percent-encodes goes through here, so a character outside the Basic Multilingual Plane becomes
/// its four-byte sequence in each part alike. Returns the units written; 0 for the zero unit.
std::size_t percentEncodeCodePoint(char16_t (&out)[kMaxEncodedCodePoint], std::u16string_view codePoint,
                                   EncodeSet set) noexcept;

/// Empties a part the parser fills; its buffer stays for the text that follows.
inline void clearPart(StrStoreW& s) noexcept { s.removeLastChars(static_cast<int>(s.length)); }

/// Sets a part to text, reusing the part's buffer when it is large enough.
inline void setPart(StrStoreW& s, std::u16string_view text) {
    if (!text.empty() && text[0] == 0) {  // appending would stop at the zero; no parsed text starts with one
        s.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
        return;
    }
    clearPart(s);
    s.append(text.data(), static_cast<int>(text.size()));
}

/// setPart with ASCII letters lower-cased.
inline void setLowerCase(StrStoreW& s, std::u16string_view text) {
    setPart(s, text);
    for (std::uint32_t k = 0; k < s.length; ++k) s.buffer[k] = asciiToLower(s.buffer[k]);
}

/// The host parser's message for a host character that cannot be written back; the file host state uses it too.
inline constexpr char16_t kMsgHostInvalid[] = u"host contains invalid character";

/// Records a URL message in errors (null: dropped), replacing the one before.
void recordUrlMessage(ErrorStoreW* errors, const char16_t* message);

}  // namespace kxurl
