// scriptbuiltins_web_test.cpp - the URL, JSON, regular-expression and cookie built-ins run as whole scripts,
// and the replacement expander on its own.
#include "script/scriptbuiltins.h"

#include "core/exception.h"
#include "script/scriptenginecalls.h"
#include "core/regex.h"
#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr ScriptCase kUrlAndJson[] = {
    {u"$s = encodeUrl('a b/\u00E9~-._');", u"s", u"s:a+b%2F%C3%A9~-._", 0, nullptr},
    {u"$s = decodeUrl('a+b%2F%C3%A9~');", u"s", u"s:a b/\u00E9~", 0, nullptr},
    {u"$s = decodeUrl(encodeUrl('x + y = 100%'));", u"s", u"s:x + y = 100%", 0, nullptr},
    {u"$s = encodeUrl('a' 'b');", u"s", u"s:", 98012903, u" for encodeUrl()"},
    {uR"($a[0] = 1; $a[1] = 'x'; $a[2] = 2.5; $s = json_encode($a);)", u"s", uR"(s:[1,"x",2.5])", 0, nullptr},
    {uR"($a['k'] = 'v'; $s = json_encode($a);)", u"s", uR"(s:{"k":"v"})", 0, nullptr},
    {u"$s = json_encode($nosuch);", u"s", u"s:null", 0, nullptr},
    // The value may be written over by its own JSON text.
    {u"$a = 'q'; $a = json_encode($a);", u"a", uR"(s:"q")", 0, nullptr},
    {u"$s = json_encode(5);", u"s", u"none", 2014040400,
     u"variable reference required for json_encode() (source: "},
    // A negative whole number reads as an integer, as the JSON reader reads it.
    {u"$v = json_decode('-5');", u"v", u"i:-5", 0, nullptr},
    {u"$v = json_decode('42');", u"v", u"i:42", 0, nullptr},
    {u"$v = json_decode('2.5');", u"v", u"d:2.50", 0, nullptr},
    {uR"($o = json_decode('{"k":"v","n":[1,2]} tail'); $v = $o['k'];)", u"v", u"s:v", 0, nullptr},
    {uR"($o = json_decode('{"k":"v","n":[1,2]}'); $v = $o['n'][1];)", u"v", u"i:2", 0, nullptr},
    {uR"($v = json_decode('"a\u00e9\/"');)", u"v", u"s:a\u00E9/", 0, nullptr},
    {u"$v = 1; $v = json_decode('');", u"v", u"none", 0, nullptr},
};

TEST(ScriptBuiltInsWeb, UrlAndJson) { runScriptCases(kUrlAndJson, std::size(kUrlAndJson)); }

constexpr ScriptCase kRegEx[] = {
    {u"$n = matchRegEx('[0-9]', 0, 'abc', 'a1');", u"n", u"i:2", 0, nullptr},
    {u"$n = matchRegEx('[0-9]', 0, 'abc', 'def');", u"n", u"i:0", 0, nullptr},
    {u"$n = matchRegEx('ABC', 1, 'xabcx');", u"n", u"i:1", 0, nullptr},
    {u"$n = matchRegEx('ABC', 0, 'xabcx');", u"n", u"i:0", 0, nullptr},
    {u"$n = matchRegEx('^b$', 2, \"a\\r\\nb\");", u"n", u"i:1", 0, nullptr},
    {u"$n = matchRegEx('^b$', 0, \"a\\nb\");", u"n", u"i:0", 0, nullptr},
    {u"$n = matchRegEx('a.b', 4, \"a\\nb\");", u"n", u"i:1", 0, nullptr},
    {u"$n = matchRegEx('a.b', 0, \"a\\nb\");", u"n", u"i:0", 0, nullptr},
    {u"$n = matchRegEx('1', 0, 'x', 51);", u"n", u"i:2", 0, nullptr},
    // After a match the rest of the list is not evaluated; a list that tests nothing compiles nothing.
    {u"$n = matchRegEx('a', 0, 'a', $nosuch[1]);", u"n", u"i:1", 0, nullptr},
    // The list of texts may be empty: nothing matches.
    {u"$n = matchRegEx('a', 0);", u"n", u"i:0", 0, nullptr},
    {u"$n = matchRegEx('a', 1) + 5;", u"n", u"i:5", 0, nullptr},
    {u"$n = matchRegEx('a', 0 'a');", u"n", u"i:0", 98012903, u" for matchRegEx()"},
    // Group references: by number in either form, by name, swapped.
    {uR"($s = replaceRegEx('ab-cd', '(\w)(\w)', '$2\1');)", u"s", u"s:ba-dc", 0, nullptr},
    {uR"($s = replaceRegEx('2024-05', '(?<y>\d+)-(?<m>\d+)', '\g<m>/\g<y>');)", u"s", u"s:05/2024", 0, nullptr},
    // A group beyond the count, an unknown name, a group that took no part: nothing.
    {uR"($s = replaceRegEx('ab', '(a)(x)?', '[$2$9$10\g<nope>\3]');)", u"s", u"s:[]b", 0, nullptr},
    {uR"($s = replaceRegEx('a', 'a', '$$-\$-\\\\-$x-\q');)", u"s", uR"(s:$-$-\-$x-\q)", 0, nullptr},
    {uR"($s = replaceRegEx('aXa', 'x', '-', 1);)", u"s", u"s:a-a", 0, nullptr},
    {uR"($s = replaceRegEx('aXa', 'x', '-');)", u"s", u"s:aXa", 0, nullptr},
    // Empty matches advance as Perl's do, so the search ends.
    {uR"($s = replaceRegEx('abc', 'x*', '-');)", u"s", u"s:-a-b-c-", 0, nullptr},
    {uR"($s = replaceRegEx('abc', '\b', '|');)", u"s", u"s:|abc|", 0, nullptr},
    {u"$s = replaceRegEx(\"a\\r\\nb\", '$', '!', 2);", u"s", u"s:a!\r\nb!", 0, nullptr},
    // Case escapes: a scope escape to the end, an item escape on one group or one character.
    {uR"($s = replaceRegEx('hello big world', '(\w+) (\w+) (\w+)', '\U$1 $2 $3');)", u"s", u"s:HELLO BIG WORLD", 0,
     nullptr},
    {uR"($s = replaceRegEx('HELLO BIG', '(\w+) (\w+)', '$1 \L$2');)", u"s", u"s:HELLO big", 0, nullptr},
    {uR"($s = replaceRegEx('hello big', '(\w+) (\w+)', '\F$1 $2');)", u"s", u"s:Hello big", 0, nullptr},
    {uR"($s = replaceRegEx('hELLO bIG', '(\w+) (\w+)', '\I$1 $2');)", u"s", u"s:Hello Big", 0, nullptr},
    {uR"($s = replaceRegEx('hello big', '(\w+) (\w+)', '\u$1 $2');)", u"s", u"s:HELLO big", 0, nullptr},
    {uR"($s = replaceRegEx('hello', '(\w+)', '\ux-$1');)", u"s", u"s:X-hello", 0, nullptr},
    {uR"($s = replaceRegEx('HELLO', '(\w+)', '\f$1');)", u"s", u"s:Hello", 0, nullptr},
    {uR"($s = replaceRegEx('a', 'a');)", u"s", u"s:", 98081402, u" for replaceRegEx()"},
};

