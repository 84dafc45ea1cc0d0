// crawl_bench.cpp - a batch job following the links of a 1,111-page site over HTTP from the loopback server,
// beside the HTTP layer's fetch of the same pages plus the engine alone on them, in the same run.
//
// The site is follow_bench's: fan-out 10, depth 3, each page linking its ten children and the home page. The job
// starts from the home page's address alone (Validate, link checking off) and downloads, checks and follows every
// page, its control thread here and the engine work thread beside it, with the real clock. The baseline fetches
// the 1,111 addresses through the HTTP layer with as many requests in flight as the job allows, then runs the
// engine alone on each page (a job a page, as the work thread asks for it). Counters: the ratio of the crawl to
// that sum (at most 1.3), each part, and the same ratio of the process's CPU time (every thread, the server's too),
// which other work on a loaded machine moves less. A page not processed exactly once fails the run.
#include "app/zolvanehooks.h"
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/batchbenchworld.h"
#include "bench/benchsupport.h"
#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/registrystore.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/loopbackserver.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef ZOL_BENCH_ENGINE_LIBRARY
#error "ZOL_BENCH_ENGINE_LIBRARY names the engine library the benchmark loads"
#endif

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using T = BatchWizTargetClass;

using batchbench::IdleThread;
using batchbench::runBesideMainLoop;
using batchbench::secondsSince;

/// CPU seconds of the whole process (every thread, the loopback server's too): a figure that the other work on a
/// loaded machine moves less than the wall time.
double processCpuSeconds() {
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// One page of the site: its path on the server, its file (for the engine alone) and its length.
struct SitePage {
    std::string path;
    std::u16string file;
    std::size_t bytes = 0;
};

/// The private folder, the program object, the engine and the loopback server with the site, made once.
class BenchWorld {
public:
    BenchWorld() {
        makeSite();
        server.setRecording(false);
    }
    ~BenchWorld() { server.stop(); }

    BenchFolder privateFolder{"zolcrawlbench"};  // declared first: removed after everything that uses it
    fs::path folder = privateFolder.path;
    batchbench::BenchProgram program{folder};
    const std::int32_t configuration = program.configuration;
    LoopbackServer server;
    std::vector<SitePage> pages;

private:
    /// The linked site as files (for the engine alone), each page served at "/site/<name>.html".
    void makeSite() {
        const fs::path site = folder / "site";
        fs::create_directories(site);
        batchbench::makeLinkedSite([&](const std::string& name, std::string body, int) {
            const fs::path file = site / (name + ".html");
            std::ofstream(file, std::ios::binary) << body;
            SitePage page{"/site/" + name + ".html", utf8ToUtf16(file.string()), body.size()};
            LoopbackRoute route;
            route.headers = {"Content-Type: text/html; charset=utf-8"};
            route.body = std::move(body);
            server.route(page.path, std::move(route));
            pages.push_back(std::move(page));
        });
    }};

BenchWorld& world() {
    static BenchWorld w;
    return w;
}

/// The job's settings: no link checking, normal verbosity.
void setUp(batchwizclass& settings) { settings.optionFlags &= ~(0x20u | 0x200u); }

/// The main phase from the home page's address alone; false when a page was not processed exactly once.
bool crawlSite(BenchWorld& w, double& seconds) {
    BenchHost host;
    batchwizclass settings;
    setUp(settings);
    IdleThread control;
    auto job = std::make_unique<BatchWizardJobClass>(host, &settings);
    job->controlThread = &control;
    job->editorConfigHandle = w.configuration;
    job->jobType = BatchWizardJobClass::kToolValidate;
    job->maxTargets = 100000;
    const std::string home = w.server.url(w.pages.front().path);
    auto start = BatchWizTargetClass::createTarget(job.get(), utf8ToUtf16(home).c_str(), nullptr,
                                                   T::kCreateUrl | T::kCreateNoCompanion);
    start->flags |= T::kProcess | T::kFollowLinks;
    job->tempTargets->addPointer(start.release());
    const Clock::time_point began = Clock::now();
    runBesideMainLoop([&] { job->jobMainProcessing(); });
    seconds = secondsSince(began);
    const bool once = job->documentsProcessed.load() == static_cast<std::int32_t>(w.pages.size()) &&
                      job->tempTargets->inarray == w.pages.size();
    job->releaseHttpClients();
    return once;
}

/// The HTTP layer alone: every page's address fetched by inFlight clients pumped on a thread of its own, each
/// client starting the next request from its request-done event; the number of whole pages received.
std::size_t fetchSite(const BenchWorld& w, int inFlight) {
    std::size_t whole = 0;
    std::thread worker([&] {
        std::size_t started = 0;
        std::size_t finished = 0;
        std::vector<std::unique_ptr<HttpClient>> clients;
        std::vector<std::unique_ptr<MemoryStream>> bodies;
        std::vector<std::size_t> pageOf(static_cast<std::size_t>(inFlight));
        const auto startNext = [&](std::size_t client) {
            pageOf[client] = started;
            clients[client]->setUrl(utf8ToUtf16(w.server.url(w.pages[started++].path)));
            bodies[client]->clear();
            clients[client]->getASync();
        };
        for (int i = 0; i < inFlight; ++i) {
            auto client = std::make_unique<HttpClient>();
            auto body = std::make_unique<MemoryStream>();
            client->setConnection(u"close");
            client->setRequestVer(u"1.1");
            client->setRcvdStream(body.get());
            const std::size_t index = clients.size();
            QObject::connect(client.get(), &HttpClient::requestDone, [&, index](int, std::uint16_t error) {
                ++finished;
                if (error == 0 && clients[index]->statusCode() == 200 &&
                    bodies[index]->size() == w.pages[pageOf[index]].bytes) {
                    ++whole;
                }
                if (started < w.pages.size()) startNext(index);
            });
            clients.push_back(std::move(client));
            bodies.push_back(std::move(body));
        }
        for (std::size_t i = 0; i < clients.size() && started < w.pages.size(); ++i) startNext(i);
        while (finished < started) pumpHttpClients(100);
    });
    worker.join();
    return whole;
}

/// The engine alone: one job a page, as the work thread sets it up.
void checkSite(const BenchWorld& w) {
    const EngineEntryPoints& e = engineEntryPoints();
    for (const SitePage& page : w.pages) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, 6);
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, 0x4000, 1);
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, 0x10000, 1);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, page.file.c_str());
        e.ZOLSetInteger(job, ZOLENGINE_JOB_INPUT_MODE, ZOLENGINE_INPUT_FILE);
        e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, 2, 1);
        const std::int32_t result = e.ZOLRunJob(0, w.configuration, job, 0);
        benchmark::DoNotOptimize(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS));
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(job, 0);
    }
}

