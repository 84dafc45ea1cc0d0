// scriptedengine.h - the test build of the engine library, whose results a test writes line by line: loading it,
// binding the program's entry points to it, and the text of a scripted message. Tests that use it define
// ZOL_TEST_SCRIPTED_ENGINE as the library's path and depend on zolengine_scripted.
#pragma once

#include "core/char16.h"
#include "program/enginebinding.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace scriptedengine {

using ScriptFunction = std::int32_t (*)(const char16_t*);

/// The test build of the engine (ZOLTestScriptedResult); loaded once, never unloaded.
inline void* library() {
    static void* handle = dlopen(ZOL_TEST_SCRIPTED_ENGINE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

/// Binds the program's engine entry points to the scripted library and answers its script function; null
/// (with a test failure) when it cannot be had.
inline ScriptFunction bind() {
    EXPECT_NE(library(), nullptr) << dlerror();
    if (!library() || initDLLPointers(library()) != 0) return nullptr;
    return reinterpret_cast<ScriptFunction>(dlsym(library(), "ZOLTestScriptedResult"));
}

/// A message line of a result script: type, line, character, span, group bits, id, category and text; the
/// program flags, the may-disable flag and the match text as given.
inline std::u16string message(int type, int line, int character, int span, int group, int id,
                              const char16_t* category, const char16_t* text, const char16_t* matchText = u"-",
                              int programFlag = 0, int secondFlag = 0, int mayDisable = 1) {
    const auto n = [](int v) { return std::u16string(decimalText(v)); };
    return u"message\t" + n(type) + u"\t" + n(line) + u"\t" + n(character) + u"\t" + n(span) + u"\t" + n(group) +
           u"\t" + n(id) + u"\t" + n(programFlag) + u"\t" + n(secondFlag) + u"\t" + n(mayDisable) + u"\t" +
           category + u"\t" + matchText + u"\t" + text + u"\n";
}

}  // namespace scriptedengine
