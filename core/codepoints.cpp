// codepoints.cpp - validity of characters, byte-order swapping and the space probe.
#include "core/codepoints.h"

#include "core/assignedranges_p.h"
#include "core/char16.h"
#include "core/strstorew.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::uint32_t kUnits = 0x10000;

// One byte per UTF-16 unit, 1 for a valid unit: an assigned code point that is neither a non-character
// (U+FDD0..U+FDEF, U+FFFE, U+FFFF) nor a surrogate (those are valid only in pairs, which the scan decides).
// Built from the ranges the first time it is needed; 64 KB, so a unit costs one load. A function-local static
// makes the first build safe when several threads ask at once.
const std::array<std::uint8_t, kUnits>& validUnits() {
    static const std::array<std::uint8_t, kUnits> table = [] {
        std::array<std::uint8_t, kUnits> t{};
        for (std::size_t r = 0; r < kAssignedRangeCount && kAssignedRanges[r].first < kUnits; ++r) {
            for (std::uint32_t cp = kAssignedRanges[r].first; cp <= kAssignedRanges[r].last && cp < kUnits; ++cp) {
                t[cp] = 1;
            }
        }
        for (std::uint32_t cp = 0xD800; cp <= 0xDFFF; ++cp) t[cp] = 0;
        for (std::uint32_t cp = 0xFDD0; cp <= 0xFDEF; ++cp) t[cp] = 0;
        t[0xFFFE] = 0;
        t[0xFFFF] = 0;
        return t;
    }();
    return table;
}

// Units of a block checked at once: independent table loads without a branch between them, so a block of
// valid units costs little more than reading it.
constexpr std::uint32_t kBlock = 8;

bool allValid(const std::uint8_t* valid, const char16_t* s) {
    unsigned invalid = 0;
    for (std::uint32_t k = 0; k < kBlock; ++k) invalid |= valid[s[k]] ^ 1u;
    return invalid == 0;
}

}  // namespace

void swapByteOrder16(char16_t* text, std::size_t count) noexcept {
    if (!text) return;
    for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
}

bool hasSpaceInFirst1024Chars(const char16_t* text, std::size_t count, std::size_t* index) noexcept {
    std::size_t i = 0;
    bool found = false;
    if (text) {
        const std::size_t limit = count < 1024 ? count : 1024;
        for (; i < limit; ++i) {
            if (text[i] == u' ') {
                found = true;
                break;
            }
        }
    }
    if (index) *index = i;
    return found;
}

bool checkFileForCodePage(const char16_t*, int) noexcept { return true; }

void initCharacterTables() noexcept { (void)validUnits(); }

bool isAssignedCodePoint(std::uint32_t codePoint) noexcept {
    for (std::size_t r = 0; r < kAssignedRangeCount; ++r) {
        if (kAssignedRanges[r].last >= codePoint) return codePoint >= kAssignedRanges[r].first;
    }
    return false;
}

void replaceInvalidCharacters(StrStoreW& text, int* count) {
    // One pass: a replacement never makes another unit invalid (a "?" ends no pair that was valid).
    const std::uint8_t* valid = validUnits().data();
    int replaced = 0;
    char16_t* s = text.buffer;
    const std::uint32_t n = s ? text.length : 0;
    std::uint32_t i = 0;
    while (i < n) {
        if (i + kBlock <= n && allValid(valid, s + i)) {
            i += kBlock;
            continue;
        }
        const std::uint32_t stop = std::min(n, i + kBlock);
        for (; i < stop; ++i) {
            const char16_t c = s[i];
            if (valid[c]) continue;
            if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(s[i + 1])) {
                ++i;  // a valid pair: both units pass
                continue;
            }
            s[i] = u'?';
            ++replaced;
        }
    }
    if (count) *count = replaced;
}
