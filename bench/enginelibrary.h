// enginelibrary.h - the engine library as the benchmarks load it: every export bound from the build's library,
// ZOL_BENCH_ENGINE_LIBRARY, the way the editor binds them.
#pragma once

#include "engine/include/zolengine_abi.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>

#ifndef ZOL_BENCH_ENGINE_LIBRARY
#error "ZOL_BENCH_ENGINE_LIBRARY names the engine library the benchmark loads"
#endif

namespace benchengine {

struct Exports {
#define ZOL_BENCH_ENTRY(name) decltype(&::name) name = nullptr;
    ZOLENGINE_EXPORT_LIST(ZOL_BENCH_ENTRY)
#undef ZOL_BENCH_ENTRY
};

/// The exports, bound on first use; a library that cannot be loaded ends the benchmark with an exception.
inline const Exports& engineExports() {
    static const Exports exports = [] {
        void* library = dlopen(ZOL_BENCH_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) throw std::runtime_error(std::string("cannot load the engine: ") + dlerror());
        Exports e;
#define ZOL_BENCH_BIND(name) e.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
        ZOLENGINE_EXPORT_LIST(ZOL_BENCH_BIND)
#undef ZOL_BENCH_BIND
        return e;
    }();
    return exports;
}

}  // namespace benchengine
