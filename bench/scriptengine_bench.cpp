// scriptengine_bench.cpp - running user functions: a counting chain of statements, script-to-script calls of
// an empty function and host-to-script calls of a small hook, beside a plain C++ baseline and, as peer
// figures, equivalent scripts run by lua5.4 and tclsh (and php when installed).
//
// Each figure is given per operation (ns_per_op: one statement, one call) and with the heap allocations per
// operation counted by this program's operator new, so allocation in steady state shows as a nonzero
// allocs_per_op. The peers are separate processes that time their own loop and print nanoseconds per
// operation, so their figures exclude the process start; a peer that is not installed is skipped with a note.
// Until the loop statements land, the counting loop is a chain of 1,000 statements in one function body.
#include "bench/benchsupport.h"
#include "core/errorstorew.h"
#include "core/kxprogramstore.h"
#include "core/strstoreexw.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"
#include "script/scripttokenizer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
std::atomic<std::uint64_t> allocations{0};
}

// Kept out of line, so the compiler never pairs an inlined free() with the new-expression that allocated.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kChain = 1000;   // statements or calls per function body

std::u16string repeated(std::u16string_view piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// An interpreter with the functions of the benchmarks loaded.
InterpreterW& loadedInterpreter() {
    static InterpreterW interpreter;
    if (!interpreter.program) {
        const std::u16string source = u"function count() {" + repeated(u" $n = $n + 1;", kChain) + u" }\n" +
                                      u"function empty() { }\n" +
                                      u"function calls() {" + repeated(u" empty();", kChain) + u" }\n" +
                                      u"function hook() { $a = $in + 1; $b = 'done'; }\n";
        StrStoreExW text;
        text.setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        interpreter.program = std::make_unique<KXProgramStore>();
        tokenize(*interpreter.program, text, /*withFunctionList=*/true);
    }
    return interpreter;
}

void setPerOperation(benchmark::State& state, double operations, std::uint64_t allocationsBefore) {
    const double total = static_cast<double>(state.iterations()) * operations;
    state.counters["ns_per_op"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_op"] =
        static_cast<double>(allocations.load(std::memory_order_relaxed) - allocationsBefore) / total;
}

void runFunction(benchmark::State& state, const char16_t* name) {
    InterpreterW& interpreter = loadedInterpreter();
    ErrorStoreW errors;
    VariableStore result;
    const StrStoreW function(name);
    const std::int32_t index = interpreter.program->findFunction(function, 0);
    interpreter.variables.addValue(u"n")->setType(VariableStore::kTypeInt);
    interpreter.callUserFunction(result, errors, function, index, InterpreterW::kCallKeepErrors);   // warm
    if (errors.hasError) state.SkipWithError("script error");
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        interpreter.callUserFunction(result, errors, function, index, InterpreterW::kCallKeepErrors);
    }
    setPerOperation(state, kChain, before);
}

void BM_CountingChain(benchmark::State& state) { runFunction(state, u"count"); }
BENCHMARK(BM_CountingChain);

void BM_ScriptToScriptCalls(benchmark::State& state) { runFunction(state, u"calls"); }
BENCHMARK(BM_ScriptToScriptCalls);

// The host sets $in, calls the hook the way the batch job does and reads $a back.
void BM_HostToScriptCalls(benchmark::State& state) {
    InterpreterW& interpreter = loadedInterpreter();
    ErrorStoreW errors;
    VariableStore result;
    const StrStoreW hook(u"hook");
    const std::int32_t index = interpreter.program->findFunction(hook, 0);
    const std::uint32_t flags = InterpreterW::kCallUndefinedIsNoError | InterpreterW::kCallKeepErrors;
    std::int32_t i = 0;
    auto once = [&] {
        VariableStore* in = interpreter.variables.addValue(u"in");
        if (in->type != VariableStore::kTypeInt) in->setType(VariableStore::kTypeInt);
        in->data.i = ++i;
        interpreter.callUserFunction(result, errors, hook, index, flags);
        benchmark::DoNotOptimize(interpreter.variables.findValue(u"a")->data.i);
    };
    once();
    if (errors.hasError) state.SkipWithError("script error");
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) once();
    setPerOperation(state, 1, before);
}
BENCHMARK(BM_HostToScriptCalls);

