// interpreterw.h - the object through which a batch job loads and runs its user functions.
//
// A job owns one interpreter for its whole run: it loads the functions file or files into it, sets global
// variables, calls hook functions by name and reads variables back. All script variables are global to the
// interpreter. The interpreter is not thread-safe; its owner serialises every use.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kxalloc.h"
#include "core/kxprogramstore.h"
#include "core/kxstackclasst.h"
#include "core/strstorew.h"
#include "core/symbolvaluestorew.h"
#include "core/variablestore.h"
#include "script/scriptenginecalls.h"
#include "script/scriptenvironment.h"

class ErrorStoreW;
class ReferencePath;
class ScriptHost;
namespace KXToken {
class KXTokenClass;
}

class InterpreterW {
public:
    /// Flag of loadFunctions: the path text is a list of paths separated by ';'.
    static constexpr std::uint32_t kLoadPathList = 0x01;
    /// Code page functions files are read in unless a byte-order mark says otherwise (UTF-8).
    static constexpr int kFunctionsCodePage = 65001;

    /// Flags of callUserFunction.
    static constexpr std::uint32_t kCallUndefinedIsNoError = 0x01;   ///< an undefined name returns 1, no error
    static constexpr std::uint32_t kCallKeepErrors = 0x02;           ///< the caller's holder is not cleared first
    static constexpr std::uint32_t kCallProgressLine = 0x10;         ///< log "Executing user function <name>()..."
    /// Results of callUserFunction.
    static constexpr int kCallDone = 0;
    static constexpr int kCallUndefined = 1;
    static constexpr int kCallNoProgram = 2;
    /// Error of a call of a name without a definition.
    static constexpr int kErrorUndefinedFunction = 99121301;

    /// How deep evaluations may nest (each operand, operator, bracket, block and call is one level, and so is
    /// each selector of a variable reference, which bounds how deep a script can nest arrays). This
    /// many levels of user-function recursion take under 4 MB of stack in a sanitizer debug build and a
    /// fraction of that in a release build, so they fit a thread's default 8 MB stack; deeper scripts get
    /// ScriptError::kNestingTooDeep and unwind normally.
    static constexpr std::int32_t kMaxNestingDepth = 2000;
    /// The memory a run may add unless the host gives another budget (memoryBudget): far more than the
    /// texts, arrays and JSON documents a hook handles (a 10 MB JSON document takes about 0.5 GB as values),
    /// yet a small share of the memory of the machines the program runs on, so a runaway script ends long
    /// before the system runs short.
    static constexpr std::int64_t kDefaultMemoryBudget = std::int64_t{1} << 30;

    /// A pooled object of type T (StrStoreW from tempStrings, VariableStore from tempValues), taken on
    /// construction and given back on destruction, so every way out of a routine gives it back. Pooled objects
    /// keep whatever content their last user left. Objects of one pool must be given back in reverse order.
    template <class Owner, class T>
    class ObjectFromPoolClass {
    public:
        explicit ObjectFromPoolClass(Owner& owner) : guard_(owner.template poolOf<T>()) {}
        T* get() const noexcept { return guard_.get(); }
        T& operator*() const noexcept { return *guard_; }
        T* operator->() const noexcept { return guard_.get(); }

    private:
        typename KXStackClassT<T>::Guard guard_;
    };

    ScriptHost* host = nullptr;                  ///< the owning job, set by the owner; null: no host
    std::unique_ptr<KXProgramStore> program;     ///< the loaded script; null before a load and after a failed one
    KXStackClassT<StrStoreW> tempStrings;        ///< reusable temporary strings of the built-ins
    KXStackClassT<VariableStore> tempValues;     ///< reusable temporary values of the built-ins
    std::int32_t destructiveFunctions = 0;       ///< nonzero: built-ins that change files or start programs run
    SymbolValueStoreW variables;                 ///< the global variables, name -> value (case-sensitive)
    const ScriptEngineCalls* engine = &scriptEngineCalls();   ///< the engine calls; never null
    ScriptEnvironment environment;               ///< program folder and local clock (seams for tests)
    std::int32_t nestingDepth = 0;               ///< evaluations and selectors under way (see kMaxNestingDepth)
    /// Bytes of memory a run may add to what the process held when it began: the values, texts, arrays and
    /// variables it makes, as the allocation seam counts them (net: what it frees counts back). A run that
    /// needs more ends with ScriptError::kMemoryBudget. A run is one call of callUserFunction by the host (or,
    /// for code that runs statements itself, everything evaluated since the interpreter was made). The host
    /// may change it before any run.
    std::int64_t memoryBudget = kDefaultMemoryBudget;
    /// Meters the run under way: installed on the thread while script is evaluated, it counts against
    /// memoryBudget and, every so often inside long operations (texts, JSON, regular expressions, file reads),
    /// asks the host whether the run is aborted; either ends the run (ScriptError::kMemoryBudget,
    /// ScriptError::kAborted).
    KxMeter meter{kDefaultMemoryBudget};
    /// Counts every change made to a variable or an element, and every removal of a variable (whatever
    /// changes or removes variables while a script runs must count here). A routine that holds a pointer to
    /// a value while it evaluates more script compares it before and after and finds the value again by its
    /// path when it changed, since the change may have freed what it points to.
    std::uint64_t mutations = 0;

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

