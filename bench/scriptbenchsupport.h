// scriptbenchsupport.h - what the script benchmarks share: calling a user function of a loaded interpreter, warm
// first, then as the timed work.
#pragma once

#include "core/errorstorew.h"
#include "core/strstorew.h"
#include "core/variablestore.h"
#include "script/interpreterw.h"

#include <benchmark/benchmark.h>

#include <cstdint>

/// Calls the user function name of interpreter once to warm it; a script error skips the benchmark and gives
/// false. Otherwise calls it callsPerIteration times in every timed iteration and gives true. before, when given,
/// runs after the warm call and before timing starts.
template <class BeforeTiming = void (*)()>
bool runScriptFunction(benchmark::State& state, InterpreterW& interpreter, const char16_t* name,
                       int callsPerIteration, BeforeTiming before = [] {}) {
    ErrorStoreW errors;
    VariableStore result;
    const StrStoreW function(name);
    const std::int32_t index = interpreter.program->findFunction(function, 0);
    interpreter.callUserFunction(result, errors, function, index, InterpreterW::kCallKeepErrors);  // warm
    if (errors.hasError) {
        state.SkipWithError("script error");
        return false;
    }
    before();
    for (auto _ : state)
        for (int call = 0; call < callsPerIteration; ++call)
            interpreter.callUserFunction(result, errors, function, index, InterpreterW::kCallKeepErrors);
    return true;
}
