// follow_bench.cpp - how a batch run grows its target list, each beside a plain baseline in the same run.
//
// Following links: a generated local site of fan-out 10 and depth 3 (1,111 pages, each linking its ten children
// and the home page) is validated by a job's main phase that starts from the home page alone and follows every
// link; the floor is libtidy's parse and diagnostics of each page alone. Counters: the ratio to the floor (at most
// 1.3), whether each page was processed once, and with an "onTargetCanAdd" hook the cost of the hook per link.
//
// Expanding a folder: 100,000 files (half pages, a quarter style sheets, a quarter other files) expanded into file
// targets, beside a bare directory_iterator walk with the same extension filter (at most 2x).
#include "app/zolvanehooks.h"
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/batchbenchworld.h"
#include "bench/benchsupport.h"
#include "bench/htmlcorpus.h"
#include "core/char16.h"
#include "core/strstoreexw.h"
#include "document/fileinfoclass.h"
#include "editor/parserclass.h"
#include "engine/include/zolengine_ids.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "script/scripttokenizer.h"
#include "support/kxregistryexw.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef ZOL_BENCH_ENGINE_LIBRARY
#error "ZOL_BENCH_ENGINE_LIBRARY names the engine library the benchmark loads"
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using T = BatchWizTargetClass;

using batchbench::IdleThread;
using batchbench::runBesideMainLoop;
using batchbench::secondsSince;

/// A private folder, the program object (with the built-in file types) and the engine, made once for the run.
class BenchWorld {
public:
    BenchWorld() {
        addDefaultFileTypes(prg->runtimeState->fileTypes.get());
        makeSite();
        makeFolder();
    }
    BenchFolder privateFolder{"zolfollowbench"};  // declared first: removed after everything that uses it
    fs::path folder = privateFolder.path;
    batchbench::BenchProgram program{folder};
    const std::int32_t configuration = program.configuration;
    std::vector<benchcorpus::Page> pages;  ///< the site's pages, for the floor
    std::size_t siteLinks = 0;             ///< links on all pages of the site
    fs::path bigFolder;
    static constexpr int kFiles = 100000;

private:
    /// The linked site as files, and its pages for the floor.
    void makeSite() {
        const fs::path site = folder / "site";
        fs::create_directories(site);
        batchbench::makeLinkedSite([&](const std::string& name, std::string body, int links) {
            const fs::path file = site / (name + ".html");
            std::ofstream(file, std::ios::binary) << body;
            pages.push_back(benchcorpus::pageFromText(utf8ToUtf16(file.string()), body));
            siteLinks += static_cast<std::size_t>(links);
        });
    }
    void makeFolder() {
        bigFolder = folder / "big";
        fs::create_directories(bigFolder);
        static const char* const kExtensions[] = {".html", ".css", ".html", ".txt"};
        for (int i = 0; i < kFiles; ++i) {
            std::ofstream(bigFolder / joinText({"f", std::to_string(i), kExtensions[i % 4]}));
        }
    }
};

BenchWorld& world() {
    static BenchWorld w;
    return w;
}

void loadHook(BatchWizardJobClass& job) {
    job.interpreter.program = std::make_unique<KXProgramStore>();
    StrStoreExW source;
    source.setString(u"function onTargetCanAdd() { $otca_add = 1; }");
    tokenize(*job.interpreter.program, source, /*withFunctionList=*/true);
    job.functionsLoaded = 1;
}

/// The main phase from the home page alone, following every link; false when a page was not processed once.
bool followSite(BenchWorld& w, bool withHook, double& seconds) {
    BenchHost host;
    batchwizclass settings;
    settings.optionFlags &= ~(0x20u | 0x200u);  // no link checking, normal verbosity
    IdleThread control;
    auto job = std::make_unique<BatchWizardJobClass>(host, &settings);
    job->controlThread = &control;
    job->editorConfigHandle = w.configuration;
    job->jobType = BatchWizardJobClass::kToolValidate;
    job->maxTargets = 100000;
    if (withHook) loadHook(*job);
    auto start = std::make_unique<T>(job.get());
    start->text.setString(w.pages.front().name.c_str());
    start->flags = T::kFile | T::kProcess | T::kFollowLinks;
    job->tempTargets->addPointer(start.release());
    const Clock::time_point began = Clock::now();
    runBesideMainLoop([&] { job->jobMainProcessing(); });
    seconds = secondsSince(began);
    return job->documentsProcessed.load() == static_cast<std::int32_t>(w.pages.size()) &&
           job->tempTargets->inarray == w.pages.size();
}

void BM_FollowSiteBesideFloor(benchmark::State& state) {
    BenchWorld& w = world();
    tidySetLanguage("en");
    double floorTotal = 0, mainTotal = 0, hookTotal = 0;
    bool once = true;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::int64_t messages = 0;
        for (const benchcorpus::Page& page : w.pages) messages += benchcorpus::parseAndDiagnose(page);
        benchmark::DoNotOptimize(messages);
        floorTotal += secondsSince(start);
        double seconds = 0;
        once = followSite(w, /*withHook=*/false, seconds) && once;
        mainTotal += seconds;
        once = followSite(w, /*withHook=*/true, seconds) && once;
        hookTotal += seconds;
    }
    if (!once) state.SkipWithError("a page was not processed exactly once");
    const double n = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(w.pages.size());
    state.counters["floor_s"] = floorTotal / n;
    state.counters["follow_s"] = mainTotal / n;
    state.counters["ratio_to_floor"] = mainTotal / floorTotal;
    state.counters["hook_follow_s"] = hookTotal / n;
    state.counters["hook_us_per_link"] = (hookTotal - mainTotal) / n / static_cast<double>(w.siteLinks) * 1e6;
}

bool isPageOrStyleSheet(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".html" || extension == ".css";
}

void BM_ExpandFolderBesideWalk(benchmark::State& state) {
    BenchWorld& w = world();
    double walkTotal = 0, expandTotal = 0;
    std::uint32_t added = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        std::size_t kept = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(w.bigFolder)) {
            if (!entry.is_directory() && isPageOrStyleSheet(entry.path())) ++kept;
        }
        benchmark::DoNotOptimize(kept);
        walkTotal += secondsSince(start);

        BenchHost host;
        batchwizclass settings;
        settings.optionFlags &= ~0x200u;
        IdleThread control;
        auto job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &control;
        job->maxTargets = 200000;
        auto target = std::make_unique<T>(job.get());
        target->text.setString(utf8ToUtf16(w.bigFolder.string()).c_str());
        target->flags = T::kFolder | T::kProcess;
        job->tempTargets->addPointer(target.release());
        start = Clock::now();
        job->expandFolderTargets();
        expandTotal += secondsSince(start);
        added = job->tempTargets->inarray - 1;
        if (added != kept) state.SkipWithError("the expansion and the walk disagree");
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["files_added"] = added;
    state.counters["walk_s"] = walkTotal / n;
    state.counters["expand_s"] = expandTotal / n;
    state.counters["ratio_to_walk"] = expandTotal / walkTotal;
}

}  // namespace

BENCHMARK(BM_FollowSiteBesideFloor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandFolderBesideWalk)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
