// tzolqeform_engineoptions_test.cpp - the Options menu's engine toggles, offline and beginner mode, the engine's
// configuration files and operations, Pretty Print/Fix and its profile menus, the batch wizard hand-over and the
// validation-type items, over a recording engine that keeps the options the window reads and writes.
#include "batch/tbatchwizardform.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

/// An engine that answers the options, the configuration files, the profiles and the configuration operations
/// from its own record and records what the window sets and runs; everything else is the real engine's.
struct RecordingEngine {
    // The id and the mask together form the key, so two masks under one id are separate entries. A
    // pair that was never written reads as off.
    static inline std::map<std::pair<std::int32_t, std::uint32_t>, bool> flags;
    static inline std::map<std::int32_t, std::u16string> strings;  ///< absent: the engine names none
    // Index k of hints belongs to index k of profiles. The hints may be shorter than the profiles;
    // the surplus profiles then have no hint.
    static inline std::vector<std::u16string> profiles;
    static inline std::vector<std::u16string> hints;
    // One text line for each write, operation or help request, in the order they arrive. Tests
    // compare the whole vector, so an extra or swapped call fails them. Reads are not recorded.
    static inline std::vector<std::string> calls;
    // Returned by configure to the window. A test sets -1 to play an engine that refuses.
    static inline std::int32_t operationResult = 0;
    // Keeps the text alive behind the pointers that getString and getString2 hand out. Both share
    // this one buffer, so the next successful call of either overwrites what an earlier pointer
    // shows.
    static inline std::u16string answer;

    static std::int32_t getFlag(std::int32_t, std::int32_t id, std::uint32_t mask) {
        // Looks the pair up with find, because the index operator would add an entry for each
        // option that is merely read.
        const auto found = flags.find({id, mask});
        return found != flags.end() && found->second ? 1 : 0;
    }
    static std::int32_t setFlag(std::int32_t, std::int32_t id, std::uint32_t mask, std::int32_t on) {
        // Keeps the new state, so a later getFlag answers with what the window wrote, and logs the
        // three numbers in decimal: mask 0x100000 switched on for id 1021 gives "flag 1021 1048576
        // 1".
        flags[{id, mask}] = on != 0;
        calls.push_back("flag " + std::to_string(id) + " " + std::to_string(mask) + " " + std::to_string(on));
        return 0;
    }
    static const char16_t* getString(std::int32_t, std::int32_t id) {
        const auto found = strings.find(id);
        if (found == strings.end()) return nullptr;
        answer = found->second;
        return answer.c_str();
    }
    static std::int32_t setString(std::int32_t, std::int32_t id, const char16_t* text) {
        // A null text is kept as an empty string. The entry then exists, so getString answers with
        // an empty text and no longer with nullptr.
        strings[id] = text ? text : u"";
        calls.push_back("string " + std::to_string(id) + " " + QString::fromStdU16String(strings[id]).toStdString());
        return 0;
    }
    static const char16_t* getString2(std::int32_t, std::int32_t id, std::int32_t index) {
        const std::vector<std::u16string>* list = id == ZOLENGINE_OPTION_TIDY_PROFILE_NAMES   ? &profiles
                                                  : id == ZOLENGINE_OPTION_TIDY_PROFILE_HINTS ? &hints
                                                                                              : nullptr;
        // An id other than the two lists, a negative index or one past the end gives nullptr. With
        // two profiles, index 2 is the first that has no answer.
        if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size()) return nullptr;
        answer = (*list)[static_cast<std::size_t>(index)];
        return answer.c_str();
    }
    static std::int32_t configure(std::intptr_t, std::int32_t, std::int32_t operation) {
        // Only the operation number is kept; the window and engine handles play no part in what
        // the tests compare.
        calls.push_back("operation " + std::to_string(operation));
        return operationResult;
    }
    static std::int32_t help(std::intptr_t, std::int32_t id, const char16_t* text, std::int32_t) {
        calls.push_back("help " + std::to_string(id) + " " + QString::fromUtf16(text).toStdString());
        return 0;
    }

    static void install() {
        // The record is static and outlives a test, so what an earlier test left has to be dropped
        // before the window reads it.
        flags.clear();
        strings.clear();
        profiles.clear();
        hints.clear();
        calls.clear();
        operationResult = 0;
        // A reference to the shared table: the entries are replaced in place, and stay replaced
        // until a saved copy is written back. Entries not named below keep their real functions.
        EngineEntryPoints& e = engineEntryPoints();
        e.ZOLGetFlag = &getFlag;
        e.ZOLSetFlag = &setFlag;
        e.ZOLGetStringW = &getString;
        e.ZOLSetStringW = &setString;
        e.ZOLGetString2W = &getString2;
        e.ZOLHTMLConfiguration = &configure;
        e.ZOLDisplayHelpW = &help;
    }
};

