// scriptlexer_test.cpp - cutting tokens out of script text: kinds, longest operators, literals, comments, errors.
#include "script/scriptlexer.h"

#include "core/errorstorew.h"
#include "core/kxalloc.h"
#include "core/strstoreexw.h"
#include "script/kxtokenclass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the lexer over small script texts and compares the tokens, flags and error text with what
// is expected. The token, literal and error tables go through one collector that calls lexToken
// until it fails or flags the end of the text. Each recorded token has its text and its flags at
// the same index of two parallel lists. The last two tests call lexToken directly, because they
// need a prepared error store or a failing allocation.
struct Lexed {
    std::vector<std::u16string> texts;
    std::vector<std::uint32_t> flags;
    std::u16string error;   // full text, "" without an error
};

Lexed lexAllOf(std::u16string_view text) {
    StrStoreExW source;
    source.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    ErrorStoreW errors;
    Lexed out;
    StrStoreW token;
    std::uint32_t flags = 0;
    // The bound keeps a lexer that never reports the end from hanging the test; a table text must
    // therefore stay under 100 tokens.
    for (int guard = 0; guard < 100; ++guard) {
        // A failed call records no token, so the error is read from the store after the loop.
        if (!lexToken(source, errors, token, flags)) break;
        out.texts.push_back(token.toU16String());
        out.flags.push_back(flags);
        // The last token can carry the end flag itself: "'it\'s'" gives one token. In "a // to the
        // end" text remains behind a, so a second call skips the comment and yields the empty
        // token.
        if (flags & KXTokenClass::kLexEndOfText) break;
    }
    if (errors.hasError) out.error = errors.getErrorText().toU16String();
    return out;
}

using Texts = std::vector<std::u16string>;

struct TokenCase {
    const char16_t* source;
    Texts texts;
};

// The longest match wins, so "<<=" is one token, and "1e5e" splits into "1e5" and "e". A sign is
// cut apart from its number: "-5" gives "-" and "5".
TEST(ScriptLexer, CutsTokensOfEveryKind) {
    const TokenCase cases[] = {
        {u"$x = 5;", {u"$", u"x", u"=", u"5", u";"}},
        {u"0x1F 0x", {u"0x1F", u"0x"}},
        {u"1.2.3 1e+5 1e 1e5e", {u"1.2.3", u"1e+5", u"1e", u"1e5", u"e"}},
        {u".5 .x", {u".5", u".", u"x"}},
        {u"a<<=b>>=c=>d!==e===f", {u"a", u"<<=", u"b", u">>=", u"c", u"=>", u"d", u"!==", u"e", u"===", u"f"}},
        {u"<> <= << != ++ += -- -= && &= || |= *= /= %= ^=",
         {u"<>", u"<=", u"<<", u"!=", u"++", u"+=", u"--", u"-=", u"&&", u"&=", u"||", u"|=", u"*=", u"/=", u"%=",
          u"^="}},
        {u"-5", {u"-", u"5"}},
        {u"#a@b:c[1]{},.", {u"#", u"a", u"@", u"b", u":", u"c", u"[", u"1", u"]", u"{", u"}", u",", u"."}},
        {u"_a1 \u00e9t\u00e9 x2y", {u"_a1", u"\u00e9t\u00e9", u"x2y"}},
        {u"a /* c */ b // line\nc", {u"a", u"b", u"c"}},
        {u"a // to the end", {u"a", u""}},
        {u"\t\r\n ", {u""}},
        {u"", {u""}},
    };
    for (const TokenCase& c : cases) {
        // Each UTF-16 unit is narrowed to a char for the trace label only; the comparison uses the
        // full text.
        SCOPED_TRACE(std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source)));
        const Lexed lexed = lexAllOf(c.source);
        EXPECT_EQ(lexed.error, u"");
        EXPECT_EQ(lexed.texts, c.texts);
    }
}

