// checkedengine.cpp - the checked engine calls.
#include "program/checkedengine.h"

#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"
#include "program/errorreports.h"

namespace {

/// Run results the caller handles itself: no report for them.
constexpr std::int32_t kRunSilentA = -10;
constexpr std::int32_t kRunSilentB = -20;

/// Calls a bound entry; an entry not bound (no engine loaded) fails as the engine's calls fail, with -1.
template <class Entry, class... Args>
std::int32_t callBound(Entry entry, Args... args) {
    // The entry is tested on each call, and initDLLPointers leaves null any single export it
    // cannot find, so a library lacking one name fails only the calls that use it.
    return entry ? entry(args...) : -1;
}

/// Passes result on, reporting it with bit when it is negative.
std::int32_t checked(std::int32_t result, std::uint32_t bit) {
    // These calls pass -1 where checkedRunResult passes its job.
    if (result < 0) reportEngineError(bit, -1);
    return result;
}

}  // namespace

std::int32_t checkedFreeHandle(std::int32_t handle, std::int32_t all) {
    // Zero counts as a usable handle; only negative values, such as the -1 of a failed
    // checkedGetNewHandle, are skipped, so clean-up code can call this without testing first.
    if (handle < 0) return 0;
    return checked(callBound(engineEntryPoints().ZOLFreeHandle, handle, all), kEngineErrorFreeHandle);
}

std::int32_t checkedFreeHandleAndReset(std::int32_t* handle, std::int32_t all) {
    // A null pointer is accepted too and gives 0.
    if (!handle || *handle < 0) return 0;
    // The handle is reset whatever this returns, so after a failed free a second call does nothing
    // and gives 0 instead of freeing the same handle twice.
    const std::int32_t result = checkedFreeHandle(*handle, all);
    *handle = -1;
    return result;
}

std::int32_t checkedGetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask) {
    // A failure comes back negative and therefore nonzero, so a caller that tests the result as a
    // plain truth value would take it for a set flag.
    return checked(callBound(engineEntryPoints().ZOLGetFlag, handle, id, mask), kEngineErrorGetFlag);
}

std::int32_t checkedGetNewHandle(std::int32_t kind) {
    // Starting at -1 sends any other kind straight to the report below without calling the engine.
    std::int32_t handle = -1;
    if (kind == ZOLENGINE_KIND_JOB) handle = callBound(engineEntryPoints().ZOLGetNewHandle, ZOLENGINE_KIND_JOB);
    if (handle >= 0) return handle;
    reportEngineError(kEngineErrorNewHandle, -1);
    // The engine's own negative code is not kept: a result of -7 also comes back as -1.
    return -1;
}

std::int32_t checkedRunJob(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode) {
    return checkedRunResult(callBound(engineEntryPoints().ZOLRunJob, owner, configuration, job, mode), job);
}

std::int32_t checkedRunResult(std::int32_t result, std::int32_t job) {
    // The two silent results are still returned as negative numbers, so the caller sees the run
    // did not succeed; -3 would be both reported and returned.
    if (result < 0 && result != kRunSilentA && result != kRunSilentB) reportEngineError(kEngineErrorRunJob, job);
    return result;
}

std::int32_t checkedSetInteger(std::int32_t handle, std::int32_t id, std::int32_t value) {
    return checked(callBound(engineEntryPoints().ZOLSetInteger, handle, id, value), kEngineErrorSetInteger);
}

std::int32_t checkedSetStringW(std::int32_t handle, std::int32_t id, const char16_t* text) {
    return checked(callBound(engineEntryPoints().ZOLSetStringW, handle, id, text), kEngineErrorSetString);
}

std::int32_t checkedSetString3W(std::int32_t id, const char16_t* text) {
    return checked(callBound(engineEntryPoints().ZOLSetString3W, id, text), kEngineErrorSetString3);
}

std::int32_t checkedSetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask, std::int32_t on) {
    return checked(callBound(engineEntryPoints().ZOLSetFlag, handle, id, mask, on), kEngineErrorSetFlag);
}

void setJobCodePage(std::int32_t job, std::int32_t codePage) {
    if (job < 0) return;
    // Only negative values are replaced: -5 becomes the automatic value, while 0 is passed on as
    // 0.
    const std::int32_t page = codePage < 0 ? ZOLENGINE_AUTOMATIC_CODE_PAGE : codePage;
    // Calling through callBound, not checkedSetInteger, is what keeps a failure here silent.
    callBound(engineEntryPoints().ZOLSetInteger, job, ZOLENGINE_JOB_CODE_PAGE, page);
}
