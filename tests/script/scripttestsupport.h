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

/// One row of a script table: the script, a variable and its expected description, the error id (0: none) and
/// a part of the full error text (null: not checked).
struct ScriptCase {
    const char16_t* script;
    const char16_t* variable;
    const char16_t* value;
    int errorId;
    const char16_t* errorPart;
};

/// Runs every row as its own script and checks the variable, the error and that the pools and the nesting
/// count are back at rest.
inline void runScriptCases(const ScriptCase* cases, std::size_t count, ScriptHost* host = nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
        const ScriptCase& c = cases[i];
        const std::u16string script(c.script);
        SCOPED_TRACE(testing::Message() << i << ": " << std::string(script.begin(), script.end()));
        ScriptRun run(c.script, host);
        EXPECT_EQ(run.var(c.variable), c.value);
        const std::u16string error = run.errorText();
        EXPECT_EQ(run.errorId(), c.errorId) << std::string(error.begin(), error.end());
        if (c.errorPart) {
            EXPECT_NE(error.find(c.errorPart), std::u16string::npos) << std::string(error.begin(), error.end());
        }
        EXPECT_EQ(run.interpreter.tempStrings.inUse, 0);
        EXPECT_EQ(run.interpreter.tempValues.inUse, 0);
        EXPECT_EQ(run.interpreter.nestingDepth, 0);
    }
}
