// tbatchjobthread.cpp - the control thread of a batch run and the engine work thread of its main phase.
#include "batch/tbatchjobthread.h"

#include "batch/batchjobclock.h"
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "core/exception.h"
#include "platform/ui/messagebox.h"
#include "program/prgclass.h"

#include <memory>

namespace {

/// "<id>: <class>: <message>", two line breaks and the request to report it.
StrStoreW exceptionBoxText(const char16_t* id, const Exception& e) {
    StrStoreW text(id);
    text.appendExceptionText(e);
    text.append(u"\n\nPlease report this to ");
    text.append(TBatchJobThread::kSupportAddress);
    text.append(u".");
    return text;
}

void showJobException(const char16_t* id, const char16_t* caption, const Exception& e) {
    const StrStoreW text = exceptionBoxText(id, e);
    showMessageBox(nullptr, text.c_str(), caption, kMbIconError | kMbSetForeground);
}

/// The editor's engine configuration, loaded now when it is not yet; -1 when it cannot be had (the engine's
/// defaults then serve the run).
std::int32_t loadEditorConfiguration() {
    try {
        return heldConfigurationHandle();
    } catch (const Exception&) {
        return -1;
    }
}

}  // namespace

// ---- control thread ----

TBatchJobThread::TBatchJobThread(BatchJobHost& host, std::uint32_t mode,
                                 const std::vector<fileinfoclass*>* documents, const batchwizclass* settings,
                                 BatchJobClock* clock)
    : host_(host),
      mode_(mode),
      hasDocuments_(documents != nullptr),
      documents_(documents ? *documents : std::vector<fileinfoclass*>()),
      settings_(settings),
      clock_(clock),
      editorConfigHandle_(loadEditorConfiguration()) {}

TBatchJobThread::~TBatchJobThread() = default;

void TBatchJobThread::Execute() {
    // The platform's thread message queue has no counterpart: the HTTP clients of this thread are driven by
    // pumping them in the job's waits (BatchJobClock::pump).
    std::unique_ptr<BatchWizardJobClass> job;
    try {
        job = std::make_unique<BatchWizardJobClass>(host_, settings_);
        job->controlThread = this;
        job->editorConfigHandle = editorConfigHandle_;
        if (clock_) job->clock = clock_;
        host_.runningJob().store(job.get());
        job->jobBegin(hasDocuments_ ? &documents_ : nullptr, mode_);
        job->jobPreStart(mode_);
        job->jobMainProcessing();
        job->jobFlags.fetch_and(~BatchWizardJobClass::kJobMainPhase);
        job->process_Finalize(mode_);
    } catch (const Exception& e) {
        showJobException(u"2011031502: ", u"Ruzoz Adurod Job Exception (v16.0304)", e);
    }
    if (!job) return;
    // The job's HTTP clients belong to this thread: they go before it ends.
    job->releaseHttpClients();
    try {
        endJob(*job);
    } catch (const Exception& e) {
        showJobException(u"2011031502: ", u"Ruzoz Adurod Job Exception (v16.0304)", e);
    }
    host_.runningFlags().fetch_and(~0x01u);
    job->clock->sleep(20);
    // The job goes on the main thread, where no window timer can be inside its locks; its destructor clears
    // the window's running-job slot.
    BatchWizardJobClass::destroy(job.release());
}

void TBatchJobThread::endJob(BatchWizardJobClass& job) {
    {
        std::unique_lock lock(job.progressLock, std::try_to_lock);
        if (lock.owns_lock()) {
            job.overallPending.pending = 1;
            job.overallPending.mode = 8;
            job.overallPending.value = 0;
        }
    }
    {
        std::unique_lock lock(job.progressLock, std::try_to_lock);
        if (lock.owns_lock()) {
            job.statusPending.pending = 1;
            job.statusPending.code = 4;
        }
    }
    job.hookPlain(u"onProcessingComplete", false);
    job.addProgressLine(1,
                        job.isCheckingTool() || (mode_ & 1)
                            ? u"Processing complete. TIP: Press Ctrl+R to open or re-open the last report file."
                            : u"Processing complete.",
                        BatchWizardJobClass::kLinePlain | BatchWizardJobClass::kLineFlush);
    job.openTargetsInEditor();
    job.flushProgressLines(/*takeLock=*/true);
}

// ---- engine work thread ----

void TBatchJobThreadForDLLWork::Execute() {
    BatchWizardJobClass& job = job_;
    try {
        while (!job.workEnded()) {
            BatchWizTargetClass* target = job.takeReadyTarget();
            if (!target) break;
            try {
                BatchWizTargetClass::ProcessJob(&job, target);
                // Compaction reallocates the target's texts, which the control thread compares when it inserts
                // followed targets into the temporary list under followLock.
                std::lock_guard lock(job.followLock);
                compactTarget(*target);
            } catch (const EOutOfMemoryError& e) {
                job.handleLowMemory();
                StrStoreW line(u"2011032000: ");
                line.appendExceptionText(e);
                job.addProgressLine(1, line.c_str(), 0x83);
            } catch (const Exception& e) {
                StrStoreW line(u"2011032001: ");
                line.appendExceptionText(e);
                job.addProgressLine(1, line.c_str(), 0x83);
            }
        }
    } catch (const Exception& e) {
        showJobException(u"2011031800: ", u"Ruzoz Adurod Job Exception (DLL Work Thread) (v16.0304)", e);
    }
    // The control thread waits for this; the thread object frees itself right after.
    job.workThread.store(nullptr);
}
