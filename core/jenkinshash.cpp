// jenkinshash.cpp - lookup3's hashlittle with its aligned word, half-word and byte input paths.
//
// The word and half-word paths read whole units only where the input has them and pick the tail bytes one by
// one, so nothing past the end is ever read; all three paths give the same value for the same bytes. Loads go
// through memcpy, which compiles to a plain aligned load without breaking the aliasing rules.
#include "core/jenkinshash.h"

#include <bit>
#include <cstring>

namespace {

// Hashes a byte range by adding 12-byte blocks to three words and stirring them with mix after
// each block. The last 1 to 12 bytes are added without mix and go through finalMix instead, whose
// c is the result. jenkinsHash chooses how to load the input from the byte order and the alignment
// of the address, and the load helpers put each byte at the same place in its word on every path.
constexpr std::uint32_t rot(std::uint32_t x, int k) noexcept { return std::rotl(x, k); }

// Reversibly mixes three words after each 12-byte block.
constexpr void mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) noexcept {
    // Each step uses words changed by the steps before it, and the arithmetic wraps at 32 bits.
    // Changing the order or a rotation changes the hash values.
    a -= c;  a ^= rot(c, 4);   c += b;
    b -= a;  b ^= rot(a, 6);   a += c;
    c -= b;  c ^= rot(b, 8);   b += a;
    a -= c;  a ^= rot(c, 16);  c += b;
    b -= a;  b ^= rot(a, 19);  a += c;
    c -= b;  c ^= rot(b, 4);   b += a;
}

// Final avalanche of the three words into c.
constexpr void finalMix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) noexcept {
    // Only c is returned, so the steps carry the bits of a and b into it.
    c ^= b;  c -= rot(b, 14);
    a ^= c;  a -= rot(c, 11);
    b ^= a;  b -= rot(a, 25);
    c ^= b;  c -= rot(b, 16);
    a ^= c;  a -= rot(c, 4);
    b ^= a;  b -= rot(a, 14);
    c ^= b;  c -= rot(b, 24);
}

