// backgroundcheck_test.cpp - F6 with the engine's run on a worker thread: an engine held until the test lets it go
// shows that the window handles events meanwhile (status with the elapsed seconds, the Stop button, a read-only
// editor, a second F6 that does nothing), that Stop ends the wait at once and the abandoned run is freed, and that
// closing the document (by any close path, which gives the run up as Stop does) or the window during the run is
// clean; the Main list's rows make their texts when shown, and a big list is shown in slices that a new check,
// closing the document or switching documents cut short cleanly.
// Validate All checks the other documents the same way, and Stop ends the whole run; a reload's check leaves a
// document closed meanwhile alone. The result is read on the worker and taken over in slices with events between:
// what the worker read matches the main thread's own import, no other check starts meanwhile, a document closed
// between two slices is left alone, and the old results are freed on a thread of their own. The message about more
// messages than markers waits until the check has landed.
#include "core/char16.h"
#include "core/exception.h"
#include "core/kxalloc.h"
#include "document/backgroundcheck.h"
#include "document/editorlinkstore.h"
#include "document/enginejobs.h"
#include "document/msginfoclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr char kPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><title>Held</title></head><body>\n"
    "<p><b>bold <i>text</b></i></p>\n"
    "<p><img src=\"a.png\"></p>\n"
    "</body></html>\n";

/// The engine's run held until released, with the handles it ran and freed. The run comes on the worker thread.
struct HeldEngine {
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    int runs = 0;
    std::int32_t job = -1;
    std::int32_t result = -1;
    std::set<std::int32_t> freed;
    EngineEntryPoints real;

    /// Waits until done says so, for a worker that needs nothing of the main thread meanwhile; one that never
    /// gets there is caught by the test's ctest time-out.
    void waitUntil(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, done);
    }
    void release() {
        const std::lock_guard<std::mutex> guard(lock);
        held = false;
        changed.notify_all();
    }
};

HeldEngine& engine() {
    static HeldEngine held;
    return held;
}

std::int32_t heldRun(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode) {
    HeldEngine& e = engine();
    {
        std::unique_lock<std::mutex> guard(e.lock);
        ++e.runs;
        e.job = job;
        e.changed.notify_all();
        // Held on the main thread, the run would hang the test instead of failing it.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            e.changed.wait(guard, [&e] { return !e.held; });
    }
    const std::int32_t result = e.real.ZOLRunJob(owner, configuration, job, mode);
    const std::lock_guard<std::mutex> guard(e.lock);
    e.result = result;
    e.changed.notify_all();
    return result;
}

std::int32_t recordedFree(std::int32_t handle, std::int32_t all) {
    HeldEngine& e = engine();
    const std::int32_t answer = e.real.ZOLFreeHandle(handle, all);
    const std::lock_guard<std::mutex> guard(e.lock);
    e.freed.insert(handle);
    e.changed.notify_all();
    return answer;
}

std::atomic<std::uint64_t> clockMs{0};
std::uint64_t testClock() noexcept { return clockMs.load(); }

class BackgroundCheckTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner-mode tip at the third check of the run
        form().resize(1000, 700);
        ASSERT_EQ(open(file("held.html", kPage), 0, &document_), 0);
        ASSERT_NE(document_, nullptr);
        HeldEngine& e = engine();
        e.real = engineEntryPoints();
        ASSERT_NE(e.real.ZOLRunJob, nullptr);
        e.held = false;
        e.runs = 0;
        e.job = e.result = -1;
        e.freed.clear();
        engineEntryPoints().ZOLRunJob = &heldRun;
        engineEntryPoints().ZOLFreeHandle = &recordedFree;
        clockMs = 5000;
        setBackgroundCheckClock(&testClock);
    }
    void TearDown() override {
        engine().release();
        waitForAbandonedChecks();
        setBackgroundCheckClock(nullptr);
        DocumentWindowTest::TearDown();
    }
    /// Presses F6 with the engine held; during the run, once the engine has it, whileHeld runs from the window's
    /// event loop. False when whileHeld never ran.
    bool checkWhileHeld(const std::function<void()>& whileHeld) {
        return whileHeld_([this] { form().ToolsValidateClick(); }, whileHeld);
    }
    /// As checkWhileHeld, with the check started by start.
    bool whileHeld_(const std::function<void()>& start, const std::function<void()>& whileHeld) {
        engine().held = true;
        bool ran = false;
        QTimer during;  // gone with this call, so it cannot fire after a check that never waited
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, [&] {
            engine().waitUntil([] { return engine().runs > 0; });
            whileHeld();
            ran = true;
        });
        during.start(0);
        start();
        return ran;
    }
    std::string status() { return form().ui->StatusTextStatusBarLabel->text().toStdString(); }
    bool readOnly() { return document_->editDocument->isReadOnly(); }
    static std::uint32_t mainMessages(const fileinfoclass& document) {
        std::uint32_t count = 0;
        for (std::uint32_t i = 0; i < document.messages.inarray; ++i)
            count += document.messages.getPointer(i)->inMainTab ? 1 : 0;
        return count;
    }

    fileinfoclass* document_ = nullptr;
};

