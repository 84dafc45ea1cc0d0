// tzolqeform_idle_test.cpp - tests of the main window's idle handler and staged start-up: the enabling table, the
// stages by idle count, the last open documents, the welcome dialog, the old-system notices, the long-line notice,
// the writable-view lookup, the five-minute timer, the clipboard monitor and the mouse's back and forward buttons.
#include "mainwindow/commandenabling.h"
#include "mainwindow/tzolqeform.h"

#include "app/runzolvane.h"
#include "document/fileinfoclass.h"
#include "editor/tkxtipform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "support/stringarraystorew.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>

#include <string>
#include <vector>

namespace {

/// The window with its calls into the update check, the shell panes and the batch wizard counted or answered by
/// the test.
class IdleForm : public TZOLQEFormTestAccess {
public:
    // Counts calls that reach QuickUpdateCheck() from any route. Both the idle stages and
    // showSystemNotices() end there, so a test that wants one route's count must keep the other
    // from running.
    int quickUpdateChecks = 0;
    int batchWizardOpens = 0;
    // The steps in the order they ran, 0 for back and 1 for forward, so one comparison checks both
    // the number of calls and their order.
    std::vector<int> browserSteps;
    // The answers that browserExists() and CanAutoCheckForUpdates() give the window. They are read
    // at the time of the call, so a test may change them between two steps.
    bool browser = false;
    bool autoCheckAllowed = true;
    void QuickUpdateCheck(std::uint32_t) override { ++quickUpdateChecks; }
    bool CanAutoCheckForUpdates() const override { return autoCheckAllowed; }
    void ToolsBatchWizardClick() override { ++batchWizardOpens; }
    bool browserExists() const override { return browser; }
    void WBBackBtnClick() override { browserSteps.push_back(0); }
    void WBForwardBtnClick() override { browserSteps.push_back(1); }
};

// The fixture builds its own window so that the overrides of IdleForm are in place from
// construction on. Tests then drive the idle handler by hand, change settings through the
// references below, and read results from the widgets, the command queue and the registry.
class IdleTest : public DocumentWindowTest {
protected:
    // Calls ProgramTest::SetUp() directly and not that of DocumentWindowTest, because form_ has to
    // hold an IdleForm. The library names are set before the window is made, so the window's
    // constructor already finds them.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        // The u prefix of the first literal makes the whole concatenation with the macro's literal
        // a char16_t string, which setString() is given here.
        prg->runtimeState->primaryLibraryName.setString(u"" ZOL_TEST_ENGINE_LIBRARY);
        prg->runtimeState->fallbackLibraryName.setString(u"zolvane-not-there.so");
        form_ = std::make_unique<IdleForm>();
        idleForm().IdleStages.idleRandom = [](std::uint32_t) { return 1u; };  // no deferred deletions unless a test asks
    }
    // The forced Shift state is dropped first, so that a value set by one test does not reach the
    // next one.
    void TearDown() override {
        forceShiftDown(std::nullopt);
        DocumentWindowTest::TearDown();
    }
    // The cast is unchecked. It holds because SetUp() puts an IdleForm into form_; a test that
    // replaced form_ with another class would make each use of this undefined.
    IdleForm& idleForm() { return static_cast<IdleForm&>(form()); }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    // Returned by reference, so tests switch single option bits on and off in the live
    // configuration, with no reload between the change and the next call.
    std::uint32_t& options() { return prg->editorConfig->Flags40; }
    KXRegistryExW* registry() { return prg->globalConfig.registry.get(); }
    // Gives the texts of the waiting commands as a plain vector, in queue order, so a test can
    // compare the whole queue in one expectation.
    std::vector<std::u16string> queue() {
        std::vector<std::u16string> texts;
        state().commandQueue.copyToStringArray(texts);
        return texts;
    }
    /// Finishes start-up and lets the queued start-up commands run.
    void settle() {
        // One call is enough here: the first idle call does the start-up work, including the
        // reopening of documents. It also moves IdleCount to 1, so the later stages are still
        // ahead when a test goes on.
        form().ApplicationEvents1Idle();
        // Drops what the first call left waiting. Tests that check queue() afterwards then see
        // only commands that they caused themselves.
        state().commandQueue.clear();
    }
    // Loads a new store from the registry at each call, so the tests judge what was really written
    // and not a list the window keeps in memory. The key and the last two arguments have to match
    // those in storeLastOpen().
    std::unique_ptr<StringArrayStoreW> storedLastOpen() {
        auto stored = std::make_unique<StringArrayStoreW>();
        stored->loadFromRegistry(registry(), RegistryRoot::CurrentUser, TZOLQEFormTestAccess::kLastOpenFilesKey, -2, 0);
        return stored;
    }
    // Writes a list as an earlier run would have left it. It must be called before settle(), since
    // the first idle call is the one that reopens the documents.
    void storeLastOpen(const std::vector<std::pair<std::string, std::int32_t>>& entries) {
        StringArrayStoreW list;
        for (const auto& [path, codePage] : entries) {
            // addStringEx2() fills this with the place of the new string, which setNumber() then
            // needs to attach the code page to the right entry.
            std::int32_t index = -1;
            list.addStringEx2(u16(path).c_str(), &index, StringArrayStoreW::kAppend | StringArrayStoreW::kNoCut);
            // An entry given with code page 0 is stored without a number, so a list can mix files
            // with a known code page and files without one.
            if (codePage > 0) list.setNumber(static_cast<std::uint32_t>(index), 0, codePage);
        }
        list.saveToRegistry(registry(), RegistryRoot::CurrentUser, TZOLQEFormTestAccess::kLastOpenFilesKey, -2, 0);
    }
};

}  // namespace

