// selectiontools_test.cpp - the Selection menu's text tools: for each tool a table of input against output and
// count, then the inputs that break naive versions (zero characters, lone surrogates, long references, many lines).
#include "core/selectiontools.h"
#include "core/selectiontools_p.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tool = SelectionToolResult (*)(std::u16string_view);

// One row of a tool table. The text columns are views, so whatever a row points at must outlive
// the table; literals do, and a string built in a test has to be declared before it. A bare
// literal is measured up to its first zero, so rows with zero characters pass an explicit length.
struct ToolCase {
    Tool tool;
    std::u16string_view in;
    std::u16string_view out;
    std::size_t count;
};

// Keeps the escapes readable in failure messages.
std::string shown(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c == u'\r') out += "\\r";
        else if (c == u'\n') out += "\\n";
        else if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
        else out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

// Checks text and count of each row with EXPECT, so one failing row does not hide the ones after
// it; the index in the trace tells apart rows whose inputs look alike.
void expectCases(const ToolCase* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << shown(cases[i].in));
        const SelectionToolResult r = cases[i].tool(cases[i].in);
        EXPECT_EQ(shown(r.text), shown(cases[i].out));
        EXPECT_EQ(r.count, cases[i].count);
    }
}

// Takes the row count from the array type, so a table can grow without a number to update. Passing
// N on as a second argument selects the pointer overload above rather than this one again.
template <std::size_t N>
void expectCases(const ToolCase (&cases)[N]) {
    expectCases(cases, N);
}

// A row holds a plain function pointer taking only the text, so tools with further arguments get a
// wrapper that fixes them. With false even "A" becomes a reference; with true ASCII units stay as
// they are.
SelectionToolResult allRefs(std::u16string_view t) { return toNumericReferencesText(t, false); }
SelectionToolResult nonAsciiRefs(std::u16string_view t) { return toNumericReferencesText(t, true); }

TEST(SelectionTools, CaseChangesMapEachUnitWithoutChangingLengths) {
    // The count is the number of units that really changed, not of words or letters: "hELLO 2nd
    // wORLD" gives 10, five in each outer word and none in "2nd". A digit or quote at the front of
    // a word takes the first place, so the letter after it is not raised.
    const ToolCase cases[] = {
        {lowerCaseText, u"ABC def", u"abc def", 3},
        {lowerCaseText, u"abc", u"abc", 0},
        {lowerCaseText, u"\u00C9T\u00C9", u"\u00E9t\u00E9", 3},
        {upperCaseText, u"x", u"X", 1},
        // No length-changing mapping: the sharp s stays as it is.
        {upperCaseText, u"stra\u00DFe", u"STRA\u00DFE", 5},
        {upperCaseText, u"\u00E9\U0001F600", u"\u00C9\U0001F600", 1},
        {invertCaseText, u"aBc 1", u"AbC 1", 3},
        {invertCaseText, u"123 -", u"123 -", 0},
        {capitalizeWordsText, u"hELLO 2nd wORLD", u"Hello 2nd World", 10},
        {capitalizeWordsText, u"Hello", u"Hello", 0},
        {capitalizeWordsText, u"\"quoted wORD\"", u"\"quoted Word\"", 4},
        {capitalizeWordsText, u"a\tb\r\nc", u"A\tB\r\nC", 3},
        {capitalizeWordsText, u"\u00E9COLE", u"\u00C9cole", 5},
    };
    expectCases(cases);
}

TEST(SelectionTools, EntitiesReplaceEveryMarkupCharacter) {
    // Each character is counted on its own, so "&&" adds 2. An ampersand that already begins an
    // entity is escaped again, and quotes are left alone.
    const ToolCase cases[] = {
        {markupToEntitiesText, u"a<b && c>d", u"a&lt;b &amp;&amp; c&gt;d", 4},
        {markupToEntitiesText, u"&amp;", u"&amp;amp;", 1},
        {markupToEntitiesText, u"\"it's\"", u"\"it's\"", 0},
        {markupToEntitiesText, u"", u"", 0},
    };
    expectCases(cases);
}

