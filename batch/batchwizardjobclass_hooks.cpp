// batchwizardjobclass_hooks.cpp - user-function hooks of a batch job: the calling rules, the hook variables,
// the answer reading and the job-wide array "_JOB".
//
// Every use of the interpreter happens under userFunctionLock, so a script never runs on two threads at once.
// Hooks with answer variables hold the lock from setting their variables to reading the answer, so no other
// thread's hook can change them in between. "_JOB" elements are looked up by name at every access instead of
// being cached: a script may delete or retype them, which would leave a cached pointer dangling.
#include "batch/batchwizardjobclass.h"

#include <cmath>
#include <limits>

#include "core/char16.h"

namespace {

using VS = VariableStore;

constexpr char16_t kJobName[] = u"_JOB";

/// The element key of container, made when create (container becoming an array), else null when missing.
VariableStore* elementOf(VariableStore& container, std::u16string_view key, bool create) {
    // The key is wrapped in a temporary string variable because container lookups take a variable
    // as index. Passing the length along means key needs no terminating null.
    VariableStore index;
    index.resetToString().setStringAndStringLength(key.data(), static_cast<int>(key.size()));
    return create ? container.getOrAddElement(index) : container.findElement(index);
}

/// The decimal number text starts with (an optional sign, then digits), 0 when none; saturated to 32 bits.
std::int32_t leadingNumber(std::u16string_view text) {
    // For example "-12abc" gives -12 and "+7" gives 7, while "abc", "-" and a text with a leading
    // blank all give 0.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping inside the loop keeps the 64-bit value from overflowing however many digits
        // follow. Since the sign is applied afterwards, the lowest result is -2147483647.
        if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

/// An answer variable's value: no value gives yes (1); an integer its value; a real truncated toward zero; a
/// text its leading number; any other type 0.
std::int32_t answerOf(const VariableStore* value) {
    // A variable that the script deleted or left without a value therefore counts as consent, not
    // as refusal.
    if (!value || value->type == VS::kTypeNone) return 1;
    switch (value->type) {
    case VS::kTypeInt:
        return value->data.i;
    case VS::kTypeDouble: {
        // Truncation makes 0.9 and -0.9 both read as 0, which the hooks take as "no".
        const double d = std::trunc(value->data.d);
        // This must come before the range tests: NaN compares false with both limits and would
        // reach the integer cast, whose result is then undefined.
        if (std::isnan(d)) return 0;
        if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
            return std::numeric_limits<std::int32_t>::max();
        if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
            return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(d);
    }
    case VS::kTypeString:
        return leadingNumber(value->text ? value->text->view() : std::u16string_view());
    default:
        return 0;
    }
}

void setInteger(VariableStore& value, std::int32_t number) {
    if (value.type != VS::kTypeInt) value.setType(VS::kTypeInt);
    value.data.i = number;
    value.text.reset();  // the old text form would be a stale cache
}

}  // namespace

// ---- calls ----

bool BatchWizardJobClass::callUserFunction(const char16_t* name, std::int32_t index, BatchWizTargetClass* target,
                                           std::uint32_t flags) {
    // The flag is tested before taking the lock, so a job without user functions never waits here.
    // The locked part tests it again.
    if (!functionsLoaded.load()) return false;
    std::lock_guard lock(userFunctionLock);
    return callUserFunctionAux(name, index, target, flags);
}

// Runs one function; the caller must hold userFunctionLock, since hookTarget, hookErrors and
// hookResult are shared by all hooks. Returns false when no functions are loaded or the call left
// an error, which is then already logged.
bool BatchWizardJobClass::callUserFunctionAux(const char16_t* name, std::int32_t index,
                                              BatchWizTargetClass* target, std::uint32_t flags) {
    if (!functionsLoaded.load()) return false;
    // The outcome is judged by hookErrors.hasError after the call, so an error left by an earlier
    // hook has to be cleared first.
    hookErrors = ErrorStoreW();
    // Without kCallKeepTarget even a null target is stored, so a hook that concerns no target does
    // not see the one of the hook before it.
    if (!(flags & kCallKeepTarget)) hookTarget = target;
    const StrStoreW functionName(name ? name : u"");
    try {
        interpreter.callUserFunction(hookResult, hookErrors, functionName, index,
                                     (flags & kCallLogLine) | InterpreterW::kCallUndefinedIsNoError |
                                         InterpreterW::kCallKeepErrors);
    } catch (...) {
        // The script may have changed "_JOB" before the exception, so the copy is refreshed on
        // this path as well as on the normal one.
        refreshLinkCheckCopy();
        throw;
    }
    refreshLinkCheckCopy();
    if (!hookErrors.hasError) return true;
    reportUserFunctionError(functionName.c_str());
    return false;
}

// Logs errors when given, else the ones the last call left in hookErrors.
void BatchWizardJobClass::reportUserFunctionError(const char16_t* name, const ErrorStoreW* errors) {
    StrStoreW line(u"An error occurred in the ");
    line.append(name ? name : u"");
    line.append(u"() user function: ");
    (errors ? *errors : hookErrors).appendErrorText(line);
    addProgressLine(1, line.c_str(), kLineError);
}

// Finds a hook's function once and remembers the result in its slot, including "not defined", so
// later calls cost no search. The result stays until something sets the slot back to
// kHookNotLookedUp. The callers here hold userFunctionLock, which protects the table.
std::int32_t BatchWizardJobClass::hookIndex(int slot, const char16_t* name) {
    std::int32_t& cached = hookIndexes[slot];
    if (cached == kHookNotLookedUp) {
        cached = interpreter.program ? interpreter.program->findFunction(StrStoreW(name), 0) : kHookUndefined;
        // Any negative search result is folded into the one undefined value, so callers need only
        // test for an index below 0.
        if (cached < 0) cached = kHookUndefined;
    }
    return cached;
}

// ---- hook variables ----

void BatchWizardJobClass::setHookInteger(const char16_t* name, std::int32_t value) {
    VariableStoreWithName* variable = interpreter.variables.addValue(name);
    if (!variable) return;
    setInteger(*variable, value);
    ++interpreter.mutations;
}

// Creates or overwrites a script variable with a copy-in of text by length. When the variable
// cannot be made nothing is set, and the hook still runs.
void BatchWizardJobClass::setHookText(const char16_t* name, std::u16string_view text) {
    VariableStoreWithName* variable = interpreter.variables.addValue(name);
    if (!variable) return;
    variable->resetToString().setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    ++interpreter.mutations;
}

// A missing variable reaches answerOf() as null and reads as 1.
std::int32_t BatchWizardJobClass::readHookAnswer(const char16_t* name) {
    return answerOf(interpreter.variables.findValue(name));
}

// Puts the variable's text in out, and always overwrites it: a missing or valueless variable gives
// an empty text. The test against kTypeDouble relies on the numeric order of the type constants;
// types above it also give an empty text.
void BatchWizardJobClass::readHookText(const char16_t* name, StrStoreW& out) {
    VariableStoreWithName* variable = interpreter.variables.findValue(name);
    if (!variable || variable->type == VS::kTypeNone || variable->type > VS::kTypeDouble) {
        out.setString(u"");
        return;
    }
    out = variable->getString();
}

// ---- hooks ----

bool BatchWizardJobClass::hookTargetCanAdd(std::u16string_view targetText, bool decision) {
    // Every way of not getting an answer (no functions loaded, hook not defined, script error)
    // returns the caller's own decision unchanged.
    if (!functionsLoaded.load()) return decision;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookTargetCanAdd, u"onTargetCanAdd");
    if (index < 0) return decision;
    setHookText(u"otca_target", targetText);
    // Presetting the answer with the decision means a script that never touches the variable
    // confirms it.
    setHookInteger(u"otca_add", decision ? 1 : 0);
    if (!callUserFunctionAux(u"onTargetCanAdd", index, nullptr, 0)) return decision;
    // Any value other than 0 means yes. A text counts by its leading number, so "1" adds the
    // target, while "yes" has no digits, reads as 0 and refuses it.
    return readHookAnswer(u"otca_add") != 0;
}

