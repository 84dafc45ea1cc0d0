// editwrap_bench.cpp - the background wrapping of a 20 MB page in a shown, wrapping edit view: the longest time
// the main thread spends in one event-loop turn until every line is wrapped (as CPU time of the main thread, so
// time spent waiting for a core on a shared machine does not count) and the whole time it takes, beside the editor
// component alone wrapping the same text with the same lexer in the same run. held_MB is the rise of the resident
// size from before the text was shown to the end of the wrapping (the layouts the editor keeps).
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/schemelexers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

/// About 20 MB of generated markup, one section a line (the results benchmark's page).
const std::string& pageBytes() {
    static const std::string text = [] {
        std::string page = "<!DOCTYPE html><html><head><title>Generated</title></head><body>\n";
        for (int i = 0; page.size() < 20u * 1024 * 1024; ++i) {
            const std::string n = std::to_string(i);
            page += "<div class=\"c\" foo=\"" + n + "\"><h2>Section " + n + "</h2><p>Text with <a href=\"p" + n +
                    ".htm\">a link</a> and <b>bold <i>text</b></i> &amp; more.</p><img src=\"i" + n +
                    ".png\"><table><td>1<td>2</table><font color=red>x</font></div>\n";
        }
        return page + "</body></html>";
    }();
    return text;
}

/// Runs the event loop until the editor's screen-line count has stayed the same for half a second (its background
/// wrapping is done), at most two minutes; reports the longest turn as main-thread CPU time, the turns over 10 ms
/// and the main thread's CPU time in all.
void runUntilWrapped(benchmark::State& state, QsciScintilla& editor, double startResident) {
    const auto screenLines = [&editor] {
        const long lines = editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        return editor.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(lines));
    };
    double longest = 0;
    int overTen = 0;
    double lastCpu = threadCpuMs();
    const double startCpu = lastCpu;
    QElapsedTimer clock;
    clock.start();
    long lastCount = -1;
    qint64 stableSince = 0;
    while (clock.elapsed() < 120'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double cpu = threadCpuMs();
        longest = std::max(longest, cpu - lastCpu);
        if (cpu - lastCpu > 10) ++overTen;
        lastCpu = cpu;
        const long count = screenLines();
        if (count != lastCount) {
            lastCount = count;
            stableSince = clock.elapsed();
        } else if (clock.elapsed() - stableSince > 500) {
            break;
        }
    }
    state.counters["longest_turn_cpu_ms"] = longest;
    state.counters["turns_over_10ms"] = overTen;
    state.counters["wrap_cpu_s"] = (lastCpu - startCpu) / 1e3;
    state.counters["screen_lines"] = static_cast<double>(lastCount);
    malloc_trim(0);
    state.counters["held_MB"] = (statusKilobytes("VmRSS:") * 1024.0 - startResident) / 1e6;
}

/// The edit layer: a document shown in a wrapping view, as the main window shows an opened page.
void BM_LayerWrapsInBackground(benchmark::State& state) {
    for (auto _ : state) {
        const double resident = statusKilobytes("VmRSS:") * 1024.0;
        EditDocument document;
        document.setActiveSyntaxScheme(u"HTML");
        document.setText(utf8ToUtf16(pageBytes()));
        EditView view;
        view.resize(1000, 700);
        view.show();
        EditViewSettings settings;
        settings.wrap = EditWrap::Window;
        view.setViewSettings(settings);
        view.setEditDocument(&document);
        runUntilWrapped(state, view, resident);
    }
}
BENCHMARK(BM_LayerWrapsInBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/// Baseline: the editor component alone with the same text, lexer and window.
void BM_ComponentWrapsInBackground(benchmark::State& state) {
    for (auto _ : state) {
        const double resident = statusKilobytes("VmRSS:") * 1024.0;
        QsciScintilla editor;
        std::unique_ptr<QsciLexer> lexer = createLexerForScheme(u"HTML");
        editor.setLexer(lexer.get());
        editor.setUtf8(true);
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, pageBytes().c_str());
        editor.resize(1000, 700);
        editor.show();
        editor.setWrapMode(QsciScintilla::WrapWord);
        runUntilWrapped(state, editor, resident);
        editor.setLexer(nullptr);
    }
}
BENCHMARK(BM_ComponentWrapsInBackground)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
