// strstorew_text_test.cpp - tests of the wide string's search, comparison, case, replacing, trimming, words
// and parts.
#include "core/strstorew.h"

#include "core/kxalloc.h"
#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// The empty string ends the table, as only a pointer to the first entry is passed on and no count.
constexpr const char16_t* kSwitches[] = {u"inifile", u"msgwindow", u""};

}  // namespace

// ---- search ----------------------------------------------------------------------------------------------

TEST(StrStoreW, CharacterAndTextSearch) {
    const StrStoreW s(u"abcABCabc");
    EXPECT_EQ(s.findLastChar(u'a'), 6);
    EXPECT_EQ(s.findLastChar(u'z'), -1);
    EXPECT_EQ(StrStoreW().findLastChar(u'a'), -1);
    EXPECT_TRUE(s.containsChar(u'B'));
    // The terminating zero is not part of the text and is not found.
    EXPECT_FALSE(s.containsChar(u'\0'));

    // Flag 4 ignores case and flag 2 returns the last hit. In abcABCabc the pattern ABC is found
    // at 3, with flag 6 at 6, and with flag 2 alone not at all, so the expected value there is -1
    // for the row that gives a different spelling at the end only.
    struct Case { const char16_t* pattern; flags_t flags; int result; };
    const Case cases[] = {
        {u"ABC", 0, 3}, {u"abc", 4, 0}, {u"ABC", 2, -1}, {u"ABC", 6, 6}, {u"abc", 2, 6},
        {u"abcABCabcX", 6, -1}, {nullptr, 0, -1}, {u"", 0, 0}, {u"", 2, 9}, {u"<!DOCTYPE html", 4, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.findText(cases[i].pattern, cases[i].flags), cases[i].result);
    }
    EXPECT_EQ(StrStoreW(u"x <!doctype HTML>").findText(u"<!DOCTYPE html", 4), 2);
}

TEST(StrStoreW, FindInCommaList) {
    // The string itself is the item, and the result is the character index in the list, not the
    // number of the item: htm in "html,htm" gives 5. An item has to fill the space between two
    // commas, so html is passed over.
    struct Case { const char16_t* item; const char16_t* list; flags_t flags; int result; };
    const Case cases[] = {
        {u"b", u"a, b,c", 1, -1},   // " b" is no item
        {u"b", u"a,B,c", 1, 2},
        {u"A", u"a,B,c", 1, 0},
        {u"c", u"a,B,c", 1, 4},
        {u"htm", u"html,htm", 1, 5},
        {u"b", u"a,B,c", 0, -1},    // flag 1 is required
        {u"", u"a,,b", 1, -1},
        {u"b", nullptr, 1, -1},
        {u"a,b", u"x,A,B", 1, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StrStoreW(cases[i].item).findInCommaList(cases[i].list, cases[i].flags), cases[i].result);
    }
}

// ---- comparison and matching -----------------------------------------------------------------------------

TEST(StrStoreW, ComparisonsIgnoringCase) {
    const StrStoreW s(u"C:\\Dir\\Ärger.HTM");
    // Letters outside ASCII are folded too, so Ä equals ä.
    EXPECT_EQ(s.equalsNoCase(u"c:\\dir\\ärger.htm"), 1);
    EXPECT_EQ(s.equalsNoCase(u"c:\\dir\\ärger.htm "), 0);
    // Null equals no string, not even an empty one, whereas u"" equals an empty string.
    EXPECT_EQ(s.equalsNoCase(nullptr), 0);
    EXPECT_EQ(StrStoreW().equalsNoCase(u""), 1);

    EXPECT_TRUE(s.equalsStringNoCase(StrStoreW(u"C:\\DIR\\ÄRGER.htm")));
    EXPECT_FALSE(s.equalsStringNoCase(StrStoreW(u"C:\\DIR\\ÄRGER.ht")));
    // The lengths count: a zero inside the strings does not end the comparison early.
    const StrStoreW zeroB(std::u16string_view(u"a\0b", 3));
    EXPECT_FALSE(zeroB.equalsStringNoCase(StrStoreW(std::u16string_view(u"a\0c", 3))));
    EXPECT_TRUE(zeroB.equalsStringNoCase(StrStoreW(std::u16string_view(u"A\0B", 3))));

    constexpr const char16_t* kBinary[] = {u"exe", u"PNG", u""};
    EXPECT_TRUE(StrStoreW(u"png").isInTableNoCase(kBinary));
    // The empty entry ends the table, so an empty string can never be found in it.
    EXPECT_FALSE(StrStoreW(u"").isInTableNoCase(kBinary));
    EXPECT_FALSE(StrStoreW(u"png").isInTableNoCase(nullptr));

    EXPECT_TRUE(s.endsWith(u".HTM"));
    EXPECT_FALSE(s.endsWith(u".htm"));
    EXPECT_TRUE(s.endsWithNoCase(u"ÄRGER.htm"));
    // Every text ends with the empty text, but null is refused.
    EXPECT_TRUE(s.endsWith(u""));
    EXPECT_FALSE(s.endsWith(nullptr));
    // The ending is longer than the text; comparing from the end would start before the first
    // character.
    EXPECT_FALSE(StrStoreW(u"tm").endsWithNoCase(u".htm"));
}

