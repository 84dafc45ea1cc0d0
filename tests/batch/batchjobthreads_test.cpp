// batchjobthreads_test.cpp - whole batch runs against a headless host, for how the job's threads end and what
// they share with the main thread: an exception of any type on either thread ends the run cleanly, the job works
// on its own copy of the settings while the main thread changes them (only the verbosity acts at once), and a host
// that writes to the job's log while it takes a hand-over does not hold the run up. Also built for
// ThreadSanitizer (make tsan).
#include "batch/batchwizardjobclass.h"

#include "batch/tbatchjobthread.h"
#include "core/char16.h"
#include "core/exception.h"
#include "platform/base/tickcount.h"
#include "platform/ui/messagebox.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using J = BatchWizardJobClass;
using T = BatchWizTargetClass;

/// A headless host that knows the control thread and sees how the job is deleted.
class EndRecordingHost : public HeadlessJobHost {
public:
    std::atomic<std::thread::id> controlThread{};
    int deletions = 0;
    bool deletedOnMain = false;
    bool workThreadGoneAtDeletion = false;

    std::atomic<BatchWizardJobClass*>& runningJob() override {
        // The control thread fills the slot right after it made the job; the job's destructor, which should run
        // on the main thread, clears it.
        if (!isMainThread()) {
            controlThread = std::this_thread::get_id();
        } else if (BatchWizardJobClass* deleted = job.load()) {
            ++deletions;
            deletedOnMain = true;
            workThreadGoneAtDeletion = deleted->workThread.load() == nullptr;
        }
        return HeadlessJobHost::runningJob();
    }
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const auto& line : shown) out.push_back(line.text);
        return out;
    }
};

bool hasLine(const std::vector<std::u16string>& texts, std::u16string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool hasLineStarting(const std::vector<std::u16string>& texts, std::u16string_view start) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.starts_with(start); });
}

/// A clock whose waits only move its time on. Its first tick count (the control thread's, as it expands folder
/// targets before the main phase) pauses the run, so that the work thread parks first and the control thread
/// then parks too: each thread's first sleep is then the park of its pause, and the clock raises the row's
/// exception there on the chosen thread.
class ThrowingClock : public BatchJobClock {
public:
    enum class Thread { Work, Control };
    ThrowingClock(EndRecordingHost& host, Thread on, std::function<void()> raise)
        : host_(host), on_(on), raise_(std::move(raise)) {}

    void sleep(std::uint32_t ms) override {
        now_ += ms;
        const bool control = std::this_thread::get_id() == host_.controlThread.load();
        if ((on_ == Thread::Control) == control && !raised_.exchange(true)) {
            // A work thread that is gone leaves nothing to pause for: the control thread may go on.
            if (on_ == Thread::Work) host_.processing.fetch_and(~J::kProcessingPause);
            raise_();
        }
        std::this_thread::yield();
    }
    std::uint64_t ticks() override {
        if (!paused_.exchange(true)) host_.processing.fetch_or(J::kProcessingPause);
        return now_.load();
    }
    void pump(std::uint32_t ms) override {
        now_ += ms;
        std::this_thread::yield();
    }
    bool raised() const noexcept { return raised_.load(); }

private:
    EndRecordingHost& host_;
    Thread on_;
    std::function<void()> raise_;
    std::atomic<std::uint64_t> now_{1000};
    std::atomic<bool> raised_{false}, paused_{false};
};

/// A clock whose waits only move its time on.
class FastClock : public BatchJobClock {
public:
    void sleep(std::uint32_t ms) override {
        now_ += ms;
        std::this_thread::yield();
    }
    std::uint64_t ticks() override { return now_.load(); }
    void pump(std::uint32_t ms) override { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_{1000};
};

class BatchThreads : public BatchRunTest {
protected:
    BatchThreads() : BatchRunTest("zolbatchthreads") {}

