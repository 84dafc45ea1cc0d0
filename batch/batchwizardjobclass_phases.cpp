// batchwizardjobclass_phases.cpp - the phases the control thread runs after job begin: the second phase (engine
// options file, downloads, folders), the main phase with its passes over the temporary list, the last phase,
// and the waits between them (pause, downloads).
//
// Threads: everything here runs on the control thread, except what it hands to the main thread (row refreshes
// and sorting in setProcessFlag, the documents' results). The pass loop and the work thread meet at the ready
// queue (queueLock) and the followed targets (followLock); before the loop ends the control thread looks under
// followLock for followed targets the work thread added after the last move, so none is dropped.
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "batch/targetlistrows.h"
#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "core/datetime.h"
#include "core/exception.h"
#include "core/textsearch.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/tickcount.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Calls an engine entry point, or gives -1 when the engine does not supply it, so one test for a
// negative result covers both a missing engine and a failed call. The arguments' types are
// deduced: a literal 0 arrives as an int variable and no longer converts to a pointer, which is
// why some callers spell out std::intptr_t{0}.
template <class Entry, class... Args>
std::int32_t engineCall(Entry entry, Args... args) {
    return entry ? entry(args...) : -1;
}

// Quotes inside the text are not escaped, so the result is for a progress line that people read,
// not for anything that parses it.
void appendQuoted(StrStoreW& line, const StrStoreW& text) {
    line.append(u"\"");
    line.append(text);
    line.append(u"\"");
}

// Only writes the exception's text to the progress log at level 1. It does not throw: the calling
// catch block must follow it with its own "throw;" or the exception ends there.
void rethrowLogged(BatchWizardJobClass& job, const char16_t* id, const Exception& e) {
    StrStoreW line(id);
    line.appendExceptionText(e);
    job.addProgressLine(1, line.c_str(), BatchWizardJobClass::kLinePlain | BatchWizardJobClass::kLineError |
                                             BatchWizardJobClass::kLineFlush);
}

/// The leading decimal number of a text (blanks, a sign, digits and a fraction); 0 without digits.
double leadingDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    std::string ascii;
    // A minus is kept and a plus is dropped, because std::from_chars takes a leading minus but
    // refuses a leading plus.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-') ascii += '-';
        ++i;
    }
    // The scan stops at the first character that cannot continue a plain decimal: " +1.5x" gives
    // 1.5, "1.2.3" gives 1.2 and "1e3" gives 1, as exponents are not read.
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii += static_cast<char>(c);
    }
    // Covers texts such as "", "-" and ".", which hold no number to convert.
    if (!digits) return 0;
    double value = 0;
    // On failure from_chars leaves value as it was, so the 0 set above is also the answer then.
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

/// value rounded to the nearest integer (halves away from zero), clamped to 32 bits; NaN gives 0.
std::int32_t nearestInteger(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // The limits are compared as doubles before the cast, since casting a double outside the
    // 32-bit range is undefined. 3000000000.0 gives 2147483647, and -2.5 passes both tests and
    // gives -3.
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

/// The element key of "_JOB", or null; caller holds userFunctionLock.
const VariableStore* jobElement(InterpreterW& interpreter, std::u16string_view key) {
    // The pointer returned refers to the interpreter's own storage, so it may be used only while
    // the caller still holds userFunctionLock; copy out what is needed later.
    VariableStoreWithName* array = interpreter.variables.findValue(u"_JOB");
    if (!array || array->type != VariableStore::kTypeArray) return nullptr;
    VariableStore index;
    index.resetToString().setStringAndStringLength(key.data(), static_cast<int>(key.size()));
    return array->findElement(index);
}

/// The targets of a list that may hold empty slots.
std::uint32_t countTargets(const BatchTargetList* list) {
    // A null list counts as empty. The slots are looked at one by one because the extent includes
    // those that hold no target.
    if (!list) return 0;
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < list->extent(); ++i) count += (*list)[i] ? 1 : 0;
    return count;
}

// The view borrows the value's text and must not outlive it; a value without text gives an empty
// view.
std::u16string_view textOf(const VariableStore& value) {
    return value.text ? value.text->view() : std::u16string_view();
}

}  // namespace

// ---- progress requests ----

