// batchjobrun_test.cpp - tests of a batch run: the ready queue and its back-pressure, the work thread's pause,
// the memory test, the control thread's passes (followed targets are never dropped), the end-of-run operations
// and whole runs over local files on the real engine.
#include "batch/batchwizardjobclass.h"

#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "engine/include/zolengine_ids.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using T = BatchWizTargetClass;
using J = BatchWizardJobClass;

/// A clock whose sleeps only yield and move its time on; it records the sleeps and can act in them.
class FastClock : public BatchJobClock {
public:
    std::atomic<std::uint64_t> now{1000};
    std::function<void(std::uint32_t)> onSleep;  ///< runs in every sleep, on the sleeping thread
    std::vector<std::uint32_t> sleeps;
    std::mutex lock;

    void sleep(std::uint32_t ms) override {
        {
            std::lock_guard guard(lock);
            sleeps.push_back(ms);
        }
        now += ms;
        if (onSleep) onSleep(ms);
        std::this_thread::yield();
    }
    std::uint64_t ticks() override { return now.load(); }
    void pump(std::uint32_t ms) override {
        now += ms;
        std::this_thread::yield();
    }
};

std::vector<std::u16string> textsOf(const HeadlessJobHost& host) {
    std::vector<std::u16string> texts;
    for (const auto& line : host.shown) texts.push_back(line.text);
    return texts;
}

std::size_t countOf(const std::vector<std::u16string>& texts, std::u16string_view text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

std::size_t countStarting(const std::vector<std::u16string>& texts, std::u16string_view start) {
    return static_cast<std::size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.rfind(start, 0) == 0; }));
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// ---- the ready queue, back-pressure, pause and memory (no threads) ----

class BatchQueue : public testing::Test {
protected:
    HeadlessJobHost host;
    batchwizclass settings;
    FastClock clock;
    std::unique_ptr<J> job;
    FunctionThread control;
    FunctionThread work;  ///< never started: it only stands for a running work thread
    std::vector<std::unique_ptr<T>> targets;

    void SetUp() override {
        settings.optionFlags |= 0x200u;
        settings.optionFlags2 &= ~0x1000u;
        job = std::make_unique<J>(host, &settings);
        job->controlThread = &control;
        job->clock = &clock;
        job->workThread = &work;
    }
    T* target(std::size_t bytes = 0) {
        targets.push_back(std::make_unique<T>(job.get()));
        T* made = targets.back().get();
        if (bytes) {
            made->request = std::make_unique<fileinfoextraclass>();
            made->request->receiveStream = std::make_unique<std::vector<std::uint8_t>>(bytes);
        }
        return made;
    }
    void queue(int count, std::size_t bytes = 0) {
        for (int i = 0; i < count; ++i) job->addToReadyQueue(target(bytes), /*checkFull=*/false);
    }
};

TEST_F(BatchQueue, BackPressureSleepsAndParksByCountAndBytes) {
    struct Case {
        int queued;
        std::size_t bytes;
        std::vector<std::uint32_t> sleeps;
        const char16_t* line;
    };
    const std::vector<Case> cases = {
        {100, 0, {}, nullptr},
        {150, 0, {1000}, nullptr},
        {250, 0, {3000}, nullptr},
        // 301 waiting: parked (500 ms at a time) until 275 remain; the work thread takes one per sleep here.
        {301, 0, std::vector<std::uint32_t>(26, 500),
         u"Taking a break because over 300 jobs (301) to work on in the job queue."},
        // The byte rule comes before the count rule.
        {2, 12500001, {500}, u"Taking a break because over 25,000,000 bytes (25000002) to work on in the job queue."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queued);
        SetUp();
        host.shown.clear();
        clock.sleeps.clear();
        clock.onSleep = [&](std::uint32_t ms) {
            if (ms == 500) job->takeReadyTarget();
        };
        queue(c.queued - 1, c.bytes);
        job->addToReadyQueue(target(c.bytes), /*checkFull=*/true);
        EXPECT_EQ(clock.sleeps, c.sleeps);
        job->flushProgressLines();
        const auto texts = textsOf(host);
        EXPECT_EQ(countStarting(texts, u"Taking a break"), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(countOf(texts, c.line), 1u);
        }
        clock.onSleep = nullptr;
        job.reset();
        targets.clear();
    }
}

