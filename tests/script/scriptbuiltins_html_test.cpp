// scriptbuiltins_html_test.cpp - the HTML value checks run as whole scripts: checkArray, checkString and
// checkStringEx, their results and result variables, the engine's test and texts too short for fixed looks.
#include "script/scriptbuiltins.h"
#include "script/scriptbuiltins_p.h"

#include "script/scriptenginecalls.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Mode 1 looks for duplicates without regard to case and lists each repeated value once, in its
// first spelling; a, A, a therefore counts as 1. With a first argument of 1 the duplicate pair
// gives 1 and the preset list stays untouched, hence 1 * 10 + 7 = 17. In mode 11 order matters:
// home before email is valid, while email before home leaves the preset narrowfield at 5. A
// section or home alone is not enough. An empty array fails mode 11 but passes mode 12, which
// refuses 0, a plus sign, a second number and a repeated "reversed".
constexpr ScriptCase kCheckArray[] = {
    {u"$a[] = 'a'; $a[] = 'A'; $a[] = 'b'; $n = checkArray(0, 1, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 'a'; $a[] = 'A'; $a[] = 'b'; $n = checkArray(0, 1, $a);", u"checkarray1duplist", u"s:\"a\"", 0, nullptr},
    {u"$a[] = 'a'; $a[] = 'A'; $a[] = 'b'; $a[] = 'B'; $n = checkArray(0, 1, $a);", u"checkarray1duplist",
     u"s:\"a\" and \"b\"", 0, nullptr},
    {u"$a[] = 'a'; $a[] = 'A'; $a[] = 'a'; $n = checkArray(0, 1, $a);", u"checkarray1duplistnum", u"i:1", 0, nullptr},
    {u"$checkarray1duplist = 7; $a[] = 'a'; $a[] = 'A'; $n = (checkArray(1, 1, $a) * 10) + $checkarray1duplist;",
     u"n", u"i:17", 0, nullptr},
    {u"$a[] = 'x'; $n = checkArray(0, 1, $a);", u"n", u"i:1", 0, nullptr},
    {u"$a[] = 'x'; $a[] = 'X'; $a[] = 'y'; $n = checkArray(0, 9, $a);",
     u"checkarray9badlist", u"s:\"x\" and \"y\"", 0, nullptr},
    {u"$a[] = 1; $n = checkArray(0, 9, $a);", u"n", u"i:1", 0, nullptr},
    // Mode 11: autocomplete token lists.
    {u"$a[] = 'section-x'; $a[] = 'shipping'; $a[] = 'given-name'; $n = (checkArray(0, 11, $a) * 10) + $checkarray11narrowfield;",
     u"n", u"i:11", 0, nullptr},
    {u"$a[] = 'home'; $a[] = 'email'; $n = (checkArray(0, 11, $a) * 10) + $checkarray11narrowfield;",
     u"n", u"i:10", 0, nullptr},
    {u"$checkarray11narrowfield = 5; $a[] = 'email'; $a[] = 'home'; $n = checkArray(0, 11, $a);",
     u"checkarray11narrowfield", u"i:5", 0, nullptr},
    {u"$a[] = 'section-x'; $n = checkArray(0, 11, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 'home'; $n = checkArray(0, 11, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 'billing'; $a[] = 'cc-number'; $n = checkArray(0, 11, $a);", u"n", u"i:1", 0, nullptr},
    {u"$a[] = 'bogus'; $n = checkArray(0, 11, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a.resetArray(); $n = checkArray(0, 11, $a);", u"n", u"i:0", 0, nullptr},
    // Mode 12: "reversed" and one start number.
    {u"$a[] = 'reversed'; $a[] = '3'; $n = checkArray(0, 12, $a);", u"n", u"i:1", 0, nullptr},
    {u"$a[] = '0'; $n = checkArray(0, 12, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a[] = '3'; $a[] = '4'; $n = checkArray(0, 12, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a[] = '+3'; $n = checkArray(0, 12, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a[] = 'REVERSED'; $a[] = 'reversed'; $n = checkArray(0, 12, $a);", u"n", u"i:0", 0, nullptr},
    {u"$a.resetArray(); $n = checkArray(0, 12, $a);", u"n", u"i:1", 0, nullptr},
    {u"$a[] = 'x'; $n = checkArray(0, 5, $a);", u"n", u"i:0", 0, nullptr},
    {u"$n = checkArray(0, 1, 'x');", u"n", u"i:0", 2006051203, u"checkArrayRP(): variable is not an array"},
    {u"$n = checkArray(0, 1);", u"n", u"i:0", 98081402, u" for checkArray()"},
};