// Lets the script replace the folder. On a script error folder keeps its old text, trailing
// separator included.
void BatchWizardJobClass::hookTargetExpandFolder(BatchWizTargetClass* target, StrStoreW& folder) {
    if (!functionsLoaded.load()) return;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookTargetExpandFolder, u"onTargetExpandFolder");
    if (index < 0) return;
    std::u16string_view path = folder.view();
    // One trailing separator is dropped, so "C:\Data\" is offered as "C:\Data"; a lone "/" stays
    // because of the size test. As the variable is read back afterwards, folder loses the
    // separator even when the script changes nothing.
    if (path.size() > 1 && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
    setHookText(u"otef_folder", path);
    if (!callUserFunctionAux(u"onTargetExpandFolder", index, target, 0)) return;
    readHookText(u"otef_folder", folder);
}

// Returns false when the script refuses the cookies, and then leaves the text in cookies as it
// was. After a script error the cookies go out unchanged.
bool BatchWizardJobClass::hookCookieSending(BatchWizTargetClass* target, std::u16string_view url,
                                            StrStoreW& cookies) {
    if (!functionsLoaded.load()) return true;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookCookieSending, u"onCookieSending");
    if (index < 0) return true;
    setHookInteger(u"ocs_accept", 1);
    setHookText(u"ocs_data", cookies.view());
    setHookText(u"ocs_url", url);
    if (!callUserFunctionAux(u"onCookieSending", index, target, 0)) return true;
    if (readHookAnswer(u"ocs_accept") == 0) return false;
    readHookText(u"ocs_data", cookies);
    return true;
}

