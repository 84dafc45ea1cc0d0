// selectiontools.cpp - the case and character tools of the editor's Selection menu.
#include "core/selectiontools.h"
#include "core/selectiontools_p.h"

#include "core/char16.h"
#include "core/entities.h"
#include "platform/base/charclass.h"

#include <algorithm>

namespace {

/// Each unit of text through map into a string of the same length; count = units map changed.
template <class Map>
SelectionToolResult mapUnits(std::u16string_view text, Map map) {
    SelectionToolResult result;
    result.text.resize(text.size());
    char16_t* out = result.text.data();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char16_t mapped = map(c);
        changed += mapped != c;
        out[i] = mapped;
    }
    result.count = changed;
    return result;
}

// ASCII needs no table: most selections are mostly ASCII, and the tables cost two dependent loads a unit.
char16_t lowered(char16_t c) noexcept { return c < 0x80 ? asciiToLower(c) : charToLower(c); }
char16_t raised(char16_t c) noexcept {
    if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    return charToUpper(c);
}

/// Units of "&#" + decimal value + ";" for unit c.
constexpr std::size_t referenceLength(char16_t c) noexcept {
    return 3 + (c >= 10000 ? 5 : c >= 1000 ? 4 : c >= 100 ? 3 : c >= 10 ? 2 : 1);
}

/// The width every reference is written with: the longest, "&#65535;".
constexpr std::size_t kReferenceWidth = 8;

/// The references of the ASCII units, each padded to kReferenceWidth units so that it is copied in one fixed-size
/// move (referenceLength says how much of it counts): almost every unit of a text converted whole is ASCII.
struct AsciiReferences {
    char16_t text[128][kReferenceWidth] = {};
    constexpr AsciiReferences() {
        for (unsigned c = 0; c < 128; ++c) {
            char16_t* out = text[c];
            *out++ = u'&';
            *out++ = u'#';
            if (c >= 100) *out++ = static_cast<char16_t>(u'0' + c / 100);
            if (c >= 10) *out++ = static_cast<char16_t>(u'0' + c / 10 % 10);
            *out++ = static_cast<char16_t>(u'0' + c % 10);
            *out = u';';
        }
    }
};
constexpr AsciiReferences kAsciiReferences;

/// Writes the reference of c at out, which has kReferenceWidth units of room; returns the end of the reference.
char16_t* writeReference(char16_t* out, char16_t c) noexcept {
    if (c < 0x80) {
        std::copy_n(kAsciiReferences.text[c], kReferenceWidth, out);
        return out + referenceLength(c);
    }
    *out++ = u'&';
    *out++ = u'#';
    out = writeDecimal(out, static_cast<unsigned>(c));
    *out++ = u';';
    return out;
}

/// Whether text holds a surrogate half without its partner.
bool hasLoneSurrogate(std::u16string_view text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!isSurrogate(c)) continue;
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

/// The reference at text[at] ("&" first), or 0; *length receives its units after the "&". text is zero-terminated.
char16_t referenceAt(const char16_t* text, std::size_t size, std::size_t at, int* length) noexcept {
    *length = 0;
    if (at + 1 >= size || text[at] != u'&' || !startsEntityReference(text[at + 1])) return 0;
    return decodeEntityAt(text + at + 1, length, 0);
}

/// referencesToCharsText one reference at a time, keeping a decoded surrogate half only beside its partner. Only
/// texts whose fast decoding left a lone half come here.
SelectionToolResult decodeKeepingPairs(std::u16string_view text) {
    const std::u16string source(text);  // zero-terminated for the reference reader
    const char16_t* t = source.c_str();
    const std::size_t n = source.size();
    SelectionToolResult result;
    std::u16string& out = result.text;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        int length = 0;
        const char16_t c = referenceAt(t, n, i, &length);
        if (!c) {
            out.push_back(t[i++]);
            continue;
        }
        const std::size_t next = i + 1 + static_cast<std::size_t>(length);
        bool keep = true;
        if (isHighSurrogate(c)) {
            int lowLength = 0;
            keep = next < n && (isLowSurrogate(t[next]) || isLowSurrogate(referenceAt(t, n, next, &lowLength)));
        } else if (isLowSurrogate(c)) {
            // A high half at the end of what is written has nothing after it yet: it is unpaired.
            keep = !out.empty() && isHighSurrogate(out.back());
        }
        if (!keep) {
            out.push_back(t[i++]);
            continue;
        }
        out.push_back(c);
        ++result.count;
        i = next;
    }
    return result;
}

}  // namespace