TEST(ScriptBuiltInsWeb, RegEx) { runScriptCases(kRegEx, std::size(kRegEx)); }

// Lone surrogates in the text or the replacement neither fail nor crash: the library matches nothing at or in
// them (not even an empty text right before one), and the search goes on behind them.
TEST(ScriptBuiltInsWeb, LoneSurrogates) {
    const ScriptCase cases[] = {
        {u"$n = matchRegEx('b', 0, 'a\xD800" u"b');", u"n", u"i:1", 0, nullptr},
        {u"$n = matchRegEx('a.b', 4, 'a\xDC00" u"b');", u"n", u"i:0", 0, nullptr},
        {u"$s = replaceRegEx('a\xD800" u"b', 'x*', '-');", u"s", u"s:-a\xD800-b-", 0, nullptr},
        {u"$s = replaceRegEx('a\xDC00" u"b', '.', '\\U$0\xDBFF');", u"s", u"s:A\xDBFF\xDC00" u"B\xDBFF", 0,
         nullptr},
    };
    runScriptCases(cases, std::size(cases));
}

// The message a script raises, empty when it runs through.
std::u16string raisedBy(std::u16string_view script) {
    try {
        ScriptRun run(script);
    } catch (const Exception& e) {
        return e.message();
    }
    return {};
}

TEST(ScriptBuiltInsWeb, RegExFailuresRaiseTheRegExException) {
    struct Row {
        const char16_t* script;
        const char16_t* part;   // a part of the message
    };
    const Row rows[] = {
        {u"$n = matchRegEx('(', 0, 'a');", u"2011071700: ERegularExpressionError: missing closing parenthesis"},
        {u"$s = replaceRegEx('a', 'a(?<n>', '');", u"2011071700: ERegularExpressionError: "},
        // A lone surrogate in a pattern does not compile.
        {u"$n = matchRegEx('a\xD800', 0, 'a');", u"2011071700: ERegularExpressionError: "},
        // Catastrophic backtracking reaches the match limit instead of hanging the thread.
        {u"$n = matchRegEx('^(a|aa)+$', 0, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab');",
         u"2011071700: ERegularExpressionError: match limit exceeded"},
        {u"$s = replaceRegEx('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab', '^(a|aa)+$', '');",
         u"2011071700: ERegularExpressionError: match limit exceeded"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
        const std::u16string message = raisedBy(row.script);
        EXPECT_NE(message.find(row.part), std::u16string::npos) << std::string(message.begin(), message.end());
    }
}

TEST(ScriptBuiltInsWeb, ClearCookiesAsksTheEngineToDeleteAll) {
    static std::vector<std::u16string> calls;
    calls.clear();
    ScriptEngineCalls& engine = scriptEngineCalls();
    const ScriptEngineCalls saved = engine;
    engine.setCookie = [](const char16_t* cookie, const char16_t* url) -> std::int32_t {
        calls.push_back((cookie ? u"cookie " : u"none ") + std::u16string(url ? url : u"(null)"));
        return 0;
    };
    ScriptRun run(u"clearCookies(); $n = 1;");
    engine = saved;
    EXPECT_EQ(run.var(u"n"), u"i:1");
    EXPECT_EQ(calls, std::vector<std::u16string>{u"none *"});
    // Without an engine nothing happens and the script goes on.
    ScriptRun alone(u"clearCookies(); $n = 2;");
    EXPECT_EQ(alone.var(u"n"), u"i:2");
}

// The expander with groups given by hand: ranges outside the text and unset groups insert nothing.
TEST(RegexReplacement, ExpandsGroupsSafely) {
    const std::u16string subject = u"abcdef";
    const std::size_t unset = SIZE_MAX;
    const std::size_t groups[] = {0, 6, 1, 3, unset, unset, 4, 99, 5, 2};
    const RegexReplacement replacement(u"<$1|$2|$3|$4|$5|\\g<two>|\\I$0>",
                                       [](std::u16string_view name) { return name == u"two" ? 2 : -1; });
    std::u16string out = u"=";
    replacement.expand(subject, groups, std::size(groups) / 2, out);
    EXPECT_EQ(out, u"=<bc||||||Abcdef>");
}

}  // namespace
