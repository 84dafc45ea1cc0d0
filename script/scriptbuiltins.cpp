// scriptbuiltins.cpp - the built-in framework: the table of built-ins, the dispatch by result kind, the
// argument readers, candidate lists, the destructive-functions gate and the exception wrapping.
//
// Adding a built-in is one row in kBuiltIns plus one handler function in the file of its family.
#include "script/scriptbuiltins.h"
#include "script/scriptbuiltins_p.h"

#include "core/char16.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "script/kxtokenclass.h"
#include "script/scriptevaluator.h"
#include "script/scriptreaders.h"
#include "script/scriptstatements.h"
#include "script/tokencodes.h"

#include <array>
#include <new>
#include <string>

namespace {

using VS = VariableStore;
using Handler = void (*)(BuiltInCall&);

// One row of the table. The code finds the row, the handler does the work, and kind tells
// evaluateBuiltIn what to prepare before the handler runs and what to store into the result
// afterwards.
struct BuiltInEntry {
    std::int32_t code;
    BuiltInResult kind;
    Handler handler;
    const char16_t* suffix;        ///< context of the argument readers' messages
    const char16_t* exceptionId;   ///< prefix of wrapped exceptions; null: an Exception passes unchanged
    std::int32_t errorValue;       ///< kInt: what an argument error delivers
};

// Rows may stand in any order, since buildIndex places each one by its code, and several codes may
// share one handler, as 59 and 60 do. A code must lie in 53..152 or in the host range, because the
// index has slots for nothing else. If two rows had the same code, the later one would win. A new
// plain code also needs its case in isBuiltInOperand.
constexpr BuiltInEntry kBuiltIns[] = {
    // Variables, arrays and string sets.
    {94, BuiltInResult::kInt, builtInIsDefined, u" for isDefined()", u"2011041261", 0},
    {101, BuiltInResult::kInt, builtInIsSet, u" for isSet()", u"2012053001", 0},
    {129, BuiltInResult::kInt, builtInSetInt, u" for setInt()", u"2011041290", 0},
    {149, BuiltInResult::kNone, builtInUnDefine, u" for unDefine()", u"2011041270", 0},
    {150, BuiltInResult::kNone, builtInUnset, u" for unset()", nullptr, 0},
    // Text.
    {59, BuiltInResult::kInt, builtInBeginsWith, u" for beginsWith()", u"2011041222", 0},
    {60, BuiltInResult::kInt, builtInBeginsWith, u" for beginsWith()", u"2011041222", 0},
    {75, BuiltInResult::kInt, builtInEndsWith, u" for endsWith()", u"2012030602", 0},
    {76, BuiltInResult::kInt, builtInEndsWith, u" for endsWith()", u"2012030602", 0},
    {109, BuiltInResult::kInt, builtInMatchCase, u" for matchCase()", u"2011041251", 0},
    {110, BuiltInResult::kInt, builtInMatchNoCase, u" for matchNoCase()", u"2011052300", 0},
    {111, BuiltInResult::kInt, builtInMatchNumber, u" for matchNumber()", u"2011041252", 0},
    {133, BuiltInResult::kInt, builtInStrcmp, u" for str[ni]cmp()", u"2011041285", 0},
    {134, BuiltInResult::kInt, builtInStrcmp, u" for str[ni]cmp()", u"2011041285", 0},
    {138, BuiltInResult::kInt, builtInStrcmp, u" for str[ni]cmp()", u"2011041285", 0},
    {139, BuiltInResult::kInt, builtInStrcmp, u" for str[ni]cmp()", u"2011041285", 0},
    {140, BuiltInResult::kInt, builtInStrpos, u" for strpos()", u"2013090300", 0},
    {136, BuiltInResult::kInt, builtInStripos, u" for stripos()", u"2011041255", 0},
    {137, BuiltInResult::kInt, builtInStrlen, u" for strlen()", u"2011041284", -1},
    {84, BuiltInResult::kText, builtInGetMidString, u" for getMidString()", nullptr, 0},
    {148, BuiltInResult::kValue, builtInTrim, u" for trim()", u"2012122700", 0},
    {108, BuiltInResult::kValue, builtInTrim, u" for ltrim()", u"2012122701", 0},
    {127, BuiltInResult::kValue, builtInTrim, u" for rtrim()", u"2012122702", 0},
    {144, BuiltInResult::kValue, builtInChangeCase, u" for toLower()", u"2011041276", 0},
    {147, BuiltInResult::kValue, builtInChangeCase, u" for toUpper()", u"2011041273", 0},
    {143, BuiltInResult::kInt, builtInToInt, u" for toInt()", u"2012052301", 0},
    {145, BuiltInResult::kText, builtInToString, u" for toString()", u"2011041275", 0},
    {146, BuiltInResult::kValue, builtInToStringF, u" for toStringF()", u"2011041274", 0},
    {118, BuiltInResult::kText, builtInReplaceString, u" for replaceString[No]Case()", u"2011071803", 0},
    {119, BuiltInResult::kText, builtInReplaceString, u" for replaceString[No]Case()", u"2011071803", 0},
    {114, BuiltInResult::kText, builtInPluralize, u" for pluralize()", u"2011041266", 0},
    {66, BuiltInResult::kText, builtInConvertString, u" for process_convertString()", u"2011041233", 0},
    {67, BuiltInResult::kText, builtInConvertStringEx, u" for process_convertStringEx()", u"2011041234", 0},
    {71, BuiltInResult::kValue, builtInDissect, u" for dissect()", u"2013020100", 0},
    // HTML value checks.
    {61, BuiltInResult::kInt, builtInCheckArray, u" for checkArray()", u"2013070501", 0},
    {62, BuiltInResult::kInt, builtInCheckString, u" for checkString()", u"2011041224", 0},
    {63, BuiltInResult::kInt, builtInCheckStringEx, u" for checkStringEx()", u"2011041225", 0},
    // Date, time, numbers and host values.
    {68, BuiltInResult::kText, builtInDate, u" for date()", u"2012052300", 0},
    {141, BuiltInResult::kText, builtInTime, u" for time()", u"2012052303", 0},
    {115, BuiltInResult::kInt, builtInRandom, u" for random()", u"2011041267", 0},
    {132, BuiltInResult::kNone, builtInSleep, u" for sleep()", u"2015060500", 0},
    {130, BuiltInResult::kNone, builtInSetPriority, u" for setPriority()", u"2011041289", 0},
    {64, BuiltInResult::kInt, builtInCheckVersion, u" for checkVersion()", u"2011041306", 0},
    {87, BuiltInResult::kInt, builtInGetValueInt, u" for getValueInt()", u"2011041246", 0},
    {86, BuiltInResult::kDouble, builtInGetValueFloat, u" for getValueFloat()", u"2011041245", 0},
    {88, BuiltInResult::kText, builtInGetValueString, u" for getValueString()", u"2011041247", 0},
    // Files, folders, programs and sounds.
    {116, BuiltInResult::kValue, builtInReadFile, u" for readFile()", u"2014040800", 0},
    {152, BuiltInResult::kInt, builtInWriteFile, u" for writeFile()", u"2011041272", 0},
    {70, BuiltInResult::kInt, builtInDeleteFile, u" for deleteFile()", u"2013030400", 0},
    {78, BuiltInResult::kInt, builtInExistsFile, u" for existsFile()", nullptr, 0},
    {79, BuiltInResult::kInt, builtInExistsFolder, u" for existsFolder()", nullptr, 0},
    {83, BuiltInResult::kValue, builtInGetFileInfo, u" for getFileInfo()", u"2014040801", 0},
    {85, BuiltInResult::kValue, builtInGetSourceLine, u" for getSourceLine()", u"2012101500", 0},
    {53, BuiltInResult::kInt, builtInShellExecute, u" for ShellExecute()", u"2012062001", -1},
    {113, BuiltInResult::kInt, builtInPlaySound, u" for playSound()", u"2011041265", 0},
    // URL, JSON, regular expressions and cookies.
    {65, BuiltInResult::kNone, builtInClearCookies, u" for clearCookies()", u"2011041291", 0},
    {69, BuiltInResult::kText, builtInDecodeUrl, u" for decodeUrl()", u"2012053103", 0},
    {74, BuiltInResult::kText, builtInEncodeUrl, u" for encodeUrl()", u"2012053102", 0},
    {105, BuiltInResult::kValue, builtInJsonDecode, u" for json_decode()", u"2014040403", 0},
    {106, BuiltInResult::kValue, builtInJsonEncode, u" for json_encode()", u"2014040401", 0},
    {112, BuiltInResult::kInt, builtInMatchRegEx, u" for matchRegEx()", u"2011071700", 0},
    {117, BuiltInResult::kText, builtInReplaceRegEx, u" for replaceRegEx()", u"2011071700", 0},
    // Host functions of the batch job.
    {TokenCode::kCurrentTarget, BuiltInResult::kValue, hostCurrentTarget, u" for CurrentTarget()", nullptr, 0},
    {TokenCode::kCurrentTargetWithRedirect, BuiltInResult::kValue, hostCurrentTargetWithRedirect,
     u" for CurrentTargetWithRedirect()", nullptr, 0},
    {TokenCode::kProgressMessage, BuiltInResult::kNone, hostProgressMessage, u" for ProgressMessage()",
     u"2013010700", 0},
    {TokenCode::kAddTarget, BuiltInResult::kNone, hostAddTarget, u" for addTarget()", u"2011051100", 0},
    {TokenCode::kAddTargetAsync, BuiltInResult::kNone, hostAddTarget, u" for addTarget()", u"2011051100", 0},
};

// What the gated built-ins deliver while the destructive-functions flag is clear.
struct GateEntry {
    // Token code of the gated built-in, the same number as in its kBuiltIns row.
    std::int32_t code;
    bool none;            ///< the result has no value
    std::int32_t value;   ///< else this integer
};

// The entries must suit the kinds in kBuiltIns: readFile is a value built-in and so can deliver
// nothing at all, while the other three are integer built-ins and need a number. A built-in is
// refused only if its handler also asks refusedByGate; a row here does not stop it by itself.
constexpr GateEntry kGate[] = {
    {116, true, 0},    // readFile: nothing read
    {152, false, 3},   // writeFile: nothing written
    {70, false, 0},    // deleteFile: nothing deleted
    {53, false, 3},    // ShellExecute (an array with a "File" element): nothing started
};

// Plain built-in codes lie in 53..152; the host functions in 20001..20005.
constexpr std::int32_t kFirstCode = 53;
// Both bounds size the plain index and guard the lookup, so a built-in numbered above this needs
// the constant raised with it.
constexpr std::int32_t kLastCode = 152;

// Direct lookup by code: 152 - 53 + 1 = 100 plain slots and a second small array for the host
// codes, which are too far away to share one array. A slot stays null where no row has the code,
// for example 54.
struct BuiltInIndex {
    std::array<const BuiltInEntry*, kLastCode - kFirstCode + 1> plain{};
    std::array<const BuiltInEntry*, TokenCode::kAddTargetAsync - TokenCode::kCurrentTarget + 1> host{};
};

// Turns the table into the two arrays. The stored pointers refer to kBuiltIns itself, which lives
// as long as the program, so the index can be returned by value.
BuiltInIndex buildIndex() noexcept {
    BuiltInIndex index;
    for (const BuiltInEntry& entry : kBuiltIns) {
        // Code 94 goes to plain slot 94 - 53 = 41. Everything outside the plain range is taken for
        // a host code without a further check, which is why the table may hold no other codes.
        if (entry.code >= kFirstCode && entry.code <= kLastCode) index.plain[entry.code - kFirstCode] = &entry;
        else index.host[entry.code - TokenCode::kCurrentTarget] = &entry;
    }
    return index;
}

// Returns the row for a code, or null for a gap in the plain range and for a code outside both
// ranges. Any integer may be passed, as both ranges are tested before an array is indexed.
const BuiltInEntry* findBuiltIn(std::int32_t code) noexcept {
    // Built on the first call and then only read; the language guarantees that this initialization
    // happens once even with several threads.
    static const BuiltInIndex index = buildIndex();
    if (code >= kFirstCode && code <= kLastCode) return index.plain[code - kFirstCode];
    if (code >= TokenCode::kCurrentTarget && code <= TokenCode::kAddTargetAsync) {
        return index.host[code - TokenCode::kCurrentTarget];
    }
    return nullptr;
}

// Makes the value this integer. The type is set before the number is stored, and setType is
// skipped when the value is an integer already.
void setInt(VariableStore& value, std::int32_t number) {
    if (value.type != VS::kTypeInt) value.setType(VS::kTypeInt);
    value.data.i = number;
}

// Takes the value back to the type without a value, skipping setType when it has that type
// already.
void empty(VariableStore& value) {
    if (value.type != VS::kTypeNone) value.setType(VS::kTypeNone);
}

// An exception that is not one of ours, carried in our form with a class name of its own.
class ForeignException : public Exception {
public:
    // Only the pointer to the class name is kept, so it must outlive the exception; the callers
    // here pass string literals.
    ForeignException(const char16_t* className, std::u16string message)
        : Exception(std::move(message)), className_(className) {}
    const char16_t* className() const noexcept override { return className_; }

private:
    const char16_t* className_;
};

// Raises a failure that was not one of ours in our form, wrapped with id when there is one.
template <class E>
[[noreturn]] void raiseConverted(const char16_t* id, const E& converted) {
    // throwWrapped must not return, since this function is declared noreturn. Without an id the
    // object is thrown with its full type E, so its className() is kept.
    if (id) throwWrapped(id, converted);
    throw converted;
}

}  // namespace

