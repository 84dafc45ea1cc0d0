// tbatchwizardform_run_test.cpp - running a job from the batch window: the log (replace rule, marks, cap and
// important messages), pause and stop, the caption of a run, the confirmation, the end of a run with its held
// commands, and whole runs through the window with screenshots.
#include "batch/tbatchwizardform.h"
#include "batch/tbatchwizardform_p.h"

#include "batch/batchwizardjobclass.h"
#include "batch/batchwiztargetclass.h"
#include "document/checkresults.h"
#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "document/msginfoclass.h"
#include "document/resultrow.h"
#include "editor/parserclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/linemarkset.h"
#include "platform/net/httpclient.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zoltimer.h"
#include "program/batchwindowservices.h"
#include "program/batchwizclass.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/testsupport/loopbackserver.h"

#include <QDir>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using Job = BatchWizardJobClass;
using T = BatchWizTargetClass;

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

/// The job's waits move its time on at once; its HTTP clients are pumped for real, briefly. Every thread of a job
/// that reads the clock holds a share of a mark until the thread ends, and reads after finishReads are counted.
class RunClock : public BatchJobClock {
public:
    std::atomic<std::uint64_t> now{1000};
    void sleep(std::uint32_t ms) override {
        mark();
        now += ms;
        std::this_thread::yield();
    }
    std::uint64_t ticks() override {
        mark();
        return now.load();
    }
    void pump(std::uint32_t ms) override {
        mark();
        now += ms;
        pumpHttpClients(static_cast<int>(std::min<std::uint32_t>(ms, 20)));
    }
    /// Threads other than the main thread that read the clock and have not ended yet.
    long threadsLeft() const { return marks_.use_count() - 1; }
    /// From here on every read is counted in lateReads.
    void finishReads() { finished_ = true; }
    std::atomic<int> lateReads{0};
    std::atomic<int> threadsSeen{0};  ///< threads other than the main thread that read the clock

private:
    void mark() {
        if (finished_) ++lateReads;
        if (std::this_thread::get_id() == mainThread_) return;
        thread_local std::shared_ptr<const int> held;  // released when the thread ends
        if (held) return;
        held = marks_;
        ++threadsSeen;
    }
    const std::shared_ptr<const int> marks_ = std::make_shared<int>(0);
    const std::thread::id mainThread_ = std::this_thread::get_id();
    std::atomic<bool> finished_{false};
};

/// A RunClock whose next pump, once armed, parks the thread that pumps (the control thread, driving its downloads)
/// until released.
class ParkingClock : public RunClock {
public:
    void pump(std::uint32_t ms) override {
        {
            std::unique_lock lock(mutex_);
            if (armed_ && !released_) {
                parked_ = true;
                changed_.wait(lock, [this] { return released_; });
            }
        }
        RunClock::pump(ms);
    }
    void arm() {
        const std::lock_guard lock(mutex_);
        armed_ = true;
    }
    bool parked() {
        const std::lock_guard lock(mutex_);
        return parked_;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false, parked_ = false, released_ = false;
};

/// The engine's intake of a document's lines: every line a thread of a run gives is recorded, and the first one is
/// held until the test lets the intake go on.
struct HeldIntake {
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, held = false;
    std::vector<std::u16string> lines;
    decltype(EngineEntryPoints::ZOLSetStringW) real = nullptr;

