// batchlinkrun_bench.cpp - a whole batch job with link checking over the 1,000-page corpus in the pages' own folder
// trees (their style sheets, scripts and images beside them), with its multiple-page report, beside the libtidy floor
// of the same files in the same run.
//
// Each iteration times the floor (libtidy parse and diagnostics of every page), the same job with link checking off,
// and the job with link checking on (Validate tool, main phase and report phase, headless window). The pages' links
// to their own files are local: the engine gives them their status while it checks the page, from the file system.
// Links to other hosts never reach the network: the job checks only links that match "file:*" (the job's "check
// only links" list), so none is handed to the link checker, and the bench host starts no checker either. What is
// measured is thus the local link check: reading every link of every page from its result, making it absolute,
// looking its file up, merging the records into the job's store, reading the statuses back, and the link tables
// of the report.
//
// Counters: floor_s, job_s (with links), job_nolinks_s, report_s and report_nolinks_s (their report phases),
// ratio_to_floor (job_s / floor_s, goal at most 1.6), link_share (the part of job_s that link checking adds:
// (job_s - job_nolinks_s) / job_s; the engine resolves local links during the check in both jobs, so that part is
// not in the share), links (link occurrences of all pages), local_links (those the engine looked up), bad_links,
// distinct_links (records in the job's store), cpu_ratio_to_floor and cpu_ratio_nolinks (the same ratios of the
// process's CPU time, all threads: steadier than the wall clock on a loaded machine) and load1 (the load average
// at the end). ZOL_BENCH_LINK_DUMP=file writes every link of every page with its status and texts, and the job's
// records in their order, after the first iteration, and copies that job's report into the folder file.report, to
// compare two builds.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/batchcorpusrun.h"
#include "bench/benchsupport.h"
#include "bench/htmlcorpus.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

using corpusrun::bindEngine;
using corpusrun::corpusValidateJob;
using corpusrun::IdleThread;
using corpusrun::secondsSince;
using benchcorpus::processCpuSeconds;

double loadAverage() {
    double load = -1;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    return load;
}

struct LinkCounts {
    std::int64_t links = 0, local = 0, bad = 0, distinct = 0;
};

std::string text(const StrStoreW* value) { return value ? utf16ToUtf8(value->view()) : std::string("-"); }

/// Every link of every target, one line each, in the targets' order: what the job found and said about it.
void dumpLinks(BatchWizardJobClass& job, const char* path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (BatchWizTargetClass* target : *job.tempTargets) {
        if (!target) continue;
        out << "T " << utf16ToUtf8(target->text.view()) << " bad=" << target->badLinks
            << " warnings=" << target->linkWarnings << '\n';
        if (!target->links) continue;
        for (EditorLinkStore_Loc* entry : *target->links) {
            if (!entry || !entry->link) continue;
            const EditorLinkStore_Main& link = *entry->link;
            out << "  " << entry->line << ':' << entry->character << " [" << text(link.linkText.get()) << "] ["
                << utf16ToUtf8(link.view()) << "] display=[" << text(link.displayUrl) << "] path=["
                << text(link.localPath.get()) << "] local=" << link.isLocal << " status=" << int{link.status}
                << " [" << text(link.statusText) << "] info=[" << text(link.checkInfo.get()) << "] comment=["
                << text(link.comment.get()) << "] type=[" << text(link.linkType) << "] media=["
                << text(link.expectedMediaType) << "] flags=" << link.flags << " bytes=" << link.bytes << '\n';
        }
    }
    // The job's store of distinct records, in the order the link report reads it.
    if (!job.linkStore) return;
    for (EditorLinkStore_Main* link : *job.linkStore) {
        if (!link) continue;
        out << "S [" << utf16ToUtf8(link->view()) << "] [" << text(link->linkText.get()) << "] ["
            << text(link->linkType) << "] local=" << link->isLocal << " status=" << int{link->status} << '\n';
    }
}

LinkCounts countLinks(BatchWizardJobClass& job) {
    LinkCounts counts;
    for (BatchWizTargetClass* target : *job.tempTargets) {
        if (!target || !target->links) continue;
        counts.bad += target->badLinks;
        for (EditorLinkStore_Loc* entry : *target->links) {
            if (!entry || !entry->link) continue;
            ++counts.links;
            if (entry->link->isLocal) ++counts.local;
        }
    }
    if (job.linkStore) counts.distinct = job.linkStore->inarray;
    return counts;
}