// ---- the enabling table --------------------------------------------------------------------------------------

TEST(CommandEnabling, TheTableFollowsDocumentFocusAndModifiers) {
    // One row of facts and the answers expected for it. There is no column for Print, because it
    // is checked against the Find column.
    struct Case {
        const char* what;
        CommandEnablingFacts facts;
        bool paste, cut, copy, selectAll, find, replace, validate, saveAll;
    };
    // The other sets of facts are copies of this one or of a copy of it, each with a few fields
    // changed. A change here therefore reaches all rows of the table.
    CommandEnablingFacts blank;  // the editor focused on a writable document of spaces and line breaks
    blank.editFocused = true;
    blank.writable = true;
    blank.current = true;
    blank.hasDocument = true;
    blank.pasteNoticeCount = kPasteNoticeLimit;
    CommandEnablingFacts text = blank;
    // Both facts are set together: the text row turns on Select All, Find, Replace and Validate
    // compared with the blank row, while Cut and Copy stay off for want of a selection.
    text.notBlank = text.documentNotBlank = true;
    CommandEnablingFacts combo = blank;  // the focus in a combo box: the clipboard commands go to it
    combo.editFocused = false;
    CommandEnablingFacts readOnlyEarly = text;  // a read-only document before three pastes looked
    readOnlyEarly.writable = false;
    readOnlyEarly.clipboardHasText = true;
    readOnlyEarly.pasteNoticeCount = 2;
    CommandEnablingFacts readOnlyLate = readOnlyEarly;
    // One step on from the row before, with nothing else changed. With text on the clipboard,
    // Paste is still on at a count of 2 and off at 3, which fixes the exact edge of the limit.
    readOnlyLate.pasteNoticeCount = 3;
    CommandEnablingFacts selected = text;
    // Differs from the text row by the selection and the clipboard text, and just Cut, Copy and
    // Paste change with them.
    selected.selection = true;
    selected.clipboardHasText = true;
    CommandEnablingFacts shift = text;
    shift.shiftDown = true;
    // Together with the Shift row this shows that either reason alone enables Save All: Shift with
    // everything saved, or an unsaved document without Shift.
    CommandEnablingFacts modified = text;
    modified.allSaved = false;
    const Case cases[] = {
        {"blank", blank, false, false, false, false, false, false, false, false},
        {"text", text, false, false, false, true, true, true, true, false},
        {"combo", combo, true, true, true, true, false, false, false, false},
        {"read-only, 2 pastes", readOnlyEarly, true, false, false, true, true, false, true, false},
        {"read-only, 3 pastes", readOnlyLate, false, false, false, true, true, false, true, false},
        {"selection", selected, true, true, true, true, true, true, true, false},
        {"shift", shift, false, false, false, true, true, true, true, true},
        {"modified", modified, false, false, false, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Computed from the facts alone, with no window or focus involved, which is why this test
        // needs no fixture.
        const CommandEnabling on = computeCommandEnabling(c.facts);
        EXPECT_EQ(on.paste, c.paste);
        EXPECT_EQ(on.cut, c.cut);
        EXPECT_EQ(on.copy, c.copy);
        EXPECT_EQ(on.selectAll, c.selectAll);
        // Print follows the same conditions as Find in all rows, so the Find column serves for
        // both.
        EXPECT_EQ(on.print, c.find);
        EXPECT_EQ(on.find, c.find);
        EXPECT_EQ(on.replace, c.replace);
        EXPECT_EQ(on.validate, c.validate);
        EXPECT_EQ(on.saveAll, c.saveAll);
    }
    // Items that change only with their object: View External for the current view, Reload and Save with a
    // document, Stop with a browser.
    CommandEnablingFacts other = text;
    other.current = false;
    other.hasDocument = false;
    // The four answers are optional values. An empty one differs from false: it gives no new state
    // for the item, where false would ask for it to be disabled.
    const CommandEnabling none = computeCommandEnabling(other);
    EXPECT_FALSE(none.viewExternal.has_value());
    EXPECT_FALSE(none.reload.has_value());
    EXPECT_FALSE(none.save.has_value());
    EXPECT_FALSE(none.browserStop.has_value());
    // Compared with a filled optional, so the expectation fails both when the answer is false and
    // when there is none.
    EXPECT_EQ(computeCommandEnabling(text).viewExternal, std::optional<bool>(true));
}

TEST_F(IdleTest, ABlankDocumentDisablesValidateAndAnEditEnablesItAtTheNextIdle) {
    settle();
    fileinfoclass* document = nullptr;
    // Spaces, a tab and line breaks only: the document is not empty, but it counts as blank for
    // the enabling table.
    ASSERT_EQ(open(file("blank.htm", "  \n\t\n   "), 0, &document), 0);
    // The focus is set before the idle call because the table asks whether an editor has it. With
    // the focus elsewhere, the checks below would test another row.
    form().ui->LMDEdit1->setFocus();
    form().ApplicationEvents1Idle();
    EXPECT_FALSE(form().ui->ValidateBigBtn->isEnabled());
    EXPECT_FALSE(form().ui->ValidateMenuItems[0]->isEnabled());
    EXPECT_FALSE(form().ui->FileSaveAll->isEnabled());
    EXPECT_FALSE(form().ui->SearchFind->isEnabled());
    EXPECT_FALSE(form().ui->SearchReplaceBtn->isEnabled());

    // The edit goes straight to the document, past the view. The items change only when the next
    // idle call computes the table again.
    document->editDocument->insertText(0, u"<p>");
    form().ApplicationEvents1Idle();
    EXPECT_TRUE(form().ui->ValidateBigBtn->isEnabled());
    EXPECT_TRUE(form().ui->ValidateMenuItems[0]->isEnabled());
    EXPECT_TRUE(form().ui->FileSaveAll->isEnabled());  // now modified
    EXPECT_TRUE(form().ui->SearchFindAgain->isEnabled());
    EXPECT_TRUE(form().ui->SearchReplace->isEnabled());
    document->editDocument->setReadOnly(true);   // Replace needs a writable document, Find does not
    form().ApplicationEvents1Idle();
    EXPECT_TRUE(form().ui->SearchFindBtn->isEnabled());
    EXPECT_FALSE(form().ui->SearchReplace->isEnabled());
    document->editDocument->setReadOnly(false);

    // Without the save point the document would still count as modified from the insertion above,
    // and Save All would be enabled whatever the Shift key did.
    document->editDocument->setSavePoint();
    forceShiftDown(true);  // Shift enables Save All with nothing modified
    form().ApplicationEvents1Idle();
    EXPECT_TRUE(form().ui->FileSaveAll->isEnabled());
    // The counterpart to the step before: with Shift up and nothing modified, the next idle call
    // has to disable Save All again.
    forceShiftDown(false);
    form().ApplicationEvents1Idle();
    EXPECT_FALSE(form().ui->FileSaveAll->isEnabled());
}

// The expectations compare revisions only for being equal or different, so the test does not tie
// the numbering to any step or start value.
TEST_F(IdleTest, ARevisionChangesWithEveryEditAndDiffersBetweenDocuments) {
    EditDocument one;
    EditDocument two;
    // Both documents are new and empty, yet their revisions differ. A revision remembered for one
    // document can thus not be mistaken for that of another with the same text.
    EXPECT_NE(one.textRevision(), two.textRevision());
    const std::uint64_t before = one.textRevision();
    one.insertText(0, u"a");
    const std::uint64_t inserted = one.textRevision();
    EXPECT_NE(inserted, before);
    // The deletion takes the text back to what it was before the insertion. It must still give a
    // new revision compared with the one after the insertion, since the number stands for edits
    // and not for content.
    one.deleteText(0, 1);
    EXPECT_NE(one.textRevision(), inserted);
    one.setReadOnly(true);  // not an edit of the text
    const std::uint64_t same = one.textRevision();
    one.setReadOnly(false);
    EXPECT_EQ(one.textRevision(), same);
    // Text set into the empty document (a reload, a template) is an edit too.
    one.setText(u"<p>x</p>");
    EXPECT_NE(one.textRevision(), same);
}

// ---- stages ---------------------------------------------------------------------------------------------------

TEST_F(IdleTest, StagesRunOnceAtTheirIdleCountAndTheQueueRunsInTheFirstCall) {
    // Idle is driven through the application object here, so the link from it to the window's
    // handler is tested as well. Most other tests call ApplicationEvents1Idle() themselves.
    ZolApplication* app = ZolApplication::instance();
    ASSERT_NE(app, nullptr);
    state().addCommand(u"-PAUSE", 0);  // stops the queue: the next call must still see a queue that shrank
    ASSERT_EQ(queue().size(), 2u);     // the constructor's "-ShowStartupTips" first
    app->runIdle();
    EXPECT_EQ(state().startupFinished, 1);
    EXPECT_EQ(form().IdleStages.IdleCount, 1u);
    // Checked as "fewer than before" and not as an exact number: the first command has to be gone,
    // while the pause may leave others waiting.
    EXPECT_LT(queue().size(), 2u);
    EXPECT_TRUE(form().ui->FiveMinuteTimer->isEnabled());
    ASSERT_NE(state().dynamicHelpMenuItem, nullptr);
    ASSERT_NE(state().askQuestionMenuItem, nullptr);
    EXPECT_EQ(state().dynamicHelpMenuItem->statusTip(), "Go to online help page.");
    // The number of items is kept after the first call, which has already made the two help items.
    // An item added again by a later call would show as a larger number.
    const auto items = form().ui->EditorMainMenuSPX->actions().size();

    // With the call above this makes 61. The count then has to stand at its limit, and a stage
    // bound to one count, such as stage 10, may not have run a second time.
    for (int i = 0; i < 60; ++i) app->runIdle();
    EXPECT_EQ(form().IdleStages.IdleCount, TZOLQEFormTestAccess::kIdleCountLimit);
    EXPECT_EQ(idleForm().quickUpdateChecks, 1);  // stage 10, once
    EXPECT_EQ(form().ui->EditorMainMenuSPX->actions().size(), items);  // the help items are made once
    // The hint table reached the items that exist and copied the menu items' hints to their buttons.
    EXPECT_EQ(form().ui->ValidateBigBtn->statusTip(), "Validate (check syntax) current document.");
    // Compared with the menu item's own hint and not with a fixed text, because the point is that
    // the button received a copy of it.
    EXPECT_EQ(form().ui->FileSaveBtn->statusTip(), form().ui->FileSave->statusTip());
    EXPECT_EQ(form().ui->TagsBold->statusTip(), "Render as bold text style.");
}

TEST_F(IdleTest, TheRandomDrawFreesRetiredWindowsAboutOnceInAHundredCalls) {
    settle();
    std::vector<std::uint32_t> limits;
    // Replaces the draw from SetUp(), which answers 1 and so misses. An answer of 0 is a hit, and
    // recording the limits shows what the handler asked for.
    idleForm().IdleStages.idleRandom = [&](std::uint32_t limit) {
        limits.push_back(limit);
        return 0u;
    };
    form().ApplicationEvents1Idle();
    // A hit on the draw from 100 is followed by a second draw from 10 within the same idle call.
    // The comparison covers the order and that there were just these two.
    EXPECT_EQ(limits, (std::vector<std::uint32_t>{100, 10}));
}

TEST_F(IdleTest, OldWindowsNoticesNeverShowOnThisSystemButTheUpdateCheckRuns) {
    // Leaves the window after a single idle call, before stage 10. The one update check counted at
    // the end therefore comes from showSystemNotices() itself.
    settle();
    // The platform's version record reports no Windows version.
    EXPECT_EQ(prg->globalConfig.osVersion.majorVersion, 0u);
    // Kept for comparison: a notice that was skipped may not be marked in the flags either.
    const std::uint32_t tips = settings().TipFlags;
    form().showSystemNotices();
    EXPECT_EQ(openOneTimeTip(), nullptr);
    EXPECT_EQ(settings().TipFlags, tips);
    EXPECT_EQ(idleForm().quickUpdateChecks, 1);
}

// ---- the welcome dialog -----------------------------------------------------------------------------------------

TEST_F(IdleTest, TheWelcomeTimerWaitsForTheEditorAndTheBoxSetsTheOption) {
    settle();
    // All three reasons for a welcome are absent at first: the option is cleared here, Shift is
    // forced up below, and no first-run flag is set. Each later step can then add one on its own.
    settings().Flags5 &= ~0x40000u;
    forceShiftDown(false);
    form().startWelcomeTimer();
    EXPECT_EQ(form().ui->WelcomeTimer, nullptr);  // option off, no Shift, not a first run

    forceShiftDown(true);
    form().startWelcomeTimer();
    ASSERT_NE(form().ui->WelcomeTimer, nullptr);
    EXPECT_TRUE(form().ui->WelcomeTimer->isEnabled());
    EXPECT_EQ(form().ui->WelcomeTimer->interval(), 100);

    form().ui->ResultsListView->setFocus();  // not in a document editor: again in 10 s
    // The tick is called by hand, so the test does not wait for the real interval. Finding the
    // focus in the results list, it shows no dialog and lengthens the interval from 100 to 10000
    // ms.
    form().welcomeTimerTick(form().ui->WelcomeTimer);
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(form().ui->WelcomeTimer->interval(), 10000);

    // The window has to be active before setFocus(), since Qt gives the keyboard focus only within
    // the active window.
    ASSERT_TRUE(showActive(form()));
    form().ui->LMDEdit1->setFocus();
    ModalReply reply;
    reply.result = 104;
    reply.verificationChecked = true;
    // The reply is queued before the tick, because the tick opens the modal dialog and returns
    // only once that has been answered.
    script.reply(reply);
    form().welcomeTimerTick(form().ui->WelcomeTimer);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Welcome!");
    EXPECT_EQ(script.shown()[0].instruction, u"What would you like to do?");
    EXPECT_EQ(script.shown()[0].verificationText, u"&Show this at startup");
    // The box starts clear because the option was switched off at the top of the test. Shift
    // brought the dialog up without changing the option.
    EXPECT_FALSE(script.shown()[0].verificationChecked);
    // The timer stops once the dialog has been shown, so the welcome does not come back at the
    // next interval.
    EXPECT_FALSE(form().ui->WelcomeTimer->isEnabled());
    EXPECT_TRUE(settings().Flags5 & 0x40000u);
    // Result 104 is the choice that opens the batch wizard. The override counts the call, so no
    // wizard appears during the test.
    EXPECT_EQ(idleForm().batchWizardOpens, 1);

    ModalReply off;
    off.result = 2;  // Cancel, the box cleared
    off.verificationChecked = false;
    script.reply(off);
    // Called directly, without the timer and its focus check. Cancel still stores the state of the
    // box, so the option set by the reply before goes off again.
    form().showWelcomeDialog();
    EXPECT_FALSE(settings().Flags5 & 0x40000u);
}

TEST_F(IdleTest, OnAFirstStartTheTipsWaitUntilTheWelcomeDialogHasClosed) {
    // Sends the window's request for tips to showTipsWindow(), so that a real tips window is made
    // which startupTipsForm() can find.
    form().setShowTipsWindowHook([](std::uint32_t flags) { showTipsWindow(flags); });
    settings().TipFlags |= interfaceclass::kTipStartupTips;
    // With -1 the next tip shown is the first one, which the window title "Tip #1 of 33" confirms
    // further down.
    settings().TipCurrentIndex = -1;
    // The first-run flag is the reason for the welcome here, so neither Shift nor the option is
    // needed.
    state().runFlags.fetch_or(volatileclass::kRunFirstAfterInstall);
    ASSERT_TRUE(showActive(form()));
    // The constructor's queued tips run at the first idle call; stage 3 at the third sets the welcome going.
    for (int i = 0; i < 3; ++i) form().ApplicationEvents1Idle();
    EXPECT_EQ(startupTipsForm(), nullptr);
    ASSERT_NE(form().ui->WelcomeTimer, nullptr);

    // The modal dialog alone on screen; the tips follow once it has closed.
    form().ui->LMDEdit1->setFocus();
    ModalReply welcome;
    welcome.result = 100;  // Continue
    // Runs while the dialog is open, the one moment at which the test can see whether the tips
    // kept out of its way.
    welcome.fill = [this](QDialog& dialog) {
        EXPECT_EQ(startupTipsForm(), nullptr);
        // The screen as the user sees it: the window with the dialog over it, and nothing else.
        dialog.adjustSize();
        // Grabbing a widget does not include other top-level windows, so the picture is put
        // together from two grabs.
        QImage shot = form().grab().toImage();
        QPainter painter(&shot);
        // Centres the dialog over the window: with a window 1000 wide and a dialog 400 wide, its
        // left edge is drawn at (1000 - 400) / 2 = 300.
        painter.drawImage(QPoint((shot.width() - dialog.width()) / 2, (shot.height() - dialog.height()) / 2),
                          dialog.grab().toImage());
        // Painting is ended before the image is saved, so that the file holds the finished
        // picture.
        painter.end();
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("welcome-first.png")));
    };
    script.reply(welcome);
    form().welcomeTimerTick(form().ui->WelcomeTimer);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Welcome!");
    TKXTipForm* tips = startupTipsForm();
    ASSERT_NE(tips, nullptr);
    EXPECT_TRUE(tips->isVisible());
    EXPECT_EQ(tips->windowTitle(), "Tip #1 of 33") << "no maker host in tests: the web site tip is left out";
    {
        // Gives the new tips window a moment to lay itself out and paint before it is grabbed.
        waitForEvents(20);
        QImage shot = form().grab().toImage();
        QPainter painter(&shot);
        // Turns the screen position of the tips into one inside the window's picture. Tips at
        // (300, 200) over a window at (100, 50) are drawn at (200, 150).
        painter.drawImage(tips->frameGeometry().topLeft() - form().frameGeometry().topLeft(), tips->grab().toImage());
        painter.end();
        EXPECT_TRUE(shot.save(QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("tips-after-welcome.png")));
    }

    // Tips already open step aside while the dialog shows and come back after it.
    ModalReply cancel;
    cancel.result = 2;
    // The same tips window is used again after the dialog, so it may only be hidden meanwhile and
    // not deleted. The pointer captured here is checked once more below.
    cancel.fill = [tips](QDialog&) { EXPECT_FALSE(tips->isVisible()); };
    script.reply(cancel);
    form().showWelcomeDialog();
    EXPECT_TRUE(tips->isVisible());
}

