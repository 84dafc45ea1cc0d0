// idle_bench.cpp - the idle handler: one enabling pass with 100 documents open and the generated 30 MB page
// current, beside the same items set directly and beside the blankness scan the pass keeps cached; and the event
// loop left alone after start-up, counting idle calls and the processor time they take, beside the same loop
// without an idle handler.
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "mainwindow/commandenabling.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/zolapplication.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include <ctime>
#include <fstream>

namespace {

BenchWindow* theWindow = nullptr;
fileinfoclass* theBigDocument = nullptr;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// One pass of the enabling table, as each idle call makes it.
void BM_EnablingPass100Documents30MB(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    for (auto _ : state) form.updateCommandStates();
}
BENCHMARK(BM_EnablingPass100Documents30MB)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// Baseline: the same table over fixed facts and the same items set directly.
void BM_EnablingItemsDirect(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    CommandEnablingFacts facts;
    facts.editFocused = facts.writable = facts.notBlank = facts.current = facts.hasDocument = true;
    facts.documentNotBlank = facts.documentCanReload = facts.documentEditable = true;
    for (auto _ : state) {
        const CommandEnabling on = computeCommandEnabling(facts);
        for (QAction* item :
             {form.ui->FileSaveAll, form.ui->FileSaveAllBtn, form.ui->ValidateBigBtn, form.ui->ValidateMenuItems[0],
              form.ui->FileReload, form.ui->FileSave, form.ui->FileSaveBtn, form.ui->TagsMenu->menuAction()})
            item->setEnabled(on.validate);
    }
}
BENCHMARK(BM_EnablingItemsDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// What the pass would cost without its cache: the blankness scan of the big page (stopping at its first mark).
void BM_BlanknessScan30MB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(fileinfoclass::isDocumentBlank(theBigDocument->editDocument));
}
BENCHMARK(BM_BlanknessScan30MB)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// The worst case of that scan: 30 MB of white space, which the cache answers once per edit.
void BM_BlanknessScan30MBOfSpaces(benchmark::State& state) {
    EditDocument spaces;
    std::u16string text;
    for (int i = 0; i < 64; ++i) text += std::u16string(30 * 1024 * 1024 / 64, u' ') + u"\n";
    spaces.setText(text);
    for (auto _ : state) benchmark::DoNotOptimize(fileinfoclass::isDocumentBlank(&spaces));
}
BENCHMARK(BM_BlanknessScan30MBOfSpaces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The event loop left alone for a second (one timer ends it): idle calls made and processor time used.
/// Argument 1: with the main window's idle handler; 0: without one (the baseline).
void BM_IdleLoopOneSecond(benchmark::State& state) {
    ZolApplication& app = *ZolApplication::instance();
    if (!state.range(0)) app.setIdleHandler({});
    for (auto _ : state) {
        const std::uint64_t calls = app.idleCallCount();
        const double cpu = processSeconds();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        state.counters["idleCalls"] = static_cast<double>(app.idleCallCount() - calls);
        state.counters["cpuPercent"] = (processSeconds() - cpu) * 100.0;
    }
    app.setIdleHandler([] { theWindow->form->ApplicationEvents1Idle(); });
}
BENCHMARK(BM_IdleLoopOneSecond)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZolApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The welcome notice comes from a timer once the window settles: answered at once, never waited for.
    ModalReplyScript noDialogs;
    auto window = std::make_unique<BenchWindow>("idle", ZOL_BENCH_ENGINE_LIBRARY);
    TZOLQEFormTestAccess& form = *window->form;
    form.IdleStages.idleRandom = [](std::uint32_t) { return 1u; };
    form.ApplicationEvents1Idle();  // start-up finishes
    prg->runtimeState->commandQueue.clear();
    for (int i = 2; i < 100; ++i) {
        AddNewFileTabParmClass request;
        if (form.AddNewFileTab(request) != 0) return 1;
    }
    const std::string bigPage = window->folder.path.string() + "/big page.htm";
    std::ofstream(bigPage, std::ios::binary) << bigBenchPageText();
    const std::u16string name = utf8ToUtf16(bigPage);
    AddNewFileTabParmClass request(name.c_str(), AddNewFileTabParmClass::kNoValidation);
    request.outDocument = &theBigDocument;
    if (form.AddNewFileTab(request) != 0 || !theBigDocument) return 1;
    form.resize(1200, 800);
    form.show();
    form.ui->LMDEdit1->setFocus();
    form.updateCommandStates();  // the long-line notice, once
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
