// httpcore_bench.cpp - a 10 MB download from the loopback server through the HTTP core alone (an HttpTransfer
// pumped on the calling thread, no Qt) beside the same download through HttpClient, the core driven by Qt's event
// loop, in the same run. The ratio of the two times is the cost of the Qt adapter.
#include "platform/net/core/bytestream.h"
#include "platform/net/core/httpmulti.h"
#include "platform/net/core/httptransfer.h"
#include "platform/net/httpclient.h"
#include "tests/testsupport/loopbackserver.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kBodyBytes = 10 * 1024 * 1024;

LoopbackServer& server() {
    static LoopbackServer instance;
    static const bool routed = [] {
        LoopbackRoute big;
        big.headers = {"Content-Type: application/octet-stream"};
        big.body = std::string(kBodyBytes, 'b');
        instance.route("/big", big);
        instance.setRecording(false);
        return true;
    }();
    (void)routed;
    return instance;
}

std::u16string benchUrl() {
    const std::string url = server().url("/big");
    return std::u16string(url.begin(), url.end());
}

/// The core's transfer with nothing but the request-done event.
class BareTransfer final : public HttpTransfer {
public:
    using HttpTransfer::HttpTransfer;
    bool done = false;
    std::uint16_t error = 0;

private:
    void onRequestDone(HttpRequestType, std::uint16_t code) override {
        done = true;
        error = code;
    }
};

/// Checks one download; false (and the benchmark skipped with the reason) when it failed.
bool downloaded(benchmark::State& state, std::uint16_t error, int status, const MemoryStream& body) {
    if (error == 0 && status == 200 && body.size() == kBodyBytes) return true;
    state.SkipWithError("the download failed");
    return false;
}

void BM_HttpCoreBare(benchmark::State& state) {
    HttpMulti multi;
    BareTransfer transfer(multi);
    MemoryStream body;
    transfer.setUrl(benchUrl());
    transfer.setConnection(u"close");
    transfer.setRcvdStream(&body);
    for (auto _ : state) {
        body.clear();
        transfer.done = false;
        transfer.getASync();
        while (!transfer.done) multi.pump(100);
        if (!downloaded(state, transfer.error, transfer.statusCode(), body)) break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

void BM_HttpCoreThroughQtAdapter(benchmark::State& state) {
    HttpClient client;
    MemoryStream body;
    client.setUrl(benchUrl());
    client.setConnection(u"close");
    client.setRcvdStream(&body);
    bool done = false;
    std::uint16_t error = 0;
    QObject::connect(&client, &HttpClient::requestDone, [&](int, std::uint16_t code) {
        done = true;
        error = code;
    });
    for (auto _ : state) {
        body.clear();
        done = false;
        client.getASync();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!downloaded(state, error, client.statusCode(), body)) break;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}

// The warm-up takes the first downloads' costs (the server's threads, the stream's growth to 10 MB) out of both.
BENCHMARK(BM_HttpCoreBare)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)->MinTime(1.0)->Repetitions(5);
BENCHMARK(BM_HttpCoreThroughQtAdapter)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)->MinTime(1.0)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!server().ok()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