TEST_F(IdleTest, WithoutAWelcomeTheTipsShowAtOnce) {
    form().setShowTipsWindowHook([](std::uint32_t flags) { showTipsWindow(flags); });
    settings().TipFlags |= interfaceclass::kTipStartupTips;
    settings().Flags5 &= ~interfaceclass::kFlags5WelcomeAtStartup;
    // Forced up, because Shift is itself a reason for a welcome and would hold the tips back.
    forceShiftDown(false);
    form().ApplicationEvents1Idle();
    ASSERT_NE(startupTipsForm(), nullptr);
    EXPECT_FALSE(form().IdleStages.StartupTipsHeld);

    // Held for a welcome that stage 3 then finds not due (the option was switched off meanwhile): shown then.
    delete startupTipsForm();
    settings().Flags5 |= interfaceclass::kFlags5WelcomeAtStartup;
    // Sets the count back to before stage 3, so a welcome still counts as to come. With the option
    // on again, showTipsWindow() then holds the tips and opens nothing.
    form().IdleStages.IdleCount = 1;
    showTipsWindow(0);
    EXPECT_EQ(startupTipsForm(), nullptr);
    settings().Flags5 &= ~interfaceclass::kFlags5WelcomeAtStartup;
    // Finds no reason for a welcome, and so it has to release the held tips itself: no dialog will
    // close later that could do it.
    form().startWelcomeTimer();
    EXPECT_NE(startupTipsForm(), nullptr);
}