TEST(StrStoreW, MatchesPattern) {
    // Without a star the pattern may stand anywhere in the text, so flag 2 is needed to ask for
    // the whole text. Flag 1 makes the comparison case-sensitive. A null pattern behaves like an
    // empty one and matches only an empty text.
    struct Case { const char16_t* text; const char16_t* pattern; flags_t flags; bool result; };
    // A star has a meaning only as the first or last character. For *ab the end of the text is
    // compared and not the first hit, so abxab matches although ab also stands at its start.
    const Case cases[] = {
        {u"abcab", u"ab*", 0, true},   // begins with ab
        {u"xab", u"*ab", 0, true},
        {u"abx", u"*ab", 0, false},
        {u"abxab", u"*ab", 0, true},
        {u"abc", u"*b*", 0, true},
        {u"", u"", 0, true},
        {u"a", u"", 0, false},
        {u"", nullptr, 0, true},
        {u"a", nullptr, 0, false},
        {u"anything", u"*", 0, true},
        {u"", u"*", 0, true},
        {u"anything", u"**", 0, true},
        {u"xaby", u"AB", 0, true},
        {u"xaby", u"AB", 1, false},
        {u"abc", u"abc", 2, true},
        {u"ABC", u"abc", 2, true},
        {u"ABC", u"abc", 3, false},
        {u"xabc", u"abc", 2, false},
        {u"XAB", u"*ab", 1, false},
        {u"ABX", u"ab*", 0, true},
        {u"a*b", u"**b", 0, true},   // the inner text "*b" is plain text
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StrStoreW(cases[i].text).matchesPattern(cases[i].pattern, cases[i].flags), cases[i].result);
    }
}

TEST(StrStoreW, SwapCase) {
    StrStoreW s(u"aBc 1 Éé");
    // The result counts the changed letters: a, B, c, É and é. The digit and the spaces are left
    // out.
    EXPECT_EQ(s.swapCase(), 5);
    EXPECT_EQ(text(s), u"AbC 1 éÉ");
}

// ---- replacing -------------------------------------------------------------------------------------------

