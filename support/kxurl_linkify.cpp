// kxurl_linkify.cpp - http and https addresses found in text and made HTML links.
#include "support/kxurl.h"

#include "support/kxurl_p.h"

#include "core/textsearch.h"

#include <string>
#include <string_view>

using namespace kxurl;

namespace {

// The length of "http://" or "https://" at p (the "http" already matched ignoring case), or 0.
std::size_t schemeLengthAt(std::u16string_view text, std::size_t p) noexcept {
    std::size_t q = p + 4;
    if (q < text.size() && asciiToLower(text[q]) == u's') ++q;
    return text.substr(q).starts_with(u"://") ? q + 3 - p : 0;
}

}  // namespace

int findNextUrl(const StrStoreW& text, int start, int* end) {
    const std::u16string_view t = text.view();
    int from = start < 0 ? 0 : start;
    for (;;) {
        // Searching from a pointer at the start index keeps a walk over many addresses linear; the searches
        // that take an index count up to it from the text's start every time.
        if (static_cast<std::size_t>(from) > t.size()) return -1;
        const int found = findStringNoCase(text.c_str() + from, u"http");
        if (found < 0) return -1;
        const int at = from + found;
        const auto p = static_cast<std::size_t>(at);
        const std::size_t schemeLength = schemeLengthAt(t, p);
        if (schemeLength == 0) {
            from = at + 1;
            continue;
        }
        std::size_t e = p + schemeLength;
        bool hashTaken = false;
        while (e < t.size()) {
            const char16_t c = t[e];
            // Both units of a surrogate pair continue the address; a lone surrogate ends it.
            if (isUrlCodePointAt(t, e) || (c == u'%' && followedByTwoHex(t, e))) {
                ++e;
            } else if (c == u'#' && !hashTaken) {
                hashTaken = true;
                ++e;
            } else {
                break;
            }
        }
        std::size_t last = e - 1;
        if (e > p + schemeLength && std::u16string_view(u"),.:;").find(t[last]) != std::u16string_view::npos) --last;
        if (end) *end = static_cast<int>(last);
        return at;
    }
}

// The new text is built aside in one pass and replaces the string only when an address was linked.
void linkifyUrls(StrStoreW& text, bool escapeHref) {
    if (findStringNoCase(text.c_str(), u"http") < 0) return;
    const std::u16string_view t = text.view();
    std::u16string out;
    StrStoreW address;
    StrStoreW escaped;
    std::size_t copied = 0;
    int end = 0;
    for (int at = findNextUrl(text, 0, &end); at >= 0; at = findNextUrl(text, end + 1, &end)) {
        const auto start = static_cast<std::size_t>(at);
        const std::u16string_view found = t.substr(start, static_cast<std::size_t>(end) + 1 - start);
        if (found.size() == schemeLengthAt(t, start)) continue;  // the scheme and "//" alone
        if (out.empty()) out.reserve(t.size() + t.size() / 4);
        out.append(t.substr(copied, start - copied));
        out += u"<a href=\"";
        if (escapeHref) {
            address.setStringAndStringLength(found.data(), static_cast<int>(found.size()));
            StrStoreW::escapeHtml(escaped, address, nullptr, 0);
            out += escaped.view();
        } else {
            out += found;
        }
        out += u"\">";
        out += found;
        out += u"</a>";
        copied = static_cast<std::size_t>(end) + 1;
    }
    if (copied == 0) return;
    out.append(t.substr(copied));
    text.setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}
