// interpreterw.h - the object through which a batch job loads and runs its user functions.
//
// A job owns one interpreter for its whole run: it loads the functions file or files into it, sets global
// variables, calls hook functions by name and reads variables back. All script variables are global to the
// interpreter. The interpreter is not thread-safe; its owner serialises every use.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kxprogramstore.h"
#include "core/kxstackclasst.h"
#include "core/strstorew.h"
#include "core/symbolvaluestorew.h"
#include "core/variablestore.h"
#include "script/scriptenginecalls.h"
#include "script/scriptenvironment.h"

class ErrorStoreW;
class ScriptHost;

class InterpreterW {
public:
    /// Flag of loadFunctions: the path text is a list of paths separated by ';'.
    static constexpr std::uint32_t kLoadPathList = 0x01;
    /// Code page functions files are read in unless a byte-order mark says otherwise (UTF-8).
    static constexpr int kFunctionsCodePage = 65001;

    ScriptHost* host = nullptr;                  ///< the owning job, set by the owner; null: no host
    std::unique_ptr<KXProgramStore> program;     ///< the loaded script; null before a load and after a failed one
    KXStackClassT<StrStoreW> tempStrings;        ///< reusable temporary strings of the built-ins
    KXStackClassT<VariableStore> tempValues;     ///< reusable temporary values of the built-ins
    std::int32_t destructiveFunctions = 0;       ///< nonzero: built-ins that change files or start programs run
    SymbolValueStoreW variables;                 ///< the global variables, name -> value (case-sensitive)
    const ScriptEngineCalls* engine = &scriptEngineCalls();   ///< the engine calls; never null
    ScriptEnvironment environment;               ///< program folder and local clock (seams for tests)

    /// No host, no program, empty pools and variables, destructiveFunctions 0.
    InterpreterW() = default;
    /// Frees the program (by its ownership bits), every variable and both pools with their objects.
    ~InterpreterW();
    InterpreterW(const InterpreterW&) = delete;
    InterpreterW& operator=(const InterpreterW&) = delete;

    /// Loads and tokenizes the functions file path (with kLoadPathList: each non-empty piece of the
    /// ';'-separated list, in order, as one program whose source is the files' lines joined with LF). The old
    /// program goes first. A file that cannot be read copies the reader's error into errors (or clears errors
    /// when the reader left none) and leaves no program. Otherwise the new store becomes the program, and a
    /// tokenizer error is copied into errors; errors holds no error after a successful load (it is not cleared
    /// otherwise). A null path reads as empty. Raises EOutOfMemoryError when memory runs out.
    void loadFunctions(ErrorStoreW& errors, const char16_t* path, std::uint32_t flags);
};
