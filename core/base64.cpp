// base64.cpp - base64 with the standard alphabet of RFC 4648 and "=" as the fill character.
//
// The reverse table is a constant, so decoding needs no set-up and threads cannot race to build it; a
// character outside the alphabet is refused rather than read through an index out of the table.
#include "core/base64.h"

#include "core/kxalloc.h"

#include <array>
#include <limits>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kFill = '=';
constexpr std::int8_t kNotInAlphabet = -1;

constexpr std::array<std::int8_t, 256> kReverse = [] {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}();

}  // namespace

char* base64Encode(const void* bytes, std::size_t count, std::size_t* length) noexcept {
    if (length) *length = 0;
    if (!bytes && count) return nullptr;
    if (count > std::numeric_limits<std::size_t>::max() / 4 * 3 - 3) return nullptr;
    const std::size_t out = (count + 2) / 3 * 4;
    auto* text = static_cast<char*>(kxMalloc(out ? out : 1));
    if (!text) return nullptr;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    char* p = text;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t v = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = kAlphabet[(v >> 6) & 63];
        *p++ = kAlphabet[v & 63];
    }
    if (const std::size_t rest = count - i) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
        *p++ = kAlphabet[v >> 18];
        *p++ = kAlphabet[(v >> 12) & 63];
        *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : kFill;
        *p++ = kFill;
    }
    if (length) *length = out;
    return text;
}

std::uint8_t* base64Decode(const char* text, std::size_t length, std::size_t* count) noexcept {
    if (count) *count = 0;
    if (length % 4 != 0 || (!text && length)) return nullptr;
    std::size_t fill = 0;
    if (length && text[length - 1] == kFill) fill = text[length - 2] == kFill ? 2 : 1;
    const std::size_t bytes = length / 4 * 3 - fill;
    KxBlock<std::uint8_t> out(static_cast<std::uint8_t*>(kxMalloc(bytes ? bytes : 1)));
    if (!out) return nullptr;
    std::uint8_t* p = out.get();
    for (std::size_t i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        std::int32_t v[4];
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // The fill counted above stands only at the end; any other "=" is outside the alphabet.
            v[k] = last && k >= 4 - static_cast<int>(fill) ? 0 : kReverse[static_cast<unsigned char>(c)];
            if (v[k] < 0) return nullptr;
        }
        const std::uint32_t group = static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        const std::size_t take = last ? 3 - fill : 3;
        *p++ = static_cast<std::uint8_t>(group >> 16);
        if (take > 1) *p++ = static_cast<std::uint8_t>(group >> 8);
        if (take > 2) *p++ = static_cast<std::uint8_t>(group);
    }
    if (count) *count = bytes;
    return out.release();
}
