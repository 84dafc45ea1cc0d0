// batchhttp_bench.cpp - the download rounds of a batch job on the loopback server.
//
// 500 pages of 50 KB with 10 requests in flight, through the job's rounds (the request pool, a fresh client per
// request, the handlers, the round's byte limit and its later rounds), beside the same downloads through the HTTP
// layer alone (ten clients, each starting the next request from its request-done event) in the same run. Then
// 100 pages behind 50 ms of server latency with 1, 10 and 100 requests in flight: downloads per second and the
// rounds the job needed. The job runs on a thread of its own, as its control thread does, with the real clock.
#include "app/zolvanehooks.h"
#include "batch/batchjobhost.h"
#include "batch/batchwizardjobclass.h"
#include "bench/batchbenchhost.h"
#include "bench/benchsupport.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "platform/base/registrystore.h"
#include "tests/testsupport/loopbackserver.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

namespace {

constexpr int kPages = 500;
constexpr int kLatencyPages = 100;
constexpr std::size_t kPageBytes = 50 * 1024;

/// The private folder, the application object, the program object (its run-time state holds the request pool)
/// and the loopback server, made once for the whole run.
class BenchWorld {
public:
    BenchWorld() {
        setenv("ZOLVANE_REGISTRY_DB", (folder + "/registry.sqlite").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        setenv("TMPDIR", folder.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        RegistryStore::reopenDatabase();
        app = std::make_unique<QApplication>(argc, argv);
        installApplicationHooks();  // the run-time state's lists, as at start-up
        program = std::make_unique<prgclass>(prg);
        LoopbackRoute page;
        page.headers = {"Content-Type: text/html"};
        page.body = std::string(kPageBytes, 'x');
        server.route("/page", page);
        page.delayMs = 50;
        server.route("/slow", page);
        server.setRecording(false);
    }
    ~BenchWorld() {
        program.reset();
        app.reset();
        RegistryStore::reopenDatabase();
    }

    BenchFolder privateFolder{"zolhttpbench"};  // declared first: removed after everything that uses it
    std::string folder = privateFolder.path.string();
    LoopbackServer server;

private:
    int argc = 1;
    char arg0[8] = "bench";
    char* argv[2] = {arg0, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<prgclass> program;
};

BenchWorld& world() {
    static BenchWorld w;
    return w;
}

struct RoundResult {
    int downloaded = 0;
    int rounds = 0;
};

/// pages URL targets of path (each address distinct) downloaded by a job's rounds with inFlight requests at
/// once, on a thread of its own.
RoundResult runJobRounds(const std::string& path, int pages, int inFlight,
                         std::uint64_t byteLimit = 1000000) {
    RoundResult result;
    std::thread control([&] {
        batchwizclass settings;
        settings.maxHttpRequests = inFlight;
        settings.optionFlags &= ~0x200u;   // the lines of level 1 only
        settings.optionFlags2 |= 0x1000u;
        BenchHost host;
        BatchWizardJobClass job(host, &settings);
        job.downloadByteLimit = byteLimit;
        for (int i = 0; i < pages; ++i) {
            const std::string address = world().server.url(path) + "?n=" + std::to_string(i);
            const std::u16string text(address.begin(), address.end());
            auto target = BatchWizTargetClass::createTarget(&job, text.c_str(), nullptr,
                                                            BatchWizTargetClass::kCreateUrl |
                                                                BatchWizTargetClass::kCreateNoCompanion);
            job.tempTargets->addPointer(target.release());
        }
        do {
            job.initiateHTTPDownloads();
            job.waitForHttpDownloads();
            ++result.rounds;
        } while ((job.jobFlags.load() & BatchWizardJobClass::kJobDownloadsLeft) && result.rounds < 1000);
        result.downloaded = job.readyCount.load();
        job.releaseHttpClients();
    });
    control.join();
    return result;
}

/// The baseline: the same pages through the HTTP layer alone, inFlight clients pumped on a thread without an
/// event loop, each client starting the next request from its request-done event.
int runLayerOnly(const std::string& path, int pages, int inFlight) {
    int succeeded = 0;
    std::thread worker([&] {
        int started = 0;
        int finished = 0;
        std::vector<std::unique_ptr<HttpClient>> clients;
        std::vector<std::unique_ptr<MemoryStream>> bodies;
        auto startNext = [&](HttpClient* client, MemoryStream* body) {
            const std::string address = world().server.url(path) + "?n=" + std::to_string(started++);
            client->setUrl(std::u16string(address.begin(), address.end()));
            body->clear();
            client->getASync();
        };
        for (int i = 0; i < inFlight; ++i) {
            auto client = std::make_unique<HttpClient>();
            auto body = std::make_unique<MemoryStream>();
            client->setConnection(u"close");
            client->setRequestVer(u"1.1");
            client->setRcvdStream(body.get());
            HttpClient* raw = client.get();
            MemoryStream* stream = body.get();
            QObject::connect(raw, &HttpClient::requestDone, [&, raw, stream](int, std::uint16_t error) {
                ++finished;
                if (error == 0 && raw->statusCode() == 200 && stream->size() == kPageBytes) ++succeeded;
                if (started < pages) startNext(raw, stream);
            });
            clients.push_back(std::move(client));
            bodies.push_back(std::move(body));
        }
        for (int i = 0; i < inFlight && started < pages; ++i) startNext(clients[i].get(), bodies[i].get());
        while (finished < started) pumpHttpClients(100);
    });
    worker.join();
    return succeeded;
}

void BM_JobRounds_500x50KB_10InFlight(benchmark::State& state) {
    world();
    RoundResult last;
    for (auto _ : state) last = runJobRounds("/page", kPages, 10);
    state.counters["downloaded"] = last.downloaded;
    state.counters["rounds"] = last.rounds;
    state.counters["downloads_per_s"] =
        benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JobRounds_500x50KB_10InFlight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The same with a byte limit no round reaches: one round, so the cost of the later rounds shows.
void BM_JobOneRound_500x50KB_10InFlight(benchmark::State& state) {
    world();
    RoundResult last;
    for (auto _ : state) last = runJobRounds("/page", kPages, 10, UINT64_MAX);
    state.counters["downloaded"] = last.downloaded;
    state.counters["rounds"] = last.rounds;
    state.counters["downloads_per_s"] =
        benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JobOneRound_500x50KB_10InFlight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LayerOnly_500x50KB_10InFlight(benchmark::State& state) {
    world();
    int downloaded = 0;
    for (auto _ : state) downloaded = runLayerOnly("/page", kPages, 10);
    state.counters["downloaded"] = downloaded;
    state.counters["downloads_per_s"] =
        benchmark::Counter(static_cast<double>(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayerOnly_500x50KB_10InFlight)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_JobRounds_50msLatency(benchmark::State& state) {
    world();
    const int inFlight = static_cast<int>(state.range(0));
    RoundResult last;
    for (auto _ : state) last = runJobRounds("/slow", kLatencyPages, inFlight);
    state.counters["downloaded"] = last.downloaded;
    state.counters["rounds"] = last.rounds;
    state.counters["downloads_per_s"] =
        benchmark::Counter(static_cast<double>(kLatencyPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JobRounds_50msLatency)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
