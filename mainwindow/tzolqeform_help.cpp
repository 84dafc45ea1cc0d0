// tzolqeform_help.cpp - TZOLQEForm: the Help menu (help topics, the maker's pages, the public standards pages,
// the about box, the program information), the Options menu's Logging and Configuration Editor items, and the Drag
// and Drop menu. Topics, pages and the about box are the engine's display calls; the maker's pages need the
// maker's host setting and say so in the status bar while there is none.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"
#include "mainwindow/programinformation.h"

#include "core/char16.h"
#include "core/datetime.h"
#include "core/strstorew.h"
#include "document/addnewfiletabparmclass.h"
#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/controlhelpers.h"
#include "editor/enginewindows.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/datetimeformat.h"
#include "platform/base/folders.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/accesscontrolw_editor.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/tzoleditormessagewindow.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"

#include "zolvane_version.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <cerrno>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kGettingStartedTopic = u"getting_started.htm";
constexpr const char16_t* kToolsTopic = u"tools.htm";

// Shown by OptionsLoggingViewClick before it looks for the log, so a user whose log is missing or
// empty has already read why.
constexpr const char16_t* kLoggingTip =
    u"To enable or disable logging, go to the 'Logging' page in the Validator Engine Options. If logging has never "
    u"been enabled, then the log file will not contain any logging information.\n\nLogging can be used to keep a "
    u"record of validation activity in a text-based log file. The log file can include the number of errors and "
    u"warnings generated for each document validated as well as the time and date of each validation (and more).";

/// The public standards pages of the Links submenu.
struct PublicPage {
    // An ampersand in the caption marks the menu's access key. Both members point to string
    // literals, which live as long as the program, so menu actions can keep the address pointer
    // without copying the text.
    const char* caption;
    const char16_t* address;
};
// The order here is the order in the menu; buildHelpItems adds one item per entry, so a new page
// needs only a new line.
constexpr PublicPage kStandardsPages[] = {
    {"World Wide We&b Consortium", u"https://www.w3.org/"},
    {"Section 508 Accessibility", u"https://www.section508.gov/"},
    {"Web Content Accessibility Guidelines 1.0 (WCAG)", u"https://www.w3.org/TR/WCAG10/"},
    {"Web Content Accessibility Guidelines 2.0 (WCAG)", u"https://www.w3.org/TR/WCAG20/"},
};
// Kept apart from the pages above because these entries go into the Language Standards submenu.
constexpr PublicPage kLanguageStandardPages[] = {
    {"CSS", u"https://www.w3.org/Style/CSS/"},
    {"CSS1", u"https://www.w3.org/TR/CSS1/"},
    {"CSS2.1", u"https://www.w3.org/TR/CSS21/"},
    {"HTML 4.01", u"https://www.w3.org/TR/html401/"},
    {"HTML5", u"https://www.w3.org/TR/html5/"},
    {"XHTML 1.0", u"https://www.w3.org/TR/xhtml1/"},
    {"XHTML 1.1", u"https://www.w3.org/TR/xhtml11/"},
};