// Runs each test with the record standing in for part of the engine. SetUp saves the whole entry
// table and then installs the record; TearDown writes the table back. A test that needs a real
// check or a real tidy run copies real_ back itself and loses the record from then on.
class EngineOptionsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        // Each reading of this clock is 10000 ticks after the one before, so status messages set
        // off back to back do not look simultaneous. The lambda uses ticks_ of this fixture.
        form().StatusLine.statusTicks = [this] { return ticks_ += 10000; };
        ASSERT_GE(prg->runtimeState->loadDLLConfig(), 0);  // the real configuration, before the record takes over
        // The copy has to be taken before install, which overwrites the table in place; afterwards
        // the real functions could no longer be put back.
        real_ = engineEntryPoints();
        RecordingEngine::install();
        // This static mark would carry over from an earlier test and keep the note on Full from
        // showing, so the result would depend on the order of the tests.
        TZOLQEFormTestAccess::BeginnerFullNoteShown = false;
    }
    void TearDown() override {
        // Put back before the base teardown, so that engine calls made while the window is taken
        // down reach the real functions.
        engineEntryPoints() = real_;
        DocumentWindowTest::TearDown();
    }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    /// The captions of menu's items (separators as "-"), up to stop.
    static std::vector<std::string> captions(QMenu* menu, QAction* stop = nullptr) {
        std::vector<std::string> out;
        for (QAction* item : menu->actions()) {
            // The stop item itself is left out. With stop null no item matches and the whole menu
            // is listed.
            if (item == stop) break;
            out.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        }
        return out;
    }
    static QAction* checkedItem(QMenu* menu) {
        // Gives the first checked item only, or nullptr when none is checked; it does not tell
        // whether a second one is checked too.
        for (QAction* item : menu->actions())
            if (item->isCheckable() && item->isChecked()) return item;
        return nullptr;
    }

    // The entry table as it stood after the configuration was loaded, with no function replaced by
    // the record.
    EngineEntryPoints real_;
    std::uint64_t ticks_ = 0;
};

