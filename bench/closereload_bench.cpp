// closereload_bench.cpp - the main window's changed-on-disk check over 1,000 open documents beside 1,000 stat calls
// on the same files alone; and Close All of 250, 500 and 1,000 clean documents.
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "platform/ui/modalreply.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

BenchWindow* theWindow = nullptr;
std::vector<std::string> theFiles;

/// The floor: one stat per file.
void BM_StatAlone1000(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& file : theFiles) {
            struct stat info {};
            found += ::stat(file.c_str(), &info) == 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_StatAlone1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// The check the window queues on activation, looking at every open document; none changed.
void BM_ChangedOnDiskCheck1000(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    ModalReplyScript replies;  // a question would be a failure: it is recorded, not waited for
    for (auto _ : state)
        if (form.checkFileTimeChange(0x64, nullptr) != 0 || !replies.shown().empty()) {
            state.SkipWithError("the check found a change");
            break;
        }
}
BENCHMARK(BM_ChangedOnDiskCheck1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// Close All of n clean documents (opened untimed before each run): linear in n.
void BM_CloseAllClean(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    ModalReplyScript replies;
    form.CloseALLFiles(0);  // the check's 1,000 documents go first, untimed
    for (auto _ : state) {
        state.PauseTiming();
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            AddNewFileTabParmClass request;
            request.flags = AddNewFileTabParmClass::kNoValidation | AddNewFileTabParmClass::kQuiet;
            if (form.AddNewFileTab(request) != 0) state.SkipWithError("open failed");
        }
        state.ResumeTiming();
        if (form.CloseALLFiles(0) != 0 || !replies.shown().empty()) {
            state.SkipWithError("Close All did not close");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CloseAllClean)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("closereload", ZOL_BENCH_ENGINE_LIBRARY);
    for (int i = 0; i < 1000; ++i) {
        const std::string name = window->folder.path.string() + "/page" + std::to_string(i) + ".htm";
        std::ofstream(name) << "<p>page " << i << "</p>\n";
        theFiles.push_back(name);
        const std::u16string path = utf8ToUtf16(name);
        AddNewFileTabParmClass request(path.c_str(), AddNewFileTabParmClass::kNoValidation);
        if (window->form->AddNewFileTab(request) != 0) return 1;
    }
    prg->runtimeState->startupFinished = 1;
    prg->interfaceSettings->Flags5 |= 0x8000;  // look at every document
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
