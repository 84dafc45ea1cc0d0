// scriptmembers.h - member calls on values: "$s.trim()", "$list.arrayLength()", a value called with "(".
#pragma once

class InterpreterW;
class KXProgramStore;
class VariableStore;
namespace KXToken {
class KXTokenClass;
}

/// Applies the member token (from nextMemberToken) and any members chained behind it to operand (a variable
/// itself, or the result being evaluated). Returns true when a member yielded a value into result, which
/// ends the chain.
bool memberCall(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, VariableStore& operand,
                KXToken::KXTokenClass& member);
