// checkedengine.h - the checked engine calls: each calls one bound export with its arguments unchanged, returns
// its result, and reports a negative result through reportEngineError with the bit of its kind of call.
//
// Called from the main thread and the batch worker thread with no lock; a failure on a batch thread is reported
// on the main thread while that thread waits (reportEngineError). Without a bound engine every call fails
// with -1 (and is reported) instead of calling a null entry.
#pragma once

#include <cstdint>

/// ZOLFreeHandle(handle, all); a negative handle calls nothing and gives 0. Bit 0x20.
std::int32_t checkedFreeHandle(std::int32_t handle, std::int32_t all);
/// ZOLFreeHandle(*handle, all) when *handle is 0 or more, and *handle becomes -1; a negative *handle is left as it
/// is and gives 0. Bit 0x20.
std::int32_t checkedFreeHandleAndReset(std::int32_t* handle, std::int32_t all);
/// ZOLGetFlag(handle, id, mask). Bit 0x80.
std::int32_t checkedGetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask);
/// ZOLGetNewHandle(2) for kind 2, the only kind asked for here; a negative handle (or another kind) gives -1.
/// Bit 4.
std::int32_t checkedGetNewHandle(std::int32_t kind);
/// ZOLRunJob(owner, configuration, job, mode); a failure is reported with the job's error text, except the
/// results -10 and -20, which are passed on without a report. Bit 0x10.
std::int32_t checkedRunJob(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode);
/// Reports result as checkedRunJob reports its run's, for a run made elsewhere (a check's worker thread); passes
/// it on. Main thread.
std::int32_t checkedRunResult(std::int32_t result, std::int32_t job);
/// ZOLSetInteger(handle, id, value). Bit 8.
std::int32_t checkedSetInteger(std::int32_t handle, std::int32_t id, std::int32_t value);
/// ZOLSetStringW(handle, id, text). Bit 0x40.
std::int32_t checkedSetStringW(std::int32_t handle, std::int32_t id, const char16_t* text);
/// ZOLSetString3W(id, text). Bit 0x200.
std::int32_t checkedSetString3W(std::int32_t id, const char16_t* text);
/// ZOLSetFlag(handle, id, mask, on). Bit 0x100.
std::int32_t checkedSetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask, std::int32_t on);

/// ZOLSetInteger(job, 5008, code page) when job is 0 or more, with -1 (automatic) for any negative code page;
/// nothing for a negative job. No report.
void setJobCodePage(std::int32_t job, std::int32_t codePage);
