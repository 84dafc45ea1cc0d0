// batchjobhost.h - what a batch job reaches of the batch window, behind one small interface.
//
// The job's threads never read the process-wide window pointer: the window that starts a job hands itself in as
// this host and cannot close while the job runs. Tests run jobs against a headless host.
#pragma once

#include <atomic>
#include <cstdint>

class BatchWizTargetClass;
class BatchWizardJobClass;

class BatchJobHost {
public:
    virtual ~BatchJobHost() = default;

    /// The window's control word (abort 0x01, failed start 0x02, results written back 0x04, pause 0x08, link
    /// checking 0x10); written by the window, read by every thread of the job.
    virtual std::atomic<std::uint32_t>& processingFlags() = 0;
    /// The window's running word (bit 0: a job runs; 0x10: the progress view follows new lines).
    virtual std::atomic<std::uint32_t>& runningFlags() = 0;
    /// The window's running-job slot; the job clears it when it is deleted.
    virtual std::atomic<BatchWizardJobClass*>& runningJob() = 0;
    /// Takes the job's buffered progress lines and pending requests. Runs on the main thread with the job's
    /// progressLock held by the caller; it may read job.linkCheckValue() but never "_JOB" itself.
    virtual void ShowJobProgress(BatchWizardJobClass& job) = 0;
    /// Hands each open document of a run over open documents its engine result (main thread).
    virtual void ApplyTargetResultsToDocuments(BatchWizardJobClass& job) = 0;
    /// Starts the engine's link checker for the job's submitted links (main thread): an engine link-check job
    /// over the batch window with the job's flags (startLinkCheckJob), which does nothing while one runs.
    virtual void startLinkChecker(BatchWizardJobClass& job);
    /// The window's handle for engine progress notices (opaque; 0 when none).
    virtual std::intptr_t windowHandle() = 0;
    /// Redraws the row of a target of the window's list (main thread).
    virtual void refreshTargetRow(BatchWizTargetClass& target) = 0;
    /// Sorts the window's Target List view again by its current sort key (main thread). A host without a view
    /// has nothing to sort.
    virtual void sortTargetList() {}

protected:
    BatchJobHost() = default;
    BatchJobHost(const BatchJobHost&) = default;
    BatchJobHost& operator=(const BatchJobHost&) = default;
};
