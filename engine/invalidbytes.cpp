// invalidbytes.cpp - finding ill-formed UTF-8 in a document's bytes and warning of each place.
#include "engine/invalidbytes.h"

#include "engine/messageids.h"

#include <algorithm>
#include <cstddef>

namespace engine {
namespace {

/// The length of the well-formed sequence at bytes[i] (a non-ASCII lead), or 0 with length set to the maximal
/// subpart that is ill-formed (at least 1).
std::size_t wellFormedLength(std::string_view bytes, std::size_t i, std::size_t& subpart) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        subpart = 1;
        return 0;
    }
    std::size_t j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        if (j >= bytes.size()) break;
        const auto c = static_cast<unsigned char>(bytes[j]);
        if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) break;
    }
    if (j - i == static_cast<std::size_t>(need) + 1) return j - i;
    subpart = j - i;
    return 0;
}

}  // namespace

std::vector<InvalidBytes> findInvalidUtf8(std::string_view bytes) {
    std::vector<InvalidBytes> out;
    std::int64_t line = 1;
    std::int64_t units = 0;  // UTF-16 units before the current byte on its line
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            i += b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
            ++line;
            units = 0;
            continue;
        }
        if (b < 0x80) {
            ++i;
            ++units;
            continue;
        }
        std::size_t subpart = 0;
        const std::size_t length = wellFormedLength(bytes, i, subpart);
        if (length > 0) {
            units += length == 4 ? 2 : 1;
            i += length;
            continue;
        }
        InvalidBytes place;
        place.line = static_cast<std::int32_t>(std::min<std::int64_t>(line, INT32_MAX));
        place.character = static_cast<std::int32_t>(std::min<std::int64_t>(units + 1, INT32_MAX));
        place.lead = b;
        out.push_back(place);
        ++units;  // one U+FFFD
        i += subpart;
    }
    return out;
}

void addInvalidBytesWarnings(const std::vector<InvalidBytes>& places, std::deque<CheckMessage>& messages) {
    if (places.empty()) return;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    const std::int32_t id = messageIdForKey("INVALID_UTF8");
    // A merge into a new list: a page of legacy text declared as UTF-8 can hold a great many places.
    std::deque<CheckMessage> merged;
    std::size_t at = 0;
    for (const InvalidBytes& place : places) {
        while (at < messages.size() && messages[at].line > 0 && messages[at].line <= place.line) {
            merged.push_back(std::move(messages[at++]));
        }
        CheckMessage m;
        m.type = ZOLENGINE_MESSAGE_WARNING;
        m.id = id;
        m.line = place.line;
        m.character = place.character;
        m.text = SharedText(std::u16string(u"replacing invalid UTF-8 bytes (char. code U+00") +
                            kHex[place.lead >> 4] + kHex[place.lead & 0xF] + u")");
        merged.push_back(std::move(m));
    }
    while (at < messages.size()) merged.push_back(std::move(messages[at++]));
    messages.swap(merged);
}

}  // namespace engine
