// tzolqeform_test.cpp - tests of the main window: construction with the real engine and without one, a window
// whose controls are all missing, the idle handler, the main timer, the close query, status texts, message
// dialogs, result counts, retired documents, and a screenshot of the whole window.
#include "mainwindow/tzolqeform.h"

#include "batch/tbatchwizardform.h"
#include "core/strstoreexw.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/tkxtipform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/colorref.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zoltimer.h"
#include "program/applicationhooks.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/spellcallbacks.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

// The u prefix on the first literal makes the joined string char16_t, so the macro can be a plain
// string literal. It has to expand to a literal for the two to join.
const char16_t* const kRealEngine = u"" ZOL_TEST_ENGINE_LIBRARY;

/// A registry, a private temporary folder, the program object with the real engine, and scripted dialogs.
class MainWindowTest : public ProgramTest {
protected:
    // The library names go in after start(), because they are stored in the runtime state of the
    // program object. No window is built here, so a test can still change settings that the
    // constructor reads. The fallback name matches no library, so a primary one that fails to load
    // is not quietly replaced.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        useLibraries(kRealEngine, u"zolvane-not-there.so");
    }
    // The window goes before the program object, because its destructor still works on the
    // program's settings. The table of engine functions is then emptied, so a function that a test
    // put in, such as fakeCounts, does not reach the next test.
    void TearDown() override {
        form_.reset();
        program_.reset();
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
    void useLibraries(const char16_t* primary, const char16_t* fallback) {
        state().primaryLibraryName.setString(primary);
        state().fallbackLibraryName.setString(fallback);
    }
    // Copies the waiting commands in their order and leaves them queued, so a test can look at the
    // queue and then let the idle handler run it.
    std::vector<std::u16string> queue() {
        std::vector<std::u16string> texts;
        state().commandQueue.copyToStringArray(texts);
        return texts;
    }
    // Settings that the constructor reads must be changed before this call. A new window is
    // constructed before the assignment frees the one form_ held, so a test that builds several
    // resets form_ between them.
    TZOLQEFormTestAccess& build() {
        form_ = std::make_unique<TZOLQEFormTestAccess>();
        // The tests call the idle handler themselves, not at the wakes of events they pump.
        if (ZolApplication* app = ZolApplication::instance()) app->setIdleHandler({});
        return *form_;
    }
    QString statusText() const { return form_->ui->StatusTextStatusBarLabel->text(); }

    // Answers the modal dialogs. Replies are queued with reply() before the code that opens a
    // dialog runs, and shown() keeps a record of each dialog, so an empty list proves that none
    // appeared.
    ModalReplyScript script;
    std::unique_ptr<TZOLQEFormTestAccess> form_;
};

/// Runs ZOLGetIntegerEZ on result handle 7 as a check with 3 errors, 1 warning, 0 messages and 2 comments.
std::int32_t fakeCounts(std::int32_t handle, std::int32_t id) {
    if (handle != 7) return -1;
    // The four counts differ from each other, so a mix-up of two of them would show in the text
    // built from them.
    switch (id) {
    case 6000: return 3;
    case 6001: return 1;
    case 6007: return 0;
    case 6008: return 2;
    default: return -1;
    }
}

}  // namespace

TEST_F(MainWindowTest, BuildsEveryControlLoadsTheEngineAndQueuesTheStartUp) {
    TZOLQEFormTestAccess& form = build();
    EXPECT_EQ(ZOLQEForm, &form);
// The control list is a macro that applies its argument to each control, so a control added to the
// list is checked here without a change to this test. The name is printed with a failure to tell
// which one is missing.
#define ZOL_EXPECT_BUILT(type, name) EXPECT_NE(form.ui->name, nullptr) << #name;
    ZOL_FORM_ALL_CONTROLS(ZOL_EXPECT_BUILT)
#undef ZOL_EXPECT_BUILT
    EXPECT_TRUE(script.shown().empty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(state().engineAccepted);
    // The flag that marks the window as under construction has to be cleared again by the time the
    // constructor returns.
    EXPECT_EQ(state().runFlags.load() & volatileclass::kRunBuildingMainWindow, 0u);
    EXPECT_EQ(state().mainWindowReady, 1);
    EXPECT_EQ(state().fullScreenState, 0);
    EXPECT_TRUE(form.ui->Timer1->isEnabled());
    EXPECT_EQ(form.ui->Timer1->interval(), 2000);
    EXPECT_FALSE(form.ui->FiveMinuteTimer->isEnabled());
    EXPECT_EQ(queue(), (std::vector<std::u16string>{u"-ShowStartupTips"}));
    EXPECT_EQ(form.ui->ActiveEditView, form.ui->LMDEdit1);
    // Both document editors start on the same master document, since no file is open yet and a
    // view needs something to show.
    EXPECT_EQ(form.ui->LMDEdit1->editDocument(), form.MasterEditDocument.get());
    EXPECT_EQ(form.ui->LMDEdit2->editDocument(), form.MasterEditDocument.get());
    EXPECT_EQ(masterEditDocument(), form.MasterEditDocument.get());  // the schemes every document copies
    // What the editor helpers take from the window when they set views up.
    const EditViewWindowHooks& hooks = editViewWindowHooks();
    EXPECT_EQ(hooks.firstDocumentEditor, form.ui->LMDEdit1);
    EXPECT_EQ(hooks.genericPopup, form.ui->GenericEditViewPopup);
    ASSERT_TRUE(hooks.scratchPadDocument);
    // The hook looks the document up by the role it is given, so the second scratch pad's role
    // must lead to the second scratch pad's document.
    EXPECT_EQ(hooks.scratchPadDocument(kRoleScratchPad2), form.LMDScratchPad2EditDoc.get());
    EXPECT_EQ(form.ui->LMDScratchPad1Edit->editDocument(), form.LMDScratchPad1EditDoc.get());
    EXPECT_EQ(form.StructureDocument->text(), u"Validate the document (F6) to see the structure.");
    ASSERT_NE(state().tabStrips, nullptr);
    EXPECT_EQ(state().tabStrips->inarray, 2u);
    // A tab control's tag holds the address of its own record in tabStrips, stored as an integer.
    // This is how code that has only the control finds the record, so the order of the two must
    // match.
    EXPECT_EQ(form.ui->LMDTabControl1->tag(), reinterpret_cast<std::intptr_t>(state().tabStrips->getPointer(0)));
    EXPECT_EQ(form.ui->LMDTabControl2->tag(), reinterpret_cast<std::intptr_t>(state().tabStrips->getPointer(1)));
    EXPECT_NE(state().lineFlashes, nullptr);
    EXPECT_TRUE(form.ui->LMDTabControl1->tabsAtBottom());
    EXPECT_EQ(form.ui->ResultsPageControl->tabs()->tabText(0), "Main");
    EXPECT_EQ(form.ui->ResultsPageControl->activePage(), form.ui->MessagesSheet);
    EXPECT_EQ(form.ui->DocLocationStatusBarLabel->text(), "1: 1");
    EXPECT_EQ(form.ui->EditorStatusBarInsOvrLabel->text(), "INS");
    EXPECT_GE(form.ui->ResultsListView->columnWidth(1), 42);
    // Bookmark 3: Ctrl+Shift+3 sets it, Ctrl+3 goes to it, both captioned with the digit.
    const QAction* set3 = form.ui->EditToggleBookmark->actions().at(3);
    const QAction* go3 = form.ui->EditGotoBookmark->actions().at(3);
    EXPECT_EQ(set3->text(), "Bookmark &3");
    EXPECT_EQ(go3->text(), "Bookmark &3");
    EXPECT_EQ(set3->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_3));
    EXPECT_EQ(go3->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));

    // Destroying the window also clears the global pointers to it and the settings objects in prg,
    // although the program object itself still exists. Code that runs after this point must not
    // read the settings.
    form_.reset();
    EXPECT_EQ(ZOLQEForm, nullptr);
    EXPECT_EQ(masterEditDocument(), nullptr);
    EXPECT_FALSE(editViewWindowHooks().scratchPadDocument);  // nothing points at the dead window
    EXPECT_EQ(prg->runtimeState, nullptr);
    EXPECT_EQ(prg->interfaceSettings, nullptr);
    EXPECT_EQ(prg->editorConfig, nullptr);
    EXPECT_EQ(prg->toolSettings, nullptr);
    EXPECT_EQ(prg->batchSettings, nullptr);
}

