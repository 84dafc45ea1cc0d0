// scriptmembers.cpp - member calls on values: "$s.trim()", "$list.arrayLength()", a value called with "(".
//
// A member either yields a value (a test or a measure), which ends the chain, or changes the value it is
// applied to in place, after which the next member of the chain is applied. The members that are built-ins of
// their own (hasValue, hasValueNoCase, insert, setToVar) read their arguments and live with their family.
#include "script/scriptmembers.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/numbercheck.h"
#include "core/variablestore.h"
#include "platform/base/charclass.h"
#include "script/kxtokenclass.h"
#include "script/scriptbuiltins_p.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"
#include "script/scriptstatements.h"
#include "script/tokencodes.h"

#include <string>

namespace {

namespace TC = TokenCode;
using VS = VariableStore;

constexpr int kErrorUnknownMember = 2012101000;

// Member codes (the token codes of their names).
enum Member : std::int32_t {
    kArrayLength = 58, kHasValue = 89, kHasValueNoCase = 90, kInsert = 92, kIsArray = 93, kIsEmpty = 96,
    kIsEmpty2 = 97, kIsInt = 98, kIsNotEmpty = 99, kIsNotSet = 100, kIsSet = 101, kIsString = 102, kIsZero = 104,
    kLastIndex = 107, kLtrim = 108, kReset = 120, kResetArray = 121, kResetInt = 122, kResetStringSetCase = 123,
    kResetStringSetNoCase = 124, kResetString = 125, kRtrim = 127, kSetToVar = 131, kStringLength = 135,
    kToFloat = 142, kToInt = 143, kToLower = 144, kToUpper = 147, kTrim = 148, kUnset = 150,
};

bool hasError(const KXProgramStore& program) noexcept { return program.errors && program.errors->hasError; }

void setInt(VariableStore& value, std::int32_t number) {
    if (value.type != VS::kTypeInt) value.setType(VS::kTypeInt);
    value.data.i = number;
}

// Passes over a member's argument list: "(" ... ")" whole when a "(" is next; otherwise nothing. The members
// whose "(" the tokenizer removed consume the ")" alone.
void skipArguments(KXProgramStore& program, std::int32_t code) {
    const KXTokenClass* next = program.peekToken();
    if (!next || next->isStringLiteral()) return;
    if (takesArgumentsWithoutParen(code)) {
        if (next->code == TC::kRightParen) ++program.cursor;
        return;
    }
    if (next->code != TC::kLeftParen) return;
    ++program.cursor;
    if (next->opFlags & KXTokenClass::kOpMatched) program.setCursor(static_cast<std::uint32_t>(next->value) + 1);
    else skipBlock(program, u')', u'(');
}

// A text of white space (isSpaceChar) and no-break spaces only; the empty text too.
bool isBlankText(const StrStoreW& text) noexcept {
    for (const char16_t c : text.view()) {
        if (c != 0xA0 && !isSpaceChar(c)) return false;
    }
    return true;
}

bool isZeroValue(const VariableStore& value) {
    switch (value.type) {
    case VS::kTypeString: return value.text && isZeroNumber(value.text->c_str(), kZeroAnyCount);
    case VS::kTypeInt: return value.data.i == 0;
    case VS::kTypeDouble: return value.data.d == 0.0;
    default: return false;
    }
}

std::int32_t arrayCount(const VariableStore& value) noexcept {
    return value.type == VS::kTypeArray ? value.data.array->nextIndex : 0;
}

// The value members: the number they yield for value v; false for a code that is no value member.
bool valueMember(std::int32_t code, const VariableStore& v, std::int32_t& out) {
    switch (code) {
    case kArrayLength: out = arrayCount(v); return true;
    case kIsArray: out = v.type == VS::kTypeArray; return true;
    case kIsEmpty: out = v.isEmpty(); return true;
    case kIsEmpty2: out = v.type == VS::kTypeString ? isBlankText(*v.text) : v.isEmpty(); return true;
    case kIsInt: out = v.type == VS::kTypeInt; return true;
    case kIsNotEmpty: out = !v.isEmpty(); return true;
    case kIsNotSet: out = v.type == VS::kTypeNone; return true;
    case kIsSet: out = v.type != VS::kTypeNone; return true;
    case kIsString: out = v.type == VS::kTypeString; return true;
    case kIsZero: out = isZeroValue(v); return true;
    case kLastIndex: out = v.type == VS::kTypeArray ? v.data.array->nextIndex - 1 : -1; return true;
    case kStringLength: out = v.type == VS::kTypeString ? static_cast<std::int32_t>(v.text->length) : 0; return true;
    default: return false;
    }
}

template <class Map>
void mapText(VariableStore& v, Map map) noexcept {
    if (v.type != VS::kTypeString || !v.text->buffer) return;
    for (std::uint32_t i = 0; i < v.text->length; ++i) v.text->buffer[i] = map(v.text->buffer[i]);
}

// The in-place members: changes v (nothing when the variable is gone, v null); false for a code that is no
// in-place member of this table.
bool inPlaceMember(std::int32_t code, VariableStore* operand) {
    VariableStore none;
    VariableStore& v = operand ? *operand : none;
    switch (code) {
    case kLtrim:
        if (v.type == VS::kTypeString) v.text->trimAsciiSpace(/*mode=*/1);
        return true;
    case kRtrim:
        if (v.type == VS::kTypeString) v.text->trimRightAsciiSpace();
        return true;
    case kTrim:
        if (v.type == VS::kTypeString) v.text->trimAsciiSpace();
        else v.trimArrayStrings(VS::kTrimHtmlSpace);
        return true;
    case kReset:
    case kUnset:
        if (v.type != VS::kTypeNone) v.setType(VS::kTypeNone);
        return true;
    case kResetArray: v.setType(VS::kTypeArray); return true;
    case kResetInt: setInt(v, 0); return true;
    case kResetStringSetCase: v.setType(VS::kTypeSetCase); return true;
    case kResetStringSetNoCase: v.setType(VS::kTypeSetNoCase); return true;
    case kResetString: v.resetToString(); return true;
    case kToFloat: v.convertToDouble(); return true;
    case kToInt: v.convertToInt(); return true;
    case kToLower: mapText(v, char16ToLower); return true;
    case kToUpper: mapText(v, char16ToUpper); return true;
    default: return false;
    }
}

// Any other name: an element of an array operand keyed by the name and holding a function value is called.
bool callKeyedFunction(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                       const VariableStore* operand, const KXTokenClass& member) {
    if (!operand || operand->type != VS::kTypeArray) return false;
    std::int32_t slot = -1;
    if (!operand->data.array->findKeyStr(member, slot)) return false;
    const VariableStore* element = operand->data.array->values->getPointer(static_cast<std::uint32_t>(slot));
    if (!element || element->type != VS::kTypeProgram) return false;
    const KXTokenClass* paren = program.peekToken();
    if (!paren || paren->isStringLiteral() || paren->code != TC::kLeftParen) return false;
    ++program.cursor;
    callFunctionValue(interpreter, result, program, *element);
    return true;
}

void reportUnknown(KXProgramStore& program, const KXTokenClass& member) {
    if (!program.errors || program.errors->hasError) return;
    std::u16string message = u"found unknown function '";
    message += member.view();
    message += u"()'";
    errorWithExcerpt(program, *program.errors, kErrorUnknownMember, message.c_str());
}

// One member applied to target; true when it yielded a value, which ends the chain.
bool applyMember(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, MemberTarget& target,
                 const KXTokenClass& member) {
    VariableStore* operand = target.get();
    if (!member.isStringLiteral() && member.code == TC::kLeftParen) {
        // A value called with "(": the call runs the function's body and yields no value.
        if (result.type != VS::kTypeNone && &result != operand) result.setType(VS::kTypeNone);
        const VariableStore gone;
        callFunctionValue(interpreter, result, program, operand ? *operand : gone);
        return true;
    }
    const std::int32_t code = member.isStringLiteral() ? 0 : member.code;
    switch (code) {
    case kHasValue:
    case kHasValueNoCase: {
        // Like every integer built-in it delivers its number, 0 after an argument error.
        setInt(result, memberHasValue(interpreter, program, member, target, code == kHasValueNoCase));
        return true;
    }
    case kInsert:
        memberInsert(interpreter, program, member, target);
        return true;
    case kSetToVar:
        memberSetToVar(interpreter, program, member, target);
        return false;
    default:
        break;
    }
    std::int32_t number = 0;
    const VariableStore gone;   // what a removed variable reads as
    if (valueMember(code, operand ? *operand : gone, number)) {
        skipArguments(program, code);
        setInt(result, number);
        return true;
    }
    if (inPlaceMember(code, operand)) {
        target.changed();
        skipArguments(program, code);
        return false;
    }
    if (callKeyedFunction(interpreter, result, program, operand, member)) return true;
    reportUnknown(program, member);
    skipArguments(program, code);
    return false;
}

}  // namespace

bool memberCall(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, VariableStore& operand,
                KXTokenClass& member, ReferencePath* path, const StrStoreW* name) {
    return guardWith(u"2013090906", [&] {
        MemberTarget target(interpreter, operand, path, name);
        const KXTokenClass* current = &member;
        for (;;) {
            if (applyMember(interpreter, result, program, target, *current)) return true;
            if (hasError(program)) return false;
            current = nextMemberToken(program);
            if (!current) return false;
        }
    });
}
