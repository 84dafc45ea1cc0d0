// messagenavigation_bench.cpp - Next Message (Alt+Down) through the 10,000 messages of the Main list, each step
// selecting the next row, jumping to its message (the caret, its marker, the line flash, the message pane),
// scrolling, and the window's events processed as between two key presses: the
// time of the first 1,000 steps beside the last 1,000, which must stay within 1.2 times (a step costs the same
// wherever it starts). The plain baseline is the list's own selection walking the same rows.
//
// The result comes from the engine's test build (ZOLTestScriptedResult), which the window loads as its engine.
#include "bench/benchwindow.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/zoltimer.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace {

using ScriptFunction = std::int32_t (*)(const char16_t*);
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 10000;
constexpr int kPart = 1000;

std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

struct Window : BenchWindow {
    Window() : BenchWindow("zolnavigationbench", ZOL_BENCH_SCRIPTED_ENGINE) {
        const auto script = reinterpret_cast<ScriptFunction>(dlsym(library, "ZOLTestScriptedResult"));
        if (!script) {
            std::fprintf(stderr, "cannot find the scripted results\n");
            std::exit(1);
        }
        prg->runtimeState->startupFinished = 1;
        std::u16string text;
        std::u16string results;
        for (int i = 0; i < kMessages; ++i) {
            text += u"<p>Line " + decimal(i) + u" with <b>some text</b>\n";
            results += u"message\t" + decimal(1 + i % 4) + u"\t" + decimal(1 + i) + u"\t4\t3\t0\t" +
                       decimal(100 + i % 50) + u"\t0\t0\t1\t\t-\tElement \"p\" is not closed before line " +
                       decimal(i + 2) + u".\n";
        }
        document->editDocument->setText(text);
        form->ui->ActiveEditView = form->ui->LMDEdit1;
        form->ui->LMDEdit1->setEditDocument(document->editDocument);
        document->setResultHandle(script(results.c_str()), 0);
        document->updateResultsWindow(0);
        // Shown, so that the views paint: a line flash starts its timer on its first paint.
        form->resize(1000, 700);
        form->show();
        QCoreApplication::processEvents();
        if (form->ui->ResultsListView->count() != kMessages) {
            std::fprintf(stderr, "the Main list holds %d messages\n", form->ui->ResultsListView->count());
            std::exit(1);
        }
    }
};

Window* theWindow = nullptr;

/// Walks the whole list from its first row with step; returns the seconds of the first and the last kPart steps.
template <class Step>
std::pair<double, double> walk(ReportListView& list, Step step) {
    list.setSelectedIndex(-1);
    double first = 0;
    double last = 0;
    for (int part = 0; part < kMessages / kPart; ++part) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < kPart; ++i) {
            step();
            // As between two key presses: the views paint, and the line flashes start and end their timers.
            QCoreApplication::processEvents();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (part == 0) first = seconds;
        if (part == kMessages / kPart - 1) last = seconds;
    }
    return {first, last};
}

void report(benchmark::State& state, double first, double last, int selected) {
    state.counters["first 1000 ms"] = first * 1000;
    state.counters["last 1000 ms"] = last * 1000;
    state.counters["last/first"] = first > 0 ? last / first : 0;
    if (selected != kMessages - 1) state.SkipWithError("the walk did not end on the last message");
}

void BM_AltDownThroughTheMainList(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    ReportListView& list = *form.ui->ResultsListView;
    std::pair<double, double> parts;
    for (auto _ : state) parts = walk(list, [&form] { form.ViewNextMessageClick(nullptr); });
    report(state, parts.first, parts.second, list.selectedIndex());
}
BENCHMARK(BM_AltDownThroughTheMainList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_ListSelectionAlone(benchmark::State& state) {
    ReportListView& list = *theWindow->form->ui->ResultsListView;
    // The selection alone: the window's jump is not connected while the baseline runs.
    const QSignalBlocker quiet(&list);
    std::pair<double, double> parts;
    for (auto _ : state)
        parts = walk(list, [&list] {
            const int row = list.selectedIndex() + 1;
            list.setSelectedIndex(row);
            list.scrollTo(list.model()->index(row, 0), QAbstractItemView::EnsureVisible);
        });
    report(state, parts.first, parts.second, list.selectedIndex());
}
BENCHMARK(BM_ListSelectionAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<Window>();
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
