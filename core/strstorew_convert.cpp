// strstorew_convert.cpp - conversion of UTF-16 text to UTF-8 and code pages into reusable byte buffers.
//
// The text-file writer converts every line into one buffer that it keeps across lines, so a buffer is
// only replaced when it is too small, and then with 1,024 bytes of slack.
#include "core/strstorew.h"

#include "core/char16.h"
#include "core/kxalloc.h"
#include "platform/base/codepage.h"

#include <climits>

namespace {

constexpr int kExactSize = 1;
constexpr int kSlackBytes = 1024;

// Makes sure *buffer holds needed bytes; returns false when no new block could be had.
bool ensureBuffer(char** buffer, int* size, std::int64_t needed, int flags) {
    if (size && *buffer && *size >= needed) return true;
    const std::int64_t bytes = needed + ((flags & kExactSize) ? 0 : kSlackBytes);
    if (bytes > INT_MAX) return false;
    auto* block = static_cast<char*>(kxMalloc(static_cast<std::size_t>(bytes)));
    if (!block) return false;
    if (size) {
        kxFree(*buffer);  // without a size the caller keeps its old buffer
        *size = static_cast<int>(bytes);
    }
    *buffer = block;
    return true;
}

std::int64_t measured(const char16_t* text, int length) {
    return length < 0 ? static_cast<std::int64_t>(char16Length(text)) : length;
}

}  // namespace

int StrStoreW::convertUnicodeToUtf8(const char16_t* text, char** buffer, int* size, int length, int flags) {
    if (!text) return -1;
    const std::int64_t units = measured(text, length);
    if (!ensureBuffer(buffer, size, 4 * units + 1, flags)) {
        throw Exception(u"StrStoreW::convertUnicodeToUtf8(): new char[] failed");
    }
    const std::int64_t capacity = size ? *size : 4 * units + 1 + ((flags & kExactSize) ? 0 : kSlackBytes);
    // The units and the zero after them: the text's own terminator when it was measured, else one we add.
    std::int64_t written = units == 0 ? 0 : kxWideToMultiByte(kCodePageUtf8, text, units, *buffer, capacity - 1);
    if (units != 0 && written <= 0) throw Exception(u"StrStoreW::convertUnicodeToUtf8(): UnicodeToUtf8() failed");
    (*buffer)[written] = 0;
    return static_cast<int>(written + 1);
}

int StrStoreW::convertUnicodeToUtf8(char** out, int* size, int flags) const {
    return convertUnicodeToUtf8(c_str(), out, size, static_cast<int>(length), flags);
}

int StrStoreW::convertWideCharToMultiByte(const char16_t* text, char** buffer, int codePage, int* size, int length,
                                          int flags) {
    if (codePage < 0) return -4;
    if (!text) return -1;
    const std::int64_t units = measured(text, length);
    if (units == 0) return 0;
    const std::int64_t needed = kxWideToMultiByte(codePage, text, units, nullptr, 0);
    if (needed <= 0) return 0;
    if (!ensureBuffer(buffer, size, needed + 2, flags)) {
        throw Exception(u"StrStoreW::convertWideCharToMultiByte(): new char[] failed");
    }
    return static_cast<int>(kxWideToMultiByte(codePage, text, units, *buffer, needed + 2));
}
