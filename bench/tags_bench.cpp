// tags_bench.cpp - tag insertion: 100,000 selected lines wrapped line by line with insertSelectionText (through
// insertTextAtCaret, one undo step) beside the same text built with a plain loop and set once; and 10,000
// InsertTagItem calls into one document, the first and the last thousand timed apart (constant time each: the
// last thousand within 1.2x of the first).
#include "bench/benchwindow.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/zolapplication.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

BenchWindow* theWindow = nullptr;
constexpr int kLines = 100'000;

std::u16string numberedLines() {
    std::u16string text;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "line number " + std::to_string(i) + " of the list\n";
        text.append(line.begin(), line.end());
    }
    return text;
}

const TZOLQEFormTestAccess::LineTexts kItemTexts{u"<li>", u"</li>"};

/// The routine: every selected line between the line texts, the list tags around them, as one undo step.
/// Argument: auto-indent off (0: each new line is the line break itself; 1, on, runs the editor's command per line).
void BM_WrapLinesInsertSelectionText(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    EditDocument& document = *theWindow->document->editDocument;
    EditView& view = *form.ui->LMDEdit1;
    view.setAutoIndent(state.range(0) != 0);
    const std::u16string lines = numberedLines();
    for (auto _ : state) {
        state.PauseTiming();
        document.setText(lines);
        document.clearUndo();
        view.setSelectionOffsets(0, document.charCount());
        state.ResumeTiming();
        form.insertTextAtCaret(u"<ul>\r", u"</ul>", TZOLQEFormTestAccess::kInsertKeepCase, &kItemTexts);
    }
    // One undo step gives the lines back.
    document.undo();
    state.counters["undoRestores"] = document.text() == lines && !document.canUndo() ? 1 : 0;
}
BENCHMARK(BM_WrapLinesInsertSelectionText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Baseline: the same text built with a plain loop and set once.
void BM_WrapLinesPlainLoopSetOnce(benchmark::State& state) {
    EditDocument& document = *theWindow->document->editDocument;
    const std::u16string lines = numberedLines();
    for (auto _ : state) {
        std::u16string out = u"<ul>\n";
        out.reserve(lines.size() + 10 * kLines);
        std::size_t from = 0;
        for (std::size_t lf; (lf = lines.find(u'\n', from)) != std::u16string::npos; from = lf + 1) {
            out += u"<li>";
            out.append(lines, from, lf - from);
            out += u"</li>\n";
        }
        out += u"</ul>";
        document.setText(out);
    }
}
BENCHMARK(BM_WrapLinesPlainLoopSetOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

/// 10,000 items into one document: the time of the first and of the last thousand. Argument: the item (0 p, with
/// the caret left between its tags; 1 br+Newline, each on a line of its own).
void BM_TenThousandInsertTagItems(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    EditDocument& document = *theWindow->document->editDocument;
    QAction* item = state.range(0) == 0 ? form.ui->TagsParagraph : form.ui->TagsBreakAndNewline;
    using Clock = std::chrono::steady_clock;
    double first = 0, last = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document.setText(u"");
        document.clearUndo();
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        for (int i = 0; i < 10'000; ++i) {
            if (i == 1'000) first = std::chrono::duration<double>(Clock::now() - start).count();
            if (i == 9'000) start = Clock::now();
            item->trigger();
        }
        last = std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["first1000ms"] = first * 1000;
    state.counters["last1000ms"] = last * 1000;
    state.counters["lastToFirst"] = first > 0 ? last / first : 0;
}
// Items on one line: the edit component lays out the growing caret line on every insertion, as for a character
// typed there, so that case runs once.
BENCHMARK(BM_TenThousandInsertTagItems)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TenThousandInsertTagItems)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZolApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("tags", ZOL_BENCH_ENGINE_LIBRARY);
    window->form->ui->ActiveEditView = window->form->ui->LMDEdit1;
    // Unwrapped, so neither side lays out every line of the text for the view.
    for (EditView* view : {window->form->ui->LMDEdit1, window->form->ui->LMDEdit2}) {
        EditViewSettings settings = view->viewSettings();
        settings.wrap = EditWrap::None;
        view->setViewSettings(settings);
    }
    prg->runtimeState->startupFinished = 1;
    prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipRepeatLast;  // the same item again and again
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
