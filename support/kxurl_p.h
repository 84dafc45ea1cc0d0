// kxurl_p.h - character tests and percent-encoding shared by the URL parser's source files.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/char16.h"
#include "core/errorstorew.h"

namespace kxurl {

/// True when the two units after index i of text are hexadecimal digits (text[i] is the "%").
inline bool followedByTwoHex(std::u16string_view text, std::size_t i) noexcept {
    return i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) && isAsciiHexDigit(text[i + 2]);
}

/// The sets of units that percentEncodeCodeUnit encodes.
enum class EncodeSet {
    kSimple,   ///< units below U+0020 and above U+007E
    kDefault,  ///< the simple set, space, double quote, "#", "<", ">", "?" and "`"
};

/// Longest encoding of one unit: three escapes of three characters.
inline constexpr std::size_t kMaxEncodedUnit = 9;

/// Writes c to out as it is, or, when it is in the set, as "%XX" for each byte of its UTF-8 form (taken by
/// itself, so a surrogate gives the bytes of U+FFFD). Returns the units written; 0 for the zero unit.
std::size_t percentEncodeCodeUnit(char16_t (&out)[kMaxEncodedUnit], char16_t c, EncodeSet set) noexcept;

/// The host parser's message for a host character that cannot be written back; the file host state uses it too.
inline constexpr char16_t kMsgHostInvalid[] = u"host contains invalid character";

/// Records a URL message in errors (null: dropped), replacing the one before.
void recordUrlMessage(ErrorStoreW* errors, const char16_t* message);

}  // namespace kxurl