TEST_F(BackgroundCheckTest, TheWindowGoesOnWhileTheEngineRunsAndTheResultsLandWhenItEnds) {
    const bool ran = checkWhileHeld([&] {
        EXPECT_TRUE(backgroundCheckRunning());
        EXPECT_EQ(status().rfind("Validating ", 0), 0u) << status();
        EXPECT_TRUE(readOnly());
        EXPECT_TRUE(form().ui->StopValidationButton->isVisibleTo(&form()));
        EXPECT_TRUE(form().ui->StopValidation->isEnabled());
        EXPECT_EQ(form().ui->StopValidation->shortcut(), QKeySequence(Qt::Key_Escape));

        clockMs += 12400;
        form().showCheckElapsed();
        const std::string text = status();
        EXPECT_EQ(text.rfind("Validating ", 0), 0u) << text;
        EXPECT_NE(text.find("held.html... 12 s"), std::string::npos) << text;
        const QString shot = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("validate-running.png");
        EXPECT_TRUE(form().grab().toImage().save(shot));
        // A second F6, and Validate All, while one runs: nothing starts.
        form().ToolsValidateClick();
        form().ToolsValidateAllClick();
        EXPECT_EQ(engine().runs, 1);
        engine().release();
    });
    ASSERT_TRUE(ran);
    EXPECT_FALSE(backgroundCheckRunning());
    EXPECT_EQ(engine().runs, 1);
    ASSERT_TRUE(document_->isChecked());
    EXPECT_EQ(document_->resultHandle, engine().result);
    EXPECT_GT(mainMessages(*document_), 0u);
    // The Main list's rows hold no texts: they are made from the messages when shown.
    const ReportListView& main = *form().ui->ResultsListView;
    ASSERT_EQ(main.count(), static_cast<int>(mainMessages(*document_)));
    EXPECT_TRUE(main.item(0).textsOnDemand);
    EXPECT_TRUE(main.item(0).caption.isNull());
    const auto* first = static_cast<const msginfoclass*>(main.item(0).data);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(main.itemText(0, 2).toStdU16String(), first->text.toU16String());
    EXPECT_FALSE(readOnly());
    EXPECT_FALSE(form().ui->StopValidationButton->isVisibleTo(&form()));
    EXPECT_FALSE(form().ui->StopValidation->isEnabled());  // Escape is nobody's again
    EXPECT_EQ(status().rfind("Validating ", 0), std::string::npos) << status();
}

TEST_F(BackgroundCheckTest, StopEndsTheWaitAtOnceClearsThePreviousResultsAndTheRunIsFreedWhenItEnds) {
    form().ToolsValidateClick();  // a first check, not held, leaves results
    ASSERT_TRUE(document_->isChecked());
    ASSERT_GT(document_->messages.inarray, 0u);
    std::int32_t job = -1;
    const bool ran = checkWhileHeld([&] {
        job = engine().job;
        form().ui->StopValidationButton->click();
    });
    ASSERT_TRUE(ran);
    // The wait ended while the engine still holds the job.
    EXPECT_FALSE(backgroundCheckRunning());
    EXPECT_TRUE(engine().held);
    EXPECT_FALSE(document_->isChecked());
    EXPECT_EQ(document_->messages.inarray, 0u);
    EXPECT_EQ(status(), "Validation cancelled.");
    EXPECT_FALSE(readOnly());
    EXPECT_FALSE(form().ui->StopValidationButton->isVisibleTo(&form()));

    engine().release();
    engine().waitUntil([&] { return engine().result >= 0 && engine().freed.count(engine().result); });
    engine().waitUntil([&] { return engine().freed.count(job) > 0; });
    EXPECT_FALSE(document_->isChecked());  // the late result reached nobody

    form().ToolsValidateClick();  // the next check runs as usual
    EXPECT_TRUE(document_->isChecked());
}

TEST_F(BackgroundCheckTest, ClosingTheDocumentDuringTheRunFreesTheLateResult) {
    // The untitled placeholder made when the last tab closes can take the closed document's address.
    const DocumentRef checked(document_);
    const bool ran = checkWhileHeld([&] {
        EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, 0, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
        engine().release();
    });
    ASSERT_TRUE(ran);
    waitForAbandonedChecks();  // the given-up run ends on its worker, which frees the late result
    EXPECT_FALSE(form().isOpenDocument(checked));
    EXPECT_GE(engine().result, 0);
    EXPECT_EQ(engine().freed.count(engine().result), 1u);
    EXPECT_EQ(engine().freed.count(engine().job), 1u);
}

// Ctrl+W on the page a second into its check: the seconds of a check nobody will see the results of are not
// shown again, and no "Validating" text is left on the status line once the run ends.
TEST_F(BackgroundCheckTest, CtrlWDuringTheRunLeavesNoValidatingTextOnTheStatusLine) {
    ASSERT_TRUE(showActive(form()));
    form().ui->LMDEdit1->setFocus();
    const DocumentRef checked(document_);
    const bool ran = checkWhileHeld([&] {
        clockMs += 1000;
        form().showCheckElapsed();
        EXPECT_NE(status().find("held.html... 1 s"), std::string::npos) << status();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(form().isOpenDocument(checked));
        clockMs += 1000;
        form().showCheckElapsed();  // the next tick of the elapsed seconds
        EXPECT_EQ(status().find("Validating "), std::string::npos) << status();
        engine().release();
    });
    ASSERT_TRUE(ran);
    EXPECT_FALSE(backgroundCheckRunning());
    EXPECT_EQ(status().find("Validating "), std::string::npos) << status();
}

