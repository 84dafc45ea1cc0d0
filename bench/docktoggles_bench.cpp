// docktoggles_bench.cpp - every panel and toolbar of the main window toggled off and on 1,000 times through its
// View item (the setting flipped, then applied to the window), beside the plainest way in the same run: each of the
// same widgets hidden and shown with setVisible as often. Also counts the window's widgets before and after, which
// must not grow, and the process's resident memory beside the plain pass's.
//
// Time is the main thread's CPU time (the machine is shared); "ms per toggle" is one item's one step.
#include "bench/benchwindow.h"

#include "platform/ui/dockpanels.h"
#include "program/interfaceclass.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include <fstream>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

constexpr int kRounds = 1000;
BenchWindow* theWindow = nullptr;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/// Resident memory in kilobytes.
long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<QAction*> toggleItems() {
    const TZOLQEFormUi& ui = *theWindow->form->ui;
    return {ui.ViewMessage, ui.ViewStructure, ui.ViewOpenDocuments, ui.ViewShell1, ui.ViewShell2,
            ui.ViewToolbarsMain, ui.ViewToolbarsFile, ui.ViewToolbarsEditor};
}

std::vector<QWidget*> toggledWidgets() {
    const TZOLQEFormUi& ui = *theWindow->form->ui;
    return {ui.MessagePanelSPX, ui.StructureDockablePanelSPX, ui.OpenDockablePanelSPX, ui.Shell1DockablePanelSPX,
            ui.Shell2DockablePanelSPX, ui.MainToolbarSPX, ui.FileToolbarSPX, ui.EditorToolbarSPX};
}

/// The plain pass: each widget hidden and shown kRounds times; seconds of thread time per step, and the growth
/// of the resident memory in kilobytes through memoryGrowth.
double plainSecondsPerStep(long& memoryGrowth) {
    const std::vector<QWidget*> widgets = toggledWidgets();
    QApplication::processEvents();
    const long memoryBefore = residentKb();
    const double start = threadSeconds();
    for (int round = 0; round < kRounds; ++round)
        for (QWidget* widget : widgets) {
            widget->setVisible(false);
            widget->setVisible(true);
        }
    QApplication::processEvents();
    const double seconds = threadSeconds() - start;
    memoryGrowth = residentKb() - memoryBefore;
    return seconds / (2.0 * kRounds * static_cast<double>(widgets.size()));
}

void BM_ToggleEveryPanelAndToolbar(benchmark::State& state) {
    const std::vector<QAction*> items = toggleItems();
    for (QAction* item : items)
        if (!item) state.SkipWithError("an item is missing");
    double seconds = 0;
    long widgetsBefore = 0, widgetsAfter = 0, memoryBefore = 0, memoryAfter = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        widgetsBefore = QApplication::allWidgets().size();
        memoryBefore = residentKb();
        const double start = threadSeconds();
        for (int round = 0; round < kRounds; ++round)
            for (QAction* item : items) {
                item->trigger();
                item->trigger();
            }
        QApplication::processEvents();
        seconds = threadSeconds() - start;
        widgetsAfter = QApplication::allWidgets().size();
        memoryAfter = residentKb();
    }
    const double perToggle = seconds / (2.0 * kRounds * static_cast<double>(items.size()));
    long plainMemoryGrowth = 0;
    const double plain = plainSecondsPerStep(plainMemoryGrowth);
    state.counters["ms per toggle"] = perToggle * 1e3;
    state.counters["plain ms per step"] = plain * 1e3;
    state.counters["ratio to plain"] = perToggle / plain;
    state.counters["widget growth"] = static_cast<double>(widgetsAfter - widgetsBefore);
    // Qt's own hide and show let the resident memory creep by some KB per step; the plain pass shows how much.
    state.counters["rss growth KB"] = static_cast<double>(memoryAfter - memoryBefore);
    state.counters["plain rss growth KB"] = static_cast<double>(plainMemoryGrowth);
}
BENCHMARK(BM_ToggleEveryPanelAndToolbar)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("docktoggles", ZOL_BENCH_ENGINE_LIBRARY);
    window->form->resize(1200, 800);
    window->form->show();
    prg->runtimeState->startupFinished = 1;
    // Beginner mode would keep the Message Window from closing.
    prg->interfaceSettings->Flags3 &= ~interfaceclass::kFlags3BeginnerMode;
    theWindow = window.get();
    // One round before timing: the first show of each panel builds its contents.
    for (QAction* item : toggleItems()) {
        item->trigger();
        item->trigger();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
