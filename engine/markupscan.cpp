// markupscan.cpp - the light markup scan: text runs and tags with their attributes.
#include "engine/markupscan.h"

namespace engine {
namespace {

// Splits markup into text runs and tags in one forward pass and hands them to a visitor in
// document order, as positions into the caller's text, so nothing is decoded or copied. The scan
// loop jumps from one "<" to the next, decides from the unit or units after it what begins there,
// and passes real tags to the tag reader, which answers where scanning resumes. Comments,
// declarations and the contents of script and style are passed over without a call. Unclosed
// constructs run to the end of the text instead of failing.
bool isAsciiLetter(char16_t c) noexcept { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isMarkupSpace(char16_t c) noexcept {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isTagNameChar(char16_t c) noexcept {
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u':' || c == u'_' || c == u'.';
}

// Only A to Z change ("A" 65 becomes "a" 97); other letters, accented ones included, must match
// exactly.
char16_t asciiLower(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

/// Position of the first occurrence of lower (ASCII lower case) at or after from, ignoring ASCII case; npos.
std::size_t findNoCase(std::u16string_view text, std::u16string_view lower, std::size_t from) noexcept {
    // The size test also keeps the subtraction below from wrapping around; a from beyond last
    // skips the loop and gives npos.
    if (lower.empty() || text.size() < lower.size()) return std::u16string_view::npos;
    const std::size_t last = text.size() - lower.size();
    for (std::size_t i = from; i <= last; ++i) {
        if (asciiLower(text[i]) == lower[0] && equalsAsciiNoCase(text.substr(i, lower.size()), lower)) return i;
    }
    return std::u16string_view::npos;
}

/// Reads the tag whose "<" is at begin into tag; answers the position after it.
std::size_t readTag(std::u16string_view text, std::size_t begin, bool attributes, MarkupTag& tag) {
    // The caller guarantees a unit after "<", so text[begin + 1] can be read unchecked.
    const std::size_t size = text.size();
    tag.begin = begin;
    tag.attributes.clear();
    std::size_t i = begin + 1;
    tag.endTag = text[i] == u'/';
    if (tag.endTag) ++i;
    tag.nameBegin = i;
    while (i < size && isTagNameChar(text[i])) ++i;
    tag.nameEnd = i;
    while (i < size && text[i] != u'>') {
        const char16_t c = text[i];
        if (isMarkupSpace(c) || c == u'/') {
            ++i;
            continue;
        }
        MarkupAttribute attribute;
        attribute.nameBegin = i;
        // A quote or "=" where a name should start is taken as part of a name, so the scan always moves on.
        ++i;
        while (i < size && !isMarkupSpace(text[i]) && text[i] != u'=' && text[i] != u'>' && text[i] != u'/') ++i;
        attribute.nameEnd = i;
        // The look-ahead uses j so that i stays at the name's end when no "=" follows: in "checked
        // name=x" the first attribute has no value and the second is read on its own.
        std::size_t j = i;
        while (j < size && isMarkupSpace(text[j])) ++j;
        if (j < size && text[j] == u'=') {
            ++j;
            while (j < size && isMarkupSpace(text[j])) ++j;
            attribute.hasValue = true;
            if (j < size && (text[j] == u'"' || text[j] == u'\'')) {
                const char16_t quote = text[j];
                attribute.valueBegin = j + 1;
                // A ">" inside quotes belongs to the value. In <a href="x"> the value is 9 to 10
                // and i becomes 11, the ">". Without a closing quote, the value and the tag take
                // the rest of the text.
                const std::size_t close = text.find(quote, j + 1);
                attribute.valueEnd = close == std::u16string_view::npos ? size : close;
                i = close == std::u16string_view::npos ? size : close + 1;
            } else {
                // An unquoted value keeps its slashes (href=a/b), and "a=>" gives an empty value
                // with hasValue set.
                attribute.valueBegin = j;
                while (j < size && !isMarkupSpace(text[j]) && text[j] != u'>') ++j;
                attribute.valueEnd = j;
                i = j;
            }
        }
        // Attributes are parsed even when unwanted, because only that finds the ">" that really
        // ends the tag.
        if (attributes) tag.attributes.push_back(attribute);
    }
    tag.end = i < size ? i + 1 : size;
    return tag.end;
}

}  // namespace

MarkupVisitor::~MarkupVisitor() = default;

// Only name is folded, so lower must already be lower case: "SCRIPT" matches "script", but not the
// other way round.
bool equalsAsciiNoCase(std::u16string_view name, std::u16string_view lower) noexcept {
    if (name.size() != lower.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (asciiLower(name[i]) != lower[i]) return false;
    }
    return true;
}

void scanMarkup(std::u16string_view text, MarkupVisitor& visitor) {
    const std::size_t size = text.size();
    const bool attributes = visitor.wantsAttributes();
    // One object is refilled for each tag, so a visitor must copy what it needs after onTag
    // returns.
    MarkupTag tag;
    std::size_t textBegin = 0;
    std::size_t i = 0;
    const auto flushText = [&](std::size_t end) {
        if (end > textBegin) visitor.onText(textBegin, end);
    };
    while (i < size) {
        const std::size_t lt = text.find(u'<', i);
        // A "<" as the last unit stays in the final text run.
        if (lt == std::u16string_view::npos || lt + 1 >= size) break;
        const char16_t next = text[lt + 1];
        std::size_t after = 0;
        if (next == u'!' && text.substr(lt + 2, 2) == u"--") {
            const std::size_t close = text.find(u"-->", lt + 4);
            after = close == std::u16string_view::npos ? size : close + 3;
        } else if (next == u'!' || next == u'?') {
            const std::size_t close = text.find(u'>', lt + 2);
            after = close == std::u16string_view::npos ? size : close + 1;
        } else if (isAsciiLetter(next) || (next == u'/' && lt + 2 < size && isAsciiLetter(text[lt + 2]))) {
            flushText(lt);
            after = readTag(text, lt, attributes, tag);
            visitor.onTag(tag);
            textBegin = after;
            i = after;
            // The contents of script and style are neither text nor markup: they run to their end tag.
            const std::u16string_view name = text.substr(tag.nameBegin, tag.nameEnd - tag.nameBegin);
            const bool script = equalsAsciiNoCase(name, u"script");
            if (!tag.endTag && (script || equalsAsciiNoCase(name, u"style"))) {
                // Scanning resumes at the end tag itself, so the next turn reports it: in
                // <script>a<b</script> it goes from 8 to 11.
                const std::size_t close = findNoCase(text, script ? u"</script" : u"</style", after);
                i = textBegin = close == std::u16string_view::npos ? size : close;
            }
            continue;
        } else {
            i = lt + 1;  // a "<" that starts no markup is text
            continue;
        }
        // Reached only for comments and declarations, which split the text: "a<!--x-->b" gives the
        // runs 0 to 1 and 9 to 10.
        flushText(lt);
        textBegin = i = after;
    }
    flushText(size);
}

}  // namespace engine
