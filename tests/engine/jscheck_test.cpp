// jscheck_test.cpp - the JavaScript check as a pure function: regular expressions told from division, templates,
// the structure errors it reports at their places, and bounded work on hostile input.
#include "engine/jscheck.h"

#include "core/char16.h"
#include "engine/messageids.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace engine {
namespace {

// Runs the checker over one UTF-16 text per case and compares the messages it leaves. Each call of
// this helper builds a fresh message list, sets the JavaScript kind before checking and returns
// the list, so no state passes between cases. Tests of clean scripts turn the list into text and
// expect it empty; tests of mistakes look at the first message or at the count. The last test
// leaves the checker out and asks the tokenizer for a single token.
std::deque<CheckMessage> check(std::u16string_view text) {
    std::deque<CheckMessage> out;
    const TextPlaces places(text);
    SyntaxMessages messages(out, places);
    useJavaScriptMessageKind(messages);
    checkJavaScript(text, messages);
    return out;
}

// Gives one line per message, as line:character, id and text. An empty list gives an empty string,
// so comparing with "" demands silence and prints whatever was found when it fails.
std::string describe(const std::deque<CheckMessage>& messages) {
    std::string out;
    for (const CheckMessage& m : messages) {
        out += std::to_string(m.line) + ":" + std::to_string(m.character) + " " + std::to_string(m.id) + " " +
               utf16ToUtf8(m.text.view()) + "\n";
    }
    return out;
}

TEST(JsCheck, AcceptsTheFormsOfCurrentScripts) {
    const std::u16string script =
        u"#!/usr/bin/env node\n"
        u"'use strict';\n"
        u"import x, { y as z } from \"./m.js\";\n"
        u"export default async function* gen(a = 1, ...rest) { yield* rest; await x; }\n"
        u"const re = /[/\\]]+\\/(?<n>x)/giu, half = a / 2 / b, t = `a${ `b${c}` + {d: 1}.d }e`;\n"
        u"if (x) /re/.test(y); else z = (y) / 2;\n"
        u"for (let i = 0; i < 10; i++) { i++ / 2; }\n"
        u"for await (const v of it) {}\n"
        u"label: while (true) { break label; }\n"
        u"class A extends B { #p = 1; static *m() {} get if() { return this.#p; } static { } }\n"
        u"const o = { if: 1, for: 2, *g() {}, [k]: 1, 'q': 2, async f() {} };\n"
        u"let n = 0x1F + 0o17 + 0b1 + 1_000 + .5e-3 + 10n + 1..toString().length;\n"
        u"a?.b?.[c]?.(d) ?? e; a ? .5 : 1; x ||= y; x &&= y; x ?\?= y;\n"
        u"<!-- legacy comment\n"
        u"--> also a comment\n"
        u"s = 'line\\\ncontinued' + \"\u2028\";\n"
        u"/* several\nlines */ f(function () {}, () => ({}), [, , 1]);\n"
        u"try { } catch { } finally { }\n"
        u"\u00FCber = \u5B57 + $ + _;\n";
    EXPECT_EQ(describe(check(script)), "");
    EXPECT_EQ(describe(check(u"")), "");
}

// Line and character both count from 1, in the text as given: in "x = a + * b;" the star is the
// ninth character.
struct ErrorCase {
    const char16_t* text;
    const char* key;
    std::int32_t line;
    std::int32_t character;
};

TEST(JsCheck, ReportsEachMistakeOnceAtItsPlace) {
    // Unclosed constructs are placed at their opening, not where the text ends: the brace in the
    // second case is at 1:8 although the input runs on to a later line. A wrong closer or operator
    // is placed at itself, and a missing name at the token after the dot.
    const ErrorCase cases[] = {
        {u"f(a, b;\n", "JS_SEMICOLON_IN_BRACKETS", 1, 7},
        {u"if (a) {\n  b();\n", "JS_UNCLOSED_BRACKET", 1, 8},
        {u"f(a]", "JS_MISMATCHED_BRACKET", 1, 4},
        {u"a();\n}", "JS_UNEXPECTED_CLOSER", 2, 1},
        {u"x = 'open\ny = 1;", "JS_UNCLOSED_STRING", 1, 5},
        {u"x = `open ${a}", "JS_UNCLOSED_TEMPLATE", 1, 5},
        {u"x = /open\n", "JS_UNCLOSED_REGEX", 1, 5},
        {u"x = 1; /* open", "JS_UNCLOSED_COMMENT", 1, 8},
        {u"x = 0x;", "JS_BAD_NUMBER", 1, 5},
        {u"x = 1e+;", "JS_BAD_NUMBER", 1, 5},
        {u"x = 3in;", "JS_IDENTIFIER_AFTER_NUMBER", 1, 5},
        {u"x = a + * b;", "JS_UNEXPECTED_OPERATOR", 1, 9},
        {u"x = (== 1);", "JS_UNEXPECTED_OPERATOR", 1, 6},
        {u"x = a.;", "JS_MISSING_NAME_AFTER_DOT", 1, 7},
        {u"if x { }", "JS_MISSING_PAREN_AFTER_KEYWORD", 1, 1},
        {u"var a = b c;", "JS_MISSING_OPERATOR", 1, 11},
        {u"x = \"a\" \"b\";", "JS_MISSING_OPERATOR", 1, 9},
        {u"x = \u201Cquoted\u201D;", "JS_INVALID_CHARACTER", 1, 5},
        {u"x = 1 \\ 2;", "JS_INVALID_CHARACTER", 1, 7},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        const std::deque<CheckMessage> found = check(c.text);
        // Stops the test before found[0] is read from an empty list. Further messages are allowed
        // here, since one mistake may lead to others.
        ASSERT_GE(found.size(), 1u);
        EXPECT_EQ(found[0].id, messageIdForKey(c.key)) << describe(found);
        EXPECT_EQ(found[0].line, c.line);
        EXPECT_EQ(found[0].character, c.character);
        EXPECT_EQ(found[0].type, ZOLENGINE_MESSAGE_ERROR);
        EXPECT_EQ(found[0].category.view(), u"JavaScript syntax");
        EXPECT_EQ(found[0].group, 0);
    }
}

TEST(JsCheck, NamesTheLineOfTheBracketItMeans) {
    const std::deque<CheckMessage> found = check(u"function f() {\n  g(1,\n  2];\n}");
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].text.view(), u"Expected \")\" to close \"(\" from line 2 before \"]\"");
    EXPECT_EQ(found[0].line, 3);
}