// Each row names the variable to look at after its script, the expected value in text form, and
// the expected error id and text, with id 0 where no error is due. Several rows repeat a script to
// look at another of its result variables.
TEST(HtmlValueChecks, CheckArrayRules) { runScriptCases(kCheckArray, std::size(kCheckArray)); }

// The first argument is a set of bits, each selecting one test. Many rows pack two answers into
// one number: 10 means the first text matches and the second does not, 1 the reverse. Bit 4 stores
// the ending it found, com, in checkstring4domain, and takes neither page.html nor example.de. Bit
// 64 wants a single # at the end, trailing space allowed, so a#b# fails. Bit 4096 finds an
// incomplete percent escape: a%2 matches, a%20 does not. In the last row the missing comma gives
// an error and a result of 0.
constexpr ScriptCase kCheckString[] = {
    {u"$n = checkString(4, 'www.example.com/page');", u"n", u"i:1", 0, nullptr},
    {u"$n = checkString(4, 'www.example.com/page');", u"checkstring4domain", u"s:com", 0, nullptr},
    {u"$n = checkString(4, 'page.html');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkString(5, ' example.com');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkString(4, 'example.de');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkString(20, 'example.de');", u"n", u"i:1", 0, nullptr},
    {u"$n = checkString(4, 'a.');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkString(4, '');", u"n", u"i:0", 0, nullptr},
    {u"$p1 = checkString(1, ' a'); $n = ($p1 * 10) + checkString(2, ' a');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(16, '1a'); $n = ($p1 * 10) + checkString(16, 'a1');", u"n", u"i:1", 0, nullptr},
    {u"$p1 = checkString(64, 'page# '); $n = ($p1 * 10) + checkString(64, 'a#b#');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(128, '# x'); $p2 = checkString(128, ' #x'); $n = ($p1 * 10) + $p2 + checkString(128, '#');",
     u"n", u"i:11", 0, nullptr},
    {u"$p1 = checkString(256, ' #top'); $n = ($p1 * 10) + checkString(256, '#');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(2048, 'a b'); $n = ($p1 * 10) + checkString(2048, \"a\\tb\");", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(4096, 'a%2'); $n = ($p1 * 10) + checkString(4096, 'a%20');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(8192, 'C:\\\\dir\\\\a.b'); $n = ($p1 * 10) + checkString(8192, 'aC:');", u"n", u"i:10", 0, nullptr},
    {u"$n = checkString(8192, 'a:b:c');", u"n", u"i:0", 0, nullptr},
    {u"$p1 = checkString(16384, 'a_b.c'); $n = ($p1 * 10) + checkString(16384, 'a.b.c');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(131072, '  x'); $p2 = checkString(131072, ' _x'); $n = ($p1 * 10) + $p2 + checkString(131072, ' ');",
     u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(524288, ' x '); $n = ($p1 * 10) + checkString(524288, ' ');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkString(1048576, ' 00 ;'); $n = ($p1 * 10) + checkString(1048576, '01;');", u"n", u"i:10", 0, nullptr},
    // Without an engine its test answers 0.
    {u"$n = checkString(262145, ' x');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkString(1 ' x');", u"n", u"i:0", 98081402, u" for checkString()"},
};

// Where a row sets two bits, the result agrees with the higher one. 20 is 16 + 4 and gives 1 for
// example.de, although 4 alone gives 0. 262145 is 262144 + 1 and gives 0 despite the leading space
// that bit 1 accepts, because the engine's test comes out as 0.
TEST(HtmlValueChecks, CheckStringBits) { runScriptCases(kCheckString, std::size(kCheckString)); }

// Plays the engine's part. The answer goes out through the pointer, and 42 is given only for id
// 25012 with the text "probe"; anything else gets -1. A 42 in the script thus proves that both the
// id and the text were passed on.
std::int32_t engineAnswers(std::int32_t id, const char16_t* text, std::int32_t* out) {
    *out = id == 25012 && std::u16string_view(text) == u"probe" ? 42 : -1;
    return 1;
}

TEST(HtmlValueChecks, CheckStringAsksTheEngine) {
    // A reference to shared state, not a copy, so the hook set here would stay in place for later
    // tests. The table above counts on no engine being there, which is why the old pointer is
    // saved and put back.
    ScriptEngineCalls& calls = scriptEngineCalls();
    const auto saved = calls.getInteger5W;
    calls.getInteger5W = engineAnswers;
    // The script runs inside this constructor, so the hook has to be set before it and can be
    // restored right after, before the result is read.
    ScriptRun run(u"$n = checkString(262144, 'probe');");
    calls.getInteger5W = saved;
    EXPECT_EQ(run.var(u"n"), u"i:42");
}

// Mode 8 splits at commas, ignores case and joins runs of spaces, so "x  y" and "X   Y" are one
// word, listed in its last spelling with its count. 'a, b, A,,' has two empty words after the last
// A. Mode 12 wants the whole file name, so myindex.html fails. It recommends the folder part,
// docs/ for docs/index.html and ./ where there is none, and with a first argument of 0 leaves its
// variable unset. Mode 17 does not count the // after a scheme or in a query.
constexpr ScriptCase kCheckStringEx[] = {
    {u"$p1 = checkStringEx(0, 2, 'a, '); $n = ($p1 * 10) + checkStringEx(0, 2, ',a');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 4, '  #a'); $n = ($p1 * 10) + checkStringEx(0, 4, '');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 6, 'a-- '); $n = ($p1 * 10) + checkStringEx(0, 6, 'a--');", u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 7, ' a  b c ');", u"n", u"i:3", 0, nullptr},
    // Mode 8: repeated words of a comma-separated list.
    {u"$n = checkStringEx(0, 8, 'a, b, A,,');", u"n", u"i:1", 0, nullptr},
    {u"$n = checkStringEx(0, 8, 'a, b, A,,');", u"repeatedlist", u"s:\"A\" (2x)", 0, nullptr},
    {u"$n = checkStringEx(0, 8, 'a, b, A,,');", u"numemptywords", u"i:2", 0, nullptr},
    {u"$n = checkStringEx(0, 8, 'x  y, b, X   Y, b, b');", u"repeatedlist", u"s:\"X Y\" (2x), \"b\" (3x)", 0, nullptr},
    {u"$n = checkStringEx(0, 8, 'a');", u"numemptywords", u"i:0", 0, nullptr},
    {u"$p1 = checkStringEx(0, 9, ' 50% '); $n = ($p1 * 10) + checkStringEx(0, 9, '5.5%');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 10, '12'); $n = ($p1 * 10) + checkStringEx(0, 10, '1x');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 11, ' '); $n = ($p1 * 10) + checkStringEx(0, 11, '');", u"n", u"i:10", 0, nullptr},
    // Mode 12: index page links.
    {u"$n = checkStringEx(1, 12, 'docs/index.html');", u"checkstringex12docname", u"s:index.html", 0, nullptr},
    {u"$n = checkStringEx(1, 12, 'docs/index.html');", u"checkstringex12recommendedurl", u"s:docs/", 0, nullptr},
    {u"$n = checkStringEx(1, 12, 'myindex.html');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkStringEx(1, 12, 'INDEX.HTML');", u"checkstringex12recommendedurl", u"s:./", 0, nullptr},
    {u"$n = checkStringEx(0, 12, 'a/default.htm');", u"checkstringex12docname", u"unset", 0, nullptr},
    {u"$p1 = checkStringEx(0, 13, 'a@b.org; c@d.org'); $n = ($p1 * 10) + checkStringEx(0, 13, 'a@b.org, c@d.org');",
     u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 13, 'a@b.org;?c@d.org');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkStringEx(0, 14, ' 12 px');", u"checkstringex14unit", u"s:px", 0, nullptr},
    {u"$p1 = checkStringEx(0, 14, '12P'); $n = ($p1 * 10) + checkStringEx(0, 14, '12Cm');", u"n", u"i:1", 0, nullptr},
    {u"$p1 = checkStringEx(0, 15, 'a \"b'); $n = ($p1 * 10) + checkStringEx(0, 15, '\"a\\\\\"b\"');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 16, 'c:\\\\a'); $p2 = checkStringEx(0, 16, 'a\\\\b'); $n = ($p1 * 100) + ($p2 * 10) + checkStringEx(0, 16, 'javascript:a\\\\b');",
     u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 16, 'c:');", u"n", u"i:0", 0, nullptr},
    // Mode 17: "//" in a path; short texts and schemes past the first 21 characters are safe.
    {u"$p1 = checkStringEx(0, 17, 'http://a.org//b'); $n = ($p1 * 10) + checkStringEx(0, 17, 'http://a.org/b?x=//');",
     u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 17, 'file:///c:/a//x'); $n = ($p1 * 10) + checkStringEx(0, 17, 'javascript://x//');",
     u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 17, 'http://a.org/r?u=http://b'); $n = ($p1 * 10) + checkStringEx(0, 17, 'a/b/http://c');",
     u"n", u"i:0", 0, nullptr},
    {u"$n = checkStringEx(0, 17, '/') + checkStringEx(0, 17, '') + checkStringEx(0, 17, 'file:');",
     u"n", u"i:0", 0, nullptr},
    {u"$n = checkStringEx(0, 18, 'a,b,,');", u"n", u"i:3", 0, nullptr},
    {u"$p1 = checkStringEx(0, 23, ' HTTPS://x'); $n = ($p1 * 10) + checkStringEx(0, 23, 'news:x');", u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 30, \"a\\nb\") * 10 + checkStringEx(0, 30, 'ab');", u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 33, \" \\t\") * 10 + checkStringEx(0, 33, ' a');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 35, 'ab'); $n = ($p1 * 10) + checkStringEx(0, 35, '');", u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 36, 'a-1_b'); $n = ($p1 * 10) + checkStringEx(0, 36, '1a');", u"n", u"i:10", 0, nullptr},
    // Mode 37: icon sizes.
    {u"$p1 = checkStringEx(0, 37, '16x16 32X32'); $n = ($p1 * 10) + checkStringEx(0, 37, ' ANY ');", u"n", u"i:11", 0, nullptr},
    {u"$n = checkStringEx(0, 37, '16x16 32x32 16X16');", u"checkstringex37badlist",
     u"s:1 duplicate size; each size should be unique", 0, nullptr},
    {u"$n = checkStringEx(0, 37, '016x16 x 4x');",
     u"checkstringex37badlist", u"s:\"016x16\", \"x\", and \"4x\"", 0, nullptr},
    {u"$p1 = checkStringEx(0, 38, 'document.write(1)'); $n = ($p1 * 10) + checkStringEx(0, 38, 'Document.write(1)');",
     u"n", u"i:10", 0, nullptr},
    {u"$p1 = checkStringEx(0, 43, 'text/html; charset=x'); $n = ($p1 * 10) + checkStringEx(0, 43, 'text/html; charset=');",
     u"n", u"i:10", 0, nullptr},
    // Mode 44: refresh contents.
    {u"$p1 = checkStringEx(0, 44, '5; URL=next.htm'); $n = ($p1 * 10) + $checkstringex44time;", u"n", u"i:15", 0, nullptr},
    {u"$n = checkStringEx(0, 44, '5;URL=next.htm');", u"n", u"i:0", 0, nullptr},
    {u"$n = checkStringEx(0, 44, '5; url=\\'next.htm\\'');", u"n", u"i:0", 0, nullptr},
    {u"$p1 = checkStringEx(0, 44, ' 7'); $n = ($p1 * 10) + checkStringEx(0, 44, '-1');", u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 44, '5; ');", u"n", u"i:0", 0, nullptr},
    // Mode 64: robots names.
    {u"$p1 = checkStringEx(1, 64, 'robots'); $n = ($p1 * 10) + checkStringEx(0, 64, 'robots');", u"n", u"i:1", 0, nullptr},
    {u"$p1 = checkStringEx(1, 64, 'Googlebot-News'); $n = ($p1 * 10) + checkStringEx(1, 64, 'adsbot-google');",
     u"n", u"i:11", 0, nullptr},
    {u"$p1 = checkStringEx(0, 68, ''); $p2 = checkStringEx(0, 80, 'x'); $n = ($p1 * 10) + $p2 + checkStringEx(0, 99, 'x');",
     u"n", u"i:10", 0, nullptr},
    {u"$n = checkStringEx(0, 8);", u"n", u"i:0", 98081402, u" for checkStringEx()"},
};

