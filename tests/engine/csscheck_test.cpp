// csscheck_test.cpp - the CSS check as a pure function: what it accepts, the errors and warnings it reports at
// their places, and bounded work on hostile input.
#include "engine/csscheck.h"

#include "core/char16.h"
#include "engine/messageids.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace engine {
namespace {

// Runs one text through the CSS check and returns what it reported. A new deque and a new
// SyntaxMessages on each call keep message counts, and with them the message cap, from carrying
// over between cases. The message kind is set before checkCss starts, because the check adds its
// messages through that same object.
std::deque<CheckMessage> check(std::u16string_view text, CssInput input = CssInput::StyleSheet) {
    std::deque<CheckMessage> out;
    const TextPlaces places(text);
    SyntaxMessages messages(out, places);
    useCssMessageKind(messages);
    checkCss(text, input, messages);
    return out;
}

// One line per message, as "line:character id text". No messages gives an empty string, so
// comparing with "" both demands silence and prints the unwanted messages when the test fails.
std::string describe(const std::deque<CheckMessage>& messages) {
    std::string out;
    for (const CheckMessage& m : messages) {
        out += std::to_string(m.line) + ":" + std::to_string(m.character) + " " + std::to_string(m.id) + " " +
               utf16ToUtf8(m.text.view()) + "\n";
    }
    return out;
}

TEST(CssCheck, AcceptsTheFormsOfCurrentStyleSheets) {
    // Several forms here sit close to reported mistakes: "--empty: ;" is legal for a custom
    // property while "color: ;" is an error, and "-webkit-box-sizing" and "_zoom" must not draw
    // the unknown-property warning that "colr" gets.
    const std::u16string sheet =
        u"@charset \"utf-8\";\n"
        u"@import url(base.css) screen;\n@import \"print.css\" print;\n"
        u"@namespace svg url(http://www.w3.org/2000/svg);\n"
        u"<!-- -->\n"
        u":root { --gap: 4px; --empty: ; --block: { a: b }; }\n"
        u"a:hover, a[href$='.pdf'] > span::before { content: \"\\201C\"; color: rgb(0 0 0 / 50%) !important }\n"
        u"@media screen and (min-width: 40em) { .x { margin: calc(1px + 2%) } @supports (display: grid) { } }\n"
        u"@font-face { font-family: X; src: url( 'x.woff2' ) format(\"woff2\"); }\n"
        u"@-webkit-keyframes spin { from { transform: rotate(0) } 50.5% { opacity: .5 } to { } }\n"
        u"@page :first { margin: 1in; @top-left { content: 'x' } }\n"
        u"@layer base, theme;\n@layer base { p { -webkit-box-sizing: border-box; _zoom: 1 } }\n"
        u".card { color: red; &:hover { color: blue } .title { font-weight: bold } > p { margin: 0 } }\n"
        u"/* a comment */ div{background:url(data:image/png;base64,iVBO)}\n";
    EXPECT_EQ(describe(check(sheet)), "");
    // Declarations input has no selector or braces around it, as in a style attribute.
    EXPECT_EQ(describe(check(u"color: red; background: url(x.png) no-repeat", CssInput::Declarations)), "");
    EXPECT_EQ(describe(check(u"")), "");
    EXPECT_EQ(describe(check(u"  ;  ", CssInput::Declarations)), "");
}

struct ErrorCase {
    const char16_t* text;
    const char* key;
    std::int32_t line;
    std::int32_t character;
    // Rows that leave out the last two members mean an error in a style sheet. Initialization goes
    // by position, so a row that sets the input must spell out the type too.
    std::int32_t type = ZOLENGINE_MESSAGE_ERROR;
    CssInput input = CssInput::StyleSheet;
};

TEST(CssCheck, ReportsEachMistakeOnceAtItsPlace) {
    const ErrorCase cases[] = {
        {u"a { color: red;\n", "CSS_UNCLOSED_BLOCK", 1, 3},
        {u"a { color: red }\n/* open", "CSS_UNCLOSED_COMMENT", 2, 1},
        {u"a { content: \"open\n}", "CSS_STRING_LINE_BREAK", 1, 14},
        {u"a { content: 'open", "CSS_UNCLOSED_STRING", 1, 14},
        {u"a { b: url(x y) }", "CSS_BAD_URL", 1, 8},
        {u"a { b: url(x", "CSS_UNCLOSED_URL", 1, 8},
        {u"a { color: rgb(1, 2 }", "CSS_UNEXPECTED_TOKEN", 1, 21},
        {u"a { color red; }", "CSS_MISSING_COLON", 1, 5},
        {u"a { color: red\n  margin: 0 }", "CSS_MISSING_SEMICOLON", 2, 3},
        {u"a { color: ; }", "CSS_MISSING_VALUE", 1, 5},
        {u"a { color: red /* c */ margin: 0 }", "CSS_MISSING_SEMICOLON", 1, 24},
        {u"a { colr: red }", "CSS_UNKNOWN_PROPERTY", 1, 5, ZOLENGINE_MESSAGE_WARNING},
        {u"}\na {}", "CSS_UNEXPECTED_TOKEN", 1, 1},
        {u"h1 color: red;", "CSS_MISSING_BLOCK", 1, 1},
        {u"@media screen;", "CSS_AT_RULE_NEEDS_BLOCK", 1, 1},
        {u"@import url(a.css) { }", "CSS_AT_RULE_TAKES_NO_BLOCK", 1, 1},
        {u"@import screen;", "CSS_IMPORT_WITHOUT_ADDRESS", 1, 1},
        {u"@frobnicate x { }", "CSS_UNKNOWN_AT_RULE", 1, 1, ZOLENGINE_MESSAGE_WARNING},
        {u"a { @import url(x) }", "CSS_MISSING_SEMICOLON", 1, 19},
        {u"a { 12px: 3 }", "CSS_UNEXPECTED_TOKEN", 1, 5},
        {u"a { colr red; }", "CSS_EXPECTED_DECLARATION", 1, 5},
        {u"color: red; }", "CSS_UNEXPECTED_TOKEN", 1, 13, ZOLENGINE_MESSAGE_ERROR, CssInput::Declarations},
        {u"color: red; .x { }", "CSS_UNEXPECTED_TOKEN", 1, 13, ZOLENGINE_MESSAGE_ERROR, CssInput::Declarations},
        {u"a { b: (1 ] ) }", "CSS_UNEXPECTED_TOKEN", 1, 11},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        const std::deque<CheckMessage> found = check(c.text, c.input);
        // Fatal, because found[0] below needs an element. Only the first message is compared, so a
        // row may cause later ones, but the mistake itself has to come first.
        ASSERT_GE(found.size(), 1u);
        EXPECT_EQ(found[0].id, messageIdForKey(c.key)) << describe(found);
        EXPECT_EQ(found[0].line, c.line);
        EXPECT_EQ(found[0].character, c.character);
        EXPECT_EQ(found[0].type, c.type);
        EXPECT_EQ(found[0].group, ZOLENGINE_GROUP_STYLE);
    }
}

TEST(CssCheck, PlacesCountUtf16UnitsAndEveryKindOfLineBreak) {
    // A character outside the BMP is two units; CR LF, CR and LF each end a line.
    const std::deque<CheckMessage> found = check(u"a{}\r\nb{}\rc{}\n/*\U0001F600*/ d { colr: 1 }");
    ASSERT_EQ(found.size(), 1u) << describe(found);
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].character, 12);
    // The span covers the name alone, not the whole declaration.
    EXPECT_EQ(found[0].span, 4);
    EXPECT_EQ(found[0].text.view(), u"Unknown property \"colr\"");
    EXPECT_EQ(found[0].category.view(), u"CSS properties");

    // @font-face and its kind hold descriptors, not properties.
    EXPECT_EQ(describe(check(u"@font-face { src: url(a.woff); unicode-range: U+0-7F }")), "");

    // One message only, for the open block: the missing semicolon after the last declaration is
    // not a mistake.
    const std::deque<CheckMessage> syntax = check(u"a { color: red");
    ASSERT_EQ(syntax.size(), 1u);
    EXPECT_EQ(syntax[0].category.view(), u"CSS syntax");
}