// Every way of closing the page gives its check up as Stop does: the wait ends while the engine still runs (the
// worker frees the late result and the job), and no "Validating" text is left.
TEST_F(BackgroundCheckTest, EveryCloseOfThePageDuringTheRunEndsTheWait) {
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Close (Ctrl+W)", [this] { form().FileCloseClick(); }},
        {"Close All", [this] { form().FileCloseAllClick(); }},
        {"middle click on its tab",
         [this] {
             const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, document_);
             form().RzTabControl1MouseDown(form().ui->LMDTabControl1, Qt::MiddleButton, tab);
         }},
        {"the close at exit", [this] { form().CloseALLFiles(0x0B); }},
    };
    // Known by reference: the page a close leaves in its place (an empty new page) may take the closed page's
    // address.
    DocumentRef page(document_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!form().isOpenDocument(page)) {
            ASSERT_EQ(open(file("held.html", kPage), 0, &document_), 0);
            page = DocumentRef(document_);
        }
        {
            const std::lock_guard<std::mutex> guard(engine().lock);
            engine().freed.clear();
        }
        const DocumentRef checked(document_);
        // Lets the engine go at the wait's second turn after the close: a wait that did not end at the close
        // then ends with the engine's answer.
        int turns = 0;
        QTimer releaseLater;
        releaseLater.setInterval(0);
        QObject::connect(&releaseLater, &QTimer::timeout, [&turns] {
            if (++turns == 2) engine().release();
        });
        const bool ran = checkWhileHeld([&] {
            c.close();
            EXPECT_FALSE(form().isOpenDocument(checked));
            releaseLater.start();
        });
        releaseLater.stop();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(backgroundCheckRunning());
        EXPECT_TRUE(engine().held) << "the wait went on until the engine's answer";
        EXPECT_EQ(status().find("Validating "), std::string::npos) << status();
        engine().release();
        waitForAbandonedChecks();
        EXPECT_EQ(engine().freed.count(engine().job), 1u);
        EXPECT_EQ(engine().freed.count(engine().result), 1u);
    }
}

TEST_F(BackgroundCheckTest, ClosingTheWindowDuringTheRunCancelsItAndTheWindowClosesAfter) {
    form().show();
    const bool ran = checkWhileHeld([&] { EXPECT_FALSE(form().close()); });
    ASSERT_TRUE(ran);
    EXPECT_FALSE(backgroundCheckRunning());
    EXPECT_TRUE(engine().held);  // given up, not waited for
    QCoreApplication::sendPostedEvents();  // the close held back during the wait
    EXPECT_FALSE(form().isVisible());
    engine().release();
    waitForAbandonedChecks();
    EXPECT_EQ(engine().freed.count(engine().job), 1u);
    EXPECT_EQ(engine().freed.count(engine().result), 1u);
}

