// commandqueue_test.cpp - tests of the command dispatcher: order, the words that end a call early, batch runs,
// texts parked while the batch wizard works, link-check progress, tips and the update question.
#include "app/commandqueue.h"

#include "batch/tbatchwizardform.h"
#include "editor/tkxtipform.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "program/batchwizclass.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <QDialog>

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

/// The program object without a main window; commands that need the window do nothing.
class CommandQueueTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        state().runFlags.store(0);
    }
    void TearDown() override {
        delete BatchWizardForm;
        ProgramTest::TearDown();
    }
    void queue(const Texts& texts) {
        for (const std::u16string& text : texts) state().addCommand(text.c_str(), 0);
    }
    Texts queued() {
        Texts texts;
        state().commandQueue.copyToStringArray(texts);
        return texts;
    }
    std::uint32_t flags() { return state().runFlags.load(); }

    ModalReplyScript script;
};

constexpr std::uint32_t kQuitFlags = volatileclass::kRunQuit | volatileclass::kRunQuiet;

struct RunCase {
    Texts queued;
    int ran;
    Texts left;
    std::uint32_t flags;
};

TEST_F(CommandQueueTest, RunsInOrderUntilAWordEndsTheCall) {
    const RunCase cases[] = {
        {{u"-PAUSE", u"-BringToFront"}, 1, {u"-BringToFront"}, 0},
        {{u"", u"-BringToFront", u"-pause", u"-x"}, 2, {u"-x"}, 0},
        // Any word that begins with -Quit ends the run.
        {{u"-QuitNow please", u"-BringToFront"}, 1, {u"-BringToFront"}, kQuitFlags},
        {{u"-BringToFront", u"-quit"}, 2, {}, kQuitFlags},
        // -veofile without a path only makes the run quiet; a quoted word with spaces is one word (a file name).
        {{u"-veofile", u"\"-PAUSE x\"", u"\"-pause\"", u"-x"}, 3, {u"-x"}, volatileclass::kRunQuiet},
        {{u"-Quit", u"-PAUSE"}, 1, {u"-PAUSE"}, kQuitFlags},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        state().runFlags.store(0);
        state().commandQueue.clear();
        queue(cases[i].queued);
        EXPECT_EQ(processCommandQueue(), cases[i].ran);
        EXPECT_EQ(queued(), cases[i].left);
        EXPECT_EQ(flags(), cases[i].flags);
    }
}

TEST_F(CommandQueueTest, FrontAndOnceFlagsDecideTheOrder) {
    // The constructor's start-up commands go to the end; the command line queued at start-up goes first.
    state().addCommand(u"-ShowStartupTips", volatileclass::kCommandOnce);
    state().addCommand(u"-CheckForFileTimeChange", volatileclass::kCommandOnce);
    state().addCommand(u"-BringToFront", 0);
    state().addCommand(u"-checkforfiletimechange", volatileclass::kCommandOnce);
    state().addCommand(u"-PAUSE", volatileclass::kCommandFront);
    EXPECT_EQ(queued(), (Texts{u"-PAUSE", u"-ShowStartupTips", u"-BringToFront", u"-checkforfiletimechange"}));
    EXPECT_EQ(processCommandQueue(), 1);
    EXPECT_EQ(processCommandQueue(), 3);
    EXPECT_EQ(queued(), Texts{});
}

TEST_F(CommandQueueTest, NothingRunsWhileTheWizardWorksAModalWindowIsOpenOrAnotherThreadDispatches) {
    queue({u"-Quit"});
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(prg->dispatcherLock);
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    EXPECT_EQ(processCommandQueue(), 0);
    release.set_value();
    holder.join();
    EXPECT_EQ(queued(), Texts{u"-Quit"});

    {
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        EXPECT_EQ(processCommandQueue(), 0);
    }
    EXPECT_EQ(queued(), Texts{u"-Quit"});

    auto* wizard = new TBatchWizardForm();
    wizard->state.fetch_or(TBatchWizardForm::kStateBusy);
    EXPECT_EQ(processCommandQueue(), 0);
    EXPECT_EQ(flags() & volatileclass::kRunQuit, 0u);
    wizard->state.store(0);

    // A wizard with waiting commands of its own takes every text, once each (compared with case).
    wizard->commandQueue.addStringEx2(u"a", nullptr, StringArrayStoreW::kAppend);
    {
        std::lock_guard<std::mutex> lock(state().commandQueueLock);
        state().commandQueue.setFromStringArray({u"-Quit", u"a", u"A"});
    }
    EXPECT_EQ(processCommandQueue(), 0);
    Texts parked;
    wizard->commandQueue.copyToStringArray(parked);
    EXPECT_EQ(parked, (Texts{u"a", u"-Quit", u"A"}));
    EXPECT_EQ(queued(), Texts{});
    EXPECT_EQ(flags() & volatileclass::kRunQuit, 0u);
}

