// scriptengine_bench.cpp - running user functions: a counting chain of statements, script-to-script calls of
// an empty function and host-to-script calls of a small hook, beside a plain C++ baseline and, as peer
// figures, equivalent scripts run by lua5.4 and tclsh (and php when installed).
//
// Each figure is given per operation (ns_per_op: one statement, one call) and with the heap allocations per
// operation counted by this program's operator new, so allocation in steady state shows as a nonzero
// allocs_per_op. The peers are separate processes that time their own loop and print nanoseconds per
// operation, so their figures exclude the process start; a peer that is not installed is skipped with a note.
// The loop benchmarks run one function whose body holds the whole loop (the loop's own test and step count
// in each operation); allocs_per_op is counted from the second call on, so warm-up allocations do not show.
#include "bench/benchsupport.h"
#include "bench/scriptbenchsupport.h"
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

namespace {
// Counts calls of the operator new below for the whole program, the harness included, and is not
// reset; a benchmark takes the difference of two readings. Relaxed order is enough, since the
// number guards no other data. It is constant-initialized, so allocations made during static
// initialization find it ready.
std::atomic<std::uint64_t> allocations{0};
}

// Kept out of line, so the compiler never pairs an inlined free() with the new-expression that allocated.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Counted before malloc runs, so a request that ends in bad_alloc counts too.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory here, so a request of 0
    // bytes asks for 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc and has to go back through free, which
// ignores null. The library's default array forms forward to this pair, so new[] is counted and
// released the same way.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
// The sized form, which a compiler may call when it knows the size of the object; free does not
// need the size.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Serves both as the repeat count in the generated script bodies and as the divisor of the
// figures, so the two stay in step when it changes.
constexpr int kChain = 1000;   // statements or calls per function body

// The loops of the control-flow benchmarks; each name is run whole and its count is the operations per call.
constexpr const char16_t* kLoopFunctions =
    u"function forLoop() { for ($i = 0; $i < 1000000; $i++) { } }\n"
    u"function whileIf() { $i = 0; $k = 0; while ($i < 1000000) { if ($i < 500000) { $k++; } else { $k--; } $i++; } }\n"
    u"function evalLoop() { for ($i = 0; $i < 10000; $i++) { $v = eval('1 + 2'); } }\n"
    u"function trimUpper() { for ($i = 0; $i < 100000; $i++) { $s = '  some text  '; $u = $s.trim().toUpper(); } }\n"
    u"function valueCalls() { $fn = function() { }; for ($i = 0; $i < 100000; $i++) { $fn(); } }\n"
    u"function setIntHasValue() { $a[0] = 'x'; $a[1] = 'y';"
    u" for ($i = 0; $i < 100000; $i++) { setInt('v', $i); $n = $a.hasValue('z', 'y'); } }\n";

