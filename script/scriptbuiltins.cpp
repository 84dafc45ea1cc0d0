// scriptbuiltins.cpp - the built-in functions and host functions of the user-functions language.
#include "script/scriptbuiltins.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "script/kxtokenclass.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"
#include "script/tokencodes.h"

#include <string>

bool isBuiltInOperand(std::int32_t code) noexcept {
    if (code >= TokenCode::kCurrentTarget && code <= TokenCode::kAddTargetAsync) return true;
    switch (code) {
    case 53: case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 69:
    case 70: case 71: case 74: case 75: case 76: case 78: case 79: case 83: case 84: case 85: case 86: case 87:
    case 88: case 94: case 101: case 105: case 106: case 108: case 109: case 110: case 111: case 112: case 113:
    case 114: case 115: case 116: case 117: case 118: case 119: case 127: case 129: case 130: case 132: case 133:
    case 134: case 136: case 137: case 138: case 139: case 140: case 141: case 143: case 144: case 145: case 146:
    case 147: case 148: case 149: case 150: case 152:
        return true;
    default:
        return false;
    }
}

bool evaluateBuiltIn(InterpreterW&, VariableStore&, KXProgramStore& program, const KXTokenClass& token, bool) {
    // TODO(built-ins): the handlers of the built-in and host functions, filling the result by kind; until they
    // land each is reported like a token without a handler.
    if (!program.errors) return false;
    std::u16string message = u"bad token '";
    message += token.view();
    message += u"' where expression or function expected";
    errorWithExcerpt(program, *program.errors, ScriptError::kBadToken, message.c_str());
    return false;
}
