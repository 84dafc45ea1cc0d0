// base64.h - base64 with the standard alphabet of RFC 4648 and "=" as the fill character.
#pragma once

#include <cstddef>
#include <cstdint>

/// Encodes count bytes (bytes may be null when count is 0): four characters for each three bytes, the last
/// group padded with zero bits and ended by "==" (one byte left over) or "=" (two). Returns a new block from
/// kxMalloc (free with kxFree) holding the text, not zero-terminated, and its length in *length (may be
/// null); null when the block cannot be had, the size would overflow, or bytes is null with a count.
char* base64Encode(const void* bytes, std::size_t count, std::size_t* length) noexcept;

/// Decodes length characters: each four give three bytes, one fewer for each "=" among the last two. Returns
/// a new block from kxMalloc (free with kxFree; at least one byte even for an empty text) and the byte count
/// in *count (may be null); null when the length is not a multiple of 4, a character is outside the alphabet
/// (an "=" anywhere but the last two places, or before a character that is not "=", included), text is null
/// with a length, or no memory.
std::uint8_t* base64Decode(const char* text, std::size_t length, std::size_t* count) noexcept;