/// The engine's text for id of the configuration (empty when it gives none).
std::u16string engineText(std::int32_t configuration, std::int32_t id) {
    // A negative configuration handle is never passed to the engine. The answer is copied at once,
    // so callers can keep the text across later engine calls.
    const auto get = engineEntryPoints().ZOLGetStringW;
    const char16_t* text = get && configuration >= 0 ? get(configuration, id) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

/// The engine's log file (7008) of the editor's configuration; empty when it names none.
std::u16string logFilePath() { return engineText(heldConfigurationHandle(), ZOLENGINE_OPTION_LOG_FILE); }

/// Whether path names a regular file (not following a last symbolic link): a FIFO, a device or a folder is no
/// log to open or delete.
bool isRegularFile(const std::u16string& path) {
    // Because lstat looks at the link itself, a log path that ends in a symbolic link is refused
    // even if the link leads to a regular file. An empty path and a failed lstat also count as no
    // regular file.
    struct stat info {};
    return !path.empty() && ::lstat(utf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// ZOLHTMLConfiguration with operation on the editor's configuration; -1 when the engine is not bound.
std::int32_t configurationCommand(QWidget* owner, std::int32_t operation) {
    // The -1 for an unbound engine is made here, not by the engine; SettingsHTMLConfigReset1Click
    // relies on it to tell that nothing was done.
    const auto configure = engineEntryPoints().ZOLHTMLConfiguration;
    if (!configure) return -1;
    return configure(engineWindowHandle(owner), heldConfigurationHandle(), operation);
}

// Follows a configuration load or reset, so that the runtime state is worked out again from the
// settings now in force. It does nothing while there is no runtime state.
void findErrorsAndWarningsOnly() {
    if (prg && prg->runtimeState) prg->runtimeState->findErrorsAndWarningsOnlyConfig();
}

}  // namespace

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildHelpItems() {
    // Without the main menu bar nothing is built, not even the items for the other menus. The
    // View, Options and Drag and Drop menus must already exist when this runs: a missing one is
    // skipped and its items are not added later by this method.
    if (!ui->EditorMainMenuSPX) return;
    if (ui->ViewMenu) {
        // No key of its own: Alt+F6 validates all open documents, and a key on two commands runs neither.
        ui->ViewLog = addCommandItem(ui->ViewMenu, "&View Validation Log", {}, [this] { OptionsLoggingViewClick(); });
    }
    if (ui->OptionsMenu) {
        ui->OptionsHTMLConfigurationEditor = ui->OptionsMenu->addMenu(QStringLiteral("C&onfiguration Editor"));
        QMenu* config = ui->OptionsHTMLConfigurationEditor;
        // The lambda reads ui->TBXItem3 when the item is clicked, not when it is created. That is
        // why it can pass the action as sender although the pointer is assigned only after
        // addCommandItem returns.
        ui->TBXItem3 = addCommandItem(config, "&Edit Configuration...", QKeySequence(Qt::CTRL | Qt::Key_F5),
                                      [this] { OptionsHTMLConfigurationEditorClick(ui->TBXItem3); });
        config->addSeparator();
        ui->SettingsHTMLConfigLoad1 =
            addCommandItem(config, "&Load...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_L),
                           [this] { SettingsHTMLConfigLoad1Click(); });
        ui->SettingsHTMLConfigSave1 = addCommandItem(config, "&Save", {}, [this] { SettingsHTMLConfigSave1Click(); });
        ui->SettingsHTMLConfigSaveAs1 =
            addCommandItem(config, "Save &As...", {}, [this] { SettingsHTMLConfigSaveAs1Click(); });
        ui->SettingsHTMLConfigClean1 =
            addCommandItem(config, "&Clean", {}, [this] { SettingsHTMLConfigClean1Click(); });
        ui->SettingsHTMLConfigReset1 =
            addCommandItem(config, "&Reset", {}, [this] { SettingsHTMLConfigReset1Click(); });
        ui->SettingsHTMLConfigReset1->setStatusTip(QStringLiteral(
            "Reset the configuration - use only when creating your own configuration from scratch."));

        ui->OptionsLogging = ui->OptionsMenu->addMenu(QStringLiteral("&Logging"));
        ui->OptionsLoggingEnable = addCommandItem(ui->OptionsLogging, "&Enable Logging",
                                                  QKeySequence(Qt::ALT | Qt::Key_F5),
                                                  [this] { OptionsLoggingEnableClick(); });
        // The check mark only displays the engine's flag. Qt flips it on a click, but
        // OptionsLoggingPopup sets it from the engine before each display of the submenu.
        ui->OptionsLoggingEnable->setCheckable(true);
        ui->OptionsLoggingView =
            addCommandItem(ui->OptionsLogging, "&View Log", {}, [this] { OptionsLoggingViewClick(); });
        ui->OptionsLoggingDelete =
            addCommandItem(ui->OptionsLogging, "&Delete Log", {}, [this] { OptionsLoggingDeleteClick(); });
        connect(ui->OptionsLogging, &QMenu::aboutToShow, this, [this] { OptionsLoggingPopup(); });
    }
    if (ui->DragAndDropMenu) {
        QMenu* drop = ui->DragAndDropMenu;
        ui->DragDropViewDragDropWindow = addCommandItem(drop, "Vie&w Drag and Drop Window", {},
                                                        [this] { DragDropViewDragDropWindowClick(); });
        drop->addSeparator();
        ui->DragDropUseTool =
            addCommandItem(drop, "Use Selected &Tool on Dropped Files", {}, [this] { DragDropUseToolClick(); });
        ui->DragDropUseValidator = addCommandItem(drop, "Use &Validator on Dropped Files",
                                                  QKeySequence(Qt::CTRL | Qt::Key_F2),
                                                  [this] { DragDropUseValidatorClick(); });
        // Checkable only gives the items a mark; DragAndDropMenuPopup sets the marks from the
        // stored flags whenever the menu is about to open.
        for (QAction* item : {ui->DragDropViewDragDropWindow, ui->DragDropUseTool, ui->DragDropUseValidator})
            item->setCheckable(true);
        drop->addSeparator();
        ui->DragDropOptions = addCommandItem(drop, "&Drag and Drop Options...", {},
                                             [this] { DragDropOptionsClick(ui->DragDropOptions); });
        connect(drop, &QMenu::aboutToShow, this, [this] { DragAndDropMenuPopup(); });
    }

    // Appended to the menu bar, so its place depends on when this method runs in relation to the
    // code that adds the other menus.
    ui->HelpMenu = ui->EditorMainMenuSPX->addMenu(QStringLiteral("&Help"));
    QMenu* help = ui->HelpMenu;
    ui->HelpContents =
        addCommandItem(help, "&Help Contents", QKeySequence(Qt::CTRL | Qt::Key_F1), [this] { HelpContentsClick(); });
    ui->HelpGettingStarted = addCommandItem(help, "&Getting Started", {}, [this] { HelpGettingStartedClick(); });
    ui->ToolsHelp = addCommandItem(help, "&Help with Tools", {}, [this] { ToolsHelpClick(); });
    ui->HelpOnline = addCommandItem(help, "O&nline Help Contents", {}, [this] { HelpOnlineClick(); });
    ui->HelpPellucineItem = addCommandItem(help, "Zolvane &Online", {}, [this] { HelpPellucineItemClick(); });
    help->addSeparator();
    ui->Links = help->addMenu(QStringLiteral("&Links"));
    // Adds one item to the Links menu for a maker page. The action's lambda holds its own copy of
    // page, so it stays valid after this local helper is gone. The page travels as an int, and
    // openMakerPage casts it back.
    const auto maker = [this](const char* caption, MakerPage page) {
        return addCommandItem(ui->Links, caption, {}, [this, page] { openMakerPage(static_cast<int>(page)); });
    };
    maker("&Zolvane Home Page", MakerPage::Home);
    maker("&Support Page", MakerPage::Support);
    maker("Support &Forum", MakerPage::SupportForum);
    maker("&What's New?", MakerPage::WhatsNew);
    ui->Links->addSeparator();
    maker("&Recommended Resources", MakerPage::RecommendedResources);
    // The one maker item whose action is kept, so that other code can reach it through ui.
    ui->LinksReference = maker("HTML and CSS Reference", MakerPage::Reference);
    ui->Links->addSeparator();
    // The address pointer is copied into each lambda. It points to a literal, so it is still valid
    // whenever the item is clicked.
    for (const PublicPage& page : kStandardsPages)
        addCommandItem(ui->Links, page.caption, {}, [this, address = page.address] { openPublicPage(address); });
    QMenu* languageStandards = ui->Links->addMenu(QStringLiteral("&Language Standards"));
    for (const PublicPage& page : kLanguageStandardPages)
        addCommandItem(languageStandards, page.caption, {}, [this, address = page.address] { openPublicPage(address); });
    help->addSeparator();
    // Passes its own action as sender, as the toolbar's counterpart below does, so
    // StartUpdateCheck can tell which of the two was used.
    ui->HelpCheckVersion = addCommandItem(help, "Check for &Updates", {},
                                          [this] { HelpCheckVersionClick(ui->HelpCheckVersion); });
    ui->HelpStartupTips = addCommandItem(help, "Startup &Tips", {}, [this] { HelpStartupTipsClick(); });
    ui->CopyProgramInfoToClipboard = addCommandItem(help, "Copy Program Info to Clipboard", {},
                                                    [this] { CopyProgramInfoToClipboardClick(); });
    ui->CopyProgramInfoToClipboard->setStatusTip(QStringLiteral(
        "Copy program version information and more to clipboard (for sending to Brackenfold)."));
    help->addSeparator();
    ui->HelpAboutZOL = addCommandItem(help, "&About Zolvane", {}, [this] { HelpAboutZOLClick(ui->HelpAboutZOL); });

    // The main toolbar's Help button, with the help contents and the update check in its drop-down.
    ui->HelpContentsBtn = addCommandItem(ui->MainToolbarSPX, "Help", {}, [this] { HelpContentsClick(); });
    // The form is the parent and so deletes the menu; the button's action only refers to it.
    auto* helpButtonMenu = new QMenu(this);
    ui->TBItem2 = addCommandItem(helpButtonMenu, "&Help Contents", {}, [this] { HelpContentsClick(); });
    ui->HelpContentsBtnCheckForNewVersion =
        addCommandItem(helpButtonMenu, "Check for &Updates", {},
                       [this] { HelpCheckVersionClick(ui->HelpContentsBtnCheckForNewVersion); });
    // Set after both items are in place. The button keeps its own click, which opens the help
    // contents, and the drop-down adds the same command and the update check.
    ui->HelpContentsBtn->setMenu(helpButtonMenu);
}

// ---- help topics, pages and the about box --------------------------------------------------------------------------

void TZOLQEForm::HelpContentsClick() { HelpGettingStartedClick(); }

// HelpContentsClick leads here too, so both menu items and the toolbar button open the same topic.
// The engine displays the topic; while its entry point is not bound the click does nothing.
void TZOLQEForm::HelpGettingStartedClick() {
    if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
        help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, kGettingStartedTopic, 0);
}

// Works as HelpGettingStartedClick does, with the topic about the tools.
void TZOLQEForm::ToolsHelpClick() {
    if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
        help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, kToolsTopic, 0);
}

