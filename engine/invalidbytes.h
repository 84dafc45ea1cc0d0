// invalidbytes.h - where a document read as UTF-8 holds bytes that are not UTF-8, and the warnings that say so.
//
// The decoders replace each maximal ill-formed subpart of UTF-8 with one U+FFFD before the checker sees the
// text, so the checker itself never meets an invalid byte. The places are found on the file's bytes with the same
// rule, so that each one names the line and the UTF-16 character of its U+FFFD in the job's lines.
#pragma once

#include "engine/checkreport.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct InvalidBytes {
    std::int32_t line = 0;       ///< 1-based; lines end at CR, LF and CR LF
    std::int32_t character = 0;  ///< 1-based UTF-16 character of the U+FFFD that replaced the bytes
    unsigned char lead = 0;      ///< the first of the bytes
};

/// Every maximal ill-formed subpart of UTF-8 in bytes, in order. Bytes that are UTF-8 give none.
std::vector<InvalidBytes> findInvalidUtf8(std::string_view bytes);

/// Adds one warning per place ("replacing invalid UTF-8 bytes (char. code U+00E9)", the check's own ID for it)
/// among the messages, before the first message of a later line; messages without a line stay last.
void addInvalidBytesWarnings(const std::vector<InvalidBytes>& places, std::deque<CheckMessage>& messages);

}  // namespace engine
