// resultsexport_bench.cpp - "Save Messages to File as CSV" for a check of 10,000 messages: the window's export
// into a new tab (the tab opened, the engine's CSV lines written into it, Save As offered and cancelled), beside
// the document model's export alone into an editor document, in the same run.
//
// The result comes from the engine's test build (ZOLTestScriptedResult), which the window loads as its engine.
// Warm: the window, the document and its result exist before timing; each tab the command opens is closed again
// outside the timed region, and the Save As dialog is answered by a scripted Cancel. The dialog opens in a private,
// empty folder with Qt's own settings of a fresh user: the folder the machine's file dialogs visited last (often
// the crowded temporary folder, each of whose entries the dialog's folder watch walks) is no part of the export.
#include "bench/benchwindow.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace {

using ScriptFunction = std::int32_t (*)(const char16_t*);

constexpr int kMessages = 10000;

std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string resultScript() {
    std::u16string script;
    for (int i = 0; i < kMessages; ++i)
        script += u"message\t" + decimal(1 + i % 4) + u"\t" + decimal(1 + i) + u"\t1\t4\t0\t" + decimal(100 + i % 50) +
                  u"\t0\t0\t1\t\t-\tElement \"p\" is not closed before line " + decimal(i + 2) + u", \"quoted\".\n";
    return script;
}

struct Window : BenchWindow {
    Window() : BenchWindow("zolexportbench", ZOL_BENCH_SCRIPTED_ENGINE) {
        const auto script = reinterpret_cast<ScriptFunction>(dlsym(library, "ZOLTestScriptedResult"));
        if (!script) {
            std::fprintf(stderr, "cannot find the scripted results\n");
            std::exit(1);
        }
        prg->runtimeState->startupFinished = 1;
        document->editDocument->setText(u"<p>checked\n");
        document->setResultHandle(script(resultScript().c_str()), 0);
    }
};

Window* theWindow = nullptr;

/// The CSV lines the export writes, checked once per case: a run that exported nothing would be fast and wrong.
void expectLines(benchmark::State& state, const EditDocument& target) {
    if (target.lineCount() < kMessages + 1) state.SkipWithError("the export wrote fewer lines than messages");
}

void BM_ExportOnly(benchmark::State& state) {
    fileinfoclass& document = *theWindow->document;
    EditDocument target;
    for (auto _ : state) {
        document.exportMessages(&target, fileinfoclass::kExportCsv | fileinfoclass::kExportToDocument);
        benchmark::DoNotOptimize(target.charCount());
    }
    expectLines(state, target);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ExportOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ExportToTab(benchmark::State& state) {
    Window& window = *theWindow;
    TZOLQEFormTestAccess& form = *window.form;
    ModalReplyScript answers;
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.selectTab(nullptr, window.document, nullptr, 0);
        answers.reply(QDialog::Rejected);
        state.ResumeTiming();
        form.ExportResults(nullptr, TZOLQEFormTestAccess::kExportMessagesToTab | TZOLQEFormTestAccess::kExportCsv);
        state.PauseTiming();
        fileinfoclass* exported = form.getCurrentFileInfo();
        if (!exported || exported == window.document) {
            state.SkipWithError("no tab was opened");
            break;
        }
        lines = exported->editDocument->lineCount();
        form.closeTabAt(nullptr, -1, TZOLQEFormTestAccess::kCloseTabNoSave | TZOLQEFormTestAccess::kCloseTabQuiet);
        state.ResumeTiming();
    }
    if (lines < kMessages + 1) state.SkipWithError("the export wrote fewer lines than messages");
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ExportToTab)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// The same with word wrap off: how much of the tab's cost is the edit view wrapping the new text.
void BM_ExportToTabNoWrap(benchmark::State& state) {
    const std::uint32_t before = prg->interfaceSettings->Flags40;
    prg->interfaceSettings->Flags40 &= ~0x2u;
    theWindow->form->applySettings(0);
    BM_ExportToTab(state);
    prg->interfaceSettings->Flags40 = before;
    theWindow->form->applySettings(0);
}
BENCHMARK(BM_ExportToTabNoWrap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchFolder dialogFolder("zolexportdialog");
    setenv("XDG_CONFIG_HOME", dialogFolder.path.c_str(), 1);
    std::filesystem::current_path(dialogFolder.path);   // the exported tab's relative name lies here
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<Window>();
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow = nullptr;
    window.reset();
    return 0;
}