// Appends piece without a separator, so a piece that is a statement brings its own leading space
// and semicolon. A times of 0 or less gives an empty text.
std::u16string repeated(std::u16string_view piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// An interpreter with the functions of the benchmarks loaded.
InterpreterW& loadedInterpreter() {
    // One interpreter serves all the benchmarks that run scripts in this process, so variables
    // left by one benchmark are still there when the next begins.
    static InterpreterW interpreter;
    // The program pointer doubles as the "already loaded" mark: the source is built and tokenized
    // on the first call, and later calls return at once.
    if (!interpreter.program) {
        // count holds 1,000 copies of the increment and calls holds 1,000 calls of empty, so the
        // one host call that enters either function is spread over 1,000 operations.
        const std::u16string source = u"function count() {" + repeated(u" $n = $n + 1;", kChain) + u" }\n" +
                                      u"function empty() { }\n" +
                                      u"function calls() {" + repeated(u" empty();", kChain) + u" }\n" +
                                      u"function hook() { $a = $in + 1; $b = 'done'; }\n" + kLoopFunctions;
        StrStoreExW text;
        // The narrowing to int has ample room: 1,000 increments of 13 characters and 1,000 calls
        // of 9 make 22,000, and the remaining functions add little.
        text.setStringAndStringLength(source.data(), static_cast<int>(source.size()));
        interpreter.program = std::make_unique<KXProgramStore>();
        // The benchmarks look their functions up by name through the program's findFunction, hence
        // the request for the function list.
        tokenize(*interpreter.program, text, /*withFunctionList=*/true);
    }
    return interpreter;
}

// Call this after the timed loop, when state.iterations() is final; allocationsBefore is the
// reading taken just before that loop. With 500 iterations of 1,000 operations the total is
// 500,000, so 10 ms of run time are 20 ns per operation and 250,000 allocations are 0.5 per
// operation.
void setPerOperation(benchmark::State& state, double operations, std::uint64_t allocationsBefore) {
    const double total = static_cast<double>(state.iterations()) * operations;
    // kIsRate divides the total by the elapsed time and kInvert turns that around, leaving time
    // per operation.
    state.counters["ns_per_op"] = benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_op"] =
        static_cast<double>(allocations.load(std::memory_order_relaxed) - allocationsBefore) / total;
}

// Makes one call of the function in each iteration, so operations has to equal what a single call
// does: kChain for the generated bodies, the loop's length for the functions in kLoopFunctions.
void runFunction(benchmark::State& state, const char16_t* name, double operations = kChain) {
    InterpreterW& interpreter = loadedInterpreter();
    // count reads $n in its first statement, so the variable must exist as an integer before the
    // warm call. It is set on each entry because the harness may enter a benchmark several times
    // while choosing the iteration count.
    interpreter.variables.addValue(u"n")->setType(VariableStore::kTypeInt);
    std::uint64_t before = 0;
    // The callback takes its reading between the warm call and the loop, which keeps first-call
    // allocations out of the figure. On a script error it never runs and before stays 0, so the
    // early return also prevents a difference against 0.
    if (!runScriptFunction(state, interpreter, name, 1,
                           [&before] { before = allocations.load(std::memory_order_relaxed); }))
        return;
    setPerOperation(state, operations, before);
}

// One operation is one $n = $n + 1 statement; the named-increment baseline below does the same
// number per iteration.
void BM_CountingChain(benchmark::State& state) { runFunction(state, u"count"); }
BENCHMARK(BM_CountingChain);

// One operation is a call of the empty function from within the script, found by its name in the
// source.
void BM_ScriptToScriptCalls(benchmark::State& state) { runFunction(state, u"calls"); }
BENCHMARK(BM_ScriptToScriptCalls);

// The last argument repeats the limit written in the script text of kLoopFunctions. If a limit
// changes there without changing here, both per-operation figures are off by that ratio.
void BM_ForLoop(benchmark::State& state) { runFunction(state, u"forLoop", 1000000); }
void BM_WhileWithIf(benchmark::State& state) { runFunction(state, u"whileIf", 1000000); }
// An operation is one turn of evalLoop, so it covers the eval of the string, the assignment and
// the loop's own step.
void BM_EvalOnePlusTwo(benchmark::State& state) { runFunction(state, u"evalLoop", 10000); }
void BM_TrimToUpperMembers(benchmark::State& state) { runFunction(state, u"trimUpper", 100000); }
void BM_FunctionValueCalls(benchmark::State& state) { runFunction(state, u"valueCalls", 100000); }
// An operation here is a pair, one setInt and one hasValue, so its figure is not that of a single
// built-in.
void BM_SetIntAndHasValue(benchmark::State& state) { runFunction(state, u"setIntHasValue", 100000); }
// An iteration runs a whole loop of 10,000 to 1,000,000 turns, so its time is shown in
// milliseconds; the per-operation counters are not affected by the unit.
BENCHMARK(BM_ForLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WhileWithIf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalOnePlusTwo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimToUpperMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionValueCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetIntAndHasValue)->Unit(benchmark::kMillisecond);

// The host sets $in, calls the hook the way the batch job does and reads $a back.
void BM_HostToScriptCalls(benchmark::State& state) {
    InterpreterW& interpreter = loadedInterpreter();
    ErrorStoreW errors;
    VariableStore result;
    const StrStoreW hook(u"hook");
    // Looked up once outside the timed work; the calls below reuse the index.
    const std::int32_t index = interpreter.program->findFunction(hook, 0);
    const std::uint32_t flags = InterpreterW::kCallUndefinedIsNoError | InterpreterW::kCallKeepErrors;
    std::int32_t i = 0;
    // The warm call and the timed calls share this body, so both take the same path. Finding $in
    // and $a by name is deliberately inside it, as part of the cost of a host call.
    auto once = [&] {
        VariableStore* in = interpreter.variables.addValue(u"in");
        // data.i is written directly below, so the type has to be int first; the test spares the
        // setType call once that holds.
        if (in->type != VariableStore::kTypeInt) in->setType(VariableStore::kTypeInt);
        // The input differs on each call: the warm call passes 1 and the hook leaves 2 in $a, the
        // next passes 2 and leaves 3.
        in->data.i = ++i;
        interpreter.callUserFunction(result, errors, hook, index, flags);
        benchmark::DoNotOptimize(interpreter.variables.findValue(u"a")->data.i);
    };
    // Lets the variables of the hook come into being before the allocation reading is taken.
    once();
    // After SkipWithError the harness does not run the body of the timed loop.
    if (errors.hasError) state.SkipWithError("script error");
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) once();
    setPerOperation(state, 1, before);
}
BENCHMARK(BM_HostToScriptCalls);