// ---- last open documents ---------------------------------------------------------------------------------------

TEST_F(IdleTest, LastOpenFilesAreWrittenUnderTheSettingsKeyOnlyWhenChanged) {
    settle();
    fileinfoclass* first = nullptr;
    open(file("one.htm", "1"), 0, &first);
    open(file("two.htm", "2"));
    open();  // no file: not listed
    // Only this document gets a code page to save, so the stored list shows both cases: 1252 for
    // the first entry and -1, meaning none, for the second.
    first->saveCodePage = 1252;
    ASSERT_EQ(form().saveLastOpenFiles(0), 0);
    const auto stored = storedLastOpen();
    ASSERT_EQ(stored->count(), 2u);
    EXPECT_EQ(stored->getString(0)->toU16String(), u16(folder_ + "/one.htm"));
    EXPECT_EQ(stored->getNumber(0, 0), 1252);
    EXPECT_EQ(stored->getNumber(1, 0), -1);
    // Not at the place a development build used (relative to the registry root).
    EXPECT_FALSE(registry()->keyExists(u"\\Editor\\LastOpenFiles"));

    // Unchanged: not written again (a value removed meanwhile stays removed).
    registry()->closeAndUseFallback(false);
    registry()->setRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry()->openKey(TZOLQEFormTestAccess::kLastOpenFilesKey, false));
    // Removes the second of two entries, String0 and String1, behind the window's back. Had the
    // unchanged list been written again, the count would return to 2; it stays at 1.
    registry()->deleteValue(u"String1");
    registry()->closeKey();
    ASSERT_EQ(form().saveLastOpenFiles(2), 0);
    EXPECT_EQ(storedLastOpen()->count(), 1u);

    // The option off: nothing is written.
    options() &= ~0x400000u;
    // A third file makes the list differ from the stored one. Thus only the option can be what
    // prevents writing here, not the check for changes.
    open(file("three.htm", "3"));
    ASSERT_EQ(form().saveLastOpenFiles(0), 0);
    EXPECT_EQ(storedLastOpen()->count(), 1u);
}

