// tools_bench.cpp - the engine's processing tools on the generated 30 MB page, each beside its floor in the same
// run.
//
// Pretty Print and Fix (kind 13) through the exports, as the editor runs it (lines in, run, lines read back),
// beside bare libtidy parse, clean and save of the same page with the same options. The quick tools (kinds 1, 2,
// 3 and 11) on the page's text beside one plain scan-and-copy of that text, at a quarter of the page and the
// whole page (time per byte stays flat when the tool is linear); the same tools through the exports for scale.
//
// Peak memory: before the timings, one child process per case resets its peak resident size
// (/proc/self/clear_refs), does the work once and reports its peak; the figures print before the table.
#include "bench/benchsupport.h"
#include "bench/enginelibrary.h"
#include "core/char16.h"
#include "engine/include/zolengine_abi.h"
#include "engine/texttools.h"

#include <benchmark/benchmark.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using benchengine::Exports;
using benchengine::engineExports;

// The options of the profile and of the floor: libtidy's defaults, no generator mark, output even with errors
// (so both always write the whole page).
constexpr const char* kOptions[][2] = {{"tidy-mark", "no"}, {"force-output", "yes"}};

struct Page {
    std::vector<std::u16string> lines;  // as the editor holds the document
    std::string utf8;                   // the lines joined by LF, for libtidy
    std::u16string text;                // the lines joined by LF, for the quick tools
};

const Page& page() {
    static const Page p = [] {
        Page out;
        out.utf8 = bigBenchPageText();
        if (!out.utf8.empty() && out.utf8.back() != '\n') out.utf8.push_back('\n');
        out.text = utf8ToUtf16(out.utf8);
        std::size_t start = 0;
        for (std::size_t lf; (lf = out.text.find(u'\n', start)) != std::u16string::npos; start = lf + 1) {
            out.lines.push_back(out.text.substr(start, lf - start));
        }
        return out;
    }();
    return p;
}

/// A configuration whose current profile has kOptions, in a profile file of the bench's own folder.
std::int32_t benchConfiguration(const BenchFolder& folder) {
    const Exports& e = engineExports();
    const std::string path = (folder.path / "profiles.txt").string();
    std::ofstream file(path);
    file << "[Bench]\n";
    for (const auto& [name, value] : kOptions) file << name << ": " << value << "\n";
    file.close();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    e.ZOLSetStringW(configuration, 7080, utf8ToUtf16(path).c_str());
    e.ZOLSetStringW(configuration, 7092, u"Bench");
    return configuration;
}

/// One tool run through the exports as the editor does it; answers the number of lines read back.
std::int64_t toolThroughExports(std::int32_t configuration, std::int32_t kind, const Page& p) {
    const Exports& e = engineExports();
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(job, 5001, kind);
    e.ZOLSetInteger(job, 5003, 0);
    for (const std::u16string& line : p.lines) e.ZOLSetStringW(job, 8002, line.c_str());
    e.ZOLSetFlag(job, 2000, 0x2000, 1);
    e.ZOLSetStringW(job, 8000, u"/tmp/big.htm");
    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
    e.ZOLFreeHandle(job, 0);
    const std::int32_t count = e.ZOLGetIntegerEZ(result, 6002);
    for (std::int32_t i = 0; i < count; ++i) benchmark::DoNotOptimize(e.ZOLGetString2W(result, 12000, i));
    e.ZOLFreeHandle(result, 0);
    return count;
}

/// Bare libtidy: parse, clean and save of the text with kOptions; answers the bytes written.
std::size_t bareTidy(const std::string& text) {
    TidyDoc doc = tidyCreate();
    for (const auto& [name, value] : kOptions) tidyOptParseValue(doc, name, value);
    tidyOptParseValue(doc, "quiet", "yes");
    tidyOptParseValue(doc, "show-warnings", "no");
    tidySetCharEncoding(doc, "utf8");
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    tidyParseString(doc, text.c_str());
    tidyCleanAndRepair(doc);
    TidyBuffer output;
    tidyBufInit(&output);
    tidySaveBuffer(doc, &output);
    const std::size_t written = output.size;
    tidyBufFree(&output);
    tidyBufFree(&errors);
    tidyRelease(doc);
    return written;
}