    void release() {
        {
            const std::lock_guard guard(lock);
            holding = false;
        }
        changed.notify_all();
    }
    bool isHeld() {
        const std::lock_guard guard(lock);
        return held;
    }
};

HeldIntake& intake() {
    static HeldIntake held;
    return held;
}

std::int32_t heldSetString(std::int32_t handle, std::int32_t id, const char16_t* text) {
    HeldIntake& h = intake();
    // Held on the main thread, the intake would hang the test instead of failing it.
    if (id == ZOLENGINE_JOB_APPEND_LINE && !isMainThread()) {
        std::unique_lock guard(h.lock);
        h.lines.emplace_back(text ? text : u"");
        if (h.holding && !h.held) {
            h.held = true;
            h.changed.notify_all();
            h.changed.wait(guard, [&h] { return !h.holding; });
        }
    }
    return h.real(handle, id, text);
}

std::int32_t fakeLinksTotal = -1;
std::int32_t fakeLinksChecked = -1;
int fakeLinkReads = 0;
int32_t fakeEngineInteger(int32_t id) {
    ++fakeLinkReads;
    if (id == ZOLENGINE_LINKS_TO_CHECK) return fakeLinksTotal;
    if (id == ZOLENGINE_LINKS_CHECKED) return fakeLinksChecked;
    return -1;
}

/// A window over the program with a job of its own that no thread runs: the window's view of a run.
class WindowRun : public BatchEngineTest {
protected:
    void SetUp() override {
        BatchEngineTest::SetUp();
        prg->interfaceSettings->Flags5 &= ~interfaceclass::kFlags5ConfirmBatchJob;
        window = std::make_unique<TBatchWizardForm>();
        window->resize(700, 560);
        window->tickCount = [this] { return now; };
    }
    void TearDown() override {
        endJob();
        forceShiftDown(std::nullopt);
        window.reset();
        BatchEngineTest::TearDown();
    }
    /// Makes the job and marks the window busy with it, as the control thread does.
    Job& beginJob() {
        job = std::make_unique<Job>(*window, prg->batchSettings);
        job->controlThread = &control;
        window->job = job.get();
        window->state |= TBatchWizardForm::kStateBusy;
        return *job;
    }
    void endJob() {
        window->state &= ~TBatchWizardForm::kStateBusy;
        job.reset();  // clears the window's slot
    }
    std::vector<std::u16string> lines() {
        EditDocument& document = *window->findChild<EditView*>(QStringLiteral("BatchProgressEdit"))->editDocument();
        std::vector<std::u16string> out;
        for (std::int32_t i = 0; i < document.lineCount(); ++i) out.push_back(document.lineText(i));
        return out;
    }
    EditDocument& log() { return *window->findChild<EditView*>(QStringLiteral("BatchProgressEdit"))->editDocument(); }
    void handOver(const std::vector<std::pair<std::u16string, std::int32_t>>& given) {
        ProgressHandOver progress;
        for (const auto& [text, flags] : given) {
            progress.lines.emplace_back();
            progress.lines.back().text.setString(text.c_str());
            progress.lines.back().flags = flags;
        }
        progress.lineCount = static_cast<std::int32_t>(given.size());
        window->ShowJobProgress(*job, progress);
    }

    std::unique_ptr<TBatchWizardForm> window;
    std::unique_ptr<Job> job;
    FunctionThread control;
    std::uint64_t now = 100000;
};

TEST_F(WindowRun, LogLinesReplaceMarkAndRecordImportantMessages) {
    Job& j = beginJob();
    log().setText(u"");
    struct Case {
        const char16_t* text;
        std::int32_t flags;
    };
    const Case cases[] = {
        {u"Checking: 10% complete", 1},
        {u"Checking: 20% Complete", Job::kLineReplace},     // replaces the line before, case ignored
        {u"", 1},
        {u"Checking: 30% complete", Job::kLineReplace},     // the empty line is skipped in the search
        {u"done", 1},
        {u"next", Job::kLineReplace},                        // no "% complete" before it: appended
        {u"hidden", Job::kLineNotLogged},
        {nullptr, 1},
        {u"from a hook", Job::kLineUser | Job::kLineImportant},
        {u"bad page", Job::kLineError},
        {u"odd page", Job::kLineWarning},
        {u"bad but not important", Job::kLineError | Job::kLineNeverImportant},
    };
    for (const Case& c : cases) window->AddProgressText(c.text, c.flags);
    // The emptied log keeps its one empty line first.
    EXPECT_EQ(lines(), (std::vector<std::u16string>{u"", u"Checking: 30% complete", u"", u"done", u"next",
                                                     u"No message.",
                                                     u"User: from a hook", u"bad page", u"odd page",
                                                     u"bad but not important"}));
    const LineMarkSet& marks = log().lineMarks();
    EXPECT_EQ(marks.kindAt(7), TBatchWizardForm::kProgressErrorKind);
    EXPECT_EQ(marks.kindAt(8), TBatchWizardForm::kProgressWarningKind);
    EXPECT_EQ(marks.kindAt(6), 0);
    EXPECT_EQ(TBatchWizardForm::progressLineClass(1), 1);
    EXPECT_EQ(TBatchWizardForm::progressLineClass(2), 2);
    EXPECT_EQ(TBatchWizardForm::progressLineClass(3), TBatchWizardForm::kProgressOtherClass);
    EXPECT_EQ(log().lineClassColors(1)->first, 0x000080u);  // maroon behind error lines

    ASSERT_EQ(j.importantMessages.count(), 2u);
    EXPECT_EQ(j.importantMessages.getString(0)->toU16String(), u"User: from a hook");
    EXPECT_EQ(j.importantMessages.getString(1)->toU16String(), u"bad page");
    EXPECT_EQ(j.importantErrorCount.load(), 1);
}

TEST_F(WindowRun, TheLogIsCappedByOneDeletionOfTheFirstThousandLines) {
    beginJob();
    log().setText(u"");
    std::vector<std::pair<std::u16string, std::int32_t>> batch;
    for (int i = 0; i < 11001; ++i) batch.emplace_back(u"line " + utf8ToUtf16(std::to_string(i)), 1);
    // The window's log starts with the one empty line a run leaves; the first handed line takes another line.
    handOver(batch);
    const std::vector<std::u16string> all = lines();
    ASSERT_EQ(all.size(), 10003u);
    EXPECT_EQ(all.back(), u"Deleted first 1000 lines of progress history.");
    EXPECT_EQ(all[all.size() - 2], u"line 11000");
    EXPECT_EQ(all.front(), u"line 999");
}

TEST_F(WindowRun, PauseStopAndResumeInEachState) {
    Job& j = beginJob();
    window->FilePauseProcessingClick(nullptr);
    EXPECT_TRUE(window->processing.load() & Job::kProcessingPause);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Pausing...");
    window->FilePauseProcessingClick(nullptr);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Already paused. Start processing to resume.");

    window->FileStartProcessingClick(nullptr);  // resumes
    EXPECT_FALSE(window->processing.load() & Job::kProcessingPause);
    EXPECT_EQ(lines().back(), u"Resuming...");

    window->processing |= Job::kProcessingLinkCheck;
    window->FilePauseProcessingClick(nullptr);
    EXPECT_FALSE(window->processing.load() & Job::kProcessingPause);
    EXPECT_EQ(lines().back(), u"Sorry, can't pause a link check.");
    window->processing &= ~Job::kProcessingLinkCheck;

    window->FileStartProcessingClick(nullptr);  // a running, unpaused job pauses
    EXPECT_TRUE(window->processing.load() & Job::kProcessingPause);
    {
        ModalReplyScript script;
        script.reply(kIdNo);
        window->FileStopProcessingClick(nullptr);
        EXPECT_TRUE(window->processing.load() & Job::kProcessingPause);
        EXPECT_FALSE(window->processing.load() & Job::kProcessingAbort);
        script.reply(kIdYes);
        window->FileStopProcessingClick(nullptr);
        ASSERT_EQ(script.shown().size(), 2u);
        EXPECT_EQ(script.shown()[1].caption, u"Zolvane Ruzoz Adurod: Stop Processing?");
    }
    EXPECT_EQ(window->processing.load() & (Job::kProcessingAbort | Job::kProcessingPause), Job::kProcessingAbort);
    EXPECT_TRUE(j.jobFlags.load() & Job::kJobStopRequested);
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText),
              u"Aborting target list processing... please wait...");

    endJob();
    window->FilePauseProcessingClick(nullptr);  // no job: nothing
    EXPECT_TRUE(window->processing.load() & Job::kProcessingAbort);
}

