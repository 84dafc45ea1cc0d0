// mainpages_bench.cpp - switching the main page control between Editor, Preview and the vertical split page with
// the browser pane on a control that only records its navigations: each Preview visit previews the document, each
// split page docks the pane beside the editors, each return to the editors switches it off. The baseline switches
// the same pages with the page control's handlers removed (the page shows, nothing follows it). Counters: widgets,
// the window's objects and heap bytes in use before and after the 10,000 measured switches (once the docks'
// animations have ended), which must not grow; and the heap again without Qt's pixmap cache, which the styles fill
// up to its limit.
#include "bench/benchwindow.h"
#include "bench/recordingbrowser.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QWidget>

#include <malloc.h>

namespace {

BenchWindow* theWindow = nullptr;
RecordingBrowser* theBrowser = nullptr;
std::uint64_t theClock = 1000000;

std::size_t heapInUse() { return mallinfo2().uordblks; }

/// The heap in use without Qt's pixmap cache: the styles keep what they painted there (tabs, buttons, the docks'
/// frames in every size the animations pass through) up to the cache's limit (10 MB by default), which is Qt's
/// bounded cache, not the window's growth.
std::size_t heapInUseWithoutPixmapCache() {
    QPixmapCache::clear();
    return heapInUse();
}

/// Runs the event loop for milliseconds, timers included.
void letTimePass(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // What the program's event loop deletes later (the docks' ended animations): processEvents leaves it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// 1,000 switches a run: Editor, Preview, vertical split, and round again.
void switchPages(benchmark::State& state) {
    TZOLQEFormUi& ui = *theWindow->form->ui;
    QWidget* const cycle[] = {ui.PreviewSheet, ui.VertPreviewSheet, ui.LMDEditorsSheet};
    // One round first, so the pane, the docks and the copy exist before anything is counted.
    for (QWidget* page : cycle) ui.MainPageControl->setActivePage(page);
    letTimePass(600);
    const auto widgetsBefore = static_cast<double>(QApplication::allWidgets().size());
    const auto objectsBefore = static_cast<double>(theWindow->form->findChildren<QObject*>().size());
    const auto heapBefore = static_cast<double>(heapInUse());
    const auto heapBeforeUncached = static_cast<double>(heapInUseWithoutPixmapCache());
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            theClock += 2000;  // past the one-second gap of the preview's refresh
            if (!ui.MainPageControl->setActivePage(cycle[i % 3])) state.SkipWithError("switch refused");
        }
        // The window animates its docks as the pane comes and goes: the animations end (and free their memory)
        // once their time has passed, which the program's event loop lets happen between the user's clicks.
        state.PauseTiming();
        letTimePass(600);
        state.ResumeTiming();
    }
    state.counters["widgets_before"] = widgetsBefore;
    state.counters["widgets_after"] = static_cast<double>(QApplication::allWidgets().size());
    state.counters["objects_before"] = objectsBefore;
    state.counters["objects_after"] = static_cast<double>(theWindow->form->findChildren<QObject*>().size());
    state.counters["heap_kb_before"] = heapBefore / 1024;
    state.counters["heap_kb_after"] = static_cast<double>(heapInUse()) / 1024;
    state.counters["uncached_kb_before"] = heapBeforeUncached / 1024;
    state.counters["uncached_kb_after"] = static_cast<double>(heapInUseWithoutPixmapCache()) / 1024;
    state.counters["ms_per_switch"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate |
                                                                               benchmark::Counter::kInvert);
}

void BM_MainPageSwitches1000(benchmark::State& state) {
    const long before = theBrowser ? theBrowser->navigations : 0;
    switchPages(state);
    if (!theBrowser || theBrowser->navigations == before) state.SkipWithError("the preview never navigated");
}
BENCHMARK(BM_MainPageSwitches1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(10);

/// The baseline: the same switches with nothing following the page.
void BM_PlainPageSwitches1000(benchmark::State& state) {
    TabStrip* tabs = theWindow->form->ui->MainPageControl->tabs();
    tabs->setChangingHandler({});
    tabs->setChangeHandler({});
    switchPages(state);
    tabs->setChangingHandler([](int index) { return theWindow->form->MainPageControlChanging(index); });
    tabs->setChangeHandler([](int) { theWindow->form->MainPageControlChange(); });
}
BENCHMARK(BM_PlainPageSwitches1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("mainpages", ZOL_BENCH_ENGINE_LIBRARY);
    window->document->editDocument->setText(u"<html><body><p>A small page to preview.</p></body></html>\n");
    useRecordingBrowsers(theBrowser);
    prg->runtimeState->startupFinished = 1;
    interfaceclass& settings = *prg->interfaceSettings;
    settings.Flags2V45 &= ~interfaceclass::kFlags2V45BrowserAutoValidate;
    TZOLQEFormTestAccess& form = *window->form;
    form.BrowserPane.applicationIsActive = [] { return true; };
    form.BrowserPane.browserTickCount = [] { return theClock; };
    form.resize(1000, 700);
    form.show();
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    setBrowserControlFactory({});
    return 0;
}
