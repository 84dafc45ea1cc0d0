// codepoints.cpp - validity of characters, byte-order swapping and the space probe.
#include "core/codepoints.h"

#include "core/assignedranges_p.h"
#include "core/strstorew.h"

#include <array>

namespace {

constexpr std::uint32_t kFastLimit = 0x800;

// One flag per code point below U+0800, built from the ranges the first time it is needed. A function-local
// static makes the first build safe when several threads ask at once.
const std::array<bool, kFastLimit>& fastTable() {
    static const std::array<bool, kFastLimit> table = [] {
        std::array<bool, kFastLimit> t{};
        for (std::size_t r = 0; r < kAssignedRangeCount && kAssignedRanges[r].first < kFastLimit; ++r) {
            for (std::uint32_t cp = kAssignedRanges[r].first; cp <= kAssignedRanges[r].last && cp < kFastLimit; ++cp) {
                t[cp] = true;
            }
        }
        return t;
    }();
    return table;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool isValidUnit(char16_t c) {
    if (c < kFastLimit) return fastTable()[c];
    if (c <= 0xD7FF) return isAssignedCodePoint(c);
    if ((c >= 0xFDD0 && c <= 0xFDEF) || c == 0xFFFE || c == 0xFFFF) return false;
    return isAssignedCodePoint(c);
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

void initCharacterTables() noexcept { (void)fastTable(); }

bool isAssignedCodePoint(std::uint32_t codePoint) noexcept {
    for (std::size_t r = 0; r < kAssignedRangeCount; ++r) {
        if (kAssignedRanges[r].last >= codePoint) return codePoint >= kAssignedRanges[r].first;
    }
    return false;
}

void replaceInvalidCharacters(StrStoreW& text, int* count) {
    int total = 0;
    for (;;) {
        int replaced = 0;
        char16_t* s = text.buffer;
        const std::uint32_t n = s ? text.length : 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            const char16_t c = s[i];
            if (isHighSurrogate(c)) {
                if (i + 1 < n && isLowSurrogate(s[i + 1])) {
                    ++i;  // a valid pair: both units pass
                    continue;
                }
            } else if (!isLowSurrogate(c) && isValidUnit(c)) {
                continue;
            }
            s[i] = u'?';
            ++replaced;
        }
        total += replaced;
        // A replacement cannot make another unit invalid, so the second pass only confirms the first.
        if (replaced == 0) break;
    }
    if (count) *count = total;
}