// A job that does not end when the window is torn down (here one that no thread runs): the wait gives up at its
// limit on the window's clock, where the program would end, instead of waiting without end.
TEST_F(WindowRun, TearingDownWaitsForAJobThatDoesNotEndOnlyUpToTheLimit) {
    Job& j = beginJob();
    const std::uint64_t start = now;
    window->tickCount = [this] { return now += 5000; };
    std::uint64_t endedAt = 0;
    window->endProcessUnderRunningJob = [&] { endedAt = now; };
    window->endRunningJob();
    EXPECT_GE(endedAt - start, TBatchWizardForm::kJobEndLimitMs);
    EXPECT_LE(endedAt - start, TBatchWizardForm::kJobEndLimitMs + 2 * 5000);
    EXPECT_TRUE(j.jobFlags.load() & Job::kJobStopRequested);  // it was asked to stop first
    EXPECT_TRUE(window->processing.load() & Job::kProcessingAbort);
}

TEST_F(WindowRun, TheCaptionOfAPausedMainPhaseWithLinkChecking) {
    Job& j = beginJob();
    for (int i = 0; i < 30; ++i) j.tempTargets->push(new BatchWizTargetClass(&j));
    j.maxTargets = 1000;
    j.targetsDone = 12;
    j.mainPhaseSpan = 80.0f;
    j.jobFlags |= Job::kJobMainPhase;
    j.setLinkCheck(1);
    window->processing |= Job::kProcessingPause;
    fakeLinksTotal = 200;
    fakeLinksChecked = 100;
    fakeLinkReads = 0;
    engineEntryPoints().ZOLGetInteger3EZ = &fakeEngineInteger;
    window->lastLinkPollTick = now - 11000;  // as a start leaves it: the first caption reads the counts at once

    ProgressHandOver progress;
    window->ShowJobProgress(j, progress);
    EXPECT_EQ(fromQString(window->windowTitle()), u"Overall: 47% [12<>30]; Links: 50% [100<>200] (Paused)");
    EXPECT_EQ(window->progressPosition(), 47);
    EXPECT_EQ(fakeLinkReads, 2);

    // Within five seconds the engine is not asked again; a negative answer keeps the last count.
    fakeLinksChecked = -1;
    now += 1000;
    window->ShowJobProgress(j, progress);
    EXPECT_EQ(fakeLinkReads, 2);
    now += 5000;
    window->ShowJobProgress(j, progress);
    EXPECT_EQ(fakeLinkReads, 4);
    EXPECT_NE(window->windowTitle().indexOf(QStringLiteral("Links: 50% [100<>200]")), -1);

    // No "(Paused)" while the link check runs.
    window->processing |= Job::kProcessingLinkCheck;
    window->ShowJobProgress(j, progress);
    EXPECT_EQ(window->windowTitle().indexOf(QStringLiteral("(Paused)")), -1);
    engineEntryPoints().ZOLGetInteger3EZ = nullptr;

    // The requests of the end of a run: full progress restores the caption, then "Processing complete.".
    j.jobFlags &= ~Job::kJobMainPhase;
    progress.overall = {1, 8, 0};
    progress.status = {1, 4};
    window->ShowJobProgress(j, progress);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zolvane Ruzoz Adurod"));
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Processing complete.");
    EXPECT_EQ(window->progressPosition(), 100);
}

