// scriptbuiltins_time.cpp - the date, time, number and host-value built-ins: date, time, random, sleep,
// setPriority, checkVersion, getValueInt, getValueFloat and getValueString.
//
// The clock is the interpreter's environment (a seam tests fix at one instant) and the batch job is its host.
// Date and time pictures go through our own formatter, so no text of a script ever reaches strftime.
#include "script/scriptbuiltins_p.h"

#include "core/errorstorew.h"
#include "core/intstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/datetimeformat.h"
#include "platform/base/processpriority.h"
#include "script/interpreterw.h"
#include "script/kxtokenclass.h"
#include "script/scripthost.h"
#include "script/scriptreaders.h"

#include "zolvane_version.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr int kErrorNegativeRandom = 2005081901;
constexpr int kErrorInvalidPriority = 98122401;

/// Longest text date and time deliver, in UTF-16 units.
constexpr std::size_t kMaxPictureResult = 255;
/// Longest stretch sleep waits before it asks the host whether the job is to stop.
constexpr std::chrono::milliseconds kSleepSlice{100};
/// The highest program version checkVersion accepts.
constexpr double kProgramVersion = zolversion::kEngineVersion / 10000.0;

/// Engine identifiers of a result's message counts (getValueInt codes 1-4).
constexpr std::int32_t kCountIds[] = {ZOLENGINE_RESULT_ERRORS, ZOLENGINE_RESULT_WARNINGS,
                                      ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES, ZOLENGINE_RESULT_COMMENTS};

void recordError(BuiltInCall& call, int id, const char16_t* message) {
    if (call.program.errors) call.program.errors->setError(id, message);
}

// date and time: "(" then ")" for the default picture, else one text argument and ")".
template <class Format>
void pictureBuiltIn(BuiltInCall& call, const char16_t* defaultPicture, const char16_t* failure, Format&& format) {
    if (!call.leftParen()) return;
    const PooledString picture(call.interpreter);
    if (optionalRightParen(call.program)) {
        picture->setString(defaultPicture);
    } else {
        call.readText(*picture);
        if (!call.rightParen()) return;
    }
    std::u16string out;
    const SystemTime now = call.interpreter.environment.currentLocalTime();
    if (!format(now, picture->c_str(), userDateNames(), out)) out = failure;
    if (out.size() > kMaxPictureResult) out.resize(kMaxPictureResult);
    call.text->setStringAndStringLength(out.data(), static_cast<int>(out.size()));
}

// Day of the week of a calendar date (0 = Sunday), from the days since 1970-01-01 (a Thursday).
int weekdayOf(const SystemTime& time) noexcept {
    const int month = time.month;
    const int y = time.year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long long days = static_cast<long long>(era) * 146097 + dayOfEra - 719468;
    return static_cast<int>(((days % 7) + 11) % 7);
}

// The whole seconds of the environment's clock: random's seed.
std::uint32_t currentSecond(const InterpreterW& interpreter) noexcept {
    FileTime fileTime;
    if (!systemTimeToFileTime(interpreter.environment.currentLocalTime(), &fileTime)) return 0;
    return static_cast<std::uint32_t>(fileTime.value() / 10'000'000u);
}

// getValueInt and getValueString: the one integer the tokenizer folded into the call, else "(" code ")".
// Several folded integers leave no "(" behind: the reader then reports it.
std::int32_t readValueCode(BuiltInCall& call) {
    const auto& aux = call.token.aux;
    if (aux && aux->intList && aux->intList->count == 1) return aux->intList->items[0];
    if (!call.leftParen()) return 0;
    const std::int32_t code = call.readInt();
    call.rightParen();
    return code;
}

std::int32_t targetCount(const InterpreterW& interpreter, std::int32_t code) {
    if (!interpreter.host) return -1;
    const std::int32_t handle = interpreter.host->resultHandle();
    if (handle < 0) return -1;
    return interpreter.engine->callGetIntegerEZ(handle, kCountIds[code - 1]);
}

}  // namespace

void builtInDate(BuiltInCall& call) {
    pictureBuiltIn(call, u"ddd',' MMM dd yyyy", u"error getting date or in date format", formatDatePicture);
}

void builtInTime(BuiltInCall& call) {
    pictureBuiltIn(call, u"hh':'mm':'ss tt", u"error getting time or in time format", formatTimePicture);
}

void builtInRandom(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const std::int32_t n = call.readInt();
    if (!call.rightParen()) return;
    if (n < 0) {
        recordError(call, kErrorNegativeRandom, u"argument must be non-negative for random()");
        return;
    }
    if (n == 0) return;
    // A generator of this call alone, seeded with the current second: no state shared between threads, and
    // calls within one second agree as the language promises.
    std::minstd_rand generator(currentSecond(call.interpreter));
    call.intValue = static_cast<std::int32_t>(generator() % static_cast<std::uint32_t>(n));
}

void builtInSleep(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const std::int32_t milliseconds = call.readInt();
    if (!call.rightParen() || milliseconds <= 0) return;
    // Waits in slices so a job the user stops does not sit out a long pause.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const ScriptHost* host = call.interpreter.host;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline || (host && host->abortRequested())) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now, kSleepSlice));
    }
}

void builtInSetPriority(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const std::int32_t level = call.readInt();
    if (!call.rightParen()) return;
    if (level < 1 || level > 3) {
        recordError(call, kErrorInvalidPriority, u"invalid priority for setPriority()");
        return;
    }
    constexpr PriorityClass kClasses[] = {PriorityClass::kIdle, PriorityClass::kNormal, PriorityClass::kHigh};
    setProcessPriority(kClasses[level - 1]);   // raising without privilege fails and changes nothing
}

void builtInCheckVersion(BuiltInCall& call) {
    if (!call.leftParen()) return;
    const PooledValue version(call.interpreter);
    call.readValue(*version);
    if (!call.rightParen()) return;
    double number = 0.0;
    if (version->type == VariableStore::kTypeInt) number = version->data.i;
    else if (version->type == VariableStore::kTypeDouble) number = version->data.d;
    else {
        call.intValue = 0;
        return;
    }
    call.intValue = number <= kProgramVersion ? 1 : 0;
}

void builtInGetValueInt(BuiltInCall& call) {
    const std::int32_t code = readValueCode(call);
    if (call.failed()) return;
    if (code >= 1 && code <= 4) {
        call.intValue = targetCount(call.interpreter, code);
        return;
    }
    if (code == 5 || code == 13) {
        call.intValue = code == 5 ? 1 : 0;
        return;
    }
    if (code < 100 || code > 107) {
        call.intValue = -1;
        return;
    }
    const SystemTime now = call.interpreter.environment.currentLocalTime();
    const std::int32_t parts[] = {now.year, now.month,  now.day,          now.hour,
                                  now.minute, now.second, now.milliseconds, weekdayOf(now)};
    call.intValue = parts[code - 100];
}

void builtInGetValueFloat(BuiltInCall& call) {
    if (!call.leftParen()) return;
    call.readInt();
    if (!call.rightParen()) return;
    call.doubleValue = -1.0;   // no codes are defined
}

void builtInGetValueString(BuiltInCall& call) {
    const std::int32_t code = readValueCode(call);
    if (call.failed()) return;
    call.text->setStringAndStringLength(u"", 0);
    const ScriptHost* host = call.interpreter.host;
    const PooledString target(call.interpreter);
    if (code != 5 || !host || !host->currentTargetDisplayName(*target)) return;
    call.text->setString(call.interpreter.engine->callGetStringW(host->jobHandle(), ZOLENGINE_JOB_DOCUMENT_NAME));
}