// Takes each toggle through both directions. Changing the record directly and opening the submenu
// shows that the mark is read from the engine; triggering the item shows that its new state is
// written there.
TEST_F(EngineOptionsTest, TogglesShowTheEnginesStateAndWriteTheClickedOne) {
    struct Case {
        // A pointer to member, so the table can name the items without a window; it is resolved
        // against the form's ui inside the loop.
        QAction* TZOLQEFormUi::*item;
        std::int32_t id;
        std::uint32_t mask;
    };
    using U = TZOLQEFormUi;
    const Case cases[] = {
        {&U::OptionsEnableAccessibilityChecking, 1021, 0x100000}, {&U::OptionsEnableCSSChecking, 1022, 0x1},
        {&U::OptionsEnableHTMLTidy, 1029, 0x1},  {&U::OptionsEnableJavaScript, 1032, 0x10000},
        {&U::OptionsEnableJSHint, 1042, 0x1},    {&U::OptionsEnableJSLint, 1037, 0x1},
        {&U::OptionsEnableNsgmls, 1030, 0x1},    {&U::OptionsEnablePHP, 1031, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QAction* item = form().ui.get()->*c.item;
        ASSERT_NE(item, nullptr);
        // Written straight into the record, so the window is not told. The item can only become
        // checked because the popup reads the engine.
        RecordingEngine::flags[{c.id, c.mask}] = true;
        form().OptionsValidatorEngineOptionsPopup();
        EXPECT_TRUE(item->isChecked());
        // The engine's options window turns it off meanwhile: the next popup shows that.
        RecordingEngine::flags[{c.id, c.mask}] = false;
        form().OptionsValidatorEngineOptionsPopup();
        EXPECT_FALSE(item->isChecked());
        // Drops what earlier rounds recorded, so the comparison below sees the calls of this one
        // click.
        RecordingEngine::calls.clear();
        item->trigger();  // checks itself, and that state is written
        EXPECT_EQ(RecordingEngine::calls,
                  std::vector<std::string>{"flag " + std::to_string(c.id) + " " + std::to_string(c.mask) + " 1"});
    }
    // The Validate menu shows the same submenu.
    EXPECT_TRUE(form().ui->ValidateBigBtn->menu()->actions().contains(
        form().ui->OptionsValidatorEngineOptions->menuAction()));
}

// The flag in the engine is the one state both windows share. The test flips it from each window
// in turn, then changes it behind their backs.
TEST_F(EngineOptionsTest, OfflineModeFlipsTheEnginesFlagAndBothWindowsShowIt) {
    // A QPointer turns null if the window is destroyed earlier, so the delete at the end then does
    // nothing.
    QPointer<TBatchWizardForm> wizard = new TBatchWizardForm;
    QAction* wizardOffline = wizard->command("OptionsOfflineMode");
    ASSERT_NE(wizardOffline, nullptr);
    const std::pair<std::int32_t, std::uint32_t> offline{1004, 0x20000};

    // The record starts empty, so the flag reads as off and this click has to switch it on.
    form().ui->OptionsOfflineMode->trigger();
    EXPECT_TRUE(RecordingEngine::flags[offline]);
    EXPECT_TRUE(form().ui->OptionsOfflineMode->isChecked());
    EXPECT_TRUE(wizardOffline->isChecked());
    // The batch window's own item flips the same flag, and opening its menu checks it from the engine.
    wizardOffline->trigger();
    EXPECT_FALSE(RecordingEngine::flags[offline]);
    // Neither window is told of this change, so the marks checked below must come from reading the
    // engine again.
    RecordingEngine::flags[offline] = true;
    // An action also lists tool bars and other holders, so the cast picks out the menus. Sending
    // aboutToShow runs what opening the menu would run, without a popup on the screen.
    for (QObject* owner : wizardOffline->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner)) emit menu->aboutToShow();
    EXPECT_TRUE(wizardOffline->isChecked());
    EXPECT_TRUE(form().ui->OptionsOfflineMode->isChecked());
    delete wizard.data();
}

TEST_F(EngineOptionsTest, ConfigurationFilesOpenOnlyWhenTheEngineNamesOne) {
    // Counted relative to the start, so it does not matter how many documents are already open.
    const std::uint32_t before = documents().inarray;
    // The record holds no strings yet, so the engine answers this request with nullptr.
    form().ui->OptionsValidatorEngineOptionsEditLinkCheckerConfig->trigger();
    EXPECT_EQ(documents().inarray, before);  // no file named: nothing

    // The document has to open under exactly the path the engine names, so a real file is written
    // and its path is put into the record.
    RecordingEngine::strings[ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE] = u16(file("msgid.txt", "[ids]\n"));
    // Asks for the one-time tip about reloading; the test expects it once the file has opened.
    prg->interfaceSettings->TipFlags |= interfaceclass::kTipMessageIdReload;
    form().ui->OptionsValidatorEngineOptionsEditMessageIDConfig->trigger();
    ASSERT_EQ(documents().inarray, before + 1);
    EXPECT_EQ(form().getCurrentFileInfo()->path.view(),
              RecordingEngine::strings[ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE]);
    TKXTipForm* tip = openOneTimeTip();
    ASSERT_NE(tip, nullptr);  // the reload tip comes first
    tip->close();
}

// Checks that each of the three menu items sends one operation, in the order clicked. The record
// writes decimal numbers: 1048576 is 0x100000, 32768 is 0x8000 and 65536 is 0x10000.
TEST_F(EngineOptionsTest, ConfigurationOperationsGoToTheEngineAndARefusalIsTold) {
    form().ui->OptionsValidatorEngineOptionsReloadMessageIDConfig->trigger();
    form().ui->OptionsHTMLConfigExportPrograms->trigger();
    form().ui->OptionsHTMLConfigImportPrograms->trigger();
    EXPECT_EQ(RecordingEngine::calls, (std::vector<std::string>{"operation 1048576", "operation 32768",
                                                                "operation 65536"}));
    // The first three operations were answered with 0. This negative answer is the refusal that
    // the status bar has to report.
    RecordingEngine::operationResult = -1;
    form().ui->OptionsHTMLConfigImportPrograms->trigger();
    EXPECT_EQ(status(), "The validator engine could not carry out this configuration command.");
}

