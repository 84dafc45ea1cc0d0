// httpclient_bench.cpp - 10,000 GET requests, 8 in flight, to the loopback server: through HttpClient (driven by
// the Qt event loop, and pumped on a thread without one) beside the same requests through bare libcurl multi
// in the same run. Each run reports the growth of the resident memory across its requests; the counters show
// the last of three runs, after the first has warmed the memory.
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "tests/testsupport/loopbackserver.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// This counts the requests of one benchmark iteration, over all clients together. The first 8 are
// started up front and the other 9,992 each from the completion of an earlier one, so the number
// in flight stays at 8 until the last few.
constexpr int kRequests = 10000;
constexpr int kInFlight = 8;

// The server lives in a function static, and the initialiser of the second static sets its route
// exactly once, on the first call. That one must stay below the instance it configures.
LoopbackServer& server() {
    static LoopbackServer instance;
    static const bool routed = [] {
        LoopbackRoute page;
        page.headers = {"Content-Type: text/html"};
        page.body = std::string(512, 'x');
        instance.route("/page", page);
        instance.setRecording(false);
        return true;
    }();
    (void)routed;
    return instance;
}

/// Resident memory in kilobytes.
long residentKb() {
    // The first two fields of statm are the total and the resident size, both in pages. If the
    // file can't be opened or parsed, the result is 0.
    long pages = 0;
    long resident = 0;
    if (std::FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    // With 4,096-byte pages the factor is 4, so 250 resident pages give 1000. The division is done
    // first and in integers, so a page size must be a multiple of 1024 to convert exactly.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Runs kRequests GETs through kInFlight clients of the calling thread; wait drives the thread's loop until
/// finished() holds. Returns the number of failed requests.
template <class Wait>
int runThroughLayer(const std::string& url, Wait wait) {
    int started = 0;
    int finished = 0;
    int failed = 0;
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<std::unique_ptr<MemoryStream>> bodies;
    for (int i = 0; i < kInFlight; ++i) {
        auto client = std::make_unique<HttpClient>();
        auto body = std::make_unique<MemoryStream>();
        // Widens the URL byte by byte, which is right only while it is plain ASCII.
        client->setUrl(std::u16string(url.begin(), url.end()));
        client->setConnection(u"close");
        client->setRequestVer(u"1.1");
        client->setRcvdStream(body.get());
        HttpClient* raw = client.get();
        MemoryStream* stream = body.get();
        // The counters are captured by reference, but raw and stream by value, since they are
        // locals of this loop pass. Moving the unique_ptrs into the vectors below leaves the
        // objects where they are, so both pointers stay good.
        QObject::connect(raw, &HttpClient::requestDone, [&, raw, stream](int, std::uint16_t error) {
            ++finished;
            if (error != 0 || raw->statusCode() != 200) ++failed;
            // Once started reaches kRequests, the remaining completions start nothing and the
            // clients run dry one by one.
            if (started < kRequests) {
                ++started;
                // The stream is emptied before its client is started again, so bodies don't pile
                // up over the run.
                stream->clear();
                raw->getASync();
            }
        });
        clients.push_back(std::move(client));
        bodies.push_back(std::move(body));
    }
    for (auto& client : clients) {
        // Counted before the call, so a completion handler always sees a total that includes this
        // request.
        ++started;
        client->getASync();
    }
    // A failed request counts as finished too, so failures alone can't keep this from ending. The
    // handlers use the locals above, so wait must not return early.
    wait([&] { return finished >= kRequests; });
    return failed;
}

void BM_HttpClientQtLoop(benchmark::State& state) {
    const std::string url = server().url("/page");
    for (auto _ : state) {
        const long before = residentKb();
        const int failed = runThroughLayer(url, [](auto done) {
            while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        });
        state.counters["failed"] = failed;
        state.counters["rss_growth_kb"] = static_cast<double>(residentKb() - before);
    }
    // The rate divides by the elapsed time of all iterations: 3 iterations make 30,000 requests,
    // which over 6 seconds would show as 5,000 per second.
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(kRequests) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
}

void BM_HttpClientPumpedThread(benchmark::State& state) {
    const std::string url = server().url("/page");
    for (auto _ : state) {
        const long before = residentKb();
        int failed = 0;
        // The clients are created, pumped and destroyed on this thread, so its start and end are
        // part of the measured time.
        std::thread worker([&] {
            failed = runThroughLayer(url, [](auto done) {
                while (!done()) pumpHttpClients(100);
            });
        });
        // The join must come before failed is read, as the worker writes it without a lock.
        worker.join();
        state.counters["failed"] = failed;
        state.counters["rss_growth_kb"] = static_cast<double>(residentKb() - before);
    }
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(kRequests) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
}

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    // libcurl takes any other return value than the number of bytes it passed as a write error and
    // ends the transfer.
    return size * count;
}

/// The baseline: the same requests with the same headers through libcurl's multi interface alone, each of the
/// eight easy handles re-used request after request.
void BM_BareCurlMulti(benchmark::State& state) {
    const std::string url = server().url("/page");
    for (auto _ : state) {
        const long before = residentKb();
        CURLM* multi = curl_multi_init();
        curl_slist* headers = nullptr;
        // A header name with a colon and no value tells libcurl to leave out the header it would
        // otherwise send by itself.
        headers = curl_slist_append(headers, "Accept:");
        headers = curl_slist_append(headers, "Expect:");
        headers = curl_slist_append(headers, "Connection: close");
        std::vector<CURL*> easies;
        // Sized once and never grown, because the easy handles keep pointers to the elements.
        std::vector<std::string> bodies(kInFlight);
        int started = 0;
        int finished = 0;
        int failed = 0;
        for (int i = 0; i < kInFlight; ++i) {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
            // libcurl keeps the pointer and doesn't copy the list, so the list must outlive the
            // transfers; all eight handles share it.
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[static_cast<std::size_t>(i)]);
            // The same string is stored a second time as the private pointer, so the completion
            // loop can get from a handle back to its body.
            curl_easy_setopt(easy, CURLOPT_PRIVATE, &bodies[static_cast<std::size_t>(i)]);
            easies.push_back(easy);
            curl_multi_add_handle(multi, easy);
            ++started;
        }
        while (finished < kRequests) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            // One perform call can complete several transfers, so the queue is read until it is
            // empty.
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                if (message->data.result != CURLE_OK || status != 200) ++failed;
                ++finished;
                // A finished handle must be removed before it can be added again for its next
                // request. The removal also invalidates message, which is why the handle and the
                // result are read above.
                curl_multi_remove_handle(multi, easy);
                if (started < kRequests) {
                    ++started;
                    void* body = nullptr;
                    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &body);
                    static_cast<std::string*>(body)->clear();
                    curl_multi_add_handle(multi, easy);
                }
            }
            // Sleeps until a socket is ready or a libcurl timer is due, at most 100 ms; skipped
            // after the last completion so that no idle wait is timed.
            if (finished < kRequests) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        // Every handle has already been removed from the multi by its completion. The header list
        // goes only after the handles that point to it.
        for (CURL* easy : easies) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_multi_cleanup(multi);
        state.counters["failed"] = failed;
        // Read after the clean-up, so it shows what the process keeps, as in the other two
        // benchmarks, whose clients are gone by then.
        state.counters["rss_growth_kb"] = static_cast<double>(residentKb() - before);
    }
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(kRequests) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
}

// Wall time is the measure because much of a request is waiting, and because the pumped variant
// works on another thread than the one being timed.
BENCHMARK(BM_BareCurlMulti)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HttpClientQtLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HttpClientPumpedThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Done first, while no other thread of the program has been started here.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // This first call constructs the server, so its start-up falls outside the measured loops.
    if (!server().ok()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