TEST_F(WindowRun, ConfirmationComesBackWithShiftAndItsBoxTurnsTheOptionOn) {
    T* added = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, TBatchWizardForm::targetList(), u"/nowhere/a.html", T::kCreateFile, &added),
              kAddAdded);
    forceShiftDown(true);
    ModalReplyScript script;
    ModalReply cancel;
    cancel.result = kIdCancel;
    cancel.verificationChecked = true;
    script.reply(cancel);
    window->StartProcessing(window->command("FileStartProcessing"), nullptr, 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Confirm Job");
    EXPECT_NE(script.shown()[0].text.find(u"Job: Validate"), std::u16string::npos);
    EXPECT_TRUE(prg->interfaceSettings->Flags5 & interfaceclass::kFlags5ConfirmBatchJob);
    EXPECT_FALSE(window->state.load() & TBatchWizardForm::kStateBusy);  // cancelled: no run

    // A run over documents without documents, and a start while busy, do nothing.
    window->StartProcessing(nullptr, nullptr, TBatchWizardForm::kModeDocuments);
    window->state |= TBatchWizardForm::kStateBusy;
    window->StartProcessing(window->command("FileStartProcessing"), nullptr, 0);
    window->state &= ~TBatchWizardForm::kStateBusy;
    EXPECT_EQ(script.shown().size(), 1u);
}

/// Saves a screenshot of widget under name in the screenshot folder.
void saveShot(QWidget& widget, const char* name) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    const QString path = shots.filePath(QLatin1String(name));
    ASSERT_TRUE(widget.grab().save(path));
    std::printf("batch run screenshot: %s\n", path.toUtf8().constData());
}

TEST_F(WindowRun, ScreenshotsOfTheConfirmationAndOfARun) {
    T* added = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, TBatchWizardForm::targetList(), u"/site/a.html", T::kCreateFile, &added),
              kAddAdded);
    prg->batchSettings->optionFlags |= batchwizclass::kOptionLinkChecking;
    prg->interfaceSettings->Flags5 |= interfaceclass::kFlags5ConfirmBatchJob;
    window->show();
    ModalReplyScript script;
    ModalReply cancel;
    cancel.result = kIdCancel;
    cancel.fill = [](QDialog& dialog) {
        dialog.resize(520, 420);
        saveShot(dialog, "batchrun-confirm.png");
    };
    script.reply(cancel);
    window->StartProcessing(window->command("FileStartProcessing"), nullptr, 0);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"Job: Validate (" + prg->batchSettings->jobSubtype.toU16String() +
                                          u")\nLink checking: Enabled\nReport format: HTML, multi-page");

    Job& j = beginJob();
    window->ShowPage(2);
    log().setText(u"");
    for (int i = 0; i < 30; ++i) j.tempTargets->push(new BatchWizTargetClass(&j));
    j.maxTargets = 1000;
    j.targetsDone = 12;
    j.jobFlags |= Job::kJobMainPhase;
    handOver({{u"Validating: \"/site/a.html\"...", 1},
              {u"2 errors, 0 warnings. Generating validation report...", Job::kLineError},
              {u"Validating: \"/site/b.html\"...", 1},
              {u"0 errors, 1 warning. Generating validation report...", Job::kLineWarning},
              {u"Target processed in 0.01 seconds.", 1}});
    EXPECT_EQ(fromQString(window->windowTitle()), u"Overall: 47% [12<>30]");
    waitForEvents(30);
    saveShot(*window, "batchrun-during.png");

    // The end of the run: full progress restores the caption, "Processing complete." follows.
    j.jobFlags &= ~Job::kJobMainPhase;
    ProgressHandOver end;
    end.overall = {1, 8, 0};
    end.status = {1, 4};
    window->ShowJobProgress(j, end);
    endJob();
    window->UpdateControls();
    waitForEvents(30);
    saveShot(*window, "batchrun-after.png");
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Processing complete.");
}