/// The profile menus for a profile list: what each menu holds, the hints and the escaped captions.
TEST_F(EngineOptionsTest, ProfileMenusFollowTheEnginesList) {
    struct Case {
        const char* name;
        std::vector<std::u16string> profiles;
        std::vector<std::u16string> hints;
    };
    std::vector<std::u16string> many;
    for (int i = 0; i < 1000; ++i) many.push_back(u"Profile " + QString::number(i).toStdU16String());
    // The first case has no profiles at all, the second mixes an empty hint with a real one, and
    // the last has a long list without a single hint.
    const Case cases[] = {
        {"none", {}, {}},
        {"markup and ampersands", {u"<b>Bold</b> & fix", u"Plain"}, {u"", u"Keeps it <i>plain</i>"}},
        {"a thousand", many, {}},
    };
    QMenu* submenu = form().ui->ToolsTidyProfilesSubmenu;
    QMenu* button = form().ui->TidyBtnMenu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEngine::profiles = c.profiles;
        RecordingEngine::hints = c.hints;
        // This one call fills the submenu and the toolbar button's menu alike; both are compared
        // below.
        form().ToolsTidyProfilesSubmenuPopup();
        const std::vector<std::string> shown = captions(submenu);
        // A separator and "Reload Profiles" follow the profiles, so an empty list still gives two
        // entries and the long one gives 1002.
        ASSERT_EQ(shown.size(), c.profiles.size() + 2);
        EXPECT_EQ(shown[shown.size() - 2], "-");
        EXPECT_EQ(shown.back(), "Reload Profiles");
        // The button's menu has items of its own behind TidyToolbarSeparator, so the comparison
        // stops there.
        EXPECT_EQ(captions(button, form().ui->TidyToolbarSeparator), shown);
        // At most three entries of a case are compared in detail. For the long list the count and
        // the equality of the two menus cover the rest.
        for (std::size_t k = 0; k < c.profiles.size() && k < 3; ++k) {
            QString caption = QString::fromStdU16String(c.profiles[k]);
            // A single ampersand in a menu caption marks the access key and would vanish, so the
            // window doubles it: "<b>Bold</b> & fix" is shown as "<b>Bold</b> && fix". The angle
            // brackets stay as they are.
            caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
            EXPECT_EQ(shown[k], caption.toStdString());
            // An empty hint and an absent one are told in the same way: the first profile of the
            // second case has an empty hint, the long list has none.
            const QString hint = k < c.hints.size() && !c.hints[k].empty()
                                     ? QString::fromStdU16String(c.hints[k])
                                     : QStringLiteral("(not available)");
            EXPECT_EQ(submenu->actions()[static_cast<int>(k)]->statusTip(), QStringLiteral("Profile hint: ") + hint);
        }
        // The toolbar button's own items stay after the profiles.
        EXPECT_EQ(captions(button).back(), "Help");
    }
}

// The mark follows the profile name that the engine holds, not the item last clicked, which is why
// it can survive a rebuild of the menus.
TEST_F(EngineOptionsTest, AChosenProfileIsCheckedInBothMenusAndSurvivesAReload) {
    RecordingEngine::profiles = {u"Default", u"A & B"};
    // Names the chosen profile before the first popup, which has to find the item with this name
    // and check it.
    RecordingEngine::strings[ZOLENGINE_OPTION_TIDY_PROFILE] = u"Default";
    QMenu* submenu = form().ui->ToolsTidyProfilesSubmenu;
    QMenu* button = form().ui->TidyBtnMenu;
    form().ToolsTidyProfilesSubmenuPopup();
    ASSERT_NE(checkedItem(submenu), nullptr);
    EXPECT_EQ(checkedItem(submenu)->text(), "Default");

    // The item's raw name goes to the engine, not its caption.
    button->actions()[1]->trigger();
    EXPECT_EQ(RecordingEngine::strings[ZOLENGINE_OPTION_TIDY_PROFILE], u"A & B");
    // Kept to compare addresses: the same pointer after the next popup means that the items were
    // not built anew.
    QAction* kept = submenu->actions()[0];
    form().ToolsTidyProfilesSubmenuPopup();
    EXPECT_EQ(submenu->actions()[0], kept);  // the same list: only the mark moves
    for (QMenu* menu : {submenu, button}) {
        ASSERT_NE(checkedItem(menu), nullptr);
        EXPECT_EQ(checkedItem(menu)->text(), "A && B");
    }

    RecordingEngine::calls.clear();
    // "Reload Profiles" is the last item, behind the separator. It is expected to send a single
    // operation, 2097152, which is 0x200000.
    submenu->actions().back()->trigger();  // Reload Profiles
    EXPECT_EQ(RecordingEngine::calls, std::vector<std::string>{"operation 2097152"});
    form().ToolsTidyProfilesSubmenuPopup();
    // The list of names has not changed, so only the reload can have caused new items. The old
    // pointer is compared and not followed, since its item may be gone.
    EXPECT_NE(submenu->actions()[0], kept);  // rebuilt once
    ASSERT_NE(checkedItem(button), nullptr);
    EXPECT_EQ(checkedItem(button)->text(), "A && B");
}