// Works like hookCookieSending(), but the script may rewrite the address as well as the cookie.
// Both are read back only after it accepted, so a refusal or an error leaves them untouched.
bool BatchWizardJobClass::hookCookieReceived(BatchWizTargetClass* target, StrStoreW& url, StrStoreW& cookie) {
    if (!functionsLoaded.load()) return true;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookCookieReceived, u"onCookieReceived");
    if (index < 0) return true;
    setHookInteger(u"ocr_accept", 1);
    setHookText(u"ocr_data", cookie.view());
    setHookText(u"ocr_url", url.view());
    if (!callUserFunctionAux(u"onCookieReceived", index, target, 0)) return true;
    if (readHookAnswer(u"ocr_accept") == 0) return false;
    readHookText(u"ocr_data", cookie);
    readHookText(u"ocr_url", url);
    return true;
}

// Asks whether link is to be checked and, when it is, hands the values the script stored in
// "olclc" to userVariables, which may be null.
bool BatchWizardJobClass::hookLinkCanLinkCheck(std::u16string_view link, bool decision,
                                               VariableStore* userVariables) {
    if (!functionsLoaded.load()) return decision;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookLinkCanLinkCheck, u"onLinkCanLinkCheck");
    if (index < 0) return decision;
    // The array is emptied before each call so that values stored for an earlier link cannot be
    // taken for this one's.
    if (VariableStoreWithName* olclc = interpreter.variables.addValue(u"olclc")) {
        olclc->setType(VS::kTypeArray);  // a fresh, empty array
        ++interpreter.mutations;
    }
    setHookText(u"olclc_link", link);
    setHookInteger(u"olclc_check", decision ? 1 : 0);
    if (!callUserFunctionAux(u"onLinkCanLinkCheck", index, nullptr, 0)) return decision;
    const bool check = readHookAnswer(u"olclc_check") != 0;
    if (check && userVariables) {
        // The variable is looked up again since the script may have deleted or retyped it during
        // the call; the pointer used before the call must not be reused.
        VariableStoreWithName* olclc = interpreter.variables.findValue(u"olclc");
        if (olclc && olclc->type == VS::kTypeArray) {
            userVariables->moveFrom(*olclc);
            ++interpreter.mutations;
        }
    }
    return check;
}

// A pure notification: the result is dropped because a script error has already been logged by the
// call.
void BatchWizardJobClass::hookTargetProcessed(BatchWizTargetClass* target) {
    if (!functionsLoaded.load()) return;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookTargetProcessed, u"onTargetProcessed");
    if (index < 0) return;
    callUserFunctionAux(u"onTargetProcessed", index, target, 0);
}

bool BatchWizardJobClass::hookLinkReportAdding(BatchWizTargetClass* target, const LinkReportRow& row) {
    if (!functionsLoaded.load()) return true;
    std::lock_guard lock(userFunctionLock);
    const std::int32_t index = hookIndex(kHookLinkReportAdding, u"onLinkReportAdding");
    if (index < 0) return true;
    // The preset 1 keeps the row in the report unless the script sets the variable to 0.
    setHookInteger(u"olra_add", 1);
    setHookText(u"olra_link", row.link);
    if (row.comment) setHookText(u"olra_comment", row.comment);
    if (row.linkType) setHookText(u"olra_linktype", row.linkType);
    if (row.statusString) setHookText(u"olra_statusstring", row.statusString);
    if (!callUserFunctionAux(u"onLinkReportAdding", index, target, 0)) return true;
    return readHookAnswer(u"olra_add") != 0;
}