TEST(CssCheck, HostileInputEndsWithBoundedMessages) {
    // 100,000 nested blocks of each kind, unclosed: one pass, no recursion, at most the bound and one last note.
    for (const char16_t* unit : {u"a{", u"(", u"[", u"@media x{", u"f("}) {
        SCOPED_TRACE(utf16ToUtf8(unit));
        std::u16string text;
        for (int i = 0; i < 100000; ++i) text += unit;
        const std::deque<CheckMessage> found = check(text);
        EXPECT_EQ(found.size(), kMaxSyntaxMessages + 1);
        EXPECT_EQ(found.back().id, messageIdForKey("CSS_TOO_MANY_MESSAGES"));
        // The same key covers "(", "[" and "f(" too, not just braces.
        EXPECT_EQ(found.front().id, messageIdForKey("CSS_UNCLOSED_BLOCK"));
    }
    // Closed again, the same depth is fine.
    std::u16string balanced;
    for (int i = 0; i < 100000; ++i) balanced += u"@media x{";
    balanced += std::u16string(100000, u'}');
    EXPECT_EQ(check(balanced).size(), 0u);

    // Lone surrogates, zero characters and stray closers are tokens like any other.
    const std::u16string odd{u'a', u'{', 0xD800, u':', 0xDC00, u';', 0, u'}', u'\\'};
    // Upper bounds, not exact counts: which messages such input gets is left open, only that they
    // stay few.
    EXPECT_LE(check(odd).size(), 3u);
    EXPECT_LE(check(std::u16string(1, 0xDBFF)).size(), 1u);
    // Works only while 5,000 stray closers are enough to pass the cap.
    EXPECT_EQ(check(std::u16string(5000, u')')).size(), kMaxSyntaxMessages + 1);
}

// Tokens must join without gaps or overlaps, white space and comments included, so each begins
// where the one before ended. The text packs in awkward cases: spaces inside url( ), an escaped
// space, an exponent with a unit, a string continued over a line break and an unclosed string at
// the end.
TEST(CssCheck, TokenizerCoversEveryUnitOnce) {
    const std::u16string text = u"a{b:url( x )c\\ d;e:#f 1.5e3px -2% --x +.5 <!-- --> @m \"s\\\n\" 'u}";
    CssTokenizer tokens(text);
    std::size_t at = 0;
    for (CssToken t = tokens.next(); t.type != CssTokenType::End; t = tokens.next()) {
        ASSERT_EQ(t.begin, at);
        // An empty token would leave the position unchanged; the fatal check ends the test instead
        // of looping forever.
        ASSERT_GT(t.end, t.begin);
        at = t.end;
    }
    EXPECT_EQ(at, text.size());
    // Asking again after the end must keep answering End.
    EXPECT_EQ(tokens.next().type, CssTokenType::End);
}

}  // namespace
}  // namespace engine