// A check's thread the system cannot make: for want of memory (no memory for the thread's state, or the system's
// EAGAIN or ENOMEM) the check raises the out-of-memory error, for any other reason a plain error. No run starts,
// and the next check runs.
TEST_F(BackgroundCheckTest, ACheckThreadThatCannotBeMadeForWantOfMemoryRaisesTheOutOfMemoryError) {
    const auto systemError = [](std::errc code) {
        return std::make_exception_ptr(std::system_error(std::make_error_code(code)));
    };
    const struct {
        const char* what;
        std::exception_ptr failure;
        bool memory;
    } cases[] = {
        {"EAGAIN", systemError(std::errc::resource_unavailable_try_again), true},
        {"ENOMEM", systemError(std::errc::not_enough_memory), true},
        {"no memory for the thread's state", std::make_exception_ptr(std::bad_alloc()), true},
        {"EINVAL", systemError(std::errc::invalid_argument), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        failNextCheckThreadForTests(c.failure);
        try {
            runCheckInBackground(0, -1, -1);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& error) {
            EXPECT_EQ(dynamic_cast<const EOutOfMemoryError*>(&error) != nullptr, c.memory);
            EXPECT_EQ(utf16ToUtf8(error.message()),
                      c.memory ? "runCheckInBackground(): the check's thread could not be made for want of memory"
                               : "runCheckInBackground(): the check's thread could not be made");
        }
        EXPECT_FALSE(backgroundCheckRunning());
    }
    EXPECT_EQ(engine().runs, 0);
    runCheckInBackground(0, -1, -1);  // the engine's answer for no such job
    EXPECT_EQ(engine().runs, 1);
}

TEST_F(BackgroundCheckTest, ValidateAllChecksTheOtherDocumentsOnTheWorkerAndStopEndsTheWholeRun) {
    fileinfoclass* second = nullptr;
    fileinfoclass* third = nullptr;
    ASSERT_EQ(open(file("second.html", kPage), 0, &second), 0);
    ASSERT_EQ(open(file("third.html", kPage), 0, &third), 0);
    ASSERT_EQ(form().selectTab(form().ui->LMDTabControl1, third, nullptr, 0), 0);
    prg->interfaceSettings->Flags4 |= interfaceclass::kFlags4ValidateAllMessage;
    // The first document in tab order is not the current one: it is checked as one of the others.
    const bool ran = whileHeld_([this] { form().ToolsValidateAllClick(); }, [&] {
        EXPECT_TRUE(backgroundCheckRunning());
        EXPECT_TRUE(form().ui->StopValidation->isEnabled());
        EXPECT_TRUE(readOnly());
        form().ui->StopValidation->trigger();
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(engine().runs, 1);  // the documents after the stopped one were not checked
    EXPECT_TRUE(script.shown().empty());  // no summary of a stopped run
    EXPECT_FALSE(document_->isChecked());
    EXPECT_FALSE(readOnly());
    EXPECT_FALSE(form().ui->StopValidation->isEnabled());
    EXPECT_EQ(form().getCurrentFileInfo(), third);
}

TEST_F(BackgroundCheckTest, ADocumentClosedWhileItsReloadChecksItIsNotTouchedAfterwards) {
    form().ToolsValidateClick();
    ASSERT_TRUE(document_->isChecked());
    prg->interfaceSettings->Flags2V45 |= interfaceclass::kFlags2V45ValidateOnReload;
    const DocumentRef reloaded(document_);
    std::int32_t answer = -1;
    const bool ran = whileHeld_([&] { answer = form().reloadDocument(document_, 0); }, [&] {
        EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, 0, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
        engine().release();
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(answer, TZOLQEFormTestAccess::kReloadDone);
    EXPECT_FALSE(form().isOpenDocument(reloaded));
}

std::string manyMessagesPage(int lines);

// F6 on a page with more messages than there are markers: the message saying so (modal, once per run) comes when
// the window is free again, after the check has landed whole; while it is open the results are there and the page
// is writable, so a user who left a long check alone comes back to its results, not to a locked page.
TEST_F(BackgroundCheckTest, TheTooManyBookmarksMessageComesOnlyOnceTheCheckHasLanded) {
    fileinfoclass* page = nullptr;
    ASSERT_EQ(open(file("marks.html", manyMessagesPage(4000)), 0, &page), 0);
    ASSERT_NE(page, nullptr);
    bool landedWhileOpen = false;
    ModalReply leftOpen;  // looks at the window while the message is open, as a user who is away leaves it
    leftOpen.fill = [&](QDialog&) {
        landedWhileOpen = !backgroundCheckRunning() && page->isChecked() && !page->editDocument->isReadOnly() &&
                          form().ui->ResultsListView->count() > 0 && status().find("Validating ") == std::string::npos;
    };
    script.reply(std::move(leftOpen));
    form().ToolsValidateClick();
    ASSERT_TRUE(page->isChecked());
    ASSERT_GT(page->messages.inarray, 10001u);
    EXPECT_TRUE(script.shown().empty()) << "the message came while the check ran";
    EXPECT_FALSE(page->editDocument->isReadOnly());
    EXPECT_EQ(page->messages.getPointer(page->messages.inarray - 1)->markerIndex, -1);

    TZOLQEFormTestAccess::runIdle(form());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Maximum Number of Bookmarks Exceeded");
    EXPECT_TRUE(landedWhileOpen);

    // Once per run: the next such check lands without it.
    form().ToolsValidateClick();
    TZOLQEFormTestAccess::runIdle(form());
    EXPECT_EQ(script.shown().size(), 1u);
}

/// A clock one millisecond further at every look: with a budget of 1 ms each slice of a list shows one step of rows.
std::uint64_t steppingClock() noexcept {
    static std::uint64_t now = 0;
    return ++now;
}

/// A page of a few thousand messages (some for each of its lines): an image without alternative text and a
/// misnesting on each line.
std::string manyMessagesPage(int lines = 1500) {
    std::string page = "<!DOCTYPE html>\n<html><head><title>Many</title></head><body>\n";
    for (int i = 0; i < lines; ++i) page += "<p><img src=\"a.png\"><b>x<i>y</b></i></p>\n";
    return page + "</body></html>\n";
}

class SlicedResultsTest : public BackgroundCheckTest {
protected:
    void SetUp() override {
        BackgroundCheckTest::SetUp();
        for (ReportListView* view : {list(), form().ui->ResultsErrorsListView, form().ui->ResultsWarningsListView})
            if (view) view->setSliceTiming(&steppingClock, 1);
        ASSERT_EQ(open(file("many.html", manyMessagesPage()), 0, &many_), 0);
        ASSERT_NE(many_, nullptr);
    }
    void TearDown() override {
        for (ReportListView* view : {list(), form().ui->ResultsErrorsListView, form().ui->ResultsWarningsListView})
            if (view) view->setSliceTiming(nullptr, ReportListView::kSliceBudgetMs);
        BackgroundCheckTest::TearDown();
    }
    ReportListView* list() { return form().ui->ResultsListView; }
    /// Every row of the Main list belongs to the document it shows (none to a freed one).
    bool rowsBelongTo(const fileinfoclass& document) {
        std::set<const void*> messages;
        for (std::uint32_t m = 0; m < document.messages.inarray; ++m) messages.insert(document.messages.getPointer(m));
        for (int i = 0; i < list()->count(); ++i)
            if (const void* data = list()->item(i).data; data && !messages.count(data)) return false;
        return true;
    }
    /// Lets the slices run out and paints the list, so every shown row makes its texts.
    void finishAndPaint() {
        ASSERT_TRUE(waitUntil([this] { return list()->pendingRows() == 0; }));
        list()->grab();
    }

    fileinfoclass* many_ = nullptr;
};

TEST_F(SlicedResultsTest, TheMainListFillsInSlicesAndStaysUsableMeanwhile) {
    form().ToolsValidateClick();
    ASSERT_TRUE(many_->isChecked());
    const int rows = list()->count();
    ASSERT_GT(rows, 2000);
    EXPECT_GT(list()->pendingRows(), 0);              // the rest comes from the event loop
    EXPECT_EQ(list()->tag(), reinterpret_cast<std::intptr_t>(many_));
    EXPECT_GE(list()->selectedIndex(), 0);            // the jump to the first error did not wait for the rest
    form().NextResultMessage(nullptr, 0);             // next message meanwhile
    EXPECT_GE(list()->selectedIndex(), 1);
    finishAndPaint();
    EXPECT_EQ(list()->model()->rowCount(), rows);
    EXPECT_TRUE(rowsBelongTo(*many_));
}

TEST_F(SlicedResultsTest, ANewCheckClosingOrSwitchingDocumentsMidFillCutsTheRestShort) {
    form().ToolsValidateClick();
    ASSERT_GT(list()->pendingRows(), 0);
    form().ToolsValidateClick();  // again before the first list is shown: the new messages only
    ASSERT_TRUE(many_->isChecked());
    EXPECT_TRUE(rowsBelongTo(*many_));
    finishAndPaint();
    EXPECT_TRUE(rowsBelongTo(*many_));

    // Switching to the small document mid-fill: its own rows only.
    form().ToolsValidateClick();
    ASSERT_GT(list()->pendingRows(), 0);
    form().selectTab(form().ui->LMDTabControl1, document_, nullptr, 0);
    ASSERT_EQ(form().getCurrentFileInfo(), document_);
    form().ToolsValidateClick();
    finishAndPaint();
    EXPECT_TRUE(rowsBelongTo(*document_));

    // Closing the big document mid-fill: its messages are freed and none of its rows is left to show.
    form().selectTab(form().ui->LMDTabControl1, many_, nullptr, 0);
    form().ToolsValidateClick();
    ASSERT_GT(list()->pendingRows(), 0);
    const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, many_);
    ASSERT_GE(tab, 0);
    const DocumentRef closed(many_);
    EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, tab, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
    EXPECT_FALSE(form().isOpenDocument(closed));
    EXPECT_NE(list()->tag(), reinterpret_cast<std::intptr_t>(many_));
    finishAndPaint();  // under the address checker: no row reaches a freed message
    if (list()->tag() == reinterpret_cast<std::intptr_t>(document_)) {
        EXPECT_TRUE(rowsBelongTo(*document_));
    }
}

/// F6 with the results window hidden shows the window at the check's end and fills it in the refresh's own turns,
/// not in one piece with the showing; meanwhile the Main list never shows the rows the hidden window kept of another
/// document.
TEST_F(SlicedResultsTest, AHiddenResultsWindowShownByACheckFillsInTheRefreshsTurns) {
    const auto tagOf = [](const fileinfoclass* document) { return reinterpret_cast<std::intptr_t>(document); };
    form().selectTab(form().ui->LMDTabControl1, document_, nullptr, 0);
    form().ToolsValidateClick();
    finishAndPaint();
    ASSERT_GT(list()->count(), 0);
    form().HideResultsWindowClick();
    form().selectTab(form().ui->LMDTabControl1, many_, nullptr, 0);
    ASSERT_EQ(form().getCurrentFileInfo(), many_);
    ASSERT_EQ(list()->tag(), tagOf(document_));  // a hidden window is not refreshed

    bool emptyWhenShown = false;
    bool otherRows = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form().ui->ResultsPanel->isHidden()) return;
        if (list()->count() == 0) emptyWhenShown = true;
        if (list()->tag() == tagOf(document_) || !rowsBelongTo(*many_)) otherRows = true;
    });
    poll.start();
    form().ToolsValidateClick();
    poll.stop();
    ASSERT_TRUE(many_->isChecked());
    EXPECT_FALSE(form().ui->ResultsPanel->isHidden());
    EXPECT_TRUE(emptyWhenShown);  // shown before its rows were made
    EXPECT_FALSE(otherRows);
    EXPECT_EQ(list()->tag(), tagOf(many_));
    finishAndPaint();
    EXPECT_GT(list()->count(), 0);
    EXPECT_TRUE(rowsBelongTo(*many_));
}

/// The hand-over of a check's result in slices: a clock one millisecond further at every look and a budget of 1 ms
/// let the events run at every step, and a zero-timer then sees the document between two slices.
class HandOverTest : public SlicedResultsTest {
protected:
    void SetUp() override {
        SlicedResultsTest::SetUp();
        setHandOverTiming(&steppingClock, 1);
    }
    void TearDown() override {
        setHandOverTiming(nullptr, ReportListView::kSliceBudgetMs);
        SlicedResultsTest::TearDown();
    }
    /// F6 on the checked big document with between called from the events that run between two slices of the
    /// hand-over (the new result adopted, the check still marked running), at most once; answers whether it ran.
    bool checkWithBetween(const std::function<void()>& between) {
        const std::int32_t before = many_->resultHandle;
        bool ran = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ran || !backgroundCheckRunning() || !form().isOpenDocument(many_) || !many_->isChecked() ||
                many_->resultHandle == before)
                return;
            ran = true;
            between();
        });
        poll.start();
        form().ToolsValidateClick();
        return ran;
    }
};

