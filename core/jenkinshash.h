// jenkinshash.h - Bob Jenkins' lookup3 hash (hashlittle), the hash of the symbol table's cache.
#pragma once

#include <cstddef>
#include <cstdint>

/// Hashes length bytes at data with the given seed and returns the final c word of lookup3's hashlittle, so
/// the values equal the published ones on little-endian machines (for example 0xdeadbeef for no bytes and
/// seed 0). Only the low 32 bits of length enter the initial state, as in lookup3. Reads exactly length bytes
/// whatever the alignment of data; data may be null when length is 0. The symbol table's cache uses the low
/// 11 bits.
std::uint32_t jenkinsHash(const void* data, std::size_t length, std::uint32_t seed) noexcept;
