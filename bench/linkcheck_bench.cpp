// linkcheck_bench.cpp - the engine's link checker through its exports (the library loaded as the editor loads
// it) on 10,000 loopback links with 8 workers, beside bare libcurl multi with 8 requests in flight on the same
// links, in the same run; the ratio of the two times is the checker's cost. Each round's resident memory after it
// is reported, so growth across rounds shows. A third case measures a stop: 100 links to a server that never
// answers, 100 workers, and the time until the worker count (16002) is 0.
#include "bench/enginelibrary.h"
#include "engine/include/zolengine_abi.h"
#include "tests/testsupport/loopbackserver.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

constexpr int kLinks = 10000;
constexpr int kInFlight = 8;

using benchengine::Exports;
const Exports& engine() { return benchengine::engineExports(); }

LoopbackServer& server() {
    static LoopbackServer instance;
    static const bool routed = [] {
        LoopbackRoute link;
        link.headers = {"Content-Type: text/html"};
        link.body = "<p>linked</p>";
        instance.route("/link", link);
        LoopbackRoute silent;
        silent.neverAnswer = true;
        instance.route("/silent", silent);
        instance.setRecording(false);
        return true;
    }();
    (void)routed;
    return instance;
}

std::vector<std::string> linkAddresses() {
    std::vector<std::string> addresses;
    for (int i = 0; i < kLinks; ++i) addresses.push_back(server().url("/link?n=" + std::to_string(i)));
    return addresses;
}

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

/// Resident memory in KiB, -1 when not known.
long residentKiB() {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file) return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) value = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(file);
    return value;
}

/// The round-end notice the engine posts through the window-message callback.
struct RoundEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

RoundEnd& roundEnd() {
    static RoundEnd r;
    return r;
}

void onNotice(std::intptr_t, std::int32_t, const char16_t* command) {
    if (std::u16string_view(command) != u"-LinkCheckMessage 101") return;
    RoundEnd& r = roundEnd();
    std::lock_guard lock(r.mutex);
    r.done = true;
    r.ended.notify_all();
}

/// Starts a round under configuration; the window id is 1.
void startRound(std::int32_t configuration) {
    const Exports& e = engine();
    {
        std::lock_guard lock(roundEnd().mutex);
        roundEnd().done = false;
    }
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK);
    e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"1");
    e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"32769");
    e.ZOLRunJob(0, configuration, job, ZOLENGINE_LINKRUN_DEFAULT);
}

bool waitForRoundEnd(int timeoutMs) {
    std::unique_lock lock(roundEnd().mutex);
    return roundEnd().ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return roundEnd().done; });
}

std::int32_t newConfiguration(int threads) {
    const Exports& e = engine();
    e.ZOLSetPointer(ZOLENGINE_WINDOW_MESSAGE_CALLBACK, reinterpret_cast<ZOLGenericFunction>(&onNotice));
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_THREADS, threads);
    return configuration;
}

void BM_EngineLinkChecker(benchmark::State& state) {
    const Exports& e = engine();
    const std::vector<std::string> addresses = linkAddresses();
    std::vector<std::u16string> wide;
    for (const std::string& address : addresses) wide.push_back(u16(address));
    const std::int32_t configuration = newConfiguration(kInFlight);
    long firstRss = -1;
    long lastRss = -1;
    for (auto _ : state) {
        e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0);  // every round checks every link again
        for (const std::u16string& address : wide) e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, address.c_str());
        startRound(configuration);
        if (!waitForRoundEnd(600000)) {
            state.SkipWithError("the round did not end");
            break;
        }
        if (e.ZOLGetInteger5EZW(ZOLENGINE_LINK_STATUS, wide.back().c_str()) != ZOLENGINE_LINK_GOOD) {
            state.SkipWithError("a link was not good");
            break;
        }
        lastRss = residentKiB();
        if (firstRss < 0) firstRss = lastRss;
    }
    e.ZOLFreeHandle(configuration, 0);
    state.counters["links"] = kLinks;
    state.counters["rss_first_KiB"] = static_cast<double>(firstRss);
    state.counters["rss_last_KiB"] = static_cast<double>(lastRss);
    state.SetItemsProcessed(state.iterations() * kLinks);
}

/// The baseline: the same HEAD requests through one bare libcurl multi, kInFlight at a time, nothing kept.
void BM_BareCurlMulti(benchmark::State& state) {
    const std::vector<std::string> addresses = linkAddresses();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    curl_slist* headers = curl_slist_append(nullptr, "Connection: close");
    const auto discard = +[](char*, std::size_t size, std::size_t count, void*) { return size * count; };
    std::vector<CURL*> pool;
    for (int i = 0; i < kInFlight; ++i) pool.push_back(curl_easy_init());
    for (auto _ : state) {
        std::size_t next = 0;
        int running = 0;
        std::vector<CURL*> idle = pool;
        long good = 0;
        const auto startOne = [&](CURL* easy) {
            curl_easy_reset(easy);
            curl_easy_setopt(easy, CURLOPT_URL, addresses[next++].c_str());
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, discard);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy);
        };
        while (next < addresses.size() && !idle.empty()) {
            startOne(idle.back());
            idle.pop_back();
        }
        do {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                CURL* easy = message->easy_handle;
                long code = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
                if (message->data.result == CURLE_OK && code == 200) ++good;
                curl_multi_remove_handle(multi, easy);
                if (next < addresses.size()) {
                    startOne(easy);
                    ++running;
                }
            }
            if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        } while (running > 0 || next < addresses.size());
        if (good != kLinks) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    for (CURL* easy : pool) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
    state.counters["links"] = kLinks;
    state.SetItemsProcessed(state.iterations() * kLinks);
}

/// A stop with 100 slow links in flight: the time from the stop until no worker runs (16002 is 0).
void BM_StopWithSlowLinksInFlight(benchmark::State& state) {
    const Exports& e = engine();
    constexpr int kSlow = 100;
    const std::int32_t configuration = newConfiguration(kSlow);
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.ZOLSetInteger3(ZOLENGINE_LINKS_TO_CHECK, 0);
        for (int i = 0; i < kSlow; ++i) {
            const std::u16string address = u16(server().url("/silent?n=" + std::to_string(i)));
            e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, address.c_str());
        }
        const std::size_t before = server().connections();
        startRound(configuration);
        // Every worker has its request out before the stop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (server().connections() < before + kSlow && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        state.ResumeTiming();
        const auto stopAt = std::chrono::steady_clock::now();
        e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
        while (e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS) > 0) std::this_thread::yield();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopAt).count();
        worstMs = std::max(worstMs, ms);
        state.PauseTiming();
        waitForRoundEnd(10000);
        state.ResumeTiming();
    }
    e.ZOLFreeHandle(configuration, 0);
    state.counters["stop_worst_ms"] = worstMs;
}

}  // namespace

BENCHMARK(BM_EngineLinkChecker)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCurlMulti)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StopWithSlowLinksInFlight)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