TEST_F(HandOverTest, WhatTheWorkerReadIsWhatTheMainThreadWouldImport) {
    form().ToolsValidateClick();
    ASSERT_TRUE(many_->isChecked());
    ASSERT_TRUE(many_->messages.clean);
    ASSERT_NE(many_->messages.numbers, nullptr);
    std::vector<std::int32_t> counts;
    for (std::uint32_t i = 0; i < fileinfoclass::kCountEntries; ++i)
        counts.push_back((*many_->messages.numbers)[static_cast<int>(i)]);
    std::vector<std::u16string> texts;
    for (const msginfoclass* message : many_->messages) texts.push_back(message->text.toU16String());
    const std::uint32_t categories = many_->categories.inarray;
    ASSERT_NE(many_->links, nullptr);
    const std::uint32_t links = many_->links->extent();
    const std::uint32_t linkCount = many_->linkCount;
    ASSERT_NE(many_->structureDocument, nullptr);
    const std::u16string structure = many_->structureDocument->text();
    // Error and warning lines are coloured, and the markers placed.
    const msginfoclass* first = many_->messages.getPointer(0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(many_->getLineClass(first->line - 1), 0);
    EXPECT_GE(first->markerIndex, 0);

    // The same result imported on the main thread, as before the worker read it.
    many_->messages.clean = 0;
    ASSERT_EQ(many_->importResults(fileinfoclass::kImportMessages), 0);
    many_->links.reset();
    ASSERT_EQ(many_->importLinks(), 0);
    for (std::uint32_t i = 0; i < fileinfoclass::kCountEntries; ++i)
        EXPECT_EQ((*many_->messages.numbers)[static_cast<int>(i)], counts[i]) << i;
    ASSERT_EQ(many_->messages.inarray, texts.size());
    for (std::uint32_t i = 0; i < many_->messages.inarray; ++i)
        EXPECT_EQ(many_->messages.getPointer(i)->text.toU16String(), texts[i]) << i;
    EXPECT_EQ(many_->categories.inarray, categories);
    EXPECT_EQ(many_->links->extent(), links);
    EXPECT_EQ(many_->linkCount, linkCount);
    EXPECT_GT(links, 0u);
    many_->textFlags &= ~0x2u;  // the structure built once per result: built again from the engine
    many_->setTextFromEngine(many_->resultHandle, fileinfoclass::kEngineTextKeep | fileinfoclass::kEngineTextStructure);
    EXPECT_EQ(many_->structureDocument->text(), structure);
}

TEST_F(HandOverTest, NoOtherCheckStartsBetweenSlicesAndTheOldResultsAreFreedElsewhere) {
    form().ToolsValidateClick();
    ASSERT_TRUE(many_->isChecked());
    const std::int32_t old = many_->resultHandle;
    const int runs = engine().runs;
    const bool between = checkWithBetween([&] {
        EXPECT_TRUE(many_->editDocument->isReadOnly());
        form().ToolsValidateClick();
        form().ToolsValidateAllClick();
        EXPECT_EQ(engine().runs, runs + 1);  // neither started a check
    });
    ASSERT_TRUE(between);
    EXPECT_FALSE(backgroundCheckRunning());
    EXPECT_FALSE(many_->editDocument->isReadOnly());
    ASSERT_TRUE(many_->isChecked());
    EXPECT_NE(many_->resultHandle, old);
    EXPECT_TRUE(rowsBelongTo(*many_));
    waitForAbandonedChecks();  // the thread freeing the old results
    EXPECT_EQ(engine().freed.count(old), 1u);
    EXPECT_EQ(engine().freed.count(many_->resultHandle), 0u);
    finishAndPaint();
    EXPECT_TRUE(rowsBelongTo(*many_));
}

/// What the hand-over's clock calls at every look, before it steps on (see lookingClock).
std::function<void()>& lookAtEveryStep() {
    static std::function<void()> look;
    return look;
}

/// The stepping clock that calls lookAtEveryStep first: the hand-over looks at its clock at every step boundary,
/// so the look comes between every two steps (between the old result's colours going and the new one's coming).
std::uint64_t lookingClock() noexcept {
    if (lookAtEveryStep()) lookAtEveryStep()();
    return steppingClock();
}

// A re-check replaces the coloured lines' colours with the same ones: the caret line, on an error's line, keeps
// its frame all through the hand-over (each change of the frame has the editor lay every line out again, seconds
// on a long line).
TEST_F(HandOverTest, ARecheckKeepsTheCaretLinesFrameWhileItsColoursAreReplaced) {
    EditView& view = *form().ui->LMDEdit1;
    EditViewSettings settings = view.viewSettings();
    settings.highlightCaretLine = true;
    view.setViewSettings(settings);
    form().ToolsValidateClick();
    ASSERT_TRUE(many_->isChecked());
    const msginfoclass* first = many_->messages.getPointer(0);
    ASSERT_NE(first, nullptr);
    const std::int32_t line = first->line - 1;  // the result's messages go with it at the next check
    ASSERT_NE(many_->getLineClass(line), 0);
    view.setCaretOffset(many_->editDocument->lineStart(line), /*cancelSelection=*/true);
    view.grab();
    const auto framed = [&view] { return view.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEFRAME) != 0; };
    ASSERT_TRUE(framed());

    // The view is painted at every step boundary of the hand-over: its lines take their colours then.
    int looks = 0;
    int unframed = 0;
    lookAtEveryStep() = [&] {
        ++looks;
        view.grab();
        if (!framed()) ++unframed;
    };
    setHandOverTiming(&lookingClock, 1);
    form().ToolsValidateClick();
    lookAtEveryStep() = {};
    view.grab();
    ASSERT_TRUE(many_->isChecked());
    EXPECT_GT(looks, 2);
    EXPECT_EQ(unframed, 0);
    EXPECT_TRUE(framed());
}