TEST_F(MainWindowTest, FullScreenSettingQueuesItsTipFirstAndOpensFramelessAndMaximised) {
    // Set before the window is built, because the constructor reads the flags. 0x800 is the full
    // screen bit, which the second half of the test clears again.
    prg->interfaceSettings->Flags40 |= 0x800 | 0x4000;
    TZOLQEFormTestAccess& form = build();
    EXPECT_EQ(queue(), (std::vector<std::u16string>{u"-IFACETIPFLAGFULLSCREEN", u"-ShowStartupTips"}));
    EXPECT_EQ(state().fullScreenState, 1);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);

    // Leaving full screen gives the frame back.
    prg->interfaceSettings->Flags40 &= ~0x800u;
    // Clearing the bit changes nothing by itself; this call compares the setting with the window
    // and makes the switch.
    form.refreshTitleAndSettings(0);
    EXPECT_EQ(state().fullScreenState, 0);
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
    // Qt hides a window whose flags change, so leaving full screen has to show it again after the
    // frame is back.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Zolvane v16.03");
    EXPECT_EQ(state().mainWindowReady, 1);
}

// F11 twice gives the window back its place and size, frame and status bar included.
TEST_F(MainWindowTest, LeavingFullScreenRestoresTheGeometryItHad) {
    prg->interfaceSettings->Flags40 &= ~0x800u;
    TZOLQEFormTestAccess& form = build();
    // Set by hand, because this test never calls the idle handler that would finish the start-up.
    state().startupFinished = 1;
    form.setGeometry(120, 90, 520, 380);
    waitForEvents(50);
    // Both rectangles are taken, with and without the frame. Restoring one in place of the other
    // would move or grow the window by the frame's size, and comparing both shows that.
    const QRect frame = form.frameGeometry(), inner = form.geometry();
    form.ui->ViewFullScreen->trigger();
    // The change of window state reaches the widget through events, so they are pumped after each
    // switch before anything is compared.
    waitForEvents(50);
    ASSERT_EQ(state().fullScreenState, 1);
    form.ui->ViewFullScreen->trigger();
    waitForEvents(50);
    ASSERT_EQ(state().fullScreenState, 0);
    EXPECT_EQ(form.frameGeometry(), frame);
    EXPECT_EQ(form.geometry(), inner);
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, AWindowWithoutItsEngineStaysHiddenAndIdlesClosesAndDiesSafely) {
    // Neither name leads to a library, so the primary and the fallback both fail, yet the user
    // gets a single dialog for the two.
    useLibraries(u"zolvane-not-there.so", u"zolvane-not-there-either.so");
    script.reply(kIdOk);  // the loader's "Can't Load Required DLL"
    TZOLQEFormTestAccess& form = build();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Can't Load Required DLL");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ZOLQEForm, &form);
    EXPECT_TRUE(state().runFlags.load() & volatileclass::kRunQueueOnceThenQuit);

    // The first idle call runs the queue once ("-Quit") and closes; the close query lets a run without an
    // engine end at once.
    form.show();
    form.ApplicationEvents1Idle();
    EXPECT_TRUE(state().runFlags.load() & volatileclass::kRunQuit);
    EXPECT_FALSE(form.isVisible());
    // The first idle stage did not run: quitting came before it.
    EXPECT_EQ(state().startupFinished, 0);
    // A timer tick after the close has to do nothing; the dialog count at the end would give away
    // a second attempt that asks or reports.
    form.Timer1Timer();
    form_.reset();
    EXPECT_EQ(ZOLQEForm, nullptr);
    EXPECT_TRUE(script.shown().size() == 1u);
}

TEST_F(MainWindowTest, AnOpenOneTimeTipClosesWithTheWindowWhoseSettingsItMarks) {
    TZOLQEFormTestAccess& form = build();
    state().startupFinished = 1;
    // A tip without an owner stays open on its own, marking its bit in the settings when it closes.
    ASSERT_NE(showTip(nullptr, u"A tip.", &prg->interfaceSettings->TipFlags, 0x2, kShowTipAlways), 0);
    // A QPointer turns null when its object is deleted, so it can be tested after the tip is gone.
    QPointer<TKXTipForm> tip = openOneTimeTip();
    ASSERT_FALSE(tip.isNull());
    (void)form;
    form_.reset();
    EXPECT_TRUE(tip.isNull());
    EXPECT_EQ(openOneTimeTip(), nullptr);
}

TEST_F(MainWindowTest, EveryMemberMayBeNull) {
    TZOLQEFormTestAccess& form = build();
    // The controls stay children of the window (freed with it); the members forget them.
#define ZOL_FORGET(type, name) form.ui->name = nullptr;
    ZOL_FORM_ALL_CONTROLS(ZOL_FORGET)
#undef ZOL_FORGET
    form.ui->ActiveEditView = nullptr;
    // The master document is owned by the window and not in the control list, so it is dropped
    // separately.
    form.MasterEditDocument.reset();
    state().addCommand(u"page.html", 0);
    script.reply(kIdOk);  // the queued document has no tab strip to open in: reported
    // The first call finishes the start-up stage and the second gives the queue another turn. Only
    // one error dialog may come of both, so the failed document must not be tried again.
    form.ApplicationEvents1Idle();
    form.ApplicationEvents1Idle();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane Error");
    form.Timer1Timer();
    form.AppHint();
    // The message counts as shown, with 1, even though there is no label to write it to.
    EXPECT_EQ(form.showStatusMessage(u"text", TZOLQEFormTestAccess::kStatusError), 1);
    form.showResultCounts();
    form.applySettings(TZOLQEFormTestAccess::kApplyLayout | TZOLQEFormTestAccess::kApplyViews);
    form.refreshTitleAndSettings(0);
    // The new document is handed over to the window, which frees it in the next call, so it is not
    // deleted here.
    form.retireEditDocument(new EditDocument);
    form.freePendingEditDocuments();
    EXPECT_EQ(form.getCurrentFileInfo(), nullptr);
    EXPECT_TRUE(form.close());
    form_.reset();
    EXPECT_EQ(ZOLQEForm, nullptr);
}

TEST_F(MainWindowTest, IdleRunsTheFirstStageThenTheQueueAndClosesOnQuit) {
    TZOLQEFormTestAccess& form = build();
    // Building the window queued "-ShowStartupTips", and this single call has to leave the queue
    // empty.
    form.ApplicationEvents1Idle();  // the first stage, then the queue in the same call ("-ShowStartupTips")
    EXPECT_EQ(state().startupFinished, 1);
    EXPECT_TRUE(queue().empty());

    // The order matters: "-Quit" stands first, so the command behind it shows whether the queue
    // stops there. It must still be waiting afterwards.
    state().addCommand(u"-Quit", 0);
    state().addCommand(u"later.html", 0);
    form.ApplicationEvents1Idle();  // runs the queue: "-Quit" stops it
    EXPECT_TRUE(state().runFlags.load() & volatileclass::kRunQuit);
    EXPECT_EQ(queue(), (std::vector<std::u16string>{u"later.html"}));
    EXPECT_TRUE(form.isVisible());  // closing waits for the next idle call or timer tick

    // The timer sees the quit flag that the queue left and does the closing, so the program also
    // ends when no further idle call comes.
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(state().closing, 1);
    // The red quit notice stays: the green "Exiting..." does not hide it within 2 seconds.
    EXPECT_EQ(statusText(), "Quit signal received--exiting--unsaved changes will be lost.");
    EXPECT_EQ(form.windowTitle(), "Zolvane - Exiting...");
}

