// scriptmembers.cpp - member calls on values: "$s.trim()", "$list.arrayLength()", a value called with "(".
#include "script/scriptmembers.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "script/kxtokenclass.h"
#include "script/scriptreaders.h"

#include <string>

namespace {
constexpr int kErrorUnknownMember = 2012101000;
}

bool memberCall(InterpreterW&, VariableStore&, KXProgramStore& program, VariableStore&, KXTokenClass& member) {
    // TODO(member calls): the members of values, their chaining and calls of function values; until they land
    // every member is reported as unknown.
    if (!program.errors || program.errors->hasError) return false;
    std::u16string message = u"found unknown function '";
    message += member.view();
    message += u"()'";
    errorWithExcerpt(program, *program.errors, kErrorUnknownMember, message.c_str());
    return false;
}
