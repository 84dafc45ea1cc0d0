// htmlcheck_bench.cpp - the engine's HTML check through its exports, beside bare libtidy (parse, the hold to a
// declared strict or transitional doctype, diagnostics: the check's libtidy steps) of the same pages in the same
// run (the floor).
//
// Corpus: 1,000 .html files of two Debian manuals, taken in turn from each (bench/htmlcorpus.sh lists them;
// `make bench` runs it). Each iteration checks every page once, one job per page with fresh state, on 1, 2, 4 or
// 8 threads; the exports path does what the editor does: lines in one by one, run, every message's values and
// the links read back. Also one generated 30 MB page. Pages are decoded into lines before timing. Every run
// counts the messages: "message_drift" is how many more or fewer than the same pages give on one thread (the
// engine must show 0 on any number of threads; libtidy alone does not, as it shares its tag table).
//
// "Corpus/FloorWithXmlPass" adds to the floor libtidy's XML parse of the pages that declare XHTML, which the engine's
// check makes to find what XML forbids on every such page its quick well-formedness scan cannot vouch for (on this
// corpus, none): the floor as it would be if each of those pages took that second pass.
//
// "Corpus/EngineToFloorInTurns" takes each page through the floor and then through the exports, on the thread's CPU
// clock, and gives the engine's ratio to the floor on one thread as the two are measured in the same moments.
//
// "Corpus/ExportsWithoutCss" checks the corpus with the CSS check of style sheets and style attributes (option
// 1022, on by default) off: beside "Corpus/Exports" on one thread it gives that check's added cost, which
// "Corpus/CssAddedCost" measures in turns, page by page, as css_added_percent.
//
// Peak memory: before the timings, one child process per case loads the same pages, resets its peak resident
// size (/proc/self/clear_refs), does the work once and reports its peak; the figures print before the table. The
// exports' line also gives what a job and its result hold once the run is over (the allocator's bytes in use,
// the most of any page), which the editor keeps as long as it shows the results.
#include "bench/benchsupport.h"
#include "bench/enginelibrary.h"
#include "bench/htmlcorpus.h"
#include "core/char16.h"
#include "engine/include/zolengine_abi.h"

#include <benchmark/benchmark.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <malloc.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using benchengine::Exports;
const Exports& engine() { return benchengine::engineExports(); }
using benchcorpus::Page;
using benchcorpus::corpus;
using benchcorpus::pageFromText;
using benchcorpus::parseAndDiagnose;
using benchcorpus::processCpuSeconds;
using benchcorpus::threadCpuSeconds;

/// The generated 30 MB page.
const std::vector<Page>& bigPage() {
    static const std::vector<Page> page{pageFromText(u"/tmp/big.htm", bigBenchPageText())};
    return page;
}

/// The allocator's bytes in use now, freed memory it keeps not counted.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// One page through the exports as the editor does it; answers the number of messages. held, when given, is
/// raised to the bytes the job and its result hold after the run, when that is more.
std::int64_t checkThroughExports(const Exports& e, std::int32_t configuration, const Page& page,
                                 std::size_t* held = nullptr) {
    const std::size_t before = held ? heapInUse() : 0;
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(job, 5001, 6);
    e.ZOLSetFlag(job, 2000, 0x4000, 1);
    e.ZOLSetFlag(job, 2000, 0x8000, 1);
    for (const std::u16string& line : page.lines) e.ZOLSetStringW(job, 8002, line.c_str());
    e.ZOLSetFlag(job, 2000, 0x2000, 1);
    e.ZOLSetStringW(job, 8000, page.name.c_str());
    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
    std::int64_t sum = 0;
    const std::int32_t messages = e.ZOLGetIntegerEZ(result, 6003);
    sum += e.ZOLGetIntegerEZ(result, 6000) + e.ZOLGetIntegerEZ(result, 6001) + e.ZOLGetIntegerEZ(result, 6007) +
           e.ZOLGetIntegerEZ(result, 6008);
    for (std::int32_t i = 1; i <= messages; ++i) {
        for (const std::int32_t id : {15000, 15001, 15002, 15003, 15013, 15017, 15005, 15014, 15015}) {
            sum += e.ZOLGetInteger2EZ(result, id, i);
        }
        for (const std::int32_t id : {12001, 12006, 12004}) {
            benchmark::DoNotOptimize(e.ZOLGetString2W(result, id, i));
        }
    }
    const std::int32_t links = e.ZOLGetInteger4EZW(result, 23000, u"links");
    const std::int32_t flags = e.ZOLGetInteger4EZW(result, 23000, u"links_flags");
    for (std::int32_t i = 0; i < e.ZOLGetInteger2EZ(result, 15008, links); ++i) {
        benchmark::DoNotOptimize(e.ZOLGetString4W(result, 20000, links, i));
        sum += e.ZOLGetInteger7EZ(result, 45000, flags, i);
    }
    if (held) *held = std::max(*held, heapInUse() - before);
    e.ZOLFreeHandle(result, 0);
    e.ZOLFreeHandle(job, 0);
    benchmark::DoNotOptimize(sum);
    return messages;
}