    std::u16string reportFile() { return utf8ToUtf16(folder.file("report.html").string()); }
    void addPages(int count) {
        for (int i = 0; i < count; ++i) {
            const auto path = folder.file(("p" + std::to_string(i) + ".html").c_str());
            std::ofstream(path) << "<!DOCTYPE html><html><head><title>t</title></head><body><p>x</body></html>\n";
            ASSERT_EQ(addTargetToList(nullptr, state().batchTargets.get(), utf8ToUtf16(path.string()).c_str(),
                                      T::kCreateFile | kAddNoRow, nullptr),
                      kAddAdded);
        }
    }
    /// Starts a whole run on its control thread and waits, running the main thread's events and calling
    /// meanwhile (on the main thread) in every round, until it ends.
    void run(EndRecordingHost& host, BatchJobClock& clock, const std::function<void()>& meanwhile = {}) {
        TBatchJobThread thread(host, 0, nullptr, nullptr, &clock);
        host.running = 1;
        thread.Start();
        waitForEnd([&] {
            if (meanwhile) meanwhile();
            return thread.finished();
        });
    }
};

// ---- any exception ends the run ----

TEST_F(BatchThreads, AnExceptionOfAnyTypeOnEitherThreadEndsTheRunCleanly) {
    struct Case {
        const char* label;
        ThrowingClock::Thread on;
        std::function<void()> raise;
        bool memory;                  ///< the low-memory path
        std::u16string line;          ///< a line the run writes; empty: none of its own
        std::u16string box;           ///< the start of the exception box's text; empty: no box
    };
    using Thread = ThrowingClock::Thread;
    const Case cases[] = {
        {"work thread, out of memory", Thread::Work, [] { throw std::bad_alloc(); }, true,
         u"2011031800: std::bad_alloc: std::bad_alloc", u""},
        {"work thread, standard exception", Thread::Work, [] { throw std::runtime_error("boom"); }, false,
         u"2011031800: std::runtime_error: boom", u""},
        {"work thread, the system's exception", Thread::Work, [] { throw Exception(u"boom"); }, false, u"",
         u"2011031800: Exception: boom"},
        {"control thread, out of memory", Thread::Control, [] { throw std::bad_alloc(); }, true,
         u"2011031502: std::bad_alloc: std::bad_alloc", u""},
        {"control thread, standard exception", Thread::Control, [] { throw std::runtime_error("boom"); }, false,
         u"2011031502: std::runtime_error: boom", u""},
        {"control thread, the system's exception", Thread::Control, [] { throw Exception(u"boom"); }, false,
         u"2011061703: Exception: boom", u"2011031502: Exception: boom"},
    };
    addPages(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EndRecordingHost host;
        ThrowingClock clock(host, c.on, c.raise);
        ModalReplyScript script;
        if (!c.box.empty()) script.reply(kIdOk);
        run(host, clock);
        EXPECT_TRUE(clock.raised());
        EXPECT_EQ(host.running.load() & 1u, 0u);
        EXPECT_EQ(host.deletions, 1);
        EXPECT_TRUE(host.deletedOnMain);
        EXPECT_TRUE(host.workThreadGoneAtDeletion);
        EXPECT_EQ(host.job.load(), nullptr);
        const auto texts = host.texts();
        EXPECT_TRUE(hasLineStarting(texts, u"Processing complete."));
        EXPECT_EQ(hasLineStarting(texts, u"Memory is too low."), c.memory);
        if (!c.line.empty()) {
            EXPECT_TRUE(hasLine(texts, c.line));
        }
        ASSERT_EQ(script.shown().size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            EXPECT_TRUE(script.shown()[0].text.starts_with(c.box));
        }
    }
}

// ---- the job's own settings ----

/// Switches the verbosity to Maximum on the main thread, while the run goes on, once the main phase has begun.
class VerbositySwitchingHost : public EndRecordingHost {
public:
    bool switched = false;
    void ShowJobProgress(BatchWizardJobClass& j, ProgressHandOver& progress) override {
        EndRecordingHost::ShowJobProgress(j, progress);
        if (switched || std::none_of(shown.begin(), shown.end(), [](const Shown& line) {
                return line.text == u"Processing targets...";
            }))
            return;
        switched = true;
        prg->batchSettings->setVerbosity(3);
    }
};

TEST_F(BatchThreads, TheJobKeepsItsCopyOfTheSettingsWhileTheMainThreadChangesThemButFollowsTheVerbosity) {
    addPages(6);
    batchwizclass& s = *prg->batchSettings;
    s.setVerbosity(1);  // Minimum: only level-1 lines
    const std::u16string report = reportFile();
    const std::u16string elsewhere = utf8ToUtf16(folder.file("elsewhere.html").string());
    VerbositySwitchingHost host;
    FastClock clock;
    int round = 0;
    // The main thread keeps changing the verbosity, the option strings and the option words while the job's
    // threads run: the job reads none of them but the verbosity, and that one only atomically. The others change
    // once the job has taken its copy (before its first hand-over).
    run(host, clock, [&] {
        s.setVerbosity(host.switched ? 3 : 1);
        if (host.handOvers == 0) return;
        s.setOptionString(round % 2 ? elsewhere.c_str() : report.c_str(),
                          batchwizclass::kSetDefaultReportFile | batchwizclass::kSetDefaultCssFile |
                              batchwizclass::kSetDefaultFooterFile | batchwizclass::kSetDefaultCiStrings);
        s.followMimeTypes.setString(round % 2 ? u"text/html" : u"text/css");
        s.optionFlags ^= 0x8u;   // errors-only sections
        s.optionFlags2 ^= 0x8u;  // the memory check
        s.maxHttpRequests = 1 + round % 5;
        ++round;
    });
    EXPECT_GE(round, 1);
    const auto texts = host.texts();
    // Level 3 before the switch is filtered out, after it shown.
    EXPECT_TRUE(host.switched);
    EXPECT_FALSE(hasLine(texts, u"Generating a temporary list of targets to process..."));
    EXPECT_TRUE(hasLine(texts, u"Deleting the temporary list of targets and cleaning up..."));
    // The report went where the settings said when the job began, and that name came back on the main thread.
    EXPECT_TRUE(std::filesystem::exists(folder.file("report.html")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("elsewhere.html")));
    EXPECT_EQ(s.lastReportFile.view(), report);
    EXPECT_TRUE(hasLineStarting(texts, u"6 targets validated, "));
}

// ---- no lock held across the main thread ----

/// Writes a line to the job's log from inside each hand-over, as main-thread code that takes the job's
/// progress lock would.
class LoggingHost : public EndRecordingHost {
public:
    void ShowJobProgress(BatchWizardJobClass& j, ProgressHandOver& progress) override {
        EndRecordingHost::ShowJobProgress(j, progress);
        j.addProgressLine(1, u"Written during a hand-over.", J::kLinePlain);
    }
};

TEST_F(BatchThreads, AHostThatWritesToTheLogDuringAHandOverDoesNotHoldTheRunUp) {
    addPages(2);
    LoggingHost host;
    FastClock clock;
    run(host, clock);
    const auto texts = host.texts();
    EXPECT_TRUE(hasLineStarting(texts, u"Processing complete."));
    // Each such line waits for the next hand-over.
    EXPECT_TRUE(hasLine(texts, u"Written during a hand-over."));
    EXPECT_EQ(host.running.load() & 1u, 0u);
}

}  // namespace

// The real clock's waits end when the other thread signals what they wait for, not at their bound; a condition
// that holds already costs no wait, and one that never holds ends at the bound.
TEST(BatchJobSignal, TheRealClocksWaitEndsWhenTheOtherThreadSignals) {
    BatchJobSignal signal;
    BatchJobClock& clock = BatchJobClock::system();
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> queued{false};
        std::thread other([&] {
            queued = true;
            signal.notify();
        });
        EXPECT_TRUE(clock.waitFor(signal, 600000, [&] { return queued.load(); })) << round;
        other.join();
    }
    EXPECT_TRUE(clock.waitFor(signal, 600000, [] { return true; }));
    EXPECT_FALSE(clock.waitFor(signal, 1, [] { return false; }));
}
