// scriptreaders.cpp - punctuation readers of the script language and the forms of its syntax errors.
#include "script/scriptreaders.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "script/kxtokenclass.h"
#include "script/tokencodes.h"

#include <string>
#include <string_view>

namespace {

// Characters the token takes in the source as the excerpts count them.
int markedLength(const KXTokenClass& token) noexcept {
    // The length of a string literal leaves out its quotes, so a literal of 3 characters is marked
    // over 5.
    return static_cast<int>(token.length) + (token.isStringLiteral() ? 2 : 0);
}

const KXTokenClass* lastTokenRead(const KXProgramStore& program) noexcept {
    // The cursor stands on the next unread token, so the last one read is one before it. At cursor
    // 0 the subtraction would wrap round, and token 0 stands in.
    return program.tokenAt(program.cursor > 0 ? program.cursor - 1 : 0);
}

std::u16string framedExcerpt(const KXProgramStore& program, const KXTokenClass* token) {
    StrStoreW excerpt;
    sourceExcerpt(program, excerpt, token, /*frame=*/true);
    return excerpt.toU16String();
}

void setLiteral(ErrorStoreW& errors, int id, const std::u16string& message) {
    // Without arguments setError stores the text as written, so '%' in source text stays as it is.
    errors.setError(id, message.c_str());
}

bool expectToken(KXProgramStore& program, const char16_t* context, std::int32_t code, int id,
                 const char16_t* what) {
    // A missing error holder fails here as well, before anything is read, so a true result means
    // there was somewhere to report to.
    if (!program.errors || program.errors->hasError) return false;
    const KXTokenClass* token = program.peekToken();
    if (token && token->code == code) {
        ++program.cursor;
        return true;
    }
    // The cursor is still on the unexpected token, which is how buildMisplaced finds it and quotes
    // it.
    reportMisplaced(program, id, context, what, kMisplacedToken);
    return false;
}

// Consumes the token of code at the cursor when it is there; reports nothing either way.
bool optionalToken(KXProgramStore& program, std::int32_t code) {
    // Unlike expectToken, this works without an error holder; only an error already set stops it.
    if (program.errors && program.errors->hasError) return false;
    const KXTokenClass* token = program.peekToken();
    if (!token || token->code != code) return false;
    ++program.cursor;
    return true;
}

void buildExcerpt(const KXProgramStore& program, StrStoreW& out, const KXTokenClass* token, bool frame) {
    if (!token) token = lastTokenRead(program);
    StrStoreW excerpt;
    // Without a source or a token the excerpt stays empty, and a framed one still gets its
    // "(source: ...)" text.
    if (token && program.source) program.source->getMarkedExcerpt(excerpt, token->sourcePos, markedLength(*token));
    if (!frame) {
        out = excerpt;
        return;
    }
    std::u16string text = u" (source: ...";
    text += excerpt.view();
    text += u"...)";
    out.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
}

// Needs program.errors to be set, which reportMisplaced checks before coming here.
void buildMisplaced(KXProgramStore& program, int id, const char16_t* context, const char16_t* what, int mode) {
    const KXTokenClass* atCursor = program.peekToken();
    std::u16string message;
    if (mode == kMisplacedToken) {
        message = u"misplaced or missing ";
        message += char16View(what);
        message += u" where token '";
        message += atCursor ? atCursor->view() : u"(na)";
        message += u"' found";
        // The context follows "found" directly, so it has to bring its own leading space: " for
        // eval()" gives "misplaced or missing comma where token ')' found for eval()".
        message += char16View(context);
        // At the end of the tokens atCursor is null. The message then says "(na)" while the
        // excerpt falls back to the last token read, so the place is still shown.
        message += framedExcerpt(program, atCursor);
    } else if (mode == kMessageWithToken) {
        message = char16View(what);
        const std::size_t at = message.find(u"%s");
        // A text without "%s" is used as it is, since replace at npos would throw. The excerpt is
        // added only afterwards, so a "%s" in the quoted source is never replaced.
        if (at != std::u16string::npos) message.replace(at, 2, char16View(context));
        message += framedExcerpt(program, atCursor);
    } else {
        message = char16View(what);
        message += framedExcerpt(program, nullptr);
    }
    setLiteral(*program.errors, id, message);
}

}  // namespace

