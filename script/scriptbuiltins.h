// scriptbuiltins.h - the built-in functions and host functions of the user-functions language, reached
// through their token codes.
#pragma once

#include <cstdint>

class InterpreterW;
class KXProgramStore;
class VariableStore;
namespace KXToken {
class KXTokenClass;
}

/// True for the codes evaluateBuiltIn handles as an operand: the built-ins with a handler and the host
/// functions (20001-20005). Other catalogued names are member names or user-function calls.
bool isBuiltInOperand(std::int32_t code) noexcept;

/// Runs the built-in or host function named by token (the cursor behind it) and fills result by its kind.
/// Returns false when evaluation of the expression ends here.
bool evaluateBuiltIn(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                     const KXToken::KXTokenClass& token, bool valueWanted);
