// scriptevaluator.h - evaluation of one expression of the user-functions language, and the variable
// references it meets.
//
// There is no tree and no precedence: the evaluator reads tokens at the program's cursor, takes a first
// operand by the code of its first token, and a binary operator behind it takes the whole rest of the
// expression as its right operand (so "2 * 3 + 4" is 14 and "a - b - c" is a - (b - c)). Statements and
// control structures are expressions too. Errors go to the program's error holder; every reader returns once
// it holds one, so execution unwinds without exceptions. Integer arithmetic is computed in 64 bits and wraps
// to 32, so no script can reach undefined behaviour.
#pragma once

#include <cstdint>

class ErrorStoreW;
class InterpreterW;
class KXProgramStore;
class StrStoreW;
class VariableStore;
namespace KXToken {
class KXTokenClass;
}

namespace ScriptError {
inline constexpr int kBadToken = 2012051801;              ///< "bad token '<text>' where expression or function expected"
inline constexpr int kNestingTooDeep = 2026121301;        ///< "script nesting too deep"
inline constexpr int kMemoryBudget = 2026121304;          ///< "script stopped: memory budget of <n> bytes exceeded"
inline constexpr int kUnexpectedToken = 2026121302;       ///< "unexpected token '<text>'": a statement that reads nothing
inline constexpr int kUndefinedPlainVariable = 2013101801;
inline constexpr int kEmptyVariableName = 2012051702;
inline constexpr int kCallWhereVariable = 2012051703;
inline constexpr int kUndefinedVariable = 2012051705;
inline constexpr int kUndefinedCompound = 2012070400;
inline constexpr int kBadIndexType = 2012052800;
inline constexpr int kBadIndexValue = 2012052900;
inline constexpr int kBadIndexKey = 2012053000;
}  // namespace ScriptError

/// Evaluates one expression from the cursor into result; the cursor ends behind it. Returns at once when the
/// program's returnFlag is set. valueWanted is set in expression contexts and clear in statement contexts: it
/// decides whether a variable's value is copied into result and whether a block empties its result. At the
/// end of the tokens raises KXPrgStore_NoMoreTokens_Exception. Evaluations nested deeper than
/// InterpreterW::kMaxNestingDepth set ScriptError::kNestingTooDeep and return. Once an operand or a member
/// sets an error, the rest of the expression is left unread, so the first error is the one reported. Raises
/// Exception "2012051804" for a token marked binary that is no binary operator.
///
/// The outermost evaluation installs the interpreter's meter (InterpreterW::meter) on the thread. When the
/// meter refused memory to the evaluation, because the run went beyond InterpreterW::memoryBudget or the host
/// asked to abort, the run ends: ScriptError::kMemoryBudget or ScriptError::kAborted replaces whatever error
/// the refusal caused, and the exception it raised, if any, goes no further.
void evaluateExpression(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, bool valueWanted);

/// Counts levels of nesting that are no evaluations (the selectors of a variable reference) against
/// InterpreterW::kMaxNestingDepth, and gives them back when it ends.
class NestingLevels {
public:
    explicit NestingLevels(InterpreterW& interpreter) noexcept : interpreter_(interpreter) {}
    ~NestingLevels();
    NestingLevels(const NestingLevels&) = delete;
    NestingLevels& operator=(const NestingLevels&) = delete;
    /// One level more; false with ScriptError::kNestingTooDeep set in program's errors at the limit.
    bool enter(KXProgramStore& program);

private:
    InterpreterW& interpreter_;
    std::int32_t levels_ = 0;
};

/// Evaluates the next expression (value wanted) and moves its text into target: a text as it is, an integer
/// in decimal, a floating-point number in "%lf" form, any other value as the empty text.
void evaluateToText(InterpreterW& interpreter, StrStoreW& target, KXProgramStore& program);

/// The member-call check: a "(" at the cursor, or a member dot followed by a called name (the dot passed
/// over), is consumed and returned; otherwise null and the cursor stays.
KXToken::KXTokenClass* nextMemberToken(KXProgramStore& program);

/// Changes value by the binary operator code (13-44) with right, or by the compound assignment code (3-12)
/// as its operator: comparisons give the integers 0 and 1; "/" and "%" by zero set the division error in
/// errors (when given) and leave value unchanged. Raises Exception "2012051804" for another code.
void applyOperator(VariableStore& value, VariableStore& right, std::int32_t code, ErrorStoreW* errors);

/// The walk of a variable reference as it was resolved: the index value of each selector, kept in the
/// interpreter's pool of temporary values until the path ends. A routine that evaluates more script while it
/// holds the resolved element walks the path again when InterpreterW::mutations changed, since the change may
/// have freed the element. Paths nest with the pool: the last one made ends first.
class ReferencePath {
public:
    explicit ReferencePath(InterpreterW& interpreter) noexcept;
    /// Gives the pooled index values back.
    ~ReferencePath();
    ReferencePath(const ReferencePath&) = delete;
    ReferencePath& operator=(const ReferencePath&) = delete;

    /// A pooled value for the next selector's index, emptied; it stays with the path. Throws as the pool.
    VariableStore& addIndex();
    /// Finds or makes the variable name and each element of the path again (VariableStore::getOrAddElement);
    /// null when an index no longer selects anything.
    VariableStore* rewalk(const StrStoreW& name);
    /// Finds the variable name and each element of the path again without making anything
    /// (VariableStore::findElement); null when the variable or an element is gone.
    VariableStore* find(const StrStoreW& name) const;
    /// The name the path starts from (resolveVariable sets it; it must outlive the path's use).
    void setName(const StrStoreW& name) noexcept { name_ = &name; }
    /// The container of the selector whose index was added last, found again from the name (made as needed
    /// with create): what an index expression that changed variables may have freed. Null without a name or
    /// when it is gone.
    VariableStore* containerOfLast(bool create);

private:
    VariableStore* walk(const StrStoreW& name, std::int32_t count, bool create) const;

    InterpreterW& interpreter_;
    const StrStoreW* name_ = nullptr;
    std::int32_t first_ = -1;   // pool slot of the first index
    std::int32_t count_ = 0;
};

/// The value named by the variable reference at the cursor (behind its marker): the name token or
/// "(" expression ")" (its text is the name, kept in name), then "[" index "]" and "." key selectors. With
/// create the variable and every selected element come into being as needed; without it nothing is made.
/// Null when nothing is named or an error was set. Exceptions are raised again as "2012053002: ..." (the
/// name's: "2012052400: ...").
VariableStore* resolveVariable(InterpreterW& interpreter, StrStoreW& name, KXProgramStore& program, bool create,
                               ReferencePath& path);
