// windowlayout_bench.cpp - the main window following its settings with 100 open documents: updateMenus with every
// request bit beside the same number of plain QAction::setEnabled and setChecked calls as the window has actions
// (two each), in the same run; and applySettings(0), the pass every view toggle makes.
//
// Warm: the window, its documents and its views exist before timing; the ratio counter is updateMenus' time over
// the plain pass's.
#include "bench/benchwindow.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kDocuments = 100;
BenchWindow* theWindow = nullptr;

std::vector<QAction*> windowActions() {
    const QList<QAction*> actions = theWindow->form->findChildren<QAction*>();
    std::vector<QAction*> list(actions.begin(), actions.end());
    // Checkable, as the toggles updateMenus sets are.
    for (QAction* action : list) action->setCheckable(true);
    return list;
}

/// The plain pass: every action of the window enabled and checked, then back.
double plainPassSeconds(const std::vector<QAction*>& actions, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round)
        for (QAction* action : actions) {
            action->setEnabled((round & 1) != 0);
            action->setChecked((round & 1) == 0);
        }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_UpdateMenusAllBits(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    double menusSeconds = 0;
    long runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(form.updateMenus(0xFFFFFFFF));
        menusSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    const std::vector<QAction*> actions = windowActions();
    const double plain = plainPassSeconds(actions, 200);
    state.counters["actions"] = static_cast<double>(actions.size());
    state.counters["plain pass us"] = plain * 1e6;
    state.counters["ratio to plain"] = (menusSeconds / static_cast<double>(runs)) / plain;
}
BENCHMARK(BM_UpdateMenusAllBits)->Unit(benchmark::kMicrosecond);

void BM_PlainActionPass(benchmark::State& state) {
    const std::vector<QAction*> actions = windowActions();
    int round = 0;
    for (auto _ : state) {
        for (QAction* action : actions) {
            action->setEnabled((round & 1) != 0);
            action->setChecked((round & 1) == 0);
        }
        ++round;
    }
    state.counters["actions"] = static_cast<double>(actions.size());
}
BENCHMARK(BM_PlainActionPass)->Unit(benchmark::kMicrosecond);

void BM_ApplySettings0(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    for (auto _ : state) form.applySettings(0);
}
BENCHMARK(BM_ApplySettings0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("windowlayout", ZOL_BENCH_ENGINE_LIBRARY);
    for (int i = 1; i < kDocuments; ++i) {
        AddNewFileTabParmClass request;
        if (window->form->AddNewFileTab(request) != 0) return 1;
    }
    window->form->resize(1200, 800);
    window->form->show();
    prg->runtimeState->startupFinished = 1;
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