TEST_F(BatchQueue, TargetsFillTheFirstFreeSlotAndLeaveLowestFirst) {
    T* a = target();
    T* b = target();
    T* c = target();
    job->addToReadyQueue(a, false);
    job->addToReadyQueue(b, false);
    EXPECT_EQ(job->takeReadyTarget(), a);
    job->addToReadyQueue(c, false);
    EXPECT_EQ(job->readyQueue.size(), 2u);  // slot 0 reused
    EXPECT_TRUE(c->flags2 & T::kQueued);
    EXPECT_EQ(job->takeReadyTarget(), c);
    EXPECT_EQ(job->takeReadyTarget(), b);
    EXPECT_EQ(job->readyCount.load(), 0);
    // Empty and the work over: null, with the queue-empty mark for the control thread.
    job->stopProcessing();
    EXPECT_EQ(job->takeReadyTarget(), nullptr);
    EXPECT_TRUE(job->jobFlags.load() & J::kJobQueueEmpty);
}

TEST_F(BatchQueue, WorkThreadPauseLineAndCountMismatch) {
    queue(2, 500);
    host.processing = J::kProcessingPause;
    bool parkedSeen = false;
    clock.onSleep = [&](std::uint32_t) {
        parkedSeen = parkedSeen || (job->jobFlags.load() & J::kJobWorkParked);
        host.processing = 0;
    };
    EXPECT_NE(job->takeReadyTarget(), nullptr);
    EXPECT_TRUE(parkedSeen);
    EXPECT_FALSE(job->jobFlags.load() & J::kJobWorkParked);
    EXPECT_EQ(countOf(textsOf(host), u"DLL work thread paused with 2 jobs (with 1000 bytes) waiting in the work queue."),
              1u);

    job->readyCount.fetch_add(1);
    try {
        job->reportQueuePause();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), u"2011032401: readyforDLL_q_count mismatch");
    }
}

std::uint64_t thirtyMegabytes() { return 30u * 1024u * 1024u; }

TEST_F(BatchQueue, MemoryTestScalesWithTheRunAndStopsOnce) {
    job->memoryAvailable = &thirtyMegabytes;  // above 276 * 64 KiB and 532 * 64 KiB? 532 * 65536 is 34.9 MB
    for (int i = 0; i < 1999; ++i) insertTarget(job.get(), *job->tempTargets, std::make_unique<T>(job.get()));
    EXPECT_FALSE(job->minimizeMemory());   // 1,999 targets: the 276-byte block, margin 18 MB
    insertTarget(job.get(), *job->tempTargets, std::make_unique<T>(job.get()));
    EXPECT_TRUE(job->minimizeMemory());    // 2,000 targets: the 532-byte block, margin 34.9 MB
    job->jobType = 2;                      // a text tool always tests the small block
    EXPECT_FALSE(job->minimizeMemory());
    job->handleLowMemory();
    job->handleLowMemory();
    job->flushProgressLines();
    EXPECT_TRUE(job->addingStopped.load());
    EXPECT_TRUE(job->jobFlags.load() & J::kJobStopRequested);
    const auto texts = textsOf(host);
    EXPECT_EQ(countStarting(texts, u"Memory is low. Attempting"), 1u);
    EXPECT_EQ(countStarting(texts, u"Memory is too low."), 1u);
}

// ---- the control thread's passes ----

/// A job whose first target "finds" one followed target, handed over exactly while the control thread is
/// between its move of followed targets and its test of the empty queue.
class RacingJob : public J {
public:
    using J::J;
    std::atomic<bool> workReady{false}, armed{false};
    std::filesystem::path followed;

    std::int32_t addFLLinks(BatchWizTargetClass& target) override {
        if (target.text.view() == utf8ToUtf16(followed.string())) return kFollowDone;
        workReady = true;
        while (!armed.load()) std::this_thread::yield();
        auto next = std::make_unique<T>(this);
        next->text.setString(utf8ToUtf16(followed.string()).c_str());
        next->flags = T::kFile | T::kProcess;
        std::lock_guard lock(followLock);
        followedTargets->addPointer(next.release());
        return kFollowDone;
    }
    void addFollowedTargets() override {
        J::addFollowedTargets();
        if (workReady.load() && !armed.load()) {
            armed = true;
            while (!(jobFlags.load() & kJobQueueEmpty)) std::this_thread::yield();
        }
    }
};