TEST(SelectionTools, NumericReferencesWriteEachCodeUnit) {
    // References are written per UTF-16 unit, not per code point: U+1F600 is the pair D83D DE00
    // and so becomes 55357 and 56832, counted as 2.
    const ToolCase cases[] = {
        {allRefs, u"A", u"&#65;", 1},
        {allRefs, u"a\r\n", u"&#97;&#13;&#10;", 3},
        {allRefs, u"\U0001F600", u"&#55357;&#56832;", 2},
        {allRefs, std::u16string_view(u"\0", 1), u"&#0;", 1},
        {allRefs, u"\uFFFF", u"&#65535;", 1},
        {nonAsciiRefs, u"caf\u00E9 \u20AC", u"caf&#233; &#8364;", 2},
        {nonAsciiRefs, u"plain <text>", u"plain <text>", 0},
        // Zero characters are text like any other and stay.
        {nonAsciiRefs, std::u16string_view(u"a\0b", 3), std::u16string_view(u"a\0b", 3), 0},
    };
    expectCases(cases);
}

TEST(SelectionTools, ReferencesBecomeCharactersOnlyWhenTheyDecode) {
    // 98 zeros and "65" make 100 digits with the value 65: the value decides, not the number of
    // digits.
    const std::u16string longZeros = u"&#" + std::u16string(98, u'0') + u"65;";
    // 100 nines overflow any built-in integer type; the reference must stay as written instead of
    // wrapping round to some character.
    const std::u16string longNines = u"&#" + std::u16string(100, u'9') + u";";
    // The count covers decoded references only, so a raw high half completed by one reference
    // counts 1. Values 0 and 65536 stay text, as do unknown names and "&amp" without its
    // semicolon.
    const ToolCase cases[] = {
        {referencesToCharsText, u"&#65;&#x42;&amp;&bogus;", u"AB&&bogus;", 3},
        {referencesToCharsText, u"&nbsp;&X;&#X41;", u"\u00A0&X;A", 2},
        {referencesToCharsText, u"&#0;&#65536;&amp &;", u"&#0;&#65536;&amp &;", 0},
        {referencesToCharsText, u"&lang;&rang;", u"\u2329\u232A", 2},
        {referencesToCharsText, longZeros, u"A", 1},
        {referencesToCharsText, longNines, longNines, 0},
        // A surrogate pair written as two references decodes; a lone half stays as written.
        {referencesToCharsText, u"&#55357;&#56832;", u"\U0001F600", 2},
        {referencesToCharsText, u"&lt;&#55357;x&#56832;", u"<&#55357;x&#56832;", 1},
        {referencesToCharsText, u"\xD83D&#56832;", u"\U0001F600", 1},
        {referencesToCharsText, u"&#xD83D;\xDE00&#65;", u"\U0001F600A", 2},
        {referencesToCharsText, u"no references", u"no references", 0},
    };
    expectCases(cases);
}

TEST(SelectionTools, RemoveTagsHonoursQuotesAndUnclosedTags) {
    // A ">" inside quotes does not close a tag. A "<" that is never closed takes the rest of the
    // text with it, which turns "a < b" into "a " with count 1, while a ">" on its own is plain
    // text.
    const ToolCase cases[] = {
        {removeTagsText, u"a<b title='x>y'>c</b>", u"ac", 2},
        {removeTagsText, u"<a href=\"x\">t</a>", u"t", 2},
        {removeTagsText, u"a < b", u"a ", 1},
        {removeTagsText, u"x > y", u"x > y", 0},
        {removeTagsText, std::u16string_view(u"<\0>x\0", 5), std::u16string_view(u"x\0", 2), 1},
    };
    expectCases(cases);
}

// These wrappers fix the line break handed to the tool, so the same kind of input can be tried
// with CR LF and with LF.
SelectionToolResult extraBlank(std::u16string_view t) { return removeExtraBlankLinesText(t, u"\r\n"); }
SelectionToolResult allBlank(std::u16string_view t) { return removeAllBlankLinesText(t, u"\r\n"); }
SelectionToolResult allBlankLf(std::u16string_view t) { return removeAllBlankLinesText(t, u"\n"); }
SelectionToolResult doubleBreaks(std::u16string_view t) { return removeDoubleLineBreaksText(t, u"\r\n"); }
SelectionToolResult doubleBreaksLf(std::u16string_view t) { return removeDoubleLineBreaksText(t, u"\n"); }

