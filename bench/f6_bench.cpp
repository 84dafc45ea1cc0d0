// f6_bench.cpp - the validate command (F6) on the generated 30 MB page, the first time and again on the checked
// page (the previous results dropped), from the command to a filled results window (the check with the document's text handed to the engine, the messages imported with their markers and
// line colours, the Main list filled and sorted, the first error shown, the counts in the status bar), beside the
// engine's check of the same page alone in the same run: a job, the page's lines in, the run, the handles freed.
//
// Warm: the window, the document and its text exist before timing, and the page's lines for the engine alone are
// decoded before timing. Dialogs (the once-per-run notice about too many message markers) are answered by a
// reply script instead of waiting for a user.
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/reportlistview.h"
#include "program/prgclass.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace {

BenchWindow* theWindow = nullptr;
std::vector<std::u16string>* thePageLines = nullptr;

void BM_EngineCheckAlone(benchmark::State& state) {
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t configuration = heldConfigurationHandle();
    std::int64_t messages = 0;
    for (auto _ : state) {
        const std::int32_t job = e.ZOLGetNewHandle(2);
        e.ZOLSetInteger(job, 5001, 6);
        e.ZOLSetFlag(job, 2000, 0x4000, 1);
        e.ZOLSetFlag(job, 2000, 0x8000, 1);
        for (const std::u16string& line : *thePageLines) e.ZOLSetStringW(job, 8002, line.c_str());
        e.ZOLSetFlag(job, 2000, 0x2000, 1);
        e.ZOLSetStringW(job, 8000, u"big.htm");
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        messages = e.ZOLGetIntegerEZ(result, 6003);
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(job, 0);
    }
    state.counters["messages"] = static_cast<double>(messages);
}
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("zolf6bench", ZOL_BENCH_ENGINE_LIBRARY);
    theWindow = window.get();
    prg->runtimeState->startupFinished = 1;
    const std::u16string text = utf8ToUtf16(bigBenchPageText());
    window->document->editDocument->setText(text);
    auto lines = std::make_unique<std::vector<std::u16string>>(splitLines(text));
    thePageLines = lines.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePageLines = nullptr;
    theWindow = nullptr;
    window.reset();
    return 0;
}