// ---- exception wrapping -------------------------------------------------------------------------------------

void rethrowBuiltInFailure(const char16_t* id) {
    // Call this only from inside a catch handler: the bare throw raises the current exception
    // again to sort it by type, and with none active it would end the program.
    try {
        throw;
    } catch (const Exception& e) {
        // Rethrows the original object, not a copy made from the base reference, so its own type
        // survives.
        if (!id) throw;
        throwWrapped(id, e);
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, which is a base of
        // std::bad_alloc and would otherwise take it.
        raiseConverted(id, EOutOfMemoryError(u"out of memory"));
    } catch (const std::exception& e) {
        raiseConverted(id, ForeignException(u"std::exception", utf8ToUtf16(e.what())));
    } catch (...) {
        raiseConverted(id, ForeignException(u"unknown exception", u""));
    }
}

// ---- the call record and its readers ------------------------------------------------------------------------

BuiltInCall::BuiltInCall(InterpreterW& interpreter_, KXProgramStore& program_, VariableStore& result_,
                         const KXTokenClass& token_, const char16_t* suffix_, BuiltInResult kind_) noexcept
    : interpreter(interpreter_), program(program_), result(result_), token(token_), suffix(suffix_), kind(kind_) {}

// A program without an error holder never counts as failed, so readers then carry on after a
// problem.
bool BuiltInCall::failed() const noexcept { return program.errors && program.errors->hasError; }