    /// destructiveFunctions becomes the engine's flag ZOLENGINE_OPTION_SCRIPT_PERMISSIONS of the job handle (through
    /// engine; 0 when the table has no entry), or 0 for a negative handle. The job calls it when it makes the
    /// interpreter and again before its main phase.
    void loadDestructiveFunctionsFlag(std::int32_t jobHandle);

    /// Runs every definition of name in list order, starting with the definition index given (-1: the first
    /// one found by name): for each, "()" is required behind the name (" for function definition"), the
    /// result is emptied and the body is executed into it; an error ends the call, a return ends its own
    /// body. The value is what the last body left (the value given to return, or its statements' last
    /// value). While the call runs the
    /// program reports into errors, which is cleared first unless kCallKeepErrors; on every exit (exceptions
    /// included) the program's own error holder, its cursor and a cleared returnFlag are back. An undefined
    /// name sets kErrorUndefinedFunction "call to undefined function '<name>()'" with the excerpt of the
    /// token at the cursor, unless kCallUndefinedIsNoError. With kCallProgressLine and a definition, the line
    /// "Executing user function <name>()..." goes to the host at level 3 when that level is enabled. Returns
    /// kCallNoProgram without a program (nothing done), kCallUndefined for an undefined name with
    /// kCallUndefinedIsNoError, else kCallDone. Exceptions are raised again as "2011041240: <class>: ...",
    /// except a failure of the run's meter (memoryBudget exceeded, or the host's abort seen inside a long
    /// operation), which ends the run with ScriptError::kMemoryBudget or ScriptError::kAborted in errors.
    int callUserFunction(VariableStore& result, ErrorStoreW& errors, const StrStoreW& name, std::int32_t index,
                         std::uint32_t flags);
    /// A call of a user function inside an expression, the cursor of program behind the name token:
    /// callUserFunction with kCallKeepErrors into program's error holder, then "(" and ")" are required
    /// (" for function call"). Exceptions are raised again as "2011041239: <class>: ...".
    void processFunctionCall(VariableStore& result, KXProgramStore& program, const KXTokenClass& name);

    /// A variable reference with selectors or followed by an operator (the marker just read): resolves it
    /// with create, applies a member call, then the token behind it decides: "=", a compound assignment,
    /// "++"/"--", "(" (an error) or anything else (a read, the token given back). With valueWanted the value
    /// reaches result; see the script language notes in the source for each form. Exceptions are raised again
    /// as "2012051706 in InterpreterW::processVariable(): <class>: ...".
    void processVariable(VariableStore& result, KXProgramStore& program, bool valueWanted);
    /// Applies one selector ('[' index "]" or '.' key, the selector token just read) to container (may be
    /// null: then only "[]" resolves, to index 0, and nothing is found). With create the element is made as
    /// needed (the container becoming an array); without it nothing changes but an empty "[]" making the
    /// container an array. The index value used is kept in path. Returns the element, or null (an error is
    /// set when create was given or the index was malformed). Exceptions are raised again as
    /// "2012052505 in InterpreterW::processVariable_ProcessIndex(): <class>: ...".
    VariableStore* processVariable_ProcessIndex(VariableStore* container, char16_t kind, KXProgramStore& program,
                                                bool create, ReferencePath& path);

    /// The pool that ObjectFromPoolClass takes objects of type T from.
    template <class T>
    KXStackClassT<T>& poolOf() noexcept;
};

template <>
inline KXStackClassT<StrStoreW>& InterpreterW::poolOf<StrStoreW>() noexcept { return tempStrings; }
template <>
inline KXStackClassT<VariableStore>& InterpreterW::poolOf<VariableStore>() noexcept { return tempValues; }

/// A pooled temporary string of the interpreter.
using PooledString = InterpreterW::ObjectFromPoolClass<InterpreterW, StrStoreW>;
/// A pooled temporary value of the interpreter.
using PooledValue = InterpreterW::ObjectFromPoolClass<InterpreterW, VariableStore>;