// A window without the application layer's hooks runs as a program without that layer: the queue waits and the
// close goes through without an exit sequence.
TEST_F(MainWindowTest, WithoutTheApplicationLayerTheQueueWaitsAndTheWindowClosesAtOnce) {
    TZOLQEFormTestAccess& form = build();
    // This call still has the hooks, so the start-up command is worked off. Otherwise the queue
    // checked below would hold that command too.
    form.ApplicationEvents1Idle();  // the first stage and the constructor's queue
    ASSERT_TRUE(queue().empty());
    // Removed only after the window is built, so the constructor still ran with the application
    // layer in place.
    setApplicationHooks(nullptr);
    state().addCommand(u"page.html", 0);
    form.ApplicationEvents1Idle();
    EXPECT_EQ(queue(), (std::vector<std::u16string>{u"page.html"}));
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(state().closing, 0);  // the exit sequence would have set it
}

TEST_F(MainWindowTest, TheTimerAndIdleDoNothingWhileClosingOrWithoutTheQuitFlag) {
    TZOLQEFormTestAccess& form = build();
    // Without the quit flag a tick leaves the window open.
    form.Timer1Timer();
    EXPECT_TRUE(form.isVisible());
    // Both conditions are set: the quit flag asks for a close, but a close already in progress has
    // priority. Neither handler may start a second one.
    state().closing = 1;
    state().runFlags.fetch_or(volatileclass::kRunQuit);
    form.Timer1Timer();
    form.ApplicationEvents1Idle();
    EXPECT_TRUE(form.isVisible());
    // Still 0, so the idle handler returned before its first stage and not just before the close.
    EXPECT_EQ(state().startupFinished, 0);
}

TEST_F(MainWindowTest, TheCloseIsRefusedWhileTheBatchWizardWorksAndTheHelpTimerRunsOn) {
    TZOLQEFormTestAccess& form = build();
    // The window is the timer's parent and frees it. The timer stands for the help that keeps
    // running when a close is refused.
    form.ui->DynamicHelpTimer = new ZolTimer(&form, 1000);
    form.ui->DynamicHelpTimer->setEnabled(true);
    // A close that goes through stores and deletes the wizard window.
    QPointer<TBatchWizardForm> wizard = new TBatchWizardForm;
    // The busy bit alone makes the close query refuse, so no real batch has to run.
    wizard->state |= TBatchWizardForm::kStateBusy;

    script.reply(kIdOk);
    EXPECT_FALSE(form.close());
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Ruzoz Adurod is Processing.");
    // A refused close must leave the window working as before, and that includes a timer that an
    // accepted close would have no more use for.
    EXPECT_TRUE(form.ui->DynamicHelpTimer->isEnabled());

    // With the quit flag set nobody is asked: the wait is told in the status bar, and the number
    // of dialogs stays at 1 although the timer would come back every 2 seconds.
    state().runFlags.fetch_or(volatileclass::kRunQuit);
    form.Timer1Timer();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(statusText(), "Quit signal received--waiting for Ruzoz Adurod to finish before exiting...");
    EXPECT_EQ(script.shown().size(), 1u);

    // The quit flag is still set, so the next tick closes the window as soon as the wizard is no
    // longer busy.
    wizard->state = 0;
    form.Timer1Timer();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(wizard.isNull());
    delete wizard;  // nothing once the sequence deleted it
}

TEST_F(MainWindowTest, StatusTextsHaveTheirColoursAndAPlainTextDoesNotHideAColouredOne) {
    TZOLQEFormTestAccess& form = build();
    int beeps = 0;
    // The hook holds a reference to a local counter, so it is removed at the end of the test,
    // before the counter goes out of scope.
    setBeepHook([&] { ++beeps; });
    // 0x20 removes the tags. Each run of line breaks becomes one space, so "one\n\ntwo\nthree"
    // reads "one two three", and "&amp;" stays as it is, because entities are not decoded.
    EXPECT_EQ(form.showStatusMessage(u"one\n\ntwo\nthree <b>&amp;</b>", 0x20), 1);
    EXPECT_EQ(statusText(), "one two three &amp;");
    EXPECT_FALSE(form.ui->StatusTextStatusBarLabel->captionColor().isValid());

    // 0x10 adds the beep to the error, which the counter shows. The two messages kept out below do
    // not raise it.
    EXPECT_EQ(form.showStatusMessage(u"failed", TZOLQEFormTestAccess::kStatusError | 0x10), 1);
    EXPECT_EQ(form.ui->StatusTextStatusBarLabel->captionColor(), colorFromRef(0x0000FF));
    EXPECT_EQ(beeps, 1);
    // The result tells the caller what happened: 1 when the text was taken, 2 when a coloured text
    // that is still fresh kept it out.
    EXPECT_EQ(form.showStatusMessage(u"plain", 0), 2);      // within 2 seconds of a coloured text
    EXPECT_EQ(form.showStatusMessage(u"done", TZOLQEFormTestAccess::kStatusResult), 2);  // green does not hide red
    EXPECT_EQ(statusText(), "failed");
    EXPECT_EQ(form.showStatusMessage(u"worse", TZOLQEFormTestAccess::kStatusError), 1);  // red always shows

    form.StatusLine.LastColouredStatusTime = 0;  // as if long ago
    // With 0x100 the text also goes to the window's title. The tags stay, because 0x20 is not set.
    EXPECT_EQ(form.showStatusMessage(u"<title>", 0x100), 1);
    EXPECT_EQ(form.windowTitle(), "<title>");
    // A null text changes nothing and is no failure: the earlier text stays.
    EXPECT_EQ(form.showStatusMessage(nullptr, 0), 1);
    EXPECT_EQ(statusText(), "<title>");
    // A reset empties the status text, and the text passed with it is not used.
    EXPECT_EQ(form.showStatusMessage(u"ignored", TZOLQEFormTestAccess::kStatusReset), 1);
    EXPECT_EQ(statusText(), "");
    setBeepHook({});
}

TEST_F(MainWindowTest, MessageDialogsCopyTheirTextToTheStatusBar) {
    TZOLQEFormTestAccess& form = build();
    form.StatusLine.LastColouredStatusTime = 0;
    // With the no-dialog flag the call returns 0, since no button was pressed, and only the status
    // bar gets the message. The main text is empty here, so the instruction is what is copied, in
    // the red of an error.
    EXPECT_EQ(form.showMessageDialog(&form, u"", u"", TZOLQEFormTestAccess::kMessageError | TZOLQEFormTestAccess::kMessageNoDialog,
                                     u"The instruction", nullptr),
              0);
    EXPECT_EQ(statusText(), "The instruction");
    EXPECT_EQ(form.ui->StatusTextStatusBarLabel->captionColor(), colorFromRef(0x0000FF));
    EXPECT_TRUE(script.shown().empty());

    script.reply(kIdYes);
    EXPECT_EQ(form.showMessageDialog(&form, u"Reload?", nullptr, TZOLQEFormTestAccess::kMessageQuestion | 0x100, nullptr,
                                     nullptr),
              kIdYes);
    // No caption was given, so the dialog carries the program's name alone, without the colon and
    // addition of the other dialogs.
    EXPECT_EQ(script.shown().back().caption, u"Zolvane");
    EXPECT_EQ(statusText(), "The instruction");  // 0x100: no status copy

    script.reply(kIdOk);
    form.showNoticeByCode(TZOLQEFormTestAccess::kNoticeNoMessages);
    EXPECT_EQ(script.shown().back().caption, u"Zolvane: No Messages");
    EXPECT_EQ(script.shown().back().instruction, u"No messages available.");
    EXPECT_EQ(script.shown().back().text, u"There are no messages available.");
    EXPECT_EQ(script.shown().back().icon, 0x40);
    // A code with no bit set shows nothing, so the count stays at the two dialogs from before.
    form.showNoticeByCode(0);
    EXPECT_EQ(script.shown().size(), 2u);
}