bool BuiltInCall::leftParen() { return expectLeftParen(program, suffix); }

bool BuiltInCall::rightParen() { return expectRightParen(program, suffix); }

bool BuiltInCall::comma() { return expectComma(program, suffix); }

// The leading :: is needed: inside the class the plain name finds this member, which takes no
// argument.
bool BuiltInCall::optionalComma() { return ::optionalComma(program); }

// Empties the value before anything else, so after an earlier error the caller holds no leftover
// from a previous read. The expression is then not evaluated and the cursor stays where it is.
void BuiltInCall::readValue(VariableStore& value) {
    empty(value);
    if (failed()) return;
    evaluateExpression(interpreter, value, program, /*valueWanted=*/true);
}

// After an earlier error this still returns a number, the integer form of an empty value, so a
// caller that must tell the difference asks failed() or a parenthesis reader.
std::int32_t BuiltInCall::readInt() {
    const PooledValue value(interpreter);
    readValue(*value);
    return value->getIntValue();
}

// Text is copied, a number is given its text form, and anything else, an array or a failed read
// included, becomes empty text. The previous content of out is thus replaced in every case.
void BuiltInCall::readText(StrStoreW& out) {
    const PooledValue value(interpreter);
    readValue(*value);
    // Copied into out's own buffer, so a warm pooled string takes a text without allocating.
    if (value->type == VS::kTypeString) out = *value->text;
    else if (value->type == VS::kTypeInt || value->type == VS::kTypeDouble) out = value->getString();
    else out.setStringAndStringLength(u"", 0);
}