TEST(SelectionTools, JoinLinesKeepsOneFinalBreak) {
    const ToolCase cases[] = {
        {joinLinesText, u"a\r\nb\r\nc", u"a b c", 2},
        {joinLinesText, u"a\r\nb\r\nc\r\n", u"a b c\r\n", 2},
        {joinLinesText, u"a\nb\n", u"a b\n", 1},
        // With a CR LF anywhere only CR LF is a break; the lone LF stays.
        {joinLinesText, u"a\r\nb\nc", u"a b\nc", 1},
        {joinLinesText, u"a\rb", u"a b", 1},
        {joinLinesText, u"abc", u"abc", 0},
        {joinLinesText, u"\r\n", u"\r\n", 0},
    };
    expectCases(cases);
    // CR LF wins wherever it stands, then LF, then CR; the second argument is returned only when
    // the text has no break at all.
    EXPECT_EQ(lineBreakOf(u"a\nb\r\n", u"\r"), u"\r\n");
    EXPECT_EQ(lineBreakOf(u"a\rb\n", u"\r\n"), u"\n");
    EXPECT_EQ(lineBreakOf(u"a\rb", u"\n"), u"\r");
    EXPECT_EQ(lineBreakOf(u"ab", u"\n"), u"\n");
}

TEST(SelectionTools, BlankLineToolsShrinkRunsOfBreaks) {
    // Counts are breaks removed: six in a row shrink to two (4) or to one (5). For double breaks,
    // a text with CR CR LF has just those repaired and its ordinary pairs kept; without any, pairs
    // are halved with an odd one left over, so four breaks become two, three become two and two
    // become one.
    const ToolCase cases[] = {
        // Five blank lines between two lines.
        {extraBlank, u"a\r\n\r\n\r\n\r\n\r\n\r\nb", u"a\r\n\r\nb", 4},
        {allBlank, u"a\r\n\r\n\r\n\r\n\r\n\r\nb", u"a\r\nb", 5},
        {extraBlank, u"a\r\n\r\nb", u"a\r\n\r\nb", 0},
        // A line holding only a tab is no blank line.
        {allBlank, u"a\r\n\t\r\nb", u"a\r\n\t\r\nb", 0},
        // No break comes before a blank first line.
        {allBlank, u"\r\nabc", u"\r\nabc", 0},
        {allBlankLf, u"a\n\n\nb\n\n", u"a\nb\n", 3},
        {allBlankLf, u"a\r\n\r\nb", u"a\r\n\r\nb", 0},
        {doubleBreaks, u"a\r\r\nb\r\r\n\r\nc", u"a\r\nb\r\n\r\nc", 2},
        {doubleBreaks, u"a\r\n\r\n\r\n\r\nb", u"a\r\n\r\nb", 2},
        {doubleBreaks, u"a\r\n\r\n\r\nb", u"a\r\n\r\nb", 1},
        {doubleBreaks, u"a\r\nb", u"a\r\nb", 0},
        {doubleBreaksLf, u"a\r\r\nb\n\nc", u"a\nb\n\nc", 1},
        {doubleBreaksLf, u"a\n\nb\n\n\nc", u"a\nb\n\nc", 2},
    };
    expectCases(cases);
}

SelectionToolResult duplicates(std::u16string_view t) { return removeDuplicateLinesText(t, u"\r\n"); }
SelectionToolResult duplicatesLf(std::u16string_view t) { return removeDuplicateLinesText(t, u"\n"); }
// The flag says whether the end of the text is also the end of a line.
SelectionToolResult trimEnds(std::u16string_view t) { return trimLineEndsText(t, true); }
SelectionToolResult trimEndsMidLine(std::u16string_view t) { return trimLineEndsText(t, false); }