TEST_F(MainWindowTest, TheApplicationHintGoesToTheStatusBar) {
    TZOLQEFormTestAccess& form = build();
    form.StatusLine.LastColouredStatusTime = 0;
    // The hint is set on the application object, not on the window, so this covers the whole way
    // from there to the status label.
    ZolApplication::instance()->setHint(u"Opens a document.");
    EXPECT_EQ(form.LastHint.toU16String(), u"Opens a document.");
    EXPECT_EQ(statusText(), "Opens a document.");
    // While the window closes, a hint is neither shown nor remembered, so LastHint still holds the
    // earlier one.
    state().closing = 1;
    ZolApplication::instance()->setHint(u"Late hint.");
    EXPECT_EQ(form.LastHint.toU16String(), u"Opens a document.");
    // Put back before the hint is emptied, so that the empty hint is handled normally and no
    // closing state is left for the clean-up.
    state().closing = 0;
    ZolApplication::instance()->setHint(u"");
}

// A status text ends with what it reports: the configuration's load with its outcome, a menu item's hint with
// the menu (the text it covered comes back in its colour).
TEST_F(MainWindowTest, ProgressTextsAndHintsEndWithWhatTheyReport) {
    TZOLQEFormTestAccess& form = build();
    std::uint64_t ticks = 0;
    // The clock is replaced, so the test can let seconds pass at once by adding to ticks.
    form.StatusLine.statusTicks = [&ticks] { return ticks; };
    form.ApplicationEvents1Idle();
    // A configuration may already be loaded by now. It is released through the engine that made
    // it, and -1 marks it as not loaded, which makes the next idle call load it again.
    if (state().configurationHandle >= 0) {
        engineEntryPoints().ZOLFreeHandle(state().configurationHandle, 0);
        state().configurationHandle = -1;
    }
    form.ApplicationEvents1Idle();  // the second call loads the configuration
    EXPECT_GE(state().configurationHandle, 0);
    EXPECT_EQ(statusText(), "Configuration loaded.");

    // A step of 10000 is well over the 2 seconds that a coloured text is kept, so what was shown
    // before cannot keep the next text out.
    ticks += 10000;
    form.showStatusMessage(u"3 errors", TZOLQEFormTestAccess::kStatusResult);
    ticks += 10000;
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("&Open"));
    item->setStatusTip(QStringLiteral("Opens a document."));
    menu.popup(QPoint(0, 0));
    waitForEvents(50);
    // Making the item active causes Qt to send its status tip as an event, so the events are
    // pumped before the label is read.
    menu.setActiveAction(item);
    waitForEvents(50);
    EXPECT_EQ(statusText(), "Opens a document.");
    menu.hide();
    waitForEvents(50);
    // The hint covered the result only for as long as the menu was open. The text returns together
    // with its green colour, not as a plain text.
    EXPECT_EQ(statusText(), "3 errors");
    EXPECT_EQ(form.ui->StatusTextStatusBarLabel->captionColor(), colorFromRef(0x008000));

    // A text shown while the hint showed stays when the hint ends.
    menu.popup(QPoint(0, 0));
    waitForEvents(50);
    menu.setActiveAction(item);
    waitForEvents(50);
    EXPECT_EQ(statusText(), "Opens a document.");
    // This takes the place of the hint while the menu is still open. Hiding the menu must then not
    // bring back "3 errors", because the line no longer holds the hint that it would end.
    form.showStatusMessage(u"Saved.", 0);
    menu.hide();
    waitForEvents(50);
    EXPECT_EQ(statusText(), "Saved.");
}

// The text is built by a static function, so no window or engine is needed. Each count chooses its
// own word: 12 errors and 1 comment stand in the same line. Zero takes the plural.
TEST(MainWindowCounts, CountTextsUseTheSingularForOne) {
    struct Case {
        int errors, warnings, messages, comments;
        const char16_t* text;
    };
    const Case cases[] = {{0, 0, 0, 0, u"0 errors, 0 warnings, 0 messages, 0 comments"},
                          {1, 1, 1, 1, u"1 error, 1 warning, 1 message, 1 comment"},
                          {12, 2, 100, 1, u"12 errors, 2 warnings, 100 messages, 1 comment"}};
    for (const Case& c : cases)
        EXPECT_EQ(TZOLQEFormTestAccess::resultCountsText(c.errors, c.warnings, c.messages, c.comments), c.text);
}

TEST_F(MainWindowTest, ResultCountsShowForACheckedDocumentOffTheLinksPage) {
    TZOLQEFormTestAccess& form = build();
    form.ui->ResultsPageControl->tabs()->setChangeHandler({});  // the counts alone, without the pages' refills
    // The engine's function is replaced, so the counts come from the fake for handle 7 and no
    // document has to be checked. TearDown empties the table again.
    engineEntryPoints().ZOLGetIntegerEZ = &fakeCounts;
    fileinfoclass document;
    document.resultHandle = 7;
    // The tab carries the document's address as an integer, and getCurrentFileInfo takes it back
    // from there. The document is a local, so the tab is removed before the test ends and the
    // address stops being valid.
    form.ui->LMDTabControl1->tabs()->insertTabItem(-1, "page.html", reinterpret_cast<std::intptr_t>(&document));
    ASSERT_EQ(form.getCurrentFileInfo(), &document);

    form.StatusLine.LastColouredStatusTime = 0;
    form.showResultCounts();
    // The fake answers 3 for errors, 1 for warnings, 0 for messages and 2 for comments, and each
    // lands in its own place with the right singular or plural.
    EXPECT_EQ(statusText(), "3 errors, 1 warning, 0 messages, 2 comments");
    EXPECT_EQ(form.ui->StatusTextStatusBarLabel->captionColor(), colorFromRef(0x008000));

    // The Links page shows the link summary instead (nothing here), leaving the counts.
    form.ui->ResultsPageControl->setActivePage(form.ui->LinksSheet);
    form.showResultCounts();
    EXPECT_EQ(statusText(), "3 errors, 1 warning, 0 messages, 2 comments");

    form.ui->ResultsPageControl->setActivePage(form.ui->MessagesSheet);
    // A handle of -1 means that the document has no result, so the old counts must go and not stay
    // as if they belonged to it. The time is reset next, so the green text just shown cannot keep
    // the line.
    document.resultHandle = -1;
    form.StatusLine.LastColouredStatusTime = 0;
    form.showResultCounts();
    EXPECT_EQ(statusText(), "");
    form.ui->LMDTabControl1->tabs()->removeTab(0);
}

TEST_F(MainWindowTest, RetiredDocumentsAreFreedAfterTheViewsLeaveThem) {
    TZOLQEFormTestAccess& form = build();
    // Allocated with new, because the window takes over the document when it is retired and frees
    // it later.
    auto* retired = new EditDocument;
    retired->setText(u"old text");
    form.ui->LMDEdit1->setEditDocument(retired);
    // The view still shows the document at this moment, so it is only put on a list and not
    // deleted on the spot.
    form.retireEditDocument(retired);
    // A null document is ignored, so the list still holds one entry.
    form.retireEditDocument(nullptr);
    EXPECT_EQ(form.RetiredObjects->inarray, 1u);
    // The views are moved to the master document before the retired one is freed; the editor would
    // otherwise be left with a pointer to a deleted document.
    form.freePendingEditDocuments();
    EXPECT_EQ(form.RetiredObjects->inarray, 0u);
    EXPECT_EQ(form.ui->LMDEdit1->editDocument(), form.MasterEditDocument.get());
}

