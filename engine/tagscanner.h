// tagscanner.h - a light scanner of HTML markup that finds tags, their names and attributes, and leaves every
// other character to its caller, so the quick tools change what they mean to and copy the rest unchanged.
//
// It never reads past the end of the text: a tag, comment, declaration or quoted value that is still open when
// the text ends is handed over as text, unchanged; a lone "<" (not followed by a letter, "/" and a letter, "!" or
// "?") and a lone ">" are text too. The content of script, style, textarea and title elements is text up to the
// element's own end tag, so a "<" inside a script is never taken for a tag. Positions are UTF-16 indexes.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace engine {

struct ScannedAttribute {
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    bool hasValue = false;
    char16_t quote = 0;  ///< '"' or '\'' around the value; 0 for an unquoted value
    std::size_t valueBegin = 0;  ///< the value without its quotes
    std::size_t valueEnd = 0;
};

struct ScannedTag {
    std::size_t begin = 0;  ///< the "<"
    std::size_t end = 0;    ///< one past the ">"
    bool endTag = false;
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    std::vector<ScannedAttribute> attributes;  ///< start tags only
};

/// Scans text and calls, in text order and covering every character exactly once:
///   visitor.text(begin, end)     characters that are no markup (never empty);
///   visitor.markup(begin, end)   a whole comment, declaration ("<!DOCTYPE ...>") or processing instruction;
///   visitor.tag(const ScannedTag&) a whole start or end tag.
template <class Visitor>
void scanMarkup(std::u16string_view text, Visitor& visitor);

// ---- implementation ----

namespace tagscan {

// Character classes of the ASCII range, one table lookup per character (the scanner's inner loops).
enum : unsigned char { kSpace = 1, kEndsName = 2, kEndsAttributeName = 4, kEndsValue = 8 };
inline constexpr auto kClasses = [] {
    struct Table {
        unsigned char bits[128] = {};
    } t;
    for (const char c : {' ', '\t', '\n', '\r', '\f'}) {
        t.bits[static_cast<unsigned char>(c)] = kSpace | kEndsName | kEndsAttributeName | kEndsValue;
    }
    t.bits[static_cast<unsigned char>('/')] = kEndsName | kEndsAttributeName;
    t.bits[static_cast<unsigned char>('>')] = kEndsName | kEndsAttributeName | kEndsValue;
    t.bits[static_cast<unsigned char>('=')] = kEndsAttributeName;
    return t;
}();
inline bool is(char16_t c, unsigned char classes) { return c < 128 && (kClasses.bits[c] & classes) != 0; }
inline bool isSpace(char16_t c) { return is(c, kSpace); }
inline bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

/// True when text[begin, end) is name, ignoring ASCII case.
inline bool sameName(std::u16string_view text, std::size_t begin, std::size_t end, std::u16string_view name) {
    if (end - begin != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (lower(text[begin + i]) != name[i]) return false;
    }
    return true;
}

/// Where the next "<" is at or after from; npos when there is none. memchr looks for its low byte at machine
/// speed, and a hit counts only when the whole unit is "<".
inline std::size_t findOpen(std::u16string_view text, std::size_t from) {
    const char* base = reinterpret_cast<const char*>(text.data());
    const std::size_t bytes = text.size() * 2;
    for (std::size_t at = from * 2; at < bytes;) {
        const void* hit = std::memchr(base + at, '<', bytes - at);
        if (!hit) break;
        const auto b = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        if (text[b / 2] == u'<') return b / 2;
        at = b + 1;
    }
    return std::u16string_view::npos;
}

/// The elements whose content is text up to their own end tag.
inline bool hasTextContent(std::u16string_view text, const ScannedTag& tag) {
    for (std::u16string_view name : {u"script", u"style", u"textarea", u"title"}) {
        if (sameName(text, tag.nameBegin, tag.nameEnd, name)) return true;
    }
    return false;
}

/// Where the end tag of the element named text[nameBegin, nameEnd) starts at or after from; npos when none does.
inline std::size_t findEndTag(std::u16string_view text, std::size_t from, std::size_t nameBegin,
                              std::size_t nameEnd) {
    const std::size_t length = nameEnd - nameBegin;
    for (std::size_t at = text.find(u"</", from); at != std::u16string_view::npos; at = text.find(u"</", at + 2)) {
        const std::size_t name = at + 2;
        if (name + length > text.size()) return std::u16string_view::npos;
        bool same = true;
        for (std::size_t i = 0; i < length && same; ++i) same = lower(text[name + i]) == lower(text[nameBegin + i]);
        if (!same) continue;
        const std::size_t after = name + length;
        if (after == text.size() || isSpace(text[after]) || text[after] == u'>' || text[after] == u'/') return at;
    }
    return std::u16string_view::npos;
}

/// Reads the tag that starts at text[at] ("<" and a letter, or "</" and a letter) into tag; false when the text
/// ends before its ">".
inline bool readTag(std::u16string_view text, std::size_t at, ScannedTag& tag) {
    const std::size_t n = text.size();
    tag.begin = at;
    tag.endTag = text[at + 1] == u'/';
    tag.attributes.clear();
    std::size_t i = at + (tag.endTag ? 2 : 1);
    tag.nameBegin = i;
    while (i < n && !is(text[i], kEndsName)) ++i;
    tag.nameEnd = i;
    if (tag.endTag) {
        const std::size_t close = text.find(u'>', i);
        if (close == std::u16string_view::npos) return false;
        tag.end = close + 1;
        return true;
    }
    for (;;) {
        while (i < n && (isSpace(text[i]) || text[i] == u'/')) ++i;
        if (i == n) return false;
        if (text[i] == u'>') {
            tag.end = i + 1;
            return true;
        }
        ScannedAttribute attribute;
        attribute.nameBegin = i;
        ++i;  // a first "=" belongs to the name
        while (i < n && !is(text[i], kEndsAttributeName)) ++i;
        attribute.nameEnd = i;
        std::size_t j = i;
        while (j < n && isSpace(text[j])) ++j;
        if (j < n && text[j] == u'=') {
            ++j;
            while (j < n && isSpace(text[j])) ++j;
            if (j == n) return false;
            attribute.hasValue = true;
            if (text[j] == u'"' || text[j] == u'\'') {
                attribute.quote = text[j];
                const std::size_t close = text.find(attribute.quote, j + 1);
                if (close == std::u16string_view::npos) return false;
                attribute.valueBegin = j + 1;
                attribute.valueEnd = close;
                i = close + 1;
            } else {
                attribute.valueBegin = j;
                while (j < n && !is(text[j], kEndsValue)) ++j;
                attribute.valueEnd = j;
                i = j;
            }
        }
        tag.attributes.push_back(attribute);
    }
}

}  // namespace tagscan