std::atomic<int> trims{0};
void countTrim() noexcept { trims.fetch_add(1); }

// A check that replaces a large result gives the allocator's free pages back twice: after the old result is freed
// (while the new one is still being taken in) and once more when the hand-over has ended. A check replacing no
// large result trims nothing.
TEST_F(HandOverTest, ACheckReplacingALargeResultTrimsAgainWhenItsHandOverEnds) {
    setMemoryTrim(&countTrim, 2);
    form().ToolsValidateClick();
    ASSERT_TRUE(many_->isChecked());
    waitForAbandonedChecks();
    EXPECT_EQ(trims.exchange(0), 0);  // nothing large was replaced

    form().ToolsValidateClick();
    ASSERT_TRUE(many_->isChecked());
    waitForAbandonedChecks();
    setMemoryTrim(nullptr, 0);
    EXPECT_EQ(trims.exchange(0), 2);
}

// Work handed to a thread of its own when the memory to hand it over cannot be had (the allocation seam refuses
// its first block): a trim, which the hand-over's end starts from a destructor, is skipped without a throw; other
// work (a result's freeing) is done at once on the calling thread, and a trim that was to follow it is skipped.
// Had once more, all go to a thread again.
TEST(OffMainThread, WorkThatCannotBeHandedOverIsSkippedOrDoneHere) {
    trims.store(0);
    {
        const KXAllocFailure fail(1);
        EXPECT_FALSE(startOffMainThread(&countTrim));
    }
    waitForAbandonedChecks();
    EXPECT_EQ(trims.exchange(0), 0);
    EXPECT_TRUE(startOffMainThread(&countTrim));
    waitForAbandonedChecks();
    EXPECT_EQ(trims.exchange(0), 1);

    const std::thread::id here = std::this_thread::get_id();
    std::thread::id ranOn;
    {
        const KXAllocFailure fail(1);
        runOffMainThread([&ranOn] { ranOn = std::this_thread::get_id(); });
    }
    EXPECT_EQ(ranOn, here);
    runOffMainThread([&ranOn] { ranOn = std::this_thread::get_id(); });
    waitForAbandonedChecks();
    EXPECT_NE(ranOn, here);

    // Work with a part worth doing only off the main thread (a large result's freeing, then the trim): done here,
    // the trim is left out; handed over, both run there.
    {
        const KXAllocFailure fail(1);
        runOffMainThread([&ranOn] { ranOn = std::this_thread::get_id(); }, &countTrim);
    }
    waitForAbandonedChecks();
    EXPECT_EQ(ranOn, here);
    EXPECT_EQ(trims.exchange(0), 0);
    runOffMainThread([&ranOn] { ranOn = std::this_thread::get_id(); }, &countTrim);
    waitForAbandonedChecks();
    EXPECT_NE(ranOn, here);
    EXPECT_EQ(trims.exchange(0), 1);
}

