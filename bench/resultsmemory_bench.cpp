// resultsmemory_bench.cpp - the memory a check's results hold: F6 on a generated page of about 100,000 messages
// through the main window (the engine's result, the document's messages, the Main list), the first time and again
// on the checked page, beside the engine's result alone and the plainest copy of its messages in the same run (a
// vector of records with their own strings, read through the engine's calls).
//
// Counters: held_B_per_message is the rise of the resident size once the work is done and the allocator has given
// back what it could, divided by the messages; BM_DocumentMessages counts what the document itself holds for its
// messages (their import and the Main list's rows). peak_MB is the high-water mark above the start: the second
// check's should not pass the first's. longest_block_ms is the longest time the main thread went without handling
// its events from F6 until the window is idle with every row shown, and longest_block_cpu_ms the most CPU time the
// main thread used in one such gap (the same figure without the time it waited for a core). BM_F6Untitled is the
// first check of a new document without a file type, which chooses the type and its scheme first; BM_F6ResultsHidden
// the first check of a session's page with the results window hidden, which the check shows. BM_RefreshPieces
// times the pieces after the engine returns one by one (the import, the Main list's fill, the first jump to an error).
// BM_F6TenTimes checks the same unchanged page ten times in a row and reads malloc's bytes in use over every arena
// (mallinfo2) after each: first_ and tenth_B_per_message above the page without results, grown_pct the largest
// rise of a later check over the first. BM_F6ThriceLargePage does the same three times on a page of 600,000 messages
// on short lines (second_ and third_grown_pct over the first), with the results window shown (/0) and hidden before
// the first check as at the start of a session (/1; the check shows it). Both read the bytes once the results a check
// replaced are freed (a thread of their own frees them); in_flight_MiB is the most still being freed when a
// check's rows were all shown. Dialogs are answered by a reply script. ZOL_BENCH_SECTIONS sets the page's sections
// (12,500 by default: about 62,500 messages; 69,200 make the 20 MB page of about 345,000); ZOL_BENCH_WRAP=0 turns
// word wrap off in the editor (on by default).
#include "bench/benchwindow.h"
#include "core/char16.h"
#include "core/strstorewcarver.h"
#include "document/backgroundcheck.h"
#include "document/filetypes.h"
#include "document/msginfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/reportlistview.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

namespace {

BenchWindow* theWindow = nullptr;
std::vector<std::u16string>* thePageLines = nullptr;

/// The CPU time the calling thread has used, in milliseconds: on a shared machine the main thread's blocks are
/// told apart from the time it waited for a core.
double mainThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// Malloc's bytes in use over every arena, mapped blocks included, after freed memory is given back.
double bytesInUse() {
    malloc_trim(0);
    StrStoreWCarver::releaseSpareBlocks();
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double heldSince(double start) {
    malloc_trim(0);
    StrStoreWCarver::releaseSpareBlocks();
    return statusKilobytes("VmRSS:") * 1024.0 - start;
}

/// A generated page: sections with the faults a generated page repeats (misnested tags, images without
/// alternative text, unknown attributes, table cells without rows), about eight messages each.
std::u16string pageText(int sections) {
    std::string text = "<!DOCTYPE html><html><head><title>Generated</title></head><body>\n";
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        text += "<div class=\"c\" foo=\"" + n + "\"><h2>Section " + n + "</h2><p>Text with <a href=\"p" + n +
                ".htm\">a link</a> and <b>bold <i>text</b></i> &amp; more.</p><img src=\"i" + n +
                ".png\"><table><td>1<td>2</table><font color=red>x</font></div>\n";
    }
    text += "</body></html>";
    return utf8ToUtf16(text);
}

/// The sections of the benchmarks' page: ZOL_BENCH_SECTIONS, else 12,500.
int pageSections() {
    const char* sections = std::getenv("ZOL_BENCH_SECTIONS");
    return sections ? std::max(1, std::atoi(sections)) : 12500;
}

/// The engine's check of the page alone; the result handle, which the caller frees.
std::int32_t engineCheck() {
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML);
    for (const std::u16string& line : *thePageLines) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
    e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1);
    const std::int32_t result = e.ZOLRunJob(0, heldConfigurationHandle(), job, 0);
    e.ZOLFreeHandle(job, 0);
    return result;
}

/// The plainest copy of a message: every field, each text its own string.
struct PlainMessage {
    std::int32_t type, line, character, span, group, id, programFlag, secondProgramFlag;
    bool mayDisable;
    std::u16string text, category, matchText, typeName, lineText;
};

