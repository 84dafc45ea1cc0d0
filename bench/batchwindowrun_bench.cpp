// batchwindowrun_bench.cpp - a batch job over the 1,000-page corpus run from the batch window (offscreen) beside the
// same job with a headless host, in the same run and on the same list (Validate, link checking off, no report
// opened); and the window's share of a run: one hand-over of 30 lines beside inserting the same 30 lines one by
// one into a plain edit document, and one progress-timer tick with lines waiting.
//
// Counters: window_s, headless_s and their ratio (goal at most 1.1; the job's own waits are the same on both
// sides and cancel out), handover_us per 30 lines, plain_us for the baseline insertions and tick_us per tick.
#include "batch/batchwizardjobclass.h"
#include "batch/batchwiztargetclass.h"
#include "batch/tbatchjobthread.h"
#include "batch/tbatchwizardform.h"
#include "bench/batchbenchhost.h"
#include "bench/benchsupport.h"
#include "bench/htmlcorpus.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/zolapplication.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#ifndef ZOL_BENCH_ENGINE_LIBRARY
#error "ZOL_BENCH_ENGINE_LIBRARY names the engine library the benchmark loads"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The program with its settings, the engine bound and the batch window over a list of the corpus pages.
struct WindowFixture {
    BenchFolder folder{"zolwindowrun"};
    std::unique_ptr<prgclass> program;
    std::unique_ptr<TBatchWizardForm> window;

    WindowFixture() {
        const std::string base = folder.path.string();
        setenv("ZOLVANE_REGISTRY_DB", (base + "/registry.sqlite").c_str(), 1);
        setenv("TMPDIR", base.c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        program = std::make_unique<prgclass>(prg);
        static void* library = dlopen(ZOL_BENCH_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library || initDLLPointers(library) != 0) throw std::runtime_error("cannot load the engine");
        prg->runtimeState->configurationHandle =
            engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        batchwizclass& settings = *prg->batchSettings;
        settings.jobType = 1;
        settings.maxTargets = 100000;
        settings.maxTargetsLimit = 100000;
        settings.optionFlags &= ~(0x20u | 0x200u | 0x10000u);  // no link checking, normal verbosity, not opened
        settings.defaultReportFile.setString(utf8ToUtf16(base + "/report.html").c_str());
        prg->interfaceSettings->Flags5 &= ~interfaceclass::kFlags5ConfirmBatchJob;
        window = std::make_unique<TBatchWizardForm>();
        window->state |= TBatchWizardForm::kStateNoAutoAddTargets;
        window->resize(700, 560);
        window->show();
        for (const benchcorpus::Page& page : benchcorpus::corpus()) {
            BatchWizTargetClass* added = nullptr;
            addTargetToList(nullptr, TBatchWizardForm::targetList(), page.name.c_str(),
                            BatchWizTargetClass::kCreateFile, &added);
        }
    }
    ~WindowFixture() {
        window.reset();
        program.reset();
    }
    /// Every target back to Process Yes, as before the first run.
    void processAll() {
        BatchTargetList& list = *TBatchWizardForm::targetList();
        for (std::uint32_t i = 0; i < list.inarray; ++i) list[i]->flags |= BatchWizTargetClass::kProcess;
    }
};

/// Stands for the control thread (never started).
class IdleThread : public ZolThread {
protected:
    void Execute() override {}
};

/// The one fixture of the program, made in main once the application object exists.
std::unique_ptr<WindowFixture> theFixture;

void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }

void BM_WindowRunBesideHeadless(benchmark::State& state) {
    if (benchcorpus::corpus().empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    WindowFixture& fixture = *theFixture;
    double windowTotal = 0, headlessTotal = 0;
    for (auto _ : state) {
        fixture.processAll();
        Clock::time_point start = Clock::now();
        {
            BenchHost host;
            TBatchJobThread thread(host, 0, nullptr);
            host.running = 1;
            thread.Start();
            while (!thread.finished()) pump();
        }
        headlessTotal += secondsSince(start);

        fixture.processAll();
        start = Clock::now();
        TBatchWizardForm& window = *fixture.window;
        window.StartProcessing(nullptr, nullptr, 0);
        while (window.job.load() || (window.state.load() & TBatchWizardForm::kStateBusy) || window.progressTimer()) {
            pump();
            window.UpdateControls();
        }
        windowTotal += secondsSince(start);
    }
    state.counters["window_s"] = windowTotal / static_cast<double>(state.iterations());
    state.counters["headless_s"] = headlessTotal / static_cast<double>(state.iterations());
    state.counters["ratio_to_headless"] = windowTotal / headlessTotal;
}

void BM_HandOverOf30Lines(benchmark::State& state) {
    TBatchWizardForm& window = *theFixture->window;
    auto job = std::make_unique<BatchWizardJobClass>(window, prg->batchSettings);
    IdleThread control;  // the tick hands over only for a job with a control thread
    job->controlThread = &control;
    window.job = job.get();
    window.state |= TBatchWizardForm::kStateBusy;
    ProgressHandOver progress;
    for (int i = 0; i < 30; ++i) {
        progress.lines.emplace_back();
        progress.lines.back().text.setString(u"Validating: \"/site/pages/some-page-of-the-site.html\"...");
        progress.lines.back().flags = (i % 10 == 0) ? BatchWizardJobClass::kLineError : 1;
    }
    progress.lineCount = 30;
    EditDocument plain;
    double handOver = 0, baseline = 0, tick = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        window.ShowJobProgress(*job, progress);
        handOver += secondsSince(start);

        start = Clock::now();
        for (int i = 0; i < 30; ++i)
            plain.insertText(plain.charCount(), u"\nValidating: \"/site/pages/some-page-of-the-site.html\"...");
        baseline += secondsSince(start);

        // A tick with 29 lines waiting in the job (the 30th would hand them over at once): the timer's hand-over.
        for (int i = 0; i < 29; ++i) job->addProgressLine(1, u"Target processed in 0.01 seconds.", 0x1);
        start = Clock::now();
        window.ProgressTimerTimer();
        tick += secondsSince(start);
        ++rounds;
    }
    window.state &= ~TBatchWizardForm::kStateBusy;
    job.reset();
    const double n = static_cast<double>(rounds);
    state.counters["handover_us"] = handOver / n * 1e6;
    state.counters["plain_us"] = baseline / n * 1e6;
    state.counters["ratio_to_plain"] = handOver / baseline;
    state.counters["tick_us"] = tick / n * 1e6;
}

}  // namespace

BENCHMARK(BM_WindowRunBesideHeadless)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandOverOf30Lines)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ZolApplication app(argc, argv);
    theFixture = std::make_unique<WindowFixture>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture.reset();
    return 0;
}