TEST_F(HandOverTest, ADocumentClosedBetweenSlicesIsLeftAlone) {
    form().ToolsValidateClick();
    const std::int32_t old = many_->resultHandle;
    const DocumentRef closed(many_);
    std::int32_t adopted = -1;
    const bool between = checkWithBetween([&] {
        adopted = many_->resultHandle;
        const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, many_);
        ASSERT_GE(tab, 0);
        EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, tab, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
    });
    ASSERT_TRUE(between);
    EXPECT_FALSE(form().isOpenDocument(closed));
    EXPECT_FALSE(backgroundCheckRunning());
    EXPECT_NE(list()->tag(), reinterpret_cast<std::intptr_t>(many_));
    waitForAbandonedChecks();
    EXPECT_EQ(engine().freed.count(old), 1u);
    EXPECT_EQ(engine().freed.count(adopted), 1u);  // with the closed document
    finishAndPaint();  // under the address checker: nothing reaches the freed document
    form().ToolsValidateClick();  // the next check runs as usual
    EXPECT_TRUE(document_->isChecked());
}

/// A page of more lines than go to the engine's job in one step.
std::string longPage() {
    std::string page = "<!DOCTYPE html>\n<html><head><title>Long</title></head><body>\n";
    for (int i = 0; i < 5000; ++i) page += "<p>line</p>\n";
    return page + "</body></html>\n";
}