void TZOLQEForm::HelpOnlineClick() { openMakerPage(static_cast<int>(MakerPage::OnlineHelp)); }

void TZOLQEForm::HelpPellucineItemClick() { openMakerPage(static_cast<int>(MakerPage::OnlineEdition)); }

void TZOLQEForm::HelpCheckVersionClick(QObject* sender) { StartUpdateCheck(sender, 0); }

// The box belongs to the window that getHelpOwnerWindow gives for the sender, which need not be
// this form.
void TZOLQEForm::HelpAboutZOLClick(QObject* sender) {
    const auto display = engineEntryPoints().ZOLDisplayMessage;
    if (!display) return;
    const std::int32_t answer =
        display(engineWindowHandle(getHelpOwnerWindow(sender, 1)), ZOLENGINE_ABOUT_BOX, /*offerUpdateCheck=*/1);
    // The box was opened with the update check on offer, and the answer 1 means that the user took
    // it. The check starts only after the box has closed, with the same sender.
    if (answer == 1) HelpCheckVersionClick(sender);
}

// Expects page to be the value of a MakerPage. True means that an address was available and handed
// to openWebAddress, not that the page was loaded; false means that the status bar already shows
// the reason.
bool TZOLQEForm::openMakerPage(int page) {
    const std::u16string address = makerAddress(static_cast<MakerPage>(page));
    if (address.empty()) {
        showStatusMessage(kNoMakerHostText, kStatusNotice);
        return false;
    }
    openWebAddress(address);
    return true;
}