class BatchPasses : public testing::Test {
protected:
    TempFolder folder{"zolbatchpass"};
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        bindTestEngine();
    }
    void TearDown() override { unbindTestEngine(); }

    /// Sets job up to check the page a.html of the folder, following its links, on control with clock.
    void prepare(J& job, FunctionThread& control, BatchJobClock& clock) {
        job.controlThread = &control;
        job.clock = &clock;
        job.jobType = J::kToolValidate;
        job.maxTargets = 100;
        auto first = std::make_unique<T>(&job);
        first->text.setString(utf8ToUtf16(folder.file("a.html").string()).c_str());
        first->flags = T::kFile | T::kProcess | T::kFollowLinks;
        insertTarget(&job, *job.tempTargets, std::move(first));
    }
};

TEST_F(BatchPasses, AFollowedTargetAddedAtTheLastMomentGetsAnotherPass) {
    writeFile(folder.file("a.html"), "<!DOCTYPE html><html><head><title>a</title></head><body></body></html>");
    writeFile(folder.file("b.html"), "<!DOCTYPE html><html><head><title>b</title></head><body></body></html>");
    // The hand-over lands either before the move of the pass or before the one after a wait; repeated, the
    // first kind is all but certain, and there the followed target was dropped.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        HeadlessJobHost host;
        batchwizclass settings;
        FastClock clock;
        RacingJob job(host, &settings);
        FunctionThread control([&] { job.jobMainProcessing(); });
        job.followed = folder.file("b.html");
        prepare(job, control, clock);
        control.Start();
        waitForEnd([&] { return control.finished(); });
        EXPECT_EQ(job.documentsProcessed.load(), 2);
        EXPECT_EQ(job.tempTargets->inarray, 2u);
    }
}

/// A job whose work thread is held inside its only target until released; the control thread's passes counted.
class HeldJob : public J {
public:
    using J::J;
    std::atomic<bool> held{false}, released{false};
    std::atomic<int> passes{0};

    std::int32_t addFLLinks(BatchWizTargetClass&) override {
        held = true;
        while (!released.load()) std::this_thread::yield();
        return kFollowDone;
    }
    void addFollowedTargets() override {
        ++passes;
        J::addFollowedTargets();
    }
};

/// The real clock's waits (woken by the job's signal), except that a wait for the work thread's next step is
/// counted and bounded far beyond any test: only a signal ends it.
class SignalledClock : public BatchJobClock {
public:
    std::atomic<bool> parked{false};
    bool waitFor(BatchJobSignal& signal, std::uint32_t ms, const std::function<bool()>& done) override {
        if (ms != J::kProgressWaitMs) return signal.waitFor(ms, done);
        parked = true;
        const bool answer = signal.waitFor(60000, done);
        parked = false;
        return answer;
    }
};

TEST_F(BatchPasses, WhileTheWorkThreadIsBusyThePassLoopWaitsForItsNextStepInsteadOfScanningAgain) {
    writeFile(folder.file("a.html"), "<!DOCTYPE html><html><head><title>a</title></head><body></body></html>");
    HeadlessJobHost host;
    batchwizclass settings;
    SignalledClock clock;
    HeldJob job(host, &settings);
    FunctionThread control([&] { job.jobMainProcessing(); });
    prepare(job, control, clock);
    control.Start();
    // Before, the loop scanned the list again and again while the work thread held its target.
    waitForEnd([&] { return job.held.load() && clock.parked.load(); });
    const int passesWhileHeld = job.passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(job.passes.load(), passesWhileHeld);
    EXPECT_TRUE(clock.parked.load());
    // The work thread finds the queue empty after its target: that signal ends the wait, and the run.
    job.released = true;
    waitForEnd([&] { return control.finished(); });
    EXPECT_EQ(job.documentsProcessed.load(), 1);
    EXPECT_LE(job.passes.load(), passesWhileHeld + 2);
}

// ---- end-of-run operations and whole runs ----

class BatchRun : public BatchRunTest {
protected:
    BatchRun() : BatchRunTest("zolbatchrun") {}
    HeadlessJobHost host;
    FastClock clock;

