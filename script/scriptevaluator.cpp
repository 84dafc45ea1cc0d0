// scriptevaluator.cpp - evaluation of one expression of the user-functions language and its operators.
#include "script/scriptevaluator.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/numbercheck.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "script/scriptbuiltins.h"
#include "script/scripthost.h"
#include "script/scriptmembers.h"
#include "script/scriptreaders.h"
#include "script/scriptstatements.h"
#include "script/tokencodes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace TC = TokenCode;

namespace {

// Every integer result of the language: computed wider, kept as its low 32 bits.
std::int32_t wrap32(std::int64_t value) noexcept {
    // Going through unsigned types makes the cut to 32 bits a plain modulo: 2147483647 + 1 arrives
    // as 2147483648 and leaves as -2147483648, with no signed overflow on the way.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// number is passed by value, so a caller may compute it from the very value that is about to
// change its type, as the comparisons do.
void setInt(VariableStore& value, std::int32_t number) {
    if (value.type != VariableStore::kTypeInt) value.setType(VariableStore::kTypeInt);
    value.data.i = number;
}

void setDouble(VariableStore& value, double number) {
    if (value.type != VariableStore::kTypeDouble) value.setType(VariableStore::kTypeDouble);
    value.data.d = number;
}

// A program without an error store never counts as failed, so evaluation runs on where it would
// otherwise stop.
bool hasError(const KXProgramStore& program) noexcept { return program.errors && program.errors->hasError; }

void badToken(KXProgramStore& program, const KXTokenClass& token) {
    if (!program.errors) return;
    std::u16string message = u"bad token '";
    message += token.view();
    message += u"' where expression or function expected";
    errorWithExcerpt(program, *program.errors, ScriptError::kBadToken, message.c_str());
}

// One more level of nesting unless the limit is reached (then the script error).
bool enterLevel(InterpreterW& interpreter, KXProgramStore& program) {
    // At the limit nothing is counted, so a caller that gets false must not take a level off
    // again. An error already recorded is kept, since the levels above only need to see that there
    // is one.
    if (interpreter.nestingDepth >= InterpreterW::kMaxNestingDepth) {
        if (program.errors && !program.errors->hasError) {
            errorWithExcerpt(program, *program.errors, ScriptError::kNestingTooDeep, u"script nesting too deep");
        }
        return false;
    }
    ++interpreter.nestingDepth;
    return true;
}

// The meter's question to the host, asked inside long operations.
bool hostAsksToStop(void* context) {
    // context is the interpreter that NestingGuard hands to setStopFunction; it has to outlive the
    // meter's use of it.
    const auto& interpreter = *static_cast<const InterpreterW*>(context);
    return interpreter.host && interpreter.host->abortRequested();
}

// Counts the evaluations under way; refuses one more beyond the limit with a script error. The outermost one
// installs the interpreter's meter on the thread for the evaluation's time, with the budget the host set.
class NestingGuard {
public:
    NestingGuard(InterpreterW& interpreter, KXProgramStore& program) : interpreter_(interpreter) {
        // Depth 0 means no evaluation is under way. Nested evaluations run under the meter set up
        // here, so the budget covers the whole outermost expression and is not renewed for its
        // parts.
        if (interpreter.nestingDepth == 0) {
            KxMeter& meter = interpreter.meter;
            meter.setLimit(interpreter.memoryBudget);
            meter.setStopFunction(interpreter.host ? &hostAsksToStop : nullptr, &interpreter);
            meterScope_.emplace(meter);
        }
        // Comes after the test for depth 0, which the count would spoil.
        entered_ = enterLevel(interpreter, program);
    }
    ~NestingGuard() {
        // A refused level was not counted, so it is not taken off. Copying is deleted because a
        // copy would take the same level off twice.
        if (entered_) --interpreter_.nestingDepth;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool entered() const noexcept { return entered_; }

private:
    InterpreterW& interpreter_;
    // Filled by the outermost guard alone; it goes away after the destructor body has lowered the
    // depth.
    std::optional<KxMeterScope> meterScope_;
    bool entered_ = false;
};

// After the meter refused memory to the run: ends it with the reason, in place of whatever error the refusal
// caused, and lets the meter grant what winding down needs. True when it did so; false when the meter
// refused nothing (or its refusal was reported already).
bool endRunOnRefusal(InterpreterW& interpreter, KXProgramStore& program) {
    KxMeter& meter = interpreter.meter;
    // The acknowledged test lets the innermost evaluation report the refusal once; the enclosing
    // ones get false and leave the recorded error alone.
    if (meter.refusal() == KxMeter::Refusal::kNone || meter.acknowledged()) return false;
    // Must precede the messages below: building them allocates, and the meter would refuse that
    // memory as well.
    meter.acknowledge();
    if (!program.errors) return true;
    ErrorStoreW& errors = *program.errors;
    const std::int32_t flags = errors.flags;
    // With this flag set, the error the refusal caused would stay in front of the real reason. The
    // caller's flags are put back at the end.
    errors.flags &= ~ErrorStoreW::kKeepFirstError;
    if (meter.refusal() == KxMeter::Refusal::kStopped) {
        errors.setError(ScriptError::kAborted, u"script stopped: the batch run was aborted");
    } else {
        std::u16string message = u"script stopped: memory budget of ";
        // The digits are plain ASCII, so widening them one by one gives valid UTF-16.
        for (const char digit : std::to_string(meter.limit())) message += static_cast<char16_t>(digit);
        message += u" bytes exceeded";
        errorWithExcerpt(program, errors, ScriptError::kMemoryBudget, message.c_str());
    }
    errors.flags = flags;
    return true;
}

void divisionByZero(ErrorStoreW* errors) {
    if (errors) errors->setError(VariableStore::kErrorIntDivisionByZero, u"division by 0 (zero)");
}

// "+" by the types of both sides; a value the table has no sum for stays as it is.
void add(VariableStore& left, VariableStore& right) {
    using VS = VariableStore;
    // The left side decides the kind of sum. "3" + 7 appends and gives "37"; 7 + "3" turns the 7
    // into text first and gives "73". An integer plus a double stays an integer, taking the double
    // by its integer value.
    switch (left.type) {
    case VS::kTypeString:
        // getString writes the text form into the value it is asked of, which is why right is not
        // const here and in the comparisons.
        if (right.type == VS::kTypeString) left.text->append(*right.text);
        else if (right.type == VS::kTypeInt) left.text->append(right.getString());
        else VS::appendValueDebugText(*left.text, right);
        return;
    case VS::kTypeInt:
        if (right.type == VS::kTypeString) {
            left.convertToString();
            left.text->append(*right.text);
        } else if (right.type == VS::kTypeInt || right.type == VS::kTypeDouble) {
            left.data.i = wrap32(std::int64_t{left.data.i} + right.getIntValue());
        }
        return;
    case VS::kTypeDouble:
        if (right.type == VS::kTypeString) {
            left.convertToString();
            left.text->append(*right.text);
        } else if (right.type == VS::kTypeInt || right.type == VS::kTypeDouble) {
            left.data.d += right.getDoubleValue();
        }
        return;
    default:
        // An undefined left side ends up here, so adding to it leaves it undefined.
        return;
    }
}

// The left type decides how the right side is read. code must be one of the four ordering
// operators, since whatever is not matched below counts as "greater or equal"; applyOperator
// passes no others.
int compareOrdered(const VariableStore& left, VariableStore& right, std::int32_t code) {
    using VS = VariableStore;
    int order = 0;   // <0, 0, >0
    if (left.type == VS::kTypeInt) {
        const std::int32_t r = right.getIntValue();
        order = left.data.i < r ? -1 : (left.data.i > r ? 1 : 0);
    } else if (left.type == VS::kTypeString) {
        // Compares UTF-16 units, so case matters here, unlike in looselyEqual: "B" sorts before
        // "a" because 0x42 is less than 0x61.
        const int c = left.text->view().compare(right.getString().view());
        order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else if (left.type == VS::kTypeDouble) {
        const double r = right.getDoubleValue();
        if (left.data.d != left.data.d || r != r) return 0;   // NaN is ordered against nothing
        order = left.data.d < r ? -1 : (left.data.d > r ? 1 : 0);
    } else {
        // Other left types have no order, so all four operators answer 0, "less or equal"
        // included.
        return 0;
    }
    switch (code) {
    case TC::kLess: return order < 0;
    case TC::kLessEqual: return order <= 0;
    case TC::kGreater: return order > 0;
    default: return order >= 0;
    }
}

bool looselyEqual(const VariableStore& left, VariableStore& right) {
    using VS = VariableStore;
    if (left.type == VS::kTypeString) {
        const StrStoreW& r = right.getString();
        // Case is ignored, so "ABC" equals "abc". The length test comes first and settles unequal
        // lengths without comparing the text.
        return left.text->length == r.length && left.text->equalsStringNoCase(r);
    }
    if (left.type == VS::kTypeDouble) return left.data.d == right.getDoubleValue();
    // Integers and the remaining types meet here by their integer value.
    return left.getIntValue() == right.getIntValue();
}

// The comparison with a string literal the tokenizer moved under the operator.
void compareAttached(VariableStore& left, const KXTokenClass& op, const KXTokenClass& literal) {
    using VS = VariableStore;
    bool equal = false;
    if (op.code == TC::kEqual) {
        if (left.type == VS::kTypeString) {
            equal = left.text->length == literal.length && left.text->equalsStringNoCase(literal);
        } else if (left.type == VS::kTypeDouble) {
            VariableStore number;
            // The token is const and has no number form of its own, so its text goes through a
            // temporary value that can convert it.
            number.resetToString() = literal;
            equal = left.data.d == number.getDoubleValue();
        } else {
            equal = left.getIntValue() == getIntAndEnd(literal.c_str(), nullptr);
        }
        setInt(left, equal ? 1 : 0);
        return;
    }
    // Reached by every operator other than kEqual, and answered as "not equal": the result is
    // inverted at the end.
    if (left.type == VS::kTypeString) {
        equal = left.text->length == literal.length && left.text->equalsStringNoCase(literal);
    } else {
        equal = left.getIntValue() == getIntAndEnd(literal.c_str(), nullptr);
    }
    setInt(left, equal ? 0 : 1);
}

// The integer operators that take both sides as integers.
bool integerOperator(std::int32_t code, std::int32_t l, std::int32_t r, std::int32_t& out) {
    // False means the code is no integer operator and out is untouched; applyOperator turns that
    // into an exception.
    switch (code) {
    case TC::kBitAnd: out = l & r; return true;
    case TC::kBitOr: out = l | r; return true;
    case TC::kXor: out = l ^ r; return true;
    // Shifting the unsigned form avoids overflow of a signed number, and masking keeps the
    // distance within 0 to 31: 1 shifted by 33 moves by 1 and gives 2, a distance of -1 counts as
    // 31.
    case TC::kShiftLeft: out = wrap32(static_cast<std::int64_t>(static_cast<std::uint32_t>(l) << (r & 31))); return true;
    // The same mask applies: -8 shifted right by 33 moves by 1 and gives -4.
    case TC::kShiftRight: out = l >> (r & 31); return true;   // arithmetic: the sign stays
    case TC::kLogicalAnd: out = (l != 0 && r != 0) ? 1 : 0; return true;
    case TC::kLogicalOr: out = (l != 0 || r != 0) ? 1 : 0; return true;
    default: return false;
    }
}

// The binary operator of a compound assignment code.
std::int32_t operatorOfAssignment(std::int32_t code) noexcept {
    // Plain operators come back unchanged, so applyOperator takes either form and "+=" follows the
    // same rules as "+".
    switch (code) {
    case TC::kAndAssign: return TC::kBitAnd;
    case TC::kShiftLeftAssign: return TC::kShiftLeft;
    case TC::kOrAssign: return TC::kBitOr;
    case TC::kShiftRightAssign: return TC::kShiftRight;
    case TC::kXorAssign: return TC::kXor;
    case TC::kDivideAssign: return TC::kDivide;
    case TC::kMinusAssign: return TC::kMinus;
    case TC::kModuloAssign: return TC::kModulo;
    case TC::kTimesAssign: return TC::kTimes;
    case TC::kPlusAssign: return TC::kPlus;
    default: return code;
    }
}

// Step 3 of an evaluation: the first operand by the code of its first token. False when the expression ends
// here (the operand took the rest, or evaluation must stop).
bool evaluateOperand(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, KXTokenClass& token,
                     bool valueWanted) {
    using VS = VariableStore;
    // Tested before the code, so a literal is taken as text whatever its code says.
    if (token.isStringLiteral()) {
        result.resetToString() = token;
        return true;
    }
    switch (token.code) {
    case TC::kNot:
        // The recursion reads the whole rest of the expression, operators included. With $a = 5,
        // !$a == 1 negates the comparison's 0 and gives 1. Nothing is left for the caller to read,
        // hence false.
        evaluateExpression(interpreter, result, program, valueWanted);
        setInt(result, result.getIntValue() == 0 ? 1 : 0);
        return false;
    case TC::kFloatLiteral:
        setDouble(result, token.aux ? token.aux->number : 0.0);
        return true;
    case TC::kIntLiteral:
        setInt(result, token.value);
        return true;
    case TC::kStringLiteral:
        result.resetToString() = token;
        return true;
    case TC::kLeftBrace: {
        // Without this flag, value cannot be taken as the index of the closing brace, which the
        // loop and the jump below depend on.
        if (!(token.opFlags & KXTokenClass::kOpMatched)) {
            badToken(program, token);
            return false;
        }
        const auto partner = static_cast<std::uint32_t>(token.value);
        // An error or a return inside the block ends it before the closing brace is reached; the
        // cursor is then set behind the brace all the same.
        while (program.cursor < partner && !hasError(program) && !program.returnFlag) {
            executeStatementInto(interpreter, result, program, /*valueWanted=*/false);
        }
        // A block has no value of its own. When none is wanted, result stays as the statements
        // left it.
        if (valueWanted && result.type != VS::kTypeNone) result.setType(VS::kTypeNone);
        program.setCursor(partner + 1);
        return true;
    }
    case TC::kLeftParen:
        // The recursion stops at the ")" because that is no binary operator. Returning true lets
        // an operator follow, which makes parentheses the way to group: (10 - 3) - 2 gives 5.
        evaluateExpression(interpreter, result, program, valueWanted);
        expectRightParen(program, u" for expression");
        return true;
    case TC::kMinus:
        // Like kNot, the minus covers the whole rest: with $a = 2, -$a + 5 gives -(2 + 5) = -7.
        evaluateExpression(interpreter, result, program, valueWanted);
        if (result.type == VS::kTypeDouble) result.data.d *= -1.0;
        else setInt(result, wrap32(-std::int64_t{result.getIntValue()}));
        return false;
    case TC::kRightBrace:
    case TC::kSemicolon:
        // An empty expression: the token is consumed and result keeps what it held.
        return true;
    case TC::kRightBracket:
        // The bracket is given back, so the caller finds the cursor on it.
        program.stepBack();
        return false;
    case TC::kVariableRead: {
        const KXTokenClass* name = program.nextToken();
        if (!name) return false;
        // Looks the variable up without creating it, so reading an unknown name does not define
        // it.
        const VariableStoreWithName* variable = interpreter.variables.findValueStr(*name);
        if (variable) result = *variable;
        else if (result.type != VS::kTypeNone) result.setType(VS::kTypeNone);
        // A variable that exists but was unset has no type either, so it reports the same error as
        // a missing one.
        if (result.type == VS::kTypeNone && program.errors) {
            std::u16string message = u"undefined variable '$";
            message += name->view();
            message += u"'";
            errorWithExcerpt(program, *program.errors, ScriptError::kUndefinedPlainVariable, message.c_str());
        }
        return true;
    }
    case TC::kVariableAssign: {
        const KXTokenClass* name = program.nextToken();
        if (!name) return false;
        // The variable exists before the right side runs: $a = isDefined('a') stores 1 even when
        // $a is new.
        VariableStore* variable = interpreter.variables.addValueStr(*name);
        program.nextToken();   // the "=" the tokenizer found behind the name
        // The pointer is good only while nothing has been removed. An unchanged count proves that
        // and saves the second lookup.
        const std::uint64_t before = interpreter.mutations;
        evaluateExpression(interpreter, result, program, /*valueWanted=*/true);
        // The right side may have removed the variable: then it is found (made) again by name.
        if (interpreter.mutations != before) variable = interpreter.variables.addValueStr(*name);
        if (variable) *variable = result;
        // Counted after the store, so code that holds on to a variable's value knows it has to
        // look it up again. result keeps the value too, which lets an assignment serve as an
        // operand.
        ++interpreter.mutations;
        return true;
    }
    case TC::kVariableMarker:
        interpreter.processVariable(result, program, valueWanted);
        return true;
    case 95:   // isDestructiveFunctionsEnabled
        setInt(result, isDestructiveFunctionsEnabled(interpreter));
        return true;
    case 126:   // return
        if (result.type != VS::kTypeNone) result.setType(VS::kTypeNone);
        // The flag is set after this call, not before: evaluateExpression returns at once while
        // returnFlag is set, and the value would never be read.
        evaluateExpression(interpreter, result, program, /*valueWanted=*/true);
        program.returnFlag = true;
        return false;
    case 72: case 77: case 80: case 81: case 91: case 151:
        return evaluateControlWord(interpreter, result, program, token, valueWanted);
    default:
        break;
    }
    // Asked before isCall, so a token that counts as a built-in is not looked up as a function of
    // the script.
    if (isBuiltInOperand(token.code)) return evaluateBuiltIn(interpreter, result, program, token, valueWanted);
    if (token.isCall) {
        interpreter.processFunctionCall(result, program, token);
        return true;
    }
    badToken(program, token);
    return false;
}

}  // namespace

// Leaves the outcome in value, whose type picks the arithmetic; right may gain a text form on the
// way. Codes of compound assignments are accepted as well. A division by zero is reported through
// errors, which may be null.
void applyOperator(VariableStore& value, VariableStore& right, std::int32_t code, ErrorStoreW* errors) {
    using VS = VariableStore;
    code = operatorOfAssignment(code);
    switch (code) {
    case TC::kTimes:
    case TC::kMinus:
        if (value.type == VS::kTypeDouble) {
            const double r = right.getDoubleValue();
            value.data.d = code == TC::kTimes ? value.data.d * r : value.data.d - r;
        } else {
            // The product of two 32-bit numbers fits in 64 bits, so the cut happens once, at the
            // end: 65536 * 65536 is 4294967296, whose low 32 bits are 0.
            const std::int64_t l = value.getIntValue();
            const std::int64_t r = right.getIntValue();
            setInt(value, wrap32(code == TC::kTimes ? l * r : l - r));
        }
        return;
    case TC::kDivide:
        value.divide(right, errors);
        return;
    case TC::kModulo: {
        const std::int64_t r = right.getIntValue();
        // The value keeps its old content here; the recorded error is what stops the expression.
        if (r == 0) {
            divisionByZero(errors);
            return;
        }
        setInt(value, wrap32(std::int64_t{value.getIntValue()} % r));   // INT_MIN % -1 is 0 in 64 bits
        return;
    }
    case TC::kPlus:
        add(value, right);
        return;
    case TC::kEqual:
        setInt(value, looselyEqual(value, right) ? 1 : 0);
        return;
    case TC::kNotEqual:
        if (value.type == VS::kTypeString && right.type == VS::kTypeString) {
            setInt(value, value.text->length == right.text->length && value.text->equalsStringNoCase(*right.text) ? 0 : 1);
        } else {
            setInt(value, value.getIntValue() != right.getIntValue() ? 1 : 0);
        }
        return;
    case TC::kLess:
    case TC::kLessEqual:
    case TC::kGreater:
    case TC::kGreaterEqual:
        setInt(value, compareOrdered(value, right, code));
        return;
    case TC::kIdentical:
        // Types are compared first, so 1 and "1" are not identical although "==" finds them equal.
        setInt(value, value.type == right.type && value.isEqual(right) ? 1 : 0);
        return;
    case TC::kNotIdentical:
        setInt(value, value.type == right.type && value.isEqual(right) ? 0 : 1);
        return;
    default:
        break;
    }
    std::int32_t out = 0;
    const std::int32_t l = (code == TC::kLogicalAnd || code == TC::kLogicalOr) ? (value.getIntValue() != 0)
                                                                                : value.getIntValue();
    const std::int32_t r = (code == TC::kLogicalAnd || code == TC::kLogicalOr) ? (right.getIntValue() != 0)
                                                                                : right.getIntValue();
    // An operator without a rule is thrown as an exception, not recorded as a script error;
    // evaluateExpression passes it on unless the meter refused memory.
    if (!integerOperator(code, l, r, out)) throw Exception(u"2012051804");
    setInt(value, out);
}

namespace {

// The expression at the cursor, once evaluateExpression has counted its level.
void evaluateCounted(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, bool valueWanted) {
    // An expression needs at least one token: running out of them here throws.
    KXTokenClass* token = program.nextTokenOrThrow();
    if (!evaluateOperand(interpreter, result, program, *token, valueWanted)) return;
    // After an error the rest is left unread: the statement is abandoned anyway, and the first error is the
    // one reported.
    if (hasError(program)) return;

    // Taken before the operator is looked at, so a member binds tighter: in $a.m() + 1 the sum
    // works on the member's answer.
    if (KXTokenClass* member = nextMemberToken(program)) {
        memberCall(interpreter, result, program, result, *member);
        if (hasError(program)) return;
    }

    // Only peeked at: a ")", "," or ";" stays unread for the caller, who expects it there.
    KXTokenClass* op = program.peekToken();
    if (!op || !(op->opFlags & KXTokenClass::kOpBinary)) return;
    ++program.cursor;
    // The literal sits under the operator instead of in the token list, so there is no right side
    // to evaluate.
    if ((op->opFlags & KXTokenClass::kOpStringAttached) && op->attached) {
        compareAttached(result, *op, *op->attached);
        return;
    }
    const PooledValue right(interpreter);
    // A pooled value may still hold what its last user left, and an evaluation that returns early
    // would pass that on as the right side.
    if (right->type != VariableStore::kTypeNone) right->setType(VariableStore::kTypeNone);
    // The right side is the whole rest, so operators group from the right and have no precedence:
    // 10 - 3 - 2 gives 10 - 1 = 9, and 2 * 3 + 4 gives 2 * 7 = 14. It is evaluated for "&&" and
    // "||" too, whatever the left side says.
    evaluateExpression(interpreter, *right, program, valueWanted);
    // An error of the right side stands: the operator would read its half-made value and might report over it.
    if (hasError(program)) return;
    applyOperator(result, *right, op->code, program.errors);
}

}  // namespace

void evaluateExpression(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, bool valueWanted) {
    // Once a return has run, the expressions still open around it unwind without reading more
    // tokens or touching result.
    if (program.returnFlag) return;
    // Declared outside the try block, so the level and the meter still stand while the handler
    // reports a refusal.
    const NestingGuard depth(interpreter, program);
    if (!depth.entered()) return;
    try {
        evaluateCounted(interpreter, result, program, valueWanted);
    } catch (...) {
        // The memory refused to the run failed an allocation: the run ends here with the reason.
        if (!endRunOnRefusal(interpreter, program)) throw;
        // The exception ends here; the callers learn of the failure from the recorded error.
        return;
    }
    // A refusal that a routine below took as a plain failure (a file it could not read) ends the run too.
    endRunOnRefusal(interpreter, program);
}

// Gives back together all levels this object counted, however the scope is left.
NestingLevels::~NestingLevels() { interpreter_.nestingDepth -= levels_; }

bool NestingLevels::enter(KXProgramStore& program) {
    // A refused level is not added to levels_, which keeps the destructor from taking off more
    // than was counted.
    if (!enterLevel(interpreter_, program)) return false;
    ++levels_;
    return true;
}

void evaluateToText(InterpreterW& interpreter, StrStoreW& target, KXProgramStore& program) {
    const PooledValue value(interpreter);
    if (value->type != VariableStore::kTypeNone) value->setType(VariableStore::kTypeNone);
    evaluateExpression(interpreter, *value, program, /*valueWanted=*/true);
    // Makes sure there is a text to move from, whatever type the expression delivered.
    value->convertToString();
    // The target is replaced after the evaluation, so the expression can still read its old
    // content.
    target = std::move(*value->text);
}

KXTokenClass* nextMemberToken(KXProgramStore& program) {
    KXTokenClass* token = program.peekToken();
    // A literal may hold "(" or "." as its text, so it is ruled out before the codes are looked
    // at.
    if (!token || token->isStringLiteral()) return nullptr;
    if (token->code == TC::kLeftParen) {
        // An opening parenthesis right behind a value counts as a member of its own; it is
        // consumed and handed back in place of a name.
        ++program.cursor;
        return token;
    }
    if (token->code != TC::kMemberDot) return nullptr;
    // The cursor still stands on the dot, so the name is one further on. If no callable name
    // follows, null is returned with the cursor unmoved and the dot is left to the caller.
    KXTokenClass* name = program.tokenAt(program.cursor + 1);
    if (!name || !name->isCall) return nullptr;
    // Passes the dot and the name together, leaving the cursor on what follows the name.
    program.cursor += 2;
    return name;
}