// A null address is turned into an empty text, because openWebAddress is given a string and not a
// pointer.
void TZOLQEForm::openPublicPage(const char16_t* address) { openWebAddress(address ? address : u""); }

void TZOLQEForm::openDynamicHelpPage() {
    // The setting doesn't decide whether a page opens; that depends on the remembered word. It
    // only chooses the message when there is no word: move the cursor if dynamic help is on, or
    // switch it on if it is off.
    const bool dynamicHelpOn =
        prg && prg->interfaceSettings && (prg->interfaceSettings->Flags5 & interfaceclass::kFlags5DynamicHelp);
    // A negative kind or an empty word means that there is no topic to look up. Past this check
    // both are fit to be passed to openHelpTopic.
    if (DynamicHelp.HelpWordKind < 0 || DynamicHelp.HelpWord.isEmpty()) {
        if (dynamicHelpOn)
            showStatusMessage(u"Move cursor near a recognized tag or CSS property before using dynamic help.",
                              kStatusError | kStatusBeep);
        else
            showStatusMessage(u"Dyanmic Help is not on. Choose 'View->Menus->Dynamic Help' to turn it on.",
                              kStatusNotice | kStatusBeep);
        return;
    }
    // Checked before the "please wait" message, so that the status bar doesn't announce a page
    // that can't be opened.
    if (makerHost().empty()) {
        showStatusMessage(kNoMakerHostText, kStatusNotice);
        return;
    }
    showStatusMessage(u"Opening dynamic help web page, please wait...", kStatusResult);
    // The opening message is shown first and stays on success; a failure replaces it with the
    // error.
    if (!openHelpTopic(DynamicHelp.HelpWordKind, DynamicHelp.HelpWord.c_str()))
        showStatusMessage(u"A problem occurred opening the help page.", kStatusError);
}

