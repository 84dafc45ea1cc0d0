// regex_test.cpp - the shared compiled patterns: replace-all with its count over valid text and text with lone
// surrogates, the match walk with Perl's empty-match rule, and the group checks the editor's substitution uses.
#include "core/regex.h"
#include "core/regexpace.h"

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

// Counts the start positions it is asked about and stops the search at the stopAt-th.
struct CountingPace final : RegexPace {
    std::size_t asked = 0;
    std::size_t stopAt = SIZE_MAX;
    bool goOn() noexcept override { return ++asked < stopAt; }
};

TEST(Regex, APacedPatternAsksItsPaceAtEveryStartAndStopsWhenTold) {
    // Runs of "x" without the "y" the pattern needs after them: every start position of a run is tried.
    std::u16string text;
    for (int i = 0; i < 50; ++i) text += u"xxxx ";
    text += u"xxy";
    const RegexSubject subject(text);
    RegexMatch match;
    for (const char16_t* pattern : {u"(x+x+)+y", u"(*UTF)(*LIMIT_MATCH=100000)(x+x+)+y"}) {
        SCOPED_TRACE(narrow(pattern));
        Regex paced(pattern, kRegexPaced);
        CountingPace counting;
        {
            const RegexPaceScope scope(&counting);
            ASSERT_TRUE(paced.next(subject, 0, false, match));
        }
        EXPECT_EQ(match.start, text.size() - 3);
        EXPECT_GE(counting.asked, 200u);   // each "x" a start of its own
        CountingPace stopping;
        stopping.stopAt = 20;
        {
            const RegexPaceScope scope(&stopping);
            EXPECT_THROW(paced.next(subject, 0, false, match), ERegexStopped);
        }
        EXPECT_EQ(stopping.asked, 20u);
        // Out of the scope nothing is asked.
        ASSERT_TRUE(paced.next(subject, 0, false, match));
        EXPECT_EQ(stopping.asked, 20u);
    }
    // Unpaced patterns are asked once for each run of the library.
    Regex plain(u"(x+x+)+y", 0);
    CountingPace counting;
    const RegexPaceScope scope(&counting);
    ASSERT_TRUE(plain.next(subject, 0, false, match));
    EXPECT_EQ(counting.asked, 1u);
}

TEST(Regex, PacingKeepsTheMatchesGroupsAndErrorsOfThePattern) {
    CountingPace pace;
    const RegexPaceScope scope(&pace);
    for (const char16_t* pattern : {u"(?<y>\\d+)-(\\d+)", u"a|(b)", u"^x"}) {
        SCOPED_TRACE(narrow(pattern));
        Regex plain(pattern, Regex::kMultiline);
        Regex paced(pattern, Regex::kMultiline | kRegexPaced);
        EXPECT_EQ(paced.captureCount(), plain.captureCount());
        const std::u16string text = u"b 12-34\nx a";
        const RegexSubject subject(text);
        RegexMatch a, b;
        std::size_t from = 0;
        for (;;) {
            const bool found = plain.next(subject, from, false, a);
            ASSERT_EQ(paced.next(subject, from, false, b), found);
            if (!found) break;
            EXPECT_EQ(a.start, b.start);
            EXPECT_EQ(a.end, b.end);
            from = a.end + (a.end == a.start);
        }
    }
    // A compile error names the offset in the pattern as written.
    try {
        Regex bad(u"ab(", kRegexPaced);
        FAIL();
    } catch (const ERegularExpressionError& e) {
        EXPECT_NE(e.message().find(u"offset 3"), std::u16string::npos) << narrow(e.message());
    }
}

}  // namespace
