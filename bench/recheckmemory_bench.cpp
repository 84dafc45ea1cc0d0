// recheckmemory_bench.cpp - what the process holds over ten checks in a row of one unchanged page with many links:
// F6 through the main window, as a user presses it again and again, beside the engine's check of the same page
// alone ten times in the same run.
//
// After each check (once the results it replaced are freed) the benchmark reads the process's resident size
// (/proc/self/status's VmRSS) as it is, with nothing given back first, and malloc's bytes in use over every arena (mallinfo2):
// rss_MiB_<n> and in_use_MiB_<n> for check n. rss_grown_pct is the largest rise of a later check's resident size
// over the second's (the first check also makes what stays for the session: the window's lists, the engine's
// tables), rss_grown_over_first_pct the same over the first's; rss_first_to_last_MiB the rise from the first check
// to the tenth; main_stall_worst_ms the worst lateness of a 10 ms timer on the main thread over the ten checks
// (their hand-overs, and the trims after freeing the results they replaced). BM_EngineTenTimes is the baseline:
// the engine's check of the page's lines and the freeing of its result, on the calling thread, ten times.
//
// The page is generated: ZOL_BENCH_SECTIONS sections (20,000 by default: about 4.5 MB, 60,000 links and 60,000
// messages), each with a local and a web link, an image without alternative text and misnested tags. Dialogs are
// answered by a reply script. The window's benchmark runs first, in a fresh process: the resident sizes are the
// whole process's.
#include "bench/benchsupport.h"
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "document/backgroundcheck.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/reportlistview.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

namespace {

constexpr int kChecks = 10;

BenchWindow* theWindow = nullptr;
std::vector<std::u16string>* thePageLines = nullptr;

/// The process's resident size in bytes (VmRSS): nothing is trimmed first.
double residentBytes() { return static_cast<double>(statusKilobytes("VmRSS:")) * 1024.0; }

/// Malloc's bytes in use over every arena, mapped blocks included.
double mallocInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

constexpr double kMiB = 1024.0 * 1024.0;

/// A generated page of sections, each with a local and a web link of its own, an image without alternative text
/// and misnested tags.
std::u16string pageText(int sections) {
    std::string text = "<!DOCTYPE html><html><head><title>Links</title></head><body>\n";
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        text += "<div class=\"c\"><h2>Section " + n + "</h2>\n<p>See <a href=\"p" + n + ".htm\">page " + n +
                "</a> and <a href=\"https://example.invalid/doc/" + n + "\">the manual</a>, <b>bold <i>text</b></i>."
                "</p>\n<img src=\"i" + n + ".png\"></div>\n";
    }
    text += "</body></html>\n";
    return utf8ToUtf16(text);
}

int pageSections() {
    const char* sections = std::getenv("ZOL_BENCH_SECTIONS");
    return sections ? std::max(1, std::atoi(sections)) : 20000;
}

/// The figures of ten checks: the resident size and malloc's bytes in use after each.
void report(benchmark::State& state, const std::vector<double>& resident, const std::vector<double>& inUse) {
    for (std::size_t i = 0; i < resident.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        state.counters["rss_MiB_" + n] = resident[i] / kMiB;
        state.counters["in_use_MiB_" + n] = inUse[i] / kMiB;
    }
    if (resident.size() < 2) return;
    const double most = *std::max_element(resident.begin() + 1, resident.end());
    state.counters["rss_grown_pct"] = (most - resident[1]) * 100.0 / resident[1];
    state.counters["rss_grown_over_first_pct"] = (most - resident[0]) * 100.0 / resident[0];
    state.counters["rss_first_to_last_MiB"] = (resident.back() - resident.front()) / kMiB;
}

/// F6 ten times on the unchanged page, each until its rows are all shown and the results it replaced are freed.
void BM_F6TenTimes(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    std::vector<double> resident, inUse;
    // A 10 ms timer on the main thread: its worst lateness is the longest stall of the window's events over the
    // checks, the hand-overs and the trims after them.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(10);
    QElapsedTimer clock;
    std::int64_t lastBeat = 0, worstLateness = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const std::int64_t now = clock.elapsed();
        worstLateness = std::max(worstLateness, now - lastBeat - 10);
        lastBeat = now;
    });
    for (auto _ : state) {
        for (int i = 0; i < kChecks; ++i) {
            clock.start();
            lastBeat = 0;
            beat.start();
            window.form->ToolsValidateClick();
            QCoreApplication::processEvents();
            for (ReportListView* list = window.form->ui->ResultsListView; list && list->pendingRows() > 0;)
                QCoreApplication::processEvents();
            waitForAbandonedChecks();
            QCoreApplication::processEvents();
            beat.stop();
            resident.push_back(residentBytes());
            inUse.push_back(mallocInUse());
        }
    }
    report(state, resident, inUse);
    state.counters["main_stall_worst_ms"] = static_cast<double>(worstLateness);
    state.counters["messages"] = window.document->messages.inarray;
    state.counters["links"] = window.document->linkCount;
    if (!window.document->isChecked() || window.document->linkCount == 0)
        state.SkipWithError("the check did not end with links");
}
BENCHMARK(BM_F6TenTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/// Baseline: the engine's check of the same lines, its result freed at once, ten times on this thread.
void BM_EngineTenTimes(benchmark::State& state) {
    const EngineEntryPoints& e = engineEntryPoints();
    std::vector<double> resident, inUse;
    for (auto _ : state) {
        for (int i = 0; i < kChecks; ++i) {
            const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
            e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML);
            for (const std::u16string& line : *thePageLines)
                e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
            e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1);
            const std::int32_t result = e.ZOLRunJob(0, heldConfigurationHandle(), job, 0);
            e.ZOLFreeHandle(job, 0);
            if (result >= 0) e.ZOLFreeHandle(result, 0);
            resident.push_back(residentBytes());
            inUse.push_back(mallocInUse());
        }
    }
    report(state, resident, inUse);
}
BENCHMARK(BM_EngineTenTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("zolrecheckmemorybench", ZOL_BENCH_ENGINE_LIBRARY);
    theWindow = window.get();
    prg->runtimeState->startupFinished = 1;
    window->form->resize(1000, 700);
    const std::u16string text = pageText(pageSections());
    window->document->editDocument->setText(text);
    auto lines = std::make_unique<std::vector<std::u16string>>(splitLines(text));
    thePageLines = lines.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    thePageLines = nullptr;
    theWindow = nullptr;
    window.reset();
    return 0;
}