/// The text goes to the engine's job in slices with the events running between: the window answers meanwhile, a
/// second F6 does nothing, and Stop or closing the document ends the check before the engine ever runs.
TEST_F(HandOverTest, StopOrClosingWhileTheTextGoesToTheJobEndsTheCheckBeforeTheRun) {
    enum class Action { Stop, Close };
    for (const Action action : {Action::Stop, Action::Close}) {
        SCOPED_TRACE(static_cast<int>(action));
        fileinfoclass* page = nullptr;
        ASSERT_EQ(open(file(action == Action::Stop ? "stopped.html" : "closed.html", longPage()), 0, &page), 0);
        ASSERT_NE(page, nullptr);
        form().ToolsValidateClick();  // a first check leaves results
        ASSERT_TRUE(page->isChecked());
        const int runs = engine().runs;
        const DocumentRef held(page);
        bool acted = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (acted || !backgroundCheckRunning()) return;
            acted = true;
            EXPECT_TRUE(page->editDocument->isReadOnly());
            form().ToolsValidateClick();  // a second F6 meanwhile does nothing
            if (action == Action::Stop) {
                form().ui->StopValidationButton->click();
                return;
            }
            const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, page);
            ASSERT_GE(tab, 0);
            EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, tab, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
        });
        poll.start();
        form().ToolsValidateClick();
        poll.stop();
        ASSERT_TRUE(acted);
        EXPECT_EQ(engine().runs, runs);  // the engine never saw the check
        EXPECT_FALSE(backgroundCheckRunning());
        if (action == Action::Stop) {
            EXPECT_FALSE(page->isChecked());  // the previous results went with the stopped check
            EXPECT_EQ(status(), "Validation cancelled.");
            EXPECT_FALSE(page->editDocument->isReadOnly());
            form().ToolsValidateClick();  // the next check runs as usual
            EXPECT_TRUE(page->isChecked());
            EXPECT_EQ(engine().runs, runs + 1);
        } else {
            EXPECT_FALSE(form().isOpenDocument(held));
        }
    }
}

/// At every turn of the event loop in its turn, from the engine's end through the hand-over's slices (markers,
/// line colours, structure) and the refresh's (links, lists, jump): the document closed is let go of at once and
/// nothing reaches it afterwards; another document chosen keeps the results window to itself. Each time the next
/// check runs as usual.
TEST_F(HandOverTest, ADocumentClosedOrLeftAtAnyTurnAfterTheEngineIsLeftAlone) {
    enum class Action { Close, Switch };
    for (const Action action : {Action::Close, Action::Switch}) {
        int turn = 1;
        for (;; ++turn) {
            SCOPED_TRACE(static_cast<int>(action) * 1000 + turn);
            int seen = 0;
            bool acted = false;
            {
                const std::lock_guard<std::mutex> guard(engine().lock);
                engine().result = -1;
            }
            const DocumentRef held(many_);
            QTimer poll;
            poll.setInterval(0);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                // The check clock moves on at every turn, so the wait for the worker tells its elapsed time apart
                // from the turns after it (when no run is waited for, the elapsed time is 0).
                ++clockMs;
                if (acted || !backgroundCheckRunning() || backgroundCheckElapsedMs() > 0) return;
                if (!form().isOpenDocument(held)) return;
                {
                    const std::lock_guard<std::mutex> guard(engine().lock);
                    if (engine().result < 0) return;  // the text not sent yet, or the engine still runs
                }
                if (++seen < turn) return;
                acted = true;
                if (action == Action::Switch) {
                    form().selectTab(form().ui->LMDTabControl1, document_, nullptr, 0);
                    return;
                }
                const int tab = fileinfoclass::tabIndexOfDocument(form().ui->LMDTabControl1, many_);
                ASSERT_GE(tab, 0);
                EXPECT_EQ(form().closeTabAt(form().ui->LMDTabControl1, tab, TZOLQEFormTestAccess::kCloseTabNoSave), 0);
            });
            poll.start();
            form().ToolsValidateClick();
            poll.stop();
            if (!acted) break;  // past the last turn: the check ended as usual
            EXPECT_FALSE(backgroundCheckRunning());
            EXPECT_NE(list()->tag(), reinterpret_cast<std::intptr_t>(many_));
            finishAndPaint();  // under the address checker: nothing reaches a freed document
            if (action == Action::Switch) {
                EXPECT_EQ(form().getCurrentFileInfo(), document_);
                EXPECT_TRUE(many_->isChecked());
                EXPECT_EQ(many_->resultHandle, engine().result);
                form().selectTab(form().ui->LMDTabControl1, many_, nullptr, 0);
                continue;
            }
            EXPECT_FALSE(form().isOpenDocument(held));
            waitForAbandonedChecks();
            EXPECT_EQ(engine().freed.count(engine().result), 1u);  // adopted or not, the result went with it
            ASSERT_EQ(open(file("many.html", manyMessagesPage()), 0, &many_), 0);
        }
        EXPECT_GT(turn, 8);  // the hand-over and the refresh went in many turns
        ASSERT_TRUE(many_->isChecked());
        EXPECT_EQ(many_->resultHandle, engine().result);
        EXPECT_TRUE(rowsBelongTo(*many_));
    }
}

}  // namespace