TEST_F(CommandQueueTest, BatchWordsChooseTheJobAndWhetherToStart) {
    TempFolder folder;
    const std::u16string base = fromQString(QString::fromStdString(folder.path().string())) + u"/";
    for (const char* name : {"my list.txt", "list.txt"}) {
        std::ofstream(folder.file(name)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<zolbatchwizardtargetlist version=\"8\"/>\n";
    }
    struct BatchCase {
        std::u16string word;
        std::uint32_t jobType;
        std::u16string listFile;  ///< the window's list file afterwards
        bool started;             ///< a started run ends the call: the following -Quit stays queued
        bool missing;             ///< the file is not there: a message says so
        bool chooser = false;     ///< no list given: the empty window offers the Add Target chooser (Cancel)
    };
    const BatchCase cases[] = {
        {u"-b2x \"" + base + u"my list.txt\"", 2, base + u"my list.txt", false, false},
        {u"-b0 \"" + base + u"list.txt\"", 5, base + u"list.txt", true, false},
        {u"-B7", 7, u"", false, false, true},
        {u"-bq \"" + base + u"list.txt\"", 1, base + u"list.txt", true, false},
        // A list that cannot be loaded starts no run.
        {u"-b3 \"" + base + u"gone.txt\"", 3, u"", false, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        delete BatchWizardForm;
        state().runFlags.store(0);
        state().commandQueue.clear();
        prg->batchSettings->jobType = 5;
        prg->batchSettings->currentListFile.setString(u"");
        if (cases[i].missing) script.reply(1);
        if (cases[i].chooser) script.reply(kIdCancel);
        queue({cases[i].word.c_str(), u"-Quit"});
        processCommandQueue();
        ASSERT_NE(BatchWizardForm, nullptr);
        EXPECT_EQ(prg->batchSettings->jobType, cases[i].jobType);
        EXPECT_EQ(prg->batchSettings->currentListFile.view(), cases[i].listFile);
        EXPECT_NE(flags() & volatileclass::kRunQuiet, 0u);
        // A started run goes to its end before the window is replaced: the run's thread works for the window.
        TBatchWizardForm* wizard = BatchWizardForm;
        EXPECT_TRUE(waitUntil([wizard] {
            wizard->UpdateControls();
            return !wizard->job.load() && !(wizard->state.load() & TBatchWizardForm::kStateBusy);
        }, 60000));
        {
            std::lock_guard<std::mutex> lock(wizard->commandQueueLock);
            wizard->commandQueue.clear();
        }
        EXPECT_EQ(queued(), cases[i].started ? Texts{u"-Quit"} : Texts{});
        StrStoreW name;
        EXPECT_EQ(BatchWizardForm->statusBarText(TBatchWizardForm::kStatusTool), prg->batchSettings->getJobTypeName(name).view());
    }
    EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(CommandQueueTest, LinkCheckProgressRefreshesEvery25Percent) {
    const struct {
        const char16_t* text;
        std::int32_t last;
    } steps[] = {
        {u"-LinkCheckMessage 10", 0},  {u"-LinkCheckMessage 20", 0},  {u"-LinkCheckMessage 30", 30},
        {u"-LinkCheckMessage 60", 60}, {u"-LinkCheckMessage 40", 60}, {u"-LinkCheckMessage 101", 0},
        {u"-LinkCheckMessage", 0},
    };
    LastLinkCheckProgress = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(utf16ToUtf8(step.text));
        queue({step.text});
        EXPECT_EQ(processCommandQueue(), 1);
        EXPECT_EQ(LastLinkCheckProgress, step.last);
    }
}

TEST_F(CommandQueueTest, TipWordsShowTheirTipOnce) {
    state().startupFinished = 1;
    prg->interfaceSettings->TipFlags = 0x3FFFFFFF & ~0x4000u;
    // Written in other letter case the results tip is a file name; the PHP tip waits for its bit.
    queue({u"-ifacetipflagresultsmessagetab", u"-IFACETIPFLAGPHPSYNTAXCHECK", u"-IFACETIPFLAGRESULTSMESSAGETAB",
           u"-iFaceTipFlagFullScreen"});
    EXPECT_EQ(processCommandQueue(), 4);
    // The tips show modeless, each replacing the one before: the full-screen tip is the one left open.
    EXPECT_TRUE(script.shown().empty());
    ASSERT_NE(openOneTimeTip(), nullptr);
    EXPECT_TRUE(openOneTimeTip()->TipTextBox->toPlainText().startsWith("\nThe editor is starting in full screen mo"));
    delete openOneTimeTip();
}

TEST_F(CommandQueueTest, UpdateQuestionClearsTheReminder) {
    state().runFlags.store(volatileclass::kRunSuggestUpdateCheck);
    queue({u"-CheckForUpdates"});
    script.reply(7);
    EXPECT_EQ(processCommandQueue(), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Check For Updates?");
    EXPECT_EQ(script.shown()[0].instruction, u"Check for updates?");
    EXPECT_EQ(flags() & volatileclass::kRunSuggestUpdateCheck, 0u);
}

}  // namespace
