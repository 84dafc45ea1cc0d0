// openfromweb_bench.cpp - opening the generated 30 MB page from the loopback server into a tab of the main window
// (the fetch with its progress window, then the document's load in the fetch's completion), beside the HTTP
// layer's fetch of the same page alone and the edit layer's load of the same file alone, in the same run. The
// open's counter maxLoopGapMs is the longest the main loop went without running a 5 ms timer during the fetch,
// after AddNewFileTab has returned, startMs the time of that call (the request, the progress window, the start),
// and loadMs the pause of the completion that loads the document (the loop does not run in it).
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editdocument.h"
#include "platform/net/core/bytestream.h"
#include "platform/net/httpclient.h"
#include "platform/ui/modalreply.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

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

/// The whole open of the address into a tab: AddNewFileTab starts the fetch and returns; the document opens in
/// the fetch's completion. The tab is closed between iterations.
void BM_OpenFromWeb30MB(benchmark::State& state) {
    TZOLQEFormTestAccess& form = *theWindow->form;
    const std::u16string url = utf8ToUtf16(theServer->url("/big.htm"));
    ModalReplyScript replies;  // a dialog would be a failure: it is recorded, not waited for
    auto& documents = *prg->runtimeState->documents;
    std::uint64_t worstGap = 0;
    double loadMs = 0;
    double startMs = 0;
    for (auto _ : state) {
        const std::uint32_t before = documents.inarray;
        std::uint64_t last = getTickCount64();
        std::uint64_t gap = 0;
        std::uint64_t load = 0;
        bool opened = false;
        QEventLoop loop;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const std::uint64_t now = getTickCount64();
            if (documents.inarray > before) {
                // The pause that ends here held the document's load in the completion.
                load = now - last;
                opened = true;
                loop.quit();
            } else {
                gap = std::max(gap, now - last);
            }
            last = now;
        });
        ticker.start(5);
        AddNewFileTabParmClass request(url.c_str(), AddNewFileTabParmClass::kFetchHttpPaths |
                                                        AddNewFileTabParmClass::kNoValidation |
                                                        AddNewFileTabParmClass::kNoRecentFile);
        const std::uint64_t callStart = getTickCount64();
        if (form.AddNewFileTab(request) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        last = getTickCount64();
        startMs += static_cast<double>(last - callStart);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        ticker.stop();
        if (!opened || !replies.shown().empty()) {
            state.SkipWithError("the document did not open");
            break;
        }
        worstGap = std::max(worstGap, gap);
        loadMs += static_cast<double>(load);
        state.PauseTiming();
        form.CloseALLFiles(0);
        prg->runtimeState->freeClosedWindows();
        state.ResumeTiming();
    }
    state.counters["maxLoopGapMs"] = static_cast<double>(worstGap);
    const double iterations = state.iterations() ? static_cast<double>(state.iterations()) : 1;
    state.counters["loadMs"] = loadMs / iterations;
    state.counters["startMs"] = startMs / iterations;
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