// The help button asks the engine for the tool's page. The Pretty Print button depends on the text
// of the current document.
TEST_F(EngineOptionsTest, PrettyPrintHelpAndItsButtonFollowTheDocument) {
    form().TidyHelpBtnClick();
    EXPECT_EQ(RecordingEngine::calls, std::vector<std::string>{"help 35002 html_tidy_tool.htm"});
    form().show();
    // Spaces and a line break alone count as blank, so the button has to stay disabled although
    // the document is not empty.
    fileinfoclass* blank = openWith(u"  \n ");
    form().updateCommandStates();
    EXPECT_FALSE(form().ui->TidyBtn->isEnabled());
    blank->editDocument->setText(u"<p>text");
    // Changing the text is followed by an explicit update, because the button's state is worked
    // out there.
    form().updateCommandStates();
    EXPECT_TRUE(form().ui->TidyBtn->isEnabled());
}

// Starts with beginner mode and the message window both off, turns the mode on, tries to close the
// panel, then turns the mode off and closes it.
TEST_F(EngineOptionsTest, BeginnerModeKeepsTheMessageWindowOpen) {
    interfaceclass& settings = *prg->interfaceSettings;
    // Both bits are cleared and then applied, so that the panel starts hidden and its showing up
    // later can be credited to the menu item.
    settings.Flags3 &= ~(interfaceclass::kFlags3BeginnerMode | interfaceclass::kFlags3MessageWindow);
    form().applySettings(0);
    form().show();
    DockablePanel* panel = form().ui->MessagePanelSPX;
    ASSERT_FALSE(panel->isVisible());
    ASSERT_TRUE(form().canCloseMessageWindow());

    form().ui->OptionsBeginnerMode->trigger();
    EXPECT_TRUE(settings.Flags3 & interfaceclass::kFlags3BeginnerMode);
    EXPECT_TRUE(settings.Flags3 & interfaceclass::kFlags3MessageWindow);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(status(), "Showing the Message Window because beginner mode is being turned on.");

    // The panel's close button is refused with a short notice, no dialog (an unscripted one fails the test),
    // and the notice never widens the window.
    form().resize(800, 600);
    // Measured after the resize and before the refusal, so a change would be due to the notice.
    const int width = form().width();
    panel->close();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(script.shown().empty());
    EXPECT_EQ(status(), QString::fromStdU16String(TZOLQEFormTestAccess::kMessageWindowStaysText));
    EXPECT_EQ(form().width(), width);
    // A long text in the status label could raise the window's minimum width even while the
    // current width stays the same, so both are checked.
    EXPECT_LE(form().minimumSizeHint().width(), width);

    // With the mode off again the same close has to succeed, which shows that the refusal hung on
    // the mode.
    form().ui->OptionsBeginnerMode->trigger();
    EXPECT_TRUE(form().canCloseMessageWindow());
    EXPECT_TRUE(panel->close());
}

// Of three open documents the one without text is left out, and the other two keep the order in
// which they were opened.
TEST_F(EngineOptionsTest, ValidateAllWithTheWizardHandsOverTheTwoDocumentsWithText) {
    fileinfoclass* first = nullptr;
    fileinfoclass* empty = nullptr;
    fileinfoclass* second = nullptr;
    ASSERT_EQ(open(file("one.html", "<p>one"), 0, &first), 0);
    ASSERT_EQ(open(file("empty.html", ""), 0, &empty), 0);
    ASSERT_EQ(open(file("two.html", "<p>two"), 0, &second), 0);
    // A window that is busy takes no run: what it was handed stays to be seen.
    QPointer<TBatchWizardForm> wizard = new TBatchWizardForm(&form());
    // Has to be set before the command runs; a wizard that is free would start on the list.
    wizard->state |= TBatchWizardForm::kStateBusy;
    form().ui->ValidateMenuItems[3]->trigger();
    EXPECT_TRUE(script.shown().empty());
    const PointerArrayManagerT<fileinfoclass>& list = *prg->runtimeState->batchHandOver;
    ASSERT_EQ(list.inarray, 2u);
    EXPECT_EQ(list.getPointer(0), first);
    EXPECT_EQ(list.getPointer(1), second);
    EXPECT_TRUE(wizard->isVisible());
    // Takes back the state set by hand before the window is destroyed.
    wizard->state &= ~TBatchWizardForm::kStateBusy;
    delete wizard.data();
}

