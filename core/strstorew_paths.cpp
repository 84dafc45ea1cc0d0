// strstorew_paths.cpp - file names, fragments, queries, network references and dot segments of StrStoreW.
//
// The free path functions (support/pathreference.h) build on these members. Dot-segment removal lives here
// rather than beside them because resolveNetworkReference needs it and core/ cannot reach support/.
#include "core/strstorew.h"

#include "platform/base/charclass.h"

#include <utility>

namespace {

// Index of the last of the characters a, b, c in text[0, n), or -1.
int lastOf(const char16_t* text, std::uint32_t n, char16_t a, char16_t b, char16_t c) noexcept {
    for (std::uint32_t i = n; i > 0; --i) {
        const char16_t ch = text[i - 1];
        if (ch == a || ch == b || ch == c) return static_cast<int>(i - 1);
    }
    return -1;
}

// Sets s to the part of text after its last a, b or c; without one, to the whole text.
bool setPartAfterLast(StrStoreW& s, const char16_t* text, char16_t a, char16_t b, char16_t c) {
    if (!text) {
        s.setString(nullptr);
        return false;
    }
    const auto n = static_cast<std::uint32_t>(std::u16string_view(text).size());
    const int i = lastOf(text, n, a, b, c);
    s.setString(i < 0 ? text : text + i + 1);
    return i >= 0;
}

}  // namespace

bool StrStoreW::setFileNamePart(const char16_t* text, bool slashMode) {
    return slashMode ? setPartAfterLast(*this, text, u'/', u':', u':')
                     : setPartAfterLast(*this, text, u'\\', u':', u':');
}

bool StrStoreW::setFileNamePart(const char16_t* text, FileNamePartFlags flags) {
    return (flags & kFileNameAnySeparator) ? setPartAfterLast(*this, text, u'\\', u'/', u':')
                                           : setPartAfterLast(*this, text, u'\\', u':', u':');
}

void StrStoreW::setFileNameFromUrl(const char16_t* url, flags_t flags) {
    if (!url) {
        setString(nullptr);
        return;
    }
    const auto n = static_cast<std::uint32_t>(std::u16string_view(url).size());
    const int lastSlash = lastOf(url, n, u'/', u'/', u'/');
    const auto afterSlash = static_cast<std::uint32_t>(lastSlash + 1);
    const int query = lastOf(url + afterSlash, n - afterSlash, u'?', u'?', u'?');
    std::uint32_t start, end;
    if (query >= 0) {
        start = afterSlash;
        end = afterSlash + static_cast<std::uint32_t>(query);
    } else {
        // The last character stays in the segment even when it is a "/".
        start = n > 1 ? static_cast<std::uint32_t>(lastOf(url, n - 1, u'/', u'/', u'/') + 1) : 0;
        end = n;
    }
    if (flags & kUrlNameWithoutFragment) {
        for (std::uint32_t i = afterSlash; i < end; ++i) {
            if (url[i] == u'#') {
                end = i;
                break;
            }
        }
    }
    setStringAndStringLength(url + start, static_cast<int>(end - start));
}

void StrStoreW::setStringWithoutFragment(const char16_t* text) {
    setString(text);
    removeFragment(nullptr);
}

void StrStoreW::setStringWithoutQuery(const char16_t* text) {
    setString(text);
    truncateAtChar(u'?');
}

void StrStoreW::resolveNetworkReference(const char16_t* base, const char16_t* reference, int* status) {
    if (status) *status = 0;
    if (!base) base = u"";
    if (!reference) reference = u"";
    // Built aside: base or reference may lie in this string's buffer.
    StrStoreW result;
    if (isCharAlpha(base[0]) && base[1] == u':' && base[2] == u'\\') {
        result.setString(u"file:");
    } else {
        const std::u16string_view b(base);
        const std::size_t colon = b.find(u':');
        if (colon == std::u16string_view::npos || b.substr(colon + 1, 2) != u"//") {
            setString(nullptr);
            return;
        }
        result.setStringAndStringLength(base, static_cast<int>(colon + 1));
    }
    result.append(reference);
    const std::u16string_view r(reference);
    if (r.find(u'/', 2) == std::u16string_view::npos) result.append(u"/", 1);
    result.removeDotSegments(kPathModeSlash, status);
    *this = std::move(result);
}

void StrStoreW::removeDotSegments(int mode, int* status) {
    if (mode != kPathModeBackslash && mode != kPathModeSlash) throw Exception(u"2012121102");
    if (status) *status = 0;
    const char16_t sep = mode == kPathModeBackslash ? u'\\' : u'/';
    // buffer[length] is the terminator, so each test below stops at it before reading further.
    auto dotDot = [&](std::uint32_t i) {
        return buffer[i] == sep && buffer[i + 1] == u'.' && buffer[i + 2] == u'.' && buffer[i + 3] == sep;
    };
    auto dot = [&](std::uint32_t i) { return buffer[i] == sep && buffer[i + 1] == u'.' && buffer[i + 2] == sep; };

    std::uint32_t i = 0;
    while (i < length && !dotDot(i) && !dot(i)) ++i;
    if (i == length) return;  // nothing to remove: the common case costs no allocation

    StrStoreW out(0, std::size_t{length} + 1);
    std::uint32_t pending = 0;  // start of the text not yet copied to out
    for (; i < length; ++i) {
        if (dotDot(i)) {
            out.append(buffer + pending, static_cast<int>(i - pending));
            if (out.removeLastPathSegment(static_cast<flags_t>(mode)) != 1) {
                removeLastChars(static_cast<int>(length));
                if (status) *status = kDotSegmentsAboveRoot;
                return;
            }
            pending = i + 3;  // the closing separator starts the rest and may open the next sequence
            i += 2;
        } else if (dot(i)) {
            out.append(buffer + pending, static_cast<int>(i - pending));
            pending = i + 2;
            i += 1;
        }
    }
    out.append(buffer + pending, static_cast<int>(length - pending));
    *this = std::move(out);
}
