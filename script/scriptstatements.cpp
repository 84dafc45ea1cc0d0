// scriptstatements.cpp - the statement runners of the user-functions language and its control words.
#include "script/scriptstatements.h"

#include "core/errorstorew.h"
#include "core/exception.h"
#include "core/kxprogramstore.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "script/scriptevaluator.h"
#include "script/scripthost.h"
#include "script/scriptreaders.h"
#include "script/scripttokenizer.h"
#include "script/tokencodes.h"

#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"

#include <memory>
#include <string>

namespace {

// A program without an error holder counts as having no error.
bool hasError(const KXProgramStore& program) noexcept { return program.errors && program.errors->hasError; }

// Runs one statement and takes the ";" behind it if there is one. On return the cursor has moved,
// an error or a return is pending, or the tokens are used up; the loop in runStatements relies on
// this to come to an end.
void runOne(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, bool valueWanted) {
    if (hasError(program)) return;
    // Kept to find out afterwards whether the evaluator consumed anything.
    const std::uint32_t start = program.cursor;
    evaluateExpression(interpreter, result, program, valueWanted);
    optionalSemicolon(program);
    // A token that can start no statement is given back unread ("]"): report it, or a runner would read it
    // again for ever.
    if (program.cursor != start || hasError(program) || program.returnFlag || !program.peekToken()) return;
    // Copied into a string because reportMisplaced takes a null-terminated text. It is passed as
    // the context and so fills the "%s": for "]" the message begins "unexpected token ']'".
    const std::u16string text(program.peekToken()->view());
    reportMisplaced(program, ScriptError::kUnexpectedToken, text.c_str(), u"unexpected token '%s'",
                    kMessageWithToken);
}

}  // namespace

void executeStatement(InterpreterW& interpreter, KXProgramStore& program) {
    guardWith(u"2011041180", [&] {
        const PooledValue discarded(interpreter);
        // A pooled value may arrive with a type from earlier use, so it is emptied before the
        // statement sees it.
        if (discarded->type != VariableStore::kTypeNone) discarded->setType(VariableStore::kTypeNone);
        runOne(interpreter, *discarded, program, /*valueWanted=*/false);
    });
}

void executeStatementInto(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                          bool valueWanted) {
    // The result is not cleared first: what it holds before the call stays unless the statement
    // changes it.
    guardWith(u"2012051810", [&] { runOne(interpreter, result, program, valueWanted); });
}

void runStatements(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, std::uint32_t flags) {
    guardWith(u"2011041179", [&] {
        const bool valueWanted = (flags & kRunValueWanted) != 0;
        if (flags & kRunOneStatement) {
            runOne(interpreter, result, program, valueWanted);
            return;
        }
        // A return, the end of the tokens or an error ends the run. With no tokens at all result
        // is left as it was.
        while (!program.returnFlag && program.cursor < program.tokenCount && !hasError(program)) {
            runOne(interpreter, result, program, valueWanted);
        }
    });
}

