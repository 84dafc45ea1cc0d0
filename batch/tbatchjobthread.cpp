// tbatchjobthread.cpp - the control thread of a batch run and the engine work thread of its main phase.
//
// Either thread may end on any exception, whatever its type, and the run must still end: the work thread clears
// the job's workThread as its last act, and the control thread stops and waits for the work thread, releases its
// HTTP clients, clears the window's busy bit and hands the job to the main thread for deletion on every path.
#include "batch/tbatchjobthread.h"

#include "batch/batchjobclock.h"
#include "batch/batchjobhost.h"
#include "batch/batchjobsettings.h"
#include "batch/batchwizardjobclass.h"
#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "platform/ui/messagebox.h"
#include "program/prgclass.h"

#include "zolvane_version.h"

#include <exception>
#include <memory>
#include <new>

namespace {

constexpr const char16_t* kControlThreadId = u"2011031502: ";
constexpr const char16_t* kControlThreadCaption = u"Ruzoz Adurod Job Exception (v" ZOLVANE_VERSION_RELEASE ")";
constexpr const char16_t* kWorkThreadId = u"2011031800: ";
constexpr const char16_t* kWorkThreadCaption = u"Ruzoz Adurod Job Exception (DLL Work Thread) (v" ZOLVANE_VERSION_RELEASE ")";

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

/// What ended a job thread's work, told where it belongs: the system's own exceptions in a box (as they ask to be
/// reported), a memory failure through the job's low-memory path, anything else as the job's error line. Call it
/// only from inside a catch handler; job may be null (the job could not be made: then only a box of the system's
/// exception is possible). Raises nothing.
void reportThreadEnd(BatchWizardJobClass* job, const char16_t* id, const char16_t* caption) noexcept {
    try {
        try {
            throw;
        } catch (const EOutOfMemoryError&) {
            if (job) job->reportCaughtException(id, id);
        } catch (const Exception& e) {
            showJobException(id, caption, e);
        } catch (...) {
            if (job) job->reportCaughtException(id, id);
        }
    } catch (...) {
        // The report itself failed (no memory, or the main loop has ended): the end of the run goes on.
    }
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

/// The end of a run on every path out of the control thread's work: the work thread stopped and waited for,
/// the HTTP clients released (they belong to this thread), the window's busy bit cleared and the job deleted on
/// the main thread.
class RunEnd {
public:
    explicit RunEnd(BatchJobHost& host) : host_(host) {}
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;
    ~RunEnd() {
        finishWork();
        host_.runningFlags().fetch_and(~BatchJobHost::kStateBusy);
        if (!job) return;
        try {
            job->clock->sleep(20);
        } catch (...) {
            // Only a pause before the deletion.
        }
        // The job goes on the main thread, where no window timer can be inside its locks (or here, when a window
        // being torn down refuses the hand-over); the window's running-job slot is cleared once it has gone.
        BatchWizardJobClass::destroy(job.release());
    }

    /// Stops and waits for the work thread and releases the clients; again harmless.
    void finishWork() noexcept {
        if (!job) return;
        job->endWorkThread();
        job->releaseHttpClients();
    }

    std::unique_ptr<BatchWizardJobClass> job;

private:
    BatchJobHost& host_;
};

}  // namespace

// ---- control thread ----

TBatchJobThread::TBatchJobThread(BatchJobHost& host, std::uint32_t mode,
                                 const std::vector<fileinfoclass*>* documents, const batchwizclass* settings,
                                 BatchJobClock* clock)
    : host_(host),
      mode_(mode),
      hasDocuments_(documents != nullptr),
      settings_(settings),
      clock_(clock),
      editorConfigHandle_(loadEditorConfiguration()),
      settingsCopy_(std::make_unique<BatchJobSettings>(settings ? settings : prg ? prg->batchSettings : nullptr)) {
    if (!documents) return;
    documents_.reserve(documents->size());
    for (fileinfoclass* document : *documents)
        if (document) documents_.push_back(std::make_unique<OpenDocumentCopy>(*document));
}

TBatchJobThread::~TBatchJobThread() {
    // Execute uses this object's members: a thread owned by its maker is waited for before they go (a thread that
    // frees itself has ended its Execute already).
    if (!freeOnTerminate()) WaitFor();
}

void TBatchJobThread::Execute() {
    // The platform's thread message queue has no counterpart: the HTTP clients of this thread are driven by
    // pumping them in the job's waits (BatchJobClock::pump).
    RunEnd end(host_);
    try {
        end.job = std::make_unique<BatchWizardJobClass>(host_, settings_);
        BatchWizardJobClass& job = *end.job;
        job.controlThread = this;
        job.editorConfigHandle = editorConfigHandle_;
        if (clock_) job.clock = clock_;
        job.handOverSettings(std::move(settingsCopy_));
        host_.runningJob().store(&job);
        job.jobBegin(hasDocuments_ ? &documents_ : nullptr, mode_);
        job.jobPreStart(mode_);
        job.jobMainProcessing();
        job.jobFlags.fetch_and(~BatchWizardJobClass::kJobMainPhase);
        job.process_Finalize(mode_);
    } catch (...) {
        reportThreadEnd(end.job.get(), kControlThreadId, kControlThreadCaption);
    }
    if (!end.job) return;
    end.finishWork();
    try {
        endJob(*end.job);
    } catch (...) {
        reportThreadEnd(end.job.get(), kControlThreadId, kControlThreadCaption);
    }
}

void TBatchJobThread::endJob(BatchWizardJobClass& job) {
    {
        std::unique_lock lock(job.progressLock, std::try_to_lock);
        if (lock.owns_lock()) {
            job.overallPending.pending = 1;
            job.overallPending.mode = BatchWizardJobClass::kBarFull;
            job.overallPending.value = 0;
        }
    }
    {
        std::unique_lock lock(job.progressLock, std::try_to_lock);
        if (lock.owns_lock()) {
            job.statusPending.pending = 1;
            job.statusPending.code = BatchWizardJobClass::kStatusComplete;
        }
    }
    job.hookPlain(u"onProcessingComplete", false);
    job.addProgressLine(1,
                        job.isCheckingTool() || (mode_ & 1)
                            ? u"Processing complete. TIP: Press Ctrl+R to open or re-open the last report file."
                            : u"Processing complete.",
                        BatchWizardJobClass::kLinePlain | BatchWizardJobClass::kLineFlush);
    job.openTargetsInEditor();
    job.flushProgressLines();
}

// ---- engine work thread ----

void TBatchJobThreadForDLLWork::Execute() {
    BatchWizardJobClass& job = job_;
    // The control thread waits for this on every path; the thread object frees itself right after.
    // The share of the signal stays with this thread: the job may be gone once workThread is clear.
    struct ClearWorkThread {
        BatchWizardJobClass& job;
        std::shared_ptr<BatchJobSignal> signal;
        ~ClearWorkThread() {
            job.workThread.store(nullptr);
            signal->notify();
        }
    } clearWorkThread{job, job.signal};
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
            } catch (...) {
                job.reportCaughtException(u"2011032000: ", u"2011032001: ");
            }
        }
    } catch (...) {
        reportThreadEnd(&job, kWorkThreadId, kWorkThreadCaption);
    }
}
