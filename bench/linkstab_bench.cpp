// linkstab_bench.cpp - the Links tab's refresh for a document with 10,000 links while a link check runs and its
// statuses arrive, beside the results window's own refresh of the same links with no check running, in the same
// run.
//
// The document's result comes from the engine's test build (ZOLTestScriptedResult), which is the whole engine
// with a scripted result added, so its link checker checks the 10,000 loopback links for real. The checked refresh
// is the one the command queue runs at the end of a round ("-LinkCheckMessage 101": the tab image, the list and
// the link commands), timed while a round runs; the plain one is fileinfoclass::updateLinksResults alone. Both
// refresh the same links with the same statuses known: the first kAnswered links are answered at once and the
// rest never, so every round stops with exactly those answers in and the check still running (its workers wait
// on links without an answer); the plain refresh runs after such a round was stopped. The progress notices of
// the round are handled before the timing. Both refreshes make the list's rows in slices from the event loop:
// each slice is timed as the loop would run it, and the time of a refresh is its call and all its slices.
// "median ms" is the median of the iterations' times ("median call ms" of the call alone, "median cpu ms" of
// the main thread's CPU time), and "ratio" ("cpu_ratio") a checked refresh's median over the plain one's
// (measured first in the same run). The longest single piece is reported as "longest ms": the main thread is
// blocked for no longer than that; "longest cpu ms" is the same piece's main-thread CPU time, without the time
// the thread waited for a core on a loaded machine. The rows' in-place refresh at a progress notice of the round
// is timed too.
#include "app/commandqueue.h"
#include "bench/benchwindow.h"
#include "document/editorlinkstore.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/reportlistview.h"
#include "program/interfaceclass.h"
#include "program/tzoleditormessagewindow.h"
#include "tests/testsupport/loopbackserver.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using ScriptFunction = std::int32_t (*)(const char16_t*);
using Clock = std::chrono::steady_clock;

constexpr int kLinks = 10000;
/// The links the server answers at once; it never answers the others.
constexpr int kAnswered = 1000;

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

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

/// A result with kLinks links to the loopback server, each a different address.
std::u16string resultScript() {
    std::u16string links = u"texts\tlinks", types = u"texts\tlinkstypes", lines = u"integers\tlinks_line",
                   characters = u"integers\tlinks_char";
    for (int i = 0; i < kLinks; ++i) {
        // Appended piece by piece: GCC 12's -O3 sees an impossible length in the prefix insert of "\t" + text.
        links += u'\t';
        links += u16(server().url((i < kAnswered ? "/link?n=" : "/silent?n=") + std::to_string(i)));
        types += u"\ta href";
        lines += u'\t';
        lines += u16(std::to_string(1 + i));
        characters += u"\t5";
    }
    return links + u"\n" + types + u"\n" + lines + u"\n" + characters + u"\n";
}

struct Window : BenchWindow {
    ScriptFunction script = nullptr;
    std::u16string result;

