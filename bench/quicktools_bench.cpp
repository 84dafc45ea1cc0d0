// quicktools_bench.cpp - a quick engine tool from its command (Tools > Quick Lowercase Tags: the tool run, the
// document replaced by its result, the title refreshed) beside runToolOnDocument alone on the same document.
//
// The page is 1 MB of markup with upper-case tags, put back before every run with the timer paused, so every run
// changes the text and replaces the document. The goal is that the command adds nothing measurable to the runner.
#include "bench/benchwindow.h"
#include "document/enginejobs.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

namespace {

BenchWindow* theWindow = nullptr;

const std::u16string& upperCasePage() {
    static const std::u16string page = [] {
        const std::u16string chunk =
            u"<P CLASS=Note><A HREF=\"Page.HTM\" TITLE=X>Link</A> and <B>bold</B> text, <IMG SRC=A.PNG ALT=\"\">\n";
        std::u16string t;
        while (t.size() < 1'000'000) t += chunk;
        return t;
    }();
    return page;
}

template <class Run>
void runOnFreshPage(benchmark::State& state, Run run) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    for (auto _ : state) {
        state.PauseTiming();
        fileinfoclass* current = form.getCurrentFileInfo();
        current->editDocument->setText(upperCasePage());
        state.ResumeTiming();
        run(form);
    }
    const fileinfoclass* after = form.getCurrentFileInfo();
    if (!after || after->editDocument->text() == upperCasePage()) state.SkipWithError("the tool changed nothing");
}

void BM_RunToolOnDocumentAlone(benchmark::State& state) {
    runOnFreshPage(state, [](TZOLQEFormTestAccess& form) {
        runToolOnDocument(&form, ZOLENGINE_JOBKIND_LOWER_CASE, kToolReplaceText);
    });
}
BENCHMARK(BM_RunToolOnDocumentAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_QuickLowercaseCommand(benchmark::State& state) {
    runOnFreshPage(state, [](TZOLQEFormTestAccess& form) { form.ToolsLowercaseClick(); });
}
BENCHMARK(BM_QuickLowercaseCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("zolquicktoolsbench", ZOL_BENCH_ENGINE_LIBRARY);
    theWindow = window.get();
    prg->runtimeState->startupFinished = 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