namespace {

namespace TC = TokenCode;

constexpr std::int32_t kCodeDo = 72;
constexpr std::int32_t kCodeElse = 73;
constexpr std::int32_t kCodeEval = 77;
constexpr std::int32_t kCodeFor = 80;
constexpr std::int32_t kCodeIf = 91;
constexpr std::int32_t kCodeWhile = 151;

// A token of code, not a string literal whose text happens to look like it.
bool isCode(const KXTokenClass* token, std::int32_t code) noexcept {
    return token && !token->isStringLiteral() && token->code == code;
}

std::int32_t bracketCode(char16_t bracket) noexcept {
    switch (bracket) {
    case u'(': return TC::kLeftParen;
    case u')': return TC::kRightParen;
    case u'[': return TC::kLeftBracket;
    case u']': return TC::kRightBracket;
    case u'{': return TC::kLeftBrace;
    case u'}': return TC::kRightBrace;
    default: return -1;
    }
}

void setLiteralError(KXProgramStore& program, int id, const std::u16string& message) {
    // Given no arguments, setError stores the message as written, so a '%' in quoted token text
    // does no harm.
    if (program.errors) program.errors->setError(id, message.c_str());
}

// Evaluates the condition at the cursor (value wanted) and gives its truth; false after an error.
bool conditionHolds(InterpreterW& interpreter, KXProgramStore& program) {
    const PooledValue condition(interpreter);
    if (condition->type != VariableStore::kTypeNone) condition->setType(VariableStore::kTypeNone);
    // No parenthesis is read here: those around the condition of an if or a while belong to the
    // expression, and a for condition needs none.
    evaluateExpression(interpreter, *condition, program, /*valueWanted=*/true);
    // A false result can mean an untrue condition, an error or a pending return. Callers check the
    // last two themselves before they skip a branch or a body.
    return !hasError(program) && !program.returnFlag && condition->getIntValue() != 0;
}

// The check at every loop back-edge: a loop never ends by itself when its condition stays true, so the
// host's abort request is what stops it. True when the loop may go on.
bool mayContinue(InterpreterW& interpreter, KXProgramStore& program) {
    // Errors and returns are looked at first, so an abort request does not replace an error that
    // is already set.
    if (hasError(program) || program.returnFlag) return false;
    if (!interpreter.host || !interpreter.host->abortRequested()) return true;
    // The abort is reported as an error, so the loops around this one stop at their own checks
    // too.
    setLiteralError(program, ScriptError::kAborted, u"script stopped: the batch run was aborted");
    return false;
}

// Runs the statement of a branch or a loop body, whose value is discarded: result keeps what the statements
// before the if or the loop left, which is the value of a function ending in one. A return inside hands its
// value on to result, so a function returning from inside a branch or a loop gives that value.
void runDiscardingValue(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program) {
    const PooledValue body(interpreter);
    if (body->type != VariableStore::kTypeNone) body->setType(VariableStore::kTypeNone);
    // The value goes to body, so an ordinary statement in a branch cannot overwrite result.
    executeStatementInto(interpreter, *body, program, /*valueWanted=*/false);
    if (program.returnFlag) result.moveFrom(*body);
}

// Exactly one branch runs and the other is stepped over, so the cursor ends behind the whole if. A
// true condition runs the first statement and skips the one after else; a false one does the
// reverse.
void runIf(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program) {
    const bool truth = conditionHolds(interpreter, program);
    // After an error or a return the cursor may be anywhere in the condition, so no branch is run
    // or skipped from there.
    if (hasError(program) || program.returnFlag) return;
    if (truth) runDiscardingValue(interpreter, result, program);
    else skipStatement(program);
    if (hasError(program) || program.returnFlag) return;
    // An else is looked for only after the first branch is finished, so a nested if that runs as
    // that branch takes the else for itself.
    if (isCode(program.peekToken(), kCodeElse)) {
        ++program.cursor;
        if (truth) skipStatement(program);
        else runDiscardingValue(interpreter, result, program);
    }
}

void runWhile(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program) {
    // Each pass returns to this position. Evaluating the condition leaves the cursor at the body,
    // so the body's position need not be stored: with the condition at 5 and the body at 10, each
    // pass goes from 5 to 10 and runs on from there.
    const std::uint32_t condition = program.cursor;
    bool truth = conditionHolds(interpreter, program);
    while (truth) {
        runDiscardingValue(interpreter, result, program);
        if (!mayContinue(interpreter, program)) return;
        program.setCursor(condition);
        truth = conditionHolds(interpreter, program);
    }
    if (hasError(program) || program.returnFlag) return;
    // The condition was false and the cursor is at the body, which is skipped so that execution
    // goes on behind the loop.
    skipStatement(program);
}

void runDo(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program) {
    // The body comes before its condition, so this is the position a further pass goes back to.
    const std::uint32_t body = program.cursor;
    for (;;) {
        runDiscardingValue(interpreter, result, program);
        if (hasError(program) || program.returnFlag) return;
        // Running the body leaves the cursor behind it, where the while must stand. It is consumed
        // here so that the condition is next.
        const KXTokenClass* word = program.nextToken();
        if (!word) return;
        if (!isCode(word, kCodeWhile)) {
            std::u16string message = u"found token '";
            message += word->view();
            message += u"' where while expected in do/while loop";
            setLiteralError(program, ScriptError::kDoWithoutWhile, message);
            return;
        }
        // The abort check is reached only when the condition holds, so a loop that is ending
        // anyway is not reported as aborted. A ";" behind the condition is left unread.
        if (!conditionHolds(interpreter, program) || !mayContinue(interpreter, program)) return;
        program.setCursor(body);
    }
}

// The header is read once from left to right to find the positions of condition, step and body;
// after that the cursor jumps between them. For "for (A; B; C) D" with B true twice the order is A
// B D C B D C B, and then D is skipped.
void runFor(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program) {
    if (!expectLeftParen(program, u" for for loop")) return;
    // An empty first part is just its ";". Otherwise executeStatement takes the ";" along with the
    // statement.
    if (isCode(program.peekToken(), TC::kSemicolon)) ++program.cursor;
    else executeStatement(interpreter, program);
    if (hasError(program) || program.returnFlag) return;

    const std::uint32_t condition = program.cursor;
    // This first evaluation also moves the cursor to the second ";", which is checked only this
    // once. Later passes jump straight from the condition to the body.
    bool truth = conditionHolds(interpreter, program);
    if (hasError(program) || program.returnFlag || !expectSemicolon(program, u" for for loop")) return;

    bool hasStep = false;
    std::uint32_t step = 0;
    if (isCode(program.peekToken(), TC::kRightParen)) {
        ++program.cursor;
    } else {
        hasStep = true;
        step = program.cursor;
        // The step comes before the body in the source but runs after it, so it is only passed
        // over here. The "(" of the header is already read, which is the state skipBlock expects,
        // and the cursor ends behind the matching ")".
        skipBlock(program, u')', u'(');
        if (hasError(program)) return;
    }

    const std::uint32_t body = program.cursor;
    while (truth) {
        runDiscardingValue(interpreter, result, program);
        if (hasError(program) || program.returnFlag) return;
        if (hasStep) {
            program.setCursor(step);
            // The step has no ";" of its own, which runOne accepts. Where the cursor stops does
            // not matter, as it is set to the condition next.
            executeStatement(interpreter, program);
        }
        if (!mayContinue(interpreter, program)) return;
        program.setCursor(condition);
        truth = conditionHolds(interpreter, program);
        if (hasError(program) || program.returnFlag) return;
        // Done even when the condition has just turned false, because skipStatement below must
        // start at the body.
        program.setCursor(body);
    }
    skipStatement(program);
}

// A program store that reports into the caller's error holder; its own holder is freed with it.
class BorrowedErrorsStore {
public:
    // The holder that store came with moves to own_, which frees it, and the ownership flag is
    // cleared so that store does not free the borrowed one. The caller's holder must outlive this
    // object. own_ is declared after store because its initialiser reads store.errors.
    explicit BorrowedErrorsStore(ErrorStoreW* errors) : own_(store.errors) {
        store.ownership &= ~KXProgramStore::kOwnsErrors;
        store.errors = errors;
    }
    KXProgramStore store;

private:
    std::unique_ptr<ErrorStoreW> own_;
};

void setWrappedError(KXProgramStore& program, int id, const char16_t* prefix) {
    std::u16string message = prefix;
    // The old text is copied into the message before setError overwrites it. program.errors must
    // not be null.
    message += program.errors->getErrorText().view();
    // The wrapped error replaces the one it quotes, also in a holder that keeps its first error.
    ErrorStoreW& errors = *program.errors;
    // The flag is lifted for this one call and then restored, so the holder treats later errors as
    // before.
    const std::int32_t flags = errors.flags;
    errors.flags &= ~ErrorStoreW::kKeepFirstError;
    errors.setError(id, message.c_str());
    errors.flags = flags;
}

void runEval(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program) {
    // Cleared first, so an eval that fails or yields nothing does not leave an older value behind.
    if (result.type != VariableStore::kTypeNone) result.setType(VariableStore::kTypeNone);
    if (!expectLeftParen(program, u" for eval()")) return;
    const PooledValue argument(interpreter);
    if (argument->type != VariableStore::kTypeNone) argument->setType(VariableStore::kTypeNone);
    evaluateExpression(interpreter, *argument, program, /*valueWanted=*/true);
    if (!expectRightParen(program, u" for eval()") || !program.errors) return;

    // The text gets a store with its own tokens and cursor, so the caller's cursor stays behind
    // the ")". Since the holder is shared, an error in the text shows up at once in
    // program.errors.
    BorrowedErrorsStore evaluated(program.errors);
    StrStoreExW source;
    const StrStoreW& text = argument->getString();
    source.setStringAndStringLength(text.c_str(), static_cast<int>(text.length));
    tokenize(evaluated.store, source, /*withFunctionList=*/false);
    if (program.errors->hasError) {
        setWrappedError(program, ScriptError::kEvalSyntax, u"eval() tokenize/syntax error: ");
        return;
    }
    // Reached only when the text was tokenized without error. Running it can still fail, and that
    // gets a different id and prefix from a syntax error.
    runStatements(interpreter, result, evaluated.store, kRunValueWanted);
    if (program.errors->hasError) setWrappedError(program, ScriptError::kEvalExecute, u"eval() execute error: ");
}

void makeFunctionValue(VariableStore& result, KXProgramStore& program) {
    if (result.type != VariableStore::kTypeNone) result.setType(VariableStore::kTypeNone);
    // The parentheses must be empty: a function value takes no parameters.
    if (!expectLeftParen(program, u" for function()") || !expectRightParen(program, u" for function()")) return;

    // A memory failure while the copy is made is raised as the system's exception, never as std::bad_alloc.
    auto store = guardAllocation(u"function()", [&] {
        auto made = std::make_shared<KXProgramStore>();
        auto tokens = std::make_unique<PointerArrayManagerT<KXTokenClass>>();
        made->tokens = tokens.release();
        // Set right after the release above, so from here on the store frees the token array, also
        // when copying a token throws.
        made->ownership |= KXProgramStore::kOwnsTokens;
        // Without a body block the value stays empty and the token behind ")" is left unread.
        const KXTokenClass* brace = program.peekToken();
        if (isCode(brace, TC::kLeftBrace) && (brace->opFlags & KXTokenClass::kOpMatched)) {
            // The body is copied with both braces. For a "{" at 40 matched at 52, tokens 40 to 52
            // give a tokenCount of 13, and the cursor moves on to 53.
            const std::uint32_t first = program.cursor;
            const auto last = static_cast<std::uint32_t>(brace->value);
            for (std::uint32_t i = first; i <= last; ++i) {
                auto copy = std::make_unique<KXTokenClass>(*program.tokenAt(i));
                // A matched token holds the index of its partner in value. The copies start at
                // index 0, so the index moves down by first: with first 40, a partner at 48
                // becomes 8. Otherwise jumps inside the body would land in the wrong place.
                if (copy->opFlags & KXTokenClass::kOpMatched) copy->value -= static_cast<std::int32_t>(first);
                // The copy is released only after push has returned; if push throws, the copy is
                // still freed.
                made->tokens->push(copy.get());
                copy.release();
            }
            made->tokenCount = last - first + 1;
            program.setCursor(last + 1);
        }
        return made;
    });
    // The type is set first, since data.program can be assigned through only once the value is of
    // that type.
    result.setType(VariableStore::kTypeProgram);
    *result.data.program = std::move(store);
}

}  // namespace