    Window() : BenchWindow("zollinkstabbench", ZOL_BENCH_SCRIPTED_ENGINE) {
        script = reinterpret_cast<ScriptFunction>(dlsym(library, "ZOLTestScriptedResult"));
        if (!script) {
            std::fprintf(stderr, "cannot find the scripted results\n");
            std::exit(1);
        }
        prg->runtimeState->startupFinished = 1;
        new TZOLEditorMessageWindow(form.get());
        // Every link is listed: above 500 links the default lists only the known bad ones.
        prg->interfaceSettings->Flags4 &= ~0x40000u;
        std::u16string text;
        for (int i = 0; i < kLinks; ++i) text += u"<p><a href=\"link\">link</a>\n";
        document->editDocument->setText(text);
        result = resultScript();
        form->ui->ResultsPageControl->setActivePage(form->ui->LinksSheet);
    }
    /// A fresh result: every link not checked, not yet handed to the link checker.
    void newResult() { document->setResultHandle(script(result.c_str()), 0); }
    std::int32_t threads() const { return engineEntryPoints().ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS); }
    /// How many of the result's links the link checker has answered.
    int answeredLinks() const {
        const auto readStatuses = engineEntryPoints().ZOLGetLinkStatuses;
        if (!readStatuses || !document->links) return 0;
        std::vector<const char16_t*> addresses;
        for (EditorLinkStore_Loc* place : *document->links)
            if (place && place->link) addresses.push_back(place->link->c_str());
        std::vector<std::int32_t> statuses(addresses.size(), -1);
        if (readStatuses(addresses.data(), static_cast<std::int32_t>(addresses.size()), statuses.data()) != 0) return 0;
        return static_cast<int>(std::count_if(statuses.begin(), statuses.end(), [](std::int32_t status) {
            return status >= 0 && status != ZOLENGINE_LINK_NOT_CHECKED;
        }));
    }
    /// Waits until the links the server answers are answered, at most 20 s, and runs the notices that came.
    bool waitForAnswers() {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (answeredLinks() < kAnswered && Clock::now() < end) waitForEvents(5);
        processCommandQueue();
        return answeredLinks() == kAnswered;
    }
    /// Has the Links list show every row of the document (shown), as it does when the round started from the
    /// Links tab, or nothing (not shown), as after a fresh result.
    void showList(bool shown) {
        ReportListView& list = *form->ui->LinksListView;
        if (!shown) {
            list.clear();
            list.setTag(0);
            return;
        }
        if (list.tag() != reinterpret_cast<std::intptr_t>(document) || (list.count() != kLinks && !list.isFilling()))
            document->updateLinksResults(fileinfoclass::kFillForce);
        list.finishFill();
    }
    /// Stops a running round and waits for its end (its notices still queued are run), at most 10 s.
    void finishRound() {
        if (threads() > 0)
            if (auto stop = engineEntryPoints().ZOLSetFlag2) stop(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_STOP_LINK_CHECKING, 1);
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (threads() > 0 && Clock::now() < end) waitForEvents(20);
        processCommandQueue();
    }
};

Window* theWindow = nullptr;

