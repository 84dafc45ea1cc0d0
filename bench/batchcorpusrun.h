// batchcorpusrun.h - what the benchmarks of whole batch jobs over the page corpus share: the engine library
// loaded once, a control thread that is never started, the seconds since a start, and the Validate job over the
// corpus pages.
#pragma once

#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/htmlcorpus.h"
#include "platform/ui/zolthread.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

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

/// A Validate job of host with settings, its control thread control (never started) and the engine's
/// configuration, every page a file target to process. Its options, report and the rest are the caller's to set.
inline std::unique_ptr<BatchWizardJobClass> corpusValidateJob(BatchJobHost& host, batchwizclass& settings,
                                                              ZolThread& control, std::int32_t configuration,
                                                              const std::vector<benchcorpus::Page>& pages) {
    auto job = std::make_unique<BatchWizardJobClass>(host, &settings);
    job->controlThread = &control;
    job->editorConfigHandle = configuration;
    job->jobType = BatchWizardJobClass::kToolValidate;
    job->maxTargets = 100000;
    for (const benchcorpus::Page& page : pages) {
        auto target = std::make_unique<BatchWizTargetClass>(job.get());
        target->text.setString(page.name.c_str());
        target->flags = BatchWizTargetClass::kFile | BatchWizTargetClass::kProcess;
        job->tempTargets->addPointer(target.get());
        target.release();
    }
    return job;
}

}  // namespace corpusrun