TEST_F(IdleTest, StartUpReopensAtMostTwentyWithTheirCodePages) {
    std::vector<std::pair<std::string, std::int32_t>> entries;
    // The byte 0xE9 is an e with acute accent in code page 1252 but not valid on its own in UTF-8.
    // The text U+00E9 below thus proves that the stored code page was used.
    entries.emplace_back(file("cp.htm", "caf\xe9"), 1252);
    // Adds 24 files to the first one, 25 in all, so that the limit of twenty is really reached and
    // five entries are left out.
    for (int i = 1; i < 25; ++i) entries.emplace_back(file("d" + std::to_string(i) + ".htm", "x"), 0);
    storeLastOpen(entries);
    settle();
    EXPECT_EQ(documents().inarray, 20u);
    EXPECT_EQ(document(0)->path.toU16String(), u16(entries[0].first));
    EXPECT_EQ(document(0)->codePage, 1252);
    EXPECT_EQ(document(0)->editDocument->text(), u"caf\u00e9");
    // The files are opened one after another, yet the first tab has to be the current one at the
    // end.
    EXPECT_EQ(tabs(1).currentIndex(), 0);
}

// The first reopened page is current afterwards: the status line may not go on naming the last one opened.
TEST_F(IdleTest, AfterReopeningTheStatusNamesNoPageButTheCurrentOne) {
    storeLastOpen({{file("first.htm", "1"), 0}, {file("second.htm", "2"), 0}, {file("third.htm", "3"), 0}});
    settle();
    ASSERT_EQ(documents().inarray, 3u);
    // Makes sure the first page is current; otherwise a status line without the other two names
    // would say little.
    ASSERT_EQ(form().getCurrentFileInfo(), document(0));
    const std::string status = form().ui->StatusTextStatusBarLabel->text().toStdString();
    for (const char* other : {"second.htm", "third.htm"}) EXPECT_EQ(status.find(other), std::string::npos) << status;
    EXPECT_EQ(status, "Done reopening documents.");
}