void TZOLQEForm::openAskQuestionPage() {
    // The support form also needs the maker's host, so without one the method ends before
    // announcing anything.
    if (makerHost().empty()) {
        showStatusMessage(kNoMakerHostText, kStatusNotice);
        return;
    }
    showStatusMessage(u"Opening web page to ask a question, please wait...", kStatusResult);
    openSupportForm();
}

// ---- logging ------------------------------------------------------------------------------------------------------

void TZOLQEForm::OptionsLoggingEnableClick() {
    // Switches the flag in the engine's configuration and not in the form. Both entry points are
    // needed, since the new value is the opposite of the one read.
    const EngineEntryPoints& engine = engineEntryPoints();
    if (!engine.ZOLGetFlag || !engine.ZOLSetFlag) return;
    const std::int32_t configuration = heldConfigurationHandle();
    // The current value comes from the engine, not from the item's check mark, which Qt has
    // already flipped by the time of the click. If the engine answers 1, on is true and 0 is
    // written; if it answers 0, 1 is written.
    const bool on = engine.ZOLGetFlag(configuration, ZOLENGINE_OPTION_LOG_OPTIONS, ZOLENGINE_LOG_CHECKS) != 0;
    engine.ZOLSetFlag(configuration, ZOLENGINE_OPTION_LOG_OPTIONS, ZOLENGINE_LOG_CHECKS, on ? 0 : 1);
    // Run after the flag is written, so that the refresh sees the new state.
    updateToolbarButtons();
}

void TZOLQEForm::OptionsLoggingPopup() {
    // The menu can still be asked to open while the program shuts down, when the engine and the
    // settings should no longer be read.
    if (programClosing() || !ui->OptionsLoggingEnable) return;
    const auto getFlag = engineEntryPoints().ZOLGetFlag;
    // Read again at each opening, because the same flag can also be changed on the Logging page of
    // the engine's options. Without the entry point the item shows unchecked.
    ui->OptionsLoggingEnable->setChecked(
        getFlag && getFlag(heldConfigurationHandle(), ZOLENGINE_OPTION_LOG_OPTIONS, ZOLENGINE_LOG_CHECKS) != 0);
}