bool expectLeftParen(KXProgramStore& program, const char16_t* context) {
    return expectToken(program, context, TokenCode::kLeftParen, ScriptError::kLeftParen, u"left parenthesis");
}

bool expectRightParen(KXProgramStore& program, const char16_t* context) {
    return expectToken(program, context, TokenCode::kRightParen, ScriptError::kRightParen, u"right parenthesis");
}

bool expectSemicolon(KXProgramStore& program, const char16_t* context) {
    return expectToken(program, context, TokenCode::kSemicolon, ScriptError::kSemicolon, u"semicolon");
}

bool expectEndBracket(KXProgramStore& program, const char16_t* context) {
    return expectToken(program, context, TokenCode::kRightBracket, ScriptError::kEndBracket, u"end bracket");
}

bool expectComma(KXProgramStore& program, const char16_t* context) {
    return expectToken(program, context, TokenCode::kComma, ScriptError::kComma, u"comma");
}

bool optionalSemicolon(KXProgramStore& program) { return optionalToken(program, TokenCode::kSemicolon); }

bool optionalRightParen(KXProgramStore& program) { return optionalToken(program, TokenCode::kRightParen); }

bool optionalComma(KXProgramStore& program) { return optionalToken(program, TokenCode::kComma); }

bool isVariableMarkerNext(KXProgramStore& program) {
    if (program.errors && program.errors->hasError) return false;
    const KXTokenClass* token = program.peekToken();
    if (!token || (token->code != TokenCode::kVariableMarker && token->code != TokenCode::kVariableRead)) {
        return false;
    }
    ++program.cursor;
    return true;
}

void reportMisplaced(KXProgramStore& program, int id, const char16_t* context, const char16_t* what, int mode) {
    if (!program.errors) return;
    guardAllocation(u"reportMisplaced()", [&] { buildMisplaced(program, id, context, what, mode); });
}

void sourceExcerpt(const KXProgramStore& program, StrStoreW& out, const KXTokenClass* token, bool frame) {
    guardAllocation(u"sourceExcerpt()", [&] { buildExcerpt(program, out, token, frame); });
}

void errorWithExcerpt(const KXProgramStore& program, ErrorStoreW& errors, int id, const char16_t* message) {
    // The error goes to the holder passed in, while the excerpt comes from program. Callers read
    // the token at fault first, because the null token below selects the last one read.
    guardAllocation(u"errorWithExcerpt()", [&] {
        std::u16string text(char16View(message));
        text += framedExcerpt(program, nullptr);
        setLiteral(errors, id, text);
    });
}

void getSourceTextRange(const KXProgramStore& program, StrStoreW& out, const KXTokenClass& first,
                        const KXTokenClass& last) {
    if (!program.source) {
        out.setStringAndStringLength(u"", 0);
        return;
    }
    // The end is inclusive: a last token at position 10 with 3 characters ends at 12.
    const int end = last.sourcePos + markedLength(last) - 1;
    // Tokens given in reverse order, or a single token without characters, leave no range and give
    // the empty text.
    if (end < first.sourcePos) {
        out.setStringAndStringLength(u"", 0);
        return;
    }
    program.source->getSubStringRange(out, first.sourcePos, end);
}

void currentReferenceText(const KXProgramStore& program, StrStoreW& out) {
    // Clearing out first lets each early return below leave it empty.
    out.setStringAndStringLength(u"", 0);
    if (program.cursor == 0) return;
    const std::uint32_t last = program.cursor - 1;
    // Counts down from last to 0 inclusive; the test comes before the decrement, so the unsigned
    // index is not used after wrapping. With the cursor at 7 and a marker at 3 it looks at 6, 5, 4
    // and 3, and the text runs from token 4 through token 6.
    for (std::uint32_t i = last + 1; i-- > 0;) {
        const KXTokenClass* token = program.tokenAt(i);
        if (!token || token->code != TokenCode::kVariableMarker) continue;
        const KXTokenClass* first = program.tokenAt(i + 1);
        const KXTokenClass* end = program.tokenAt(last);
        // When the marker itself was the last token read, nothing follows it and out stays empty.
        // The search ends at the nearest marker even then.
        if (i < last && first && end) getSourceTextRange(program, out, *first, *end);
        return;
    }
}