void skipStatement(KXProgramStore& program) {
    if (hasError(program)) return;
    const KXTokenClass* first = program.nextToken();
    if (!first) return;
    if (isCode(first, TC::kLeftBrace) && (first->opFlags & KXTokenClass::kOpMatched)) {
        // A matched brace gives its partner's index, so the block is skipped in one jump: a "{"
        // with value 30 puts the cursor at 31. Any other start is searched token by token.
        program.setCursor(static_cast<std::uint32_t>(first->value) + 1);
        return;
    }
    skipSingleStatement(program, *first);
}

// Expects first to be consumed already and starts the search with it, so a lone ";" ends at once.
// On success the cursor is behind the closing ";".
void skipSingleStatement(KXProgramStore& program, const KXTokenClass& first) {
    guardWith(u"2011041184", [&] {
        if (hasError(program) || !program.errors) return;
        // A string literal cannot start a statement here, so it is reported rather than searched
        // past.
        if (first.isStringLiteral()) {
            std::u16string message = u"found token '";
            message += first.view();
            message += u"' where { expected to start a statement block";
            errorWithExcerpt(program, *program.errors, ScriptError::kBlockExpected, message.c_str());
            return;
        }
        // Braces are not counted: a skipped statement ends at its first ";" outside parentheses.
        std::int32_t depth = 0;
        const KXTokenClass* token = &first;
        for (;;) {
            // In "for (a; b; c) x;" the two inner ";" are met at depth 1 and passed over, and the
            // one after x ends the search. A ")" without an opening one is ignored, so the depth
            // never goes below 0.
            if (isCode(token, TC::kLeftParen)) ++depth;
            else if (isCode(token, TC::kRightParen) && depth > 0) --depth;
            else if (isCode(token, TC::kSemicolon) && depth == 0) return;
            token = program.peekToken();
            if (!token) break;
            ++program.cursor;
        }
        std::u16string message = u"can't find end of skipped single statement; looking for ';'; inpar is ";
        for (const char digit : std::to_string(depth)) message += static_cast<char16_t>(digit);
        setLiteralError(program, ScriptError::kSkipNoEnd, message);
    });
}

