// robotscheck.cpp - the line check of a robots.txt file.
#include "engine/robotscheck.h"

#include "core/char16.h"
#include "engine/messageids.h"

#include <array>
#include <cstddef>
#include <string>

namespace engine {
namespace {

// Splits a robots.txt text into lines and reports each mistake at its offset in the whole text.
// checkRobotsTxt walks the lines and hands each to checkLine with its start offset, so positions
// found within a line can be turned into text positions. The one state carried between lines is
// inGroup, which a User-agent line sets and nothing resets. A false from checkLine means the
// messages are full and ends the walk. Field names are compared without regard to ASCII case, so
// this table is in lower case only by convention.
constexpr std::array<std::u16string_view, 6> kKnownFields = {u"user-agent", u"allow",       u"disallow",
                                                             u"sitemap",    u"crawl-delay", u"host"};

bool isSpace(char16_t c) { return c == u' ' || c == u'\t'; }

/// [begin, end) of line without the blanks around it.
void trim(std::u16string_view line, std::size_t& begin, std::size_t& end) {
    while (begin < end && isSpace(line[begin])) ++begin;
    while (end > begin && isSpace(line[end - 1])) --end;
}

bool isKnownField(std::u16string_view field) {
    for (const std::u16string_view known : kKnownFields)
        if (asciiEqualNoCase(field, known)) return true;
    return false;
}

/// A scheme (a letter, then letters, digits, "+", "-" or "."), "://" and a host.
bool isAbsoluteUrl(std::u16string_view value) {
    if (value.empty() || !isAsciiLetter(value[0])) return false;
    std::size_t i = 1;
    while (i < value.size() && (isAsciiAlnum(value[i]) || value[i] == u'+' || value[i] == u'-' || value[i] == u'.'))
        ++i;
    return value.substr(i).starts_with(u"://") && value.size() > i + 3 && value[i + 3] != u'/';
}

/// Digits with at most one decimal point among or after them.
bool isDecimalNumber(std::u16string_view value) {
    bool digits = false, point = false;
    for (const char16_t c : value) {
        if (isAsciiDigit(c)) {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Requiring a digit rejects an empty value and a lone "."; "5.", ".5" and "1.5" pass, while
    // "1.2.3" has already failed at its second point.
    return digits;
}

/// Checks one line, [start, start + line.size()) of the text. False once the messages are full.
bool checkLine(std::u16string_view line, std::size_t start, bool& inGroup, SyntaxMessages& messages) {
    // The comment is cut off before the colon is looked for, so a colon inside a comment never
    // makes a field.
    std::size_t end = line.find(u'#');
    if (end == std::u16string_view::npos) end = line.size();
    std::size_t begin = 0;
    trim(line, begin, end);
    if (begin == end) return true;
    // The substring starts at 0, not at begin, so that colon stays an index into line.
    const std::size_t colon = line.substr(0, end).find(u':', begin);
    if (colon == std::u16string_view::npos) {
        static const std::int32_t kNotAField = messageIdForKey("ROBOTS_NOT_A_FIELD");
        return messages.add(ZOLENGINE_MESSAGE_ERROR, kNotAField, start + begin, end - begin,
                            u"Not a \"field: value\" line: \"" + quotedExcerpt(line.substr(begin, end - begin)) +
                                u"\"");
    }
    // In "  Allow : /x # y" the colon is at 8, the field becomes [2, 7) and the value [10, 12).
    // With start 100 they are reported at 102 and 110.
    std::size_t fieldEnd = colon;
    std::size_t fieldBegin = begin;
    trim(line, fieldBegin, fieldEnd);
    std::size_t valueBegin = colon + 1;
    std::size_t valueEnd = end;
    trim(line, valueBegin, valueEnd);
    const std::u16string_view field = line.substr(fieldBegin, fieldEnd - fieldBegin);
    const std::u16string_view value = line.substr(valueBegin, valueEnd - valueBegin);
    const std::size_t fieldAt = start + fieldBegin;
    const std::size_t valueAt = start + valueBegin;

    if (!isKnownField(field)) {
        static const std::int32_t kUnknownField = messageIdForKey("ROBOTS_UNKNOWN_FIELD");
        return messages.add(ZOLENGINE_MESSAGE_WARNING, kUnknownField, fieldAt, field.size(),
                            u"Unknown field \"" + quotedExcerpt(field) + u"\": crawlers skip this line");
    }
    if (asciiEqualNoCase(field, u"user-agent")) {
        inGroup = true;
        return true;
    }
    const bool rule = asciiEqualNoCase(field, u"allow") || asciiEqualNoCase(field, u"disallow") ||
                      asciiEqualNoCase(field, u"crawl-delay");
    // A misplaced rule doesn't end the checks: a Crawl-delay before any User-agent line can also
    // be reported for its value below.
    if (rule && !inGroup) {
        static const std::int32_t kRuleBeforeAgent = messageIdForKey("ROBOTS_RULE_BEFORE_USER_AGENT");
        if (!messages.add(ZOLENGINE_MESSAGE_ERROR, kRuleBeforeAgent, fieldAt, field.size(),
                          u"\"" + std::u16string(field) + u"\" before any \"User-agent\" line applies to no crawler"))
            return false;
    }
    if (asciiEqualNoCase(field, u"sitemap") && !isAbsoluteUrl(value)) {
        static const std::int32_t kSitemapNotAbsolute = messageIdForKey("ROBOTS_SITEMAP_NOT_ABSOLUTE");
        // An empty value has no characters to mark, so the message then covers the field name
        // instead.
        return messages.add(ZOLENGINE_MESSAGE_ERROR, kSitemapNotAbsolute, value.empty() ? fieldAt : valueAt,
                            value.empty() ? field.size() : value.size(),
                            u"The sitemap address is not an absolute URL: \"" + quotedExcerpt(value) + u"\"");
    }
    if (asciiEqualNoCase(field, u"crawl-delay") && !isDecimalNumber(value)) {
        static const std::int32_t kDelayNotANumber = messageIdForKey("ROBOTS_CRAWL_DELAY_NOT_A_NUMBER");
        return messages.add(ZOLENGINE_MESSAGE_ERROR, kDelayNotANumber, value.empty() ? fieldAt : valueAt,
                            value.empty() ? field.size() : value.size(),
                            u"The crawl delay is not a number of seconds: \"" + quotedExcerpt(value) + u"\"");
    }
    return true;
}

}  // namespace

void checkRobotsTxt(std::u16string_view text, SyntaxMessages& messages) {
    bool inGroup = false;
    // A byte-order mark is no part of the first field.
    std::size_t start = !text.empty() && text.front() == u'\uFEFF' ? 1 : 0;
    // Equality is allowed because a text ending in a line break leaves start at text.size();
    // substr is still valid there and gives an empty last line.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        if (!checkLine(text.substr(start, end - start), start, inGroup, messages)) return;
        if (end == text.size()) return;
        // CR LF counts as one break: in "a\r\nb" end is 1 and the next line starts at 3. A lone CR
        // or LF advances by one.
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
}

void useRobotsMessageKind(SyntaxMessages& messages) {
    // Must be called before checkRobotsTxt adds its messages, as runSyntaxCheck does, since the
    // kind applies to those that follow.
    messages.setKind(0, u"robots.txt", messageIdForKey("ROBOTS_TOO_MANY_MESSAGES"));
}

}  // namespace engine
