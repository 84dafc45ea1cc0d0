// scriptstatements.h - the statement runners of the user-functions language and its control words.
//
// A statement is an expression optionally followed by ";". The runners evaluate statements one after another
// at the program's cursor; control structures move the cursor to run or skip what follows them.
#pragma once

#include <cstdint>

class InterpreterW;
class KXProgramStore;
class VariableStore;
namespace KXToken {
class KXTokenClass;
}

/// Flags of runStatements.
inline constexpr std::uint32_t kRunOneStatement = 0x01;
inline constexpr std::uint32_t kRunValueWanted = 0x02;

/// Evaluates one expression (value flag clear) into a temporary that is discarded, then consumes a ";" at the
/// cursor. Nothing when the program holds an error. A statement that reads no token (a "]" where a statement
/// should start) sets ScriptError::kUnexpectedToken "unexpected token '<text>'" with the excerpt, so no
/// runner can loop on it. Exceptions are raised again as "2011041180: <class>: ...".
void executeStatement(InterpreterW& interpreter, KXProgramStore& program);
/// As executeStatement, leaving the value in result. Exceptions as "2012051810: <class>: ...".
void executeStatementInto(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                          bool valueWanted);
/// Runs statements into result: with kRunOneStatement one; otherwise one after another until returnFlag is
/// set, the cursor reaches the end of the tokens or an error is set. kRunValueWanted passes the value flag to
/// the statements. Exceptions as "2011041179: <class>: ...".
void runStatements(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, std::uint32_t flags);

/// The control words and function values (if, while, do, for, eval, function), entered by evaluateExpression
/// with the cursor behind the keyword token. Returns false when evaluation of the expression ends here.
bool evaluateControlWord(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                         const KXToken::KXTokenClass& keyword, bool valueWanted);
