// batchbegin_bench.cpp - the job's temporary list and target admission.
//
// Lists: copyTargets (the copies a run works on) and updateArrayFromArray (the results carried back) over 100,000
// and 200,000 targets; per-target time should stay flat. updateArrayFromArray runs warm (the targets' counts were
// just written, so 100,000 targets' lines may still be in the cache where 200,000 no longer fit) and cold (the
// caches flushed first, as after a run): compare the cold figures for how the time grows. Admission: canAddTarget
// with 1,000 exclude patterns over 100,000 names that match none (every pattern is tried), beside fnmatch with the
// same patterns in a plain loop.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "core/char16.h"
#include "program/batchwizclass.h"

#include <benchmark/benchmark.h>

#include <fnmatch.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::u16string fileName(int i) { return u"/home/user/site/dir" + utf8ToUtf16(std::to_string(i % 97)) + u"/page" +
                                        utf8ToUtf16(std::to_string(i)) + u".html"; }

/// A window list of n file targets to process, in list order, made once per size.
BatchTargetList& windowList(int n) {
    static std::map<int, std::unique_ptr<BatchTargetList>> lists;
    auto& list = lists[n];
    if (!list) {
        list = std::make_unique<BatchTargetList>();
        for (int i = 0; i < n; ++i) {
            auto target = std::make_unique<BatchWizTargetClass>();
            target->text.setString(fileName(i).c_str());
            target->flags = BatchWizTargetClass::kFile | BatchWizTargetClass::kProcess;
            insertTarget(nullptr, *list, std::move(target));
        }
    }
    return *list;
}

void BM_CopyTargets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BatchTargetList& window = windowList(n);
    BenchHost host;
    batchwizclass settings;
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<BatchWizardJobClass>(host, &settings);
        state.ResumeTiming();
        copyTargets(job.get(), &window);
        benchmark::DoNotOptimize(job->tempTargets->inarray);
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CopyTargets)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

/// Writes a block larger than the last-level cache, so what was touched before is no longer in any cache.
void flushCaches() {
    static std::vector<char> block(std::size_t{1} << 30, 1);
    for (std::size_t k = 0; k < block.size(); k += 64) block[k] = static_cast<char>(block[k] + 1);
    benchmark::DoNotOptimize(block.data());
}

/// range(1) 1: the caches flushed before each call.
void BM_UpdateArrayFromArray(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BatchTargetList& window = windowList(n);
    BenchHost host;
    batchwizclass settings;
    settings.optionFlags &= ~0x200u;
    BatchWizardJobClass job(host, &settings);
    copyTargets(&job, &window);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint32_t i = 0; i < job.tempTargets->inarray; ++i) (*job.tempTargets)[i]->errors = 1;
        if (state.range(1)) flushCaches();
        state.ResumeTiming();
        updateArrayFromArray(&job, job.tempTargets.get(), &window);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UpdateArrayFromArray)
    ->Args({100000, 0})
    ->Args({200000, 0})
    ->Args({100000, 1})
    ->Args({200000, 1})
    ->Unit(benchmark::kMillisecond);

constexpr int kPatterns = 1000;
constexpr int kNames = 100000;

/// Patterns of the three simple forms: "*end", "start*" and a bare part that may occur anywhere.
std::u16string pattern(int i) {
    const std::u16string number = utf8ToUtf16(std::to_string(i));
    switch (i % 3) {
    case 0: return u"*.bak" + number;
    case 1: return u"/tmp/cache" + number + u"*";
    default: return u"private" + number;
    }
}

void BM_CanAddTarget(benchmark::State& state) {
    BenchHost host;
    batchwizclass settings;
    BatchWizardJobClass job(host, &settings);
    std::u16string list;
    for (int i = 0; i < kPatterns; ++i) list += pattern(i) + u";";
    job.setStringList(1, list.c_str());
    std::vector<std::u16string> names;
    for (int i = 0; i < kNames; ++i) names.push_back(fileName(i));
    for (auto _ : state)
        for (const auto& name : names) benchmark::DoNotOptimize(job.canAddTarget(name));
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_CanAddTarget)->Unit(benchmark::kMillisecond);

void BM_FnmatchBaseline(benchmark::State& state) {
    std::vector<std::string> patterns;
    for (int i = 0; i < kPatterns; ++i) {
        std::string p = utf16ToUtf8(pattern(i));
        if (p.front() != '*' && p.back() != '*') p = "*" + p + "*";  // a bare part occurs anywhere
        patterns.push_back(p);
    }
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) names.push_back(utf16ToUtf8(fileName(i)));
    for (auto _ : state) {
        for (const auto& name : names) {
            bool excluded = false;
            for (const auto& p : patterns)
                if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
                    excluded = true;
                    break;
                }
            benchmark::DoNotOptimize(excluded);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FnmatchBaseline)->Unit(benchmark::kMillisecond);

}
