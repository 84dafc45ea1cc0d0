// batchjobtestsupport.h - a headless batch window for job tests (it records every hand-over of progress lines),
// and the fixture of whole runs on the real engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zolthread.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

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
    std::function<void(const std::u16string&)> onLine;  ///< runs for each line handed over, as the window shows it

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
            if (onLine) onLine(shown.back().text);
        }
    }
    void ApplyTargetResultsToDocuments(BatchWizardJobClass&) override {}
    void startLinkChecker(BatchWizardJobClass&) override {}
    std::intptr_t windowHandle() override { return 0; }
    void refreshTargetRow(BatchWizTargetClass&) override {}
    /// What confirmReportOverwrite answers: a job test has no user unless it gives one.
    OverwriteAnswer overwriteAnswer = OverwriteAnswer::NoUser;
    std::vector<std::u16string> overwriteAsked;  ///< the paths asked about, in order
    OverwriteAnswer confirmReportOverwrite(const StrStoreW& path) override {
        overwriteAsked.push_back(path.toU16String());
        return overwriteAnswer;
    }
    std::vector<std::u16string> styleSheetAsked;  ///< the style sheet copies asked about, in order
    OverwriteAnswer confirmStyleSheetOverwrite(const StrStoreW& path) override {
        styleSheetAsked.push_back(path.toU16String());
        return overwriteAnswer;
    }
};

/// Runs a whole job over the program's batch settings on a thread of its own, with the host's words set as the
/// window sets them, and pumps events until the job has ended.
inline void runWholeJob(HeadlessJobHost& host, BatchJobClock& clock, std::uint32_t mode = 0) {
    TBatchJobThread thread(host, mode, nullptr, nullptr, &clock);
    host.processing = 0;  // as the window clears its word before it starts a run
    host.running = 1;
    thread.Start();
    waitForEnd([&] { return thread.finished(); });
}

/// The texts of the lines handed to the host, in order.
inline std::vector<std::u16string> shownTexts(const HeadlessJobHost& host) {
    std::vector<std::u16string> texts;
    for (const auto& line : host.shown) texts.push_back(line.text);
    return texts;
}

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

/// Binds the program's engine calls to the engine library built with the tests.
inline void bindTestEngine() {
    static void* library = dlopen(ZOL_TEST_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_EQ(initDLLPointers(library), 0);
}

/// Frees every engine handle, as the program does when it lets the engine go (which also stops the link
/// checker and joins its workers), and unbinds the engine calls. Nothing when they are not bound.
inline void unbindTestEngine() {
    if (auto freeHandle = engineEntryPoints().ZOLFreeHandle) freeHandle(0, ZOLENGINE_FREE_ALL);
    engineEntryPoints() = EngineEntryPoints{};
}

/// A started program bound to the engine built with the tests, with an editor configuration. A fixture that
/// owns a job resets it before calling TearDown here; the engine's handles are freed and its calls unbound after
/// the program has ended.
class BatchEngineTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        bindTestEngine();
        start();
        state().configurationHandle = engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    }
    void TearDown() override {
        ProgramTest::TearDown();
        unbindTestEngine();
    }
    /// Every progress level shown, and the bit 0x1000 of the second option word clear, as the job tests expect.
    static void showEveryLevel(batchwizclass& settings) {
        settings.optionFlags |= 0x200u;
        settings.optionFlags2 &= ~0x1000u;
    }
};

/// A started program with the real engine for whole runs: the Validate tool with every progress level shown, no
/// link checking, the report (report.html in folder) not opened, an empty window list and list options.
class BatchRunTest : public BatchEngineTest {
protected:
    explicit BatchRunTest(const char* folderName) : folder(folderName) {}
    TempFolder folder;

    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        BatchEngineTest::SetUp();
        batchwizclass& s = *prg->batchSettings;
        s.jobType = 1;
        // No desktop program starts for the report.
        s.optionFlags = (s.optionFlags | 0x200u) & ~(0x20u | 0x10000u);
        s.optionFlags2 &= ~0x1000u;
        s.defaultReportFile.setString(utf8ToUtf16(folder.file("report.html").string()).c_str());
        state().batchTargets = std::make_unique<BatchTargetList>();
        setCurrentListOptions(std::make_unique<batchwizclass2>());
    }
    void TearDown() override {
        setCurrentListOptions(nullptr);
        state().batchTargets.reset();
        BatchEngineTest::TearDown();
    }
};