// ---- whole runs through the window ----

class WindowJob : public BatchRunTest {
protected:
    WindowJob() : BatchRunTest("zolwindowjob") {}
    void SetUp() override {
        BatchRunTest::SetUp();
        ASSERT_EQ(addDefaultFileTypes(state().fileTypes.get()), 0);
        prg->interfaceSettings->Flags5 &= ~interfaceclass::kFlags5ConfirmBatchJob;
        state().batchTargets.reset();  // the window makes its own list
        window = std::make_unique<TBatchWizardForm>();
        window->resize(700, 560);
        window->state |= TBatchWizardForm::kStateNoAutoAddTargets;
        window->jobClock = &clock;
        window->show();
    }
    void TearDown() override {
        window.reset();
        BatchRunTest::TearDown();
    }
    /// Idle updates until the run has ended and the window has seen it.
    void waitForRunEnd() {
        waitForEnd([&] {
            window->UpdateControls();
            return !window->job.load() && !(window->state.load() & TBatchWizardForm::kStateBusy) &&
                   !window->progressTimer();
        });
    }
    std::unique_ptr<TBatchWizardForm> window;
    RunClock clock;
};

TEST_F(WindowJob, ARunFromTheWindowFillsTheLogResultsAndHandsBackHeldCommands) {
    writeFile(folder.file("good.html"),
              "<!DOCTYPE html><html lang=\"en\"><head><title>g</title></head><body><p>ok</p></body></html>");
    writeFile(folder.file("bad.html"), "<!DOCTYPE html><html><head><title>b</title></head><body><p><b>x</p>");
    T* added = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, TBatchWizardForm::targetList(),
                              utf8ToUtf16(folder.path().string()).c_str(), T::kCreateFolder, &added),
              kAddAdded);
    window->StartProcessing(nullptr, nullptr, 0);
    ASSERT_TRUE(window->progressTimer());
    EXPECT_EQ(window->progressTimer()->interval(), 750);
    state().addCommand(u"-first", 0);
    state().addCommand(u"-second", 0);
    waitForRunEnd();

    const std::u16string text = window->progressText();
    EXPECT_NE(text.find(u"Begin processing"), std::u16string::npos) << toQString(text).toStdString();
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Processing complete.");
    EXPECT_TRUE(std::filesystem::exists(folder.file("report.html")));
    EXPECT_EQ(added->warnings, 1) << toQString(text).toStdString();
    // The commands that came during the run follow it, in their order.
    std::lock_guard<std::mutex> lock(state().commandQueueLock);
    ASSERT_GE(state().commandQueue.count(), 2u);
    const std::uint32_t n = state().commandQueue.count();
    EXPECT_EQ(state().commandQueue.getString(n - 2)->toU16String(), u"-first");
    EXPECT_EQ(state().commandQueue.getString(n - 1)->toU16String(), u"-second");
}

TEST_F(WindowJob, ARunOverAnEmptyListEndsAndStopDuringARunEndsIt) {
    window->StartProcessing(nullptr, nullptr, 0);
    waitForRunEnd();
    EXPECT_EQ(window->statusBarText(TBatchWizardForm::kStatusText), u"Processing complete.");

    // Many unreachable addresses, stopped at once: the run ends without waiting them out.
    for (int i = 0; i < 5; ++i) {
        const std::u16string address = u"http://127.0.0.1:9/page" + utf8ToUtf16(std::to_string(i)) + u".html";
        T* added = nullptr;
        addTargetToList(nullptr, TBatchWizardForm::targetList(), address.c_str(), T::kCreateUrl, &added);
    }
    window->StartProcessing(nullptr, nullptr, 0);
    ModalReplyScript script;
    script.reply(kIdYes);
    window->FileStopProcessingClick(nullptr);
    waitForRunEnd();
    // A Stop taken before the job began is kept by the job: the run is aborted, not lost.
    EXPECT_TRUE(window->processing.load() & Job::kProcessingAbort);
    EXPECT_NE(window->progressText().find(u"*** Processing aborted"), std::u16string::npos);
}