    BatchWizTargetClass* addFile(const std::filesystem::path& path) {
        BatchWizTargetClass* added = nullptr;
        EXPECT_EQ(addTargetToList(nullptr, state().batchTargets.get(), utf8ToUtf16(path.string()).c_str(),
                                  T::kCreateFile | kAddNoRow, &added),
                  kAddAdded);
        return added;
    }
    /// Runs a whole job on its control thread and waits for its end.
    void run(std::uint32_t mode = 0) {
        TBatchJobThread thread(host, mode, nullptr, nullptr, &clock);
        host.processing = 0;  // as the window clears its word before it starts a run
        host.running = 1;
        thread.Start();
        waitForEnd([&] { return thread.finished(); });
        EXPECT_EQ(host.job.load(), nullptr);      // the job was deleted
        EXPECT_EQ(host.running.load() & 1u, 0u);
    }
};

TEST_F(BatchRun, LocalFilesRunThroughEveryPhaseWithEngineResults) {
    writeFile(folder.file("good.html"),
              "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n");
    writeFile(folder.file("bad.html"), "<html><body><p><b>x</p><blink>y</body></html>\n");
    writeFile(folder.file("empty.html"), "");
    writeFile(folder.file("binary.html"), std::string("\x00\xff\xfe\x01\x80\x90", 6) + std::string(4000, '\x07'));
    writeFile(folder.file("gone.html"), "<p>");
    writeFile(folder.file("nowfolder.html"), "<p>");
    writeFile(folder.file("skipped.html"), "<p>");
    ASSERT_EQ(::mkfifo(folder.file("pipe.html").c_str(), 0600), 0);
    T* good = addFile(folder.file("good.html"));
    T* bad = addFile(folder.file("bad.html"));
    addFile(folder.file("empty.html"));
    addFile(folder.file("binary.html"));
    T* gone = addFile(folder.file("gone.html"));
    addFile(folder.file("nowfolder.html"));
    addFile(folder.file("pipe.html"));
    T* skipped = addFile(folder.file("skipped.html"));
    skipped->flags &= ~T::kProcess;
    // Targets that vanish or turn into folders after they were listed.
    std::filesystem::remove(folder.file("gone.html"));
    std::filesystem::remove(folder.file("nowfolder.html"));
    std::filesystem::create_directory(folder.file("nowfolder.html"));

    run();
    const auto texts = textsOf(host);
    EXPECT_EQ(countOf(texts, u"Processing targets..."), 1u);
    EXPECT_EQ(countStarting(texts, u"Validating: "), 7u);
    EXPECT_EQ(countStarting(texts, u"*** A problem occurred processing the target "), 3u);  // gone, folder, pipe
    // Sections only for documents with errors or warnings (the default option): bad, empty and binary.
    EXPECT_EQ(countOf(texts, u"4 targets validated, 3 target reports generated."), 1u);
    EXPECT_EQ(countOf(texts, u"Processing complete. TIP: Press Ctrl+R to open or re-open the last report file."), 1u);
    EXPECT_EQ(countStarting(texts, u"Total processing time was "), 1u);
    EXPECT_EQ(countOf(texts, u"*** Processing aborted due to problem or by user request. ***"), 0u);
    // The window list has the engine's results; the target not processed kept its own.
    EXPECT_EQ(good->errors, 0);
    EXPECT_GT(bad->errors + bad->warnings, 0);
    EXPECT_EQ(gone->errors, -1);
    EXPECT_EQ(skipped->errors, -1);
    EXPECT_TRUE(host.processing.load() & J::kProcessingResultsWritten);
}

TEST_F(BatchRun, AnEmptyListEndsWithTheZeroSummary) {
    run();
    const auto texts = textsOf(host);
    EXPECT_EQ(countOf(texts, u"0 targets validated, 0 target reports generated."), 1u);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
}

TEST_F(BatchRun, AFailedStartOrAnUnusableOptionsFileEndAsThePhasesSay) {
    const auto page = folder.file("one.html");
    writeFile(page, "<!DOCTYPE html><html><head><title>x</title></head><body></body></html>");
    addFile(page);
    // An engine options file that cannot be loaded: one line, and the run goes on with the editor's options.
    const std::u16string missing = utf8ToUtf16(folder.file("missing.cfg").string());
    currentListOptions()->engineOptionsFiles.setString(missing.c_str());
    run();
    auto texts = textsOf(host);
    EXPECT_EQ(countOf(texts, u"Failed to use/load VEO file \"" + missing + u"\" so not using it."), 1u);
    EXPECT_EQ(countOf(texts, u"1 target validated, 0 target reports generated."), 1u);

    // A functions file that does not load: the run ends before the main phase, and still completes.
    host.shown.clear();
    currentListOptions()->engineOptionsFiles.setString(u"");
    currentListOptions()->functionsFiles.setString(utf8ToUtf16(folder.file("missing.zs").string()).c_str());
    run();
    texts = textsOf(host);
    EXPECT_EQ(countOf(texts, u"Processing targets..."), 0u);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
    EXPECT_TRUE(host.processing.load() & J::kProcessingFailedStart);
}

