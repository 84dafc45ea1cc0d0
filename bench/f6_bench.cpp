// f6_bench.cpp - the validate command (F6) on the generated 30 MB page, the first time and again on the checked
// page (the previous results dropped), from the command to a filled results window (the check with the document's text handed to the engine, the messages imported with their markers and
// line colours, the Main list filled and sorted, the first error shown, the counts in the status bar), beside the
// engine's check of the same page alone in the same run: a job, the page's lines in, the run, the handles freed.
//
// The same on minified pages of 1 MB and 4 MB on one line (every message and marker on line 1): F6 on the
// unchecked page and a re-check of the checked one, each with the worst lateness of a 10 ms timer on the main
// thread while the step ran (how long the window could not answer a key), beside the engine's check of the same
// page alone. The re-check repeats, so a cost that comes and goes from one check to the next shows in its spread.
//
// The window is shown (on the offscreen platform), so its views lay their lines out and paint as on a screen; the
// one-line steps end when the document view has painted the checked page.
//
// Warm: the window, the document and its text exist before timing, and the page's lines for the engine alone are
// decoded before timing. Dialogs (the once-per-run notice about too many message markers) are answered by a
// reply script instead of waiting for a user.
#include "bench/benchwindow.h"
#include "bench/paintwait.h"
#include "core/char16.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/reportlistview.h"
#include "program/prgclass.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

BenchWindow* theWindow = nullptr;
std::vector<std::u16string>* thePageLines = nullptr;

/// The engine's own check of lines named name, as the editor's F6 asks for it, each iteration; the last check's
/// message count goes to the counters.
void checkThroughTheEngineAlone(benchmark::State& state, const std::vector<std::u16string>& lines,
                                const char16_t* name) {
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t configuration = heldConfigurationHandle();
    std::int64_t messages = 0;
    for (auto _ : state) {
        const std::int32_t job = e.ZOLGetNewHandle(2);
        e.ZOLSetInteger(job, 5001, 6);
        e.ZOLSetFlag(job, 2000, 0x4000, 1);
        e.ZOLSetFlag(job, 2000, 0x8000, 1);
        for (const std::u16string& line : lines) e.ZOLSetStringW(job, 8002, line.c_str());
        e.ZOLSetFlag(job, 2000, 0x2000, 1);
        e.ZOLSetStringW(job, 8000, name);
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        messages = e.ZOLGetIntegerEZ(result, 6003);
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(job, 0);
    }
    state.counters["messages"] = static_cast<double>(messages);
}

void BM_EngineCheckAlone(benchmark::State& state) { checkThroughTheEngineAlone(state, *thePageLines, u"big.htm"); }
BENCHMARK(BM_EngineCheckAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

void BM_F6(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;  // the marker notice is answered, not waited for
    for (auto _ : state) window.form->ToolsValidateClick();
    state.counters["messages"] = static_cast<double>(window.document->messages.inarray);
    state.counters["listed"] = window.form->ui->ResultsListView->count();
    if (!window.document->isChecked() || window.form->ui->ResultsListView->count() == 0)
        state.SkipWithError("the check did not fill the results window");
}
BENCHMARK(BM_F6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

/// F6 again on the checked page: the previous check's messages, markers and rows are dropped first.
void BM_F6Again(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    if (!window.document->isChecked()) window.form->ToolsValidateClick();
    const std::uint32_t before = window.document->messages.inarray;
    for (auto _ : state) window.form->ToolsValidateClick();
    state.counters["messages"] = static_cast<double>(window.document->messages.inarray);
    if (before == 0 || window.document->messages.inarray != before ||
        window.form->ui->ResultsListView->count() == 0)
        state.SkipWithError("the second check did not fill the results window as the first");
}
BENCHMARK(BM_F6Again)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// ---- one-line pages ----

struct OneLinePage {
    std::u16string text;
    std::vector<std::u16string> lines;  // one
};
OneLinePage* theOneLinePages = nullptr;  // 1 MB and 4 MB

OneLinePage& oneLinePageOf(const benchmark::State& state) { return theOneLinePages[state.range(0) == 4 ? 1 : 0]; }

/// The worst lateness of a 10 ms timer on the main thread while it lives: how long past its time a tick came.
/// The timer ticks only when the main thread's events run, so this is the longest stretch the window could not
/// answer a key (less 10 ms).
class MainThreadLateness {
public:
    MainThreadLateness() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worstMs_ = std::max(worstMs_, since_.restart() - kIntervalMs);
        });
        since_.start();
        timer_.start();
    }
    /// The worst lateness so far, the stretch since the last tick included.
    qint64 worstMs() const { return std::max(worstMs_, since_.elapsed() - kIntervalMs); }

