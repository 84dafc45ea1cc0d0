// messagefilters_bench.cpp - the engine's HTML check of the page corpus with the message filters full, beside the
// same check with no filter set, in the same run (the baseline).
//
// Corpus: the engine benchmark's 1,000 pages (bench/htmlcorpus.sh lists them; `make bench` runs it), checked
// through the exports as the editor does: lines in one by one, run, the counts and every message's values read.
// The filtered configuration retypes 1,000 message IDs (every ID the check's table gives, and more that never
// occur) and disables 1,000 message texts that never match, so both runs report the same messages and the
// difference is the cost of the filters alone. The figure to watch is the median of filtered_over_plain (at most
// 1.05).
#include "bench/enginelibrary.h"
#include "core/char16.h"
#include "engine/include/zolengine_abi.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using benchengine::Exports;
const Exports& engine() { return benchengine::engineExports(); }

struct Page {
    std::u16string name;
    std::vector<std::u16string> lines;
};

const std::vector<Page>& corpus() {
    static const std::vector<Page> pages = [] {
        std::vector<Page> out;
        std::ifstream list(ZOL_BENCH_CORPUS_LIST);
        for (std::string path; std::getline(list, path);) {
            std::ifstream file(path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            Page page{utf8ToUtf16(path), {}};
            std::size_t start = 0;
            while (start <= bytes.size()) {
                std::size_t end = bytes.find('\n', start);
                if (end == std::string::npos) end = bytes.size();
                std::size_t cut = end;
                if (cut > start && bytes[cut - 1] == '\r') --cut;
                page.lines.push_back(utf8ToUtf16(std::string_view(bytes).substr(start, cut - start)));
                start = end + 1;
            }
            out.push_back(std::move(page));
        }
        return out;
    }();
    return pages;
}

/// One page through the exports; answers a sum of what was read, so nothing is optimised away.
std::int64_t checkPage(const Exports& e, std::int32_t configuration, const Page& page) {
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML);
    for (const std::u16string& line : page.lines) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
    e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1);
    e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, page.name.c_str());
    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
    const std::int32_t messages = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES);
    std::int64_t sum = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS) +
                       e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_WARNINGS);
    for (std::int32_t i = 1; i <= messages; ++i) {
        sum += e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE, i) +
               e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_ID, i) +
               e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_PROGRAM_FLAG, i);
        benchmark::DoNotOptimize(e.ZOLGetString2W(result, ZOLENGINE_RESULT_MESSAGE_TEXT, i));
    }
    e.ZOLFreeHandle(result, 0);
    e.ZOLFreeHandle(job, 0);
    return sum + messages;
}

/// 1,000 retyped IDs (the table's markup IDs 1001-1113 and accessibility IDs 2001-2131, then IDs that never
/// occur) and 1,000 disabled texts that match no message.
void fillFilters(const Exports& e, std::int32_t configuration) {
    std::int32_t count = 0;
    for (std::int32_t id = 1001; id <= 1113; ++id, ++count) {
        e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE, id, ZOLENGINE_MESSAGE_WARNING);
    }
    for (std::int32_t id = 2001; id <= 2131; ++id, ++count) {
        e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE, id, ZOLENGINE_MESSAGE_COMMENT);
    }
    for (std::int32_t id = 500000; count < 1000; ++id, ++count) {
        e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, id, 0);
    }
    for (std::int32_t i = 0; i < 1000; ++i) {
        const std::u16string text = u"<Element" + utf8ToUtf16(std::to_string(i)) + u"> is not a message of any page";
        e.ZOLSetInteger4W(configuration, ZOLENGINE_OPTION_MESSAGE_TEXT_ENABLED, text.c_str(), 0);
    }
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// The CPU time of this thread to check every page once: on a busy machine it varies far less than the wall time.
double secondsToCheckAll(const Exports& e, std::int32_t configuration, const std::vector<Page>& pages) {
    const double start = threadCpuSeconds();
    for (const Page& page : pages) benchmark::DoNotOptimize(checkPage(e, configuration, page));
    return threadCpuSeconds() - start;
}

/// Each iteration checks the corpus without filters and with them, one right after the other and in turns first,
/// so both see the same load on the machine; the counters give both CPU times and their ratio, whose median over the repetitions is the figure.
void filteredBesidePlain(benchmark::State& state) {
    const std::vector<Page>& pages = corpus();
    if (pages.empty()) {
        state.SkipWithError("no pages: run bench/htmlcorpus.sh (make bench does)");
        return;
    }
    const Exports& e = engine();
    const std::int32_t plain = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    const std::int32_t filtered = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    fillFilters(e, filtered);
    secondsToCheckAll(e, plain, pages);  // warm: pages, library and allocator
    secondsToCheckAll(e, filtered, pages);
    double plainSeconds = 0;
    double filteredSeconds = 0;
    static int round = 0;  // which goes first alternates from one repetition to the next
    for (auto _ : state) {
        if (round++ % 2 == 0) {
            plainSeconds += secondsToCheckAll(e, plain, pages);
            filteredSeconds += secondsToCheckAll(e, filtered, pages);
        } else {
            filteredSeconds += secondsToCheckAll(e, filtered, pages);
            plainSeconds += secondsToCheckAll(e, plain, pages);
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["plain_cpu_ms"] = plainSeconds * 1000 / iterations;
    state.counters["filtered_cpu_ms"] = filteredSeconds * 1000 / iterations;
    state.counters["filtered_over_plain"] = filteredSeconds / plainSeconds;
    state.counters["pages"] = static_cast<double>(pages.size());
    e.ZOLFreeHandle(plain, 0);
    e.ZOLFreeHandle(filtered, 0);
}

}  // namespace

BENCHMARK(filteredBesidePlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(15);

BENCHMARK_MAIN();