bool BatchWizardJobClass::hookBeforeReportOpen(bool open) {
    if (!functionsLoaded.load()) return open;
    std::lock_guard lock(userFunctionLock);
    setHookInteger(u"obro_open", open ? 1 : 0);
    // Called by name with index -1, without a cached slot. If the function is not defined, the
    // preset variable is simply read back and gives open again.
    if (!callUserFunctionAux(u"onBeforeReportOpen", -1, nullptr, kCallLogLine)) return open;
    return readHookAnswer(u"obro_open") != 0;
}

void BatchWizardJobClass::hookPlain(const char16_t* name, bool logLine) {
    callUserFunction(name, -1, nullptr, logLine ? kCallLogLine : 0);
}

// ---- "_JOB" ----

VariableStore& BatchWizardJobClass::jobArray() {
    VariableStoreWithName* job = interpreter.variables.addValue(kJobName);
    if (!job) throw Exception(u"BatchWizardJobClass::jobArray(): the variable \"_JOB\" could not be made");
    // A script may have assigned a plain value to "_JOB"; changing the type discards that value so
    // elements can be stored again.
    if (job->type != VS::kTypeArray) {
        job->setType(VS::kTypeArray);
        ++interpreter.mutations;
    }
    return *job;
}

// Publishes the "linkcheck" element in an atomic, so it can be read without userFunctionLock.
// Whatever may change the element has to call this before releasing the lock. It searches with
// findValue() and so never creates "_JOB"; a missing element is passed on as null.
void BatchWizardJobClass::refreshLinkCheckCopy() {
    const VariableStore* element = nullptr;
    VariableStoreWithName* job = interpreter.variables.findValue(kJobName);
    if (job && job->type == VS::kTypeArray) element = elementOf(*job, u"linkcheck", /*create=*/false);
    linkCheckCopy_.store(linkCheckReading(element), std::memory_order_release);
}

void BatchWizardJobClass::setJobVariable(std::u16string_view key, std::u16string_view text) {
    std::lock_guard lock(userFunctionLock);
    VariableStore* element = elementOf(jobArray(), key, /*create=*/true);
    element->resetToString().setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    ++interpreter.mutations;
    // Needed because key may itself be "linkcheck".
    refreshLinkCheckCopy();
}

// Returns false and empties out when there is no such element, which tells it apart from an
// element holding an empty text.
bool BatchWizardJobClass::getJobVariable(std::u16string_view key, StrStoreW& out) {
    std::lock_guard lock(userFunctionLock);
    VariableStore* element = elementOf(jobArray(), key, /*create=*/false);
    if (!element) {
        out.setString(u"");
        return false;
    }
    // A number is converted in place: the script variable itself becomes a string, which is why
    // this read counts as a mutation. Arrays are left as they are.
    if (element->type != VS::kTypeString && element->type != VS::kTypeArray) {
        element->convertToString();
        ++interpreter.mutations;
    }
    out = element->getString();
    return true;
}

void BatchWizardJobClass::setArrayString(std::u16string_view array, std::u16string_view key,
                                         std::u16string_view text) {
    std::lock_guard lock(userFunctionLock);
    VariableStore* container = elementOf(jobArray(), array, /*create=*/true);
    // A plain value stored under this name is discarded in favour of an array, as the key needs a
    // container.
    if (container->type != VS::kTypeArray) container->setType(VS::kTypeArray);
    VariableStore* element = elementOf(*container, key, /*create=*/true);
    element->resetToString().setStringAndStringLength(text.data(), static_cast<int>(text.size()));
    ++interpreter.mutations;
}

void BatchWizardJobClass::setLinkCheck(std::int32_t value) {
    std::lock_guard lock(userFunctionLock);
    setInteger(*elementOf(jobArray(), u"linkcheck", /*create=*/true), value);
    ++interpreter.mutations;
    refreshLinkCheckCopy();
}

// Reads the element key of the array named array inside "_JOB". Neither level is created by the
// reading, and a container that is not an array is treated like a missing element.
bool BatchWizardJobClass::getArrayString(std::u16string_view array, std::u16string_view key, StrStoreW& out) {
    std::lock_guard lock(userFunctionLock);
    VariableStore* container = elementOf(jobArray(), array, /*create=*/false);
    VariableStore* element =
        container && container->type == VS::kTypeArray ? elementOf(*container, key, /*create=*/false) : nullptr;
    if (!element) {
        out.setString(u"");
        return false;
    }
    if (element->type != VS::kTypeString && element->type != VS::kTypeArray) {
        element->convertToString();
        ++interpreter.mutations;
    }
    out = element->getString();
    return true;
}
