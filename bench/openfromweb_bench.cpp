// openfromweb_bench.cpp - opening the generated 30 MB page from the loopback server into a tab of the main window
// (the fetch with its progress window, then the document's load), beside the HTTP layer's fetch of the same page
// alone and the edit layer's load of the same file alone, in the same run. The open's counter maxLoopGapMs is the
// longest the main loop went without running a 5 ms timer during the fetch's wait, and loadMs the part of the open
// after the fetch (the document's load, in which the loop does not run).
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/loopbackserver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

BenchWindow* theWindow = nullptr;
LoopbackServer* theServer = nullptr;
std::string thePage;  ///< the page's bytes as a file, for the load alone

/// The HTTP layer alone: the page into a file through a client of the main thread, driven by the Qt loop.
void BM_FetchAlone30MB(benchmark::State& state) {
    const std::string url = theServer->url("/big.htm");
    const std::string target = thePage + ".fetched";
    for (auto _ : state) {
        FileStream file;
        if (!file.open(target)) state.SkipWithError("cannot create the file");
        HttpClient client;
        client.setUrl(utf8ToUtf16(url));
        client.setConnection(u"close");
        client.setRcvdStream(&file);
        QEventLoop loop;
        std::uint16_t error = 0;
        QObject::connect(&client, &HttpClient::requestDone, &loop, [&](int, std::uint16_t code) {
            error = code;
            loop.quit();
        });
        client.getASync();
        loop.exec();
        if (error != 0 || client.statusCode() != 200) state.SkipWithError("fetch failed");
    }
}
BENCHMARK(BM_FetchAlone30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The edit layer alone: the same bytes loaded from a file, with detection of the encoding.
void BM_LoadAlone30MB(benchmark::State& state) {
    const StrStoreW name(utf8ToUtf16(thePage).c_str());
    for (auto _ : state) {
        EditDocument document;
        if (document.loadFromFile(name, -1) != 1) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadAlone30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The whole open of the address into a tab, closing the tab between iterations.
void BM_OpenFromWeb30MB(benchmark::State& state) {
    TZOLQEForm& form = *theWindow->form;
    const std::u16string url = utf8ToUtf16(theServer->url("/big.htm"));
    ModalReplyScript replies;  // a dialog would be a failure: it is recorded, not waited for
    std::uint64_t worstGap = 0;
    double loadMs = 0;
    for (auto _ : state) {
        std::uint64_t last = getTickCount64();
        std::uint64_t fetchEnd = 0;
        std::uint64_t gap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const std::uint64_t now = getTickCount64();
            gap = std::max(gap, now - last);
            last = now;
            fetchEnd = now;
        });
        ticker.start(5);
        fileinfoclass* opened = nullptr;
        AddNewFileTabParmClass request(url.c_str(), AddNewFileTabParmClass::kFetchHttpPaths |
                                                        AddNewFileTabParmClass::kNoValidation |
                                                        AddNewFileTabParmClass::kNoRecentFile);
        request.outDocument = &opened;
        const std::int32_t result = form.AddNewFileTab(request);
        const std::uint64_t end = getTickCount64();
        ticker.stop();
        if (result != 0 || !opened || !replies.shown().empty()) {
            state.SkipWithError("open failed");
            break;
        }
        worstGap = std::max(worstGap, gap);
        loadMs += static_cast<double>(end - fetchEnd);
        state.PauseTiming();
        opened->setSaved(true);
        form.CloseALLFiles(0);
        prg->runtimeState->freeClosedWindows();
        state.ResumeTiming();
    }
    state.counters["maxLoopGapMs"] = static_cast<double>(worstGap);
    state.counters["loadMs"] = state.iterations() ? loadMs / static_cast<double>(state.iterations()) : 0;
}
BENCHMARK(BM_OpenFromWeb30MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("openfromweb", ZOL_BENCH_ENGINE_LIBRARY);
    const std::string bytes = bigBenchPageText();
    thePage = window->folder.path.string() + "/big page.htm";
    std::ofstream(thePage, std::ios::binary) << bytes;
    LoopbackServer server;
    LoopbackRoute page;
    page.headers = {"Content-Type: text/html; charset=utf-8"};
    page.body = bytes;
    server.route("/big.htm", page);
    server.setRecording(false);
    if (!server.ok()) return 1;
    prg->runtimeState->startupFinished = 1;
    theWindow = window.get();
    theServer = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theServer = nullptr;
    theWindow = nullptr;
    window.reset();
    return 0;
}
