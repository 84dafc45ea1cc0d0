// batch_bench.cpp - the engine as a batch run drives it, beside bare libtidy parse + diagnostics of the same pages
// in the same process (the floor).
//
// Corpus: the 1,000 pages of bench/htmlcorpus.sh. One job per page under a batch configuration with filters on
// (two message IDs hidden, one retyped, one program flag off), combining similar messages, links, outline and tag
// counts wanted; the run reads back what the batch engine and its report read (counts, every message with its
// code, prefix, count and source line, the note, every link array, the outline, the tag counts, title and
// description), then compacts the job and the result and frees both.
//
// "Batch/Turns" times each page through the batch road and through the floor in turns on the thread's CPU time,
// so the machine's other load weighs on both alike: ratio_to_floor is the headline (≤ 1.3). "Batch/Threads"
// checks the corpus on one thread and then on four, one job per page, and gives speedup_4 (wall time of one
// thread over four) with the process's CPU time, which tells whether the four ran in parallel.
//
// Memory, printed before the table, each case in a child process: the peak resident growth of one pass through
// the batch road and through the floor, and the resident size after each of ten passes through the batch road in
// one process (flat from the second pass on when nothing is kept between runs).
#include "bench/benchsupport.h"
#include "bench/enginelibrary.h"
#include "bench/htmlcorpus.h"
#include "core/char16.h"
#include "engine/include/zolengine_abi.h"

#include <benchmark/benchmark.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using benchengine::Exports;
const Exports& engine() { return benchengine::engineExports(); }
using benchcorpus::Page;
using benchcorpus::corpus;
using benchcorpus::parseAndDiagnose;
using benchcorpus::threadCpuSeconds;

/// A batch configuration with message filters on, as a batch list with its own options file would have.
std::int32_t batchConfiguration(const Exports& e) {
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    e.ZOLSetInteger2(configuration, 13001, 1001, 0);   // hidden IDs
    e.ZOLSetInteger2(configuration, 13001, 1012, 0);
    e.ZOLSetInteger2(configuration, 13000, 1005, 3);   // a warning shown as a comment
    e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_PROGRAM_FLAGS, 7, 0);
    return configuration;
}

