// charclass.cpp - character classes and simple case mapping over the generated two-stage tables.
#include "platform/base/charclass.h"

#include "platform/base/chartables_p.h"

namespace {

std::uint16_t typeEntry(char16_t c) noexcept {
    return kCharTypeBlocks[kCharTypeBlockOf[c >> 8]][c & 0xFF];
}

}  // namespace

std::uint16_t charHasType(char16_t c, std::uint16_t mask) noexcept {
    // The printable bit is ours, not a character type: it never answers a mask.
    return typeEntry(c) & mask & kCharTypeAllBits;
}

bool isSpaceChar(char16_t c) noexcept { return charHasType(c, kCharTypeSpace) != 0; }

bool isCharAlpha(char16_t c) noexcept { return (typeEntry(c) & kCharTypeAlpha) != 0; }

bool isCharUpper(char16_t c) noexcept { return (typeEntry(c) & kCharTypeUpper) != 0; }

bool isCharLower(char16_t c) noexcept { return (typeEntry(c) & kCharTypeLower) != 0; }

bool isCharPrintable(char16_t c) noexcept { return (typeEntry(c) & kCharPrintableBit) != 0; }

char16_t charToUpper(char16_t c) noexcept {
    // The delta wraps modulo 2^16 by design, so the sum is truncated back to one unit.
    return static_cast<char16_t>(c + kCharUpperDeltas[kCharUpperBlockOf[c >> 8]][c & 0xFF]);
}

char16_t charToLower(char16_t c) noexcept {
    return static_cast<char16_t>(c + kCharLowerDeltas[kCharLowerBlockOf[c >> 8]][c & 0xFF]);
}