// ExportsWithoutCss: the exports with the CSS check of style sheets and attributes (1022) off. FloorWithXmlPass:
// the floor and libtidy's XML parse of each page that declares XHTML, the second libtidy pass the engine's check
// makes over such a page unless its quick scan shows the page well-formed.
enum class Way { Exports, Floor, ExportsWithoutCss, FloorWithXmlPass };

/// Checks every page once, split over threads (page i to thread i % threads); answers the number of messages.
std::int64_t checkAll(const std::vector<Page>& pages, Way way, int threads, std::int32_t configuration) {
    std::atomic<std::int64_t> messages{0};
    const auto work = [&](int first) {
        std::int64_t count = 0;
        for (std::size_t i = static_cast<std::size_t>(first); i < pages.size(); i += static_cast<std::size_t>(threads)) {
            count += way == Way::Floor              ? parseAndDiagnose(pages[i])
                     : way == Way::FloorWithXmlPass ? parseAndDiagnose(pages[i], /*withXmlPass=*/true)
                                                    : checkThroughExports(engine(), configuration, pages[i]);
        }
        messages += count;
    };
    if (threads == 1) {
        work(0);
        return messages;
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
    for (std::thread& thread : pool) thread.join();
    return messages;
}

/// False, with the case skipped, when there are no pages; otherwise libtidy's messages are set to English.
bool readyToRun(benchmark::State& state, const std::vector<Page>& input) {
    if (input.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return false;
    }
    tidySetLanguage("en");
    return true;
}

void runCase(benchmark::State& state, const std::vector<Page>& (*pages)(), Way way, int threads) {
    const std::vector<Page>& input = pages();
    if (!readyToRun(state, input)) return;
    const std::int32_t configuration = engine().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    if (way == Way::ExportsWithoutCss) engine().ZOLSetFlag(configuration, 1022, 1, 0);
    // Warm (pages, library and allocator) on one thread, which also gives the messages every run must give.
    const std::int64_t expected = checkAll(input, way, 1, configuration);
    std::size_t bytes = 0;
    for (const Page& page : input) bytes += page.text.size();
    // The whole process's CPU time: on four threads it shows whether the work ran in parallel (about four times
    // the wall time) or waited (about the wall time), whatever else the machine runs.
    const double cpuBefore = processCpuSeconds();
    std::int64_t drift = 0;
    for (auto _ : state) {
        const std::int64_t messages = checkAll(input, way, threads, configuration);
        if (std::llabs(messages - expected) > std::llabs(drift)) drift = messages - expected;
    }
    state.counters["process_cpu_s"] = (processCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["messages"] = static_cast<double>(expected);
    state.counters["message_drift"] = static_cast<double>(drift);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["pages"] = static_cast<double>(input.size());
    engine().ZOLFreeHandle(configuration, 0);
}

/// The added cost of the CSS check inside pages, measured in turns: each page is checked with 1022 on and then
/// off, on this thread's CPU time, so the machine's other load weighs on both alike. css_added_percent is the
/// extra time of the checks with it on.
void cssAddedCost(benchmark::State& state) {
    const std::vector<Page>& input = corpus();
    if (!readyToRun(state, input)) return;
    const std::int32_t on = engine().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    const std::int32_t off = engine().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    engine().ZOLSetFlag(off, 1022, 1, 0);
    double withCss = 0, withoutCss = 0;
    std::int64_t messagesOn = 0, messagesOff = 0;
    for (auto _ : state) {
        for (const Page& page : input) {
            double t = threadCpuSeconds();
            messagesOn += checkThroughExports(engine(), on, page);
            withCss += threadCpuSeconds() - t;
            t = threadCpuSeconds();
            messagesOff += checkThroughExports(engine(), off, page);
            withoutCss += threadCpuSeconds() - t;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["css_on_s"] = withCss / iterations;
    state.counters["css_off_s"] = withoutCss / iterations;
    state.counters["css_added_percent"] = 100.0 * (withCss - withoutCss) / withoutCss;
    state.counters["css_messages"] = static_cast<double>(messagesOn - messagesOff) / iterations;
    engine().ZOLFreeHandle(on, 0);
    engine().ZOLFreeHandle(off, 0);
}

/// The engine beside the floor measured in turns: each page goes through the floor and then through the exports,
/// each timed on this thread's CPU clock, so a machine whose speed drifts under other load (as a shared one does
/// from second to second) weighs on both alike. ratio_to_floor is the goal's figure (at most 1.25).
void engineToFloorInTurns(benchmark::State& state) {
    const std::vector<Page>& input = corpus();
    if (!readyToRun(state, input)) return;
    const std::int32_t configuration = engine().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    double floor = 0, exports = 0;
    std::int64_t messages = 0;
    for (auto _ : state) {
        for (const Page& page : input) {
            double t = threadCpuSeconds();
            messages += parseAndDiagnose(page);
            floor += threadCpuSeconds() - t;
            t = threadCpuSeconds();
            messages += checkThroughExports(engine(), configuration, page);
            exports += threadCpuSeconds() - t;
        }
    }
    benchmark::DoNotOptimize(messages);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["floor_s"] = floor / iterations;
    state.counters["exports_s"] = exports / iterations;
    state.counters["ratio_to_floor"] = exports / floor;
    engine().ZOLFreeHandle(configuration, 0);
}

/// Runs one case once in a child process and prints its resident size before the work and its peak during it.
void reportPeak(const char* label, const std::vector<Page>& (*pages)(), Way way) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const std::vector<Page>& input = pages();
        if (input.empty()) _exit(0);
        tidySetLanguage("en");
        if (way == Way::Exports) engine();
        std::size_t bytes = 0;
        for (const Page& page : input) bytes += page.text.size();
        const std::int32_t configuration =
            way == Way::Exports ? engine().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION) : -1;
        std::size_t held = 0;
        const long before = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        if (way == Way::Exports) {
            for (const Page& page : input) checkThroughExports(engine(), configuration, page, &held);
        } else {
            checkAll(input, way, 1, configuration);
        }
        const long peak = statusKilobytes("VmHWM:");
        std::printf("peak memory %-16s pages %5.1f MB, resident before %7.1f MB, peak %7.1f MB, growth %7.1f MB",
                    label, bytes / 1048576.0, before / 1024.0, peak / 1024.0, (peak - before) / 1024.0);
        if (way == Way::Exports) std::printf(", held after the run %7.1f MB", static_cast<double>(held) / 1048576.0);
        std::printf("\n");
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    reportPeak("corpus exports", corpus, Way::Exports);
    reportPeak("corpus floor", corpus, Way::Floor);
    reportPeak("30 MB exports", bigPage, Way::Exports);
    reportPeak("30 MB floor", bigPage, Way::Floor);

    for (const int threads : {1, 2, 4, 8}) {
        for (const Way way : {Way::Floor, Way::Exports}) {
            const std::string name = std::string("Corpus/") + (way == Way::Exports ? "Exports" : "Floor") +
                                     "/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), [way, threads](benchmark::State& state) {
                runCase(state, corpus, way, threads);
            })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
        }
    }
    // The floor with libtidy's XML pass over the XHTML pages, on one thread: what of Exports is libtidy's own.
    benchmark::RegisterBenchmark("Corpus/FloorWithXmlPass/threads:1", [](benchmark::State& state) {
        runCase(state, corpus, Way::FloorWithXmlPass, 1);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    // The added cost of the CSS check inside pages (on by default): the corpus with it off, on one thread, and
    // both in turns page by page.
    benchmark::RegisterBenchmark("Corpus/ExportsWithoutCss/threads:1", [](benchmark::State& state) {
        runCase(state, corpus, Way::ExportsWithoutCss, 1);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("Corpus/CssAddedCost", cssAddedCost)->Unit(benchmark::kMillisecond)->Iterations(2);
    // The engine beside the floor on one thread, page by page in turns.
    benchmark::RegisterBenchmark("Corpus/EngineToFloorInTurns", engineToFloorInTurns)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const Way way : {Way::Floor, Way::Exports}) {
        const std::string name = std::string("Page30MB/") + (way == Way::Exports ? "Exports" : "Floor");
        benchmark::RegisterBenchmark(name.c_str(), [way](benchmark::State& state) {
            runCase(state, bigPage, way, 1);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