// Serves both the View menu's item and the one in the Logging submenu. The order is the tip, then
// the two checks of the path, then the new tab; a failed check ends it with no tab opened.
void TZOLQEForm::OptionsLoggingViewClick() {
    if (!startupFinished()) return;
    // The tip is passed TipFlags together with its own bit, kTipLogging, so its state is kept with
    // the interface settings and apart from other tips.
    if (prg && prg->interfaceSettings)
        showTip(nullptr, kLoggingTip, &prg->interfaceSettings->TipFlags, interfaceclass::kTipLogging, 0);
    const std::u16string path = logFilePath();
    // Goes first, so that a log that doesn't exist is dealt with here and the message below is
    // left for something that exists but is no regular file.
    if (!checkLogFileExists(path.c_str())) return;
    // Only a regular file opens: reading a FIFO or a device would wait without end.
    if (!isRegularFile(path)) {
        showStatusMessage(u"The log file is not a regular file and was not opened.", kStatusError | kStatusBeep);
        return;
    }
    // ".log" is no document type the editor knows: the log opens as text without asking.
    AddNewFileTabParmClass request(path.c_str(), AddNewFileTabParmClass::kSkipTypeChecks);
    request.codePage = -1;
    // Sets the type that the skipped checks would otherwise have had to find.
    request.fileType = kFileTypeTextFile;
    AddNewFileTab(request);
}

// Runs in a fixed order: the path is read and checked, the user confirms, an open tab of the log
// is closed, and only then is the file removed. Leaving at any earlier step keeps the file.
void TZOLQEForm::OptionsLoggingDeleteClick() {
    const std::u16string path = logFilePath();
    if (!checkLogFileExists(path.c_str())) return;
    // Only an explicit Yes goes on; No and a closed dialog both leave the log alone.
    if (showTaskDialog(this, u"Are you sure you want to delete the log file?", u"Zolvane: Delete Log File?",
                       kMbButtonsYesNo | kMbIconQuestion, u"Delete log file?", nullptr) != kIdYes)
        return;
    // Filled in by findOpenDocument with the tab strip that holds the document, which CloseFileTab
    // needs along with the document itself.
    TabControl* strip = nullptr;
    // The log may be open in a tab. It is closed before the deletion, after a second question, so
    // that no tab is left showing a file that is gone.
    if (fileinfoclass* open = findOpenDocument(path.c_str(), &strip)) {
        if (showTaskDialog(this, u"The log file is currently open in the editor. Deleting the log file will close it.",
                           u"Zolvane: Log File Will Close", kMbButtonsOkCancel | kMbIconQuestion,
                           u"The log file will close when deleted.", nullptr) != kIdOk)
            return;
        // Closes without saving, since writing the log back just before deleting it would serve no
        // purpose. Any answer but 0 means that the tab did not close, and the deletion stops
        // there. After a successful close the document pointer must not be used again.
        if (CloseFileTab(strip, open, kCloseTabOfferCancel | kCloseTabNoSave) != 0) return;
    }
    // Only the file the engine names now, and only a regular file there: the path may not have changed while
    // the questions were open, and a folder, FIFO or device at that place is never removed.
    const bool same = logFilePath() == path;
    // The order of the tests matters: unlink comes last and runs only if the path is unchanged and
    // names a regular file. If the log changed from a.log to b.log during the questions, neither
    // file is removed. All three failures lead to the same message, and a tab closed above stays
    // closed.
    if (!same || !isRegularFile(path) || ::unlink(utf16ToUtf8(path).c_str()) != 0) {
        showMessageDialog(nullptr,
                          u"An error occurred while attempting to delete the log file. The log file could not be "
                          u"deleted.",
                          u"Zolvane: Error Deleting Log File", kMessageError, u"Can't delete log file.", nullptr);
    }
}

// ---- the engine's configuration -----------------------------------------------------------------------------------

