// batchcorpusrun.h - what the benchmarks of whole batch jobs over the page corpus share: the engine library
// loaded once, a control thread that is never started, and the seconds since a start.
#pragma once

#include "platform/ui/zolthread.h"
#include "program/enginebinding.h"

#include <dlfcn.h>

#include <chrono>
#include <stdexcept>

#ifndef ZOL_BENCH_ENGINE_LIBRARY
#error "ZOL_BENCH_ENGINE_LIBRARY names the engine library the benchmark loads"
#endif

namespace corpusrun {

/// Stands for the control thread (never started): without an application object the hand-overs run at once.
class IdleThread : public ZolThread {
protected:
    void Execute() override {}
};

/// Loads the engine library once and binds its entry points; throws when it cannot.
inline void bindEngine() {
    static void* library = dlopen(ZOL_BENCH_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library || initDLLPointers(library) != 0) throw std::runtime_error("cannot load the engine");
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace corpusrun
