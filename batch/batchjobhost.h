// batchjobhost.h - what a batch job reaches of the batch window, behind one small interface.
//
// The job's threads never read the process-wide window pointer: the window that starts a job hands itself in as
// this host and cannot close while the job runs. Tests run jobs against a headless host.
#pragma once

#include <atomic>
#include <cstdint>

class BatchWizTargetClass;
class BatchWizardJobClass;
class ProgressHandOver;
class StrStoreW;

class BatchJobHost {
public:
    virtual ~BatchJobHost() = default;

    /// Bits of runningFlags; the batch window adds bits of its own to the word.
    static constexpr std::uint32_t kStateBusy = 0x01;        ///< a job runs
    static constexpr std::uint32_t kStateAutoScroll = 0x10;  ///< the progress view follows new lines

    /// The window's control word (BatchWizardJobClass::kProcessing...); written by the window, read by every
    /// thread of the job.
    virtual std::atomic<std::uint32_t>& processingFlags() = 0;
    /// The window's running word (kStateBusy, kStateAutoScroll).
    virtual std::atomic<std::uint32_t>& runningFlags() = 0;
    /// The window's running-job slot; the job clears it when it is deleted.
    virtual std::atomic<BatchWizardJobClass*>& runningJob() = 0;
    /// Takes one hand-over of the job's progress: its buffered lines and pending requests, already taken out of
    /// the job (BatchWizardJobClass::handOverProgress). Runs on the main thread while no lock of the job is held
    /// (a thread of the job may be waiting for it); it may read job.linkCheckValue() but never "_JOB" itself.
    /// It may not call back into the job's logging (addProgressLine, flushProgressLines, handOverProgress): a
    /// line written from here only waits for the next hand-over, and a flush would hand over inside this call.
    virtual void ShowJobProgress(BatchWizardJobClass& job, ProgressHandOver& progress) = 0;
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
    /// Takes the report file a finished job named as the settings' last report file (main thread, just before
    /// the job is deleted). The default stores it into the program's batch settings.
    virtual void takeLastReportFile(const StrStoreW& name);

    /// The answers of confirmReportOverwrite.
    enum class OverwriteAnswer { Replace, Keep, NoUser };
    /// Whether a report page may replace path, an existing file that is not a report. The job's control
    /// thread asks while it holds none of the job's locks. The default asks the user through the task dialogs
    /// (shown on the main thread while the caller waits; Yes replaces, anything else keeps the file); a host
    /// with no user to ask answers NoUser, and the file is kept.
    virtual OverwriteAnswer confirmReportOverwrite(const StrStoreW& path);
    /// Whether the copy of the report's style sheet may replace path, an existing file with other bytes than the
    /// sheet. Asked and answered as confirmReportOverwrite.
    virtual OverwriteAnswer confirmStyleSheetOverwrite(const StrStoreW& path);

protected:
    BatchJobHost() = default;
    BatchJobHost(const BatchJobHost&) = default;
    BatchJobHost& operator=(const BatchJobHost&) = default;
};