// A window torn down while its job waits for a server that never answers: the request is aborted, not waited
// out, and the wait ends with the job (no running job, the busy bit clear) well within its limit on the window's
// clock. No dialog shows from the teardown (the script has no reply).
TEST_F(WindowJob, TearingDownDuringAHangingFetchEndsTheJobWithinTheLimit) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);  // "/silent" reads the request and never answers
    prg->batchSettings->urlTimeout = 1000;  // the longest: the request would outlast the test
    T* added = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, TBatchWizardForm::targetList(), utf8ToUtf16(server.url("/silent")).c_str(),
                              T::kCreateUrl, &added),
              kAddAdded);
    ModalReplyScript script;
    window->StartProcessing(nullptr, nullptr, 0);
    waitForEnd([&] { return !server.requests().empty(); });
    ASSERT_TRUE(window->state.load() & TBatchWizardForm::kStateBusy);

    std::uint64_t now = 0;
    window->tickCount = [&] { return now += 20; };  // each look at the clock: one event wait's step
    bool limitReached = false;
    window->endProcessUnderRunningJob = [&] { limitReached = true; };
    window->endRunningJob();
    EXPECT_FALSE(limitReached);
    EXPECT_LT(now, TBatchWizardForm::kJobEndLimitMs);
    EXPECT_EQ(window->job.load(), nullptr);
    EXPECT_FALSE(window->state.load() & TBatchWizardForm::kStateBusy);
    EXPECT_TRUE(script.shown().empty());
    waitForEnd([&] { return clock.threadsLeft() == 0; });
}

// A window torn down while its progress timer is due, with lines pending: once the teardown closes the job's gate,
// the control thread deletes the job itself, so the timer must be stopped before that. The control thread waits in
// a download until the window's teardown wait has had its turns (the timer's would come in the first) or until a
// tick of the timer has taken the lines; then the job is deleted while that tick would still be inside the hand-over.
// Also the job's last member goes before the window does: a member that waits for two more turns of the teardown
// wait as it is destroyed still finds the window there.
TEST_F(WindowJob, TheTeardownStopsTheProgressTimerAndOutlivesTheWholeJob) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    addBadServerRoutes(server);  // "/silent" reads the request and never answers
    T* added = nullptr;
    ASSERT_EQ(addTargetToList(nullptr, TBatchWizardForm::targetList(), utf8ToUtf16(server.url("/silent")).c_str(),
                              T::kCreateUrl, &added),
              kAddAdded);
    ParkingClock parking;
    parking.arm();
    window->jobClock = &parking;
    ModalReplyScript script;
    window->StartProcessing(nullptr, nullptr, 0);
    waitForEnd([&] { return parking.parked(); });
    Job* running = window->job.load();
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(window->progressTimer());

    // With link checking on, a hand-over's progress request reads the window's clock: a look from inside it.
    running->setLinkCheck(1);
    {
        const std::lock_guard lock(running->progressLock);
        running->progressStatusPending = {1, 50, 1, 2, Job::kBarSet};
    }
    if (running->pendingLineCount.load() == 0) running->addProgressLine(1, u"pending", Job::kLinePlain);
    ASSERT_GT(running->pendingLineCount.load(), 0);

    std::atomic<int> turns{0};
    std::atomic<bool> windowGone{false};
    std::atomic<bool> tickInside{false};  // a tick of the timer waits for the job's end (the fault)
    QObject::connect(window.get(), &QObject::destroyed, [&] { windowGone = true; });
    struct MemberWitness {
        MemberWitness(std::atomic<int>& t, std::atomic<bool>& gone, std::atomic<bool>& inside, bool* there)
            : turns(t), windowGone(gone), tickInside(inside), windowThere(there) {}
        MemberWitness(const MemberWitness&) = delete;
        MemberWitness& operator=(const MemberWitness&) = delete;
        std::atomic<int>& turns;
        std::atomic<bool>& windowGone;
        std::atomic<bool>& tickInside;
        bool* windowThere;
        ~MemberWitness() {
            const int seen = turns.load();
            while (!windowGone.load() && !tickInside.load() && turns.load() < seen + 2) std::this_thread::yield();
            *windowThere = !windowGone.load();
        }
    };
    bool windowThereAtLastMember = false;
    auto witness = std::make_shared<MemberWitness>(turns, windowGone, tickInside, &windowThereAtLastMember);
    running->reportOpener = [witness](const std::u16string&) {};
    witness.reset();  // the job's member holds the one share

    bool released = false;
    window->progressTimer()->setInterval(0);  // due at the teardown wait's first events
    std::uint64_t now = 0;
    window->tickCount = [&] {
        ++turns;
        if (!released && running->pendingLineCount.load() == 0) {
            // A tick of the timer has taken the lines and is inside the hand-over: the job goes meanwhile.
            tickInside = true;
            released = true;
            parking.release();
            while (parking.threadsLeft() != 0) std::this_thread::yield();
        } else if (!released && turns.load() >= 4) {
            released = true;
            parking.release();
        }
        return now += 20;
    };
    window.reset();
    EXPECT_TRUE(released);
    EXPECT_FALSE(tickInside.load());
    EXPECT_TRUE(windowGone.load());
    EXPECT_TRUE(windowThereAtLastMember);
    EXPECT_TRUE(script.shown().empty());
    waitForEnd([&] { return parking.threadsLeft() == 0; });
}