// Reads a variable reference instead of a value. Null comes back at once after an earlier error,
// without a second report; if the next token does not start a variable, the error is reported
// under the caller's id. Callers must test the pointer before use. With create false the caller
// asks for an existing variable only.
VariableStore* BuiltInCall::readVariable(bool create, StrStoreW& name, ReferencePath& path, int id,
                                         const char16_t* message) {
    if (failed()) return nullptr;
    if (!isVariableMarkerNext(program)) {
        reportMisplaced(program, id, nullptr, message, kMessageWithToken);
        return nullptr;
    }
    return resolveVariable(interpreter, name, program, create, path);
}

// Reads one entry of a candidate list. A literal that makes up the whole entry is taken straight
// from its token, without running the expression evaluator; anything else goes through readValue.
// The result says whether a usable value was read.
bool BuiltInCall::readCandidate(VariableStore& value) {
    const KXTokenClass* next = program.peekToken();
    if (next && next->isStringLiteral() && (next->opFlags & KXTokenClass::kOpLoneString)) {
        // The evaluator is bypassed here, so the cursor has to be moved past the literal by hand.
        ++program.cursor;
        value.resetToString() = *next;
        return true;
    }
    readValue(value);
    return !failed();
}

void BuiltInCall::skipRestOfList() { skipBlock(program, u')', u'('); }