// The plain baseline: a global variable found by name in a hash map and incremented.
void BM_PlainBaselineNamedIncrement(benchmark::State& state) {
    std::unordered_map<std::u16string, std::int32_t> globals{{u"n", 0}};
    const std::u16string name = u"n";
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        for (int k = 0; k < kChain; ++k) {
            std::int32_t& n = globals.find(name)->second;
            benchmark::DoNotOptimize(n = n + 1);
        }
    }
    setPerOperation(state, kChain, before);
}
BENCHMARK(BM_PlainBaselineNamedIncrement);

// ---- peers ----------------------------------------------------------------------------------------------

const BenchFolder& folder() {
    static BenchFolder f("zolscriptpeer");
    return f;
}

// Runs program with the script file and the count (no shell), its output going to a file; the number it
// printed (nanoseconds per operation), or -1 when it could not be run.
double runPeer(const char* program, const std::string& script, const char* extension, long count) {
    const std::filesystem::path file = folder().path / (std::string("peer.") + extension);
    const std::filesystem::path output = folder().path / "peer.out";
    std::ofstream(file) << script;
    const std::string fileText = file.string();
    const std::string countText = std::to_string(count);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(fileText.c_str()),
                    const_cast<char*>(countText.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    std::ifstream in(output);
    double ns = -1;
    if (!(in >> ns)) return -1;
    return ns;
}

void peer(benchmark::State& state, const char* program, const char* extension, const std::string& script,
          long count) {
    double ns = -1;
    for (auto _ : state) ns = runPeer(program, script, extension, count);
    if (ns < 0) {
        state.SkipWithError((std::string(program) + " not installed or failed; peer skipped").c_str());
        return;
    }
    state.counters["ns_per_op"] = ns;
}

const std::string kLuaCount = R"(local N = tonumber(arg[1]); n = 0
local t = os.clock(); for i = 1, N do n = n + 1 end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
const std::string kLuaCalls = R"(local N = tonumber(arg[1]); function empty() end
local t = os.clock(); for i = 1, N do empty() end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
const std::string kLuaHook = R"(local N = tonumber(arg[1]); function hook() a = input + 1; b = 'done' end
local t = os.clock(); for i = 1, N do input = i; hook(); local r = a end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";

const std::string kTclCount = R"(set N [lindex $argv 0]
proc run {N} { global n; set n 0; for {set i 0} {$i < $N} {incr i} { set n [expr {$n + 1}] } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
const std::string kTclCalls = R"(set N [lindex $argv 0]
proc empty {} {}
proc run {N} { for {set i 0} {$i < $N} {incr i} { empty } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
const std::string kTclHook = R"(set N [lindex $argv 0]
proc hook {} { global a b in; set a [expr {$in + 1}]; set b done }
proc run {N} { global in a; for {set i 0} {$i < $N} {incr i} { set in $i; hook; set r $a } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";

const std::string kPhpCount = R"(<?php $N = (int)$argv[1]; $GLOBALS['n'] = 0; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $GLOBALS['n'] = $GLOBALS['n'] + 1; }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
const std::string kPhpCalls = R"(<?php function e() {} $N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { e(); }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
const std::string kPhpHook = R"(<?php function hook() { global $a, $b, $in; $a = $in + 1; $b = 'done'; }
$N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $in = $i; hook(); $r = $a; }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";

void BM_PeerLuaCountingLoop(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaCount, 1000000); }
void BM_PeerLuaCalls(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaCalls, 100000); }
void BM_PeerLuaHook(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaHook, 100000); }
void BM_PeerTclCountingLoop(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclCount, 1000000); }
void BM_PeerTclCalls(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclCalls, 100000); }
void BM_PeerTclHook(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclHook, 100000); }
void BM_PeerPhpCountingLoop(benchmark::State& s) { peer(s, "php", "php", kPhpCount, 1000000); }
void BM_PeerPhpCalls(benchmark::State& s) { peer(s, "php", "php", kPhpCalls, 100000); }
void BM_PeerPhpHook(benchmark::State& s) { peer(s, "php", "php", kPhpHook, 100000); }
BENCHMARK(BM_PeerLuaCountingLoop)->Iterations(3);
BENCHMARK(BM_PeerLuaCalls)->Iterations(3);
BENCHMARK(BM_PeerLuaHook)->Iterations(3);
BENCHMARK(BM_PeerTclCountingLoop)->Iterations(3);
BENCHMARK(BM_PeerTclCalls)->Iterations(3);
BENCHMARK(BM_PeerTclHook)->Iterations(3);
BENCHMARK(BM_PeerPhpCountingLoop)->Iterations(3);
BENCHMARK(BM_PeerPhpCalls)->Iterations(3);
BENCHMARK(BM_PeerPhpHook)->Iterations(3);

}  // namespace