// A run over open documents (Validate with the batch window) takes what it needs of each document when it starts.
// With the engine's intake held at the document's first line, the document is reloaded with other text, or closed
// and another document opened at its very address: the engine still gets the text as it was, whole, nothing reads
// the closed document, and the result goes to the reloaded document but never to the other one.
TEST_F(WindowJob, ARunOverOpenDocumentsReadsWhatItTookAtItsStart) {
    const std::u16string before = u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>before</title></head>\n"
                                  u"<body><p>one</p>\n<p>two</p></body></html>";
    const std::u16string after = u"<!DOCTYPE html>\n<html><head><title>after</title></head>\n<body>\n<p><b>x</p>\n"
                                 u"<p>three</p>\n</body></html>";
    const std::vector<std::u16string> beforeLines = {
        u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>before</title></head>",
        u"<body><p>one</p>", u"<p>two</p></body></html>"};
    prg->editorConfig->Flags40 &= ~prgconfigclass::kFlags40SyntaxHighlighting;  // no window loaded the schemes
    fileinfoclass::DocumentArray& open = *state().documents;
    HeldIntake& held = intake();
    held.real = engineEntryPoints().ZOLSetStringW;
    engineEntryPoints().ZOLSetStringW = &heldSetString;
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "reloaded");
        {
            const std::lock_guard guard(held.lock);
            held.holding = true;
            held.held = false;
            held.lines.clear();
        }
        // The documents live in one place, so that the one opened after the close takes the closed one's address.
        alignas(fileinfoclass) unsigned char place[sizeof(fileinfoclass)];
        auto* document = new (place) fileinfoclass(&open);
        document->path.setString(utf8ToUtf16(folder.file("open.html").string()).c_str());
        document->hasFile = 1;
        document->editDocument->setText(before);
        open.push(document);
        const DocumentRef taken(document);

        std::vector<fileinfoclass*> documents{document};
        window->StartProcessing(nullptr, &documents, TBatchWizardForm::kModeDocuments);
        waitForEnd([&] { return held.isHeld(); });
        fileinfoclass* other = nullptr;
        if (close) {
            ASSERT_TRUE(open.detachAt(static_cast<std::uint32_t>(open.indexOf(document))));
            document->~fileinfoclass();
            other = new (place) fileinfoclass(&open);
            other->editDocument->setText(after);
            open.push(other);
            ASSERT_EQ(static_cast<void*>(other), static_cast<void*>(place));
        } else {
            document->editDocument->setText(after);
        }
        held.release();
        waitForRunEnd();

        {
            const std::lock_guard guard(held.lock);
            EXPECT_EQ(held.lines, beforeLines);
        }
        const std::u16string text = window->progressText();
        EXPECT_NE(text.find(u"Validating: \"open.html\""), std::u16string::npos) << toQString(text).toStdString();
        if (close) {
            EXPECT_EQ(taken.openIn(&open), nullptr);
            EXPECT_LT(other->resultHandle, 0);
        } else {
            EXPECT_EQ(taken.openIn(&open), document);
            EXPECT_GE(document->resultHandle, 0);
        }
        fileinfoclass* left = close ? other : document;
        ASSERT_TRUE(open.detachAt(static_cast<std::uint32_t>(open.indexOf(left))));
        left->~fileinfoclass();
    }
}

/// What a checked page shows of its result: the counts of the status bar and of the Errors and Warnings tabs,
/// every listed message, the links of the Links tab with their counts, and the structure.
struct PageShows {
    std::vector<std::int32_t> counts;
    std::vector<std::u16string> messages;
    std::vector<std::u16string> links;
    std::u16string structure;
};

PageShows pageShows(fileinfoclass& page) {
    PageShows shows;
    using F = fileinfoclass;
    for (const std::uint32_t what : {F::kGetErrors, F::kGetWarnings, F::kGetMessages, F::kGetMainMessages,
                                     F::kGetLinks, F::kGetNotCheckedLinks, F::kGetBadLinks, F::kGetGoodLinks})
        shows.counts.push_back(page.getInteger(what));
    EXPECT_GE(page.importResults(F::kImportMessages | F::kImportLinks), 0);
    if (page.messages.numbers) {
        shows.counts.push_back((*page.messages.numbers)[static_cast<int>(F::kCountAllErrors)]);
        shows.counts.push_back((*page.messages.numbers)[static_cast<int>(F::kCountAllWarnings)]);
    }
    shows.counts.push_back(static_cast<std::int32_t>(page.linkCount));
    for (std::uint32_t i = 0; i < page.messages.inarray; ++i) {
        const msginfoclass& m = *page.messages.getPointer(i);
        shows.messages.push_back(decimalText(static_cast<int>(m.type)) + u" " + decimalText(m.line) + u":" +
                                 decimalText(m.character) + u" " + m.text.toU16String());
    }
    std::uint32_t next = 0;
    for (const ResultRow& row : page.linkRows(/*onlyBad=*/false, next, UINT32_MAX))
        shows.links.push_back(row.caption + u" " + row.columns[0] + u" " + row.columns[1] + u" " + row.columns[2]);
    shows.structure = structureTextOf(page.resultHandle);
    return shows;
}