TEST_F(BatchRun, TheLastHookRunsOnceAfterAStartThatFailsOnTheReportFile) {
    const auto page = folder.file("one.html");
    writeFile(page, "<!DOCTYPE html><html><head><title>x</title></head><body></body></html>");
    addFile(page);
    const auto functions = folder.file("hooks.zs");
    writeFile(functions,
              "function onProcessingComplete() { ProgressMessage('Last hook, started ' + $_JOB['startdate']); }\n");
    currentListOptions()->functionsFiles.setString(utf8ToUtf16(functions.string()).c_str());
    prg->batchSettings->defaultReportFile.setString(
        utf8ToUtf16(folder.file("missing").string() + "/report.html").c_str());
    run();

    const auto texts = textsOf(host);
    const auto starting = [&](std::u16string_view start) {
        return std::find_if(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.starts_with(start); });
    };
    const auto begin = starting(u"Begin processing at ");
    const auto failure = starting(u"Cannot write to the report file \"");
    const std::u16string hookStart = u"Last hook, started ";
    const auto hook = starting(hookStart);
    const auto complete = starting(u"Processing complete.");
    ASSERT_NE(begin, texts.end());
    ASSERT_NE(failure, texts.end());
    ASSERT_NE(hook, texts.end());
    ASSERT_NE(complete, texts.end());
    EXPECT_LT(failure, hook);
    EXPECT_LT(hook, complete);
    EXPECT_EQ(countStarting(texts, hookStart), 1u);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
    // The hook reads the job's own variables: the date the run began on.
    const std::u16string date = hook->substr(hookStart.size());
    EXPECT_FALSE(date.empty());
    EXPECT_NE(begin->find(u" on " + date + u" with "), std::u16string::npos) << utf16ToUtf8(*begin);
    EXPECT_TRUE(host.processing.load() & J::kProcessingFailedStart);
    EXPECT_EQ(countOf(texts, u"Processing targets..."), 0u);
}

TEST_F(BatchRun, StopDuringAPassWritesTheAbortLineOnceAndEndsCleanly) {
    for (int i = 0; i < 60; ++i) {
        const auto path = folder.file(("p" + std::to_string(i) + ".html").c_str());
        writeFile(path, "<!DOCTYPE html><html><head><title>x</title></head><body></body></html>");
        addFile(path);
    }
    // The first wait of the main phase stops the run (the queue then holds more than 20 slots).
    clock.onSleep = [&](std::uint32_t) {
        J* job = host.job.load();
        if (job && (job->jobFlags.load() & J::kJobMainPhase)) host.processing.fetch_or(J::kProcessingAbort);
    };
    run();
    const auto texts = textsOf(host);
    EXPECT_EQ(countOf(texts, u"*** Processing aborted due to problem or by user request. ***"), 1u);
    EXPECT_LT(countStarting(texts, u"Validating: "), 60u);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
    EXPECT_FALSE(host.processing.load() & J::kProcessingResultsWritten);  // aborted: no write-back
}

TEST_F(BatchRun, PauseParksTheWorkThreadFirstThenTheControlThread) {
    for (int i = 0; i < 30; ++i) {
        const auto path = folder.file(("q" + std::to_string(i) + ".html").c_str());
        writeFile(path, "<p>x");
        addFile(path);
    }
    // The control thread is the one that waits a second in the main phase (the queue holds 30 slots); the pause
    // ends once it sleeps in its own pause, which it only reaches after the work thread parked.
    std::atomic<bool> pausedOnce{false};
    std::thread::id controlId;
    std::mutex idLock;
    clock.onSleep = [&](std::uint32_t ms) {
        J* job = host.job.load();
        if (!job || !(job->jobFlags.load() & J::kJobMainPhase)) return;
        std::lock_guard guard(idLock);
        if (ms == 1000 && controlId == std::thread::id()) controlId = std::this_thread::get_id();
        if (controlId == std::thread::id()) return;
        if (!pausedOnce.exchange(true)) host.processing.fetch_or(J::kProcessingPause);
        if (ms == 500 && std::this_thread::get_id() == controlId) host.processing.fetch_and(~J::kProcessingPause);
    };
    run();
    const auto texts = textsOf(host);
    const auto work = std::find_if(texts.begin(), texts.end(), [](const std::u16string& t) {
        return t.rfind(u"DLL work thread paused with ", 0) == 0;
    });
    const auto control = std::find(texts.begin(), texts.end(), u"Control thread paused.");
    ASSERT_NE(work, texts.end());
    ASSERT_NE(control, texts.end());
    EXPECT_LT(work, control);
    EXPECT_EQ(countOf(texts, u"30 targets validated, 30 target reports generated."), 1u);  // each has warnings
}