namespace {

/// Asks the window for overall progress value (mode kBar...) when progressLock is free at once.
void requestOverall(BatchWizardJobClass& job, std::uint32_t mode, std::int32_t value) {
    // A busy lock means the request is dropped, not waited for, so progress display cannot hold up
    // the job. There is a single pending place, so a newer request replaces one not yet shown.
    std::unique_lock lock(job.progressLock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    job.overallPending.pending = 1;
    job.overallPending.mode = mode;
    job.overallPending.value = value;
}

}  // namespace

std::int32_t BatchWizardJobClass::linkCheckReading(const VariableStore* element) {
    if (!element) return 0;
    switch (element->type) {
    case VariableStore::kTypeInt:
        return element->data.i;
    case VariableStore::kTypeDouble:
        return nearestInteger(element->data.d);
    case VariableStore::kTypeString:
        return nearestInteger(leadingDecimal(textOf(*element)));
    default:
        return 0;
    }
}

// Reads the script variable afresh at each call and takes userFunctionLock itself. The answer can
// therefore differ between phases when a user function changes the element; any value other than
// 0, negative ones included, means on.
bool BatchWizardJobClass::linkCheckOn() {
    std::lock_guard lock(userFunctionLock);
    return linkCheckReading(jobElement(interpreter, u"linkcheck")) != 0;
}

// ---- second phase ----

void BatchWizardJobClass::jobPreStart(std::uint32_t mode) {
    // Bit 1 of mode leaves out the downloads, the folder expansion and the wait for them; the
    // hook, the options file and the progress steps 3, 10 and 15 take place with or without it.
    try {
        requestOverall(*this, kBarSet, 3);
        // The hook comes before the job variable is read and before any download starts, so what
        // it changes still counts, and an abort during it skips both.
        hookPlain(u"onBeforeMainStart", true);
        if (!abortRequested()) {
            StrStoreW veo;
            if (getJobVariable(u"veofile", veo) && !veo.isEmpty()) {
                StrStoreW line(u"Using VEO file ");
                appendQuoted(line, veo);
                line.append(u".");
                addProgressLine(2, line.c_str(), kLinePlain);
                const EngineEntryPoints& e = engineEntryPoints();
                // This handle belongs to the method until configHandle takes it over on success;
                // on failure it is freed below and set to -1.
                std::int32_t handle = engineCall(e.ZOLGetNewHandle, ZOLENGINE_KIND_BATCH_CONFIGURATION);
                if (handle >= 0) {
                    engineCall(e.ZOLSetStringW, handle, ZOLENGINE_OPTION_CLIENT_NAME, u"ZOLBatchWizard");
                    engineCall(e.ZOLReadFromRegistry, handle, 0);
                    // The file is named after the registry read, so that a stored setting cannot
                    // replace the name, and before ZOLHTMLConfiguration, which is called only if
                    // the naming succeeded.
                    const std::int32_t named = engineCall(e.ZOLSetStringW, handle, ZOLENGINE_OPTION_OPTIONS_FILE,
                                                          veo.c_str());
                    const std::int32_t loaded =
                        named >= 0 ? engineCall(e.ZOLHTMLConfiguration, std::intptr_t{0}, handle, 1) : -1;
                    if (named >= 0 && loaded >= 0) {
                        configHandle = handle;
                        // The interpreter is shared with user functions, so its flag is changed
                        // only under their lock, once the configuration is known to be good.
                        std::lock_guard lock(userFunctionLock);
                        interpreter.loadDestructiveFunctionsFlag(handle);
                    } else {
                        engineCall(e.ZOLFreeHandle, handle, 0);
                        handle = -1;
                    }
                }
                // Reached with -1 both when no handle could be made and when the file did not
                // load, so the one message below serves both cases. The job then goes on without
                // the file.
                if (handle < 0) configHandle = -1;
                if (configHandle < 0) {
                    line.setString(u"Failed to use/load VEO file ");
                    appendQuoted(line, veo);
                    line.append(u" so not using it.");
                    addProgressLine(1, line.c_str(), kLineError);
                }
            }
            // Started before the folders are expanded, so requests can already be under way during
            // that work.
            if (!(mode & 1)) initiateHTTPDownloads();
        }
        requestOverall(*this, kBarSet, 10);
        if (!(mode & 1) && !abortRequested()) {
            addProgressLine(1, u"Expanding any folder targets into file targets...", kLinePlain);
            expandFolderTargets();
            const std::uint32_t count = tempTargets ? tempTargets->inarray : 0;
            StrStoreW line(count);
            line.append(u" ");
            line.append(pluralString(u"target", count));
            line.append(u" now in temporary list.");
            addProgressLine(2, line.c_str(), 0);
        }
        if (!(mode & 1) && !abortRequested()) waitForHttpDownloads();
        requestOverall(*this, kBarSet, 15);
        // The count is read once, so the test and the text agree even while requests end in
        // between. The line is written before checkHttpTimeouts(2) acts on those requests.
        const std::int32_t inFlight = httpInFlight.load();
        if (inFlight > 0 && abortRequested()) {
            StrStoreW line(u"Aborting ");
            line.append(decimalText(inFlight).c_str());
            line.append(u" HTTP ");
            line.append(pluralString(u"request", inFlight));
            line.append(u" already in progress...");
            addProgressLine(1, line.c_str(), kLinePlain);
            checkHttpTimeouts(2);
        }
    } catch (const Exception& e) {
        rethrowLogged(*this, u"2011061702: ", e);
        throw;
    }
}

// ---- main phase ----

void BatchWizardJobClass::beginPass() {
    // Runs once, before the pass loop, and not for each pass: clearing kPassDone inside the loop
    // would make checkTargetReady offer finished targets again.
    addProgressLine(1, u"Processing targets...", kLinePlain);
    if (tempTargets) {
        for (std::uint32_t i = 0; i < tempTargets->extent(); ++i) {
            if (BatchWizTargetClass* target = (*tempTargets)[i]) {
                target->resetResults(BatchWizTargetClass::kResetCounts | BatchWizTargetClass::kResetPassDone);
            }
        }
    }
    if (isCheckingTool()) {
        std::int32_t current = 0;
        {
            std::lock_guard lock(userFunctionLock);
            const VariableStore* element = jobElement(interpreter, u"linkcheck");
            // Only the presence of a value matters here, not what it is: a script that set
            // linkcheck to 0 has made a choice, and the list's option must not override it.
            current = element && element->type != VariableStore::kTypeNone ? 1 : 0;
        }
        if (!current) setLinkCheck((optionFlags & batchwizclass::kOptionLinkChecking) ? 1 : 0);
    } else {
        // Other tools do not check links, whatever the script asked for; linkCheckOn then answers
        // false in the later phases too.
        setLinkCheck(0);
    }
    if (abortRequested()) return;
    if (linkCheckOn()) {
        const std::int32_t cfg = runConfiguration();
        const EngineEntryPoints& e = engineEntryPoints();
        engineCall(e.ZOLSetFlag, cfg, ZOLENGINE_OPTION_BATCH_OPTIONS, 1u, 0);
        // The job's copy of the list's options, taken at job begin, as every other reading in the run.
        if (listOptionFlags & batchwizclass2::kListNoMediaTypeCheck)
            engineCall(e.ZOLSetFlag, cfg, ZOLENGINE_OPTION_BATCH_OPTIONS, 2u, 1);
    }
}

// Decides whether a target can be queued now and also settles those that will not be processed. A
// false answer can mean "already queued", "done", "not yet" or "skipped"; for "not yet", a later
// pass asks again.
bool BatchWizardJobClass::checkTargetReady(BatchWizTargetClass* target) {
    if (!target || (target->flags2 & BatchWizTargetClass::kQueued)) return false;
    bool available = false;
    // A URL also has to have its download started before it is offered, whereas a local target is
    // available from the first pass.
    if (target->flags & BatchWizTargetClass::kUrl) {
        available = !(target->flags & BatchWizTargetClass::kPassDone) &&
                    (target->flags & BatchWizTargetClass::kDownloadStarted);
    } else {
        available = !(target->flags & BatchWizTargetClass::kPassDone);
    }
    if (!available) return false;
    // Targets switched off and folders have nothing to validate, but they still count in
    // targetsDone. kPassDone makes sure each is counted once, as later passes stop at the test
    // above.
    if (!(target->flags & BatchWizTargetClass::kProcess) || (target->flags & BatchWizTargetClass::kFolder)) {
        if (!(target->flags & BatchWizTargetClass::kPassDone)) {
            target->flags |= BatchWizTargetClass::kPassDone;
            targetsDone.fetch_add(1);
        }
        return false;
    }
    return true;
}

// Sleeps until the work thread has changed something this thread can act on. The queue's count is
// taken at entry and compared with later readings: with 5 waiting, a reading of 4 ends the wait.
// The time limit can end it too, so callers must look at the state again and not assume progress.
void BatchWizardJobClass::waitForWorkThreadProgress() {
    const std::int32_t waiting = readyCount.load();
    clock->waitFor(*signal, kProgressWaitMs, [this, waiting] {
        return readyCount.load() < waiting || (jobFlags.load() & kJobQueueEmpty) || followedTargetsWaiting() ||
               workEnded();
    });
}

// Takes followLock just for the count, so the work thread is held up only briefly, even when a
// wait tests this repeatedly.
bool BatchWizardJobClass::followedTargetsWaiting() {
    std::lock_guard lock(followLock);
    return countTargets(followedTargets.get()) > 0;
}

// Moves the targets collected by the work thread into the temporary list and asks for another pass
// if there are any. followLock is held over the count, the move and the clearing, so a target
// cannot be added in between and then deleted uncounted.
void BatchWizardJobClass::addFollowedTargets() {
    std::uint32_t found = 0;
    std::uint32_t moved = 0;
    {
        std::lock_guard lock(followLock);
        found = countTargets(followedTargets.get());
        if (found > 0) anotherPass = 1;
        // Comes after the test above on purpose: once the work has ended nobody would take the new
        // targets, so the request for a pass is withdrawn and nothing is moved.
        if (workEnded()) anotherPass = 0;
        if (anotherPass.load() && !addingStopped.load() && followedTargets) {
            for (std::uint32_t i = 0; i < followedTargets->extent(); ++i) {
                BatchWizTargetClass* target = (*followedTargets)[i];
                if (!target) continue;
                // Refused media targets do not use up the limit: with maxTargets 100 and 3
                // refused, the list may grow to 103 entries.
                if (tempTargets->inarray >= maxTargets + mediaRefusedCount.load()) {
                    reportTargetLimit();
                    break;
                }
                target->resetResults(BatchWizTargetClass::kResetAll | BatchWizTargetClass::kResetProcessOn);
                // The slot is emptied before the new owner takes the pointer. Otherwise
                // deleteAllItems below would delete a target that now belongs to the temporary
                // list, or one already freed because insertTarget threw.
                followedTargets->setPointer(nullptr, i, /*grow=*/false, PointerArrayBase::kKeepDense);
                insertTarget(this, *tempTargets, std::unique_ptr<BatchWizTargetClass>(target));
                ++moved;
            }
        }
        // Whatever was not moved, because of the limit, a stop to adding or the end of the work,
        // is deleted here and not kept for a later pass. The message below shows the difference as
        // "moved of found".
        if (followedTargets) followedTargets->deleteAllItems();
    }
    if (found > 0 && messageLevelEnabled(2)) {
        StrStoreW line(u"Following ");
        line.append(decimalText(moved).c_str());
        line.append(u" of ");
        line.append(decimalText(found).c_str());
        line.append(pluralString(u" new target", found));
        line.append(u" from last pass.");
        addProgressLine(2, line.c_str(), kLinePlain);
    }
}

void BatchWizardJobClass::startDllWorkThread() {
    auto thread = std::make_unique<TBatchJobThreadForDLLWork>(*this);
    thread->setFreeOnTerminate(true);
    // Published before Start, because the thread may finish and free itself before Start returns;
    // storing the pointer afterwards could leave the job with the address of a dead thread.
    workThread.store(thread.get());
    try {
        thread->Start();
    } catch (...) {
        // A thread that did not start cannot report its end. Without this reset the job would wait
        // for it, and the pointer would dangle once the unique_ptr deletes the object.
        workThread.store(nullptr);
        throw;
    }
    thread.release();  // frees itself when its work ends
}

// Hands the ready targets to the work thread in repeated passes over the temporary list, since
// downloads and followed links keep making new ones ready. When the loop is over it waits for that
// thread, runs the finishing hook and then the link check, so those steps see final counts.
void BatchWizardJobClass::jobMainProcessing() {
    if (!tempTargets || abortRequested()) return;
    // The work thread uses the job: on every way out of this phase, whatever ends it, that thread has ended.
    struct WorkThreadEnd {
        BatchWizardJobClass& job;
        // The guard stands outside the try block, so an exception is logged by the catch block
        // first and the thread is ended after that.
        ~WorkThreadEnd() { job.endWorkThread(); }
    } workThreadEnd{*this};
    try {
        jobFlags.fetch_or(kJobMainPhase);
        // The main phase's share of the overall bar, which stands at 15 after jobPreStart. 80
        // leads to 95, where process_Finalize goes on with the reports; 85 leads straight to 100.
        mainPhaseSpan = (!isCheckingTool() && !(runMode & 1)) ? 85.0f : 80.0f;
        beginPass();
        if (abortRequested()) return;
        startDllWorkThread();
        auto paused = [this] { return (processingFlags->load() & kProcessingPause) != 0; };
        auto parkWhenPaused = [&] {
            // This thread pauses only when the work thread has parked or is gone. Until then it
            // keeps running its passes and handling its messages.
            if (paused() && ((jobFlags.load() & kJobWorkParked) || !workThread.load())) waitWhilePaused();
        };
        auto running = [this] { return !workEnded(); };
        // anotherPass must already be set on arrival, or not even the first pass runs. An abort, a
        // stop request or the loss of the work thread ends the loop whatever it says.
        while (!abortRequested() && !(jobFlags.load() & kJobStopRequested) && workThread.load() &&
               anotherPass.load()) {
            // Cleared first, so that after the scan it tells only of requests made during this
            // pass.
            anotherPass = 0;
            parkWhenPaused();
            // The length is fixed for the pass; targets inserted after the scan are met in the
            // next one.
            const std::uint32_t count = tempTargets->inarray;
            for (std::uint32_t i = 0; i < count; ++i) {
                dispatchThreadMessages();
                if (abortRequested()) {
                    addProgressLine(1, nullptr, kLineAbort);
                    stopProcessing();
                    break;
                }
                if ((jobFlags.load() & kJobStopRequested) || !workThread.load()) break;
                BatchWizTargetClass* target = (*tempTargets)[i];
                if (checkTargetReady(target)) addToReadyQueue(target, /*checkFull=*/true);
            }
            addFollowedTargets();
            // New targets or downloads still to be started need another scan, so the queue's state
            // is not even considered in this case.
            if (running() && (anotherPass.load() || (jobFlags.load() & kJobDownloadsLeft))) {
                addProgressLine(2, u"Making another pass to validate the remaining and followed links...",
                                kLinePlain);
                parkWhenPaused();
                initiateHTTPDownloads();
                waitForHttpDownloads();
                // Set after the waits, because addFollowedTargets may have left it at 0 when only
                // downloads were the reason for the pass.
                anotherPass = 1;
            } else if (running()) {
                if (jobFlags.load() & kJobQueueEmpty) {
                    // The work thread may have finished the last target, and added what it follows, after
                    // addFollowedTargets looked: those targets get one more pass instead of being dropped.
                    if (followedTargetsWaiting()) {
                        anotherPass = 1;
                        continue;
                    }
                    stopProcessing();
                } else {
                    std::size_t slotCount = 0;
                    {
                        // The lock covers only the reading of the size. Holding it during the wait
                        // below would keep the work thread from emptying the queue.
                        std::lock_guard lock(queueLock);
                        slotCount = readyQueue.size();
                    }
                    if (slotCount > kQueueSlotsBusy) {
                        // Time for the work thread to take the queue down to the busy mark, no longer.
                        clock->waitFor(*signal, 1000, [this] {
                            return readyCount.load() <= static_cast<std::int32_t>(kQueueSlotsBusy) || workEnded();
                        });
                    } else if (httpInFlight.load() == 0) {
                        // No download to drive and nothing new to hand over until the work thread takes a target,
                        // follows links or finds the queue empty: another pass before that would only scan the
                        // whole list again, over and over, taking a core from the work thread.
                        waitForWorkThreadProgress();
                    }
                    // Looks again after the wait, as the work thread may have followed links in
                    // the meantime; taking them over now puts them into the next pass.
                    addFollowedTargets();
                    parkWhenPaused();
                    initiateHTTPDownloads();
                    waitForHttpDownloads();
                    // Work is still queued or being done, so the loop must go on even without new
                    // targets. It ends normally through the empty-queue case above.
                    anotherPass = 1;
                }
            }
        }
        const auto workThreadEnded = [this] { return workThread.load() == nullptr; };
        // A short wait first, so that the message appears only when the thread takes longer than
        // 250 ms to end. The loop after it has no limit, because the code below relies on the
        // thread being gone.
        if (!clock->waitFor(*signal, 250, workThreadEnded)) {
            addProgressLine(1, u"Waiting for DLL thread to finish...", kLinePlain | kLineFlush);
            while (!clock->waitFor(*signal, 500, workThreadEnded)) {
            }
        }
        hookPlain(u"onFinishedMainProcessing", true);
        if (jobType == kToolValidate) {
            const std::int32_t processed = documentsProcessed.load();
            const std::int32_t reported = reportedTargets.load();
            StrStoreW line(decimalText(static_cast<std::uint32_t>(processed)).c_str());
            line.append(pluralString(u" target", processed));
            line.append(u" validated, ");
            line.append(decimalText(reported).c_str());
            line.append(u" target ");
            line.append(pluralString(u"report", reported));
            line.append(u" generated.");
            addProgressLine(1, line.c_str(), kLinePlain | kLineFlush);
        }
        // Read again after the hook, so a user function can still switch link checking on or off
        // at this point.
        if (linkCheckOn()) {
            if ((optionFlags2 & batchwizclass::kOption2MasterLinkReport) && !masterLinkData) {
                // Has to exist before runLinkChecker, which passes the job along when the results
                // are read back. Data from earlier is kept.
                masterLinkData = std::make_unique<MLRDataClass>();
            }
            runLinkChecker();
        }
        engineCall(engineEntryPoints().ZOLSetInteger3, ZOLENGINE_VALIDATE_ALL_ENDED, std::intptr_t{1});
    } catch (const Exception& e) {
        rethrowLogged(*this, u"2011061703: ", e);
        throw;
    }
}

// ---- last phase ----

void BatchWizardJobClass::process_Finalize(std::uint32_t mode) {
    // Bit 1 of mode selects a run whose results go to open documents: it skips the update of the
    // original list and the process flags, and ends with ApplyTargetResultsToDocuments. Reports
    // are created even after an abort, but not after a failed start.
    try {
        if (!(processingFlags->load() & kProcessingFailedStart) && (isCheckingTool() || (mode & 1))) {
            requestOverall(*this, kBarSet, 95);
            reports_Create();
        }
        if (!(mode & 1) && !abortRequested() && isCheckingTool()) {
            requestOverall(*this, kBarSet, 98);
            addProgressLine(3, u"Updating the original list of targets with the results of the temporary list...",
                            0);
            // Must come before setProcessFlag, which judges the original list's targets by the
            // error, warning and bad link counts brought over here.
            if (sourceTargets && tempTargets) updateArrayFromArray(this, tempTargets.get(), sourceTargets);
            processingFlags->fetch_or(kProcessingResultsWritten);
        }
        const batchwizclass* own = settings();
        if (!(mode & 1) && !abortRequested() && own && (own->optionFlags & batchwizclass::kOptionAutoDeselect) &&
            jobType == kToolValidate) {
            addProgressLine(3, u"Setting process to 'No' for processed targets that have no errors or warnings...",
                            0);
            setProcessFlag();
        }
        addProgressLine(3, u"Deleting the temporary list of targets and cleaning up...", 0);
        char16_t date[64];
        char16_t time[64];
        getCurrentDateString(nullptr, date, 64);
        getCurrentTimeString(nullptr, time, 64);
        StrStoreW line(u"End processing at ");
        line.append(time);
        line.append(u" on ");
        line.append(date);
        line.append(u".");
        addProgressLine(1, line.c_str(), kLinePlain);
        // The duration comes from tick counts and not from the date and time printed above, so a
        // change of the system clock during the run does not distort it.
        endTicks = getTickCount64();
        StrStoreW duration;
        getDurationString(duration, endTicks - startTicks);
        line.setString(u"Total processing time was ");
        line.append(duration);
        line.append(u".");
        addProgressLine(1, line.c_str(), kLinePlain);
        if (abortRequested()) addProgressLine(1, nullptr, kLineAbort);
        // Flushed first, so that the repeated messages come after the lines still waiting to be
        // written.
        flushProgressLines();
        repeatImportantMessages();
        // Clears the same flag that beginPass cleared at the start of a link-checking run; 0 is
        // the value written in both places.
        if (linkCheckOn()) engineCall(engineEntryPoints().ZOLSetFlag, runConfiguration(),
                                      ZOLENGINE_OPTION_BATCH_OPTIONS, 1u, 0);
        // The documents belong to the main thread, so their update is handed over to it, as the
        // last step of the run.
        if ((mode & 1) && controlThread) {
            controlThread->Synchronize([this] { host().ApplyTargetResultsToDocuments(*this); });
        }
    } catch (const Exception& e) {
        rethrowLogged(*this, u"2011112800: ", e);
        throw;
    }
}

// ---- waits ----

void BatchWizardJobClass::waitWhilePaused() {
    // Holds the control thread until kProcessingPause is cleared, which is noticed within about
    // 500 ms.
    StrStoreW line(u"Control thread paused.");
    // Without an engine the call gives -1, which counts as no checker running, so the note is left
    // out.
    if (engineCall(engineEntryPoints().ZOLGetInteger3EZ, ZOLENGINE_LINK_CHECK_THREADS) > 0) {
        line.append(u" NOTE: The link checker cannot be paused and will continue in the background.");
    }
    addProgressLine(1, line.c_str(), kLinePlain | kLineFlush | kLineStatusBar);
    while (processingFlags->load() & kProcessingPause) clock->sleep(500);
}

void BatchWizardJobClass::waitForHttpDownloads() {
    struct BreakOnExit {
        BatchWizardJobClass& job;
        // Runs on every way out, including the early return when nothing is in flight, so each
        // call also applies the queue's limit. A destructor is noexcept by default: an exception
        // leaving it would terminate the program, hence the catch.
        ~BreakOnExit() {
            try {
                job.takeBreakIfQueueFull();
            } catch (...) {
                // Leaving by an exception already: the back-pressure wait adds nothing to report.
            }
        }
    } breakOnExit{*this};
    if (httpInFlight.load() == 0) return;
    addProgressLine(1, u"Waiting for all (if any) HTTP downloads to finish...", kLinePlain | kLineFlush);
    std::uint64_t lastReport = clock->ticks();
    std::uint64_t lastCheck = lastReport;
    // No real count is -1, so the first report is not taken for a repeat.
    std::int32_t lastCount = -1;
    bool abortWritten = false;
    while (httpInFlight.load() > 0) {
        dispatchThreadMessages();
        const std::uint64_t now = clock->ticks();
        const std::int32_t count = httpInFlight.load();
        // Writes only when the count has changed. lastReport stays put while it has not, so after
        // a quiet spell the next change is reported at once and not 250 ms later.
        if (now - lastReport >= 250 && messageLevelEnabled(2) && count != lastCount) {
            StrStoreW line(decimalText(count).c_str());
            line.append(u" left to go.");
            addProgressLine(2, line.c_str(), kLinePlain);
            lastReport = now;
            lastCount = count;
        }
        // An abort does not leave the loop: the requests are told to end, and the wait goes on
        // until the last one has. abortWritten keeps this to one message and one call.
        if (abortRequested() && !abortWritten) {
            addProgressLine(1, nullptr, kLineAbort);
            abortWritten = true;
            // A stopped run does not wait out its requests' time-outs.
            checkHttpTimeouts(2);
        }
        clock->pump(250);
        // The ticks are read again because the pump may have taken up to its 250 ms; the time-outs
        // are checked about once a second, not every round.
        if (clock->ticks() - lastCheck >= 1000) {
            checkHttpTimeouts(1);
            lastCheck = clock->ticks();
        }
    }
}

// ---- end-of-run operations ----

void BatchWizardJobClass::setProcessFlag() {
    std::int32_t changed = 0;
    // changed is captured by reference and read after the hand-over, so this work has to be
    // complete when Synchronize returns.
    auto work = [this, &changed] {
        if (!sourceTargets) return;
        for (std::uint32_t i = 0; i < sourceTargets->inarray; ++i) {
            BatchWizTargetClass* target = (*sourceTargets)[i];
            // Unlike the temporary and followed lists, the original list may not have empty slots;
            // one is treated as an error and ends the operation.
            if (!target) throw Exception(u"BatchWizardJobClass::setProcessFlag(): 2011120604");
            if ((target->flags & BatchWizTargetClass::kProcess) && target->badLinks == 0 && target->errors == 0 &&
                target->warnings == 0) {
                target->setValue(sourceTargets, static_cast<std::int32_t>(target->flags & ~BatchWizTargetClass::kProcess),
                                 BatchWizTargetClass::kValueFlags);
                host().refreshTargetRow(*target);
                ++changed;
            }
        }
        const batchwizclass* own = settings();
        // Changing the flag can move rows only when the list is sorted by that column, so other
        // sort orders are left alone.
        if (own && (own->sortKey & TargetListRows::kSortProc)) host().sortTargetList();  // sorted by Proc
    };
    try {
        // The window list, its rows and the view belong to the main thread.
        if (controlThread) {
            controlThread->Synchronize(work);
        } else {
            work();
        }
        StrStoreW line(u"Changed ");
        line.append(decimalText(changed).c_str());
        line.append(u" targets from process 'Yes' to process 'No'.");
        addProgressLine(3, line.c_str(), 0);
    } catch (const Exception& e) {
        StrStoreW line(u"2011120603 in process_Finalize(): ");
        line.append(e.className());
        line.append(u": ");
        line.append(e.message().c_str());
        addProgressLine(1, line.c_str(), 0x83);
        throw;
    }
}

// Opens the files a script listed in the job's openineditor array. The names are copied under
// userFunctionLock and the commands are issued after it is released, so user functions are not
// held up by logging and queueing.
void BatchWizardJobClass::openTargetsInEditor() {
    std::vector<std::u16string> names;
    std::int32_t elements = 0;
    {
        std::lock_guard lock(userFunctionLock);
        const VariableStore* list = jobElement(interpreter, u"openineditor");
        if (!list || list->type != VariableStore::kTypeArray || !list->data.array) return;
        const VariableStore::ArrayData& entries = *list->data.array;
        for (std::int32_t i = 0; i < entries.nextIndex; ++i) {
            const VariableStore* element = entries.values->getPointer(static_cast<std::uint32_t>(i));
            if (!element) continue;
            // Counts every entry present, usable or not, for the "of" figure: "a.htm", 5, "b.htm"
            // gives 3 elements but two names, logged as #1 of 3 and #2 of 3.
            ++elements;
            if (element->type != VariableStore::kTypeString || textOf(*element).empty()) continue;
            names.emplace_back(textOf(*element));
        }
    }
    std::int32_t opened = 0;
    for (std::u16string& name : names) {
        // The command is the name in double quotes: a quote inside would end it early and let the rest read as
        // further commands, and a name starting with "-" would read as a switch such as "-Quit".
        if (name.find(u'"') != std::u16string::npos) {
            StrStoreW line(u"Not opening in editor (the name holds a double quote): ");
            line.append(name.c_str());
            addProgressLine(1, line.c_str(), kLineError);
            continue;
        }
        // The name is not empty, as empty ones were left out above, so its first character can be
        // read. "-Quit" becomes "./-Quit", which is still the same relative path.
        if (name[0] == u'-') name.insert(0, u"./");
        StrStoreW command(u"\"");
        command.append(name.c_str());
        command.append(u"\"");
        ++opened;
        if (messageLevelEnabled(3)) {
            StrStoreW line(u"Opening in editor (#");
            line.append(decimalText(opened).c_str());
            line.append(u" of ");
            line.append(decimalText(elements).c_str());
            line.append(u"): ");
            line.append(command);
            addProgressLine(3, line.c_str(), 0);
        }
        if (prg && prg->runtimeState) prg->runtimeState->addCommand(command.c_str(), 0);
    }
}
