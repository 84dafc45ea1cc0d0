// interpreterw_calls.cpp - calls of user functions, from the host by name and from expressions.
//
// A user function is a named block without parameters; every definition of a name runs, in file order, so
// several files loaded together can each add to a hook. A call borrows the caller's error holder for the
// program and moves the program's cursor into the body; a guard puts the holder, the cursor and returnFlag
// back on every way out, so no store keeps pointing at a caller's holder once the call has ended.
#include "script/interpreterw.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "script/kxtokenclass.h"
#include "script/scripthost.h"
#include "script/scriptreaders.h"
#include "script/scriptstatements.h"

#include <string>

namespace {

// The program's state a call changes, restored when the call ends however it ends.
class CallState {
public:
    CallState(KXProgramStore& program, ErrorStoreW& callerErrors) noexcept
        : program_(program), errors_(program.errors), ownsErrors_(program.ownership & KXProgramStore::kOwnsErrors),
          cursor_(program.cursor) {
        program.errors = &callerErrors;
        program.ownership &= ~KXProgramStore::kOwnsErrors;
    }
    ~CallState() {
        program_.cursor = cursor_;
        program_.returnFlag = false;
        program_.errors = errors_;
        if (ownsErrors_) program_.ownership |= KXProgramStore::kOwnsErrors;
    }
    CallState(const CallState&) = delete;
    CallState& operator=(const CallState&) = delete;

    std::uint32_t savedCursor() const noexcept { return cursor_; }

private:
    KXProgramStore& program_;
    ErrorStoreW* errors_;
    bool ownsErrors_;
    std::uint32_t cursor_;
};

void empty(VariableStore& value) {
    if (value.type != VariableStore::kTypeNone) value.setType(VariableStore::kTypeNone);
}

}  // namespace

int InterpreterW::callUserFunction(VariableStore& result, ErrorStoreW& errors, const StrStoreW& name,
                                   std::int32_t index, std::uint32_t flags) {
    if (!program) return kCallNoProgram;
    // A call from the host is a run of its own: its memory is counted from here.
    if (nestingDepth == 0) meter.restart();
    return guardWith(u"2011041240", [&] {
        KXProgramStore& code = *program;
        if (index == -1) index = code.findFunction(name, 0);
        if (!(flags & kCallKeepErrors)) errors = ErrorStoreW(errors.flags);
        const bool defined = index >= 0;
        {
            const CallState state(code, errors);
            if (defined && (flags & kCallProgressLine) && host && host->messageLevelEnabled(3)) {
                StrStoreW line(u"Executing user function ");
                line.append(name);
                line.append(u"()...");
                host->addProgressLine(line, 3, 1);
            }
            while (index >= 0 && code.functions && static_cast<std::uint32_t>(index) < code.functions->inarray) {
                const StrStoreExW* entry = code.functions->getPointer(static_cast<std::uint32_t>(index));
                code.setCursor(static_cast<std::uint32_t>(entry->values[KXProgramStore::kBodyStart]));
                if (!expectLeftParen(code, u" for function definition") ||
                    !expectRightParen(code, u" for function definition")) {
                    return kCallDone;
                }
                empty(result);
                executeStatementInto(*this, result, code, /*valueWanted=*/false);
                // A return ends its own definition only: the later definitions of the name still run, as
                // they would without it, and the value is the last one's.
                code.returnFlag = false;
                if (errors.hasError) break;
                index = code.findFunction(name, index + 1);
            }
            if (defined) return kCallDone;
            if (flags & kCallUndefinedIsNoError) return kCallUndefined;
            code.cursor = state.savedCursor();
            const std::u16string shown(name.view());   // the form's "%s" takes the name, stored literally
            reportMisplaced(code, kErrorUndefinedFunction, shown.c_str(), u"call to undefined function '%s()'",
                            kMessageWithToken);
        }
        return kCallDone;
    });
}

void InterpreterW::processFunctionCall(VariableStore& result, KXProgramStore& caller, const KXTokenClass& name) {
    guardWith(u"2011041239", [&] {
        if (!caller.errors) return;
        callUserFunction(result, *caller.errors, name, -1, kCallKeepErrors);
        if (expectLeftParen(caller, u" for function call")) expectRightParen(caller, u" for function call");
    });
}