TEST_F(MainWindowTest, AScreenshotShowsTabsEditorResultsAndStatusBar) {
    TZOLQEFormTestAccess& form = build();
    form.resize(1200, 800);
    // The two documents are locals whose addresses the tabs hold, so both tabs are removed at the
    // end, before the documents are destroyed.
    fileinfoclass first;
    fileinfoclass second;
    TabStrip* tabs = form.ui->LMDTabControl1->tabs();
    tabs->insertTabItem(-1, "index.html", reinterpret_cast<std::intptr_t>(&first));
    tabs->insertTabItem(-1, "style.css", reinterpret_cast<std::intptr_t>(&second));
    tabs->setTabBackground(0, colorFromRef(0x0000FF));
    form.MasterEditDocument->setText(
        u"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <title>Sample page</title>\n</head>\n<body>\n"
        u"  <p>An unclosed paragraph\n  <img src=\"logo.png\">\n</body>\n</html>\n");
    // Sample rows for the results list. The last value chooses the image beside the row, and the
    // type goes into the caption, with line and text as the further columns.
    const struct {
        const char* type;
        const char* line;
        const char* text;
        int image;
    } rows[] = {{"Error", "8", "The IMG element requires an ALT attribute.", 0},
                {"Warning", "7", "The P element is not closed.", 1},
                {"Message", "2", "The LANG attribute is set to \"en\".", 2}};
    for (const auto& row : rows) {
        ReportListItem item;
        item.caption = row.type;
        item.subItems << row.line << row.text;
        item.imageIndex = row.image;
        form.ui->ResultsListView->addItem(item);
    }
    form.ui->ResultsTreeViewNew->addItem(nullptr, "<img src=\"idx:0\"> <b>Errors</b> <font color=\"#800000\">1</font>");
    form.StatusLine.LastColouredStatusTime = 0;
    form.showStatusMessage(u"1 error, 1 warning, 1 message, 0 comments", TZOLQEFormTestAccess::kStatusResult);
    // Layout and painting happen through events, so they are pumped before the picture is taken.
    waitForEvents(50);

    const QString path = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("mainwindow.png");
    const QImage shot = form.grab().toImage();
    // The picture is measured in device pixels and the window in logical ones: at a ratio of 2, a
    // width of 1200 gives 2400 pixels.
    EXPECT_EQ(shot.width(), form.width() * shot.devicePixelRatio());
    ASSERT_TRUE(shot.save(path));
    std::printf("main window screenshot: %s\n", path.toUtf8().constData());
    // The last tab goes first, so that the index of the other does not shift.
    tabs->removeTab(1);
    tabs->removeTab(0);
}

TEST_F(MainWindowTest, TheChangedItemShowsEachStateOnceAndEmptiesWithoutADocument) {
    TZOLQEFormTestAccess& form = build();
    const auto item = [&] { return form.ui->DocModifiedStatusBarLabel->text(); };
    // With this flag the state comes from the two arguments that follow, not from a document.
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarFromArguments, /*notModified=*/true, /*readOnly=*/false);
    EXPECT_EQ(item(), "UNCHANGED");
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarFromArguments, false, true);  // read-only wins
    EXPECT_EQ(item(), "READ ONLY");
    // The label is overwritten behind the window's back. Since the remembered state is already
    // read-only, an update to the same state must leave the marker in place, which shows that the
    // label is not written again.
    form.ui->DocModifiedStatusBarLabel->setCaption("marker");
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarReadOnly, false, false);  // the same state: not written again
    EXPECT_EQ(item(), "marker");
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarChanged, false, false);
    EXPECT_EQ(item(), "CHANGED");
    // The tag remembers the state last shown and is what the comparison above relies on. Without a
    // document it returns to 0, so the next state is written whatever it is.
    EXPECT_EQ(form.StatusLine.StatusBarStateTag, 0x2u);
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarFromCurrentDocument, false, false);  // no current document
    EXPECT_EQ(item(), "");
    EXPECT_EQ(form.StatusLine.StatusBarStateTag, 0u);

    state().closing = 1;  // nothing while closing
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarChanged, false, false);
    EXPECT_EQ(item(), "");
    state().closing = 0;
}

TEST_F(MainWindowTest, TheStatusGateKeepsAColouredTextForTwoSeconds) {
    // Each row: the flags of the text shown first, the milliseconds until the second, its flags, and whether it
    // shows (1) or is kept out (2). Within 2 seconds a text replaces one of the same or a lower rank: errors,
    // notices, results, plain texts.
    struct Case {
        std::uint32_t first;
        std::uint64_t after;
        std::uint32_t second;
        int result;
    };
    constexpr std::uint32_t kPlain = 0, kRed = 0x2, kGreen = 0x4, kNavy = 0x8;
    // The limit belongs to the waiting time: after green, a plain text is kept out at exactly 2000
    // milliseconds and shown at 2001. The rank works in one direction only: navy replaces green
    // after 500, but green does not replace navy after 500. Texts of the same colour replace each
    // other at once, as red after red with 0 shows. In the last row the bit 0x1 gives no rank, so
    // the text is treated like a plain one.
    const Case cases[] = {{kGreen, 1000, kPlain, 2}, {kGreen, 3000, kPlain, 1}, {kGreen, 2000, kPlain, 2},
                          {kGreen, 2001, kPlain, 1}, {kRed, 0, kRed, 1},        {kRed, 1000, kGreen, 2},
                          {kRed, 1000, kNavy, 2},    {kRed, 2500, kGreen, 1},   {kGreen, 500, kNavy, 1},
                          {kNavy, 500, kGreen, 2},   {kNavy, 2001, kGreen, 1},  {kNavy, 500, kNavy, 1},
                          {kGreen, 500, kGreen, 1},  {kNavy, 500, kRed, 1},     {kNavy, 500, kPlain, 2},
                          {kPlain, 0, kPlain, 1},    {kGreen, 1000, 0x1, 2}};
    TZOLQEFormTestAccess& form = build();
    std::uint64_t now = 100000;
    form.StatusLine.statusTicks = [&now] { return now; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << " after " << c.after);
        // The gate is reset for each row, so a coloured text from the row before cannot keep this
        // row's first text out.
        TZOLQEFormTestAccess::resetStatusGate();
        EXPECT_EQ(form.showStatusMessage(u"first", c.first), 1);
        now += c.after;
        EXPECT_EQ(form.showStatusMessage(u"second", c.second), c.result);
        now += 10000;
    }
    TZOLQEFormTestAccess::resetStatusGate();
}

TEST_F(MainWindowTest, StatusTextsAreOneLineOfPlainTextWithTheirAmpersands) {
    TZOLQEFormTestAccess& form = build();
    TZOLQEFormTestAccess::resetStatusGate();
    // The flags are 0, so the tags stay in the text, and the label's plain text format keeps Qt
    // from rendering them.
    EXPECT_EQ(form.showStatusMessage(u"Save & close\n\nthe <b>file</b>", 0), 1);
    EXPECT_EQ(statusText(), "Save & close the <b>file</b>");  // shown as written: no doubled "&", no markup
    EXPECT_EQ(form.ui->StatusTextStatusBarLabel->textFormat(), Qt::PlainText);
    // The second argument says whether tags are removed. Four line breaks in a row still give one
    // space.
    EXPECT_EQ(TZOLQEFormTestAccess::statusLineText(u"a\n\n\n\nb\nc", false), u"a b c");
    EXPECT_EQ(TZOLQEFormTestAccess::statusLineText(u"<i>a</i>", true), u"a");
}

