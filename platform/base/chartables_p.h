// chartables_p.h - the generated character tables shared by chartables.cpp and charclass.cpp.
//
// Every table is two-stage over the basic plane: Blocks[BlockOf[unit >> 8]][unit & 0xFF]. The data is written
// by tools/gen_chartables.py; the bit values here must match the ones that script uses.
#pragma once

#include <cstdint>

/// Bit of a type entry set for a unit the printable test accepts; above the public character-type bits.
inline constexpr std::uint16_t kCharPrintableBit = 0x8000;
/// The public character-type bits of charclass.h (kCharTypeUpper..kCharTypeDefined).
inline constexpr std::uint16_t kCharTypeAllBits = 0x03FF;

/// Type entries: character-type bits plus kCharPrintableBit.
extern const std::uint8_t kCharTypeBlockOf[256];
extern const std::uint16_t kCharTypeBlocks[][256];

/// Case entries: the mapped unit minus the unit, modulo 2^16 (0: no mapping).
extern const std::uint8_t kCharUpperBlockOf[256];
extern const std::uint16_t kCharUpperDeltas[][256];
extern const std::uint8_t kCharLowerBlockOf[256];
extern const std::uint16_t kCharLowerDeltas[][256];