struct LiteralCase {
    const char16_t* source;
    const char16_t* text;
    std::uint32_t flags;
};

TEST(ScriptLexer, ResolvesEscapesByQuoteKind) {
    constexpr std::uint32_t kEnd = KXTokenClass::kLexEndOfText;
    const LiteralCase cases[] = {
        {u"'it\\'s'", u"it's", 0x01 | kEnd},
        {u"\"a\\qb\"", u"a\\qb", 0x05 | kEnd},
        {u"'a\\nb'", u"a\\nb", 0x01 | kEnd},
        {u"\"a\\nb\\t\\\\\\\"\"", u"a\nb\t\\\"", 0x05 | kEnd},
        {u"'say \\\"x\\\"'", u"say \\\"x\\\"", 0x01 | kEnd},
        {u"\"\"", u"", 0x05 | kEnd},
        {u"'' x", u"", 0x01},
        {u"'two\nlines'", u"two\nlines", 0x01 | kEnd},
        {u"'100%s %n'", u"100%s %n", 0x01 | kEnd},
    };
    for (const LiteralCase& c : cases) {
        SCOPED_TRACE(std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source)));
        const Lexed lexed = lexAllOf(c.source);
        // Stops the test before index 0 is read from an empty list.
        ASSERT_FALSE(lexed.texts.empty());
        EXPECT_EQ(lexed.texts[0], c.text);
        EXPECT_EQ(lexed.flags[0], c.flags);
    }
}

TEST(ScriptLexer, CommentBeforeTheEndGivesOneEmptyTokenAtTheEnd) {
    const Lexed lexed = lexAllOf(u"/* only */");
    EXPECT_EQ(lexed.texts, Texts{u""});
    EXPECT_EQ(lexed.flags, std::vector<std::uint32_t>{KXTokenClass::kLexEndOfText});
}

struct ErrorCase {
    const char16_t* source;
    const char16_t* error;
};

// In the third row the backslash escapes the last quote, so the string stays open. Percent signs
// from the script must appear unchanged in the message.
TEST(ScriptLexer, ReportsErrorsLiterally) {
    const ErrorCase cases[] = {
        {u"a /* open", u"98081601: cannot find the end of a comment; looking for '*/'"},
        {u"'open", u"98012904: missing closing quotation mark for a string"},
        {u"'ends with \\'", u"98012904: missing closing quotation mark for a string"},
        {u"a ` b", u"98012905: cannot determine token type in source \"a  [[[ ` ]]]  b\""},
        {u"%s%n ~", u"98012905: cannot determine token type in source \"%s%n  [[[ ~ ]]] \""},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source)));
        EXPECT_EQ(lexAllOf(c.source).error, c.error);
    }
}

TEST(ScriptLexer, ReturnsAtOnceOnceAnErrorIsHeld) {
    StrStoreExW source;
    source.setString(u"a b");
    ErrorStoreW errors;
    errors.setError(1, u"earlier");
    // Stale contents show that the early return clears both outputs, while the read position stays
    // at 0.
    StrStoreW token(u"stale");
    std::uint32_t flags = 7;
    EXPECT_FALSE(lexToken(source, errors, token, flags));
    EXPECT_EQ(token.view(), u"");
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(source.values[StrStoreExW::kReadPosition], 0);
}

TEST(ScriptLexer, FailedTextAllocationRaisesTheWrappedMemoryError) {
    StrStoreExW source;
    source.setString(u"averyveryveryveryverylongnamethatneedsmoreroomthanthirtytwo");
    ErrorStoreW errors;
    StrStoreW token;
    std::uint32_t flags = 0;
    try {
        // Created after the source is filled, so only the lexToken call runs under it, and
        // destroyed before the handler body runs.
        KXAllocFailure fail(1);
        lexToken(source, errors, token, flags);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2011041183: EOutOfMemoryError: 2015021301");
    }
}

}  // namespace
