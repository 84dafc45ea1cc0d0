// escapes_test.cpp - tests of backslash escapes, JSON string literals, percent escapes and script links.
#include "core/escapes.h"

#include "core/char16.h"
#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <string>

// Tests four small readers of escaped text: the letter after a backslash, a JSON string literal, a
// percent escape and the quoted address in a script link. They report failure through the result
// and fill their outputs even then, so the cases start the outputs with stale values to catch a
// missing write. The readers that take a target string also clear it before use.
TEST(Escapes, EscapedCharLetters) {
    struct Case {
        char16_t letter, full, single;
    };
    // A 0 means that the letter is no known escape. Inside single quotes just the quote and the
    // backslash are escapes. The slash gives 0 here, although readJsonString accepts it after a
    // backslash.
    constexpr Case kCases[] = {
        {u'"', u'"', 0}, {u'\'', u'\'', u'\''}, {u'\\', u'\\', u'\\'}, {u'a', 7, 0},  {u'b', 8, 0},
        {u'f', 12, 0},   {u'n', 10, 0},         {u'r', 13, 0},         {u't', 9, 0},  {u'v', 0, 0},
        {u'/', 0, 0},    {u'N', 0, 0},          {0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.letter));
        EXPECT_EQ(getEscapedChar(c.letter), c.full);
        EXPECT_EQ(getEscapedCharSingleQuoted(c.letter), c.single);
    }
}

TEST(ReadJsonString, LiteralsEscapesAndFailures) {
    struct Case {
        const char16_t* text;
        bool withTarget;
        int result;
        const char16_t* value;  // target afterwards
        int endOffset;          // -1: end is null
        int status;
    };
    // On success the end lies one past the closing quote: in the first row that quote is at offset
    // 16, so the end is 17. On failure it marks the trouble spot, and the target keeps what was
    // read before it. Text without an opening quote gives a null end and status 0, so the status
    // alone does not mean success.
    constexpr Case kCases[] = {
        {u" \t\"a\\u0041\\n\\/\\\"\" rest", true, 1, u"aA\n/\"", 17, 0},
        {u"\"\\u00411\\u0000z\"", true, 1, u"A1z", 16, 0},  // digits after four are text; \u0000 adds nothing
        {u"\"\\b\\f\\r\\t\\\\\"", true, 1, u"\b\f\r\t\\", 12, 0},
        {u"\"\"", true, 1, u"", 2, 0},
        {u"\"abc", true, 0, u"abc", 4, kJsonStatusBadText},          // the end came first
        {u"\"a\x01\"", true, 0, u"a", 2, kJsonStatusBadText},         // raw control character
        {u"\"a\u0085\"", true, 0, u"a", 2, kJsonStatusBadText},       // C1 control character
        {u"\"a\\u00G1\"", true, 0, u"a", 2, kJsonStatusBadEscape},    // end at the backslash
        {u"\"\\u12", true, 0, u"", 1, kJsonStatusBadEscape},
        {u"\"\\x\"", true, 1, u"\\x", 4, 0},                          // with a target: the backslash is copied
        {u"\"\\x\"", false, 0, nullptr, 1, kJsonStatusBadEscape},     // without one: fails as a bad \u
        {u"\"a\\", true, 0, u"a\\", 3, kJsonStatusBadText},
        {u"abc", true, 0, u"", -1, 0},
        {u"", true, 0, u"", -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text));
        StrStoreW target(u"old");
        // Starts at the text and not at null, so that a null end must come from the call.
        const char16_t* end = c.text;
        int status = -1;
        // Passing no target is stricter: an unknown escape such as "\x" then fails, where with a
        // target both characters are copied.
        EXPECT_EQ(readJsonString(c.withTarget ? &target : nullptr, c.text, &end, &status), c.result);
        if (c.withTarget) {
            EXPECT_EQ(target.toU16String(), c.value);
        }
        EXPECT_EQ(end, c.endOffset < 0 ? nullptr : c.text + c.endOffset);
        EXPECT_EQ(status, c.status);
    }
    const char16_t* end = u"x";
    int status = -1;
    // Null text must still reset both outputs, which hold stale values here.
    EXPECT_EQ(readJsonString(nullptr, nullptr, &end, &status), 0);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readJsonString(nullptr, u"\"ok\"", nullptr, nullptr), 1);
}