// True means the built-in must not act and its replacement result is already in place, so the
// handler returns at once. Handlers ask after reading their arguments, which leaves the cursor
// where a permitted call would leave it. With the flag clear, code 152 sets intValue to 3 and
// returns true; code 78 has no gate row and returns false.
bool BuiltInCall::refusedByGate() {
    bool none = false;
    std::int32_t value = 0;
    if (isDestructiveFunctionsEnabled(interpreter) || !gateWhileDisabled(token.code, none, value)) return false;
    // An integer result must go through intValue, because evaluateBuiltIn stores that field into
    // result after the handler and would overwrite a number put there directly.
    if (none) empty(result);
    else if (kind == BuiltInResult::kInt) intValue = value;
    else setInt(result, value);
    return true;
}

// Fills none and value only when the code has a row; on false both keep what the caller put in
// them.
bool gateWhileDisabled(std::int32_t code, bool& none, std::int32_t& value) noexcept {
    for (const GateEntry& entry : kGate) {
        if (entry.code != code) continue;
        none = entry.none;
        value = entry.value;
        return true;
    }
    return false;
}

std::int32_t isDestructiveFunctionsEnabled(const InterpreterW& interpreter) noexcept {
    // Only the lowest bit counts: 3 gives 1, while 2 gives 0.
    return (interpreter.destructiveFunctions & 1) ? 1 : 0;
}

// ---- the value a member works on ----------------------------------------------------------------------------

MemberTarget::MemberTarget(InterpreterW& interpreter, VariableStore& value, ReferencePath* path,
                           const StrStoreW* name) noexcept
    : interpreter_(interpreter), value_(&value), path_(name ? path : nullptr), name_(name),
      seen_(interpreter.mutations) {}