TEST_F(IdleTest, ACorruptLastOpenListReadsNoMoreThanItsMaximum) {
    storeLastOpen({{file("a.htm", "a"), 0}});
    registry()->closeAndUseFallback(false);
    registry()->setRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry()->openKey(TZOLQEFormTestAccess::kLastOpenFilesKey, false));
    // Claims a million strings where two are stored. Reading has to stop at the list's own maximum
    // and not follow this number.
    registry()->writeInteger(u"NumberOfStrings", 1000000);
    registry()->writeString(u"String1", StrStoreW(u""), 0);
    registry()->closeKey();
    // Called without settle(), so the start-up code cannot reopen the list first. The result is
    // the number of documents reopened.
    EXPECT_EQ(form().reopenLastDocuments(), 1);
    EXPECT_EQ(documents().inarray, 1u);
}

// ---- long lines, the writable view ------------------------------------------------------------------------------

TEST_F(IdleTest, TheLongLineNoticeShowsOncePerScan) {
    settle();
    // The file below has a line of 300 characters, above the 256 allowed, after a short first
    // line. So the notice has to come from a scan that goes past the first line.
    settings().EditorMaxLineLengthToParse = 256;
    fileinfoclass* document = nullptr;
    open(file("long.htm", "short\n" + std::string(300, 'x') + "\n"), 0, &document);
    form().ui->LMDEdit1->setFocus();
    form().ApplicationEvents1Idle();
    TKXTipForm* tip = openOneTimeTip();
    ASSERT_NE(tip, nullptr);
    // Closed, so that a tip found after the next idle call could only be a new one.
    delete tip;
    // The document's answer is cached: the next idle calls show nothing.
    form().ApplicationEvents1Idle();
    EXPECT_EQ(openOneTimeTip(), nullptr);
    (void)document;
}

// A minimised tip is still open: the long-line notice and the welcome wait until it is closed, as behind a tip on
// screen. Shown at once, either would take the focus and the keys the user types into the page meanwhile.
TEST_F(IdleTest, TheNextStartUpWindowWaitsUntilAMinimisedTipIsClosed) {
    settle();
    settings().EditorMaxLineLengthToParse = 256;
    settings().TipFlags |= interfaceclass::kTipLongLines;
    forceShiftDown(true);
    // Shift makes the welcome due, so both it and the long-line notice are waiting for the same
    // tip.
    form().startWelcomeTimer();
    ZolTimer* timer = form().ui->WelcomeTimer;
    ASSERT_NE(timer, nullptr);
    ASSERT_EQ(showTip(nullptr, u"A note.", &settings().TipFlags, interfaceclass::kTipLogging, kShowTipAlways), 1);
    // Held in a QPointer, which turns null if the tip is deleted, because closing the tip further
    // down may destroy it.
    const QPointer<TKXTipForm> note = openOneTimeTip();
    ASSERT_NE(note, nullptr);
    note->showMinimized();
    ASSERT_TRUE(note->isMinimized());
    ASSERT_TRUE(showActive(form()));
    open(file("long.htm", "short\n" + std::string(300, 'x') + "\n"));
    form().ui->LMDEdit1->setFocus();

    // The long-line document is current and has the focus, so nothing but the minimised tip can
    // hold the notice back.
    form().ApplicationEvents1Idle();
    EXPECT_EQ(openOneTimeTip(), note.data()) << "the long-line notice waits";
    form().welcomeTimerTick(timer);
    EXPECT_TRUE(script.shown().empty()) << "the welcome waits";
    EXPECT_EQ(timer->interval(), 10000);

    // Closing the tip shortens the welcome timer again from 10000 to 100 ms, so the user does not
    // sit out the rest of the long wait.
    note->OKBtnClick();
    EXPECT_EQ(timer->interval(), 100) << "soon after the tip has closed";
    // Stopped so that the events processed below cannot fire it, which would show the welcome
    // before its reply has been queued.
    timer->setEnabled(false);  // the test ticks it
    form().ApplicationEvents1Idle();
    TKXTipForm* notice = openOneTimeTip();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->TipTextBox->toPlainText().indexOf(QStringLiteral("*** IMPORTANT! ***")), -1);
    // The notice is an open tip as well. It has to be closed before the tick below, or the welcome
    // would wait for it in turn.
    notice->OKBtnClick();

    ASSERT_TRUE(showActive(form()));
    form().ui->LMDEdit1->setFocus();
    script.reply(2);  // Cancel
    form().welcomeTimerTick(timer);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Welcome!");
}