TEST(DecodePercentEscape, PlusAndTwoHexDigits) {
    struct Case {
        const char16_t* text;
        int value, length;
    };
    // The length counts the units after the first one, so a caller steps over length + 1: one for
    // "+", three for "%41". Since "+" also has length 0, the value decides whether something was
    // decoded, and "%00" reads the same as a failure.
    constexpr Case kCases[] = {
        {u"+", u' ', 0},   {u"%41x", 0x41, 2}, {u"%4a", 0x4A, 2}, {u"%fF", 0xFF, 2}, {u"%4", 0, 0},
        {u"%zz", 0, 0},    {u"%g1", 0, 0},     {u"%00", 0, 0},    {u"%", 0, 0},      {u"A", 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text));
        int length = -1;
        EXPECT_EQ(decodePercentEscape(c.text, &length), c.value);
        EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(decodePercentEscape(nullptr, nullptr), 0);
}

TEST(GetUrlFromScriptLink, OpenWindowAndLinkPageForms) {
    struct Case {
        const char16_t* text;
        flags_t flags;
        const char16_t* url;  // null: no such form
    };
    // The URL is the first quoted piece after the bracket and ends at the same kind of quote that
    // opened it, so "u'v" keeps its apostrophe. An empty pair of quotes is a match with an empty
    // URL, unlike a missing form. With flags 0 no function name is required.
    constexpr Case kCases[] = {
        {u"  JavaScript:openWindow('http://a/b.htm', \"x\")", kScriptLinkOpenWindow, u"http://a/b.htm"},
        {u"javascript:w=OPENWINDOW (\"u'v\")", kScriptLinkOpenWindow, u"u'v"},
        {u"javascript:void(0)", kScriptLinkOpenWindow, nullptr},
        {u"x javascript:openwindow('a')", kScriptLinkOpenWindow, nullptr},
        {u"linkPage(\"p.htm\")", kScriptLinkLinkPage, u"p.htm"},
        {u"\tLINKPAGE( 1, '' )", kScriptLinkLinkPage, u""},
        {u"x linkpage('a')", kScriptLinkLinkPage, nullptr},
        {u"linkpage('abc", kScriptLinkLinkPage, nullptr},
        {u"linkpage(abc)", kScriptLinkLinkPage, nullptr},
        {u"linkpage 'a'", kScriptLinkLinkPage, nullptr},
        {u"linkpage('a')", kScriptLinkOpenWindow | kScriptLinkLinkPage, nullptr},  // 0x1 wins
        {u"f('a')", 0, u"a"},
        {nullptr, kScriptLinkLinkPage, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text));
        StrStoreW target(u"old");
        StrStoreW* result = getUrlFromScriptLink(c.text, target, c.flags);
        // The returned pointer separates a match with an empty URL from no match, since the target
        // is empty in both cases.
        EXPECT_EQ(result, c.url ? &target : nullptr);
        EXPECT_EQ(target.toU16String(), c.url ? c.url : u"");
    }
}

TEST(GetUrlFromScriptLink, TextMayBeTheTargetsOwn) {
    StrStoreW s(u"linkpage('inner.htm')");
    // The text lies in the target's own buffer, so the URL must be taken out before the target is
    // cleared or its buffer replaced.
    EXPECT_EQ(getUrlFromScriptLink(s.c_str(), s, kScriptLinkLinkPage), &s);
    EXPECT_EQ(s.toU16String(), u"inner.htm");
}
