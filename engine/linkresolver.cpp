// linkresolver.cpp - link texts made absolute against one base URL, the common forms without a URL parse.
//
// What the parser does with the forms taken here, against a base with a hierarchical path:
// - "" copies the base's host, path and query: the base without its fragment;
// - "#f" copies them too and sets the fragment: the base without its fragment, then the link;
// - "?q" and "?q#f" copy host and path and set the query: the base without query and fragment, then the link;
// - anything else starting with a segment copies host and path without its last segment; each "../" then drops
//   the last segment left (none at the root) and each "./" does nothing, and the path's plain segments are added.
// Query and fragment units that the parser keeps as they are (the plain URL units) are copied; any other unit,
// a "#" inside the fragment among them, makes the resolver decline.
#include "engine/linkresolver.h"

#include "core/char16.h"
#include "support/kxurl.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace engine {
namespace {

// Classes of ASCII units, one table look-up a unit.
constexpr std::uint8_t kQueryUnit = 1;  // copied into a query or fragment as it is (a plain URL unit)
constexpr std::uint8_t kNameUnit = 2;   // a unit of a plain path segment: letters, digits, "-", "_" and "."

constexpr std::array<std::uint8_t, 128> kUnitClasses = [] {
    std::array<std::uint8_t, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
        const bool alnum = isAsciiAlnum(c);
        // The plain URL units: ASCII letters and digits and ! $ & ' ( ) * + , - . / : ; = ? @ _ ~.
        if (alnum || std::u16string_view(u"!$&'()*+,-./:;=?@_~").find(c) != std::u16string_view::npos)
            table[c] |= kQueryUnit;
        if (alnum || c == u'-' || c == u'_' || c == u'.') table[c] |= kNameUnit;
    }
    return table;
}();

bool inClass(char16_t c, std::uint8_t unitClass) noexcept { return c < 128 && (kUnitClasses[c] & unitClass) != 0; }

/// A query and/or fragment ("?q", "#f", "?q#f" or empty) that the parser copies unit for unit.
bool isPlainTail(std::u16string_view tail) noexcept {
    const std::size_t hash = tail.find(u'#');
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (i == hash || (i == 0 && tail[0] == u'?')) continue;
        if (!inClass(tail[i], kQueryUnit)) return false;  // "#" after the fragment's own is not plain either
    }
    return true;
}

}  // namespace

bool isPlainRelativePath(std::u16string_view link) noexcept {
    if (link.empty() || link.front() == u'/') return false;
    std::size_t segmentStart = 0;
    for (std::size_t i = 0; i <= link.size(); ++i) {
        if (i == link.size() || link[i] == u'/') {
            const std::u16string_view segment = link.substr(segmentStart, i - segmentStart);
            if (segment.empty() || segment == u"." || segment == u"..") return false;
            segmentStart = i + 1;
            continue;
        }
        if (!inClass(link[i], kNameUnit)) return false;
    }
    return true;
}

LinkResolver::LinkResolver(const KXURL& base) {
    // The parser takes a relative link's host and port from the base but not its user name and password.
    if (!(base.flags & KXURL::kRelative) || (base.error && base.error->hasError) || !base.username.isEmpty() ||
        base.password) {
        return;
    }
    StrStoreW text;
    base.serialize(text, KXURL::kSerializeNoFragment);
    withQuery_.assign(text.view());
    base.serialize(text, KXURL::kSerializeNoFragment | KXURL::kSerializeNoQuery);
    withoutQuery_.assign(text.view());
    // The path is written last: "/" and the segments joined by "/" (segments never hold a "/").
    std::size_t pathLength = 1;
    for (std::uint32_t k = 0; k < base.path.inarray; ++k) pathLength += base.path[k]->length + (k > 0 ? 1 : 0);
    if (pathLength > withoutQuery_.size()) return;
    pathStart_ = withoutQuery_.size() - pathLength;
    folderEnd_ = withoutQuery_.rfind(u'/') + 1;
    usable_ = withoutQuery_[pathStart_] == u'/' && folderEnd_ > pathStart_;
}

bool LinkResolver::resolve(std::u16string_view link, std::u16string& out) const {
    if (!usable_) return false;
    if (link.empty()) {
        out = withQuery_;
        return true;
    }
    if (link.front() == u'#' || link.front() == u'?') {
        if (!isPlainTail(link)) return false;
        out.reserve(withQuery_.size() + link.size());
        out = link.front() == u'#' ? withQuery_ : withoutQuery_;
        out += link;
        return true;
    }
    std::size_t folderEnd = folderEnd_;
    std::u16string_view rest = link;
    for (;;) {
        if (rest.starts_with(u"./")) {
            rest.remove_prefix(2);
        } else if (rest.starts_with(u"../")) {
            rest.remove_prefix(3);
            // Past the root there is nothing left to drop.
            if (folderEnd - 1 > pathStart_) folderEnd = withoutQuery_.rfind(u'/', folderEnd - 2) + 1;
        } else {
            break;
        }
    }
    const std::size_t tailStart = std::min(rest.find_first_of(u"?#"), rest.size());
    if (!isPlainRelativePath(rest.substr(0, tailStart)) || !isPlainTail(rest.substr(tailStart))) return false;
    out.reserve(folderEnd + rest.size());
    out.assign(withoutQuery_, 0, folderEnd);
    out += rest;
    return true;
}

}  // namespace engine
