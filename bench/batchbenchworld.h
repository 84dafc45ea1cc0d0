// batchbenchworld.h - what the benchmarks of whole batch jobs over a generated site share: the program object and
// the engine made once in a private folder, a control thread that is never started, the event loop the job's
// hand-overs wait for, and the generated site of 1,111 linked pages.
#pragma once

#include "app/zolvanehooks.h"
#include "platform/base/registrystore.h"
#include "platform/ui/zolthread.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "engine/include/zolengine_ids.h"

#include <QApplication>
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>

#ifndef ZOL_BENCH_ENGINE_LIBRARY
#error "ZOL_BENCH_ENGINE_LIBRARY names the engine library the benchmark loads"
#endif

namespace batchbench {

/// Stands for the control thread (never started): hand-overs to the main thread go through the event loop.
class IdleThread : public ZolThread {
protected:
    void Execute() override {}
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The program object and the engine with an editor configuration, their settings and temporary files kept in
/// folder: made once for a benchmark's run.
class BenchProgram {
public:
    explicit BenchProgram(const std::filesystem::path& folder) {
        setenv("ZOLVANE_REGISTRY_DB", (folder / "registry.sqlite").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("TMPDIR", folder.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        RegistryStore::reopenDatabase();
        app_ = std::make_unique<QApplication>(argc_, argv_);
        installApplicationHooks();  // the run-time state's lists, as at start-up
        program_ = std::make_unique<prgclass>(prg);
        static void* library = dlopen(ZOL_BENCH_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library || initDLLPointers(library) != 0) throw std::runtime_error("cannot load the engine");
        configuration = engineEntryPoints().ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        // A new job reads the editor configuration; the program holds this one instead of loading the library.
        prg->runtimeState->configurationHandle = configuration;
    }
    ~BenchProgram() {
        engineEntryPoints().ZOLFreeHandle(configuration, 0);
        program_.reset();
        app_.reset();
        RegistryStore::reopenDatabase();
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    std::int32_t configuration = -1;

private:
    int argc_ = 1;
    char arg0_[8] = "bench";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<prgclass> program_;
};

/// Runs work on a thread of its own, as the job's control thread does in the program, while this (main) thread
/// runs the event loop that the work thread's hand-overs (progress lines, boxes) are waiting for.
inline void runBesideMainLoop(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread control([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done.store(true);
        // Wakes the loop below when no other event is on its way.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    control.join();
    if (error) std::rethrow_exception(error);
}

/// The site's 1,111 pages: page "p" links "p_0" ... "p_9" below depth 3 and the home page "p", with some text so
/// that checking has work. Hands each page's name, its text and its number of links to page, home page first.
inline void makeLinkedSite(const std::function<void(const std::string&, std::string, int)>& page) {
    std::vector<std::string> level{"p"};
    for (int depth = 0; depth <= 3; ++depth) {
        std::vector<std::string> next;
        for (const std::string& name : level) {
            std::string body = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>" + name +
                               "</title></head><body>\n<h1>" + name + "</h1>\n";
            for (int p = 0; p < 30; ++p) {
                body += "<p>Some text of paragraph " + std::to_string(p) +
                        " with <b>bold</b>, <i>italic</i> and <span class=\"x\">spanned</span> words.</p>\n";
            }
            body += "<ul>\n<li><a href=\"p.html\">home</a></li>\n";
            int links = 1;
            if (depth < 3) {
                for (int c = 0; c < 10; ++c) {
                    const std::string child = name + "_" + std::to_string(c);
                    body += "<li><a href=\"" + child + ".html\">" + child + "</a></li>\n";
                    next.push_back(child);
                    ++links;
                }
            }
            body += "</ul>\n</body></html>\n";
            page(name, std::move(body), links);
        }
        level = std::move(next);
    }
}

}  // namespace batchbench