TEST_F(MainWindowTest, AnUpdateNotificationPopsUpOnceInTwentyDaysAsPlainText) {
    TZOLQEFormTestAccess& form = build();
    std::int32_t today = 700000;
    // The date is replaced by a day number that the test can move, so twenty days pass in one
    // addition.
    form.StatusLine.statusToday = [&today] { return today; };
    int beeps = 0;
    setBeepHook([&] { ++beeps; });
    const std::uint32_t notify = TZOLQEFormTestAccess::kStatusUpdateNotice | TZOLQEFormTestAccess::kStatusUpdatePopup;
    const char16_t* notice = u"Version <b>16.1</b> & more is out";
    script.reply(kIdOk);
    TZOLQEFormTestAccess::resetStatusGate();
    // The new text differs from the stored one, so it pops up, and it is stored together with the
    // day so that later calls can compare both.
    EXPECT_EQ(form.showStatusMessage(notice, notify | TZOLQEFormTestAccess::kStatusBeep), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: New Update Notification");
    EXPECT_EQ(script.shown()[0].instruction, notice);  // the server's text, never rendered as markup
    EXPECT_EQ(script.shown()[0].icon, 0x40);
    EXPECT_EQ(beeps, 1);  // before the dialog, and not again after it
    EXPECT_EQ(prg->interfaceSettings->QuickUpdateCheckLastMessage_kedV160.toU16String(), notice);
    EXPECT_EQ(prg->interfaceSettings->QuickUpdateCheckLastMessage_kedV160.values[0], today);

    today += 20;  // the same text within 20 days: kept, no pop-up
    // The day is now 700020, a difference of exactly 20, which is not yet enough. The call still
    // returns 1, because the status line takes the text either way.
    EXPECT_EQ(form.showStatusMessage(notice, notify), 1);
    EXPECT_EQ(script.shown().size(), 1u);
    today += 1;  // more than 20 days after it was kept: again
    script.reply(kIdOk);
    // At 700021 the difference is 21, so the dialog appears again. The stored day moves along, and
    // the next twenty days count from here.
    EXPECT_EQ(form.showStatusMessage(notice, notify), 1);
    EXPECT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(prg->interfaceSettings->QuickUpdateCheckLastMessage_kedV160.values[0], today);

    // Without the pop-up bit a new text is only kept; with 0x20 its tags go from the dialog's text.
    EXPECT_EQ(form.showStatusMessage(u"quiet", TZOLQEFormTestAccess::kStatusUpdateNotice), 1);
    EXPECT_EQ(prg->interfaceSettings->QuickUpdateCheckLastMessage_kedV160.toU16String(), u"quiet");
    script.reply(kIdOk);
    form.showStatusMessage(u"<p>Tagged</p>", notify | TZOLQEFormTestAccess::kStatusRemoveTags);
    // The dialog's text has lost its tags only because the flag asked for it; the first notice
    // above kept them as written.
    EXPECT_EQ(script.shown().back().instruction, u"Tagged");
    setBeepHook({});
}

TEST_F(MainWindowTest, EachNoticeBitShowsItsInformationDialog) {
    struct Case {
        std::uint32_t bit;
        const char16_t* caption;
        const char16_t* instruction;
        const char16_t* textStart;
    };
    const Case cases[] = {
        {TZOLQEFormTestAccess::kNoticeNoMessages, u"Zolvane: No Messages", u"No messages available.",
         u"There are no messages available."},
        {TZOLQEFormTestAccess::kNoticeNotImplemented, u"Zolvane: Feature Not Available", u"Feature not yet available.",
         u"This feature is not yet implemented."},
        {TZOLQEFormTestAccess::kNoticeTidyMissing, u"Zolvane: Not Available", u"HTML Tidy is not available in this DLL version.",
         u"HTML Tidy support and the Pretty Print/Fix HTML Tool are not available in the version of the validator "
         u"DLL that you are using."}};
    TZOLQEFormTestAccess& form = build();
    for (const Case& c : cases) {
        script.reply(kIdOk);
        form.showNoticeByCode(c.bit);
        // The reference is into the script's own record, so it is used up before another dialog is
        // opened.
        const ModalDialogRecord& shown = script.shown().back();
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.instruction, c.instruction);
        EXPECT_EQ(shown.text, c.textStart);
        EXPECT_EQ(shown.icon, 0x40);
    }
    // Each bit opens a dialog of its own, so two bits need two replies. With the three from the
    // loop that makes five.
    script.reply(kIdOk);
    script.reply(kIdOk);
    form.showNoticeByCode(TZOLQEFormTestAccess::kNoticeNoMessages | TZOLQEFormTestAccess::kNoticeTidyMissing);
    EXPECT_EQ(script.shown().size(), 5u);
}

TEST_F(MainWindowTest, TheTitleNamesTheCurrentDocumentWithItsMarks) {
    TZOLQEFormTestAccess& form = build();
    TabStrip* tabs = form.ui->LMDTabControl1->tabs();
    fileinfoclass plain;
    plain.path.setString(u"/site/index.html");
    fileinfoclass other;
    other.path.setString(u"/site/other.html");
    // Each row: modified, read-only, and the title.
    struct Case {
        bool modified;
        bool readOnly;
        const char16_t* title;
    };
    const Case cases[] = {{false, false, u"Zolvane v16.03 - /site/index.html"},
                          {true, false, u"Zolvane v16.03 - /site/index.html**"},
                          {false, true, u"Zolvane v16.03 - /site/index.html - [READ-ONLY]"},
                          {true, true, u"Zolvane v16.03 - /site/index.html** - [READ-ONLY]"}};
    // With no strip and no document the title is the program's name and version alone.
    EXPECT_EQ(form.makeWindowTitle(nullptr, nullptr)->toU16String(), u"Zolvane v16.03");  // no document
    tabs->insertTabItem(-1, "index.html", reinterpret_cast<std::intptr_t>(&plain));
    for (const Case& c : cases) {
        SCOPED_TRACE(toQString(c.title).toStdString());
        // The row before may have left the document read-only, so that is lifted before the text
        // is set. The save point then clears the modified state, and read-only comes last, after
        // the change that setModified stands for.
        plain.editDocument->setReadOnly(false);
        plain.editDocument->setText(u"text");
        plain.editDocument->setSavePoint();
        if (c.modified) plain.editDocument->setModified();
        plain.editDocument->setReadOnly(c.readOnly);
        form.updateTitle(form.ui->LMDTabControl1, &plain);
        EXPECT_EQ(form.windowTitle(), toQString(std::u16string_view(c.title)));
    }
    // A document that is not the strip's current one leaves the title alone.
    const QString before = form.windowTitle();
    // The strip's current tab holds plain, so for other there is no title to make and the result
    // is null. updateTitle has to take that null as "leave it".
    EXPECT_EQ(form.makeWindowTitle(form.ui->LMDTabControl1, &other), nullptr);
    form.updateTitle(nullptr, &other);
    EXPECT_EQ(form.windowTitle(), before);
    state().closing = 1;
    // While closing, the title no longer depends on a document.
    EXPECT_EQ(form.makeWindowTitle(nullptr, nullptr)->toU16String(), u"[shutting down]");
    state().closing = 0;
    tabs->removeTab(0);
}

TEST(MainWindowText, ContainsWCharLooksBeforeTheTerminatingZero) {
    EXPECT_TRUE(containsWChar(u"a&b", u'&'));
    EXPECT_FALSE(containsWChar(u"ab", u'&'));
    // The value searched for is the character with code 1, which an empty text cannot contain.
    EXPECT_FALSE(containsWChar(u"", u'\0' + 1));
    EXPECT_FALSE(containsWChar(nullptr, u'a'));
    // The ampersand lies behind a zero in the middle of the array. The search has to stop at that
    // zero, as the text ends there.
    const char16_t cut[] = {u'a', 0, u'&', 0};
    EXPECT_FALSE(containsWChar(cut, u'&'));
}

