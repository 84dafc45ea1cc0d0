// startup_bench.cpp - the program's start-up to its first idle call with an empty registry, offscreen: the
// program object, the main window with its engine library, its file types and schemes, and the first idle
// stage; beside a bare program in the same run that loads the same engine library and shows one QMainWindow
// with one QScintilla view. The ratio of the two is the figure to watch (at most 2). Each is measured twice:
// warm, inside this process (Qt already up), and cold, as a new process of this program that builds one or the
// other and ends at its first idle call (process start, linking, the application object and fonts included).
#include "app/zolvanehooks.h"
#include "bench/benchsupport.h"
#include "mainwindow/tzolqeform.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QMainWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

/// A fresh private folder for the registry, the temporary files and the data folder, so each start sees an
/// empty registry.
struct FreshSettings {
    std::string oldTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    BenchFolder folder{"zolstartbench"};
    ~FreshSettings() {
        // The next folder is made where the first one was, not inside this one (which goes with it).
        if (oldTemp.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", oldTemp.c_str(), 1);
        }
    }
    FreshSettings() {
        const std::string base = folder.path.string();
        setenv("ZOLVANE_REGISTRY_DB", (base + "/registry.sqlite").c_str(), 1);
        setenv("ZOLVANE_SCRAMBLE_KEY", (base + "/scramble.key").c_str(), 1);
        setenv("TMPDIR", base.c_str(), 1);
        setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    }
};

void BM_BareProgram(benchmark::State& state) {
    for (auto _ : state) {
        FreshSettings settings;
        void* library = dlopen(ZOL_BENCH_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        auto window = std::make_unique<QMainWindow>();
        auto* view = new EditView;
        view->setText(QStringLiteral("<!DOCTYPE html>\n"));
        window->setCentralWidget(view);
        window->show();
        QApplication::processEvents();
        window.reset();
        if (library) dlclose(library);
    }
}
BENCHMARK(BM_BareProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_StartupToFirstIdle(benchmark::State& state) {
    ModalReplyScript replies;  // a dialog at start-up would be a failure: it is recorded, not waited for
    for (auto _ : state) {
        FreshSettings settings;
        installApplicationHooks();
        auto program = std::make_unique<prgclass>(prg);
        const std::string name(ZOL_BENCH_ENGINE_LIBRARY);
        prg->runtimeState->primaryLibraryName.setString(std::u16string(name.begin(), name.end()).c_str());
        auto form = std::make_unique<TZOLQEFormTestAccess>();
        form->ApplicationEvents1Idle();  // the first stage: start-up has finished
        QApplication::processEvents();
        if (!prg->runtimeState->startupFinished) state.SkipWithError("start-up did not finish");
        form.reset();
        program.reset();
    }
    if (!replies.shown().empty()) state.SkipWithError("a dialog was shown at start-up");
}
BENCHMARK(BM_StartupToFirstIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

/// Starts this program with one argument and waits for it; false when it could not run or failed.
bool runChild(const char* mode) {
    char self[] = "/proc/self/exe";
    char* arguments[] = {self, const_cast<char*>(mode), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self, nullptr, nullptr, arguments, environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ColdBareProgram(benchmark::State& state) {
    for (auto _ : state)
        if (!runChild("--child-bare")) state.SkipWithError("the bare program failed");
}
BENCHMARK(BM_ColdBareProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_ColdStartupToFirstIdle(benchmark::State& state) {
    for (auto _ : state)
        if (!runChild("--child-full")) state.SkipWithError("the start-up failed or showed a dialog");
}
BENCHMARK(BM_ColdStartupToFirstIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

/// The child process of the cold measurements: one start and its first idle call.
int childRun(int argc, char** argv, bool full) {
    FreshSettings settings;
    QApplication app(argc, argv);
    if (!full) {
        void* library = dlopen(ZOL_BENCH_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        QMainWindow window;
        auto* view = new EditView;
        view->setText(QStringLiteral("<!DOCTYPE html>\n"));
        window.setCentralWidget(view);
        window.show();
        QApplication::processEvents();
        return library ? 0 : 1;
    }
    ModalReplyScript replies;
    installApplicationHooks();
    auto program = std::make_unique<prgclass>(prg);
    const std::string name(ZOL_BENCH_ENGINE_LIBRARY);
    prg->runtimeState->primaryLibraryName.setString(std::u16string(name.begin(), name.end()).c_str());
    auto form = std::make_unique<TZOLQEFormTestAccess>();
    form->ApplicationEvents1Idle();
    QApplication::processEvents();
    const bool started = prg->runtimeState->startupFinished;
    form.reset();
    program.reset();
    return started && replies.shown().empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::string(argv[1]) == "--child-bare") return childRun(argc, argv, false);
    if (argc == 2 && std::string(argv[1]) == "--child-full") return childRun(argc, argv, true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
