// batchwizardjobclass.cpp - the job record: construction, destruction, the stop request and the host functions
// the script engine asks of the job.
#include "batch/batchwizardjobclass.h"

#include "batch/batchjobhost.h"
#include "batch/batchjobsettings.h"
#include "batch/kxhttparrayclass.h"
#include "core/exception.h"
#include "platform/base/tickcount.h"
#include "program/batchwizclass.h"
#include "program/checkedengine.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "platform/ui/zolapplication.h"

BatchWizardJobClass::BatchWizardJobClass(BatchJobHost& host, const batchwizclass* settings)
    : slotRelease_(host, this),
      tempTargets(std::make_unique<BatchTargetList>()),
      followedTargets(std::make_unique<BatchTargetList>()),
      processingFlags(&host.processingFlags()),
      httpPool(std::make_unique<PointerArrayManagerT<KXHttpArrayClass>>()),
      host_(host),
      liveSettings_(settings ? settings : prg ? prg->batchSettings : nullptr) {
    for (std::int32_t& slot : hookIndexes) slot = kHookNotLookedUp;
    interpreter.host = this;
    // The editor configuration is loaded on the main thread only (the control thread's constructor loads it
    // before the job's threads start); a job made on another thread reads the handle as it is held.
    const bool mainThread = isMainThread();
    const std::int32_t editorConfig = mainThread ? heldConfigurationHandle()
                                      : prg && prg->runtimeState ? prg->runtimeState->configurationHandle
                                                                 : -1;
    interpreter.loadDestructiveFunctionsFlag(editorConfig);
    setArrayString(u"report", u"filenameext", u"");  // makes "_JOB" and "_JOB"/"report" too
    // The settings belong to the main thread: a job made on another thread copies them at job begin.
    if (mainThread) captureSettings();
}

BatchWizardJobClass::~BatchWizardJobClass() {
    // The window's running-job slot is cleared by slotRelease_, after every member has gone.
    if (configHandle >= 0) checkedFreeHandle(configHandle, 0);
}

BatchWizardJobClass::RunningSlotRelease::~RunningSlotRelease() {
    BatchWizardJobClass* self = job_;
    host_.runningJob().compare_exchange_strong(self, nullptr);
}

void BatchWizardJobClass::destroy(BatchWizardJobClass* job) noexcept {
    if (!job) return;
    bool deleted = false;
    try {
        tryHandOverToMainThread([job, &deleted] {
            // The settings are the main thread's: the report file the job named goes back to them here.
            if (const StrStoreW* named = job->lastReportFile()) job->host().takeLastReportFile(*named);
            delete job;
            deleted = true;
        });
    } catch (...) {
        // Handing the report file back failed; the job is still deleted below.
    }
    // Refused (the main loop has ended, or the window is tearing down and closed the job's gate, after stopping
    // everything of its own that reaches the job): deleting here is safe. The window goes only once the job's
    // last member has gone and the slot is clear.
    if (!deleted) delete job;
}

const batchwizclass* BatchWizardJobClass::settings() const noexcept {
    return settings_ ? settings_->settings.get() : nullptr;
}

const batchwizclass2* BatchWizardJobClass::listOptions() const noexcept {
    return settings_ ? settings_->listOptions.get() : nullptr;
}

void BatchWizardJobClass::captureSettings() {
    std::unique_ptr<BatchJobSettings> copy;
    auto take = [&] { copy = std::make_unique<BatchJobSettings>(liveSettings_); };
    if (controlThread && !isMainThread()) {
        controlThread->Synchronize(take);
    } else {
        take();
    }
    adoptSettings(std::move(copy));
}

void BatchWizardJobClass::handOverSettings(std::unique_ptr<BatchJobSettings> copy) noexcept {
    handedSettings_ = std::move(copy);
}

void BatchWizardJobClass::adoptSettings(std::unique_ptr<BatchJobSettings> copy) {
    settings_ = std::move(copy);
    if (const batchwizclass* own = settings()) {
        jobType = static_cast<std::int32_t>(own->jobType);
        sourceSpread = own->reportSourceSpread;
    }
}

void BatchWizardJobClass::setLastReportFile(const StrStoreW& name) {
    if (settings_ && settings_->settings) settings_->settings->setLastReportFile(name);
    lastReportFile_ = std::make_unique<StrStoreW>(name);
}

void BatchWizardJobClass::stopProcessing() {
    jobFlags.fetch_or(kJobStopRequested);
    {
        std::lock_guard lock(queueLock);
        readyQueue.clear();
        readyCount.store(0);
        queuedBytes.store(0);
    }
    signal->notify();  // both threads' waits end with the work
}

BatchWizardJobClass::PageVariableClass* BatchWizardJobClass::addPageVariable(BatchWizTargetClass* target) {
    auto page = std::make_unique<PageVariableClass>();
    page->target = target;
    pageVariables.addPointer(page.get());
    return page.release();
}

// ---- ScriptHost ----

void BatchWizardJobClass::addProgressLine(const StrStoreW& line, int level, std::uint32_t flags) {
    addProgressLine(level, line.c_str(), static_cast<std::int32_t>(flags));
}

bool BatchWizardJobClass::currentTargetDisplayName(StrStoreW& out) const {
    if (!hookTarget) return false;
    hookTarget->getDisplayName(out);
    return true;
}

bool BatchWizardJobClass::currentTargetEffectiveAddress(StrStoreW& out) const {
    if (!hookTarget) return false;
    out = hookTarget->getEffectiveTarget();
    return true;
}

std::int32_t BatchWizardJobClass::resultHandle() const { return hookTarget ? hookTarget->resultHandle : -1; }

bool BatchWizardJobClass::abortRequested() const {
    return (processingFlags->load(std::memory_order_relaxed) & kProcessingAbort) != 0;
}