void skipBlock(KXProgramStore& program, char16_t closing, char16_t opening) {
    guardWith(u"2011041186", [&] {
        if (hasError(program)) return;
        const std::int32_t close = bracketCode(closing);
        const std::int32_t open = bracketCode(opening);
        // The opening bracket has already been read by the caller, so the count starts at 1. For
        // "f(x))" it goes to 2, 1 and 0, and the cursor is left behind the last ")".
        std::int32_t depth = 1;
        while (const KXTokenClass* token = program.peekToken()) {
            ++program.cursor;
            if (isCode(token, open)) ++depth;
            else if (isCode(token, close) && --depth == 0) return;
        }
        std::u16string message = u"ran out of tokens trying to skip a block looking for '";
        message += closing;
        message += u"'";
        setLiteralError(program, ScriptError::kSkipBlockNoEnd, message);
    });
}

// Returns true for the words that yield a value, eval and function, and false for the control
// statements, even when a return inside one has put a value into result.
bool evaluateControlWord(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                         const KXTokenClass& keyword, bool) {
    switch (keyword.code) {
    case kCodeIf: guardWith(u"2011041248", [&] { runIf(interpreter, result, program); }); return false;
    case kCodeWhile: guardWith(u"2011041271", [&] { runWhile(interpreter, result, program); }); return false;
    case kCodeDo: guardWith(u"2011041235", [&] { runDo(interpreter, result, program); }); return false;
    case kCodeFor: guardWith(u"2011041237", [&] { runFor(interpreter, result, program); }); return false;
    case kCodeEval: guardWith(u"2014052100", [&] { runEval(interpreter, result, program); }); return true;
    case TC::kFunction: guardWith(u"2014052800", [&] { makeFunctionValue(result, program); }); return true;
    default: break;
    }
    if (!program.errors) return false;
    std::u16string message = u"bad token '";
    message += keyword.view();
    message += u"' where expression or function expected";
    errorWithExcerpt(program, *program.errors, ScriptError::kBadToken, message.c_str());
    return false;
}

void callFunctionValue(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                       const VariableStore& value) {
    // The "(" was consumed by the caller, and only a ")" may follow, so a call passes no
    // arguments.
    if (!expectRightParen(program, u" for function call") || !program.errors) return;
    // Checked after the ")" is read, so the excerpt points at the call.
    if (value.type != VariableStore::kTypeProgram) {
        errorWithExcerpt(program, *program.errors, ScriptError::kCallNonFunction, u"function call for non-function");
        return;
    }
    // The body may reassign the variable that holds the value: this owner keeps the tokens for the call.
    const VariableStore::ProgramRef body = *value.data.program;
    // An empty function is no error: the call does nothing and result keeps what it had.
    if (!body || body->tokenCount == 0) return;
    BorrowedErrorsStore call(program.errors);
    call.store.shareFrom(*body);
    // The tokens begin with the "{" of the body and end with its partner, so a single evaluation
    // covers the whole body. It runs on a store of its own, and its errors land in the caller's
    // holder.
    evaluateExpression(interpreter, result, call.store, /*valueWanted=*/true);
}
