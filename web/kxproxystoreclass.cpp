// kxproxystoreclass.cpp - KXProxyStoreClass, a proxy host and port picked from a proxy list for one address.
#include "web/kxproxystoreclass.h"

#include "core/char16.h"

#include <string>
#include <string_view>

namespace {

/// The position of needle in text compared without case; npos when absent.
std::size_t findNoCase(std::u16string_view text, std::u16string_view needle) {
    if (needle.size() > text.size()) return std::u16string_view::npos;
    for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
        if (asciiEqualNoCase(text.substr(i, needle.size()), needle)) return i;
    }
    return std::u16string_view::npos;
}

// Returns a view into the caller's text, which must outlive the result.
std::u16string_view trimmedPiece(std::u16string_view piece) {
    while (!piece.empty() && (piece.front() == u' ' || piece.front() == u'\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == u' ' || piece.back() == u'\t')) piece.remove_suffix(1);
    return piece;
}

}  // namespace

// Reads one entry up to ":", ";", "=" or the terminator, so it can start in the middle of a list:
// "gate:3128;ftp=x:1" gives host "gate" and port 3128. Without a colon the port keeps its value.
bool KXProxyStoreClass::parseEntry(const char16_t* entry) {
    const char16_t* stop = entry;
    while (*stop && *stop != u':' && *stop != u';' && *stop != u'=') ++stop;
    // Rejected before host is touched, so a failed attempt changes nothing; it also keeps the
    // inclusive range below from ending before its start.
    if (*stop == u'=' || stop == entry) return false;
    if (!host) host = std::make_unique<StrStoreW>();
    host->setStringRange(entry, stop - 1);  // the range is inclusive
    if (*stop == u':') {
        // The decimal digits after the colon, as a C library's integer parse reads them (none gives 0).
        std::int64_t value = 0;
        // Stops as soon as the value passes 0x7FFFFFFF, so the 64-bit sum cannot overflow however
        // many digits follow; the result is then clamped.
        for (const char16_t* digit = stop + 1; isAsciiDigit(*digit) && value <= 0x7FFFFFFF; ++digit) {
            value = value * 10 + (*digit - u'0');
        }
        port = value > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(value);
    }
    return true;
}

void KXProxyStoreClass::parse(const char16_t* proxyServer, const char16_t* url) {
    const std::u16string_view list = proxyServer ? proxyServer : u"";
    const std::u16string_view address = url ? url : u"";
    if (list.find(u';') == std::u16string_view::npos && list.find(u'=') == std::u16string_view::npos) {
        // The whole text is one entry here.
        parseEntry(std::u16string(list).c_str());
        return;
    }
    std::u16string_view scheme;
    if (address.empty() || startsWithNoCase(address, u"http:")) {
        // The "=" is part of the search text, so "http=" cannot match inside "https=". In
        // "https=a:1;http=b:2" it is found at 10 and the entry starts at 15.
        scheme = u"http=";
    } else if (startsWithNoCase(address, u"https:")) {
        scheme = u"https=";
    } else if (startsWithNoCase(address, u"ftp:")) {
        scheme = u"ftp=";
    } else {
        return;
    }
    const std::u16string text(list);
    const std::size_t at = findNoCase(text, scheme);
    // An empty entry such as "http=;" makes parseEntry fail, and the search goes on to the entries
    // without a scheme.
    if (at != std::u16string::npos && parseEntry(text.c_str() + at + scheme.size())) return;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find(u';');
        const std::u16string_view piece = trimmedPiece(rest.substr(0, end));
        rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
        // Pieces with "=" are meant for a particular scheme and must not serve as the general
        // proxy.
        if (piece.empty() || piece.find(u'=') != std::u16string_view::npos) continue;
        // Only the first general entry is tried, even if parseEntry rejects it.
        parseEntry(std::u16string(piece).c_str());
        return;
    }
}