// With nothing but blanks there is nothing to check, so the command ends in a dialog. The scripted
// answer uses its button and its check box at once, and the two effects are checked separately.
TEST_F(EngineOptionsTest, ABlankDocumentGoesNowhereAndTheDialogOffersTheFileTypesPage) {
    openWith(u"   ");
    // Emptied first, so the comparison below finds just the command that the dialog adds.
    prg->runtimeState->commandQueue.clear();
    ModalReply help;
    help.result = 100;  // "Ruzoz Adurod &Help"
    // The ticked box leads to the queued command, while the button pressed leads to the help page.
    help.verificationChecked = true;
    script.reply(help);
    form().ui->ValidateMenuItems[2]->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    const ModalDialogRecord& shown = script.shown()[0];
    EXPECT_EQ(shown.caption, u"Zolvane: No Checkable Document Types");
    EXPECT_EQ(shown.instruction, u"No checkable documents");
    EXPECT_EQ(shown.verificationText, u"Open 'File Types' options page");
    EXPECT_EQ(RecordingEngine::calls, std::vector<std::string>{"help 35002 wizard_main.htm"});
    // The options page is not opened here; the test looks for the command that waits in the queue.
    std::vector<std::u16string> queued;
    prg->runtimeState->commandQueue.copyToStringArray(queued);
    EXPECT_EQ(queued, std::vector<std::u16string>{u"-EditorOptionsOpenFileTypesPage"});
    EXPECT_EQ(BatchWizardForm, nullptr);  // nothing was handed over
}

TEST_F(EngineOptionsTest, TheBeginnerNoteOnFullComesOnceARun) {
    openWith(u"<p>text");
    // Beginner mode and the tip's own bit are both switched on, so only the once-a-run mark can
    // hold the note back the second time.
    prg->interfaceSettings->Flags3 |= interfaceclass::kFlags3BeginnerMode;
    prg->interfaceSettings->TipFlags |= interfaceclass::kTipBeginnerFull;
    engineEntryPoints() = real_;  // a real check
    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);
    // value(0) gives null for an empty menu, where an index would be out of range, so the next
    // line can report it.
    QAction* full = form().ui->ValidateBigBtn->menu()->actions().value(0);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->text(), "Full");
    full->trigger();
    TKXTipForm* tip = openOneTimeTip();
    ASSERT_NE(tip, nullptr);
    tip->close();
    // The closed tip is destroyed too, or the search after the second click could find this one
    // again.
    delete tip;
    full->trigger();
    EXPECT_EQ(openOneTimeTip(), nullptr);
    EXPECT_TRUE(form().getCurrentFileInfo()->isChecked());
}

// Draws three menus side by side into one picture for a person to look at. The test itself only
// demands that the picture can be saved.
TEST_F(EngineOptionsTest, ScreenshotOfTheOptionsMenuWithTheEngineOptionsAndProfiles) {
    RecordingEngine::flags[{1022, 0x1}] = true;
    RecordingEngine::flags[{1004, 0x20000}] = true;
    RecordingEngine::profiles = {u"Default", u"Indent & wrap", u"<b>Strict</b>"};
    RecordingEngine::strings[ZOLENGINE_OPTION_TIDY_PROFILE] = u"Indent & wrap";
    form().show();
    QMenu* options = form().ui->OptionsMenu;
    QMenu* engine = form().ui->OptionsValidatorEngineOptions;
    form().OptionsPopup();
    form().OptionsValidatorEngineOptionsPopup();
    form().ToolsTidyProfilesSubmenuPopup();
    QMenu* profiles = form().ui->TidyBtnMenu;
    // The menus are never opened here, so they are brought to the size of their items before they
    // are grabbed.
    for (QMenu* menu : {options, engine, profiles}) menu->adjustSize();
    const QImage first = options->grab().toImage();
    const QImage second = engine->grab().toImage();
    const QImage third = profiles->grab().toImage();
    // The extra 20 are two gaps of 10. With widths of 200, 250 and 180 the picture is 650 wide,
    // and the third menu starts at 200 + 250 + 20 = 470.
    QImage shot(first.width() + second.width() + third.width() + 20,
                std::max({first.height(), second.height(), third.height()}), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved; an image should not be used
        // elsewhere while a painter is active on it.
        QPainter painter(&shot);
        painter.drawImage(0, 0, first);
        painter.drawImage(first.width() + 10, 0, second);
        painter.drawImage(first.width() + second.width() + 20, 0, third);
    }
    const QString path = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("options-menu.png");
    ASSERT_TRUE(shot.save(path));
    std::printf("Options menu: %s\n", path.toUtf8().constData());
}

}  // namespace