private:
    static constexpr qint64 kIntervalMs = 10;
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worstMs_ = 0;
};

void BM_OneLineEngineAlone(benchmark::State& state) {
    checkThroughTheEngineAlone(state, oneLinePageOf(state).lines, u"rows.htm");
}

/// One F6 on the one-line page, timed with the main thread's worst lateness; again: the page is checked already.
void oneLineCheck(benchmark::State& state, bool again) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    const OneLinePage& page = oneLinePageOf(state);
    if (window.document->editDocument->charCount() != static_cast<std::int32_t>(page.text.size())) {
        window.document->clearResults(fileinfoclass::kClearDropResult | fileinfoclass::kClearRefreshWindow);
        window.document->editDocument->setText(page.text);
        window.document->editDocument->clearUndo();
    }
    double worstMs = 0;
    double stepMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (again && !window.document->isChecked()) window.form->ToolsValidateClick();
        if (!again && window.document->isChecked())
            window.document->clearResults(fileinfoclass::kClearDropResult | fileinfoclass::kClearRefreshWindow);
        // What the setting up left to the event loop (the views laying the line out again after its colours
        // went) is done before the clock starts.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const MainThreadLateness lateness;
        const PaintCounter counter(*window.form->ui->LMDEdit1->viewport());
        window.form->ToolsValidateClick();
        window.form->ui->LMDEdit1->viewport()->update();
        runUntilPainted(counter, counter.paints);
        stepMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, static_cast<double>(lateness.worstMs()));
    }
    state.counters["step_ms"] = stepMs;
    state.counters["worst_late_ms"] = worstMs;
    state.counters["messages"] = static_cast<double>(window.document->messages.inarray);
    state.counters["listed"] = window.form->ui->ResultsListView->count();
    if (!window.document->isChecked() || window.form->ui->ResultsListView->count() == 0)
        state.SkipWithError("the check did not fill the results window");
}

void BM_OneLineF6(benchmark::State& state) { oneLineCheck(state, /*again=*/false); }
void BM_OneLineRecheck(benchmark::State& state) { oneLineCheck(state, /*again=*/true); }

BENCHMARK(BM_OneLineEngineAlone)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_OneLineF6)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_OneLineRecheck)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(6);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("zolf6bench", ZOL_BENCH_ENGINE_LIBRARY);
    theWindow = window.get();
    prg->runtimeState->startupFinished = 1;
    window->form->resize(1000, 700);
    window->form->show();
    const std::u16string text = utf8ToUtf16(bigBenchPageText());
    window->document->editDocument->setText(text);
    auto lines = std::make_unique<std::vector<std::u16string>>(splitLines(text));
    thePageLines = lines.get();
    OneLinePage oneLinePages[2];
    for (std::size_t i = 0; i < 2; ++i) {
        oneLinePages[i].text = utf8ToUtf16(oneLineBenchPageText(i == 0 ? 1 : 4));
        oneLinePages[i].lines = {oneLinePages[i].text};
    }
    theOneLinePages = oneLinePages;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theOneLinePages = nullptr;
    thePageLines = nullptr;
    theWindow = nullptr;
    window.reset();
    return 0;
}