TEST(SelectionTools, DuplicateLinesKeepEmptyLinesAndCase) {
    // In the first row the lines are a, b, a, two empty ones and b. The second a and the last b
    // go, and the break before that last b goes with it, so the result ends in the second empty
    // line. Breaks of any kind split lines, but the given one is written.
    const ToolCase cases[] = {
        {duplicates, u"a\r\nb\r\na\r\n\r\n\r\nb", u"a\r\nb\r\n\r\n", 2},
        {duplicates, u"A\r\na", u"A\r\na", 0},
        {duplicates, u"x\r\nx\r\n", u"x\r\n", 1},
        {duplicates, u"x\nx\ry", u"x\r\ny", 1},
        {duplicatesLf, u"x\ny\nx\n", u"x\ny\n", 1},
    };
    expectCases(cases);
}

TEST(SelectionTools, WhiteSpaceAtLineEndsRemovesOnlySpacesAndTabs) {
    // For trimming, the count is lines changed, not characters: the first row loses four blanks on
    // three lines. Removing white space counts units instead, so CR LF adds 2.
    const ToolCase cases[] = {
        {trimEnds, u"a  \r\nb\t\r\nc ", u"a\r\nb\r\nc", 3},
        // Blank lines stay lines: nothing is joined.
        {trimEnds, u"a \r\n\r\n \r\nb", u"a\r\n\r\n\r\nb", 2},
        {trimEnds, u"a\u00A0 \nb\f", u"a\u00A0\nb\f", 1},
        {trimEnds, u"a\r\nb", u"a\r\nb", 0},
        // A selection ending inside a line leaves the blanks before its end: they are not at the line's end.
        {trimEndsMidLine, u"a \r\nb ", u"a\r\nb ", 1},
        {removeWhiteSpaceText, u"a b\r\n\tc", u"abc", 4},
        {removeWhiteSpaceText, u"abc", u"abc", 0},
    };
    expectCases(cases);
}

TEST(SelectionTools, SortLinesInFourStableOrders) {
    struct SortCase {
        std::uint32_t flags;
        std::u16string_view in;
        std::u16string_view out;
    };
    // Descending is not the ascending result reversed, since lines that compare equal keep their
    // input order both ways. A final break stays at the end and adds no empty line to sort; a real
    // empty line sorts first. Case-sensitive order goes by code, so "C" (67) comes before "a"
    // (97).
    const SortCase cases[] = {
        {0, u"C\r\nb\r\na", u"a\r\nb\r\nC"},
        {kSortCaseSensitive, u"C\r\nb\r\na", u"C\r\na\r\nb"},
        {kSortCaseSensitive | kSortDescending, u"C\r\nb\r\na", u"b\r\na\r\nC"},
        {kSortDescending, u"C\r\nb\r\na", u"C\r\nb\r\na"},
        // Lines equal but for case keep their order, in both directions.
        {0, u"b\r\nB\r\na", u"a\r\nb\r\nB"},
        {kSortDescending, u"b\r\nB\r\na", u"b\r\nB\r\na"},
        {0, u"b\r\na\r\n", u"a\r\nb\r\n"},
        {0, u"b\na\r\n\r\n", u"\r\na\r\nb\r\n"},
        {0, u"one", u"one"},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(shown(c.in) + " flags " + std::to_string(c.flags));
        const SelectionToolResult r = sortLinesText(c.in, c.flags, u"\r\n");
        EXPECT_EQ(shown(r.text), shown(c.out));
    }
    EXPECT_EQ(sortLinesText(u"b\na\n", 0, u"\n").text, u"a\nb\n");
    // The count is the lines sorted, not the lines moved: "c" is already in place and still
    // counts.
    EXPECT_EQ(sortLinesText(u"b\r\na\r\nc", 0, u"\r\n").count, 3u);
}