// The plain baseline: a global variable found by name in a hash map and incremented.
void BM_PlainBaselineNamedIncrement(benchmark::State& state) {
    std::unordered_map<std::u16string, std::int32_t> globals{{u"n", 0}};
    // Built outside the loop so that the timed part hashes and compares the name but does not
    // construct a string.
    const std::u16string name = u"n";
    const std::uint64_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        for (int k = 0; k < kChain; ++k) {
            // The map is seeded with this name, so find cannot return end() and the result is used
            // without a test.
            std::int32_t& n = globals.find(name)->second;
            // Passing each new value to DoNotOptimize keeps the compiler from folding the 1,000
            // increments into one addition.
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

// Hands count to the script as its N and reports the figure the script printed. The harness's own
// time column covers the whole runPeerScript call, so only ns_per_op compares with the benchmarks
// above.
void peer(benchmark::State& state, const char* program, const char* extension, const std::string& script,
          long count) {
    // Negative means no figure. Each iteration overwrites the value, so the last run is the one
    // reported.
    double ns = -1;
    for (auto _ : state) ns = runPeerScript(folder().path, program, script, extension, count);
    if (ns < 0) {
        state.SkipWithError((std::string(program) + " not installed or failed; peer skipped").c_str());
        return;
    }
    // A plain counter without rate flags, because the script has already divided by N.
    state.counters["ns_per_op"] = ns;
}

// os.clock gives CPU seconds, so 0.005 s for 1,000,000 turns prints 5.000. n is left global, like
// the script's $n. In these raw strings the first closing parenthesis directly followed by a
// double quote ends the literal, so a script must not contain that pair.
const std::string kLuaCount = R"(local N = tonumber(arg[1]); n = 0
local t = os.clock(); for i = 1, N do n = n + 1 end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
const std::string kLuaCalls = R"(local N = tonumber(arg[1]); function empty() end
local t = os.clock(); for i = 1, N do empty() end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
// The variable is called input because in is a reserved word in Lua.
const std::string kLuaHook = R"(local N = tonumber(arg[1]); function hook() a = input + 1; b = 'done' end
local t = os.clock(); for i = 1, N do input = i; hook(); local r = a end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";

// time reports microseconds as the first word of its result; lindex takes it and 1000.0 turns it
// into nanoseconds. 50,000 microseconds for 1,000,000 turns give 50.000. The loop sits in a proc,
// with n linked to the global.
const std::string kTclCount = R"(set N [lindex $argv 0]
proc run {N} { global n; set n 0; for {set i 0} {$i < $N} {incr i} { set n [expr {$n + 1}] } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
const std::string kTclCalls = R"(set N [lindex $argv 0]
proc empty {} {}
proc run {N} { for {set i 0} {$i < $N} {incr i} { empty } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
// Both procs need their global lines: without them set would create locals, and hook would not see
// the value of in.
const std::string kTclHook = R"(set N [lindex $argv 0]
proc hook {} { global a b in; set a [expr {$in + 1}]; set b done }
proc run {N} { global in a; for {set i 0} {$i < $N} {incr i} { set in $i; hook; set r $a } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";

// hrtime(true) is already in nanoseconds, so dividing by N is enough.
const std::string kPhpCount = R"(<?php $N = (int)$argv[1]; $GLOBALS['n'] = 0; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $GLOBALS['n'] = $GLOBALS['n'] + 1; }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
const std::string kPhpCalls = R"(<?php function e() {} $N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { e(); }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
// The loop runs at top level, where $in and $a are the globals that hook links to.
const std::string kPhpHook = R"(<?php function hook() { global $a, $b, $in; $a = $in + 1; $b = 'done'; }
$N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $in = $i; hook(); $r = $a; }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";

// The loops of the control-flow benchmarks in each peer language (the count is the loop's length).
const std::string kLuaFor = R"(local N = tonumber(arg[1]); local t = os.clock(); for i = 0, N - 1 do end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
// With N at 1,000,000 the branch changes at 500,000, as in whileIf, so k climbs through the first
// half and returns to 0.
const std::string kLuaWhileIf = R"(local N = tonumber(arg[1]); local t = os.clock(); i = 0; k = 0
while i < N do if i < N / 2 then k = k + 1 else k = k - 1 end i = i + 1 end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
// load compiles the text anew on each turn, which is the counterpart of evaluating a string.
const std::string kLuaEval = R"(local N = tonumber(arg[1]); local t = os.clock()
for i = 1, N do v = load("return 1 + 2")() end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
// The lazy capture stops before the trailing spaces, so the pattern yields "some text" and upper
// makes it "SOME TEXT".
const std::string kLuaTrimUpper = R"(local N = tonumber(arg[1]); local t = os.clock()
for i = 1, N do s = "  some text  "; r = s:match("^%s*(.-)%s*$"):upper() end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
const std::string kLuaValueCalls = R"(local N = tonumber(arg[1]); local fn = function() end; local t = os.clock()
for i = 1, N do fn() end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";
// Looks for the first candidate that occurs in a: "z" does not, "y" does, so n becomes 2. The
// inner break leaves only the search through a; the test of n then ends the outer loop.
const std::string kLuaSetHas = R"(local N = tonumber(arg[1]); a = {"x", "y"}; local t = os.clock()
for i = 1, N do v = i; local n = 0; for j, c in ipairs({"z", "y"}) do
  for _, e in ipairs(a) do if e == c then n = j break end end if n > 0 then break end end end
print(string.format("%.3f", (os.clock() - t) * 1e9 / N)))";

const std::string kTclFor = R"(set N [lindex $argv 0]
proc run {N} { for {set i 0} {$i < $N} {incr i} { } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
// The half is computed once before the loop, so the turns compare against a ready number.
const std::string kTclWhileIf = R"(set N [lindex $argv 0]
proc run {N} { set i 0; set k 0; set h [expr {$N / 2}]
  while {$i < $N} { if {$i < $h} { incr k } else { incr k -1 }; incr i } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
const std::string kTclEval = R"(set N [lindex $argv 0]
proc run {N} { for {set i 0} {$i < $N} {incr i} { set v [eval {expr {1 + 2}}] } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
const std::string kTclTrimUpper = R"(set N [lindex $argv 0]
proc run {N} { for {set i 0} {$i < $N} {incr i} { set s "  some text  "; set t [string toupper [string trim $s]] } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
// The value is a lambda of two empty lists, no parameters and no body, which apply runs.
const std::string kTclValueCalls = R"(set N [lindex $argv 0]
proc run {N} { set fn {{} {}}; for {set i 0} {$i < $N} {incr i} { apply $fn } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";
// p is the position of the candidate counted from 1. lsearch gives -1 for z, so p moves to 2, and
// finding y sets n to 2.
const std::string kTclSetHas = R"(set N [lindex $argv 0]
proc run {N} { set a {x y}; for {set i 0} {$i < $N} {incr i} { set v $i
  set n 0; set p 1; foreach c {z y} { if {[lsearch -exact $a $c] >= 0} { set n $p; break }; incr p } } }
puts [format %.3f [expr {[lindex [time {run $N} 1] 0] * 1000.0 / $N}]])";

const std::string kPhpFor = R"(<?php $N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
const std::string kPhpWhileIf = R"(<?php $N = (int)$argv[1]; $t = hrtime(true); $i = 0; $k = 0; $h = $N / 2;
while ($i < $N) { if ($i < $h) { $k++; } else { $k--; } $i++; }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
// PHP's eval hands back a value only through return, so the text differs from the '1 + 2' of the
// script.
const std::string kPhpEval = R"(<?php $N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $v = eval('return 1 + 2;'); }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
const std::string kPhpTrimUpper = R"(<?php $N = (int)$argv[1]; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $s = '  some text  '; $r = strtoupper(trim($s)); }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
const std::string kPhpValueCalls = R"(<?php $N = (int)$argv[1]; $fn = function() { }; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $fn(); }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";
// The keys start at 0, so the match on 'y' at key 1 gives 2, as in the Lua and Tcl versions.
const std::string kPhpSetHas = R"(<?php $N = (int)$argv[1]; $a = ['x', 'y']; $t = hrtime(true);
for ($i = 0; $i < $N; $i++) { $v = $i; $n = 0; foreach (['z', 'y'] as $j => $c) {
  if (in_array($c, $a, true)) { $n = $j + 1; break; } } }
printf("%.3f\n", (hrtime(true) - $t) / $N);)";

// The counts passed here are the lengths of the peers' loops. As each figure is per operation,
// they need not equal the 1,000 of the generated script bodies.
void BM_PeerLuaCountingLoop(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaCount, 1000000); }
void BM_PeerLuaCalls(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaCalls, 100000); }
void BM_PeerLuaHook(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaHook, 100000); }
void BM_PeerTclCountingLoop(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclCount, 1000000); }
void BM_PeerTclCalls(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclCalls, 100000); }
void BM_PeerTclHook(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclHook, 100000); }
void BM_PeerPhpCountingLoop(benchmark::State& s) { peer(s, "php", "php", kPhpCount, 1000000); }
void BM_PeerPhpCalls(benchmark::State& s) { peer(s, "php", "php", kPhpCalls, 100000); }
void BM_PeerPhpHook(benchmark::State& s) { peer(s, "php", "php", kPhpHook, 100000); }
void BM_PeerLuaFor(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaFor, 1000000); }
void BM_PeerLuaWhileIf(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaWhileIf, 1000000); }
// Kept at 10,000, the length of evalLoop, like the Tcl and PHP versions.
void BM_PeerLuaEval(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaEval, 10000); }
void BM_PeerLuaTrimUpper(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaTrimUpper, 100000); }
void BM_PeerLuaValueCalls(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaValueCalls, 100000); }
void BM_PeerLuaSetHas(benchmark::State& s) { peer(s, "lua5.4", "lua", kLuaSetHas, 100000); }
void BM_PeerTclFor(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclFor, 1000000); }
void BM_PeerTclWhileIf(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclWhileIf, 1000000); }
void BM_PeerTclEval(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclEval, 10000); }
void BM_PeerTclTrimUpper(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclTrimUpper, 100000); }
void BM_PeerTclValueCalls(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclValueCalls, 100000); }
void BM_PeerTclSetHas(benchmark::State& s) { peer(s, "tclsh", "tcl", kTclSetHas, 100000); }
void BM_PeerPhpFor(benchmark::State& s) { peer(s, "php", "php", kPhpFor, 1000000); }
void BM_PeerPhpWhileIf(benchmark::State& s) { peer(s, "php", "php", kPhpWhileIf, 1000000); }
void BM_PeerPhpEval(benchmark::State& s) { peer(s, "php", "php", kPhpEval, 10000); }
void BM_PeerPhpTrimUpper(benchmark::State& s) { peer(s, "php", "php", kPhpTrimUpper, 100000); }
void BM_PeerPhpValueCalls(benchmark::State& s) { peer(s, "php", "php", kPhpValueCalls, 100000); }
void BM_PeerPhpSetHas(benchmark::State& s) { peer(s, "php", "php", kPhpSetHas, 100000); }
// A fixed count keeps the harness from repeating the benchmark to find one, which would start the
// peer process many more times.
BENCHMARK(BM_PeerLuaFor)->Iterations(3);
BENCHMARK(BM_PeerLuaWhileIf)->Iterations(3);
BENCHMARK(BM_PeerLuaEval)->Iterations(3);
BENCHMARK(BM_PeerLuaTrimUpper)->Iterations(3);
BENCHMARK(BM_PeerLuaValueCalls)->Iterations(3);
BENCHMARK(BM_PeerLuaSetHas)->Iterations(3);
BENCHMARK(BM_PeerTclFor)->Iterations(3);
BENCHMARK(BM_PeerTclWhileIf)->Iterations(3);
BENCHMARK(BM_PeerTclEval)->Iterations(3);
BENCHMARK(BM_PeerTclTrimUpper)->Iterations(3);
BENCHMARK(BM_PeerTclValueCalls)->Iterations(3);
BENCHMARK(BM_PeerTclSetHas)->Iterations(3);
BENCHMARK(BM_PeerPhpFor)->Iterations(3);
BENCHMARK(BM_PeerPhpWhileIf)->Iterations(3);
BENCHMARK(BM_PeerPhpEval)->Iterations(3);
BENCHMARK(BM_PeerPhpTrimUpper)->Iterations(3);
BENCHMARK(BM_PeerPhpValueCalls)->Iterations(3);
BENCHMARK(BM_PeerPhpSetHas)->Iterations(3);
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