TEST_F(IdleTest, AReadOnlyViewGivesWayToTheActiveOneAndAReadOnlyDocumentIsRefused) {
    settle();
    fileinfoclass* document = nullptr;
    open(file("a.htm", "a"), 0, &document);
    EditView* view = form().ui->LMDStructureEdit;  // a read-only results view
    ASSERT_TRUE(view->isReadOnly());
    // The second argument is both input and result: it goes in as the read-only view and comes
    // back as the active one, which the next line checks.
    EXPECT_TRUE(form().getWritableEditView(view, view, TZOLQEFormTestAccess::kWritableKeepFocus));
    EXPECT_EQ(view, form().ui->ActiveEditView);
    EXPECT_FALSE(form().getWritableEditView(form().ui->ResultsListView, view, 0));  // not an edit view

    document->editDocument->setReadOnly(true);
    view = form().ui->ActiveEditView;
    // The active view would do, but its document is read-only, so there is nothing to give way to.
    // The call fails and tells the user why in the status line.
    EXPECT_FALSE(form().resolveWritableEditView(view, 0));
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(), "Cannot do this with a read-only document or view.");
    EditView* none = nullptr;
    // A null view is refused in the same way and not used.
    EXPECT_FALSE(form().resolveWritableEditView(none, 0));
}

// ---- the five-minute timer ---------------------------------------------------------------------------------------

TEST_F(IdleTest, TheFiveMinuteTimerSavesAndQueuesTheUpdateCheckAtTheTwelfthTick) {
    settle();
    for (const char16_t* path : {u"/w/1.htm", u"/w/2.htm", u"/w/3.htm"})
        settings().recentFiles.addStringEx2(path, nullptr, 0x20);
    open(file("a.htm", "a"));
    state().runFlags.fetch_or(volatileclass::kRunSuggestUpdateCheck);
    options() |= 0x08000000u;
    // At five minutes a tick, the twelfth comes after an hour. The thirteenth is there to show
    // that the command is not queued a second time.
    for (int tick = 1; tick <= 13; ++tick) form().ui->FiveMinuteTimer->fire();
    EXPECT_EQ(form().IdleStages.FiveMinuteTickCount, 13u);
    // No idle call runs between the ticks, so the queued command is still waiting and can be seen
    // here.
    EXPECT_EQ(queue(), (std::vector<std::u16string>{u"-CheckForUpdates"}));
    EXPECT_EQ(storedLastOpen()->count(), 1u);

    registry()->closeAndUseFallback(false);
    registry()->setRootKey(RegistryRoot::CurrentUser);
    ASSERT_TRUE(registry()->openKey(u"Software\\Brackenfold\\Zolvane v4\\Editor\\Reopen", false));
    EXPECT_TRUE(registry()->valueExists(u"String3"));  // a.htm and the three
    EXPECT_FALSE(registry()->valueExists(u"String4"));
    registry()->closeKey();
}

TEST_F(IdleTest, AQuietRunNeverQueuesTheUpdateCheckFromTheTimer) {
    settle();
    state().runFlags.fetch_or(volatileclass::kRunSuggestUpdateCheck | volatileclass::kRunQuiet);
    options() |= 0x08000000u;
    // The twelfth tick would queue the check, with the suggestion flag and the option both set;
    // the quiet flag alone prevents it.
    for (int tick = 1; tick <= 12; ++tick) form().FiveMinuteTimerTimer();
    EXPECT_TRUE(queue().empty());
    state().runFlags.fetch_and(~volatileclass::kRunQuiet);
    idleForm().autoCheckAllowed = false;  // the open-from-web window is up, say
    // One below the deciding count, so a single call is the twelfth tick again. The quiet flag is
    // off by now, which leaves the refused automatic check as the only obstacle.
    form().IdleStages.FiveMinuteTickCount = 11;
    form().FiveMinuteTimerTimer();
    EXPECT_TRUE(queue().empty());
}

// ---- the clipboard monitor ---------------------------------------------------------------------------------------

