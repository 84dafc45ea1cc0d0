// scriptbuiltins_p.h - the framework every built-in function is written on: the call record with its argument
// readers, the result kinds, the value a member works on, and the handlers of each family.
//
// A built-in is one row of the table in scriptbuiltins.cpp (code, result kind, handler, suffix, exception id,
// error value) plus one handler function. The dispatcher prepares the result by the row's kind, runs the
// handler inside the exception wrapper and stores what the handler delivered. Handlers read their arguments
// through the BuiltInCall readers, which stop at the first error, and take temporaries from the
// interpreter's pools through scoped holders, so every way out gives them back.
#pragma once

#include <cstdint>

#include "core/variablestore.h"
#include "script/interpreterw.h"

class ErrorStoreW;
class KXProgramStore;
class ReferencePath;
class StrStoreW;
namespace KXToken {
class KXTokenClass;
}

/// What the dispatcher does with the result around a handler.
enum class BuiltInResult : std::uint8_t {
    kInt,      ///< the result becomes BuiltInCall::intValue
    kDouble,   ///< the result becomes BuiltInCall::doubleValue
    kText,     ///< the result is made text first (unless it is) and the handler writes into BuiltInCall::text
    kValue,    ///< the handler sets the result itself
    kNone,     ///< the result is left as it was
};

/// One call of a built-in, the cursor of program behind its name token (and behind the "(" the tokenizer
/// removed for some names).
class BuiltInCall {
public:
    BuiltInCall(InterpreterW& interpreter, KXProgramStore& program, VariableStore& result,
                const KXToken::KXTokenClass& token, const char16_t* suffix, BuiltInResult kind) noexcept;
    BuiltInCall(const BuiltInCall&) = delete;
    BuiltInCall& operator=(const BuiltInCall&) = delete;

    InterpreterW& interpreter;
    KXProgramStore& program;
    VariableStore& result;
    const KXToken::KXTokenClass& token;   ///< the name token (its pre-read integer list, its code)
    const char16_t* suffix;               ///< " for <name>()": the context of every reader's message
    BuiltInResult kind;                   ///< how the dispatcher delivers the result
    std::int32_t intValue = 0;            ///< kInt: the number delivered; starts as the row's error value
    double doubleValue = 0.0;             ///< kDouble: the number delivered
    StrStoreW* text = nullptr;            ///< kText: the result's text, for the handler to write

    /// True once the program's error holder holds an error: the handler returns at once.
    bool failed() const noexcept;

    // Punctuation, reported with suffix (Parts' readers; each false at once after an error).
    bool leftParen();
    bool rightParen();
    bool comma();
    /// Consumes a "," when one is next (an optional argument or a further candidate follows); no error.
    bool optionalComma();

    /// The next argument (one expression, value wanted) into value, which is emptied first.
    void readValue(VariableStore& value);
    /// The next argument as an integer: an integer as is, a double truncated toward zero, a text read as the
    /// decimal integer at its start (saturating), anything else 0.
    std::int32_t readInt();
    /// The next argument as text: a text as is, an integer in decimal, a double in "%lf" form, anything else
    /// the empty text.
    void readText(StrStoreW& out);
    /// A variable-reference argument: the next token must be a variable marker, else error id "<message>"
    /// (with the excerpt of the token found) and null. Resolves the reference with or without create (the
    /// name kept in name, the selectors in path). Null when nothing is named or an error was set.
    VariableStore* readVariable(bool create, StrStoreW& name, ReferencePath& path, int id, const char16_t* message);

    /// A candidate list: each candidate (the first one directly when commaFirst is false, every other after a
    /// ",") is tested with matches(const VariableStore&) left to right. A lone string literal is taken as it is,
    /// without evaluation. Returns the 1-based position of the first match, the rest of the list then passed
    /// over unevaluated up to and including its ")"; 0 when none matched, the ")" then required and reported
    /// with closing. 0 after an error.
    template <class Match>
    std::int32_t candidates(bool commaFirst, const char16_t* closing, Match&& matches);