TEST_F(MainWindowTest, TheStatusItemsShowInsertModeAndTheCaret) {
    TZOLQEFormTestAccess& form = build();
    fileinfoclass document;
    document.editDocument->setText(u"first\nsecond line");
    form.ui->LMDEdit1->setEditDocument(document.editDocument);
    // The first line and its line break take offsets 0 to 5, so the second line starts at 6.
    // Offset 9 is three characters further, which is column 4 when counting from 1.
    form.ui->LMDEdit1->setCaretOffset(9, true);  // line 2, column 4
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarInsOvr | TZOLQEFormTestAccess::kStatusBarCaret, false, false);
    EXPECT_EQ(form.ui->DocLocationStatusBarLabel->text(), "2: 4");
    EXPECT_EQ(form.ui->EditorStatusBarInsOvrLabel->text(), "INS");
    form.ui->LMDEdit1->setOverwriteMode(true);
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarInsOvr, false, false);
    EXPECT_EQ(form.ui->EditorStatusBarInsOvrLabel->text(), "OVR");
    // The view itself is still in overwrite mode; only the pointer is gone. The label therefore
    // returns to INS because there is no view to ask.
    form.ui->ActiveEditView = nullptr;  // no view: the position is empty, and the mode reads INS
    form.updateStatusBar(TZOLQEFormTestAccess::kStatusBarInsOvr | TZOLQEFormTestAccess::kStatusBarCaret, false, false);
    EXPECT_EQ(form.ui->DocLocationStatusBarLabel->text(), "");
    EXPECT_EQ(form.ui->EditorStatusBarInsOvrLabel->text(), "INS");
    form.ui->ActiveEditView = form.ui->LMDEdit1;
    // The document is a local, so the editor is put back on the master document before the local
    // is destroyed.
    form.ui->LMDEdit1->setEditDocument(form.MasterEditDocument.get());
}

TEST_F(MainWindowTest, ConstructionLoadsTheFileTypesAndTheirSchemes) {
    TZOLQEFormTestAccess& form = build();
    EXPECT_TRUE(script.shown().empty());  // every scheme file was found
    ASSERT_NE(state().fileTypes, nullptr);
    EXPECT_EQ(state().fileTypes->inarray, 18u);
    ASSERT_EQ(form.MasterEditDocument->colorSchemes.size(), 1u);
    EXPECT_EQ(form.MasterEditDocument->colorSchemes[0].name, u"default");
    EXPECT_EQ(form.MasterEditDocument->syntaxSchemes.size(), 16u);  // every type but the text type
    fileinfoclass document;
    // The name is found through the type number, where 1 stands for HTML in the list that the
    // constructor loaded.
    document.fileType = 1;
    EXPECT_EQ(std::u16string(document.getFileTypeName()), u"HTML");
}

TEST_F(MainWindowTest, TheSearchOptionsComeFromTheirStoredList) {
    TZOLQEFormTestAccess& form = build();
    struct Case {
        const char16_t* stored;
        std::uint8_t direction, start, bounds, options;
    };
    // The stored list reads "1,", the count, then each value with its comma; a byte keeps the low 8 bits.
    const Case cases[] = {{u"1,5,1,2,3,4,5,", 1, 2, 3, 4}, {u"1,3,1,2,3,", 0, 0, 0, 0}, {u"", 0, 0, 0, 0},
                          {u"x,y,z,w", 0, 0, 0, 0},         {u"1,4,257,0,0,9,", 1, 0, 0, 9},
                          {u"1,9,1,2,", 0, 0, 0, 0}};
    // In the first row the count is 5 and the values are 1 to 5, of which the first four are used.
    // A count of 3 is too short for four options, and a count of 9 with only two values behind it
    // does not hold either, so both leave zeros. 257 becomes 1, since 257 - 256 = 1 is what fits
    // in a byte.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
        // Cleared for each row, so a value from the row before cannot pass for one that was read
        // now.
        form.FindReplace.searchOptions = {};
        StrStoreExW stored;
        stored.setString(c.stored);
        form.readSearchDialogOptions(stored);
        EXPECT_EQ(form.FindReplace.searchOptions.Direction, c.direction);
        EXPECT_EQ(form.FindReplace.searchOptions.Start, c.start);
        EXPECT_EQ(form.FindReplace.searchOptions.ReplaceAllBounds, c.bounds);
        EXPECT_EQ(form.FindReplace.searchOptions.Options, c.options);
    }
}

TEST(MainWindowSpelling, DictionaryFoldersPutTheUsersFirstAndCountCaseVariantsOnce) {
    // The two folders differ only in case and count as one, so the dictionary folder appears once,
    // in the spelling of the first.
    const auto same = TZOLQEFormTestAccess::spellCheckerSetup(u"/home/ann/data", u"/HOME/ANN/DATA", u"ann");
    const auto apart = TZOLQEFormTestAccess::spellCheckerSetup(u"/home/ann/data", u"/opt/zolvane", u"");
    const std::vector<std::u16string> system = SpellChecker::defaultDictionaryFolders();
    std::vector<std::u16string> expected = {u"/home/ann/data/Dictionary"};
    expected.insert(expected.end(), system.begin(), system.end());
    EXPECT_EQ(same.folders, expected);
    // The second folder's dictionaries come right after the user's and before the system's, so the
    // expected list is extended at position 1 and not at the end.
    expected.insert(expected.begin() + 1, u"/opt/zolvane/Dictionary");
    EXPECT_EQ(apart.folders, expected);
    EXPECT_EQ(same.userWordFile, u"/home/ann/data/Dictionary/ann.txt");
    // Without a user name the word file gets a general name, so it never becomes a file called
    // just ".txt".
    EXPECT_EQ(apart.userWordFile, u"/home/ann/data/Dictionary/userwords.txt");
    EXPECT_EQ(same.dictionaries, std::vector<std::u16string>{u"en_US"});
    // An older dictionary file name is mapped to the installed kind of name, whatever its case; a
    // name with no counterpart gives an empty text.
    EXPECT_EQ(TZOLQEFormTestAccess::debianDictionaryName(u"AMERICAN.ADM"), u"en_US");
    EXPECT_EQ(TZOLQEFormTestAccess::debianDictionaryName(u"VorlAdd.adm"), u"");
}

TEST_F(MainWindowTest, TheSpellCheckerStartsOnTheMappedDictionariesWhenNoneAreInstalled) {
    TZOLQEFormTestAccess& form = build();
    ASSERT_NE(form.AddictSpell, nullptr);
    // The engine's callbacks have to use the window's own checker, so that both judge words by the
    // same dictionaries.
    EXPECT_EQ(engineSpellChecker(), form.AddictSpell);
    EXPECT_EQ(form.AddictSpell->configuration().mainDictionaries, std::vector<std::u16string>{u"en_US"});
    // A dictionary folder with nothing in it is no failure: words are simply not found.
    EXPECT_FALSE(form.AddictSpell->isWordAcceptable(u"zzqqxx"));
}

