// batchrun_bench.cpp - the main phase of a batch job over the 1,000-page corpus (Validate tool, reports and link
// checking off, headless window) beside the libtidy floor of the same files in the same run.
//
// Each iteration runs, on one thread each as the job does: the floor (libtidy parse and diagnostics of every
// page), the engine alone (a job per file through the exports, as the work thread asks for it), and the job's
// main phase (control thread here, the engine work thread beside it, real waits). Counters: the ratio of the
// main phase to the floor (at most 1.3), the per-target overhead (main phase minus the engine alone, per
// target) and the hand-overs of progress lines to the window per 1,000 targets.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/batchcorpusrun.h"
#include "bench/htmlcorpus.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class CountingBenchHost : public BenchHost {
public:
    std::atomic<std::int64_t> handOvers{0};  ///< without an application object both threads hand over
    void ShowJobProgress(BatchWizardJobClass&, ProgressHandOver&) override { ++handOvers; }
};

using corpusrun::bindEngine;
using corpusrun::corpusValidateJob;
using corpusrun::IdleThread;
using corpusrun::secondsSince;

/// The engine alone: one job per file, as go_Validate sets it up for a file target.
void engineAlone(const std::vector<benchcorpus::Page>& pages, std::int32_t configuration) {
    const EngineEntryPoints& e = engineEntryPoints();
    for (const benchcorpus::Page& page : pages) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, 6);
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, 0x4000, 1);
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, 0x10000, 1);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, page.name.c_str());
        e.ZOLSetInteger(job, ZOLENGINE_JOB_INPUT_MODE, ZOLENGINE_INPUT_FILE);
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, 2, 1);
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        benchmark::DoNotOptimize(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS));
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(job, 0);
    }
}

void BM_MainPhaseBesideFloor(benchmark::State& state) {
    const std::vector<benchcorpus::Page>& pages = benchcorpus::corpus();
    if (pages.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    bindEngine();
    tidySetLanguage("en");
    const std::int32_t configuration = engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    double floorTotal = 0, engineTotal = 0, mainTotal = 0, handOvers = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::int64_t messages = 0;
        for (const benchcorpus::Page& page : pages) messages += benchcorpus::parseAndDiagnose(page);
        benchmark::DoNotOptimize(messages);
        floorTotal += secondsSince(start);

        start = Clock::now();
        engineAlone(pages, configuration);
        engineTotal += secondsSince(start);

        CountingBenchHost host;
        batchwizclass settings;
        settings.optionFlags &= ~(0x20u | 0x200u);  // no link checking, normal verbosity
        IdleThread control;
        auto job = corpusValidateJob(host, settings, control, configuration, pages);
        start = Clock::now();
        job->jobMainProcessing();
        mainTotal += secondsSince(start);
        if (job->documentsProcessed.load() != static_cast<std::int32_t>(pages.size())) {
            state.SkipWithError("not every target was processed");
            break;
        }
        job->flushProgressLines();
        handOvers += static_cast<double>(host.handOvers.load());
    }
    engineEntryPoints().ZOLFreeHandle(configuration, 0);
    const double n = static_cast<double>(pages.size());
    state.counters["floor_s"] = floorTotal / static_cast<double>(state.iterations());
    state.counters["engine_s"] = engineTotal / static_cast<double>(state.iterations());
    state.counters["main_s"] = mainTotal / static_cast<double>(state.iterations());
    state.counters["ratio_to_floor"] = mainTotal / floorTotal;
    state.counters["overhead_us_per_target"] = (mainTotal - engineTotal) / static_cast<double>(state.iterations()) / n * 1e6;
    state.counters["handovers_per_1000"] = handOvers / static_cast<double>(state.iterations()) / n * 1000.0;
}

}  // namespace

BENCHMARK(BM_MainPhaseBesideFloor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