TEST(StrStoreW, ReplaceCharAndAll) {
    StrStoreW s(u"a.b.c");
    EXPECT_EQ(s.replaceChar(u'.', u'/'), 2);
    EXPECT_EQ(text(s), u"a/b/c");
    // Searching for zero finds nothing, so the terminator cannot be overwritten.
    EXPECT_EQ(s.replaceChar(u'\0', u'x'), 0);

    // The count is the number of hits. A null replacement deletes them, and an empty or null
    // search text finds none.
    struct Case { const char16_t* text; const char16_t* search; const char16_t* by; int count; const char16_t* result; };
    const Case cases[] = {
        {u"aaaa", u"aa", u"b", 2, u"bb"},            // no overlaps
        {u"aaa", u"aa", u"aaa", 1, u"aaaa"},         // the search goes on after the replaced text
        {u"a\r\nb\r\n", u"\r\n", u"\n", 2, u"a\nb\n"},
        {u"abc", u"B", u"x", 0, u"abc"},             // case-sensitive
        {u"abc", u"b", nullptr, 1, u"ac"},
        {u"abc", u"", u"x", 0, u"abc"},
        {u"abc", nullptr, u"x", 0, u"abc"},
        {u"", u"a", u"x", 0, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW t(cases[i].text);
        EXPECT_EQ(t.replaceAll(cases[i].search, cases[i].by), cases[i].count);
        EXPECT_EQ(text(t), cases[i].result);
        expectInvariant(t);
    }
}

TEST(StrStoreW, ReplaceStringCaseAndFirstOnly) {
    struct Case { bool caseSensitive; bool firstOnly; int count; const char16_t* result; };
    const Case cases[] = {
        {false, false, 3, u"x-x-x"},
        {false, true, 1, u"x-Ab-AB"},
        {true, false, 1, u"ab-x-AB"},
        {true, true, 1, u"ab-x-AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caseSensitive << c.firstOnly);
        StrStoreW t(u"ab-Ab-AB");
        // The spelling aB stands nowhere in ab-Ab-AB, so the three hits without case sensitivity
        // can only come from folding. Ab stands there exactly once, which is why both
        // case-sensitive rows give the same result.
        EXPECT_EQ(t.replaceString(c.caseSensitive ? u"Ab" : u"aB", u"x", c.caseSensitive, c.firstOnly), c.count);
        EXPECT_EQ(text(t), c.result);
    }
    StrStoreW e(u"École école");
    EXPECT_EQ(e.replaceString(u"ÉCOLE", u"x", false, false), 2);
    EXPECT_EQ(text(e), u"x x");
}

TEST(StrStoreW, ReplaceLeavesTheStringAloneWithoutHits) {
    StrStoreW s(u"abc");
    // With no hit the string must keep its very block, so pointers into it remain valid.
    const char16_t* before = s.buffer;
    EXPECT_EQ(s.replaceString(u"x", u"yy", false, false), 0);
    EXPECT_EQ(s.replaceAll(u"x", u"yy"), 0);
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(s.capacity, 32u);
}

TEST(StrStoreW, ReplaceGrowsInOnePassAndReadsItsOwnBuffer) {
    // Many hits with a longer replacement: the result is built growing, never once per hit.
    std::u16string expected;
    StrStoreW s;
    for (int i = 0; i < 20000; ++i) {
        s.append(u"a-");
        expected += u"<aaa>-";
    }
    // The result is 20000 * 6 = 120000 characters, so moving the rest of the text for each hit
    // would be slow.
    EXPECT_EQ(s.replaceAll(u"a", u"<aaa>"), 20000);
    EXPECT_EQ(text(s), expected);
    expectInvariant(s);

    // Hits only near the end: growth projected from the start falls short and grows again.
    const std::u16string late = std::u16string(10000, u'x') + std::u16string(5000, u'a');
    StrStoreW t(std::u16string_view{late});
    // 10,000 characters pass without a hit and the following 5,000 each become five, so the result
    // has 35,000.
    EXPECT_EQ(t.replaceString(u"A", u"<aaa>", /*caseSensitive=*/false, /*firstOnly=*/false), 5000);
    std::u16string lateExpected = std::u16string(10000, u'x');
    for (int i = 0; i < 5000; ++i) lateExpected += u"<aaa>";
    EXPECT_EQ(text(t), lateExpected);
    expectInvariant(t);

    // Hits only near the start: the projected room that was not needed is given back.
    const std::u16string early = std::u16string(100, u'x') + std::u16string(200, u'a') + std::u16string(9000, u'x');
    StrStoreW e(std::u16string_view{early});
    // The 200 hits lie within the first 300 characters, so a projection from there asks for far
    // too much. The real length is 100 + 200 * 10 + 9000 = 11100.
    EXPECT_EQ(e.replaceAll(u"a", u"aaaaaaaaaa"), 200);
    EXPECT_EQ(e.length, 11100u);
    // The spare room may be a quarter of the length plus a fixed part, here up to 11100 + 2775 +
    // 1025 = 14900.
    EXPECT_LE(e.capacity, e.length + e.length / 4 + 1025);
    expectInvariant(e);

    // Search and replacement may lie in the string's own buffer.
    StrStoreW own(u"xyxy");
    // Both arguments point into the text being replaced, so the result has to be built elsewhere
    // and the old block kept until the last hit is written.
    EXPECT_EQ(own.replaceAll(own.buffer + 2, own.buffer), 2);   // "xy" by "xyxy"
    EXPECT_EQ(text(own), u"xyxyxyxy");
}

TEST(StrStoreW, ReplaceStringFromAndLast) {
    const StrStoreW search(u"ab");
    const StrStoreW by(u"X");
    // start is the first index at which a hit may begin. The hits lie at 0, 3 and 6, so 1 and 3
    // both leave two of them, and 4 leaves the last.
    struct Case { int start; bool firstOnly; bool caseSensitive; int count; const char16_t* result; };
    const Case cases[] = {
        {0, false, false, 3, u"X-X-X"},
        {1, false, false, 2, u"ab-X-X"},
        {3, false, false, 2, u"ab-X-X"},
        {4, true, false, 1, u"ab-AB-X"},
        {1, false, true, 1, u"ab-AB-X"},
        {8, false, false, 0, u"ab-AB-ab"},   // at the length
        {50, false, false, 0, u"ab-AB-ab"},
        {-4, false, false, 3, u"X-X-X"},     // a negative start is the start
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(u"ab-AB-ab");
        EXPECT_EQ(s.replaceStringFrom(search, by, cases[i].caseSensitive, cases[i].start, cases[i].firstOnly),
                  cases[i].count);
        EXPECT_EQ(text(s), cases[i].result);
    }

    StrStoreW s(u"a.HTM.htm");
    // Case is ignored: the last hit is .htm at index 5, not the exact .HTM at index 1.
    EXPECT_EQ(s.replaceLast(u".HTM", u".html"), 1);
    EXPECT_EQ(text(s), u"a.HTM.html");
    EXPECT_EQ(s.replaceLast(u".x", u"y"), 0);
    // -1 marks a search text that is empty or null; 0 means that a valid one was not found.
    EXPECT_EQ(s.replaceLast(u"", u"y"), -1);
    EXPECT_EQ(s.replaceLast(nullptr, u"y"), -1);
    // A null replacement deletes the hit.
    EXPECT_EQ(s.replaceLast(u"a.", nullptr), 1);
    EXPECT_EQ(text(s), u"HTM.html");
    StrStoreW empty(u"");
    EXPECT_EQ(empty.replaceLast(u"a", u"b"), 0);
}

TEST(StrStoreW, ReplaceOutOfMemoryLeavesTheString) {
    StrStoreW s(u"a-a-a");
    {
        // The longer replacement needs a new block, which is refused, and the original text must
        // not have been changed by then.
        KXAllocFailure fail(1);
        EXPECT_THROW(s.replaceAll(u"a", u"bbb"), EOutOfMemoryError);
    }
    EXPECT_EQ(text(s), u"a-a-a");
    {
        KXAllocFailure fail(1);
        // The result is built in a new block even though this text has no white space, so the call
        // can raise on any such string.
        EXPECT_THROW(s.collapseWhiteSpace(0), EOutOfMemoryError);
    }
    EXPECT_EQ(text(s), u"a-a-a");
    // A failure while the result grows names the operation.
    StrStoreW many(std::u16string_view{std::u16string(1000, u'a')});
    try {
        // The first block is granted and the second refused, so the failure comes in the middle of
        // the work, when part of the result already exists.
        KXAllocFailure fail(2);
        many.replaceString(u"A", u"bbbb", /*caseSensitive=*/false, /*firstOnly=*/false);
        ADD_FAILURE() << "nothing raised";
    } catch (const EOutOfMemoryError& e) {
        // rfind() from position 0 tests whether the message begins with this name; more text may
        // follow.
        EXPECT_EQ(e.message().rfind(u"StrStoreW::replaceString()", 0), 0u);
    }
    EXPECT_EQ(text(many), std::u16string(1000, u'a'));
}

// ---- trimming and white space ----------------------------------------------------------------------------

TEST(StrStoreW, Trimming) {
    // U+00A0 is white space but not HTML space; vertical tab (11) likewise.
    const std::u16string source = u"\u00a0\v \tab c\r\n\u00a0";
    // The operations have different names and arguments, so each row wraps its call in a lambda
    // without captures, which converts to a plain function pointer.
    struct Case { const char* name; void (*op)(StrStoreW&); std::u16string result; };
    // trim() works on both ends and trim(1) on the start only. The forms for ASCII space change
    // nothing here, since U+00A0 stands at both ends and stops them at once.
    const Case cases[] = {
        {"trim", [](StrStoreW& s) { s.trim(); }, u"ab c"},
        {"trim start", [](StrStoreW& s) { s.trim(1); }, u"ab c\r\n\u00a0"},
        {"trimAsciiSpace", [](StrStoreW& s) { s.trimAsciiSpace(0); }, u"\u00a0\v \tab c\r\n\u00a0"},
        {"trimRight", [](StrStoreW& s) { s.trimRight(); }, u"\u00a0\v \tab c"},
        {"trimRightAsciiSpace", [](StrStoreW& s) { s.trimRightAsciiSpace(); }, u"\u00a0\v \tab c\r\n\u00a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StrStoreW s(std::u16string_view{source});
        c.op(s);
        EXPECT_EQ(text(s), c.result);
        expectInvariant(s);
    }
    StrStoreW ascii(u" \t\nx \f\r");
    // As with trim(), 1 limits the work to the start, so the blanks at the end remain for the next
    // call.
    ascii.trimAsciiSpace(1);
    EXPECT_EQ(text(ascii), u"x \f\r");
    ascii.trimRightAsciiSpace();
    EXPECT_EQ(text(ascii), u"x");
    StrStoreW blank(u" \t ");
    blank.trim();
    EXPECT_EQ(text(blank), u"");
    // Trimming a string without a block must neither read the null buffer nor allocate one.
    StrStoreW_NoPreAlloc none;
    none.trim();
    none.trimRight();
    EXPECT_EQ(none.buffer, nullptr);
}

TEST(StrStoreW, ReduceNormalizeAndCollapse) {
    StrStoreW r(u" a\t\t b\v\u00a0c ");
    r.reduceWhiteSpace();
    // Runs of HTML space become one space, at the ends too, where they are not removed. The
    // vertical tab and U+00A0 are left alone.
    EXPECT_EQ(text(r), u" a b\v\u00a0c ");

    struct Case { std::u16string text; std::u16string result; };
    // Trimming comes first and starts only if the first character is HTML space; then a run of at
    // least two decides whether the inside is changed. In the third row trimming leaves a, tab, b,
    // which has no run, so the tab stays.
    const Case normal[] = {
        {u"a\tb", u"a\tb"},                       // no run: single tabs stay
        {u"a\t b\nc\td", u"a b c d"},             // a run: every run and single break becomes a space
        {u" \u00a0a\tb\n", u"a\tb"},              // trimmed at both ends, white space in general
        {u"\u00a0a\tb", u"\u00a0a\tb"},           // the first character is no HTML space: nothing trimmed
        {u"", u""},
    };
    for (std::size_t i = 0; i < std::size(normal); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(std::u16string_view{normal[i].text});
        s.normalizeSpace();
        EXPECT_EQ(text(s), normal[i].result);
    }

    // Flag 1 leaves quoted parts as they are, and flag 2 removes white space instead of reducing
    // it to one space. The two can be combined.
    struct Collapse { flags_t flags; std::u16string result; };
    // U+2003 and the tab after it form one run, so white space in general counts here, not just
    // HTML space. The leading run is reduced to one space, not trimmed.
    const std::u16string source = u"  a\u2003\t b 'x  y'  \"p\tq";
    const Collapse collapse[] = {
        {0, u" a b 'x y' \"p q"},
        {2, u"ab'xy'\"pq"},
        {1, u" a b 'x  y' \"p\tq"},   // the unclosed quote runs to the end
        {3, u"ab'x  y'\"p\tq"},
    };
    for (const auto& c : collapse) {
        SCOPED_TRACE(c.flags);
        StrStoreW s(std::u16string_view{source});
        s.collapseWhiteSpace(c.flags);
        EXPECT_EQ(text(s), c.result);
        expectInvariant(s);
    }
}

TEST(StrStoreW, WhiteSpaceTests) {
    // kind is the first function's selector and the second function's flags, so that both tables
    // can use one type.
    struct Case { const char16_t* text; int kind; bool result; };
    // checkWhiteSpace kinds.
    const Case checks[] = {
        {u"\tab", 1, true}, {u"\u00a0ab", 1, false}, {u"ab\n", 2, true}, {u"ab\v", 2, false},
        {u"a\tb", 3, false}, {u"a b", 3, true}, {u"a\fb", 4, true}, {u"a\vb", 4, false},
        {u"  one  ", 5, false}, {u" one two", 5, true}, {u"one\t\ntwo ", 5, true}, {u"one\u00a0two", 5, false},
        {u"", 1, false}, {u"a b", 6, false}, {u"a b", 0, false},
    };
    // Kinds 1 and 2 look at the first and last character, 3 finds only the plain space, and 4
    // finds HTML space anywhere. Kind 5 asks for white space between two words, so "  one  "
    // fails. Other kinds give false.
    for (std::size_t i = 0; i < std::size(checks); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StrStoreW(checks[i].text).checkWhiteSpace(checks[i].kind), checks[i].result);
    }
    // hasWhiteSpace flags.
    const Case has[] = {
        {u"\ta", 1, true}, {u"a\t", 1, false}, {u"a\t", 2, true}, {u"a\tb", 4, false}, {u"a b", 4, true},
        {u"a\u2003b", 8, true}, {u"a\u2003b", 7, false}, {u"a\t", 3, true}, {u"", 15, false},
    };
    // These are bits and one match is enough: "a" and a tab passes with 3 because of bit 2, though
    // bit 1 fails. Bit 4 finds only the plain space inside the text; U+2003 needs bit 8.
    for (std::size_t i = 0; i < std::size(has); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StrStoreW(has[i].text).hasWhiteSpace(static_cast<flags_t>(has[i].kind)), has[i].result);
    }
    // White space in general is skipped from the end, U+00A0 included. 0 means that nothing else
    // was found.
    EXPECT_EQ(StrStoreW(u"ab \u00a0\t").getLastNonSpaceChar(), u'b');
    EXPECT_EQ(StrStoreW(u" \t").getLastNonSpaceChar(), 0);
    EXPECT_EQ(StrStoreW().getLastNonSpaceChar(), 0);
}

// ---- removing characters ---------------------------------------------------------------------------------

TEST(StrStoreW, RemovingCharacters) {
    StrStoreW p(u"a\tb\x01\u00a0c\x7f");
    EXPECT_TRUE(p.removeNonPrintable());
    // The tab, the character 1 and 7F are removed; U+00A0 counts as printable and stays.
    EXPECT_EQ(text(p), u"ab\u00a0c");

    StrStoreW l(u"Ab1 ×é_ž\u0180Ω2");
    EXPECT_TRUE(l.keepLetters());
    // Digits, the space and the underscore go. Letters beyond U+017F, such as Ω, are kept as well.
    EXPECT_EQ(text(l), u"Ab×éž\u0180Ω");   // × lies in U+00C0..U+017F

    StrStoreW d(u"Ab1 ×é_²9");
    EXPECT_TRUE(d.keepLettersAndDigits());
    // Compared with keepLetters() the digits 1 and 9 stay, but the superscript ² does not count as
    // a digit.
    EXPECT_EQ(text(d), u"Ab1×é9");
}

TEST(StrStoreW, RemoveTags) {
    // A ">" inside a quoted attribute value does not end the tag. So in a<b title='x> the open
    // quote hides the ">" and the tag runs to the end of the text; it still counts as one.
    struct Case { const char16_t* text; int tags; const char16_t* result; };
    const Case cases[] = {
        {u"<p class=\"a>b\">x</p>y", 2, u"xy"},
        {u"a<img alt='1 > 0'>b", 1, u"ab"},
        {u"it's <b>bold</b>", 2, u"it's bold"},   // quotes outside tags are text
        {u"a<b", 1, u"a"},                         // an unclosed tag removes the rest
        {u"a<b title='x>", 1, u"a"},
        {u"no tags > here", 0, u"no tags > here"},
        {u"", 0, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        EXPECT_EQ(s.removeTags(), cases[i].tags);
        EXPECT_EQ(text(s), cases[i].result);
    }
}

// ---- words, tokens and switches --------------------------------------------------------------------------

TEST(StrStoreW, Unquote) {
    // The text must begin with a quote and have a second one. What lies between them is kept and
    // the rest is dropped, so "a b" c loses its c. When the result is false the text is unchanged.
    struct Case { const char16_t* text; bool result; const char16_t* after; };
    const Case cases[] = {
        {u"\"a b\" c", true, u"a b"}, {u"\"\"", true, u""}, {u"\"abc", false, u"\"abc"},
        {u"a\"b\"", false, u"a\"b\""}, {u"\"", false, u"\""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        EXPECT_EQ(s.unquote(), cases[i].result);
        EXPECT_EQ(text(s), cases[i].after);
    }
}

TEST(StrStoreW, GetFirstWord) {
    // Flag 1 takes the word out of the source, 2 lets a quoted part contain spaces, and 4 removes
    // the quotes around the word.
    struct Case { const char16_t* source; flags_t flags; const char16_t* word; const char16_t* rest; };
    // Even with flags 0 the source is changed: the blanks at both ends go. With flag 1 the blanks
    // after the word stay in front of the rest, as in "  a b".
    const Case cases[] = {
        {u"  -open  a b ", 0, u"-open", u"-open  a b"},
        {u"  -open  a b ", 1, u"-open", u"  a b"},
        {u"\"C:\\My Files\\a.htm\" x", 7, u"C:\\My Files\\a.htm", u" x"},
        {u"\"C:\\My Files\\a.htm\" x", 3, u"\"C:\\My Files\\a.htm\"", u" x"},
        {u"\"C:\\My Files\\a.htm\" x", 1, u"\"C:\\My", u" Files\\a.htm\" x"},
        {u"a\"b c\"d e", 3, u"a\"b c\"", u"d e"},          // the second quote ends the word
        {u"\"a\tb\"", 3, u"\"a", u"\tb\""},               // only spaces belong to a quoted part
        {u"\"open x", 7, u"\"open x", u""},               // unclosed: unquote changes nothing
        {u"   ", 1, u"", u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW source(cases[i].source);
        StrStoreW word(u"old");
        word.getFirstWord(source, cases[i].flags);
        EXPECT_EQ(text(word), cases[i].word);
        EXPECT_EQ(text(source), cases[i].rest);
    }
    StrStoreW same(u" first second");
    // Source and target are one object, and the word wins: the rest " second" is lost.
    same.getFirstWord(same, 1);
    EXPECT_EQ(text(same), u"first");
}

TEST(StrStoreW, GetNextSwitch) {
    struct Case {
        const char16_t* text;
        // Flag 1 also removes the white space before the rest; with 0 the two blanks before a.htm
        // stay.
        flags_t flags;
        int result;
        // The name is given in the table's spelling, inifile for -INIFILE, so callers can compare
        // it exactly.
        const char16_t* sw;
        // The value may be in single or double quotes, which are removed. Because a prefix is
        // enough, the X of -msgwindowX becomes the value.
        const char16_t* value;
        const char16_t* rest;
    };
    const Case cases[] = {
        {u"  -INIFILE  \"my.ini\"  a.htm", 1, 1, u"inifile", u"my.ini", u"a.htm"},
        {u"-inifile my.ini  a.htm", 0, 1, u"inifile", u"my.ini", u"  a.htm"},
        {u"-msgwindow 'My Win' x", 1, 1, u"msgwindow", u"My Win", u"x"},
        {u"-msgwindowX y", 1, 1, u"msgwindow", u"X", u"y"},         // a prefix is enough
        {u"-inifile \"a b", 1, 1, u"inifile", u"a b", u""},          // unclosed quote: to the end
        {u"-inifile \"\" x", 1, 1, u"inifile", u"", u"x"},
        {u"-inifile   ", 1, 1, u"inifile", u"", u""},                 // no value
        {u"-quietstart a", 1, 0, u"", u"", u"-quietstart a"},
        {u"inifile a", 1, 0, u"", u"", u"inifile a"},
        {u"", 1, 0, u"", u"", u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        // The two outputs start with old text because a result of 0 has to empty them while the
        // string itself stays as it was.
        StrStoreW sw(u"stale");
        StrStoreW value(u"stale");
        EXPECT_EQ(s.getNextSwitch(sw, value, kSwitches, cases[i].flags), cases[i].result);
        EXPECT_EQ(text(sw), cases[i].sw);
        EXPECT_EQ(text(value), cases[i].value);
        EXPECT_EQ(text(s), cases[i].rest);
    }
    StrStoreW s(u"-inifile x");
    StrStoreW sw, value;
    // A null table is treated like an empty one.
    EXPECT_EQ(s.getNextSwitch(sw, value, nullptr, 1), 0);
}

TEST(StrStoreW, RemoveSwitch) {
    // The result is 2 when the switch was removed and 1 when there was nothing to do, which
    // includes an empty or null switch, so it must not be read as a bool.
    struct Case { const char16_t* text; const char16_t* sw; int result; const char16_t* after; };
    // The comparison ignores case. After a removal in the middle one space is left between the
    // neighbours, not the three there were.
    const Case cases[] = {
        {u"a.htm -QuietStart  b.htm", u"-quietstart", 2, u"a.htm b.htm"},
        {u"-quietstart", u"-quietstart", 2, u""},
        {u"\"-minimize\" x", u"-minimize", 2, u"x"},      // the quote before it goes too
        {u"x -minimizeNow y", u"-minimize", 2, u"x y"},  // up to the next white space
        {u"a.htm", u"-minimize", 1, u"a.htm"},
        {u"a.htm", u"", 1, u"a.htm"},
        {u"a.htm", nullptr, 1, u"a.htm"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        EXPECT_EQ(s.removeSwitch(cases[i].sw, 1), cases[i].result);
        EXPECT_EQ(text(s), cases[i].after);
    }
}

// ---- cutting and removing parts --------------------------------------------------------------------------

TEST(StrStoreW, CuttingAtCharacters) {
    StrStoreW t(u"a;b;c");
    // The cut is made at the first hit, and the result is its index, which is also the new length.
    EXPECT_EQ(t.truncateAtChar(u';'), 1);
    EXPECT_EQ(text(t), u"a");
    EXPECT_EQ(t.truncateAtChar(u';'), -1);

    StrStoreW url(u"http://h/p#a#b");
    StrStoreW fragment(u"old");
    // The cut is made at the last "#", so a second call finds the next one. The result is 2 for a
    // removal and 0 for none, and the removed part keeps its "#".
    EXPECT_EQ(url.removeFragment(&fragment), 2);
    EXPECT_EQ(text(url), u"http://h/p#a");
    EXPECT_EQ(text(fragment), u"#b");
    EXPECT_EQ(url.removeFragment(nullptr), 2);
    EXPECT_EQ(url.removeFragment(&fragment), 0);
    // When nothing is removed the output is emptied and does not keep the #b of the earlier call.
    EXPECT_EQ(text(fragment), u"");

    struct Case { const char16_t* text; int removed; const char16_t* result; };
    // Only a "?" behind the last "/" begins the query, and the last such one is taken. So a?b/c is
    // unchanged, whereas setStringWithoutQuery() would cut it at the first "?".
    const Case queries[] = {
        {u"a/b?c?d", 2, u"a/b?c"}, {u"a?b/c", 0, u"a?b/c"}, {u"?x", 2, u""}, {u"a/b", 0, u"a/b"},
    };
    for (std::size_t i = 0; i < std::size(queries); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(queries[i].text);
        EXPECT_EQ(s.removeQueryString(), queries[i].removed);
        EXPECT_EQ(text(s), queries[i].result);
    }

    StrStoreW slash(u"dir//");
    // One character goes per call, even if several equal ones stand at the end.
    EXPECT_TRUE(slash.removeTrailingChar(u'/'));
    EXPECT_EQ(text(slash), u"dir/");
    EXPECT_FALSE(slash.removeTrailingChar(u'\\'));
    EXPECT_FALSE(StrStoreW().removeTrailingChar(u'/'));

    StrStoreW back(u"C:\\a\\b.htm");
    EXPECT_TRUE(back.cutAtLastBackslash(0));
    EXPECT_EQ(text(back), u"C:\\a\\");
    // With 1 the backslash itself goes too. The text ends in one after the first cut, so this call
    // removes just that character.
    EXPECT_TRUE(back.cutAtLastBackslash(1));
    EXPECT_EQ(text(back), u"C:\\a");
    EXPECT_EQ(back.length, 4u);
    StrStoreW noBack(u"a.htm");
    EXPECT_FALSE(noBack.cutAtLastBackslash(1));
}

TEST(StrStoreW, RemovingEndingsIgnoringCase) {
    StrStoreW s(u"index.HTML");
    // The first two characters of mlx are compared with the end of index.HTML, which leaves
    // index.HT.
    EXPECT_EQ(s.removeSuffixNoCase(u"mlx", 2), 2);    // only the text's first n characters count
    EXPECT_EQ(text(s), u"index.HT");
    // The string does end in T, but the count of 2 goes beyond the text t, so nothing is compared.
    EXPECT_EQ(s.removeSuffixNoCase(u"t", 2), 0);      // a text shorter than n never matches
    EXPECT_EQ(s.removeSuffixNoCase(u"ht", 0), 0);
    EXPECT_EQ(s.removeSuffixNoCase(u"xindex.ht", 9), 0);   // longer than the string
    EXPECT_EQ(s.removeSuffixNoCase(nullptr, 1), 0);
    // This form takes the whole text as the ending; the result is the number of characters
    // removed.
    EXPECT_EQ(s.removeEndingNoCase(u".ht"), 3);
    EXPECT_EQ(text(s), u"index");
    EXPECT_EQ(s.removeEndingNoCase(u""), 0);
    EXPECT_EQ(s.removeEndingStrNoCase(StrStoreW(u"DEX")), 3);
    EXPECT_EQ(text(s), u"in");
    // The argument is the string itself, so its length must be read before the text is cut.
    EXPECT_EQ(s.removeEndingStrNoCase(s), 2);
    EXPECT_EQ(text(s), u"");
}

TEST(StrStoreW, RemoveChars) {
    // Flag 2 strips spaces and bars from the start and does not use n: from " | |x |" four
    // characters go. Flag 4 removes n characters at the start and flag 1 at the end. The result is
    // the number really removed, so 99 on six characters gives 6.
    struct Case { const char16_t* text; int n; flags_t flags; int result; const char16_t* after; };
    const Case cases[] = {
        {u" | |x |", 0, 2, 4, u"x |"},
        {u" | | ", 0, 2, 0, u" | | "},   // nothing but spaces and bars: unchanged
        {u"x", 5, 2, 0, u"x"},
        {u"abcdef", 2, 4, 2, u"cdef"},
        {u"abcdef", 2, 1, 2, u"abcd"},
        {u"abcdef", 2, 5, 2, u"cdef"},    // flag 4 wins over flag 1
        {u"abcdef", 6, 1, 6, u""},
        {u"abcdef", 99, 4, 6, u""},
        {u"abcdef", 0, 1, 0, u"abcdef"},
        {u"abcdef", -3, 4, 0, u"abcdef"},
        {u"abcdef", 2, 0, 0, u"abcdef"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        EXPECT_EQ(s.removeChars(cases[i].n, cases[i].flags), cases[i].result);
        EXPECT_EQ(text(s), cases[i].after);
        expectInvariant(s);
    }
}

TEST(StrStoreW, RemoveLastPathSegment) {
    // Flag 1 takes the backslash as separator and flag 2 the slash; without either the result is
    // -1. 1 means that a segment was removed.
    struct Case { const char16_t* text; flags_t flags; int result; const char16_t* after; };
    const Case cases[] = {
        {u"x://host", 2, 0, u"x://host"},
        {u"x://host/dir/", 2, 1, u"x://host"},
        {u" http://h/a/b.htm ", 2, 1, u"http://h/a"},
        {u"x://host/", 2, 0, u"x://host"},               // the trailing separator stays dropped
        {u"x:///a", 2, 1, u"x://"},                      // the third slash follows an earlier pair
        {u"a//b//c", 2, 1, u"a//b/"},
        {u"\\\\server\\share", 1, 1, u"\\\\server"},
        {u"\\\\server", 1, 0, u"\\\\server"},
        {u"C:\\dir\\f.htm", 1, 1, u"C:\\dir"},
        {u"C:\\dir\\f.htm", 3, 0, u"C:\\dir\\f.htm"},    // flag 2 wins: "/" is the separator
        {u"page.htm", 1, 0, u"page.htm"},
        {u"/a", 2, 1, u""},
        {u"a/b", 0, -1, u"a/b"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        EXPECT_EQ(s.removeLastPathSegment(cases[i].flags), cases[i].result);
        EXPECT_EQ(text(s), cases[i].after);
    }
}

// ---- substrings and excerpts -----------------------------------------------------------------------------

TEST(StrStoreW, SubStringsClipToTheText) {
    const StrStoreW s(u"abcdef");
    // end is the index of the last character wanted, and -1 stands for the end of the text.
    // Anything below -1 gives an empty result, as does an end before the start.
    struct Case { int start; int end; const char16_t* result; };
    // A start below 0 is moved to 0 without moving the end: -5 to 1 still gives ab.
    const Case cases[] = {
        {1, 3, u"bcd"}, {2, -1, u"cdef"}, {0, 5, u"abcdef"}, {4, 100, u"ef"}, {-5, 1, u"ab"},
        {6, -1, u""}, {100, 200, u""}, {3, 2, u""}, {0, -2, u""}, {5, 5, u"f"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW target(u"old");
        s.getSubString(target, cases[i].start, cases[i].end);
        EXPECT_EQ(text(target), cases[i].result);
        expectInvariant(target);
    }
    StrStoreW self(u"abcdef");
    // The target is the source, so the characters have to be moved within the same text.
    self.getSubString(self, 2, 3);
    EXPECT_EQ(text(self), u"cd");

    StrStoreW range;
    // The literal is split because the hexadecimal escape would otherwise take the d as a further
    // digit. Indexes 1 to 6 hold the tab, b, the line feed, c, the character 1 and d; the control
    // characters are left out.
    StrStoreW(u"a\tb\nc\x01" u"d").getSubStringRange(range, 1, 6);
    EXPECT_EQ(text(range), u"bcd");
}

TEST(StrStoreW, Excerpts) {
    // The text has 12 characters: CR LF at 2 and 3, a lone CR at 6, LF at 8, CR LF at 9 and 10,
    // and f at 11.
    const StrStoreW s(u"ab\r\ncd\re\n\r\nf");
    // Mode 0 copies the line breaks, mode 1 drops them and mode 2 puts one space for each.
    struct Case { int start; int count; int mode; const char16_t* result; };
    // The count is measured from the negative start, so 5 from -3 leaves 2 characters. This
    // differs from getSubString(), where a negative start costs nothing.
    const Case cases[] = {
        {-3, 5, 0, u"ab"},                    // a negative start shortens the count
        {-3, 2, 0, u""},
        {-1, -1, 0, u""},                     // the count turns negative: nothing
        {0, 2, 0, u"ab"},
        {10, -1, 0, u"\nf"},                  // a negative count runs to the end
        {10, 50, 0, u"\nf"},
        {12, 1, 0, u""},                      // at the length
        {40, 1, 0, u""},
        {0, -1, 1, u"abcdef"},
        {0, -1, 2, u"ab cd e  f"},            // LF CR LF: one space for LF, one for CR LF
        {3, 1, 2, u" "},                      // a lone LF
        {0, 0, 0, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW target(u"old");
        s.getExcerpt(target, cases[i].start, cases[i].count, cases[i].mode);
        EXPECT_EQ(text(target), cases[i].result);
    }
    StrStoreW self(u"abc\r\nd");
    // The excerpt begins at b and turns CR LF into one space while it is written over its own
    // source.
    self.getExcerpt(self, 1, -1, 2);
    EXPECT_EQ(text(self), u"bc d");
}

TEST(StrStoreW, MarkedExcerpt) {
    std::u16string source;
    // The letters run through the alphabet, so an excerpt that is off by one would not match.
    for (int i = 0; i < 100; ++i) source.push_back(static_cast<char16_t>(u'a' + i % 26));
    source[45] = u'\n';
    source[46] = u'\t';
    const StrStoreW s(std::u16string_view{source});
    StrStoreW target;
    // Up to 40 characters are shown on each side of the marked three: from 50 - 40 = 10 to 49
    // before them, and from 53 to 92 after them.
    s.getMarkedExcerpt(target, 50, 3);
    const std::u16string expected = source.substr(10, 35) + u" " + source.substr(47, 3) + u" [[[ " +
                                    source.substr(50, 3) + u" ]]] " + source.substr(53, 40);
    EXPECT_EQ(text(target), expected);   // the line break became a space, the tab was dropped

    StrStoreW shortText(u"x<y");
    shortText.getMarkedExcerpt(target, 1, 1);
    EXPECT_EQ(text(target), u"x [[[ < ]]] y");
    // The position equals the length: the mark is empty and the whole text stands before it.
    shortText.getMarkedExcerpt(target, 3, 1);
    EXPECT_EQ(text(target), u"x<y [[[  ]]] ");
    // Nothing stands before position 0, so the result begins with the mark. The target is the
    // source again.
    shortText.getMarkedExcerpt(shortText, 0, 1);
    EXPECT_EQ(text(shortText), u" [[[ x ]]] <y");
}

TEST(StrStoreW, ShortenWithEllipsis) {
    // A positive n keeps the start of the text and a negative one the end. The three dots count: 5
    // leaves ab and the dots.
    struct Case { int n; const char16_t* result; };
    // Up to 3 there is no room for a character and the dots, so the first characters are kept
    // without dots, for a negative n as well: -2 gives ab. The smallest int has no positive
    // counterpart, so it must not simply be negated; the text stays whole.
    const Case cases[] = {
        {5, u"ab..."}, {-5, u"...gh"}, {-2, u"ab"}, {4, u"a..."}, {3, u"abc"}, {0, u""}, {-3, u"abc"},
        {-4, u"...h"}, {8, u"abcdefgh"}, {-8, u"abcdefgh"}, {100, u"abcdefgh"}, {-2147483647 - 1, u"abcdefgh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        StrStoreW s(u"abcdefgh");
        s.shortenWithEllipsis(c.n);
        EXPECT_EQ(text(s), c.result);
        expectInvariant(s);
    }
}