void TZOLQEForm::SettingsHTMLConfigLoad1Click() {
    // The answer is not looked at, so the refresh below also runs when the load was cancelled or
    // no engine is bound.
    configurationCommand(this, ZOLENGINE_OPERATION_LOAD_FILE);
    findErrorsAndWarningsOnly();
}

// The configuration lives in the engine. This command and the two after it pass only the window,
// the handle and an operation, and leave the rest to the engine.
void TZOLQEForm::SettingsHTMLConfigSave1Click() { configurationCommand(this, ZOLENGINE_OPERATION_SAVE); }

void TZOLQEForm::SettingsHTMLConfigSaveAs1Click() { configurationCommand(this, ZOLENGINE_OPERATION_SAVE_AS); }

void TZOLQEForm::SettingsHTMLConfigClean1Click() { configurationCommand(this, ZOLENGINE_OPERATION_CLEAN); }

void TZOLQEForm::SettingsHTMLConfigReset1Click() {
    if (!startupFinished()) return;
    // The answer is kept because three cases matter: 0 for a cancelled reset, -1 for an unbound
    // engine, and anything else for a reset that was carried out. Only the last refreshes the
    // runtime state.
    const std::int32_t done = configurationCommand(this, ZOLENGINE_OPERATION_RESET);
    // Any answer but 0 means it was carried out, as the engine states it; -1 (no engine) did nothing.
    if (done != 0 && done != -1) {
        findErrorsAndWarningsOnly();
        showStatusMessage(u"The configuration has been reset.", kStatusResult);
        return;
    }
    showStatusMessage(u"The configuration reset has been canceled.", kStatusResult);
}

// ---- drag and drop ------------------------------------------------------------------------------------------------

void TZOLQEForm::DragDropViewDragDropWindowClick() {
    if (!prg || !prg->interfaceSettings) return;
    // The exclusive or flips this one bit and leaves the other flags alone. showDragDropWindow
    // takes no argument, so the flag has to be changed before the call.
    prg->interfaceSettings->Flags40 ^= interfaceclass::kFlags40DragDropWindow;
    showDragDropWindow();
}

void TZOLQEForm::HideDragDropWindowClick() {
    if (!prg || !prg->interfaceSettings) return;
    // Clears the bit instead of flipping it, so that hiding a window that is already hidden
    // doesn't bring it back.
    prg->interfaceSettings->Flags40 &= ~interfaceclass::kFlags40DragDropWindow;
    showDragDropWindow();
}

void TZOLQEForm::DragDropUseToolClick() {
    if (!prg || !prg->editorConfig) return;
    // The tool and validator choices are separate bits and neither method clears the other's, so
    // both can be on at once. The flag is changed first, so that the toolbar refresh sees the new
    // choice.
    prg->editorConfig->Flags40 ^= prgconfigclass::kFlags40DropUsesTool;
    updateToolbarButtons();
}

void TZOLQEForm::DragDropUseValidatorClick() {
    if (!prg || !prg->editorConfig) return;
    // Flips the validator's bit alone; the menu mark follows at the next opening and the toolbar
    // at once.
    prg->editorConfig->Flags40 ^= prgconfigclass::kFlags40DropValidates;
    updateToolbarButtons();
}

void TZOLQEForm::DragDropOptionsClick(QObject* sender) {
    if (startupFinished()) showDragDropToolDialog(sender, 0);
}

void TZOLQEForm::DragAndDropMenuPopup() {
    if (programClosing()) return;
    // The two words share the name Flags40 but belong to different objects: what to do with
    // dropped files is in the editor's configuration, and the window's visibility is in the
    // interface settings. Missing settings count as 0, so their items show unchecked.
    const std::uint32_t options = prg->editorConfig ? prg->editorConfig->Flags40 : 0;
    const std::uint32_t view = prg->interfaceSettings ? prg->interfaceSettings->Flags40 : 0;
    // The marks are set from the stored flags and not from earlier clicks, so changes made
    // elsewhere show up too, such as HideDragDropWindowClick hiding the window.
    if (ui->DragDropUseValidator) ui->DragDropUseValidator->setChecked(options & prgconfigclass::kFlags40DropValidates);
    if (ui->DragDropUseTool) ui->DragDropUseTool->setChecked(options & prgconfigclass::kFlags40DropUsesTool);
    if (ui->DragDropViewDragDropWindow)
        ui->DragDropViewDragDropWindow->setChecked(view & interfaceclass::kFlags40DragDropWindow);
}

