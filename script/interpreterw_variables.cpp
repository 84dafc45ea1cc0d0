// interpreterw_variables.cpp - variable references of the user-functions language: resolving names and
// selectors, reading, and every assignment form.
//
// A reference is "$" or "#", a name token or "(" expression ")", then any number of "[" index "]" and "." key
// selectors. Resolving with create makes the variable and each selected element as needed. The index values
// used are kept in a ReferencePath: the right side of an assignment may replace the container the resolved
// element lives in ("$a[0] = ($a = 5);"), so after such a change the element is found again by its path
// instead of being written through a pointer to freed memory.
#include "script/interpreterw.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/kxtokenclass.h"
#include "script/scriptevaluator.h"
#include "script/scriptmembers.h"
#include "script/scriptreaders.h"
#include "script/tokencodes.h"

#include <string>

namespace TC = TokenCode;

namespace {

bool hasError(const KXProgramStore& program) noexcept { return program.errors && program.errors->hasError; }

void empty(VariableStore& value) {
    if (value.type != VariableStore::kTypeNone) value.setType(VariableStore::kTypeNone);
}

void reportWithExcerpt(KXProgramStore& program, int id, const std::u16string& message) {
    if (program.errors) errorWithExcerpt(program, *program.errors, id, message.c_str());
}

// "undefined variable '$<reference>'" quoting the reference's source text.
void reportUndefinedReference(KXProgramStore& program, int id) {
    StrStoreW reference;
    currentReferenceText(program, reference);
    std::u16string message = u"undefined variable '$";
    message += reference.view();
    message += u"'";
    reportWithExcerpt(program, id, message);
}

// The name of the reference at the cursor into name; false (an error set) when there is none.
bool readVariableName(InterpreterW& interpreter, StrStoreW& name, KXProgramStore& program) {
    return guardWith(u"2012052400", [&] {
        const KXTokenClass* token = program.nextToken();
        if (!token) return false;
        if (token->isStringLiteral() || token->code != TC::kLeftParen) {
            name = *token;
            return true;
        }
        evaluateToText(interpreter, name, program);
        if (hasError(program)) return false;
        if (name.isEmpty()) {
            reportWithExcerpt(program, ScriptError::kEmptyVariableName, u"empty or missing variable name found");
            return false;
        }
        return expectRightParen(program, u" for variable");
    });
}

bool isSelector(const KXTokenClass* token) noexcept {
    return token && !token->isStringLiteral() && (token->code == TC::kLeftBracket || token->code == TC::kDot);
}

}  // namespace

// ---- ReferencePath ------------------------------------------------------------------------------------------

ReferencePath::ReferencePath(InterpreterW& interpreter) noexcept : interpreter_(interpreter) {}

ReferencePath::~ReferencePath() {
    for (std::int32_t i = 0; i < count_; ++i) interpreter_.tempValues.release();
}

VariableStore& ReferencePath::addIndex() {
    // Everything taken from the pool since the previous index has been given back, so the indices of one
    // path sit in consecutive slots.
    if (count_ == 0) first_ = interpreter_.tempValues.inUse;
    VariableStore* value = interpreter_.tempValues.acquire();
    ++count_;
    empty(*value);
    return *value;
}

VariableStore* ReferencePath::walk(const StrStoreW& name, std::int32_t count, bool create) const {
    SymbolValueStoreW& variables = interpreter_.variables;
    VariableStore* value = create ? variables.addValueStr(name) : variables.findValueStr(name);
    for (std::int32_t i = 0; value && i < count; ++i) {
        const VariableStore& index = *interpreter_.tempValues.pool[static_cast<std::uint32_t>(first_ + i)];
        value = create ? value->getOrAddElement(index) : value->findElement(index);
    }
    return value;
}

VariableStore* ReferencePath::rewalk(const StrStoreW& name) { return walk(name, count_, /*create=*/true); }

VariableStore* ReferencePath::find(const StrStoreW& name) const { return walk(name, count_, /*create=*/false); }

VariableStore* ReferencePath::containerOfLast(bool create) {
    if (!name_ || count_ == 0) return nullptr;
    return walk(*name_, count_ - 1, create);
}

VariableStore* resolveVariable(InterpreterW& interpreter, StrStoreW& name, KXProgramStore& program, bool create,
                               ReferencePath& path) {
    return guardWith(u"2012053002", [&]() -> VariableStore* {
        if (!readVariableName(interpreter, name, program)) return nullptr;
        path.setName(name);
        VariableStore* value =
            create ? interpreter.variables.addValueStr(name) : interpreter.variables.findValueStr(name);
        // Each selector is a level of nesting: no reference reaches, or makes, an array deeper than the limit.
        NestingLevels levels(interpreter);
        while (isSelector(program.peekToken()) && !hasError(program)) {
            if (!levels.enter(program)) return nullptr;
            const KXTokenClass* selector = program.nextToken();
            const char16_t kind = selector->code == TC::kLeftBracket ? u'[' : u'.';
            value = interpreter.processVariable_ProcessIndex(value, kind, program, create, path);
        }
        return hasError(program) ? nullptr : value;
    });
}