/// A Target List view that records on which thread rows change.
class ThreadRecordingView : public TargetListView {
public:
    int calls = 0;
    bool offMain = false;
    void updateListItem(BatchWizTargetClass&, std::uint16_t) override {
        ++calls;
        offMain = offMain || !isMainThread();
    }
    void beginUpdate() override {}
    void endUpdate() override {}
    std::int32_t getIconIndex(const BatchWizTargetClass&) override { return 0; }
};

TEST_F(BatchRun, SetProcessFlagChangesRowsOnTheMainThread) {
    ThreadRecordingView view;
    T* clean = addFile(folder.file("c.html"));
    T* faulty = addFile(folder.file("f.html"));
    clean->errors = 0;
    clean->warnings = 0;
    faulty->errors = 2;
    faulty->warnings = 0;
    clean->companion().listView = &view;
    faulty->companion().listView = &view;
    J job(host, prg->batchSettings);
    job.sourceTargets = state().batchTargets.get();
    FunctionThread control([&] { job.setProcessFlag(); });
    job.controlThread = &control;
    control.Start();
    waitForEnd([&] { return control.finished(); });
    EXPECT_FALSE(clean->flags & T::kProcess);
    EXPECT_TRUE(faulty->flags & T::kProcess);
    EXPECT_EQ(view.calls, 1);
    EXPECT_FALSE(view.offMain);
    job.flushProgressLines();
    EXPECT_EQ(countOf(textsOf(host), u"Changed 1 targets from process 'Yes' to process 'No'."), 1u);
}

// A stop in each phase of a run: a hook of that phase writes a hand-over's worth of lines (so they reach the
// window while the hook runs), and the window stops the run as it shows the first. Every run ends with its last
// lines, whatever phase it was stopped in.
TEST_F(BatchRun, AStopInEachPhaseEndsTheRunCleanly) {
    for (int i = 0; i < 3; ++i) {
        const auto path = folder.file(("s" + std::to_string(i) + ".html").c_str());
        writeFile(path, "<!DOCTYPE html><html><head><title>x</title></head><body><p>x</body></html>");
        addFile(path);
    }
    const auto functions = folder.file("stop.zs");
    struct Case {
        const char* hook;
        std::size_t validated;  ///< targets checked before the stop takes effect
    };
    const Case cases[] = {{"onFunctionsLoad", 0},   {"onReportFooterLoaded", 0},    {"onBeforeMainStart", 0},
                          {"onTargetProcessed", 1}, {"onFinishedMainProcessing", 3}};
    const std::string lines = std::to_string(J::kHandOverLines);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        writeFile(functions, std::string("function ") + c.hook + "() { $i = 0; while ($i < " + lines +
                                 ") { ProgressMessage('stop now'); $i++; } }\n");
        currentListOptions()->functionsFiles.setString(utf8ToUtf16(functions.string()).c_str());
        host.shown.clear();
        host.onLine = [this](const std::u16string& text) {
            if (text == u"stop now") host.processing.fetch_or(J::kProcessingAbort);
        };
        run();
        host.onLine = {};
        const auto texts = textsOf(host);
        EXPECT_EQ(countOf(texts, u"*** Processing aborted due to problem or by user request. ***"), 1u);
        EXPECT_EQ(countStarting(texts, u"Validating: "), c.validated);
        EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
        EXPECT_FALSE(host.processing.load() & J::kProcessingResultsWritten);
    }
}

