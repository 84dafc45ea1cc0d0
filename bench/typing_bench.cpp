// typing_bench.cpp - keys typed into a minified page of 1 MB and 4 MB on one line in the shown main window, the
// page unchecked and checked, beside the editor component alone with the same text, lexer, size, wrapping and
// keys in the same run: the main thread's CPU time per key (what the key left to the event loop included) and the
// time from the key to the repainted text. The window's figures carry their ratio to the component's.
//
// Keys: "a" and Backspace by turns in the middle of the line, so the page keeps its size. Each key is followed by
// the event loop until the text area was painted again, then by 50 ms more of it for the work the key left behind
// (a hidden view's wrapping, timers). The load of a page, its check and the first layout happen before timing.
#include "bench/benchwindow.h"
#include "bench/benchsupport.h"
#include "bench/paintwait.h"
#include "core/char16.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/schemelexers.h"
#include "platform/ui/modalreply.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

const std::string& pageOf(const benchmark::State& state) {
    static const std::string pages[2] = {oneLineBenchPageText(1), oneLineBenchPageText(4)};
    return pages[state.range(0) == 4 ? 1 : 0];
}

struct KeyFigures {
    double cpuMs = 0;    ///< main-thread CPU time per key
    double paintMs = 0;  ///< time from the key to the repainted text per key
};

constexpr int kKeys = 4;

/// Types kKeys keys into editor (its caret where it is), each followed by its repaint and 50 ms of the event loop.
KeyFigures typeKeys(QsciScintilla& editor) {
    const PaintCounter counter(*editor.viewport());
    KeyFigures figures;
    for (int k = 0; k < kKeys; ++k) {
        const int before = counter.paints;
        const double cpu = threadCpuMs();
        QElapsedTimer clock;
        clock.start();
        if (k % 2 == 0) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(&editor, &key);
        } else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(&editor, &key);
        }
        runUntilPainted(counter, before);
        figures.paintMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        runEventLoopFor(50);
        figures.cpuMs += threadCpuMs() - cpu;
    }
    figures.cpuMs /= kKeys;
    figures.paintMs /= kKeys;
    return figures;
}

/// Lets what a shown page leaves to the event loop (its first layout and painting) run out before timing.
void settle(QsciScintilla& editor) {
    const PaintCounter counter(*editor.viewport());
    editor.viewport()->update();
    runUntilPainted(counter, counter.paints);
    runEventLoopFor(300);
}

std::map<int, KeyFigures>& componentFigures() {
    static std::map<int, KeyFigures> figures;
    return figures;
}

void report(benchmark::State& state, const KeyFigures& figures) {
    state.counters["key_cpu_ms"] = figures.cpuMs;
    state.counters["key_paint_ms"] = figures.paintMs;
}

std::unique_ptr<BenchWindow> theWindow;

/// Baseline: the editor component alone, with the page, the lexer, the size and the wrapping of the window's
/// document view.
void BM_ComponentTyping(benchmark::State& state) {
    const std::string& page = pageOf(state);
    EditView& shown = *theWindow->form->ui->LMDEdit1;
    KeyFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        QsciScintilla editor;
        std::unique_ptr<QsciLexer> lexer = createLexerForScheme(u"HTML");
        editor.setLexer(lexer.get());
        editor.setUtf8(true);
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, page.c_str());
        editor.resize(shown.size());
        editor.setWrapMode(shown.wrapMode());
        editor.show();
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(page.size() / 2));
        settle(editor);
        state.ResumeTiming();
        figures = typeKeys(editor);
        state.PauseTiming();
        editor.setLexer(nullptr);
        state.ResumeTiming();
    }
    componentFigures()[static_cast<int>(state.range(0))] = figures;
    report(state, figures);
}

/// The main window's document view on the page; range(1): 1 checked (F6 before the keys), 0 not.
void BM_WindowTyping(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;  // the marker notice is answered, not waited for
    EditView& view = *window.form->ui->LMDEdit1;
    EditDocument& document = *window.document->editDocument;
    const std::string& page = pageOf(state);
    KeyFigures figures;
    for (auto _ : state) {
        state.PauseTiming();
        window.document->clearResults(fileinfoclass::kClearDropResult | fileinfoclass::kClearRefreshWindow);
        document.setText(utf8ToUtf16(page));
        document.clearUndo();
        if (state.range(1) == 1) window.form->ToolsValidateClick();
        view.setCaretOffset(document.charCount() / 2, /*cancelSelection=*/true);
        view.scrollCaretIntoView();
        settle(view);
        state.ResumeTiming();
        figures = typeKeys(view);
    }
    report(state, figures);
    if (state.range(1) == 1 && !window.document->isChecked()) state.SkipWithError("the page was not checked");
    const auto component = componentFigures().find(static_cast<int>(state.range(0)));
    if (component == componentFigures().end()) return;
    state.counters["cpu_ratio"] = figures.cpuMs / component->second.cpuMs;
    state.counters["paint_ratio"] = figures.paintMs / component->second.paintMs;
}

BENCHMARK(BM_ComponentTyping)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WindowTyping)->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ComponentTyping)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_WindowTyping)->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    theWindow = std::make_unique<BenchWindow>("zoltypingbench", ZOL_BENCH_ENGINE_LIBRARY);
    prg->runtimeState->startupFinished = 1;
    theWindow->form->resize(1000, 700);
    theWindow->form->show();
    runEventLoopFor(300);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}
