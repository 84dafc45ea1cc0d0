// messages_bench.cpp - importing a check's 10,000 messages into a document with their line markers and line
// colours, beside the engine calls alone that the import makes, in the same run.
//
// The result comes from the engine's test build (ZOLTestScriptedResult), bound as the editor binds the engine.
// Both cases read the same result: the baseline makes exactly the import's engine calls per message and keeps
// nothing; the import also makes the messages, files their categories, counts them, places one marker per
// message in a 10,000-line text and colours the lines. Warm: the text, the result and one import exist before
// timing, and each timed import replaces the messages of the one before (as a new check's import does).
#include "document/fileinfoclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "program/enginebinding.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace {

constexpr int kMessages = 10000;
constexpr int kLines = 10000;

using ScriptFunction = std::int32_t (*)(const char16_t*);

std::u16string decimal(int value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

/// A result of kMessages messages over the lines of the text, in line order as a check reports them: errors,
/// warnings, messages and comments in turn, every fifth in one of eight categories, every seventh a style one.
std::u16string resultScript() {
    std::u16string script;
    for (int i = 0; i < kMessages; ++i) {
        const int type = 1 + i % 4;
        const int line = 1 + i * kLines / kMessages;
        const std::u16string category = i % 5 == 0 ? u"Category " + decimal(i % 8) : u"";
        script += u"message\t" + decimal(type) + u"\t" + decimal(line) + u"\t" + decimal(1 + i % 30) + u"\t4\t" +
                  decimal(i % 7 == 0 ? 1 : 0) + u"\t" + decimal(100 + i % 50) + u"\t0\t0\t1\t" + category + u"\t-\t" +
                  u"Element \"p\" is not closed before line " + decimal(line + 1) + u".\n";
    }
    return script;
}

std::u16string documentText() {
    std::u16string text;
    for (int i = 0; i < kLines; ++i) text += u"<p class=\"row\">Line of the checked page, number " + decimal(i) + u"\n";
    return text;
}

/// The engine test build, bound into the editor's entry-point table; a benchmark cannot go on without it.
ScriptFunction bindScriptedEngine() {
    void* library = dlopen(ZOL_BENCH_SCRIPTED_ENGINE, RTLD_NOW | RTLD_LOCAL);
    if (!library || initDLLPointers(library) != 0) {
        std::fprintf(stderr, "cannot bind %s\n", ZOL_BENCH_SCRIPTED_ENGINE);
        std::exit(1);
    }
    return reinterpret_cast<ScriptFunction>(dlsym(library, "ZOLTestScriptedResult"));
}

/// One document with the text and the result, imported once so both cases start warm.
struct Fixture {
    fileinfoclass document;
    Fixture() {
        static const ScriptFunction script = bindScriptedEngine();
        document.editDocument->setText(documentText());
        document.setResultHandle(script(resultScript().c_str()), 0);
        document.importResults(fileinfoclass::kImportMessages);
    }
};

/// Made by main before the benchmarks run and freed before the application object goes.
Fixture* theFixture = nullptr;

Fixture& fixture() { return *theFixture; }

/// What the import asks of the engine per message, and nothing else.
void BM_EngineCallsAlone(benchmark::State& state) {
    const fileinfoclass& document = fixture().document;
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t h = document.resultHandle;
    for (auto _ : state) {
        std::int64_t sum = e.ZOLGetFlag(h, 3002, 0);
        const std::int32_t n = e.ZOLGetIntegerEZ(h, 6003);
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t id : {15000, 15001, 15002, 15003, 15013}) sum += e.ZOLGetInteger2EZ(h, id, i);
            for (std::int32_t id : {12001, 12006}) benchmark::DoNotOptimize(e.ZOLGetString2W(h, id, i));
            sum += e.ZOLGetInteger2EZ(h, 15017, i);
            benchmark::DoNotOptimize(e.ZOLGetString2W(h, 12004, i));
            for (std::int32_t id : {15005, 15014, 15015}) sum += e.ZOLGetInteger2EZ(h, id, i);
            benchmark::DoNotOptimize(e.ZOLGetString6W(27000, 1 + i % 4));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_EngineCallsAlone)->Unit(benchmark::kMillisecond);

/// The import: messages, categories, counts, markers and line colours.
void BM_ImportWithMarkersAndColours(benchmark::State& state) {
    fileinfoclass& document = fixture().document;
    for (auto _ : state) {
        document.messages.clean = 0;  // as after a new result: the next reader imports again
        benchmark::DoNotOptimize(document.importResults(fileinfoclass::kImportMessages));
    }
    if (document.messages.inarray != kMessages || document.editDocument->markerCount() != kMessages)
        state.SkipWithError("the import did not make every message and marker");
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ImportWithMarkersAndColours)->Unit(benchmark::kMillisecond);

/// Its two last steps alone, to show where the time goes.
void BM_MarkersAlone(benchmark::State& state) {
    fileinfoclass& document = fixture().document;
    for (auto _ : state) benchmark::DoNotOptimize(document.setLineMarkers());
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MarkersAlone)->Unit(benchmark::kMillisecond);

void BM_LineColoursAlone(benchmark::State& state) {
    fileinfoclass& document = fixture().document;
    for (auto _ : state) benchmark::DoNotOptimize(document.applyMessageLineColors());
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_LineColoursAlone)->Unit(benchmark::kMillisecond);

/// The same import with the document shown in a view, as in the window: each mark placed tells the view.
/// Last, since the view leaves the editor component's document with state the cases above do not have.
void BM_ImportIntoAShownDocument(benchmark::State& state) {
    fileinfoclass& document = fixture().document;
    EditView view;
    view.setEditDocument(document.editDocument);
    EditViewSettings settings;
    settings.highlightCaretLine = true;
    view.setViewSettings(settings);
    for (auto _ : state) {
        document.messages.clean = 0;
        benchmark::DoNotOptimize(document.importResults(fileinfoclass::kImportMessages));
    }
    view.setEditDocument(nullptr);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ImportIntoAShownDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto made = std::make_unique<Fixture>();
    theFixture = made.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theFixture = nullptr;
    return 0;
}
