// browserpreview_bench.cpp - the browser pane's automatic refresh of a 1 MB document after an edit, from the edit
// to the control's navigation request, beside writing the same preview copy alone (saveDocument). Both cases let
// the window repaint after the edit, as the program's event loop does before the refresh timer fires.
#include "bench/benchwindow.h"
#include "bench/recordingbrowser.h"
#include "core/char16.h"
#include "platform/edit/editdocument.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <fstream>
#include <string>

namespace {

BenchWindow* theWindow = nullptr;
fileinfoclass* thePage = nullptr;
RecordingBrowser* theBrowser = nullptr;
std::uint64_t theClock = 1000000;

/// One edit of the page: an "x" put at its start, or taken away again when it is there, so that the first line
/// does not grow over the run (a line that grows by a character each round makes every repaint lay out more).
void editPage() {
    EditDocument& text = *thePage->editDocument;
    if (text.textRange(0, 1) == u"x") text.deleteText(0, 1);
    else text.insertText(0, u"x");
}

void BM_AutoRefresh1MB(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    for (auto _ : state) {
        const long before = theBrowser->navigations;
        editPage();
        QCoreApplication::processEvents();  // the edit's own repaint, in both cases
        theClock += 2000;  // past the one-second gap of the automatic refresh
        if (!form.autoRefreshPreview(false) || theBrowser->navigations != before + 1)
            state.SkipWithError("no navigation request");
    }
}
BENCHMARK(BM_AutoRefresh1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The baseline: the same edit and the same preview copy written alone.
void BM_PreviewCopyAlone1MB(benchmark::State& state) {
    for (auto _ : state) {
        editPage();
        QCoreApplication::processEvents();
        if (saveDocument(thePage, nullptr, thePage->codePage, thePage->hasBom != 0, kSaveBrowserCopy) < 0)
            state.SkipWithError("copy failed");
    }
}
BENCHMARK(BM_PreviewCopyAlone1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("browserpreview", ZOL_BENCH_ENGINE_LIBRARY);
    const std::string path = window->folder.path.string() + "/page.htm";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line = "<p>A line of the preview page, long enough to be ordinary text.</p>\n";
        for (std::size_t size = 0; size < 1024 * 1024; size += line.size()) out << line;
    }
    const std::u16string name = utf8ToUtf16(path);
    AddNewFileTabParmClass request(name.c_str(), AddNewFileTabParmClass::kNoValidation);
    request.outDocument = &thePage;
    if (window->form->AddNewFileTab(request) != 0 || !thePage) return 1;
    useRecordingBrowsers(theBrowser);
    prg->runtimeState->startupFinished = 1;
    interfaceclass& settings = *prg->interfaceSettings;
    settings.Flags2V45 |= interfaceclass::kFlags2V45BrowserPreviewMode | interfaceclass::kFlags2V45BrowserAutoRefresh;
    TZOLQEFormTestAccess& form = *window->form;
    form.BrowserPane.applicationIsActive = [] { return true; };
    form.BrowserPane.browserTickCount = [] { return theClock; };
    form.show();
    form.toggleWebBrowser(0x1);
    if (!theBrowser || !form.BrowserPane.BrowserNavigated) return 1;
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    setBrowserControlFactory({});
    return 0;
}
