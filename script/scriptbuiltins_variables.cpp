// scriptbuiltins_variables.cpp - the built-ins that ask about variables, create, reset or remove them by name,
// and test or fill arrays and string sets: isDefined, isSet, unset, unDefine, setInt and the members hasValue,
// hasValueNoCase, insert and setToVar.
//
// Removing a variable frees its value, and the running routine may hold that value ("$a = unDefine('a');",
// "$a.insert(unDefine('a'));"): every removal and change counts in InterpreterW::mutations, so the holders
// find their value again (or learn it is gone) instead of using freed memory.
#include "script/scriptbuiltins_p.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"

namespace {

using VS = VariableStore;

constexpr int kErrorReferenceRequired = 2012053002;

// A list of variable references separated by ",", closed by ")": each is resolved without creating anything
// and handed to visit(VariableStore* or null). False after an error.
template <class Visit>
bool forEachReference(BuiltInCall& call, const char16_t* message, Visit&& visit) {
    do {
        const PooledString name(call.interpreter);
        ReferencePath path(call.interpreter);
        VariableStore* value =
            call.readVariable(/*create=*/false, *name, path, kErrorReferenceRequired, message);
        if (call.failed()) return false;
        visit(value);
    } while (call.optionalComma());
    return call.rightParen();
}

// An array holds the candidate when one of its elements is a text equal to it.
bool arrayHolds(const VariableStore& array, const StrStoreW& wanted, bool noCase) {
    for (const VariableStore* element : *array.data.array->values) {
        if (element->type != VS::kTypeString) continue;
        const StrStoreW& text = *element->text;
        if (noCase ? text.equalsStringNoCase(wanted) : text.view() == wanted.view()) return true;
    }
    return false;
}

bool holds(const VariableStore* target, const VariableStore& candidate, bool noCase) {
    if (!target || candidate.type != VS::kTypeString) return false;
    if (target->type == VS::kTypeArray) return arrayHolds(*target, *candidate.text, noCase);
    return target->setContains(candidate.text->c_str());
}

}  // namespace

void builtInIsDefined(BuiltInCall& call) {
    const PooledString name(call.interpreter);
    if (!call.leftParen()) return;
    call.readText(*name);
    if (!call.rightParen()) return;
    call.intValue = call.interpreter.variables.findValueStr(*name) ? 1 : 0;
}

void builtInIsSet(BuiltInCall& call) {
    // The tokenizer took the "(" away: the first reference follows the name.
    bool all = true;
    const bool read = forEachReference(call, u"variable reference required for isSet()", [&](VariableStore* value) {
        all = all && value && value->type != VS::kTypeNone;
    });
    call.intValue = read && all ? 1 : 0;
}

void builtInUnset(BuiltInCall& call) {
    if (!call.leftParen()) return;
    forEachReference(call, u"variable reference required for unset()", [&](VariableStore* value) {
        if (!value || value->type == VS::kTypeNone) return;
        value->setType(VS::kTypeNone);   // it stays defined
        ++call.interpreter.mutations;
    });
}

void builtInUnDefine(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString name(call.interpreter);
    do {
        call.readText(*name);
        if (call.failed()) return;
        call.interpreter.variables.removeValue(name->c_str());
        ++call.interpreter.mutations;
    } while (call.optionalComma());
    call.rightParen();
}

void builtInSetInt(BuiltInCall& call) {
    const PooledString name(call.interpreter);
    if (!call.leftParen()) return;
    call.readText(*name);
    if (!call.comma()) return;
    const std::int32_t value = call.readInt();
    if (!call.rightParen()) return;
    // Found by name only now: the value's expression may have removed the variable.
    VariableStore* variable = call.interpreter.variables.addValueStr(*name);
    if (!variable) return;
    if (variable->type != VS::kTypeInt) variable->setType(VS::kTypeInt);
    variable->data.i = value;
    ++call.interpreter.mutations;
    call.intValue = value;
}

std::int32_t memberHasValue(InterpreterW& interpreter, KXProgramStore& program, const KXTokenClass& member,
                            MemberTarget& target, bool noCase) {
    const char16_t* id = noCase ? u"2013070901" : u"2013042100";
    return guardBuiltIn(id, [&]() -> std::int32_t {
        VariableStore unused;
        BuiltInCall call(interpreter, program, unused, member,
                         noCase ? u" for hasValueNoCase()" : u" for hasValue()", BuiltInResult::kInt);
        if (!call.leftParen()) return 0;
        // The target is looked up for every candidate: evaluating one may have changed or removed it.
        return call.candidates(/*commaFirst=*/false, noCase ? u" for hasValueNoCase" : u" for hasValue",
                               [&](const VariableStore& candidate) { return holds(target.get(), candidate, noCase); });
    });
}

void memberInsert(InterpreterW& interpreter, KXProgramStore& program, const KXTokenClass& member,
                  MemberTarget& target) {
    guardBuiltIn(u"2013041900", [&] {
        VariableStore unused;
        BuiltInCall call(interpreter, program, unused, member, u" for insert()",
                         BuiltInResult::kNone);
        if (!call.leftParen()) return;
        const PooledValue text(interpreter);
        call.readValue(*text);
        call.suffix = u" for insert";
        if (!call.rightParen()) return;
        VariableStore* set = target.get();
        if (!set || text->type != VS::kTypeString) return;
        if (set->setInsert(text->text->view())) target.changed();
    });
}

void memberSetToVar(InterpreterW& interpreter, KXProgramStore& program, const KXTokenClass& member,
                    MemberTarget& target) {
    guardBuiltIn(u"2013012802", [&] {
        VariableStore unused;
        BuiltInCall call(interpreter, program, unused, member, u" for setToVar()",
                         BuiltInResult::kNone);
        if (!call.leftParen()) return;
        // The tokenizer took the marker away: the reference starts with the variable's name.
        const PooledString name(interpreter);
        ReferencePath path(interpreter);
        const VariableStore* source = resolveVariable(interpreter, *name, program, /*create=*/true, path);
        call.suffix = u" for setToVar";
        if (!source || !call.rightParen()) return;
        VariableStore* value = target.get();
        if (!value) return;
        *value = *source;
        target.changed();
    });
}
