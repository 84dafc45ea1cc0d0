// scriptstrings_bench.cpp - the text built-ins and HTML value checks of user functions: strpos, stripos,
// replaceStringNoCase and convertString(0x10009) on 1 KB texts, mixed checkStringEx calls and checkArray mode 1,
// beside a plain C++ search of the same text and, as peers, the same loops run by php (when installed).
//
// Each benchmark runs one function whose loop makes all its calls; ns_per_op is per built-in call, the loop's
// own statements included. The peers time their own loop and print nanoseconds per operation.
#include "bench/benchsupport.h"
#include "bench/scriptbenchsupport.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scripttokenizer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

// 1 KB of text: words, a few references and runs of spaces, with the searched word only at its end.
std::u16string kilobyteText() {
    std::u16string text;
    while (text.size() < 1000) text += u"Some words &amp; more  words\t here, ";
    text.resize(1000);
    return text + u" Needle.";
}

constexpr const char16_t* kFunctions =
    u"function strposLoop() { for ($i = 0; $i < 100000; $i++) { $n = strpos($text, 'Needle'); } }\n"
    u"function striposLoop() { for ($i = 0; $i < 100000; $i++) { $n = stripos($text, 'NEEDLE'); } }\n"
    u"function replaceLoop() { for ($i = 0; $i < 100000; $i++) { $r = replaceStringNoCase($text, 'WORDS', 'w'); } }\n"
    u"function convertLoop() { for ($i = 0; $i < 100000; $i++) { $r = convertString(65545, $text); } }\n"
    u"function checkExLoop() { for ($i = 0; $i < 20000; $i++) {"
    u" $n = checkStringEx(0, 8, 'a, b, c, A, d');"
    u" $n = checkStringEx(1, 12, 'docs/index.html');"
    u" $n = checkStringEx(0, 17, 'http://example.org/a/b//c?q=1');"
    u" $n = checkStringEx(0, 37, '16x16 32x32 48x48');"
    u" $n = checkStringEx(0, 44, '5; URL=next.htm'); } }\n"
    u"function checkArrayLoop() { for ($i = 0; $i < 10000; $i++) { $n = checkArray(0, 1, $list); } }\n";

InterpreterW& loadedInterpreter() {
    static InterpreterW interpreter;
    if (!interpreter.program) {
        const std::u16string source(kFunctions);
        StrStoreExW text;
        text.setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        interpreter.program = std::make_unique<KXProgramStore>();
        tokenize(*interpreter.program, text, /*withFunctionList=*/true);
        const std::u16string t = kilobyteText();
        interpreter.variables.addValue(u"text")->resetToString().setStringAndStringLength(t.data(),
                                                                                       static_cast<int>(t.size()));
        VariableStore* list = interpreter.variables.addValue(u"list");
        for (int i = 0; i < 50; ++i) {
            const std::u16string item = u"item" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                        std::u16string(1, static_cast<char16_t>(u'0' + i / 26));
            list->getArrayElement(i)->resetToString().setStringAndStringLength(item.data(),
                                                                              static_cast<int>(item.size()));
        }
    }
    return interpreter;
}

void runFunction(benchmark::State& state, const char16_t* name, double calls) {
    if (!runScriptFunction(state, loadedInterpreter(), name, 1)) return;
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * calls,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Strpos1K(benchmark::State& s) { runFunction(s, u"strposLoop", 100000); }
void BM_Stripos1K(benchmark::State& s) { runFunction(s, u"striposLoop", 100000); }
void BM_ReplaceStringNoCase1K(benchmark::State& s) { runFunction(s, u"replaceLoop", 100000); }
void BM_ConvertString10009_1K(benchmark::State& s) { runFunction(s, u"convertLoop", 100000); }
void BM_CheckStringExMixed(benchmark::State& s) { runFunction(s, u"checkExLoop", 100000); }
void BM_CheckArrayMode1_50(benchmark::State& s) { runFunction(s, u"checkArrayLoop", 10000); }
BENCHMARK(BM_Strpos1K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stripos1K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceStringNoCase1K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertString10009_1K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckStringExMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckArrayMode1_50)->Unit(benchmark::kMillisecond);

// The plain baseline: the same 1 KB text searched with std::u16string_view::find.
void BM_PlainBaselineFind1K(benchmark::State& state) {
    const std::u16string text = kilobyteText();
    const std::u16string_view view(text);
    for (auto _ : state) benchmark::DoNotOptimize(view.find(u"Needle"));
    state.counters["ns_per_op"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainBaselineFind1K);

// ---- peers ----------------------------------------------------------------------------------------------

const BenchFolder& folder() {
    static BenchFolder f("zolscriptstrings");
    return f;
}

void peer(benchmark::State& state, const std::string& script, long count) {
    double ns = -1;
    for (auto _ : state) ns = runPeerScript(folder().path, "php", script, "php", count);
    if (ns < 0) {
        state.SkipWithError("php not installed or failed; peer skipped");
        return;
    }
    state.counters["ns_per_op"] = ns;
}

// The same 1 KB text in PHP (UTF-8 here; the text is ASCII, so the lengths agree).
const std::string kPhpText =
    R"($t = substr(str_repeat("Some words &amp; more  words\t here, ", 30), 0, 1000) . " Needle.";)";

std::string phpLoop(const std::string& body) {
    return "<?php $N = (int)$argv[1]; " + kPhpText + " $t0 = hrtime(true);\nfor ($i = 0; $i < $N; $i++) { " +
           body + " }\nprintf(\"%.3f\\n\", (hrtime(true) - $t0) / $N);";
}

void BM_PeerPhpStrpos(benchmark::State& s) { peer(s, phpLoop("$n = strpos($t, 'Needle');"), 100000); }
void BM_PeerPhpStripos(benchmark::State& s) { peer(s, phpLoop("$n = stripos($t, 'NEEDLE');"), 100000); }
void BM_PeerPhpStrIreplace(benchmark::State& s) { peer(s, phpLoop("$r = str_ireplace('WORDS', 'w', $t);"), 100000); }
void BM_PeerPhpConvert(benchmark::State& s) {
    peer(s, phpLoop("$r = trim(preg_replace('/\\s+/', ' ', html_entity_decode($t)));"), 100000);
}
BENCHMARK(BM_PeerPhpStrpos)->Iterations(3);
BENCHMARK(BM_PeerPhpStripos)->Iterations(3);
BENCHMARK(BM_PeerPhpStrIreplace)->Iterations(3);
BENCHMARK(BM_PeerPhpConvert)->Iterations(3);

}  // namespace
