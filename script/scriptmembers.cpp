// scriptmembers.cpp - member calls on values: "$s.trim()", "$list.arrayLength()", a value called with "(".
#include "script/scriptmembers.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/variablestore.h"
#include "script/kxtokenclass.h"
#include "script/scriptreaders.h"
#include "script/scriptstatements.h"
#include "script/tokencodes.h"

#include <string>

namespace {
constexpr int kErrorUnknownMember = 2012101000;
}

bool memberCall(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, VariableStore& operand,
                KXTokenClass& member) {
    // A value called with "(": the call runs the function's body and yields no value, which ends the chain.
    if (!member.isStringLiteral() && member.code == TokenCode::kLeftParen) {
        if (result.type != VariableStore::kTypeNone && &result != &operand) result.setType(VariableStore::kTypeNone);
        callFunctionValue(interpreter, result, program, operand);
        return true;
    }
    // TODO(member calls): the members of values and their chaining; until they land every named member is
    // reported as unknown.
    if (!program.errors || program.errors->hasError) return false;
    std::u16string message = u"found unknown function '";
    message += member.view();
    message += u"()'";
    errorWithExcerpt(program, *program.errors, kErrorUnknownMember, message.c_str());
    return false;
}