std::uint32_t load32(const unsigned char* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t load16(const unsigned char* p) noexcept {
    // The half-word is widened on return, so load16Pair can shift it by 16 within an unsigned
    // 32-bit value.
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two half-words as one little-endian word.
std::uint32_t load16Pair(const unsigned char* p) noexcept { return load16(p) | (load16(p + 2) << 16); }

std::uint32_t byteAt(const unsigned char* p, std::size_t i, int shift) noexcept {
    // The cast comes before the shift: a plain byte would be promoted to signed int, where 0x80
    // shifted by 24 does not fit.
    return static_cast<std::uint32_t>(p[i]) << shift;
}

}  // namespace

std::uint32_t jenkinsHash(const void* data, std::size_t length, std::uint32_t seed) noexcept {
    // The length is part of the start value, so inputs that differ only in trailing zero bytes
    // start differently. With seed 0 and length 5 all three words start at 0xdeadbef4.
    std::uint32_t a = 0xdeadbeefu + static_cast<std::uint32_t>(length) + seed;
    std::uint32_t b = a;
    std::uint32_t c = a;
    // Returns before data is touched, and without finalMix.
    if (length == 0) return c;

    const auto* k = static_cast<const unsigned char*>(data);
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    constexpr bool kLittleEndian = std::endian::native == std::endian::little;

    // A whole-word load matches the byte-by-byte sum only on a little-endian machine, so others
    // take the last path whatever the alignment.
    if (kLittleEndian && (address & 0x3) == 0) {
        // The test is above 12, not at least 12, so the switch always gets 1 to 12 bytes. A length
        // of 24 mixes one block and leaves 12; a length of 25 mixes two and leaves 1.
        for (; length > 12; length -= 12, k += 12) {
            a += load32(k);
            b += load32(k + 4);
            c += load32(k + 8);
            mix(a, b, c);
        }
        switch (length) {
        case 12: c += load32(k + 8); b += load32(k + 4); a += load32(k); break;
        // Cases fall through until a whole-word load covers the rest. Byte 10 is shifted by 16,
        // where a 32-bit load would have put it, and the missing top byte counts as zero.
        case 11: c += byteAt(k, 10, 16); [[fallthrough]];
        case 10: c += byteAt(k, 9, 8); [[fallthrough]];
        case 9:  c += byteAt(k, 8, 0); [[fallthrough]];
        case 8:  b += load32(k + 4); a += load32(k); break;
        // With 7 bytes left, bytes 6, 5 and 4 go into b, then case 4 loads bytes 0 to 3 into a.
        case 7:  b += byteAt(k, 6, 16); [[fallthrough]];
        case 6:  b += byteAt(k, 5, 8); [[fallthrough]];
        case 5:  b += byteAt(k, 4, 0); [[fallthrough]];
        case 4:  a += load32(k); break;
        case 3:  a += byteAt(k, 2, 16); [[fallthrough]];
        case 2:  a += byteAt(k, 1, 8); [[fallthrough]];
        case 1:  a += byteAt(k, 0, 0); break;
        }
    } else if (kLittleEndian && (address & 0x1) == 0) {
        for (; length > 12; length -= 12, k += 12) {
            a += load16Pair(k);
            b += load16Pair(k + 4);
            c += load16Pair(k + 8);
            mix(a, b, c);
        }
        switch (length) {
        case 12: c += load16Pair(k + 8); b += load16Pair(k + 4); a += load16Pair(k); break;
        case 11: c += byteAt(k, 10, 16); [[fallthrough]];
        // The half-word at 8 already holds bytes 8 and 9, so this case must break; falling into
        // case 9 would add byte 8 twice.
        case 10: c += load16(k + 8); b += load16Pair(k + 4); a += load16Pair(k); break;
        case 9:  c += byteAt(k, 8, 0); [[fallthrough]];
        case 8:  b += load16Pair(k + 4); a += load16Pair(k); break;
        case 7:  b += byteAt(k, 6, 16); [[fallthrough]];
        // Likewise the half-word at 4 covers bytes 4 and 5, so case 5 must not run after it.
        case 6:  b += load16(k + 4); a += load16Pair(k); break;
        case 5:  b += byteAt(k, 4, 0); [[fallthrough]];
        case 4:  a += load16Pair(k); break;
        case 3:  a += byteAt(k, 2, 16); [[fallthrough]];
        case 2:  a += load16(k); break;
        case 1:  a += byteAt(k, 0, 0); break;
        }
    } else {
        for (; length > 12; length -= 12, k += 12) {
            // The shifted bytes do not overlap, so adding them joins them: 01 02 03 04 gives
            // 0x04030201.
            a += byteAt(k, 0, 0) + byteAt(k, 1, 8) + byteAt(k, 2, 16) + byteAt(k, 3, 24);
            b += byteAt(k, 4, 0) + byteAt(k, 5, 8) + byteAt(k, 6, 16) + byteAt(k, 7, 24);
            c += byteAt(k, 8, 0) + byteAt(k, 9, 8) + byteAt(k, 10, 16) + byteAt(k, 11, 24);
            mix(a, b, c);
        }
        // Here each case adds a single byte and falls through down to case 1, so the entry point
        // alone decides how many are taken.
        switch (length) {
        case 12: c += byteAt(k, 11, 24); [[fallthrough]];
        case 11: c += byteAt(k, 10, 16); [[fallthrough]];
        case 10: c += byteAt(k, 9, 8); [[fallthrough]];
        case 9:  c += byteAt(k, 8, 0); [[fallthrough]];
        case 8:  b += byteAt(k, 7, 24); [[fallthrough]];
        case 7:  b += byteAt(k, 6, 16); [[fallthrough]];
        case 6:  b += byteAt(k, 5, 8); [[fallthrough]];
        case 5:  b += byteAt(k, 4, 0); [[fallthrough]];
        case 4:  a += byteAt(k, 3, 24); [[fallthrough]];
        case 3:  a += byteAt(k, 2, 16); [[fallthrough]];
        case 2:  a += byteAt(k, 1, 8); [[fallthrough]];
        case 1:  a += byteAt(k, 0, 0); break;
        }
    }

    finalMix(a, b, c);
    return c;
}
