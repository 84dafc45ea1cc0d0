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

namespace ScriptError {
inline constexpr int kDoWithoutWhile = 98081701;    ///< "found token '<text>' where while expected in do/while loop"
inline constexpr int kBlockExpected = 98081706;     ///< "found token '<text>' where { expected to start a statement block"
inline constexpr int kSkipNoEnd = 2005032900;       ///< "can't find end of skipped single statement; ..."
inline constexpr int kSkipBlockNoEnd = 98081707;    ///< "ran out of tokens trying to skip a block looking for '<c>'"
inline constexpr int kEvalSyntax = 2014052101;      ///< "eval() tokenize/syntax error: <full error text>"
inline constexpr int kEvalExecute = 2014052102;     ///< "eval() execute error: <full error text>"
inline constexpr int kCallNonFunction = 2014052801; ///< "function call for non-function"
inline constexpr int kAborted = 2026121303;         ///< "script stopped: the batch run was aborted"
}  // namespace ScriptError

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

/// Passes over the statement at the cursor without running it: a matched "{" jumps behind its partner "}",
/// anything else goes to skipSingleStatement.
void skipStatement(KXProgramStore& program);
/// Passes over a single statement whose first token (first, just read) is at cursor - 1: tokens up to and
/// including the first ";" outside parentheses. Braces are not counted, so a skipped statement holding a
/// braced block ends at the block's first ";". A string literal as first token sets
/// ScriptError::kBlockExpected; running out of tokens sets ScriptError::kSkipNoEnd with the open count.
/// Exceptions are raised again as "2011041184: <class>: ...".
void skipSingleStatement(KXProgramStore& program, const KXToken::KXTokenClass& first);
/// Passes over tokens until the closing bracket at depth 1 has been passed, starting at depth 1 (the opening
/// bracket already read). Brackets are told by token code, so a string literal "(" counts for nothing.
/// Running out of tokens sets ScriptError::kSkipBlockNoEnd. Exceptions are raised again as "2011041186: <class>: ...".
void skipBlock(KXProgramStore& program, char16_t closing, char16_t opening);

/// The control words and function values (if/else, while, do/while, for, eval, function), entered by
/// evaluateExpression with the cursor behind the keyword token. Returns false when evaluation of the
/// expression ends here. Every loop asks the host for an abort request at each back-edge and stops with
/// ScriptError::kAborted when one is made. eval() runs its text in a store of its own that reports into the
/// program's error holder (a return ends only that text); "function () { ... }" makes a function value that
/// holds copies of the body's tokens. Exceptions are raised again with the construct's id in front: "2011041248"
/// if, "2011041271" while, "2011041235" do, "2011041237" for, "2014052100" eval, "2014052800" function.
bool evaluateControlWord(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                         const KXToken::KXTokenClass& keyword, bool valueWanted);

/// Calls value as a function, the cursor behind its "(": ")" is required (" for function call"); a value
/// that is no function sets ScriptError::kCallNonFunction. The body block is evaluated (value wanted) in a
/// store sharing the value's tokens, which stay alive for the whole call even when the body reassigns the
/// variable holding the value; a function value therefore yields no value.
void callFunctionValue(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                       const VariableStore& value);