TEST(JsCheck, HostileInputEndsWithBoundedMessages) {
    for (const char16_t* unit : {u"(", u"[", u"{", u"`${", u"f(["}) {
        SCOPED_TRACE(utf16ToUtf8(unit));
        std::u16string text;
        for (int i = 0; i < 100000; ++i) text += unit;
        const std::deque<CheckMessage> found = check(text);
        // The cap on ordinary messages plus one last message saying that there were too many.
        EXPECT_EQ(found.size(), kMaxSyntaxMessages + 1);
        EXPECT_EQ(found.back().id, messageIdForKey("JS_TOO_MANY_MESSAGES"));
    }
    // Deep but balanced: nothing to report.
    std::u16string balanced = u"x = ";
    // Each turn opens an array, a template and a substitution, so the nesting reaches 300000
    // levels; a checker that called itself for each level could run out of stack.
    for (int i = 0; i < 100000; ++i) balanced += u"[`${";
    for (int i = 0; i < 100000; ++i) balanced += u"}`]";
    EXPECT_EQ(describe(check(balanced)), "");
    // Mismatched closers against a deep stack stay linear: the search for their opener is bounded.
    std::u16string mismatched(100000, u'(');
    // Searching the whole stack for each closer would take about 100000 times 100000 steps.
    mismatched += std::u16string(100000, u']');
    EXPECT_EQ(check(mismatched).size(), kMaxSyntaxMessages + 1);
    // Lone surrogates and zero characters.
    const std::u16string odd{u'x', u'=', 0xD800, u'"', 0xDC00, u'"', 0, u';'};
    // The odd units are a lone surrogate outside the string, another inside it and a zero after
    // it, yet exactly two messages are expected.
    EXPECT_EQ(check(odd).size(), 2u);
}

TEST(JsCheck, TokenizerTellsRegularExpressionsFromDivision) {
    struct Case {
        const char16_t* text;
        bool regexAllowed;
        JsTokenType type;
        std::size_t end;
    };
    // The caller says whether a regular expression may start here, and the same text then splits
    // differently: "/=a/" is one token of 4 units or the operator "/=" of 2. The end is the offset
    // just past the token, so "/a/g.x" ends at 4, flag included. In "/[/]/" the slash inside the
    // class does not close the expression.
    const Case cases[] = {
        {u"/a/g.x", true, JsTokenType::Regex, 4},
        {u"/a/g.x", false, JsTokenType::Punctuator, 1},
        {u"/=a/", true, JsTokenType::Regex, 4},
        {u"/=a/", false, JsTokenType::Punctuator, 2},
        {u"/[/]/", true, JsTokenType::Regex, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        JsTokenizer tokens(c.text);
        const JsToken t = tokens.next(c.regexAllowed);
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.end, c.end);
    }
}

}  // namespace
}  // namespace engine
