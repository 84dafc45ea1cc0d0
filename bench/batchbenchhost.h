// batchbenchhost.h - the batch job host the batch benchmarks run their jobs with: flags of its own, no window,
// progress lines dropped as soon as they are handed over, and no link checker.
#pragma once

#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"

#include <atomic>
#include <cstdint>

class BenchHost : public BatchJobHost {
public:
    std::atomic<std::uint32_t> processing{0}, running{0};
    std::atomic<BatchWizardJobClass*> job{nullptr};
    std::atomic<std::uint32_t>& processingFlags() override { return processing; }
    std::atomic<std::uint32_t>& runningFlags() override { return running; }
    std::atomic<BatchWizardJobClass*>& runningJob() override { return job; }
    void ShowJobProgress(BatchWizardJobClass&, ProgressHandOver&) override {}
    void ApplyTargetResultsToDocuments(BatchWizardJobClass&) override {}
    void startLinkChecker(BatchWizardJobClass&) override {}
    std::intptr_t windowHandle() override { return 0; }
    void refreshTargetRow(BatchWizTargetClass&) override {}
};