// Returns the value, looking it up again by name and path when the interpreter's mutation counter
// has moved since the last look, because the old pointer may then no longer be valid. A target
// built without a name or path has nothing to search by and keeps its first pointer. Use the
// result of a fresh call after evaluating anything.
VariableStore* MemberTarget::get() {
    if (path_ && interpreter_.mutations != seen_) {
        value_ = path_->find(*name_);
        seen_ = interpreter_.mutations;
    }
    return value_;
}

// Announces a change to the variable. With the counter and seen_ both at 7, both become 8: other
// targets that saw 7 search again, this one does not. Call get() first, since a change made
// elsewhere in between would be marked as seen here and the old pointer kept. Without a path
// nothing is counted.
void MemberTarget::changed() noexcept {
    if (!path_) return;
    ++interpreter_.mutations;
    seen_ = interpreter_.mutations;
}

// ---- dispatch -----------------------------------------------------------------------------------------------

bool isBuiltInOperand(std::int32_t code) noexcept {
    // Accepts the host codes as one unbroken range, as findBuiltIn does.
    if (code >= TokenCode::kCurrentTarget && code <= TokenCode::kAddTargetAsync) return true;
    switch (code) {
    // These cases mirror the plain rows of kBuiltIns and must be kept in step with them. A code
    // listed here without a row ends in the bad token report of evaluateBuiltIn.
    case 53: case 59: case 60: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 69:
    case 70: case 71: case 74: case 75: case 76: case 78: case 79: case 83: case 84: case 85: case 86: case 87:
    case 88: case 94: case 101: case 105: case 106: case 108: case 109: case 110: case 111: case 112: case 113:
    case 114: case 115: case 116: case 117: case 118: case 119: case 127: case 129: case 130: case 132: case 133:
    case 134: case 136: case 137: case 138: case 139: case 140: case 141: case 143: case 144: case 145: case 146:
    case 147: case 148: case 149: case 150: case 152:
        return true;
    default:
        return false;
    }
}

// Finds the row, lets the handler read its arguments and work through a BuiltInCall, then stores a
// numeric result by kind. The last parameter is not used.
bool evaluateBuiltIn(InterpreterW& interpreter, VariableStore& result, KXProgramStore& program,
                     const KXTokenClass& token, bool) {
    const BuiltInEntry* entry = findBuiltIn(token.code);
    if (!entry) {
        // A built-in operand code without a row in the table is reported like a token without a handler.
        if (!program.errors) return false;
        std::u16string message = u"bad token '";
        message += token.view();
        message += u"' where expression or function expected";
        errorWithExcerpt(program, *program.errors, ScriptError::kBadToken, message.c_str());
        return false;
    }
    BuiltInCall call(interpreter, program, result, token, entry->suffix, entry->kind);
    // Set before the handler runs, so a handler that returns early on an argument error delivers
    // it without further work: strlen gives -1, most others 0.
    call.intValue = entry->errorValue;
    // Preparing the text result is inside the guard as well, so a failure there is treated like
    // one raised by the handler.
    guardBuiltIn(entry->exceptionId, [&] {
        if (entry->kind == BuiltInResult::kText) {
            // Text already in result is not cleared here, so a text handler has to write call.text
            // itself to replace it. The pointer is taken after the reset, when the text is sure to
            // exist.
            if (result.type != VS::kTypeString) result.resetToString();
            call.text = result.text.get();
        }
        entry->handler(call);
    });
    // Reached only when nothing was raised. For the two numeric kinds the number in the call
    // record replaces whatever result held, while handlers of the other kinds have worked on
    // result directly.
    switch (entry->kind) {
    case BuiltInResult::kInt:
        setInt(result, call.intValue);
        break;
    case BuiltInResult::kDouble:
        if (result.type != VS::kTypeDouble) result.setType(VS::kTypeDouble);
        result.data.d = call.doubleValue;
        break;
    default:
        break;
    }
    // True even if the handler reported an argument error; that is seen in the program's error
    // holder, not here.
    return true;
}