/// One page through the batch road; answers the number of message rows.
std::int64_t batchRun(const Exports& e, std::int32_t configuration, const Page& page) {
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetFlag(job, 2000, 0x40000, 0);
    e.ZOLSetFlag(job, 2002, 128, 1);
    e.ZOLSetFlag(job, 2002, 64, 1);
    e.ZOLSetInteger(job, 5001, 6);
    e.ZOLSetFlag(job, 2000, 0x4000, 1);
    e.ZOLSetFlag(job, 2000, 0x10000, 1);
    e.ZOLSetStringW(job, 8000, page.name.c_str());
    e.ZOLSetInteger(job, 5000, 2);
    for (const std::u16string& line : page.lines) e.ZOLSetStringW(job, 8002, line.c_str());
    e.ZOLSetFlag(job, 2000, 2, 1);
    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
    std::int64_t sum = 0;
    // Links, as the work thread builds the target's link array.
    const std::int32_t base = e.ZOLGetInteger4EZW(result, 23000, u"basehref");
    if (base >= 0) benchmark::DoNotOptimize(e.ZOLGetString4W(result, 20000, base, 0));
    std::int32_t arrays[6];
    const char16_t* names[] = {u"links", u"linkstypes", u"links_line", u"links_char", u"links_flags",
                               u"links_expmediatype"};
    for (int a = 0; a < 6; ++a) arrays[a] = e.ZOLGetInteger4EZW(result, 23000, names[a]);
    const std::int32_t links = e.ZOLGetInteger2EZ(result, 15008, arrays[0]);
    for (std::int32_t i = 0; i < links; ++i) {
        benchmark::DoNotOptimize(e.ZOLGetString4W(result, 20000, arrays[0], i));
        benchmark::DoNotOptimize(e.ZOLGetString4W(result, 20000, arrays[1], i));
        sum += e.ZOLGetInteger7EZ(result, 45000, arrays[2], i) + e.ZOLGetInteger7EZ(result, 45000, arrays[3], i) +
               e.ZOLGetInteger7EZ(result, 45000, arrays[4], i);
        benchmark::DoNotOptimize(e.ZOLGetString4W(result, 20000, arrays[5], i));
    }
    // Outline and tag counts.
    for (std::int32_t i = 0; i < e.ZOLGetIntegerEZ(result, 6004); ++i) {
        benchmark::DoNotOptimize(e.ZOLGetString2W(result, 12002, i));
    }
    e.ZOLSetInteger(result, 6005, 1);
    for (std::int32_t i = 0; i < e.ZOLGetIntegerEZ(result, 6006); ++i) {
        benchmark::DoNotOptimize(e.ZOLGetString2W(result, 12003, i));
        sum += e.ZOLGetInteger2EZ(result, 15006, i) + e.ZOLGetInteger2EZ(result, 15007, i);
    }
    // The target's counts, title and description, then the message table.
    sum += e.ZOLGetIntegerEZ(result, 6000) + e.ZOLGetIntegerEZ(result, 6001) + e.ZOLGetIntegerEZ(result, 6009) +
           e.ZOLGetIntegerEZ(result, 6020);
    for (const char16_t* name : {u"documenttitletext", u"metadesctext"}) {
        const std::int32_t index = e.ZOLGetInteger4EZW(result, 23000, name);
        if (index >= 0) benchmark::DoNotOptimize(e.ZOLGetString4W(result, 20000, index, 0));
    }
    const std::int32_t messages = e.ZOLGetIntegerEZ(result, 6003);
    benchmark::DoNotOptimize(e.ZOLGetStringW(result, 9005));
    for (std::int32_t i = 1; i <= messages; ++i) {
        const std::int32_t type = e.ZOLGetInteger2EZ(result, 15000, i);
        const std::int32_t code = e.ZOLGetInteger2EZ(result, 15013, i);
        const std::int32_t line = e.ZOLGetInteger2EZ(result, 15001, i);
        sum += e.ZOLGetInteger2EZ(result, 15002, i) + e.ZOLGetInteger2EZ(result, 15003, i) +
               e.ZOLGetInteger2EZ(result, 15018, i) + e.ZOLGetInteger2EZ(result, 15015, i);
        benchmark::DoNotOptimize(e.ZOLGetString2W(result, 12001, i));
        benchmark::DoNotOptimize(e.ZOLGetString2W(result, 12004, i));
        benchmark::DoNotOptimize(e.ZOLGetString6W(27000, type));
        benchmark::DoNotOptimize(e.ZOLGetString6W(27003, code));
        if (line > 0) benchmark::DoNotOptimize(e.ZOLGetString2W(job, 10000, line - 1));
    }
    e.ZOLSetInteger(job, 5009, 1);
    e.ZOLSetInteger(result, 6021, 1);
    e.ZOLFreeHandle(result, 0);
    e.ZOLFreeHandle(job, 0);
    benchmark::DoNotOptimize(sum);
    return messages;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void batchTurns(benchmark::State& state) {
    const std::vector<Page>& input = corpus();
    if (input.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    tidySetLanguage("en");
    const std::int32_t configuration = batchConfiguration(engine());
    for (const Page& page : input) batchRun(engine(), configuration, page);  // warm
    double batch = 0, floor = 0;
    for (auto _ : state) {
        for (const Page& page : input) {
            double t = threadCpuSeconds();
            batchRun(engine(), configuration, page);
            batch += threadCpuSeconds() - t;
            t = threadCpuSeconds();
            benchmark::DoNotOptimize(parseAndDiagnose(page));
            floor += threadCpuSeconds() - t;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["batch_s"] = batch / iterations;
    state.counters["floor_s"] = floor / iterations;
    state.counters["ratio_to_floor"] = batch / floor;
    engine().ZOLFreeHandle(configuration, 0);
}

/// The corpus through the batch road on threads (page i to thread i % threads); the wall seconds it took.
double batchAll(const std::vector<Page>& pages, int threads, std::int32_t configuration) {
    const auto start = std::chrono::steady_clock::now();
    const auto work = [&](int first) {
        const auto step = static_cast<std::size_t>(threads);
        for (std::size_t i = static_cast<std::size_t>(first); i < pages.size(); i += step) {
            batchRun(engine(), configuration, pages[i]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& thread : pool) thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void batchThreads(benchmark::State& state) {
    const std::vector<Page>& input = corpus();
    if (input.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    tidySetLanguage("en");
    const std::int32_t configuration = batchConfiguration(engine());
    batchAll(input, 1, configuration);  // warm
    double one = 0, four = 0, fourCpu = 0;
    for (auto _ : state) {
        one += batchAll(input, 1, configuration);
        const double cpu = processCpuSeconds();
        four += batchAll(input, 4, configuration);
        fourCpu += processCpuSeconds() - cpu;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["one_thread_s"] = one / iterations;
    state.counters["four_threads_s"] = four / iterations;
    state.counters["four_threads_cpu_s"] = fourCpu / iterations;
    state.counters["speedup_4"] = one / four;
    engine().ZOLFreeHandle(configuration, 0);
}

/// In a child process: one pass through the batch road (or the floor) and its peak resident growth.
void reportPeak(bool floor) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const std::vector<Page>& input = corpus();
        if (input.empty()) _exit(0);
        tidySetLanguage("en");
        const std::int32_t configuration = floor ? -1 : batchConfiguration(engine());
        const long before = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        for (const Page& page : input) {
            if (floor) {
                parseAndDiagnose(page);
            } else {
                batchRun(engine(), configuration, page);
            }
        }
        const long peak = statusKilobytes("VmHWM:");
        std::printf("peak memory %-6s resident before %7.1f MB, peak %7.1f MB, growth %7.1f MB\n",
                    floor ? "floor" : "batch", before / 1024.0, peak / 1024.0, (peak - before) / 1024.0);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

/// In a child process: ten passes through the batch road, the resident size after each.
void reportTenRuns() {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const std::vector<Page>& input = corpus();
        if (input.empty()) _exit(0);
        tidySetLanguage("en");
        const std::int32_t configuration = batchConfiguration(engine());
        std::printf("ten runs, resident MB after each:");
        for (int run = 0; run < 10; ++run) {
            for (const Page& page : input) batchRun(engine(), configuration, page);
            engine().ZOLSetInteger3(16006, 1);  // the batch's main phase ended
            std::printf(" %.1f", statusKilobytes("VmRSS:") / 1024.0);
        }
        std::printf("\n");
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    reportPeak(/*floor=*/false);
    reportPeak(/*floor=*/true);
    reportTenRuns();
    benchmark::RegisterBenchmark("Batch/Turns", batchTurns)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("Batch/Threads", batchThreads)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