/// One job over the pages; seconds of its main and report phases. With links, counts gets what the job found and
/// dumpPath (when set) every link.
double runJob(const std::vector<benchcorpus::Page>& pages, std::int32_t configuration, bool links,
              LinkCounts* counts, const char* dumpPath, bool* failed, double* reportSeconds, double* cpuSeconds) {
    BenchFolder folder("zollinkrun");
    BenchHost host;
    batchwizclass settings;
    settings.optionFlags &= ~0x200u;  // normal verbosity
    if (links) {
        settings.optionFlags |= batchwizclass::kOptionLinkChecking;
    } else {
        settings.optionFlags &= ~batchwizclass::kOptionLinkChecking;
    }
    IdleThread control;
    auto job = corpusValidateJob(host, settings, control, configuration, pages);
    job->optionFlags = settings.optionFlags;
    job->optionFlags2 = settings.optionFlags2;
    // Only local links are checked: nothing goes to the network.
    job->setStringList(4, u"file:*");
    job->reportOpener = [](const std::u16string&) {};
    job->setReportFilename(StrStoreW(utf8ToUtf16((folder.path / "report.html").string()).c_str()));
    Clock::time_point start = Clock::now();
    double cpuStart = processCpuSeconds();
    job->jobMainProcessing();
    double seconds = secondsSince(start);
    *cpuSeconds = processCpuSeconds() - cpuStart;
    // Read before the report, which lets go of the targets' links.
    if (links && dumpPath) dumpLinks(*job, dumpPath);
    if (counts) *counts = countLinks(*job);
    start = Clock::now();
    cpuStart = processCpuSeconds();
    job->reports_Create();
    *reportSeconds = secondsSince(start);
    *cpuSeconds += processCpuSeconds() - cpuStart;
    seconds += *reportSeconds;
    if (links && dumpPath) {
        std::error_code ignored;
        using Options = std::filesystem::copy_options;
        std::filesystem::copy(folder.path, std::string(dumpPath) + ".report",
                              Options::recursive | Options::overwrite_existing, ignored);
    }
    *failed = job->documentsProcessed.load() != static_cast<std::int32_t>(pages.size()) ||
              !std::filesystem::exists(folder.path / "report.html");
    return seconds;
}

void BM_WholeJobWithLinkCheckingBesideFloor(benchmark::State& state) {
    const std::vector<benchcorpus::Page>& pages = benchcorpus::corpus();
    if (pages.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    bindEngine();
    tidySetLanguage("en");
    const std::int32_t configuration = engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    const char* dumpPath = std::getenv("ZOL_BENCH_LINK_DUMP");
    double floorTotal = 0, jobTotal = 0, plainTotal = 0, reportTotal = 0, plainReportTotal = 0;
    double floorCpuTotal = 0, jobCpuTotal = 0, plainCpuTotal = 0;
    LinkCounts counts;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = processCpuSeconds();
        std::int64_t messages = 0;
        for (const benchcorpus::Page& page : pages) messages += benchcorpus::parseAndDiagnose(page);
        benchmark::DoNotOptimize(messages);
        floorTotal += secondsSince(start);
        floorCpuTotal += processCpuSeconds() - cpuStart;

        bool failed = false;
        double reportSeconds = 0, cpuSeconds = 0;
        plainTotal += runJob(pages, configuration, false, nullptr, nullptr, &failed, &reportSeconds, &cpuSeconds);
        plainReportTotal += reportSeconds;
        plainCpuTotal += cpuSeconds;
        if (!failed) {
            jobTotal += runJob(pages, configuration, true, &counts, dumpPath, &failed, &reportSeconds, &cpuSeconds);
            jobCpuTotal += cpuSeconds;
        }
        reportTotal += reportSeconds;
        dumpPath = nullptr;
        if (failed) {
            state.SkipWithError("not every target was processed, or no report was written");
            break;
        }
    }
    engineEntryPoints().ZOLFreeHandle(configuration, 0);
    const double runs = static_cast<double>(state.iterations());
    state.counters["floor_s"] = floorTotal / runs;
    state.counters["job_s"] = jobTotal / runs;
    state.counters["job_nolinks_s"] = plainTotal / runs;
    state.counters["report_s"] = reportTotal / runs;
    state.counters["report_nolinks_s"] = plainReportTotal / runs;
    state.counters["ratio_to_floor"] = jobTotal / floorTotal;
    state.counters["link_share"] = (jobTotal - plainTotal) / jobTotal;
    state.counters["cpu_ratio_to_floor"] = jobCpuTotal / floorCpuTotal;
    state.counters["cpu_ratio_nolinks"] = plainCpuTotal / floorCpuTotal;
    state.counters["links"] = static_cast<double>(counts.links);
    state.counters["local_links"] = static_cast<double>(counts.local);
    state.counters["bad_links"] = static_cast<double>(counts.bad);
    state.counters["distinct_links"] = static_cast<double>(counts.distinct);
    state.counters["load1"] = loadAverage();
}

}  // namespace

BENCHMARK(BM_WholeJobWithLinkCheckingBesideFloor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