    /// The destructive-functions gate: when the interpreter's flag is clear and the built-in is one the gate
    /// table names, delivers the table's value while the flag is clear (an integer, or no value) and returns
    /// true; the handler then does nothing more. False when the built-in may run.
    bool refusedByGate();

private:
    // The next candidate into value (a lone literal copied, anything else evaluated); false after an error.
    bool readCandidate(VariableStore& value);
    // After a match: the rest of the list up to and including its ")" passed over.
    void skipRestOfList();
};

/// The value a member works on. A variable's value is found again by its reference path whenever script ran
/// that changed or removed variables (InterpreterW::mutations), since that may have freed it; a value that is
/// no variable (the result being evaluated) stays where it is.
class MemberTarget {
public:
    /// path and name: the reference the variable was resolved by; null for a value that is no variable.
    MemberTarget(InterpreterW& interpreter, VariableStore& value, ReferencePath* path, const StrStoreW* name) noexcept;

    /// The value now; null when the variable it was has been removed.
    VariableStore* get();
    /// Records an in-place change of the value (a variable's change counts in InterpreterW::mutations).
    void changed() noexcept;
    bool isVariable() const noexcept { return path_ != nullptr; }

private:
    InterpreterW& interpreter_;
    VariableStore* value_;
    ReferencePath* path_;
    const StrStoreW* name_;
    std::uint64_t seen_;
};

/// Called inside a catch handler: raises what was caught again as one Exception "<id>: <class>: <message>":
/// an Exception with its own class name, memory exhaustion as EOutOfMemoryError, another standard exception
/// as "std::exception" with its text, anything else as "unknown exception". With a null id an Exception passes
/// unchanged and the others are turned into an Exception of that form without the id.
[[noreturn]] void rethrowBuiltInFailure(const char16_t* id);

/// Runs a built-in's body so that nothing escapes it unwrapped (rethrowBuiltInFailure).
template <class F>
decltype(auto) guardBuiltIn(const char16_t* id, F&& f) {
    try {
        return f();
    } catch (...) {
        rethrowBuiltInFailure(id);
    }
}

/// The gate table row of a built-in code: false when the code is not gated; else true with the value the
/// built-in delivers while the flag is clear (none: no value, else the integer value).
bool gateWhileDisabled(std::int32_t code, bool& none, std::int32_t& value) noexcept;

// ---- handlers: variables, arrays and string sets (scriptbuiltins_variables.cpp) --------------------------
void builtInIsDefined(BuiltInCall& call);
void builtInIsSet(BuiltInCall& call);
void builtInUnset(BuiltInCall& call);
void builtInUnDefine(BuiltInCall& call);
void builtInSetInt(BuiltInCall& call);
/// The members of that family, the cursor behind the member name; each wraps with its own id.
std::int32_t memberHasValue(InterpreterW& interpreter, KXProgramStore& program, const KXToken::KXTokenClass& member,
                            MemberTarget& target, bool noCase);
void memberInsert(InterpreterW& interpreter, KXProgramStore& program, const KXToken::KXTokenClass& member,
                  MemberTarget& target);
void memberSetToVar(InterpreterW& interpreter, KXProgramStore& program, const KXToken::KXTokenClass& member,
                    MemberTarget& target);

// ---- handlers: text (scriptbuiltins_strings.cpp) ---------------------------------------------------------
void builtInBeginsWith(BuiltInCall& call);
void builtInEndsWith(BuiltInCall& call);
void builtInMatchCase(BuiltInCall& call);
void builtInMatchNoCase(BuiltInCall& call);
void builtInMatchNumber(BuiltInCall& call);
void builtInStrcmp(BuiltInCall& call);
void builtInStrpos(BuiltInCall& call);
void builtInStripos(BuiltInCall& call);
void builtInStrlen(BuiltInCall& call);
void builtInGetMidString(BuiltInCall& call);
void builtInTrim(BuiltInCall& call);
void builtInChangeCase(BuiltInCall& call);
void builtInToInt(BuiltInCall& call);
void builtInToString(BuiltInCall& call);
void builtInToStringF(BuiltInCall& call);
void builtInReplaceString(BuiltInCall& call);
void builtInPluralize(BuiltInCall& call);
void builtInConvertString(BuiltInCall& call);
void builtInConvertStringEx(BuiltInCall& call);
void builtInDissect(BuiltInCall& call);

