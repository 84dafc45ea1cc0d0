// documenttabs_bench.cpp - opening the generated 30 MB page into a tab (AddNewFileTab) beside the edit layer's load
// of the same file alone; with 1,000 documents open, one tab switch and Ctrl+Tab through all of them; and Close All
// of n clean documents beside opening the same n documents, the plainest work of the same size.
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "core/strstorew.h"
#include "document/tabinfoclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "program/interfaceclass.h"
#include "platform/ui/tabstrip.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include <time.h>

namespace {

BenchWindow* theWindow = nullptr;
/// Flags40 bit: the editors wrap long lines.
constexpr std::uint32_t kWordWrap = 0x2;
std::string theBigPage;

/// The page alone through the edit layer: read, decode and hand to the editor.
void BM_EditLayerLoad30MB(benchmark::State& state) {
    const StrStoreW name(utf8ToUtf16(theBigPage).c_str());
    for (auto _ : state) {
        EditDocument document;
        if (document.loadFromFile(name, -1) != 1) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(document.lineCount());
    }
}
BENCHMARK(BM_EditLayerLoad30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The same file opened into a tab of the window; the tab is closed again outside the timing. Argument 1: with
/// the editors wrapping long lines (the default), 0: without.
void BM_AddNewFileTab30MB(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    std::uint32_t& flags40 = prg->interfaceSettings->Flags40;
    const std::uint32_t saved = flags40;
    flags40 = state.range(0) ? (flags40 | kWordWrap) : (flags40 & ~kWordWrap);
    form.applySettings(0);
    const std::u16string name = utf8ToUtf16(theBigPage);
    for (auto _ : state) {
        fileinfoclass* opened = nullptr;
        AddNewFileTabParmClass request(name.c_str(), AddNewFileTabParmClass::kNoValidation);
        request.outDocument = &opened;
        if (form.AddNewFileTab(request) != 0 || !opened) state.SkipWithError("open failed");
        state.PauseTiming();
        tabinfoclass::DeleteTab(prg->runtimeState->tabStrips.get(), opened, prg->runtimeState->documents.get(),
                                tabinfoclass::kDeleteDocument);
        form.freePendingEditDocuments();
        state.ResumeTiming();
    }
    flags40 = saved;
    form.applySettings(0);
}
BENCHMARK(BM_AddNewFileTab30MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

/// One tab switch of the main strip with 1,000 documents open, as a click makes it.
void BM_TabSwitch1000(benchmark::State& state) {
    TabStrip& tabs = *theWindow->form->ui->LMDTabControl1->tabs();
    int target = 0;
    for (auto _ : state) {
        target = target == 10 ? 990 : 10;
        tabs.selectTab(target);
    }
}
BENCHMARK(BM_TabSwitch1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// Ctrl+Tab through the first n documents: linear in n.
void BM_NextDocumentThrough(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    const int steps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        theWindow->form->ui->LMDTabControl1->tabs()->selectTab(0);
        for (int i = 0; i < steps; ++i) form.ViewNextDocumentClick(nullptr);
    }
    state.SetComplexityN(steps);
}
BENCHMARK(BM_NextDocumentThrough)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

/// Closes every document and opens count new clean ones: the window as Close All finds it.
void openDocuments(TZOLQEFormTestAccess& form, int count) {
    form.CloseALLFiles(TZOLQEFormTestAccess::kCloseNoQuestions);
    for (int i = 0; i < count; ++i) {  // the first takes the place of the placeholder Close All left
        AddNewFileTabParmClass request;
        if (form.AddNewFileTab(request) != 0) return;
    }
}

/// The CPU time the calling thread has used, in microseconds: on a loaded machine the work is told apart from the
/// time the thread waited for a core.
double threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

/// The median of values (the lower middle one of an even count); 0 for none.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

/// Opening new documents one after another into the shown window, as many File > New would: 100 and then 1,000
/// from a window with one document, each timed alone (wall and main-thread CPU time), in every iteration. ratio
/// is the time of a document among 1,000 over its time among 100 (cpu_ratio the same in CPU time), each the
/// median over the iterations: 1 when opening is linear in the documents open. The first round opens 1,000
/// untimed, so every timed one starts from a heap that held 1,000 documents before.
void BM_OpenDocumentsPerDocument(benchmark::State& state) {
    TZOLQEForm& form = *theWindow->form;
    using Clock = std::chrono::steady_clock;
    struct PerDocument {
        double us = 0, cpuUs = 0;
    };
    const auto perDocument = [&form](int count) {
        form.CloseALLFiles(TZOLQEForm::kCloseNoQuestions);
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        const double cpu = threadCpuUs();
        for (int i = 0; i < count; ++i) {  // the first takes the place of the placeholder Close All left
            AddNewFileTabParmClass request;
            if (form.AddNewFileTab(request) != 0) break;
        }
        QCoreApplication::processEvents();  // the layout and paint a shown window owes its new tabs
        return PerDocument{std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count,
                           (threadCpuUs() - cpu) / count};
    };
    perDocument(1000);
    std::vector<double> hundred, thousand, hundredCpu, thousandCpu;
    for (auto _ : state) {
        const PerDocument few = perDocument(100);
        const PerDocument many = perDocument(1000);
        hundred.push_back(few.us);
        hundredCpu.push_back(few.cpuUs);
        thousand.push_back(many.us);
        thousandCpu.push_back(many.cpuUs);
    }
    const auto ratio = [](double many, double few) { return few > 0 ? many / few : 0; };
    state.counters["per_document_100_us"] = median(hundred);
    state.counters["per_document_1000_us"] = median(thousand);
    state.counters["ratio"] = ratio(median(thousand), median(hundred));
    state.counters["cpu_per_document_100_us"] = median(hundredCpu);
    state.counters["cpu_per_document_1000_us"] = median(thousandCpu);
    state.counters["cpu_ratio"] = ratio(median(thousandCpu), median(hundredCpu));
}
BENCHMARK(BM_OpenDocumentsPerDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

/// Close All (File > Close All) of n clean documents: linear in n. Argument 2: 1 with the window shown, 0 with it
/// hidden, the baseline: the same work, where the tab strips lay out nothing until shown again.
void BM_CloseAll(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    const int count = static_cast<int>(state.range(0));
    std::uint32_t opened = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openDocuments(form, count);
        opened = prg->runtimeState->documents->inarray;
        form.setVisible(state.range(1) != 0);
        state.ResumeTiming();
        form.FileCloseAllClick();
    }
    form.show();
    state.counters["documents"] = opened;
    state.SetComplexityN(count);
}
BENCHMARK(BM_CloseAll)->ArgsProduct({{500, 1000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("documenttabs", ZOL_BENCH_ENGINE_LIBRARY);
    theBigPage = window->folder.path.string() + "/big page.htm";
    std::ofstream(theBigPage, std::ios::binary) << bigBenchPageText();
    for (int i = 1; i < 1000; ++i) {
        AddNewFileTabParmClass request;
        if (window->form->AddNewFileTab(request) != 0) return 1;
    }
    window->form->resize(1200, 800);
    window->form->show();
    prg->runtimeState->startupFinished = 1;
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
