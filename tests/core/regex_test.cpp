// regex_test.cpp - the shared compiled patterns: replace-all with its count over valid text and text with lone
// surrogates, the match walk with Perl's empty-match rule, and the group checks the editor's substitution uses.
#include "core/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

struct ReplaceCase {
    const char16_t* text;
    const char16_t* pattern;
    std::int32_t flags;
    const char16_t* replacement;
    const char16_t* result;
    std::size_t count;
};

const ReplaceCase kReplace[] = {
    {u"abc", u"x*", 0, u"-", u"-a-b-c-", 4},
    {u"a\r\nb", u"$", Regex::kMultiline, u"!", u"a!\r\nb!", 2},
    {u"\U0001F600\U0001F600", u".", 0, u"[$0]", u"[\U0001F600][\U0001F600]", 2},
    {u"ABC", u"b", Regex::kCaseless, u"\\0\\0", u"ABBC", 1},
    // Lone surrogates: runs of valid text are matched on their own; nothing matches at or right before one.
    {u"a\xD800" u"b", u"x*", 0, u"-", u"-a\xD800-b-", 3},
    {u"\xDC00" u"ab\xD800", u"^ab$", 0, u"X", u"\xDC00" u"ab\xD800", 0},
    {u"\xDC00" u"ab\xD800", u"ab", 0, u"X", u"\xDC00X\xD800", 1},
    {u"a\xDC00" u"b", u"a.b", Regex::kDotAll, u"X", u"a\xDC00" u"b", 0},
    {u"", u"", 0, u"e", u"e", 1},
};

TEST(Regex, ReplaceAllCountsAndReplacesEveryMatch) {
    for (const ReplaceCase& c : kReplace) {
        SCOPED_TRACE(narrow(c.text) + " / " + narrow(c.pattern));
        Regex regex(c.pattern, c.flags);
        const RegexReplacement replacement(c.replacement, [&](std::u16string_view name) {
            return regex.groupNumber(name);
        });
        std::u16string out;
        EXPECT_EQ(regex.replaceAll(c.text, replacement, out), c.count);
        EXPECT_EQ(out, c.result);
    }
}

TEST(Regex, NextWalksMatchesFromAnyOffsetWithTheirGroups) {
    Regex regex(u"(\\d)(x)?", 0);
    const std::u16string text = u"\U0001F600 1 2x";
    const RegexSubject subject(text);
    RegexMatch match;
    // From inside the pair the search starts behind it.
    ASSERT_TRUE(regex.next(subject, 1, false, match));
    EXPECT_EQ(match.start, 3u);
    EXPECT_EQ(regex.groupPairs(), 2u);
    ASSERT_TRUE(regex.next(subject, match.end, false, match));
    EXPECT_EQ(match.start, 5u);
    ASSERT_EQ(regex.groupPairs(), 3u);
    EXPECT_EQ(regex.groups()[4], 6u);
    EXPECT_FALSE(regex.next(subject, match.end, false, match));
    EXPECT_FALSE(regex.next(subject, text.size() + 5, false, match));
}

TEST(Regex, GroupChecksOfTheReplacement) {
    Regex regex(u"(?<y>\\d+)-(\\d+)", 0);
    EXPECT_EQ(regex.captureCount(), 2u);
    const auto number = [&](std::u16string_view name) { return regex.groupNumber(name); };
    EXPECT_FALSE(RegexReplacement(u"$2/\\1\\0 \\g<y>", number).refersBeyond(2));
    EXPECT_TRUE(RegexReplacement(u"$3", number).refersBeyond(2));
    EXPECT_TRUE(RegexReplacement(u"\\g<nope>", number).refersBeyond(2));
    EXPECT_TRUE(RegexReplacement(u"$99999999999", number).refersBeyond(2));
    EXPECT_FALSE(RegexReplacement(u"$$ \\$", number).refersBeyond(0));
}

TEST(Regex, RunawayPatternsStopAtTheLimitOnLongText) {
    Regex regex(u"(a|aa)+$", 0);
    const std::u16string text = std::u16string(40, u'a') + u"b";
    std::u16string out;
    EXPECT_THROW(regex.replaceAll(text, RegexReplacement(u"", [](std::u16string_view) { return -1; }), out),
                 ERegularExpressionError);
}

}  // namespace