void BM_EngineResultAlone(benchmark::State& state) {
    std::int32_t messages = 0;
    double held = 0;
    for (auto _ : state) {
        const double start = startPeak();
        const std::int32_t result = engineCheck();
        held = heldSince(start);
        messages = engineEntryPoints().ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES);
        engineEntryPoints().ZOLFreeHandle(result, 0);
    }
    state.counters["messages"] = messages;
    state.counters["held_B_per_message"] = messages > 0 ? held / messages : 0;
}
BENCHMARK(BM_EngineResultAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/// Baseline: the engine's messages read into a plain vector of records, beside the engine's result.
void BM_PlainMessageVector(benchmark::State& state) {
    const EngineEntryPoints& e = engineEntryPoints();
    std::int32_t messages = 0;
    double held = 0;
    for (auto _ : state) {
        const std::int32_t result = engineCheck();
        messages = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES);
        const double start = startPeak();
        std::vector<PlainMessage> copy;
        copy.reserve(static_cast<std::size_t>(messages));
        const auto text = [&](std::int32_t id, std::int32_t i) {
            const char16_t* t = e.ZOLGetString2W(result, id, i);
            return std::u16string(t ? t : u"");
        };
        for (std::int32_t i = 1; i <= messages; ++i) {
            PlainMessage m{e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_LINE, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_CHARACTER, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_SPAN, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_GROUP, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_ID, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_PROGRAM_FLAG, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_SECOND_PROGRAM_FLAG, i),
                           e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MAY_DISABLE, i) != 0,
                           text(ZOLENGINE_RESULT_MESSAGE_TEXT, i),
                           text(ZOLENGINE_RESULT_CATEGORY, i),
                           text(ZOLENGINE_RESULT_MATCH_TEXT, i),
                           {},
                           {}};
            const char16_t* typeName = e.ZOLGetString6W(ZOLENGINE_MESSAGE_TYPE_NAMES, m.type);
            m.typeName = typeName ? typeName : u"";
            m.lineText = decimalText(m.line);
            copy.push_back(std::move(m));
        }
        held = heldSince(start);
        benchmark::DoNotOptimize(copy.data());
        copy = {};
        e.ZOLFreeHandle(result, 0);
    }
    state.counters["messages"] = messages;
    state.counters["held_B_per_message"] = messages > 0 ? held / messages : 0;
}
BENCHMARK(BM_PlainMessageVector)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

enum class F6Case { First, Again, Untitled, Hidden };

/// F6 through the window; Again on the checked page, First after its results are dropped, Untitled as the first
/// check of a new document that has no file type yet (its results dropped, its type and syntax scheme unset).
void f6(benchmark::State& state, F6Case which) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;  // the marker notice is answered, not waited for
    const bool again = which == F6Case::Again;
    if (again && !window.document->isChecked()) window.form->ToolsValidateClick();
    if (!again && window.document->isChecked()) window.document->freeResults();
    if (which == F6Case::Untitled) {
        // The results window is shown first, as after any earlier check: showing it is timed by BM_F6First.
        if (!(prg->interfaceSettings->Flags40 & interfaceclass::kFlags40ResultsShown)) window.form->ViewResultsClick();
        window.document->fileType = kFileTypeAutomatic;
        window.document->detectedFileType = 0;
        window.document->editDocument->setActiveSyntaxScheme(u"");
        QCoreApplication::processEvents();
    }
    if (which == F6Case::Hidden) {
        // As at the start of a session: the results window hidden, so the message lines are not coloured.
        window.form->HideResultsWindowClick();
        window.form->updateLineColoursFlag();
        QCoreApplication::processEvents();
    }
    double peak = 0;
    double held = 0;
    double longestBlock = 0;
    double longestBlockCpu = 0;
    for (auto _ : state) {
        const double start = startPeak();
        // The longest time the main thread went without handling its events: the gap between two ticks of a
        // timer that is due every millisecond, through the check and until the window is idle again.
        QTimer ticks;
        auto last = std::chrono::steady_clock::now();
        double lastCpu = mainThreadCpuMs();
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            const double cpu = mainThreadCpuMs();
            longestBlockCpu = std::max(longestBlockCpu, cpu - lastCpu);
            lastCpu = cpu;
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            longestBlock = std::max(longestBlock, gap);
            last = now;
        });
        ticks.start(1);
        window.form->ToolsValidateClick();
        QCoreApplication::processEvents();
        // Rows still shown in slices after the command returned count too.
        for (ReportListView* list = window.form->ui->ResultsListView; list && list->pendingRows() > 0;)
            QCoreApplication::processEvents();
        ticks.stop();
        peak = peakSince(start);
        held = heldSince(start);
    }
    state.counters["longest_block_ms"] = longestBlock;
    state.counters["longest_block_cpu_ms"] = longestBlockCpu;
    const double messages = window.document->messages.inarray;
    state.counters["messages"] = messages;
    state.counters["listed"] = window.form->ui->ResultsListView->count();
    state.counters["peak_MB"] = peak / 1e6;
    if (messages > 0) state.counters["held_B_per_message"] = held / messages;
    if (!window.document->isChecked() || window.form->ui->ResultsListView->count() == 0)
        state.SkipWithError("the check did not fill the results window");
}