SelectionToolResult lowerCaseText(std::u16string_view text) { return mapUnits(text, lowered); }

SelectionToolResult upperCaseText(std::u16string_view text) { return mapUnits(text, raised); }

SelectionToolResult invertCaseText(std::u16string_view text) {
    return mapUnits(text, [](char16_t c) {
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
            if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
            return c;
        }
        if (isCharUpper(c)) return charToLower(c);
        if (isCharLower(c)) return charToUpper(c);
        return c;
    });
}

SelectionToolResult capitalizeWordsText(std::u16string_view text) {
    bool wordStart = true;
    bool letterWord = false;  // the current word began with a letter
    return mapUnits(text, [&](char16_t c) {
        if (isSpaceUnit(c)) {
            wordStart = true;
            return c;
        }
        if (wordStart) {
            wordStart = false;
            letterWord = isLetterUnit(c);
            return letterWord ? raised(c) : c;
        }
        return letterWord && isLetterUnit(c) ? lowered(c) : c;
    });
}

SelectionToolResult markupToEntitiesText(std::u16string_view text) {
    SelectionToolResult result;
    // Sized first, without branches: "&" grows by four units, "<" and ">" by three.
    std::size_t extra = 0;
    for (const char16_t c : text) extra += (c == u'&') * 4 + (c == u'<' || c == u'>') * 3;
    if (!extra) {
        result.text.assign(text);
        return result;
    }
    result.text.resize(text.size() + extra);
    char16_t* out = result.text.data();
    for (const char16_t c : text) {
        // Letters and most other units lie above ">" or between "&" and "<": one or two comparisons each.
        if (c > u'>' || (c != u'&' && c < u'<') || c == u'=') {
            *out++ = c;
            continue;
        }
        const std::u16string_view entity = c == u'&' ? u"&amp;" : c == u'<' ? u"&lt;" : u"&gt;";
        out = std::copy(entity.begin(), entity.end(), out);
        ++result.count;
    }
    return result;
}

SelectionToolResult toNumericReferencesText(std::u16string_view text, bool nonAsciiOnly) {
    // Sized first: "&#" + one to five digits + ";" for each unit converted.
    std::size_t size = 0;
    std::size_t converted = 0;
    for (const char16_t c : text) {
        const bool convert = !nonAsciiOnly || c >= 0x80;
        converted += convert;
        size += convert ? referenceLength(c) : 1;
    }
    SelectionToolResult result;
    result.count = converted;
    // Every reference is written eight units wide and the next one starts after its own length, so the block
    // has room for the last one's spare units.
    result.text.resize(size + kReferenceWidth);
    char16_t* out = result.text.data();
    for (const char16_t c : text) {
        if (nonAsciiOnly && c < 0x80) {
            *out++ = c;
            continue;
        }
        out = writeReference(out, c);
    }
    result.text.resize(size);
    return result;
}

SelectionToolResult referencesToCharsText(std::u16string_view text) {
    SelectionToolResult result;
    result.text.assign(text);
    std::size_t first = text.find(u'&');
    while (first != std::u16string_view::npos &&
           (first + 1 >= text.size() || !startsEntityReference(text[first + 1])))
        first = text.find(u'&', first + 1);
    if (first == std::u16string_view::npos) return result;
    // The library's decoder works in place on the copy, whose terminator it needs.
    ReferenceCounts counts;
    const std::size_t end = decodeReferences(result.text.data(), result.text.size(), first, result.text.data(),
                                             nullptr, nullptr, 0, counts);
    result.text.resize(end);
    result.count = static_cast<std::size_t>(counts.decoded);
    // A lone surrogate half cannot live in the document (it would turn into U+FFFD and the reference be lost), so
    // a text that decoded to one is decoded again keeping such references as written.
    if (counts.decoded > 0 && hasLoneSurrogate(result.text)) return decodeKeepingPairs(text);
    return result;
}

SelectionToolResult removeTagsText(std::u16string_view text) {
    SelectionToolResult result;
    const std::size_t n = text.size();
    std::size_t from = text.find(u'<');
    if (from == std::u16string_view::npos) {
        result.text.assign(text);
        return result;
    }
    result.text.reserve(n);
    std::size_t kept = 0;
    while (from != std::u16string_view::npos) {
        result.text.append(text.substr(kept, from - kept));
        ++result.count;
        char16_t quote = 0;
        std::size_t i = from + 1;
        for (; i < n; ++i) {
            const char16_t c = text[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        kept = i < n ? i + 1 : n;
        from = text.find(u'<', kept);
    }
    result.text.append(text.substr(kept));
    return result;
}