// An engine that refuses every target: each target's problem is told, and the run ends as ever.
TEST_F(BatchRun, AnEngineRefusingEveryTargetEndsTheRunWithTheirProblems) {
    for (int i = 0; i < 4; ++i) {
        const auto path = folder.file(("r" + std::to_string(i) + ".html").c_str());
        writeFile(path, "<p>x");
        addFile(path);
    }
    engineEntryPoints().ZOLRunJob = [](std::intptr_t, std::int32_t, std::int32_t, std::int32_t) -> std::int32_t {
        return -1;
    };
    run();
    const auto texts = textsOf(host);
    EXPECT_EQ(countStarting(texts, u"*** A problem occurred processing the target "), 4u);
    EXPECT_EQ(countOf(texts, u"0 targets validated, 0 target reports generated."), 1u);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
    EXPECT_EQ(countOf(texts, u"*** Processing aborted due to problem or by user request. ***"), 0u);
}

// A local target of 100 MB is read and checked whole like any other local page, and the run goes on with the
// other targets to its one end. A sparse file keeps the test's disk use small.
TEST_F(BatchRun, AHundredMegabyteTargetIsCheckedAndTheRunGoesOn) {
    const auto big = folder.file("big.html");
    writeFile(big, "<p>x");
    std::filesystem::resize_file(big, 100u * 1024u * 1024u);
    const auto good = folder.file("good.html");
    writeFile(good, "<!DOCTYPE html>\n<html lang=\"en\"><head><title>t</title></head><body><p>x</p></body></html>\n");
    T* bigTarget = addFile(big);
    T* goodTarget = addFile(good);
    run();
    const auto texts = textsOf(host);
    EXPECT_EQ(countStarting(texts, u"*** A problem occurred processing the target "), 0u);
    EXPECT_GT(bigTarget->errors + bigTarget->warnings, 0) << "the bytes after the paragraph are no text";
    EXPECT_EQ(goodTarget->errors, 0);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
}

// Style sheet and footer files far larger than any report's: the style sheet is copied beside the report, the
// footer used; the run ends as ever. A sparse style sheet keeps the test fast.
TEST_F(BatchRun, HugeStyleSheetAndFooterFilesAtJobBegin) {
    const auto page = folder.file("one.html");
    writeFile(page, "<p>x");
    addFile(page);
    const auto css = folder.file("huge.css");
    const auto footer = folder.file("huge-footer.html");
    writeFile(css, "body { color: black }\n");
    std::string footerText = "<p>footer $\"CURRENTDATE\"</p>\n";
    while (footerText.size() < 2u * 1024u * 1024u) footerText += footerText;
    writeFile(footer, footerText);
    std::filesystem::resize_file(css, 64u * 1024u * 1024u);
    currentListOptions()->cssFile.setString(utf8ToUtf16(css.string()).c_str());
    currentListOptions()->footerFile.setString(utf8ToUtf16(footer.string()).c_str());
    run();
    const auto texts = textsOf(host);
    EXPECT_EQ(countStarting(texts, u"Successfully copied external CSS file \"" + utf8ToUtf16(css.string())), 1u);
    EXPECT_EQ(countOf(texts, u"Successfully using footer file \"" + utf8ToUtf16(footer.string()) + u"\"."), 1u);
    EXPECT_EQ(countStarting(texts, u"Processing complete."), 1u);
    EXPECT_EQ(std::filesystem::file_size(folder.file("report.css")), 64u * 1024u * 1024u);
    // The report page holds the footer once, whole (its date filled in).
    const auto footerSize = std::filesystem::file_size(footer);
    EXPECT_GT(std::filesystem::file_size(folder.file("report.html")), footerSize);
    EXPECT_LT(std::filesystem::file_size(folder.file("report.html")), 2 * footerSize);
}

TEST_F(BatchRun, OpenInEditorQueuesSafeQuotedNames) {
    J job(host, prg->batchSettings);
    job.setArrayString(u"openineditor", u"0", u"/site/a.html");
    job.setArrayString(u"openineditor", u"1", u"-Quit");
    job.setArrayString(u"openineditor", u"2", u"x\" -Quit \"y");
    job.setArrayString(u"openineditor", u"3", u"");
    {
        std::lock_guard lock(state().commandQueueLock);
        state().commandQueue.clear();
    }
    job.openTargetsInEditor();
    std::vector<std::u16string> queued;
    {
        std::lock_guard lock(state().commandQueueLock);
        state().commandQueue.copyToStringArray(queued);
    }
    EXPECT_EQ(queued, (std::vector<std::u16string>{u"\"/site/a.html\"", u"\"./-Quit\""}));
}

}  // namespace