namespace {

// Kept outside the fixture because an entry of the engine table is a plain function pointer, which
// cannot carry a captured object.
std::vector<std::int32_t> toolKinds;
// Has to be set before recordKind goes into the table, since recordKind calls through it without a
// check for null.
decltype(EngineEntryPoints::ZOLSetInteger) realSetInteger = nullptr;
std::int32_t recordKind(std::int32_t handle, std::int32_t id, std::int32_t value) {
    // Notes the job kinds in passing. This call, like those for other ids, then goes on to the
    // real engine, so the job runs as usual.
    if (id == ZOLENGINE_JOB_KIND) toolKinds.push_back(value);
    return realSetInteger(handle, id, value);
}

// Runs the real tidy job and watches one entry point, to see that exactly one job is started and
// that it is of the quiet kind.
TEST_F(EngineOptionsTest, PrettyPrintWithoutTheDialogTidiesTheCurrentDocumentWithTheEngine) {
    // The whole real table comes back first and a single entry is replaced after it; the other way
    // round the copy would wipe out recordKind. TearDown's copy removes it again.
    engineEntryPoints() = real_;
    toolKinds.clear();
    realSetInteger = real_.ZOLSetInteger;
    engineEntryPoints().ZOLSetInteger = &recordKind;
    fileinfoclass* document = openWith(u"<title>t</title><p>one<p>two");
    form().ui->TidyNoDialogBtn->trigger();
    EXPECT_EQ(toolKinds, std::vector<std::int32_t>{ZOLENGINE_JOBKIND_TIDY_QUIETLY});
    // Asked for again after the run, so the check looks at the document that is current now and
    // does not rely on the earlier pointer.
    fileinfoclass* now = form().getCurrentFileInfo();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now->editDocument->text(), u"<title>t</title><p>one<p>two");  // the result replaced the text
    // Only the end of the message is compared, so the name in front of it may be anything.
    EXPECT_TRUE(status().endsWith(QStringLiteral(" processing completed successfully."))) << status().toStdString();
    (void)document;
}

}  // namespace

namespace {

/// Only going online with the background link check on checks the links again (an automatic check marks the
/// current document's results outdated first).
TEST_F(EngineOptionsTest, OnlyGoingOnlineWithTheBackgroundCheckOnChecksTheLinks) {
    struct Case {
        bool offlineBefore;
        bool backgroundCheck;
        bool checks;
    };
    // Each row flips the mode once. The first two go online and the last two go offline, so only
    // the first meets both conditions.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    fileinfoclass* document = openWith(u"<p><a href=\"http://a.example/\">a</a>");
    interfaceclass& settings = *prg->interfaceSettings;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offlineBefore) + std::to_string(c.backgroundCheck));
        // Written directly into the record, so that setting up a row does not itself run the
        // command under test.
        RecordingEngine::flags[std::make_pair(1004, 0x20000u)] = c.offlineBefore;
        if (c.backgroundCheck)
            settings.Flags2V45 |= interfaceclass::kFlags2V45AutoLinkCheck;
        else
            settings.Flags2V45 &= ~interfaceclass::kFlags2V45AutoLinkCheck;
        // Cleared in each round. Otherwise the mark left by the first row would make the following
        // rows look as if they had checked the links too.
        document->resultsOutdated = 0;
        form().ui->OptionsOfflineMode->trigger();
        EXPECT_EQ(RecordingEngine::flags[std::make_pair(1004, 0x20000u)], !c.offlineBefore);
        EXPECT_EQ(document->resultsOutdated != 0, c.checks);
    }
}

}  // namespace