TEST(ClipboardMonitor, OnlyADocumentWithAnHtmlDoctypeCounts) {
    struct Case {
        const char16_t* text;
        bool html;
    };
    // The rows show the rule: after leading white space the text must begin with "<", and the
    // doctype may then stand anywhere, in upper or lower case. A doctype after plain text does not
    // count, nor does one cut off before its last letter.
    const Case cases[] = {
        {u"\r\n\n \t<!doctype html>\n<html></html>", true},
        {u"<html><!DOCTYPE HTML></html>", true},
        {u"<html><body></body></html>", false},
        {u"text <!DOCTYPE html>", false},
        {u"", false},
        {u"   \n", false},
        {u"<!DOCTYPE htm", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TZOLQEFormTestAccess::isClipboardHtmlDocument(c.text), c.html) << QString::fromUtf16(c.text).toStdString();
    // A large text is searched once, whole.
    std::u16string big(10 * 1024 * 1024, u'x');
    // Passes the test for the first character, so that the whole text has to be searched before
    // the answer can be no.
    big[0] = u'<';
    EXPECT_FALSE(TZOLQEFormTestAccess::isClipboardHtmlDocument(big));
    // Overwrites 14 characters with the 14 of the declaration, so the size stays the same and six
    // characters follow it. A search that stopped early would miss it.
    big.replace(big.size() - 20, 14, u"<!DOCTYPE html");
    EXPECT_TRUE(TZOLQEFormTestAccess::isClipboardHtmlDocument(big));
}

TEST_F(IdleTest, TheMonitorOpensAnotherProgramsHtmlDocumentAsText) {
    settle();
    int reads = 0;
    std::vector<int> waits;
    ClipboardRead next;
    ClipboardBackend fake;
    // Answers with the current value of next, captured by reference, so each step below changes
    // the clipboard by changing that variable.
    fake.read = [&] {
        ++reads;
        return next;
    };
    // Records the wait and returns at once, so the retries cost the test no time.
    fake.wait = [&](int ms) { waits.push_back(ms); };
    // The former backend is kept and set again on the last line, so later tests work with the one
    // they expect.
    const ClipboardBackend system = clipboard::setBackend(fake);
    bool otherInFront = true;
    form().IdleStages.foregroundIsOther = [&] { return otherInFront; };
    const std::uint32_t before = documents().inarray;
    next.status = ClipboardRead::Text;
    next.text = u"\n<!DOCTYPE html><title>t</title><script src='x.js'></script>";

    options() &= ~0x1000u;  // off (the default): nothing is read
    form().ClipboardMonitor();
    EXPECT_EQ(reads, 0);
    options() |= 0x1000u;
    otherInFront = false;  // a copy made here
    form().ClipboardMonitor();
    EXPECT_EQ(reads, 0);

    EXPECT_EQ(documents().inarray, before);

    otherInFront = true;
    form().ClipboardMonitor();
    fileinfoclass* opened = form().getCurrentFileInfo();  // in place of the untouched start-up placeholder
    ASSERT_NE(opened, nullptr);
    // The text arrives whole, with its leading line break and its script element unchanged.
    EXPECT_EQ(opened->editDocument->text(), next.text);
    EXPECT_FALSE(opened->hasFile);
    const std::uint32_t after = documents().inarray;

    next.text = u"<html>no declaration</html>";
    // The clipboard is read here but the text has no doctype, so neither the number of documents
    // nor the current one may change.
    form().ClipboardMonitor();
    EXPECT_EQ(documents().inarray, after);
    EXPECT_EQ(form().getCurrentFileInfo(), opened);

    // Locked three times: three attempts with a wait after each, then nothing.
    reads = 0;
    next.status = ClipboardRead::Locked;
    form().ClipboardMonitor();
    EXPECT_EQ(reads, 3);
    // The list was never cleared, so this also shows that the successful reads before did not wait
    // at all.
    EXPECT_EQ(waits, (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(documents().inarray, after);
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(), "Detected clipboard change.");
    clipboard::setBackend(system);
}

// ---- the mouse's back and forward buttons -------------------------------------------------------------------------

TEST(MouseButtons, TheFirstMatchingRowActs) {
    using Step = TZOLQEFormTestAccess::MouseStep;
    TZOLQEFormTestAccess::MouseStepFacts editor;
    editor.focusInEditorsOrResults = true;
    TZOLQEFormTestAccess::MouseStepFacts shell1;
    shell1.focusInShell1 = true;
    shell1.shell1Tree = true;
    TZOLQEFormTestAccess::MouseStepFacts shell1Browser = shell1;
    shell1Browser.browserOn = true;
    TZOLQEFormTestAccess::MouseStepFacts shell2NoTree;
    shell2NoTree.focusInShell2 = true;
    struct Case {
        int button;
        bool ctrl;
        TZOLQEFormTestAccess::MouseStepFacts facts;
        Step step;
    };
    // Button 1 is back and 2 is forward. In the editors Ctrl turns a step between messages into
    // one between documents. In the first shell pane forward does nothing until the browser is on,
    // and back does nothing in the second pane without a tree.
    const Case cases[] = {
        {1, false, editor, Step::NextMessage},     {1, true, editor, Step::PreviousDocument},
        {2, false, editor, Step::PreviousMessage}, {2, true, editor, Step::NextDocument},
        {1, false, shell1, Step::Shell1Up},        {2, false, shell1, Step::None},
        {2, false, shell1Browser, Step::BrowserForward}, {1, false, shell2NoTree, Step::None},
        {3, false, editor, Step::None},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TZOLQEFormTestAccess::mouseStepFor(cases[i].button, cases[i].ctrl, cases[i].facts), cases[i].step);
    }
}

TEST_F(IdleTest, TheBrowserStepsArePostedAndRunAfterTheButton) {
    settle();
    idleForm().browser = true;
    settings().Flags40 |= 0x100000u;
    form().setFocus();
    // AppMessage() reports the button as handled although the step has not run yet.
    EXPECT_TRUE(form().AppMessage(1, false));
    EXPECT_TRUE(form().AppMessage(2, false));
    EXPECT_TRUE(idleForm().browserSteps.empty());  // not yet: they are queued
    // Delivers just the queued calls waiting for this window. No full event loop runs, so nothing
    // else can add a step in between.
    QCoreApplication::sendPostedEvents(&form(), QEvent::MetaCall);
    EXPECT_EQ(idleForm().browserSteps, (std::vector<int>{0, 1}));
    form().browserNavigateMessage(7);  // other values do nothing
    EXPECT_EQ(idleForm().browserSteps.size(), 2u);
}
