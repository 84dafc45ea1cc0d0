// tbatchjobthread.h - TBatchJobThread, the control thread of a batch run, and TBatchJobThreadForDLLWork, the
// engine work thread of its main phase.
//
// The control thread makes the job, runs its phases in order and ends it: the job is deleted on the main thread
// before the thread frees itself. The work thread lives only during the main phase; its last act is to clear
// the job's workThread, which the control thread waits for. Both keep to this whatever exception ends their work:
// a memory failure takes the job's low-memory path, the system's own exceptions are shown in a box, any other
// exception is written to the job's log.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "batch/opendocumentcopy.h"
#include "platform/ui/zolthread.h"

class BatchJobClock;
class BatchJobHost;
class BatchJobSettings;
class BatchWizardJobClass;
class batchwizclass;
class fileinfoclass;

class TBatchJobThread : public ZolThread {
public:
    /// Made suspended on the main thread with the run's mode and, for a run over open documents (mode bit 0),
    /// the documents (null: the window's list). The editor's engine configuration is loaded and the job's copies
    /// of the settings and of the documents (OpenDocumentCopy) made here, on the main thread, so that no thread of
    /// the job needs the main thread for them or reads a document. settings null: the program's batch settings;
    /// clock null: the real one. host and the settings must outlive the thread (the job reads their live
    /// verbosity).
    TBatchJobThread(BatchJobHost& host, std::uint32_t mode, const std::vector<fileinfoclass*>* documents,
                    const batchwizclass* settings = nullptr, BatchJobClock* clock = nullptr);
    ~TBatchJobThread() override;

    /// The support address named in the job exception boxes.
    static constexpr const char16_t* kSupportAddress = u"support@brackenfold.com";

protected:
    /// Runs a whole job (job begin, the second, main and last phases, the end of the job) and deletes it. An
    /// exception ends the phases, never the end of the job.
    void Execute() override;

private:
    /// The end of a job: the "complete" requests, "onProcessingComplete", the last lines, the files to open.
    void endJob(BatchWizardJobClass& job);

    BatchJobHost& host_;
    std::uint32_t mode_;
    bool hasDocuments_;
    OpenDocumentCopies documents_;
    const batchwizclass* settings_;
    BatchJobClock* clock_;
    std::int32_t editorConfigHandle_;
    std::unique_ptr<BatchJobSettings> settingsCopy_;  ///< handed to the job at its begin
};

/// The engine work thread: takes ready targets one at a time and runs them through the engine.
class TBatchJobThreadForDLLWork : public ZolThread {
public:
    explicit TBatchJobThreadForDLLWork(BatchWizardJobClass& job) : job_(job) {}

protected:
    void Execute() override;

private:
    BatchWizardJobClass& job_;
};