VariableStore* InterpreterW::processVariable_ProcessIndex(VariableStore* container, char16_t kind,
                                                          KXProgramStore& program, bool create,
                                                          ReferencePath& path) {
    return guardWith(u"2012052505 in InterpreterW::processVariable_ProcessIndex()", [&]() -> VariableStore* {
        VariableStore& index = path.addIndex();
        if (kind == u'.') {
            const KXTokenClass* key = program.nextToken();
            if (!key) return nullptr;
            index.resetToString() = *key;
            if (!create || !container) return container ? container->findElement(index) : nullptr;
            if (container->type != VariableStore::kTypeArray) ++mutations;
            VariableStore* element = container->getOrAddElement(index);
            if (!element) reportWithExcerpt(program, ScriptError::kBadIndexKey, u"bad array index ." + key->toU16String());
            return element;
        }
        const std::uint64_t before = mutations;
        evaluateExpression(*this, index, program, /*valueWanted=*/true);
        if (hasError(program)) return nullptr;
        // The index expression may have changed or removed the variable ("$a[0][unDefine('a')]"): the
        // container is then found again from the name rather than used through a pointer to freed memory.
        if (mutations != before && container) container = path.containerOfLast(create);
        if (index.type == VariableStore::kTypeNone) {
            // "[]": the next free slot, so "$a[] = x" appends.
            std::int32_t slot = 0;
            if (container) {
                if (container->type != VariableStore::kTypeArray) {
                    container->setType(VariableStore::kTypeArray);
                    ++mutations;
                }
                slot = container->data.array->nextIndex;
            }
            index.setType(VariableStore::kTypeInt);
            index.data.i = slot;
        } else if (index.type != VariableStore::kTypeInt && index.type != VariableStore::kTypeString) {
            reportWithExcerpt(program, ScriptError::kBadIndexType, u"bad array index; must be an integer or a string");
            return nullptr;
        }
        if (!expectEndBracket(program, u" for array index")) return nullptr;
        if (!create || !container) return container ? container->findElement(index) : nullptr;
        if (container->type != VariableStore::kTypeArray) ++mutations;
        VariableStore* element = container->getOrAddElement(index);
        if (!element) {
            StrStoreW shown;
            index.appendValueText(shown);
            reportWithExcerpt(program, ScriptError::kBadIndexValue,
                              u"bad array index " + shown.toU16String() + u"; must be an integer (>=0) or a string");
        }
        return element;
    });
}

void InterpreterW::processVariable(VariableStore& result, KXProgramStore& program, bool valueWanted) {
    guardWith(u"2012051706 in InterpreterW::processVariable()", [&] {
        const PooledString name(*this);
        ReferencePath path(*this);
        VariableStore* variable = resolveVariable(*this, *name, program, /*create=*/true, path);
        if (!variable) {
            empty(result);
            return;
        }
        if (KXTokenClass* member = nextMemberToken(program)) {
            const std::uint64_t before = mutations;
            if (memberCall(*this, result, program, *variable, *member, &path, name.get())) return;
            // A member's error ends the statement: reading or assigning the variable now could only report
            // over it.
            if (hasError(program)) return;
            // The members changed the variable or ran script that may have removed it.
            if (mutations != before) variable = path.rewalk(*name);
            if (!variable) {
                empty(result);
                return;
            }
        }
        const KXTokenClass* token = program.nextToken();
        const std::int32_t code = token && !token->isStringLiteral() ? token->code : 0;
        if (code == TC::kAssign) {
            const std::uint64_t before = mutations;
            if (valueWanted) {
                empty(result);
                evaluateExpression(*this, result, program, /*valueWanted=*/true);
            } else {
                const PooledValue value(*this);
                empty(*value);
                evaluateExpression(*this, *value, program, /*valueWanted=*/true);
                if (mutations != before) variable = path.rewalk(*name);
                if (variable) variable->moveFrom(*value);
                ++mutations;
                return;
            }
            if (hasError(program)) return;
            if (mutations != before) variable = path.rewalk(*name);
            if (variable) *variable = result;
            ++mutations;
            return;
        }
        if (code >= TC::kAndAssign && code <= TC::kPlusAssign) {
            if (variable->type == VariableStore::kTypeNone) {
                program.stepBack();
                reportUndefinedReference(program, ScriptError::kUndefinedCompound);
                return;
            }
            const std::uint64_t before = mutations;
            const PooledValue right(*this);
            empty(*right);
            evaluateExpression(*this, *right, program, /*valueWanted=*/true);
            if (hasError(program)) return;
            if (mutations != before) variable = path.rewalk(*name);
            if (!variable) return;
            applyOperator(*variable, *right, code, program.errors);
            ++mutations;
            if (valueWanted) result = *variable;
            return;
        }
        if (code == TC::kIncrement || code == TC::kDecrement) {
            const std::int32_t value = variable->incrementBy(code == TC::kIncrement ? 1 : -1);
            ++mutations;
            if (valueWanted) {
                if (result.type != VariableStore::kTypeInt) result.setType(VariableStore::kTypeInt);
                result.data.i = value;
            }
            return;
        }
        if (code == TC::kLeftParen) {
            reportWithExcerpt(program, ScriptError::kCallWhereVariable,
                              u"found function call or unknown function '" + name->toU16String() +
                                  u"' where variable expected");
            return;
        }
        if (token) program.stepBack();
        if (variable->type == VariableStore::kTypeNone) {
            reportUndefinedReference(program, ScriptError::kUndefinedVariable);
        } else if (valueWanted) {
            result = *variable;
        }
    });
}