TEST(SelectionTools, EncloseLinesWrapsEveryNonEmptyLine) {
    struct EncloseCase {
        std::u16string_view in;
        std::u16string_view tag;
        std::uint32_t flags;
        std::u16string_view out;
        // The count is lines that got a tag, while lines includes empty ones. A final break opens
        // no further line, so "a", an empty line and "b" with a break after it give 2 and 3.
        std::size_t count;
        std::size_t lines;
    };
    const EncloseCase cases[] = {
        {u"a\r\n\r\nb\r\n", u"li", 0, u"<li>a</li>\r\n\r\n<li>b</li>\r\n", 2, 3},
        {u"a\r\n\r\nb", u"li", 0, u"<li>a</li>\r\n\r\n<li>b</li>", 2, 3},
        {u" a ", u"p", 0, u"<p> a </p>", 1, 1},
        {u"a\r\nb", u"br", kEncloseAtLineEnd, u"a<br>\r\nb<br>", 2, 2},
        {u"a\r\nb", u"br", kEncloseAtLineEnd | kEncloseXhtml, u"a<br />\r\nb<br />", 2, 2},
        {u"x", u"", 0, u"<>x</>", 1, 1},
        {u"\r\n", u"p", 0, u"\r\n", 0, 1},
        // Breaks of any kind in, the editor's break out.
        {u"a\nb\rc", u"i", 0, u"<i>a</i>\r\n<i>b</i>\r\n<i>c</i>", 3, 3},
    };
    for (const EncloseCase& c : cases) {
        SCOPED_TRACE(shown(c.in));
        const SelectionToolResult r = encloseLinesText(c.in, c.tag, c.flags, u"\r\n");
        EXPECT_EQ(shown(r.text), shown(c.out));
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.lines, c.lines);
    }
    EXPECT_EQ(encloseLinesText(u"a\nb\n", u"li", 0, u"\n").text, u"<li>a</li>\n<li>b</li>\n");
}

TEST(SelectionTools, BigAndOddInputsStayWhole) {
    // 10 million units, one tool of each kind of pass over them.
    const std::u16string big(10'000'000, u'A');
    EXPECT_EQ(lowerCaseText(big).count, big.size());
    EXPECT_EQ(removeTagsText(big).text.size(), big.size());

    // 100,000 blank lines.
    std::u16string blank = u"a";
    // 100,001 breaks enclose 100,000 blank lines. Keeping two breaks removes 99,999, and sorting
    // sees 100,002 lines with "a" and "b". Duplicate removal finds nothing, because empty lines
    // never count as duplicates.
    for (int i = 0; i < 100'001; ++i) blank += u"\r\n";
    blank += u"b";
    EXPECT_EQ(removeAllBlankLinesText(blank, u"\r\n").text, u"a\r\nb");
    EXPECT_EQ(removeExtraBlankLinesText(blank, u"\r\n").count, 99'999u);
    EXPECT_EQ(sortLinesText(blank, 0, u"\r\n").lines, 100'002u);
    EXPECT_EQ(removeDuplicateLinesText(blank, u"\r\n").count, 0u);

    // Zero characters and lone surrogates are units like any other.
    const std::u16string_view zeros(u"B\0a\r\nA\0", 7);
    EXPECT_EQ(lowerCaseText(zeros).text, std::u16string_view(u"b\0a\r\na\0", 7));
    EXPECT_EQ(sortLinesText(zeros, kSortCaseSensitive, u"\r\n").text, std::u16string_view(u"A\0\r\nB\0a", 7));
    EXPECT_EQ(upperCaseText(u"\xD800x\xDC00").text, u"\xD800X\xDC00");
    // 56320 is 0xDC00. The way back is not symmetrical: a reference to a lone half is not decoded.
    EXPECT_EQ(nonAsciiRefs(u"\xDC00").text, u"&#56320;");
    EXPECT_EQ(referencesToCharsText(u"&#56320;").count, 0u);
}

TEST(SelectionTools, AsciiAnswersAreTheTablesOwn) {
    // Runs through the 128 ASCII codes and holds the unit helpers to the same answers as the
    // character functions they stand beside.
    for (char16_t c = 0; c < 0x80; ++c) {
        // The cast makes the trace print the code as a number, which also works for control
        // characters.
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(isSpaceUnit(c), isSpaceChar(c));
        EXPECT_EQ(isLetterUnit(c), isCharAlpha(c));
    }
}

}  // namespace