/// What the document holds for the messages of a check: their import and the Main list's rows, made again from
/// the checked page's result (the messages and rows of the check before are freed first, outside the count).
void BM_DocumentMessages(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    fileinfoclass& document = *window.document;
    if (!document.isChecked()) window.form->ToolsValidateClick();
    ReportListView& list = *window.form->ui->ResultsListView;
    double held = 0;
    double peak = 0;
    for (auto _ : state) {
        list.clear();
        list.setTag(0);
        document.deleteMessages();
        document.messages.clean = 0;
        const double start = startPeak();
        document.importResults(fileinfoclass::kImportMessages);
        document.fillMessageList(ResultsPage::Messages, fileinfoclass::kFillForce);
        peak = peakSince(start);
        held = heldSince(start);
    }
    const double messages = document.messages.inarray;
    state.counters["messages"] = messages;
    state.counters["listed"] = list.count();
    state.counters["held_B_per_message"] = messages > 0 ? held / messages : 0;
    state.counters["peak_B_per_message"] = messages > 0 ? peak / messages : 0;
    if (list.count() == 0) state.SkipWithError("no rows");
}
BENCHMARK(BM_DocumentMessages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::uint64_t stillClock() noexcept { return 0; }

/// The main thread's pieces after the engine returns, each timed alone on the checked page: the import of the
/// messages, the Main list's fill until every row is shown, and the first jump to an error in a fresh edit view
/// (the first check's jump lays the view out).
void BM_RefreshPieces(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    fileinfoclass& document = *window.document;
    if (!document.isChecked()) window.form->ToolsValidateClick();
    ReportListView& list = *window.form->ui->ResultsListView;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    double import = 0, fill = 0, showRest = 0, jump = 0, fillAtOnce = 0;
    for (auto _ : state) {
        list.clear();
        list.setTag(0);
        document.deleteMessages();
        document.messages.clean = 0;
        const auto t0 = Clock::now();
        document.importResults(fileinfoclass::kImportMessages);
        const auto t1 = Clock::now();
        document.fillMessageList(ResultsPage::Messages, fileinfoclass::kFillForce);
        const auto t2 = Clock::now();
        list.showAllRows();
        const auto t3 = Clock::now();
        document.flags |= fileinfoclass::kFreshResults;
        document.selectResultsPage(nullptr, 0);
        const auto t4 = Clock::now();
        import = ms(t0, t1);
        fill = ms(t1, t2);
        showRest = ms(t2, t3);
        jump = ms(t3, t4);
        // Baseline: the same fill with every row shown in one piece (a clock that never runs out of budget).
        list.setSliceTiming(&stillClock, 1);
        const auto t5 = Clock::now();
        document.fillMessageList(ResultsPage::Messages, fileinfoclass::kFillForce);
        fillAtOnce = ms(t5, Clock::now());
        list.setSliceTiming(nullptr, ReportListView::kSliceBudgetMs);
    }
    state.counters["fill_all_at_once_ms"] = fillAtOnce;
    state.counters["import_ms"] = import;
    state.counters["fill_ms"] = fill;
    state.counters["rest_shown_at_once_ms"] = showRest;
    state.counters["jump_ms"] = jump;
}
BENCHMARK(BM_RefreshPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/// What F6 count times in a row on the same unchanged page hold, its results dropped first: malloc's bytes in use
/// (every arena) above the page without results after each check, once the results a check replaced have been
/// freed (a thread of their own frees them: until it has, they are on their way out, not held). inFlight: the most
/// bytes still being freed when a check's rows were all shown.
std::vector<double> heldAfterChecks(BenchWindow& window, int count, double* inFlight = nullptr) {
    std::vector<double> held;
    if (window.document->isChecked()) window.document->freeResults();
    QCoreApplication::processEvents();
    waitForAbandonedChecks();
    const double start = bytesInUse();
    for (int i = 0; i < count; ++i) {
        window.form->ToolsValidateClick();
        QCoreApplication::processEvents();
        for (ReportListView* list = window.form->ui->ResultsListView; list && list->pendingRows() > 0;)
            QCoreApplication::processEvents();
        const double beforeFrees = bytesInUse();
        waitForAbandonedChecks();
        held.push_back(bytesInUse() - start);
        if (inFlight) *inFlight = std::max(*inFlight, beforeFrees - start - held.back());
    }
    return held;
}

/// Ten F6 in a row on the same unchanged page, its results dropped first: malloc's bytes in use (every arena)
/// above the page without results, after the first check and after each further one. A re-check holds what the
/// first did: grown_pct is the largest rise of a later check's held bytes above the first's.
void BM_F6TenTimes(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    constexpr int kChecks = 10;
    double first = 0, last = 0, most = 0, inFlight = 0;
    for (auto _ : state) {
        const std::vector<double> held = heldAfterChecks(window, kChecks, &inFlight);
        first = held.front();
        last = held.back();
        most = *std::max_element(held.begin(), held.end());
    }
    const double messages = window.document->messages.inarray;
    state.counters["messages"] = messages;
    state.counters["first_B_per_message"] = messages > 0 ? first / messages : 0;
    state.counters["tenth_B_per_message"] = messages > 0 ? last / messages : 0;
    state.counters["first_MiB"] = first / 1048576.0;
    state.counters["tenth_MiB"] = last / 1048576.0;
    state.counters["grown_pct"] = first > 0 ? (most - first) * 100.0 / first : 0;
    state.counters["in_flight_MiB"] = inFlight / 1048576.0;
    if (!window.document->isChecked()) state.SkipWithError("the check did not end");
}
BENCHMARK(BM_F6TenTimes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/// A generated page of 600,000 messages on 120,000 short lines: five unknown character references a line, so that
/// the messages, their markers and their rows are nearly all the results hold.
std::u16string largePageText() {
    std::u16string text = u"<!DOCTYPE html><html><head><title>Generated</title></head><body>\n";
    for (int i = 0; i < 120000; ++i) text += u"<p>&a1 &a2 &a3 &a4 &a5</p>\n";
    text += u"</body></html>";
    return text;
}

/// Three F6 in a row on the page of largePageText, put into the editor for this benchmark alone (the benchmark's
/// own page comes back after): malloc's bytes in use above the page without results after each
/// check (first_, second_, third_MiB), and the rise of the second and third over the first (second_grown_pct,
/// third_grown_pct), which should stay within 5%; listed is the Main list's rows after the third check. With the
/// argument 1 the results window is hidden before the first check, as at the start of a session (the first check
/// shows it).
void BM_F6ThriceLargePage(benchmark::State& state) {
    BenchWindow& window = *theWindow;
    ModalReplyScript replies;
    if (window.document->isChecked()) window.document->freeResults();
    window.document->editDocument->setText(largePageText());
    if (state.range(0) == 1) {
        window.form->HideResultsWindowClick();
        window.form->updateLineColoursFlag();
        QCoreApplication::processEvents();
    }
    std::vector<double> held;
    double inFlight = 0;
    for (auto _ : state) held = heldAfterChecks(window, 3, &inFlight);
    const double messages = window.document->messages.inarray;
    state.counters["listed"] = window.form->ui->ResultsListView->count();
    state.counters["results_shown"] = (prg->interfaceSettings->Flags40 & interfaceclass::kFlags40ResultsShown) ? 1 : 0;
    if (window.document->isChecked()) window.document->freeResults();
    window.document->editDocument->setText(pageText(pageSections()));
    state.counters["messages"] = messages;
    state.counters["first_B_per_message"] = messages > 0 ? held[0] / messages : 0;
    state.counters["first_MiB"] = held[0] / 1048576.0;
    state.counters["second_MiB"] = held[1] / 1048576.0;
    state.counters["third_MiB"] = held[2] / 1048576.0;
    state.counters["second_grown_pct"] = held[0] > 0 ? (held[1] - held[0]) * 100.0 / held[0] : 0;
    state.counters["third_grown_pct"] = held[0] > 0 ? (held[2] - held[0]) * 100.0 / held[0] : 0;
    state.counters["in_flight_MiB"] = inFlight / 1048576.0;
    if (messages == 0) state.SkipWithError("the check did not end");
}
BENCHMARK(BM_F6ThriceLargePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_F6First(benchmark::State& state) { f6(state, F6Case::First); }
BENCHMARK(BM_F6First)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_F6Again(benchmark::State& state) { f6(state, F6Case::Again); }
BENCHMARK(BM_F6Again)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_F6Untitled(benchmark::State& state) { f6(state, F6Case::Untitled); }
BENCHMARK(BM_F6Untitled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_F6ResultsHidden(benchmark::State& state) { f6(state, F6Case::Hidden); }
BENCHMARK(BM_F6ResultsHidden)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto window = std::make_unique<BenchWindow>("zolresultsmemorybench", ZOL_BENCH_ENGINE_LIBRARY);
    theWindow = window.get();
    prg->runtimeState->startupFinished = 1;
    window->form->resize(1000, 700);
    if (const char* wrap = std::getenv("ZOL_BENCH_WRAP"); wrap && std::strcmp(wrap, "0") == 0) {
        prg->interfaceSettings->Flags40 &= ~interfaceclass::kFlags40WordWrap;
        window->form->applySettings(0);
    }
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
