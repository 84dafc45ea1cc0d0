// scriptstatements.cpp - the statement runners of the user-functions language and its control words.
#include "script/scriptstatements.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"

#include <string>

namespace {

bool hasError(const KXProgramStore& program) noexcept { return program.errors && program.errors->hasError; }

void runOne(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, bool valueWanted) {
    if (hasError(program)) return;
    const std::uint32_t start = program.cursor;
    evaluateExpression(interpreter, result, program, valueWanted);
    optionalSemicolon(program);
    // A token that can start no statement is given back unread ("]"): report it, or a runner would read it
    // again for ever.
    if (program.cursor != start || hasError(program) || program.returnFlag || !program.peekToken()) return;
    const std::u16string text(program.peekToken()->view());
    reportMisplaced(program, ScriptError::kUnexpectedToken, text.c_str(), u"unexpected token '%s'",
                    kMessageWithToken);
}

}  // namespace

void executeStatement(InterpreterW& interpreter, KXProgramStore& program) {
    guardWith(u"2011041180", [&] {
        const PooledValue discarded(interpreter);
        if (discarded->type != VariableStore::kTypeNone) discarded->setType(VariableStore::kTypeNone);
        runOne(interpreter, *discarded, program, /*valueWanted=*/false);
    });
}

void executeStatementInto(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                          bool valueWanted) {
    guardWith(u"2012051810", [&] { runOne(interpreter, result, program, valueWanted); });
}

void runStatements(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, std::uint32_t flags) {
    guardWith(u"2011041179", [&] {
        const bool valueWanted = (flags & kRunValueWanted) != 0;
        if (flags & kRunOneStatement) {
            runOne(interpreter, result, program, valueWanted);
            return;
        }
        while (!program.returnFlag && program.cursor < program.tokenCount && !hasError(program)) {
            runOne(interpreter, result, program, valueWanted);
        }
    });
}

bool evaluateControlWord(InterpreterW&, VariableStore&, KXProgramStore& program, const KXTokenClass& keyword,
                         bool) {
    // TODO(control flow): if/else, while, do/while, for, eval() and function values; until they land the
    // keyword is reported like a token without a handler.
    if (!program.errors) return false;
    std::u16string message = u"bad token '";
    message += keyword.view();
    message += u"' where expression or function expected";
    errorWithExcerpt(program, *program.errors, ScriptError::kBadToken, message.c_str());
    return false;
}
