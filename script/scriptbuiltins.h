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

/// True for the codes evaluateBuiltIn handles as an operand: the plain built-ins of the keyword table and the
/// host functions (20001-20005). The keyword table's other names are member names or user-function calls.
bool isBuiltInOperand(std::int32_t code) noexcept;

/// Runs the built-in or host function named by token (the cursor behind it) and fills result by its kind:
/// an integer or double built-in makes it that number, a text built-in writes into it (made text first unless
/// it is), a value built-in sets it, the others leave it. Argument errors go to the program's error holder;
/// an integer built-in then delivers its error value (0 unless its row says otherwise). Whatever a built-in
/// raises comes out as one Exception "<its id>: <class>: <message>" (a built-in without an id passes an
/// Exception unchanged). Returns false when evaluation of the expression ends here.
bool evaluateBuiltIn(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                     const KXToken::KXTokenClass& token, bool valueWanted);

/// 1 when bit 0 of the interpreter's destructiveFunctions is set (built-ins that change files or start
/// programs may run), else 0.
std::int32_t isDestructiveFunctionsEnabled(const InterpreterW& interpreter) noexcept;
