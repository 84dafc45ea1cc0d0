// urlfile.cpp - links to texts that may be file paths, for the HTML of reports.
//
// Report texts come from crawled documents and remote servers, so an address becomes a hyperlink only when its
// scheme is one a report may follow (http, https, ftp, file, a drive letter) or when it has none (a relative
// address). Anything else ("javascript:", "data:", "vbscript:" ...) stays plain text: a report opened in a browser
// must never carry a clickable script link.
#include "support/urlfile.h"

#include "core/char16.h"
#include "support/pathreference.h"

#include <string>
#include <string_view>

namespace {

bool isSchemeCharacter(char16_t c, bool first) noexcept {
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first) return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

/// Whether text starts with the rest of a character reference: a name or number and ";".
bool looksLikeReference(std::u16string_view text) noexcept {
    std::size_t n = 0;
    while (n < text.size() && (isSchemeCharacter(text[n], false) || text[n] == u'#')) ++n;
    return n > 0 && n < text.size() && text[n] == u';';
}

}  // namespace

bool isLinkableAddress(const StrStoreW& text) {
    // Read the address as a browser would: character references decoded (the text may be HTML-safe already),
    // leading blanks and control characters skipped, tabs and line breaks left out.
    StrStoreW decoded(text);
    decoded.decodeEntities();
    std::u16string_view rest = decoded.view();
    while (!rest.empty() && rest.front() <= u' ') rest.remove_prefix(1);
    std::u16string scheme;
    bool colon = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i];
        if (c == u'\t' || c == u'\n' || c == u'\r') continue;
        if (c == u'/' || c == u'?' || c == u'#') break;
        // A reference the decoder does not know may still stand for a colon in a browser.
        if (c == u'&' && looksLikeReference(rest.substr(i + 1))) return false;
        if (c == u':') {
            colon = true;
            break;
        }
        scheme.push_back(char16ToLower(c));
    }
    if (!colon) return true;  // no scheme: a relative address
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (!isSchemeCharacter(scheme[i], i == 0)) return false;
    if (scheme.size() == 1) return true;  // a drive letter
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"file";
}

void makeLinkHtml(const StrStoreW& text, StrStoreW& target, bool link, bool append) {
    // The target may be the text itself: keep a copy before emptying or appending to it.
    const StrStoreW copy = &text == &target ? StrStoreW(text) : StrStoreW(0, 1);
    const StrStoreW& source = &text == &target ? copy : text;
    if (!append) target.setString(nullptr);
    if (!link || !isLinkableAddress(source)) {
        target.append(source);
        return;
    }
    StrStoreW address(source);
    if (isDrivePath(source.c_str(), kDriveWithBackslash)) {
        address.makeFileUrl();
        address.replaceAll(u" ", u"%20");
    }
    target.append(u"<a href=\"");
    target.append(address);
    target.append(u"\">");
    target.append(source);
    target.append(u"</a>");
}