// A run over open documents hands each page its result, which the run had the engine make for its report, with
// repeated messages folded into one. The page shows what a check of it shows (every message, the counts, the
// links and the structure), while the report still folds the repeats.
TEST_F(WindowJob, APageThatTakesARunsResultShowsWhatACheckOfItShows) {
    prg->editorConfig->Flags40 &= ~prgconfigclass::kFlags40SyntaxHighlighting;  // no window loaded the schemes
    ASSERT_TRUE(prg->batchSettings->optionFlags2 & batchwizclass::kOption2CombineMessages);
    std::u16string big = u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>big</title></head>\n<body>\n";
    for (int i = 0; i < 4; ++i) {
        const std::u16string n = decimalText(i);
        big += u"<p><img src=\"p" + n + u".png\"> <a href=\"page" + n + u".html\">page " + n + u"</a>\n";
        big += u"<b><i>x</b></i> <a href=\"#s" + n + u"\">s" + n + u"</a></p>\n";
    }
    big += u"</body></html>\n";
    fileinfoclass::DocumentArray& open = *state().documents;
    std::vector<fileinfoclass*> documents;
    const std::pair<const char*, std::u16string> pages[] = {
        {"big.html", big},
        {"small.html", u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>s</title></head>\n<body><p>ok</p>"
                       u"</body></html>"}};
    for (const auto& [name, text] : pages) {
        auto document = std::make_unique<fileinfoclass>(&open);
        document->path.setString(utf8ToUtf16(folder.file(name).string()).c_str());
        document->hasFile = 1;
        document->editDocument->setText(text);
        open.push(document.get());
        documents.push_back(document.release());
    }
    fileinfoclass& page = *documents[0];

    window->StartProcessing(nullptr, &documents, TBatchWizardForm::kModeDocuments);
    waitForRunEnd();
    ASSERT_TRUE(page.isChecked()) << toQString(window->progressText()).toStdString();
    const PageShows adopted = pageShows(page);
    // The report lists each repeated message once with its count.
    std::ifstream in(folder.file("report1.html"), std::ios::binary);
    const std::string report{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(report.find("Warning&nbsp;(x4)"), std::string::npos) << report;
    EXPECT_NE(report.find("Similar messages were combined"), std::string::npos);

    ASSERT_EQ(validateDocument(&page, kValidateOwnConfiguration, kValidateQuiet), kJobDone);
    const PageShows checked = pageShows(page);
    EXPECT_GE(checked.messages.size(), 8u);
    EXPECT_EQ(checked.links.size(), 12u);  // an image and two anchors a paragraph
    EXPECT_EQ(adopted.counts, checked.counts);
    EXPECT_EQ(adopted.messages, checked.messages);
    EXPECT_EQ(adopted.links, checked.links);
    EXPECT_EQ(adopted.structure, checked.structure);

    for (fileinfoclass* document : documents) {
        ASSERT_TRUE(open.detachAt(static_cast<std::uint32_t>(open.indexOf(document))));
        delete document;
    }
}

// A window torn down during a run (the program closing under it) ends the run first: the job's threads are done
// with the job before the window is gone (the control thread reads the job's clock last just before the job is
// deleted, which the window waits for), and each of them ends. The window's own job slot and busy bit go with it.
TEST_F(WindowJob, AWindowDestroyedDuringARunEndsTheRunFirst) {
    for (int i = 0; i < 5; ++i) {
        const std::u16string address = u"http://127.0.0.1:9/page" + utf8ToUtf16(std::to_string(i)) + u".html";
        T* added = nullptr;
        addTargetToList(nullptr, TBatchWizardForm::targetList(), address.c_str(), T::kCreateUrl, &added);
    }
    window->StartProcessing(nullptr, nullptr, 0);
    ASSERT_TRUE(window->state.load() & TBatchWizardForm::kStateBusy);

    window.reset();
    clock.finishReads();
    EXPECT_EQ(batchWindowServices(), nullptr);
    // Anything the run had still handed over would run now.
    waitForEvents(50);
    // The settings the run copied from are freed and replaced at once: a job still running would read them.
    delete prg->batchSettings;
    prg->batchSettings = new batchwizclass();
    waitForEvents(20);
    EXPECT_GT(clock.threadsSeen.load(), 0);  // the control thread read it, at the latest before deleting the job
    EXPECT_EQ(clock.lateReads.load(), 0);
    // Past the job's deletion a thread only returns: each one ends by itself.
    waitForEnd([&] { return clock.threadsLeft() == 0; });
}

}  // namespace
