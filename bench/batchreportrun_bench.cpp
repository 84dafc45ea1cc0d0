// batchreportrun_bench.cpp - a whole batch job over the 1,000-page corpus with a multiple-page report (Validate
// tool, link checking off, headless window) beside the libtidy floor of the same files in the same run.
//
// Each iteration times the floor (libtidy parse and diagnostics of every page) and then the job: its main phase
// (control thread here, the engine work thread beside it) followed by its report phase into a private folder.
// Counters: the whole job and the report phase in seconds, and the ratio of the whole job to the floor (goal at
// most 1.3); floor_xml_s and ratio_to_floor_xml add to the floor libtidy's XML parse of the pages that declare
// XHTML (benchcorpus::parseAsXml), the second libtidy pass the engine's check makes over those its quick
// well-formedness scan cannot vouch for. cpu_ratio_to_floor is the same ratio in the process's CPU time (the job's
// threads together against the floor's one), which a shared machine's drifting speed moves far less than wall
// time: both run on the CPU, while a job that waits shows in wall time only.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/batchcorpusrun.h"
#include "bench/benchsupport.h"
#include "bench/htmlcorpus.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

using corpusrun::bindEngine;
using corpusrun::corpusValidateJob;
using corpusrun::IdleThread;
using corpusrun::secondsSince;

void BM_WholeJobWithReportBesideFloor(benchmark::State& state) {
    const std::vector<benchcorpus::Page>& pages = benchcorpus::corpus();
    if (pages.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    bindEngine();
    tidySetLanguage("en");
    const std::int32_t configuration = engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    double floorTotal = 0, floorXmlTotal = 0, jobTotal = 0, reportTotal = 0;
    double floorCpu = 0, jobCpu = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        double cpu = benchcorpus::processCpuSeconds();
        std::int64_t messages = 0;
        for (const benchcorpus::Page& page : pages) messages += benchcorpus::parseAndDiagnose(page);
        benchmark::DoNotOptimize(messages);
        floorTotal += secondsSince(start);
        floorCpu += benchcorpus::processCpuSeconds() - cpu;

        start = Clock::now();
        for (const benchcorpus::Page& page : pages) messages += benchcorpus::parseAndDiagnose(page, true);
        benchmark::DoNotOptimize(messages);
        floorXmlTotal += secondsSince(start);

        BenchFolder folder("zolreportrun");
        BenchHost host;
        batchwizclass settings;
        settings.optionFlags &= ~(0x20u | 0x200u);  // no link checking, normal verbosity
        IdleThread control;
        auto job = corpusValidateJob(host, settings, control, configuration, pages);
        job->optionFlags = settings.optionFlags;
        job->optionFlags2 = settings.optionFlags2;
        job->reportOpener = [](const std::u16string&) {};
        job->setReportFilename(StrStoreW(utf8ToUtf16((folder.path / "report.html").string()).c_str()));
        start = Clock::now();
        cpu = benchcorpus::processCpuSeconds();
        job->jobMainProcessing();
        const Clock::time_point reportStart = Clock::now();
        job->reports_Create();
        reportTotal += secondsSince(reportStart);
        jobTotal += secondsSince(start);
        jobCpu += benchcorpus::processCpuSeconds() - cpu;
        if (job->documentsProcessed.load() != static_cast<std::int32_t>(pages.size()) ||
            !std::filesystem::exists(folder.path / "report.html")) {
            state.SkipWithError("not every target was processed, or no report was written");
            break;
        }
    }
    engineEntryPoints().ZOLFreeHandle(configuration, 0);
    const double runs = static_cast<double>(state.iterations());
    state.counters["floor_s"] = floorTotal / runs;
    state.counters["job_s"] = jobTotal / runs;
    state.counters["report_s"] = reportTotal / runs;
    state.counters["ratio_to_floor"] = jobTotal / floorTotal;
    state.counters["floor_xml_s"] = floorXmlTotal / runs;
    state.counters["ratio_to_floor_xml"] = jobTotal / floorXmlTotal;
    state.counters["cpu_ratio_to_floor"] = jobCpu / floorCpu;
}

}  // namespace

BENCHMARK(BM_WholeJobWithReportBesideFloor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
