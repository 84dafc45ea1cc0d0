// scriptreaders_test.cpp - punctuation readers and the exact texts of syntax-error messages.
#include "script/scriptreaders.h"

#include "tests/script/scripttestsupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reader = std::function<bool(KXProgramStore&)>;

// One row for a reader of required punctuation: the source is tokenized, the cursor is set to a
// token index counted from 0, and the reader runs there. In "$a = 1 $b" index 4 is the second "$",
// which stands where a semicolon is required. A cursor equal to the token count means there is no
// token to read, and the message then shows '(na)'.
struct ExpectCase {
    const char16_t* source;
    std::uint32_t cursor;
    Reader reader;
    const char16_t* error;   // "" when the reader succeeds
};

// The found token is quoted by its text, without the script's quotation marks, while the excerpt
// shows the source with them. A line break in the source comes out as a space in the excerpt. At
// the end of the text the excerpt marks the last token, or stays empty when there is none.
TEST(ScriptReaders, ExpectingReadersReportTheFoundToken) {
    const ExpectCase cases[] = {
        {u"eval 'x'", 1, [](KXProgramStore& p) { return expectLeftParen(p, u" for eval()"); },
         u"98012902: misplaced or missing left parenthesis where token 'x' found for eval() "
         u"(source: ...eval  [[[ 'x' ]]] ...)"},
        {u"f(1) x", 1, [](KXProgramStore& p) { return expectLeftParen(p, u" for function call"); }, u""},
        {u"x", 1, [](KXProgramStore& p) { return expectRightParen(p, u" for function call"); },
         u"98012903: misplaced or missing right parenthesis where token '(na)' found for function call "
         u"(source: ... [[[ x ]]] ...)"},
        {u"$a = 1 $b", 4, [](KXProgramStore& p) { return expectSemicolon(p, u" for expression"); },
         u"98081401: misplaced or missing semicolon where token '$' found for expression "
         u"(source: ...$a = 1  [[[ $ ]]] b...)"},
        {u"$a[1;", 4, [](KXProgramStore& p) { return expectEndBracket(p, u" for array index"); },
         u"99072001: misplaced or missing end bracket where token ';' found for array index "
         u"(source: ...$a[1 [[[ ; ]]] ...)"},
        {u"x('%s%n'\n%d)", 2, [](KXProgramStore& p) { return expectRightParen(p, u" for x()"); },
         u"98012903: misplaced or missing right parenthesis where token '%s%n' found for x() "
         u"(source: ...x( [[[ '%s%n' ]]]  %d)...)"},
        {u"", 0, [](KXProgramStore& p) { return expectSemicolon(p, nullptr); },
         u"98081401: misplaced or missing semicolon where token '(na)' found (source: ......)"},
        {u"f(1 2)", 3, [](KXProgramStore& p) { return expectComma(p, u" for setInt()"); },
         u"98081402: misplaced or missing comma where token '2' found for setInt() (source: ...f(1  [[[ 2 ]]] )...)"},
        {u"f(1, 2)", 3, [](KXProgramStore& p) { return expectComma(p, u" for setInt()"); }, u""},
    };
    for (const ExpectCase& c : cases) {
        SCOPED_TRACE(std::string(c.source, c.source + std::char_traits<char16_t>::length(c.source)));
        auto program = tokenized(c.source);
        // A tokenizer error would make the reader return at once, so the row would no longer test
        // the reader.
        ASSERT_EQ(errorTextOf(*program), u"");
        program->cursor = c.cursor;
        const bool found = c.reader(*program);
        // An empty expected text stands for success, so the return value and the message are
        // checked from the same field.
        EXPECT_EQ(found, *c.error == 0);
        EXPECT_EQ(errorTextOf(*program), c.error);
        // Only a successful reader moves the cursor, by exactly one token; after a failure it
        // still points at the token that was found.
        EXPECT_EQ(program->cursor, found ? c.cursor + 1 : c.cursor);
    }
}

// The first token is a semicolon, so optionalSemicolon would succeed here without the held error.
// The first error must also survive: expectLeftParen may not replace it with its own.
TEST(ScriptReaders, ReadersDoNothingOnceAnErrorIsHeld) {
    auto program = tokenized(u"; $x");
    program->errors->setError(7, u"earlier");
    EXPECT_FALSE(expectLeftParen(*program, u""));
    EXPECT_FALSE(optionalSemicolon(*program));
    EXPECT_FALSE(isVariableMarkerNext(*program));
    EXPECT_EQ(program->cursor, 0u);
    EXPECT_EQ(errorTextOf(*program), u"7: earlier");
}