void BM_CrawlBesideFetchAndEngine(benchmark::State& state) {
    BenchWorld& w = world();
    batchwizclass settings;
    setUp(settings);
    double fetchTotal = 0, engineTotal = 0, crawlTotal = 0, baselineCpu = 0, crawlCpu = 0;
    bool whole = true;
    bool once = true;
    for (auto _ : state) {
        double cpu = processCpuSeconds();
        Clock::time_point start = Clock::now();
        whole = fetchSite(w, settings.maxHttpRequests) == w.pages.size() && whole;
        fetchTotal += secondsSince(start);
        start = Clock::now();
        checkSite(w);
        engineTotal += secondsSince(start);
        baselineCpu += processCpuSeconds() - cpu;
        double seconds = 0;
        cpu = processCpuSeconds();
        once = crawlSite(w, seconds) && once;
        crawlCpu += processCpuSeconds() - cpu;
        crawlTotal += seconds;
    }
    if (!whole) state.SkipWithError("the HTTP layer did not fetch every page whole");
    if (!once) state.SkipWithError("a page was not processed exactly once");
    const double n = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(w.pages.size());
    state.counters["fetch_s"] = fetchTotal / n;
    state.counters["engine_s"] = engineTotal / n;
    state.counters["crawl_s"] = crawlTotal / n;
    state.counters["ratio_to_fetch_and_engine"] = crawlTotal / (fetchTotal + engineTotal);
    state.counters["cpu_ratio"] = crawlCpu / baselineCpu;
}

}  // namespace

BENCHMARK(BM_CrawlBesideFetchAndEngine)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