/// The longest piece of main-thread work: its wall time and its CPU time.
struct Longest {
    double ms = 0;
    double cpuMs = 0;
    /// Runs piece, keeping its times when they are the longest yet.
    template <typename Piece>
    void time(Piece&& piece) {
        const auto start = Clock::now();
        const double cpu = threadCpuMs();
        piece();
        cpuMs = std::max(cpuMs, threadCpuMs() - cpu);
        ms = std::max(ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
};

/// The median of values (the lower middle one of an even count); 0 for none.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

/// The median time of the plain refresh, the baseline of the checked ones, and its main-thread CPU time.
double& baselineMedianMs() {
    static double ms = 0;
    return ms;
}
double& baselineMedianCpuMs() {
    static double ms = 0;
    return ms;
}

/// Runs the slices of the Links list's fill one by one, as the event loop would, each timed.
void runSlices(Longest& longest) {
    ReportListView& list = *theWindow->form->ui->LinksListView;
    while (list.isFilling() || list.pendingRows() > 0) longest.time([&list] { list.showPendingSlice(); });
}

/// Ends the last round, starts a new one over a new result (its list filled first when listShown) and waits for
/// the answers that come; the round goes on, the list showing every row of the document when listShown, else
/// nothing.
void startRoundWithStatuses(benchmark::State& state, Window& w, bool listShown) {
    w.finishRound();
    if (auto reset = engineEntryPoints().ZOLSetInteger3) reset(ZOLENGINE_LINKS_TO_CHECK, 0);  // check again
    w.newResult();
    if (listShown) {
        w.document->updateLinksResults(fileinfoclass::kFillForce);
        w.form->ui->LinksListView->finishFill();
    }
    w.form->checkLinks(nullptr, TZOLQEFormTestAccess::kCheckLinksByUser);
    if (!w.waitForAnswers()) state.SkipWithError("the answered links did not come in");
    if (w.threads() == 0) state.SkipWithError("the round ended");
    w.showList(listShown);
}

/// The times of refreshes in milliseconds: the whole of each (its call and all its slices) and its call alone.
struct RefreshTimes {
    std::vector<double> whole, call, cpu;
};

/// Reports the longest piece and the median times, with the whole's ratio to the plain refresh's when withRatio.
void report(benchmark::State& state, const Longest& longest, const RefreshTimes& times, bool withRatio) {
    state.counters["longest ms"] = longest.ms;
    state.counters["longest cpu ms"] = longest.cpuMs;
    state.counters["median ms"] = median(times.whole);
    state.counters["median call ms"] = median(times.call);
    state.counters["median cpu ms"] = median(times.cpu);
    if (withRatio && baselineMedianMs() > 0) state.counters["ratio"] = median(times.whole) / baselineMedianMs();
    if (withRatio && baselineMedianCpuMs() > 0) state.counters["cpu_ratio"] = median(times.cpu) / baselineMedianCpuMs();
    if (theWindow->form->ui->LinksListView->count() != kLinks) state.SkipWithError("the list is not complete");
    state.SetItemsProcessed(state.iterations() * kLinks);
}

/// Times one refresh into times.
template <typename Call>
void timeRefresh(Longest& longest, RefreshTimes& times, Call&& call) {
    const double cpu = threadCpuMs();
    const auto start = Clock::now();
    longest.time(call);
    const auto called = Clock::now();
    runSlices(longest);
    times.whole.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    times.call.push_back(std::chrono::duration<double, std::milli>(called - start).count());
    times.cpu.push_back(threadCpuMs() - cpu);
}

/// The results window's own refresh of the Links tab, no check running: a fresh result of the same links, with
/// the same answers known as in a checked refresh (from a round stopped before), whose statuses it reads.
void BM_LinksRefreshWithoutCheck(benchmark::State& state) {
    Window& w = *theWindow;
    Longest longest;
    RefreshTimes times;
    for (auto _ : state) {
        // The same work as at a notice: a fresh result whose links are imported already.
        state.PauseTiming();
        startRoundWithStatuses(state, w, false);
        w.finishRound();
        w.newResult();
        w.document->importResults(fileinfoclass::kImportLinks);
        state.ResumeTiming();
        timeRefresh(longest, times, [&w] {
            benchmark::DoNotOptimize(w.document->updateLinksResults(fileinfoclass::kFillForce));
        });
    }
    baselineMedianMs() = median(times.whole);
    baselineMedianCpuMs() = median(times.cpu);
    report(state, longest, times, /*withRatio=*/false);
}

/// The refresh at a round's end notice while the round runs: the statuses that arrived are read for every link.
/// Argument 1: the list shows the document while the round runs, as when the check starts from the Links tab, so
/// the progress notices before the end brought its rows up to date and the refresh clears them first; 0: it
/// shows nothing, as the plain refresh finds it.
void BM_LinksRefreshWhileChecking(benchmark::State& state) {
    Window& w = *theWindow;
    Longest longest;
    RefreshTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        startRoundWithStatuses(state, w, state.range(0) != 0);
        state.ResumeTiming();
        timeRefresh(longest, times, [] {
            prg->runtimeState->addCommand(u"-LinkCheckMessage 101", 0);
            processCommandQueue();
        });
    }
    // The list is counted as the measured refresh left it: ending the round refills it in slices again.
    report(state, longest, times, /*withRatio=*/true);
    w.finishRound();  // after the timed loop: not measured
}

/// The in-place refresh of the rows at a progress notice (fileinfoclass::refreshLinkRows) while a round runs, the
/// list filled before the round started: at most a hundred notices come in a round, each walks the links.
void BM_LinkRowsAtNoticeWhileChecking(benchmark::State& state) {
    Window& w = *theWindow;
    Longest longest;
    RefreshTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        startRoundWithStatuses(state, w, true);
        state.ResumeTiming();
        const double cpu = threadCpuMs();
        const auto start = Clock::now();
        longest.time([&w] { w.document->refreshLinkRows(); });
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        times.whole.push_back(ms);
        times.call.push_back(ms);
        times.cpu.push_back(threadCpuMs() - cpu);
    }
    report(state, longest, times, /*withRatio=*/false);
    w.finishRound();
}

BENCHMARK(BM_LinksRefreshWithoutCheck)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_LinksRefreshWhileChecking)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_LinkRowsAtNoticeWhileChecking)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<Window>();
    theWindow = window.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window->finishRound();
    theWindow = nullptr;
    window.reset();
    return 0;
}