/// The floor of the quick tools: one pass over the text that copies every unit and looks at each for a "<".
std::size_t scanAndCopy(std::u16string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t brackets = 0;
    for (const char16_t c : text) {
        brackets += c == u'<';
        out.push_back(c);
    }
    return brackets;
}

/// A quick tool on text, straight from the engine's code.
void quickTool(std::int32_t kind, std::u16string_view text, std::u16string& out) {
    std::int32_t count = 0;
    switch (kind) {
    case 1: engine::changeTagCase(text, false, out); break;
    case 2: engine::changeTagCase(text, true, out); break;
    case 3: engine::extractText(text, out); break;
    case 11: engine::quoteAttributeValues(text, out, count); break;
    default: break;
    }
}

/// Runs work once in a child process and prints the resident size before it and the peak during it.
template <class Work>
void reportPeak(const char* label, Work work) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const Page& p = page();
        tidySetLanguage("en");
        BenchFolder folder("zoltoolsbench");
        const std::int32_t configuration = benchConfiguration(folder);
        const long before = statusKilobytes("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        work(p, configuration);
        const long peak = statusKilobytes("VmHWM:");
        std::printf("peak memory %-22s page %5.1f MB, resident before %7.1f MB, peak %7.1f MB, growth %7.1f MB\n",
                    label, p.utf8.size() / 1048576.0, before / 1024.0, peak / 1024.0, (peak - before) / 1024.0);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    reportPeak("PrettyPrint/Exports", [](const Page& p, std::int32_t c) { toolThroughExports(c, 13, p); });
    reportPeak("PrettyPrint/BareTidy", [](const Page& p, std::int32_t) { bareTidy(p.utf8); });

    static BenchFolder folder("zoltoolsbench");
    benchmark::RegisterBenchmark("PrettyPrint30MB/BareTidy", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(bareTidy(page().utf8));
        state.SetBytesProcessed(static_cast<std::int64_t>(page().utf8.size()) * state.iterations());
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    benchmark::RegisterBenchmark("PrettyPrint30MB/Exports", [](benchmark::State& state) {
        const std::int32_t configuration = benchConfiguration(folder);
        for (auto _ : state) benchmark::DoNotOptimize(toolThroughExports(configuration, 13, page()));
        state.SetBytesProcessed(static_cast<std::int64_t>(page().utf8.size()) * state.iterations());
        engineExports().ZOLFreeHandle(configuration, 0);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

    // Quarter page and whole page: the bytes per second stay the same for a linear tool.
    for (const int quarters : {1, 4}) {
        const std::string size = quarters == 4 ? "30MB" : "7.5MB";
        benchmark::RegisterBenchmark(("ScanAndCopy/" + size).c_str(), [quarters](benchmark::State& state) {
            const std::u16string_view text = std::u16string_view(page().text).substr(0, page().text.size() * quarters / 4);
            std::u16string out;
            for (auto _ : state) benchmark::DoNotOptimize(scanAndCopy(text, out));
            state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * 2) * state.iterations());
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
        for (const std::int32_t kind : {1, 2, 3, 11}) {
            const std::string name = "QuickTool" + std::to_string(kind) + "/" + size;
            benchmark::RegisterBenchmark(name.c_str(), [kind, quarters](benchmark::State& state) {
                const std::u16string_view text =
                    std::u16string_view(page().text).substr(0, page().text.size() * quarters / 4);
                std::u16string out;
                for (auto _ : state) {
                    quickTool(kind, text, out);
                    benchmark::DoNotOptimize(out.data());
                }
                state.SetBytesProcessed(static_cast<std::int64_t>(text.size() * 2) * state.iterations());
            })->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
        }
    }
    for (const std::int32_t kind : {1, 11}) {
        const std::string name = "QuickTool" + std::to_string(kind) + "/30MB/Exports";
        benchmark::RegisterBenchmark(name.c_str(), [kind](benchmark::State& state) {
            const std::int32_t configuration = benchConfiguration(folder);
            for (auto _ : state) benchmark::DoNotOptimize(toolThroughExports(configuration, kind, page()));
            engineExports().ZOLFreeHandle(configuration, 0);
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
