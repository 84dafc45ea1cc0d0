// batchjobtestsupport.h - a headless batch window for job tests: it records every hand-over of progress lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zolthread.h"

/// The window side of a job without a window: ShowJobProgress takes the handed-over lines as the window would
/// (flags plus 0x200).
class HeadlessJobHost : public BatchJobHost {
public:
    struct Shown {
        std::u16string text;
        std::int32_t level;
        std::int32_t flags;
    };
    std::atomic<std::uint32_t> processing{0};
    std::atomic<std::uint32_t> running{0};
    std::atomic<BatchWizardJobClass*> job{nullptr};
    std::vector<Shown> shown;
    int handOvers = 0;
    bool handOverOffMain = false;            ///< a hand-over ran off the main thread
    std::vector<std::int32_t> linkCheckSeen;  ///< job.linkCheckValue() at each hand-over
    BatchWizardJobClass::ProgressStatusRequest progressStatus;  ///< the last progress status request handed over

    std::atomic<std::uint32_t>& processingFlags() override { return processing; }
    std::atomic<std::uint32_t>& runningFlags() override { return running; }
    bool slotTouchedOffMain = false;          ///< the running-job slot was used off the main thread
    std::atomic<BatchWizardJobClass*>& runningJob() override {
        if (!isMainThread()) slotTouchedOffMain = true;
        return job;
    }
    void ShowJobProgress(BatchWizardJobClass& j, ProgressHandOver& progress) override {
        ++handOvers;
        if (!isMainThread()) handOverOffMain = true;
        linkCheckSeen.push_back(j.linkCheckValue());
        if (progress.progressStatus.pending) progressStatus = progress.progressStatus;
        for (std::int32_t i = 0; i < progress.lineCount; ++i) {
            const ProgressCacheClass& line = progress.lines[static_cast<std::size_t>(i)];
            shown.push_back({line.text.toU16String(), line.level, line.flags | 0x200});
        }
    }
    void ApplyTargetResultsToDocuments(BatchWizardJobClass&) override {}
    void startLinkChecker(BatchWizardJobClass&) override {}
    std::intptr_t windowHandle() override { return 0; }
    void refreshTargetRow(BatchWizTargetClass&) override {}
};

/// A thread object that stands for the job's control thread; its Execute runs work.
class FunctionThread : public ZolThread {
public:
    std::function<void()> work;
    explicit FunctionThread(std::function<void()> w = {}) : work(std::move(w)) {}
    ~FunctionThread() override { WaitFor(); }

protected:
    void Execute() override {
        if (work) work();
    }
};
