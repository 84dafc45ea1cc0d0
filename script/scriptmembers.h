// scriptmembers.h - member calls on values: "$s.trim()", "$list.arrayLength()", a value called with "(".
#pragma once

class InterpreterW;
class KXProgramStore;
class ReferencePath;
class StrStoreW;
class VariableStore;
namespace KXToken {
class KXTokenClass;
}

/// Applies the member token (from nextMemberToken) and any members chained behind it to operand (a variable
/// itself, or the result being evaluated). Returns true when a member yielded a value into result, which
/// ends the chain. For a variable, path and name are the reference it was resolved by: members that run
/// script find it again through them, since that script may change or remove it (then they work on nothing).
/// Members that change a variable in place count in InterpreterW::mutations. Unknown names set
/// 2012101000 "found unknown function '<name>()'". Exceptions are raised again as "2013090906: <class>: ...".
bool memberCall(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program, VariableStore& operand,
                KXToken::KXTokenClass& member, ReferencePath* path = nullptr, const StrStoreW* name = nullptr);