TEST_F(MainWindowTest, MessageLinesTakeTheirColoursWhileLineColoursAreOn) {
    TZOLQEFormTestAccess& form = build();
    form.resize(800, 600);
    form.show();
    fileinfoclass document;
    document.editDocument->setText(u"error\nwarning\nmessage\nplain\n");
    for (int line = 0; line < 3; ++line) ASSERT_TRUE(document.setLineClass(line, line + 1));
    form.ui->LMDEdit1->setEditDocument(document.editDocument);
    EditDocument& edit = *document.editDocument;

    // Each row: the options, and whether the lines are coloured. Flags5 0x10000 colours them only while the
    // results window shows (Flags40 0x400).
    struct Case {
        std::uint32_t options;
        std::uint32_t flags5;
        std::uint32_t flags40;
        bool coloured;
    };
    const Case cases[] = {{0x20000000, 0, 0, true},          {0, 0, 0x400, false},
                          {0x20000000, 0x10000, 0, false},   {0x20000000, 0x10000, 0x400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " " << c.flags5 << " " << c.flags40);
        // The flags are assigned whole and not combined with the old ones, so nothing from the row
        // before has an influence.
        prg->editorConfig->Flags40 = c.options;
        prg->interfaceSettings->Flags5 = c.flags5;
        prg->interfaceSettings->Flags40 = c.flags40;
        // This works the settings out into ShowLineColours, which getLineColors then goes by. A
        // change of the settings has no effect on the lines until this call is made.
        form.updateLineColoursFlag();
        EXPECT_EQ(form.ShowLineColours, c.coloured);
        form.getLineColors(*form.ui->LMDEdit1);
        // The second row follows one that coloured the lines, so a 0 there proves that old colours
        // are taken away. The last row gets them back, so the marks kept by the document record
        // survive that.
        EXPECT_EQ(edit.lineClass(0), c.coloured ? 1 : 0);
        EXPECT_EQ(edit.lineClass(1), c.coloured ? 2 : 0);
        EXPECT_EQ(edit.lineClass(2), c.coloured ? 3 : 0);
        EXPECT_EQ(edit.lineClass(3), 0);
    }
    using Colors = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
    EXPECT_EQ(edit.lineClassColors(1), Colors({0x000080, 0xFFFFFF}));  // white on dark red
    EXPECT_EQ(edit.lineClassColors(2), Colors({0x00FFFF, 0x000000}));  // black on yellow
    EXPECT_EQ(edit.lineClassColors(3), Colors({0x800000, 0xFFFFFF}));  // white on navy

    // No flash list, or a view without a document: nothing, and no crash.
    auto flashes = std::move(state().lineFlashes);
    form.getLineColors(*form.ui->LMDEdit1);
    state().lineFlashes = std::move(flashes);
    form.ui->LMDEdit1->setEditDocument(nullptr);
    form.getLineColors(*form.ui->LMDEdit1);
    form.getFlashLineColors(*form.ui->LMDEdit1);
    form.ui->LMDEdit1->setEditDocument(form.MasterEditDocument.get());
}

TEST_F(MainWindowTest, TheDocumentEditorsColourTheirLinesThroughTheWindow) {
    TZOLQEFormTestAccess& form = build();
    EXPECT_TRUE(static_cast<bool>(form.ui->LMDEdit1->linesPainted));
    EXPECT_TRUE(static_cast<bool>(form.ui->LMDStructureEdit->linesPainted));
    // A paint of a document editor reaches getLineColors: its marked line takes the error colours.
    prg->editorConfig->Flags40 |= 0x20000000;
    prg->interfaceSettings->Flags5 = 0;
    form.updateLineColoursFlag();
    fileinfoclass document;
    document.editDocument->setText(u"bad line\n");
    document.setLineClass(0, 1);
    form.ui->LMDEdit1->setEditDocument(document.editDocument);
    // The handler is called directly, as a paint would do it, so the test does not depend on when
    // the window system repaints.
    form.ui->LMDEdit1->linesPainted(*form.ui->LMDEdit1);
    EXPECT_EQ(document.editDocument->lineClass(0), 1);
    form.ui->LMDEdit1->setEditDocument(form.MasterEditDocument.get());
}

TEST_F(MainWindowTest, TheClipboardMonitorJoinsAndLeavesWithItsOption) {
    TZOLQEFormTestAccess& form = build();
    // The option bit is all that changes; updateMenus with the clipboard flag then brings the
    // monitor in line with it.
    prg->editorConfig->Flags40 |= 0x1000;
    form.updateMenus(TZOLQEFormTestAccess::kMenusClipboard);
    EXPECT_EQ(form.ClipboardChain.flags, ClipboardClass::kJoined);
    form.updateMenus(TZOLQEFormTestAccess::kMenusClipboard);  // joined once
    EXPECT_EQ(form.ClipboardChain.flags, ClipboardClass::kJoined);
    prg->editorConfig->Flags40 &= ~0x1000u;
    form.updateMenus(TZOLQEFormTestAccess::kMenusClipboard);
    EXPECT_EQ(form.ClipboardChain.flags, 0u);
    // Turned on once more, so the window is a member of the chain when it is destroyed. Only then
    // does the destructor have something to leave.
    prg->editorConfig->Flags40 |= 0x1000;
    form.updateMenus(TZOLQEFormTestAccess::kMenusClipboard);
    form_.reset();  // the destructor leaves the chain: a later change of the clipboard reaches nobody
    QGuiApplication::clipboard()->setText(QStringLiteral("after the window"));
}

TEST_F(MainWindowTest, FileExitClosesThroughTheCloseQuery) {
    TZOLQEFormTestAccess& form = build();
    EXPECT_TRUE(form.isVisible());
    // The wizard is not busy here and nothing is unsaved, so the close query agrees and the window
    // is gone when the call returns.
    form.FileExitClick();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, StoredWindowPlacesOffEveryScreenComeBackOnScreen) {
    struct Case {
        int left, top, width, height;
    };
    // The first two places lie beyond the upper left and the lower right of a usual screen. The
    // third has a negative size and the last a size of zero, which alone could leave a window that
    // nobody can see or grab.
    const Case cases[] = {{-5000, -5000, 780, 580}, {90000, 90000, 780, 580}, {10, 10, -50, -50}, {-1, -1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        // Stored before the window is built, because the constructor places the window from these
        // values.
        prg->interfaceSettings->MainFormLeft = c.left;
        prg->interfaceSettings->MainFormTop = c.top;
        prg->interfaceSettings->MainFormWidth = c.width;
        prg->interfaceSettings->MainFormHeight = c.height;
        TZOLQEFormTestAccess& form = build();
        const QRect screen = form.screen()->availableGeometry();
        // An overlap with the screen is enough here; the window does not have to fit on it
        // completely.
        EXPECT_TRUE(screen.intersects(form.geometry()));
        EXPECT_GT(form.width(), 0);
        EXPECT_GT(form.height(), 0);
        form_.reset();
        // Destroying the window cleared the settings that the next row wants to write to, so a new
        // program object is started. Its state is new as well, and the library names have to be
        // set again.
        start();
        useLibraries(kRealEngine, u"zolvane-not-there.so");
    }
}

TEST_F(MainWindowTest, LargeScreensTakeTheLargeImages) {
    struct Case {
        int dpi;
        int tabs, messages, editor;
    };
    // The images change at two limits: tabs and messages at 144, which is one and a half times 96,
    // and the editor's icons only at 168, one and three quarters times 96. Each limit is tested
    // with the value just below it and the value itself.
    const Case cases[] = {{96, 16, 16, 16}, {143, 16, 16, 16}, {144, 20, 24, 16}, {167, 20, 24, 16}, {168, 20, 24, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        TZOLQEFormTestAccess& form = build();
        // The resolution is passed in and not read from the screen, so the test gives the same
        // result on any display.
        form.takeLargeImagesForDpi(c.dpi);
        EXPECT_EQ(form.ui->ResultsWindowTabImages->width(), c.tabs);
        EXPECT_EQ(form.ui->ResultsWindowMessageImages->width(), c.messages);
        EXPECT_EQ(form.ui->V11EditorIcons->width(), c.editor);
        // Each row gets a new window, so that images enlarged for one row are not still there in
        // the next.
        form_.reset();
        start();
        useLibraries(kRealEngine, u"zolvane-not-there.so");
    }
}
