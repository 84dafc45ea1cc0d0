// scripttestsupport.h - small helpers the script tests share: tokenizing a text and reading codes back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "script/scripthost.h"
#include "script/scriptstatements.h"
#include "script/scripttokenizer.h"

#include <gtest/gtest.h>

#include <string>

/// A program store tokenized from text, with the function list.
inline std::unique_ptr<KXProgramStore> tokenized(std::u16string_view text) {
    auto program = std::make_unique<KXProgramStore>();
    StrStoreExW source;
    source.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    tokenize(*program, source, /*withFunctionList=*/true);
    return program;
}

/// The codes of the program's tokens in order.
inline std::vector<std::int32_t> codesOf(const KXProgramStore& program) {
    std::vector<std::int32_t> codes;
    for (std::uint32_t i = 0; i < program.tokenCount; ++i) codes.push_back(program.tokenAt(i)->code);
    return codes;
}

/// The texts of the program's tokens in order.
inline std::vector<std::u16string> textsOf(const KXProgramStore& program) {
    std::vector<std::u16string> texts;
    for (std::uint32_t i = 0; i < program.tokenCount; ++i) texts.push_back(program.tokenAt(i)->toU16String());
    return texts;
}

/// The full error text of the program ("" without an error).
inline std::u16string errorTextOf(const KXProgramStore& program) {
    return program.errors->hasError ? program.errors->getErrorText().toU16String() : std::u16string();
}

/// The value as the tests compare it: "unset" for no variable, "function" for a function value, otherwise a
/// type letter and the debug text ("i:", "d:", "s:"; "none" for a value of no type).
inline std::u16string describe(const VariableStore* value) {
    if (!value) return u"unset";
    StrStoreW text;
    VariableStore::appendValueDebugText(text, *value);
    switch (value->type) {
    case VariableStore::kTypeNone: return u"none";
    case VariableStore::kTypeInt: return u"i:" + text.toU16String();
    case VariableStore::kTypeDouble: return u"d:" + text.toU16String();
    case VariableStore::kTypeString: return u"s:" + text.toU16String();
    case VariableStore::kTypeProgram: return u"function";
    default: return text.toU16String();
    }
}

/// A script run as the top-level statements of an interpreter's program (host: null for none).
struct ScriptRun {
    InterpreterW interpreter;
    VariableStore result;

    explicit ScriptRun(std::u16string_view text, ScriptHost* host = nullptr) {
        interpreter.host = host;
        interpreter.program = tokenized(text);
        EXPECT_FALSE(interpreter.program->errors->hasError) << "the script does not tokenize";
        runStatements(interpreter, result, *interpreter.program, 0);
    }
    std::u16string var(const char16_t* name) { return describe(interpreter.variables.findValue(name)); }
    std::u16string errorText() const { return errorTextOf(*interpreter.program); }
    int errorId() const { return interpreter.program->errors->id; }
};