template <class Visitor>
void scanMarkup(std::u16string_view text, Visitor& visitor) {
    using namespace tagscan;
    const std::size_t n = text.size();
    ScannedTag tag;
    std::size_t textBegin = 0;  // start of the text not yet handed over
    std::size_t at = 0;
    const auto flushText = [&](std::size_t end) {
        if (end > textBegin) visitor.text(textBegin, end);
    };
    while ((at = findOpen(text, at)) != std::u16string_view::npos) {
        if (at + 1 >= n) break;
        const char16_t next = text[at + 1];
        std::size_t end = std::u16string_view::npos;  // end of a comment, declaration or instruction
        if (next == u'!' && text.substr(at + 2, 2) == u"--") {
            const std::size_t close = text.find(u"-->", at + 4);
            if (close != std::u16string_view::npos) end = close + 3;
        } else if (next == u'!' || next == u'?') {
            const std::size_t close = text.find(u'>', at + 2);
            if (close != std::u16string_view::npos) end = close + 1;
        } else if (isLetter(next) || (next == u'/' && at + 2 < n && isLetter(text[at + 2]))) {
            if (!readTag(text, at, tag)) break;  // open to the end: text
            flushText(at);
            visitor.tag(static_cast<const ScannedTag&>(tag));
            at = textBegin = tag.end;
            if (!tag.endTag && hasTextContent(text, tag)) {
                const std::size_t close = findEndTag(text, at, tag.nameBegin, tag.nameEnd);
                at = close == std::u16string_view::npos ? n : close;
            }
            continue;
        } else {
            ++at;  // a lone "<"
            continue;
        }
        if (end == std::u16string_view::npos) break;  // open to the end: text
        flushText(at);
        visitor.markup(at, end);
        at = textBegin = end;
    }
    flushText(n);
}

}  // namespace engine
