// scriptbuiltins_host.cpp - the host functions through which a script reaches the batch job that runs it:
// CurrentTarget, CurrentTargetWithRedirect, ProgressMessage, addTarget and addTarget_ASync.
//
// An interpreter without a host behaves as if no target were current; its progress lines go nowhere.
#include "script/scriptbuiltins_p.h"

#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scriptevaluator.h"
#include "script/scripthost.h"
#include "script/scriptreaders.h"

namespace {

using VS = VariableStore;

constexpr int kErrorArrayReferenceRequired = 2012053100;
constexpr int kErrorValidArrayReferenceRequired = 2012053101;

/// Flags a script may give a progress line; the line is always marked as coming from a script (0x800).
constexpr std::uint32_t kScriptProgressFlags = 0x1442;
constexpr std::uint32_t kFromScript = 0x800;

// The result becomes the text the host gives, or no value when no target is current.
template <class Ask>
void currentTargetText(BuiltInCall& call, Ask&& ask) {
    const PooledString text(call.interpreter);
    if (call.interpreter.host && ask(*call.interpreter.host, *text)) {
        call.result.resetToString() = *text;
    } else if (call.result.type != VS::kTypeNone) {
        call.result.setType(VS::kTypeNone);
    }
}

}  // namespace

void hostCurrentTarget(BuiltInCall& call) {
    currentTargetText(call, [](const ScriptHost& host, StrStoreW& out) { return host.currentTargetDisplayName(out); });
}

void hostCurrentTargetWithRedirect(BuiltInCall& call) {
    currentTargetText(call,
                      [](const ScriptHost& host, StrStoreW& out) { return host.currentTargetEffectiveAddress(out); });
}

void hostProgressMessage(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledString line(call.interpreter);
    call.readText(*line);
    std::int32_t flags = 0;
    std::int32_t level = 1;
    if (call.optionalComma()) {
        flags = call.readInt();
        if (call.optionalComma()) level = call.readInt();
    }
    if (!call.rightParen()) return;
    if (!call.interpreter.host) return;
    const std::uint32_t lineFlags = (static_cast<std::uint32_t>(flags) & kScriptProgressFlags) | kFromScript;
    call.interpreter.host->addProgressLine(*line, level, lineFlags);
}

void hostAddTarget(BuiltInCall& call) {
    // Both names only check their argument: a script cannot add targets to a running job.
    if (!call.leftParen()) return;
    const bool marker = guardBuiltIn(u"2011052301", [&] { return isVariableMarkerNext(call.program); });
    if (!marker) {
        reportMisplaced(call.program, kErrorArrayReferenceRequired, nullptr,
                        u"variable array reference required for addTarget()", kMessageWithToken);
        return;
    }
    const PooledString name(call.interpreter);
    ReferencePath path(call.interpreter);
    const VariableStore* list = resolveVariable(call.interpreter, *name, call.program, /*create=*/false, path);
    if (call.failed()) return;
    if (list && list->type == VS::kTypeArray) {
        call.rightParen();
        return;
    }
    reportMisplaced(call.program, kErrorValidArrayReferenceRequired, nullptr,
                    u"valid variable array reference required for addTarget()", kMessageWithToken);
}
