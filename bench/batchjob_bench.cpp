// batchjob_bench.cpp - the batch job's progress log and hook calls with a headless window.
//
// Progress: 1,000,000 lines through addProgressLine, handed over every 30 lines to a host that takes them as the
// window does (the lines' texts are not copied again), beside the plainest log: appending the same lines to a
// vector of strings under one mutex, handed over (emptied) every 30 lines as well. Hooks: onTargetCanAdd, whose call sets two variables and reads one, on a
// script that sets the answer, beside the bare host-to-script call of the same function through the interpreter.
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "core/strstoreexw.h"
#include "document/fileinfoclass.h"
#include "program/batchwizclass.h"
#include "script/scripttokenizer.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 1000000;

class CountingBenchHost : public BenchHost {
public:
    std::int64_t taken = 0;
    void ShowJobProgress(BatchWizardJobClass&, ProgressHandOver& progress) override { taken += progress.lineCount; }
};

class IdleThread : public ZolThread {
protected:
    void Execute() override {}
};

const char16_t* lineText(int i) {
    static const char16_t* const kTexts[] = {u"Processing file:///home/user/site/index.htm...",
                                             u"Validated 12 of 40 targets; 3 errors, 1 warning.",
                                             u"Following 17 links of http://example.test/a/b.htm"};
    return kTexts[i % 3];
}

void BM_ProgressLog(benchmark::State& state) {
    batchwizclass settings;
    CountingBenchHost host;
    IdleThread control;
    for (auto _ : state) {
        BatchWizardJobClass job(host, &settings);
        job.controlThread = &control;
        for (int i = 0; i < kLines; ++i) job.addProgressLine(1, lineText(i), 1);
        benchmark::DoNotOptimize(host.taken);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ProgressLog)->Unit(benchmark::kMillisecond);

void BM_ProgressBaselineVector(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex lock;
        std::vector<std::u16string> lines;
        std::int64_t taken = 0;
        for (int i = 0; i < kLines; ++i) {
            std::lock_guard guard(lock);
            lines.emplace_back(lineText(i));
            if (lines.size() == 30) {
                taken += static_cast<std::int64_t>(lines.size());
                lines.clear();
            }
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ProgressBaselineVector)->Unit(benchmark::kMillisecond);

constexpr char16_t kHookScript[] = u"function onTargetCanAdd() { $otca_add = 1; }";

void loadHook(BatchWizardJobClass& job) {
    job.interpreter.program = std::make_unique<KXProgramStore>();
    StrStoreExW source;
    source.setString(kHookScript);
    tokenize(*job.interpreter.program, source, /*withFunctionList=*/true);
    job.functionsLoaded = 1;
}

void BM_HookCall(benchmark::State& state) {
    batchwizclass settings;
    CountingBenchHost host;
    BatchWizardJobClass job(host, &settings);
    loadHook(job);
    std::int64_t added = 0;
    for (auto _ : state) added += job.hookTargetCanAdd(u"http://example.test/page.htm", true);
    benchmark::DoNotOptimize(added);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookCall)->Iterations(100000);

void BM_HookBaselineInterpreterCall(benchmark::State& state) {
    batchwizclass settings;
    CountingBenchHost host;
    BatchWizardJobClass job(host, &settings);
    loadHook(job);
    VariableStore result;
    ErrorStoreW errors;
    const StrStoreW name(u"onTargetCanAdd");
    const std::int32_t index = job.interpreter.program->findFunction(name, 0);
    for (auto _ : state) job.interpreter.callUserFunction(result, errors, name, index, 0x03);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookBaselineInterpreterCall)->Iterations(100000);

}  // namespace