// In mode 37 a size may not start with a zero or lack a side, so 016x16, x and 4x are all listed;
// 16X16 repeats 16x16 because case is ignored. Mode 44 needs a space after the semicolon and an
// unquoted address: '5; URL=next.htm' gives 1 and stores 5 as the time, hence 15. In mode 64 the
// first argument changes the verdict: robots gives 1 with 0 but 0 with 1, while the two crawler
// names give 1 with 1. Mode 16 accepts a backslash in a\b, but not after a drive letter or
// javascript:.
TEST(HtmlValueChecks, CheckStringExModes) { runScriptCases(kCheckStringEx, std::size(kCheckStringEx)); }

// Check 31 looks for a run of two or more white-space characters anywhere, not for two words.
TEST(HtmlValueChecks, CheckStringExWhiteSpaceRun) {
    struct RunCase {
        const char16_t* text;
        std::int32_t result;
    };
    // Space, tab, line feed, carriage return and form feed count, in any mixture. "a b c" has two
    // spaces but no two side by side, so it gives 0. The no-break space and the vertical tab do
    // not count, which leaves a single white-space character in the last two texts.
    constexpr RunCase kCases[] = {
        {u"a  b", 1},     {u"a\t\nb", 1}, {u"  ", 1},   {u"ab\r\n", 1}, {u"  a", 1}, {u"\f\r", 1},
        {u"a b", 0},      {u"a b c", 0},  {u" a ", 0},  {u"ab", 0},     {u"", 0},    {u" ", 0},
        {u"a\u00A0 b", 0}, {u"a\v b", 0},
    };
    // One interpreter serves all cases, but each gets a fresh error store, so an error in one case
    // cannot show up in the next.
    InterpreterW interpreter;
    for (const RunCase& c : kCases) {
        const StrStoreW text(c.text);
        // Narrows each UTF-16 unit to one byte, which is enough for a label in a failure message;
        // the check itself uses the full text.
        SCOPED_TRACE(testing::Message() << std::string(text.view().begin(), text.view().end()));
        ErrorStoreW errors;
        // Called directly and not through a script, so the control characters reach the check
        // without passing through script string escapes. The last argument, the auxiliary value,
        // may be null here.
        EXPECT_EQ(checkStringExRP(interpreter, &errors, 0, 31, &text, nullptr), c.result);
        EXPECT_FALSE(errors.hasError);
    }
}

TEST(HtmlValueChecks, CheckStringExWithoutTextOrAux) {
    InterpreterW interpreter;
    ErrorStoreW errors;
    // A null text gives 1, the same number as a match, so the result alone does not reveal the
    // failure; the error id does. It is the id that checkArray reports for a value that is no
    // array.
    EXPECT_EQ(checkStringExRP(interpreter, &errors, 0, 2, nullptr, nullptr), 1);
    EXPECT_EQ(errors.id, 2006051203);
}

}  // namespace
