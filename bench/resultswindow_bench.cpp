// resultswindow_bench.cpp - a refresh of the results window for a checked document with many links and messages:
// the import of both, the Main message list and the Links list filled, tabs and status bar set. 10,000 messages with
// 10,000 and 20,000 links show it grows linearly; each run also reports the engine calls made per link or message.
//
// The result comes from the engine's test build (ZOLTestScriptedResult), which the window loads as its engine.
// Warm: the window, the document and its text exist before timing; each timed refresh starts from a fresh copy of
// the result (a new check), made outside the timed region, so every refresh imports again.
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/reportlistview.h"
#include "program/interfaceclass.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <stdlib.h>

namespace {

using ScriptFunction = std::int32_t (*)(const char16_t*);

/// 10,000 messages in every run (the editor marks at most 10,001 message lines); the links vary.
constexpr int kMessages = 10000;

/// A result with kMessages messages and n links, as a long page's check reports them.
std::u16string resultScript(int n) {
    std::u16string script;
    for (int i = 0; i < kMessages; ++i)
        script += joinText({u"message\t", decimalText(1 + i % 4), u"\t", decimalText(1 + i), u"\t1\t4\t0\t",
                            decimalText(100 + i % 50), u"\t0\t0\t1\t\t-\tElement \"p\" is not closed before line ",
                            decimalText(i + 2), u".\n"});
    std::u16string links = u"texts\tlinks", types = u"texts\tlinkstypes", lines = u"integers\tlinks_line",
                   characters = u"integers\tlinks_char";
    for (int i = 0; i < n; ++i) {
        links += joinText({u"\thttp://example.invalid/page", decimalText(i % 2000), u".html"});
        types += i % 3 == 0 ? u"\timg src" : u"\ta href";
        lines += joinText({u"\t", decimalText(1 + i)});
        characters += u"\t5";
    }
    return script + links + u"\n" + types + u"\n" + lines + u"\n" + characters + u"\n";
}

/// Counts every call the editor makes into the engine while counting is on.
long engineCalls = 0;
template <class F, class Tag>
struct Counted;
template <class R, class... A, class Tag>
struct Counted<R (*)(A...), Tag> {
    static inline R (*real)(A...) = nullptr;
    static R call(A... arguments) {
        ++engineCalls;
        return real(arguments...);
    }
};
#define ZOL_BENCH_TAG(name) struct name##Tag {};
ZOLENGINE_EXPORT_LIST(ZOL_BENCH_TAG)
#undef ZOL_BENCH_TAG

void countEngineCalls() {
    EngineEntryPoints& e = engineEntryPoints();
#define ZOL_BENCH_COUNT(name)                                                    \
    if (e.name) {                                                                \
        using Slot = Counted<decltype(EngineEntryPoints::name), name##Tag>;      \
        Slot::real = e.name;                                                     \
        e.name = &Slot::call;                                                    \
    }
    ZOLENGINE_EXPORT_LIST(ZOL_BENCH_COUNT)
#undef ZOL_BENCH_COUNT
}

struct Window : BenchWindow {
    ScriptFunction script = nullptr;

    Window() : BenchWindow("zolresultsbench", ZOL_BENCH_SCRIPTED_ENGINE) {
        script = reinterpret_cast<ScriptFunction>(dlsym(library, "ZOLTestScriptedResult"));
        if (!script) {
            std::fprintf(stderr, "cannot find the scripted results\n");
            std::exit(1);
        }
        // Every link is listed: above 500 links the default lists only the known bad ones.
        prg->interfaceSettings->Flags4 &= ~0x40000u;
    }
};

Window* theWindow = nullptr;

void BM_ResultsRefresh(benchmark::State& state) {
    Window& window = *theWindow;
    fileinfoclass& document = *window.document;
    const int n = static_cast<int>(state.range(0));
    std::u16string text;
    for (int i = 0; i < std::max(n, kMessages); ++i) text += u"<p>Line " + decimalText(i) + u" <a href=\"page.html\">link</a>\n";
    document.editDocument->setText(text);
    const std::u16string script = resultScript(n);
    constexpr std::uint32_t kRefresh = fileinfoclass::kFillForce | fileinfoclass::kResultsFillLinks;
    long callsPerRefresh = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document.setResultHandle(window.script(script.c_str()), 0);
        const long before = engineCalls;
        state.ResumeTiming();
        benchmark::DoNotOptimize(document.updateResultsWindow(kRefresh));
        callsPerRefresh = engineCalls - before;
    }
    if (window.form->ui->ResultsListView->count() != kMessages || window.form->ui->LinksListView->count() != n) {
        const std::string why = "the refresh listed " + std::to_string(window.form->ui->ResultsListView->count()) +
                                " messages and " + std::to_string(window.form->ui->LinksListView->count()) + " links";
        state.SkipWithError(why.c_str());
    }
    state.counters["engine calls per link or message"] = static_cast<double>(callsPerRefresh) / (kMessages + n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ResultsRefresh)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<Window>();
    theWindow = window.get();
    countEngineCalls();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