// ---- handlers and rules: HTML value checks (scriptbuiltins_html.cpp) ---------------------------------------
void builtInCheckArray(BuiltInCall& call);
void builtInCheckString(BuiltInCall& call);
void builtInCheckStringEx(BuiltInCall& call);
/// The rule of checkArray: mode 1 duplicates, 9 distinct values, 11 an autocomplete token list, 12 "reversed"
/// and a start number; other modes 0. A value that is no array records 2006051203 in errors (may be null) and
/// gives 0. Writes the mode's result variables into the interpreter's variables.
std::int32_t checkArrayRP(InterpreterW& interpreter, ErrorStoreW* errors, std::uint32_t flags, std::int32_t mode,
                          const VariableStore& value);
/// The bit-coded tests of checkString on text; bit 0x40000 asks the engine table (0 without an engine).
std::int32_t checkStringRP(InterpreterW& interpreter, ErrorStoreW* errors, std::uint32_t flags, const StrStoreW& text);
/// The rule of checkStringEx for mode on text (null: empty). aux is passed on and read by no rule; with both
/// null, 2006051203 is recorded in errors (may be null) and the result is 1.
std::int32_t checkStringExRP(InterpreterW& interpreter, ErrorStoreW* errors, std::uint32_t flags, std::int32_t mode,
                             const StrStoreW* text, const void* aux);
// ---- handlers: date, time, numbers and host values (scriptbuiltins_time.cpp) ----------------------------
void builtInDate(BuiltInCall& call);
void builtInTime(BuiltInCall& call);
void builtInRandom(BuiltInCall& call);
void builtInSleep(BuiltInCall& call);
void builtInSetPriority(BuiltInCall& call);
void builtInCheckVersion(BuiltInCall& call);
void builtInGetValueInt(BuiltInCall& call);
void builtInGetValueFloat(BuiltInCall& call);
void builtInGetValueString(BuiltInCall& call);

// ---- handlers: files, folders, programs and sounds (scriptbuiltins_files.cpp) ---------------------------
void builtInReadFile(BuiltInCall& call);
void builtInWriteFile(BuiltInCall& call);
void builtInDeleteFile(BuiltInCall& call);
void builtInExistsFile(BuiltInCall& call);
void builtInExistsFolder(BuiltInCall& call);
void builtInGetFileInfo(BuiltInCall& call);
void builtInGetSourceLine(BuiltInCall& call);
void builtInShellExecute(BuiltInCall& call);
void builtInPlaySound(BuiltInCall& call);

// ---- handlers: the host functions (scriptbuiltins_host.cpp) ----------------------------------------------
void hostCurrentTarget(BuiltInCall& call);
void hostCurrentTargetWithRedirect(BuiltInCall& call);
void hostProgressMessage(BuiltInCall& call);
void hostAddTarget(BuiltInCall& call);

// ---- handlers: URL, JSON, regular expressions and cookies (scriptbuiltins_web.cpp) -------------------------
void builtInEncodeUrl(BuiltInCall& call);
void builtInDecodeUrl(BuiltInCall& call);
void builtInJsonEncode(BuiltInCall& call);
void builtInJsonDecode(BuiltInCall& call);
void builtInMatchRegEx(BuiltInCall& call);
void builtInReplaceRegEx(BuiltInCall& call);
void builtInClearCookies(BuiltInCall& call);

// ---- templates ------------------------------------------------------------------------------------------

template <class Match>
std::int32_t BuiltInCall::candidates(bool commaFirst, const char16_t* closing, Match&& matches) {
    if (failed()) return 0;
    const PooledValue candidate(interpreter);
    bool more = commaFirst ? optionalComma() : true;
    for (std::int32_t position = 1; more; ++position) {
        if (!readCandidate(*candidate)) return 0;
        if (matches(static_cast<const VariableStore&>(*candidate))) {
            skipRestOfList();
            return failed() ? 0 : position;
        }
        more = optionalComma();
    }
    if (!failed()) {
        const char16_t* saved = suffix;
        suffix = closing;
        rightParen();
        suffix = saved;
    }
    return 0;
}
