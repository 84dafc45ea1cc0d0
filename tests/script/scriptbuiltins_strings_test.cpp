// scriptbuiltins_strings_test.cpp - the text built-ins run as whole scripts: candidate-list tests, comparisons
// and searches, pieces, trimming and case, conversions, replacing, pluralize, convertString(Ex) and dissect.
#include "script/scriptbuiltins.h"

#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>

namespace {

// Each row holds a script, the variable read after it, that variable's expected value, the error
// id (0 for none) and a piece of the error text, where null means no text check. The built-ins
// return the one-based position of the first candidate that fits, or 0. For
// beginsWithNoCase('HeLLo', 'x', 'hEl'), 'x' fails and 'hEl' fits, giving 2. An empty candidate
// begins every text, so it matches too. matchNumber takes the leading digits of '12ab', and
// matchCase compares the integer 5 with '5' as text. A missing comma gives 0 and error 98012903.
constexpr ScriptCase kCandidateTests[] = {
    {u"$n = beginsWithNoCase('HeLLo', 'x', 'hEl');", u"n", u"i:2", 0, nullptr},
    {u"$n = beginsWithCase('Hello', 'hel', 'x');", u"n", u"i:0", 0, nullptr},
    {u"$n = beginsWithCase('abc', 'x', '');", u"n", u"i:2", 0, nullptr},
    {u"$n = endsWithCase('page.HTM', '.htm');", u"n", u"i:0", 0, nullptr},
    {u"$n = endsWithNoCase('page.HTM', '.htm');", u"n", u"i:1", 0, nullptr},
    {u"$n = endsWithCase('htm', 'a.htm', 'htm');", u"n", u"i:2", 0, nullptr},
    {u"$n = matchCase('abc', 'abC', 'abc');", u"n", u"i:2", 0, nullptr},
    {u"$n = matchCase(5, '5');", u"n", u"i:1", 0, nullptr},
    {u"$n = matchNoCase('ABC', 'abd', 'abc');", u"n", u"i:2", 0, nullptr},
    {u"$n = matchNoCase('ÀB', 'àb');", u"n", u"i:1", 0, nullptr},
    {u"$n = matchNumber('12ab', 5, 12);", u"n", u"i:2", 0, nullptr},
    {u"$n = matchNumber(7);", u"n", u"i:0", 0, nullptr},
    // After a match the later candidates are passed over unevaluated.
    {u"$n = matchCase('a', 'a', $nosuch, $b = 1);", u"b", u"unset", 0, nullptr},
    {u"$n = beginsWithCase('a', 'b' 'c');", u"n", u"i:0", 98012903, u" for beginsWith()"},
    {u"$n = endsWithNoCase('a' 'b');", u"n", u"i:0", 98012903, u" for endsWith()"},
};

// The position counts the candidates after the tested text, so a script can use the result both as
// a truth value and as an index.
TEST(StringBuiltIns, CandidateListsGiveThePositionOfTheFirstMatch) {
    // Table and count are separate arguments, so both must name the same table; another table's
    // size would skip rows or read past the end.
    runScriptCases(kCandidateTests, std::size(kCandidateTests));
}

// Comparisons give -1, 0 or 1. With case kept, 'B' sorts before 'a' because its character code is
// lower (0x42 against 0x61); stricmp folds case first and gives 1. Searches are zero-based with -1
// for not found: 'll' in 'HeLLo' is at 2 and 'o' at 4, hence 2 * 10 + 4 = 24. strlen measures the
// text form of a number, and 1.5 becomes "1.500000", 8 characters. On a syntax error strlen
// delivers -1, while strcmp and strpos deliver 0.
constexpr ScriptCase kComparisons[] = {
    {u"$n = strcmp('a', 'b');", u"n", u"i:-1", 0, nullptr},
    {u"$n = strcmp('b', 'a');", u"n", u"i:1", 0, nullptr},
    {u"$n = strcmp('ab', 'abc');", u"n", u"i:-1", 0, nullptr},
    {u"$n = strcmp('B', 'a');", u"n", u"i:-1", 0, nullptr},
    {u"$n = stricmp('ABC', 'abc');", u"n", u"i:0", 0, nullptr},
    {u"$n = stricmp('B', 'a');", u"n", u"i:1", 0, nullptr},
    {u"$n = strncmp('abcX', 'abcY', 3);", u"n", u"i:0", 0, nullptr},
    {u"$n = strncmp('abcX', 'abcY', 0);", u"n", u"i:0", 0, nullptr},
    {u"$n = strnicmp('ABx', 'aby', 2);", u"n", u"i:0", 0, nullptr},
    {u"$n = strncmp('ab', 'abc', 5);", u"n", u"i:-1", 0, nullptr},
    // A negative count compares the whole texts.
    {u"$n = strncmp('abcX', 'abcY', -1);", u"n", u"i:-1", 0, nullptr},
    {u"$n = strnicmp('abc', 'ABC', -5);", u"n", u"i:0", 0, nullptr},
    {u"$n = strcmp('a');", u"n", u"i:0", 98081402, u" for str[ni]cmp()"},
    {u"$n = strpos('hello', 'll');", u"n", u"i:2", 0, nullptr},
    {u"$n = strpos('hello', 'LL');", u"n", u"i:-1", 0, nullptr},
    {u"$n = strpos('hello', 'x');", u"n", u"i:-1", 0, nullptr},
    {u"$n = stripos('HeLLo', 'll');", u"n", u"i:2", 0, nullptr},
    {u"$n = (getStringStartIndex('HeLLo', 'll') * 10) + stripos('HeLLo', 'o');", u"n", u"i:24", 0, nullptr},
    {u"$n = strpos 'a';", u"n", u"i:0", 98012902, u" for strpos()"},
    {u"$n = strlen(1234);", u"n", u"i:4", 0, nullptr},
    {u"$n = strlen(1.5);", u"n", u"i:8", 0, nullptr},
    {u"$n = strlen('');", u"n", u"i:0", 0, nullptr},
    {u"$n = strlen('abc' 'd');", u"n", u"i:-1", 98012903, u" for strlen()"},
};

// A count longer than both texts changes nothing: strncmp('ab', 'abc', 5) still finds the shorter
// text smaller. A count of 0 compares nothing and reports equality.
TEST(StringBuiltIns, ComparisonsAndSearches) { runScriptCases(kComparisons, std::size(kComparisons)); }

// A negative start uses up part of the count: start -2 with count 5 covers positions -2 to 2, so
// only "abc" remains, and -5 with 2 ends before the text begins. A count of -1 takes the rest.
// trim works through nested arrays and leaves integers as integers, while ltrim leaves array
// elements alone. toUpper keeps 'ß' as it is, so the text does not grow, and it leaves its
// argument variable unchanged.
constexpr ScriptCase kPieces[] = {
    {u"$s = getMidString('abcdef', -2, 5);", u"s", u"s:abc", 0, nullptr},
    {u"$s = getMidString('abcdef', -5, 2);", u"s", u"s:", 0, nullptr},
    {u"$s = getMidString('abcdef', 2, -1);", u"s", u"s:cdef", 0, nullptr},
    {u"$s = getMidString('abcdef', 2, 2);", u"s", u"s:cd", 0, nullptr},
    {u"$s = getMidString('abcdef', 6, 1);", u"s", u"s:", 0, nullptr},
    // start + count beyond the 32-bit range neither wraps nor reaches outside the text.
    {u"$s = getMidString('abcdef', 1, 2147483647);", u"s", u"s:bcdef", 0, nullptr},
    {u"$s = getMidString('abcdef', 2147483647, 2147483647);", u"s", u"s:", 0, nullptr},
    {u"$s = trim(\" \\t a b \\n\");", u"s", u"s:a b", 0, nullptr},
    {u"$s = ltrim('  a  ') + '|';", u"s", u"s:a  |", 0, nullptr},
    {u"$s = rtrim('  a  ') + '|';", u"s", u"s:  a|", 0, nullptr},
    {u"$s = trim(5);", u"s", u"i:5", 0, nullptr},
    {u"$a[0] = ' x '; $a[1] = 5; $a[2][0] = ' y '; $r = trim($a);", u"r", u"array(\"x\", 5, array(\"y\"))", 0, nullptr},
    {u"$a[0] = ' x '; $r = ltrim($a);", u"r", u"array(\" x \")", 0, nullptr},
    {u"$s = toUpper('straße é');", u"s", u"s:STRAßE É", 0, nullptr},
    {u"$s = toLower('ÀBI');", u"s", u"s:àbi", 0, nullptr},
    {u"$s = toUpper(5);", u"s", u"i:5", 0, nullptr},
    {u"$s = 'Ab'; $r = toUpper($s);", u"s", u"s:Ab", 0, nullptr},
    {u"$s = toLower('A' 'B');", u"z", u"unset", 98012903, u" for toLower()"},
};

// The '|' added after ltrim and rtrim shows where the blanks end. In the last row $z is never
// assigned, so that row checks the error alone.
TEST(StringBuiltIns, PiecesTrimmingAndCase) { runScriptCases(kPieces, std::size(kPieces)); }

// toInt reads leading digits and cuts fractions towards zero, so -3.9 gives -3. Without a format
// toStringF gives two decimals; '%+08.2f' pads -3 with zeros to eight characters, "-0003.00". A
// refused format yields "none" and raises no error, even over an earlier value, as the row
// starting with $s = 1 shows. An empty search text replaces nothing. pluralize looks at the ending
// with case, so 'bus' gets "es" but 'BUS' only "s"; with 1 as third argument it adds "y" or "ies"
// to the stem.
constexpr ScriptCase kConversions[] = {
    {u"$n = toInt('42abc');", u"n", u"i:42", 0, nullptr},
    {u"$n = toInt(-3.9);", u"n", u"i:-3", 0, nullptr},
    {u"$n = toInt('x');", u"n", u"i:0", 0, nullptr},
    {u"$s = toString(5);", u"s", u"s:5", 0, nullptr},
    {u"$s = toString(1.5);", u"s", u"s:1.500000", 0, nullptr},
    {u"$s = toString('x');", u"s", u"s:x", 0, nullptr},
    {u"$s = toStringF('3.14159');", u"s", u"s:3.14", 0, nullptr},
    {u"$s = toStringF(2, '[%5.1f]');", u"s", u"s:[  2.0]", 0, nullptr},
    {u"$s = toStringF(1.5, '%E %%');", u"s", u"s:1.500000E+00 %", 0, nullptr},
    {u"$s = toStringF(3, '%a');", u"s", u"s:0x1.8p+1", 0, nullptr},
    {u"$s = toStringF(-3, '%+08.2f');", u"s", u"s:-0003.00", 0, nullptr},
    // A script's format reaches the formatter only as literal text, "%%" and one floating conversion.
    {u"$s = 1; $s = toStringF(1, '%d');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%s');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%n');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%f %f');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, 'plain');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%1000f');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%.1000f');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%*f');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%lf');", u"s", u"none", 0, nullptr},
    {u"$s = toStringF(1, '%');", u"s", u"none", 0, nullptr},
    {u"$s = replaceStringCase('aXbxc', 'x', '-');", u"s", u"s:aXb-c", 0, nullptr},
    {u"$s = replaceStringNoCase('aXbxc', 'x', '-');", u"s", u"s:a-b-c", 0, nullptr},
    {u"$s = replaceStringNoCase('abc', '', '-');", u"s", u"s:abc", 0, nullptr},
    {u"$s = replaceStringCase('abc', '', '-');", u"s", u"s:abc", 0, nullptr},
    {u"$s = replaceStringCase('abc', 'b');", u"s", u"s:abc", 98081402, u" for replaceString[No]Case()"},
    {u"$s = pluralize('bus', 2);", u"s", u"s:buses", 0, nullptr},
    {u"$s = pluralize('BUS', 2);", u"s", u"s:BUSs", 0, nullptr},
    {u"$s = pluralize('cat', 1);", u"s", u"s:cat", 0, nullptr},
    {u"$s = pluralize('pupp', 1, 1);", u"s", u"s:puppy", 0, nullptr},
    {u"$s = pluralize('pupp', 0, 1);", u"s", u"s:puppies", 0, nullptr},
    {u"$s = pluralize('cat', 2, 7);", u"s", u"s:cat", 0, nullptr},
};

// An unknown third argument to pluralize, such as 7, returns the word unchanged. A missing
// replacement text also returns the subject unchanged, but with error 98081402.
TEST(StringBuiltIns, ConversionsReplacingAndPlurals) { runScriptCases(kConversions, std::size(kConversions)); }

// convertString takes its steps as bits, so 65544 (65536 + 8) asks for two of them, while
// convertStringEx takes one mode number: 3 is not 1 plus 2. Mode 3 finds the extension in the last
// path segment after dropping query and fragment, so 'a.b/c' has none although a directory
// contains a dot. Step 4 finds "charset=" in whatever case and keeps the value's own case.
constexpr ScriptCase kCleaning[] = {
    {u"$s = convertString(65544, \"  a \\t  b  \");", u"s", u"s:a b", 0, nullptr},
    {u"$s = convertString(4, 'text/html; CharSet=UTF-8');", u"s", u"s:UTF-8", 0, nullptr},
    {u"$s = convertString(4, 'text/html');", u"s", u"s:", 0, nullptr},
    {u"$s = convertString(1, 'a&amp;b&#65;');", u"s", u"s:a&bA", 0, nullptr},
    {u"$s = convertString(32, 'a%20b+c');", u"s", u"s:a b c", 0, nullptr},
    {u"$s = convertString(2, ' LinkPage(\"x.htm\")');", u"s", u"s:x.htm", 0, nullptr},
    {u"$s = convertString(2, 'other(\"x.htm\")');", u"s", u"s:", 0, nullptr},
    {u"$s = convertString(16, 'a b c');", u"s", u"s:abc", 0, nullptr},
    {u"$s = convertString(0, ' a ');", u"s", u"s: a ", 0, nullptr},
    {u"$s = convertString(1 'a');", u"s", u"s:", 98081402, u" for process_convertString()"},
    {u"$s = convertStringEx(1, 'a1-b2é');", u"s", u"s:abé", 0, nullptr},
    {u"$s = convertStringEx(2, 'a1-b2');", u"s", u"s:a1b2", 0, nullptr},
    {u"$s = convertStringEx(3, 'http://x.org/a/b.HTM?q=1.x#f.y');", u"s", u"s:HTM", 0, nullptr},
    {u"$s = convertStringEx(3, 'http://x.org/a.b/c');", u"s", u"s:", 0, nullptr},
    {u"$s = convertStringEx(4, 'LEFT');", u"s", u"s:, like style=\"clear: left\"", 0, nullptr},
    {u"$s = convertStringEx(4, 'All');", u"s", u"s:, like style=\"clear: both\"", 0, nullptr},
    {u"$s = convertStringEx(4, 'top');", u"s", u"s:", 0, nullptr},
    {u"$s = convertStringEx(5, 'a?b,c');", u"s", u"s:a", 0, nullptr},
    {u"$s = convertStringEx(5, 'ab?c');", u"s", u"s:ab", 0, nullptr},
    {u"$s = convertStringEx(6, '  a  b ');", u"s", u"s:a b", 0, nullptr},
    {u"$s = convertStringEx(9, ' x ');", u"s", u"s: x ", 0, nullptr},
    {u"$s = convertStringEx(1);", u"s", u"s:", 98081402, u" for process_convertStringEx()"},
};

// Step value 0 and the unknown mode 9 return the text untouched, blanks included, whereas a syntax
// error gives an empty string.
TEST(StringBuiltIns, ConvertStringStepsAndModes) { runScriptCases(kCleaning, std::size(kCleaning)); }

// Modes 2 and 3 split at blanks and commas and drop empty pieces. Modes 1, 4 and 5 build
// name/value entries separated by '&', ',' and ';'. In 'a=1&b=&c', b holds an empty string, while
// c has no '=' and so counts as an entry but is not set. For a repeated name the last value wins.
// The result 20 means two entries times 10, plus 0 because nothing is set under '=x'.
constexpr ScriptCase kDissect[] = {
    {u"$d = dissect(2, ' a  b ');", u"d", u"array(\"a\", \"b\")", 0, nullptr},
    {u"$d = dissect(3, ',a,,b,');", u"d", u"array(\"a\", \"b\")", 0, nullptr},
    {u"$d = dissect(1, 'a=1&b=&c'); $x = $d['a'];", u"x", u"s:1", 0, nullptr},
    {u"$d = dissect(1, 'a=1&b=&c'); $x = $d['b'];", u"x", u"s:", 0, nullptr},
    {u"$d = dissect(1, 'a=1&b=&c'); $x = isSet($d['c']);", u"x", u"i:0", 0, nullptr},
    {u"$d = dissect(1, 'a=1&b=&c&&'); $n = $d.arrayLength();", u"n", u"i:3", 0, nullptr},
    {u"$d = dissect(1, '=x&a=1&a=2'); $n = ($d.arrayLength() * 10) + isSet($d['=x']);", u"n", u"i:20", 0, nullptr},
    {u"$d = dissect(1, 'a=1&a=2'); $x = $d['a'];", u"x", u"s:2", 0, nullptr},
    {u"$d = dissect(4, ' a=1 , b '); $x = $d['a'];", u"x", u"s:1", 0, nullptr},
    {u"$d = dissect(5, 'x=1; y=2'); $x = $d['y'];", u"x", u"s:2", 0, nullptr},
    {u"$d = 5; $d = dissect(7);", u"d", u"none", 0, nullptr},
    {u"$d = 5; $d = dissect(7, 'x');", u"d", u"none", 98012903, u"right parenthesis"},
};

TEST(StringBuiltIns, DissectSplitsListsAndQueries) { runScriptCases(kDissect, std::size(kDissect)); }

// The case mapping reads compiled-in tables: several threads mapping at once agree with one thread.
TEST(StringBuiltIns, CaseMappingIsThreadSafe) {
    // Each call builds its own ScriptRun, so the threads share no script variables. The loop
    // assigns $s afresh on every pass, so the text does not grow: the end value is one upper-case
    // and one lower-case mapping joined.
    auto mapped = [] {
        ScriptRun run(u"$s = ''; for ($i = 0; $i < 200; $i++) { $s = toUpper('ÀéiZ'); $s = $s + toLower('ÀÉIZ'); }");
        return run.var(u"s");
    };
    // One slot per thread means no two threads write the same string, so no lock is needed.
    std::u16string results[4];
    std::thread threads[4];
    // i is captured by value because the loop changes it while threads are starting; a reference
    // could send two threads to one slot.
    for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { results[i] = mapped(); });
    // Joining comes before the results are read, and before the thread objects are destroyed,
    // since destroying a joinable std::thread ends the process.
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, u"s:ÀÉIZàéiz");
}

}  // namespace
