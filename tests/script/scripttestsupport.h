// scripttestsupport.h - small helpers the script tests share: tokenizing a text and reading codes back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "script/kxtokenclass.h"
#include "script/scripttokenizer.h"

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