TEST(ScriptReaders, OptionalSemicolonAndVariableMarker) {
    auto program = tokenized(u"; ; $x #y");
    EXPECT_TRUE(optionalSemicolon(*program));
    EXPECT_TRUE(optionalSemicolon(*program));
    EXPECT_FALSE(optionalSemicolon(*program));
    EXPECT_EQ(program->cursor, 2u);
    EXPECT_TRUE(isVariableMarkerNext(*program));   // "$x" at the end of an argument-less tail: code 50
    // The call before took only the "$", so the cursor is on x, which is no marker and is left
    // unread.
    EXPECT_FALSE(isVariableMarkerNext(*program));
    EXPECT_EQ(program->cursor, 3u);
    program->cursor = 5;
    EXPECT_FALSE(isVariableMarkerNext(*program));   // the end: nothing read, no error
    EXPECT_FALSE(optionalSemicolon(*program));
    EXPECT_EQ(program->cursor, 5u);
    EXPECT_FALSE(program->errors->hasError);
}

// The optional readers consume their token when it is next and report nothing either way.
TEST(ScriptReaders, OptionalRightParenAndComma) {
    auto program = tokenized(u"f(), 1");
    // Index 2 is the ")" of "f(), 1". The comma reader must leave it in place for the next reader;
    // taking ")" and then "," brings the cursor to 4.
    program->cursor = 2;
    EXPECT_FALSE(optionalComma(*program));
    EXPECT_TRUE(optionalRightParen(*program));
    EXPECT_FALSE(optionalRightParen(*program));
    EXPECT_TRUE(optionalComma(*program));
    EXPECT_EQ(program->cursor, 4u);
    program->cursor = program->tokenCount;
    EXPECT_FALSE(optionalRightParen(*program));
    EXPECT_FALSE(optionalComma(*program));
    EXPECT_FALSE(program->errors->hasError);
    // Back on the ")" that was accepted above: with an error held, even the matching token is
    // refused and the cursor stays.
    program->cursor = 2;
    program->errors->setError(7, u"earlier");
    EXPECT_FALSE(optionalRightParen(*program));
    EXPECT_FALSE(expectComma(*program, u""));
    EXPECT_EQ(program->cursor, 2u);
}

TEST(ScriptReaders, MessageFormsKeepSourceTextLiteral) {
    auto program = tokenized(u"$v = foo %s;");
    program->cursor = 3;
    // The given text "100%d" replaces %s in the message, while the excerpt marks foo, the token at
    // the cursor. The %n and the percent sign in the inserted text are kept as they are.
    reportMisplaced(*program, 123, u"100%d", u"unknown name '%s' (%n kept)", kMessageWithToken);
    EXPECT_EQ(errorTextOf(*program),
              u"123: unknown name '100%d' (%n kept) (source: ...$v =  [[[ foo ]]]  %s;...)");

    program = tokenized(u"a b c");
    program->cursor = 2;
    ErrorStoreW errors;
    // The error goes into a separate store, not the program's. With the cursor at 2 the excerpt
    // marks b, the token just before it.
    errorWithExcerpt(*program, errors, 55, u"bad %s");
    EXPECT_EQ(errors.getErrorText().view(), u"55: bad %s (source: ...a  [[[ b ]]]  c...)");
    // Mode 0 leaves the token text out of the message and marks the token before the cursor,
    // unlike kMessageWithToken above, which marks the one at the cursor.
    reportMisplaced(*program, 56, u"ignored", u"other mode", 0);
    EXPECT_EQ(errorTextOf(*program), u"56: other mode (source: ...a  [[[ b ]]]  c...)");
}

TEST(ScriptReaders, ExcerptsAndSourceRanges) {
    auto program = tokenized(u"x = 'a\\tb' + $arr[1][ 'k' ]");
    ASSERT_EQ(errorTextOf(*program), u"");
    StrStoreW out;
    sourceExcerpt(*program, out, nullptr, /*frame=*/false);   // cursor 0: token 0
    EXPECT_EQ(out.view(), u" [[[ x ]]]  = 'a\\tb' + $arr[1][ 'k' ]");
    // The output is replaced, not appended to. The literal appears as written in the source, with
    // its backslash, not as its resolved text.
    sourceExcerpt(*program, out, program->tokenAt(2), /*frame=*/true);
    EXPECT_EQ(out.view(), u" (source: ...x =  [[[ 'a\\tb' ]]]  + $arr[1][ 'k' ]...)");

    // Both end tokens belong to the range: token 5 is arr and the last one is the closing bracket.
    // The spaces inside the brackets are kept.
    getSourceTextRange(*program, out, *program->tokenAt(5), *program->tokenAt(program->tokenCount - 1));
    EXPECT_EQ(out.view(), u"arr[1][ 'k' ]");

    // With the cursor behind the last token, the reference runs from the token after the nearest
    // "$" through the token before the cursor. The two calls after this must also clear what the
    // output still holds.
    program->cursor = program->tokenCount;
    currentReferenceText(*program, out);
    EXPECT_EQ(out.view(), u"arr[1][ 'k' ]");
    program->cursor = 5;   // directly behind the marker: nothing between
    currentReferenceText(*program, out);
    EXPECT_EQ(out.view(), u"");
    program->cursor = 2;   // no marker before the cursor
    currentReferenceText(*program, out);
    EXPECT_EQ(out.view(), u"");
}

}  // namespace