// ---- program information ------------------------------------------------------------------------------------------

std::u16string TZOLQEForm::programInformation() {
    // Collects everything into one record and leaves the wording to programInformationText. Parts
    // that can't be had, because no engine is bound or there is no runtime state, keep the
    // record's initial values.
    ProgramInfoRecord record;
    record.platformName = GlobalConfigClass::getPlatformName();
    if (const auto version = engineEntryPoints().ZOLGetString3W) {
        const char16_t* text = version(ZOLENGINE_VERSION_TEXT);
        if (text) record.engineVersion = text;
    }
    record.configurationName = engineText(heldConfigurationHandle(), ZOLENGINE_OPTION_CONFIGURATION_NAME);
    // Taken once for both the date and the time, so that the two can't fall on either side of
    // midnight.
    const SystemTime now = currentLocalTime();
    // A shared buffer for the two calls below. Each result is turned into a string of its own
    // before the buffer is used again.
    StrStoreW text;
    record.date = getDateString(text, nullptr, now).toU16String();
    record.time = getTimeString(text, nullptr, now).toU16String();
    // This field carries the program's own release text followed by the version of the Qt library
    // in use at run time, which can differ from the one it was built with.
    record.taskDialogVersion = std::u16string(zolversion::kReleaseText) + u" (Qt " + fromQString(qVersion()) + u")";
    if (AddictSpell) record.spellCheckerVersion = SpellChecker::libraryVersion();
    // A reader that has been set replaces the standard one completely. It runs in the middle of
    // the collection, so the values assigned further down, such as the folders and the screen
    // resolution, override whatever a reader puts in those fields.
    if (SystemInformationReader) SystemInformationReader(record);
    else readSystemInformation(record);
    record.pixelsPerInch = getScreenDpi();
    record.appDataFolder = userDataFolder();
    record.installFolder = programFolder();
    // A missing prg and a missing runtime state are handled alike: the whole block is skipped, and
    // the message window's name stays unset too.
    if (const volatileclass* state = prg ? prg->runtimeState : nullptr) {
        record.docFolder = state->documentationFolder.toU16String();
        record.tempFolder = state->tempFolder.toU16String();
        record.browserSourceFile = state->browserSourcePath.toU16String();
        // The default caption goes in first and gives way only if the state holds a caption of its
        // own.
        record.messageWindowName = TZOLEditorMessageWindow::kDefaultCaption;
        if (state->messageWindowCaption) record.messageWindowName = state->messageWindowCaption->toU16String();
    }
    // This flag guards the next line: pendingUpdate is reached only after hasValidUpdate has said
    // yes, and prg and updateCheck have been found non-null on the way.
    record.updateReady = prg && prg->updateCheck && prg->updateCheck->hasValidUpdate();
    if (record.updateReady) record.updateFileName = prg->updateCheck->pendingUpdate->localFile.toU16String();
    return programInformationText(record);
}

void TZOLQEForm::CopyProgramInfoToClipboardClick() {
    // Built completely before the clipboard is touched, so the old clipboard content is replaced
    // in one step by the finished text.
    const std::u16string text = programInformation();
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(toQString(text));
    showMessageDialog(nullptr,
                      u"Program information that may be helpful with troubleshooting has been copied to the Windows "
                      u"clipboard.\n\nYou can now paste this information into emails or messages that you send to "
                      u"Brackenfold LLC.",
                      u"Zolvane: Information Copied", kMessageInformation, u"Program information has been copied.",
                      nullptr);
}
