// tzolqeform_engineoptions.cpp - the Options menu's engine option toggles, offline and beginner mode, the
// engine's configuration files and operations, and Pretty Print/Fix with its profile menus.
//
// Every engine option lives in the editor's engine configuration, so the menus read it when they open and write
// it when clicked: a change made in the engine's own options window meanwhile is what the next popup shows.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "batch/tbatchwizardform.h"
#include "core/exception.h"
#include "document/addnewfiletabparmclass.h"
#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/qtstrings.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "support/stringarraystorew.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <string>

namespace {

/// One engine option toggle of the "&Validator Engine Options" submenu.
struct EngineToggleItem {
    // A pointer to member, not to an action, so the table can be constant and exist before any
    // form does. buildEngineOptionItems stores the made action through it, and the popup finds it
    // again the same way.
    QAction* TZOLQEFormUi::*item;
    const char* caption;
    // The option id and bit mask, handed to the engine together as the second and third arguments
    // of ZOLGetFlag and ZOLSetFlag.
    TZOLQEForm::EngineToggle flag;
};

// Row order is menu order. A new row gets its item, its click handler and its check mark at popup
// from the loops over this table, but the array size must grow with it and the form's ui needs a
// matching QAction member.
constexpr std::array<EngineToggleItem, 8> kEngineToggles{{
    {&TZOLQEFormUi::OptionsEnableAccessibilityChecking, "Enable &Accessibility Checking",
     {ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS, ZOLENGINE_ACCESSIBILITY_ON}},
    {&TZOLQEFormUi::OptionsEnableCSSChecking, "Enable &CSS Syntax Checking",
     {ZOLENGINE_OPTION_CSS_CHECKING, ZOLENGINE_CHECKER_ON}},
    {&TZOLQEFormUi::OptionsEnableHTMLTidy, "Enable &HTML Tidy Messages",
     {ZOLENGINE_OPTION_HTML_CHECKER_MESSAGES, ZOLENGINE_CHECKER_ON}},
    {&TZOLQEFormUi::OptionsEnableJavaScript, "Enable Ja&vaScript Lint Messages",
     {ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS, ZOLENGINE_JAVASCRIPT_LINT_ON}},
    {&TZOLQEFormUi::OptionsEnableJSHint, "Enable JSHint Messages",
     {ZOLENGINE_OPTION_JSHINT_MESSAGES, ZOLENGINE_CHECKER_ON}},
    {&TZOLQEFormUi::OptionsEnableJSLint, "Enable &JSLint Messages",
     {ZOLENGINE_OPTION_JSLINT_MESSAGES, ZOLENGINE_CHECKER_ON}},
    {&TZOLQEFormUi::OptionsEnableNsgmls, "Enable &Nsgmls Messages",
     {ZOLENGINE_OPTION_NSGMLS_MESSAGES, ZOLENGINE_CHECKER_ON}},
    {&TZOLQEFormUi::OptionsEnablePHP, "Enable &PHP Syntax Messages",
     {ZOLENGINE_OPTION_PHP_MESSAGES, ZOLENGINE_CHECKER_ON}},
}};

// The quoted path repeats the captions made in buildEngineOptionItems, so a renamed menu item
// needs the same change here.
constexpr const char16_t* kMessageIdTip =
    u"If changes are made to the message ID configuration file then be sure to save the file and then reload it by "
    u"choosing 'Options->Validator Engine Options->Edit Configuration Files->Reload Message ID Config'.";
constexpr const char16_t* kProfileHintPrefix = u"Profile hint: ";

/// The editor's engine configuration, loaded on first use; -1 without an engine or when it cannot be loaded.
std::int32_t engineConfiguration() {
    // A negative handle means "not loaded", so while a load keeps failing the next caller tries
    // again. A result of 0 or more also proves that prg and its runtimeState exist; callers below
    // rely on that.
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state) return -1;
    if (state->configurationHandle < 0 && state->engineLibrary) {
        try {
            state->loadDLLConfig();
        } catch (const Exception&) {
            // The failure becomes the same -1 as a missing engine, so menu handlers need one test
            // and a popup never fails because of a bad configuration.
            return -1;
        }
    }
    return state->configurationHandle;
}

// False stands for a clear bit, but also for no configuration or no ZOLGetFlag entry point. A menu
// opened without an engine therefore shows its toggles unchecked.
bool engineFlag(std::int32_t configuration, TZOLQEForm::EngineToggle toggle) {
    const auto get = engineEntryPoints().ZOLGetFlag;
    return configuration >= 0 && get && get(configuration, toggle.id, toggle.mask) != 0;
}

/// A name from the engine as a menu caption: an "&" stays an "&", never an access key.
QString captionOf(const StrStoreW& name) {
    QString caption = toQString(name.c_str());
    // For example, a profile called "R&D" becomes "R&&D", which Qt draws as "R&D"; left single,
    // the D would be underlined as an access key.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

/// The radio group of a profile menu's items, made with the menu's first; no item is checked while the engine's
/// current profile is none of them.
QActionGroup* profileGroup(QMenu& menu) {
    // The group is the menu's own child and is found by type, so it survives a rebuild of the
    // items. The two profile menus need separate groups: both mark the current profile, and one
    // shared exclusive group would allow a single mark between them.
    auto* group = menu.findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(&menu);
        // This policy also lets a click on the checked item clear its mark. selectTidyProfile does
        // not look at the mark and sets the same profile again, and the next popup restores the
        // check.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    }
    return group;
}

}  // namespace

/// Keeps the Message Window open while beginner mode refuses its close.
class MessageWindowCloseGuard : public QObject {
public:
    // Holds the form by reference, so it must not outlive it; buildEngineOptionItems passes the
    // form as the QObject parent as well, which ties the two lifetimes together.
    MessageWindowCloseGuard(TZOLQEForm& form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The event type is tested first because canCloseMessageWindow shows a notice and beeps
        // when it refuses; asking it for other events would do that on every refused call.
        if (event->type() == QEvent::Close && !form_.canCloseMessageWindow()) {
            // A close event starts out accepted. Returning true merely stops delivery, and Qt
            // would still hide the panel if the event were not marked ignored too.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TZOLQEForm& form_;
};

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildEngineOptionItems() {
    // Without an Options menu none of these items is made, which is why the popup and click
    // handlers test the ui pointers before using them. The Pretty Print items and the close guard
    // below do not depend on it.
    if (QMenu* options = ui->OptionsMenu) {
        options->addSeparator();
        if (!ui->OptionsValidatorEngineOptions)
            ui->OptionsValidatorEngineOptions = options->addMenu(QStringLiteral("&Validator Engine Options"));
        QMenu* engine = ui->OptionsValidatorEngineOptions;
        for (const EngineToggleItem& entry : kEngineToggles) {
            const EngineToggle flag = entry.flag;
            QAction* TZOLQEFormUi::*member = entry.item;
            // The lambda captures the member pointer because the action does not exist yet; the
            // slot is filled after addCommandItem returns, and the click reads it from there.
            QAction* item = addCommandItem(engine, entry.caption, {}, [this, member, flag] {
                engineToggleClick(ui.get()->*member, flag);
            });
            item->setCheckable(true);
            ui.get()->*member = item;
        }
        // The connection belongs to the submenu itself, so the marks are refreshed whether it
        // opens from the Options menu or from the Validate menu.
        connect(engine, &QMenu::aboutToShow, this, [this] { OptionsValidatorEngineOptionsPopup(); });
        // The Validate menu shows the same submenu.
        if (ui->ValidateBigBtn) validateMenu()->addMenu(engine);
        engine->addSeparator();
        QMenu* files = engine->addMenu(QStringLiteral("Edit Configuration &Files"));
        ui->OptionsValidatorEngineOptionsEditConfigFiles = files;
        ui->OptionsValidatorEngineOptionsEditLinkCheckerConfig = addCommandItem(files, "&Link Checker", {}, [this] {
            editEngineConfigurationFile(ZOLENGINE_OPTION_LINK_CHECKER_CONFIG_FILE);
        });
        ui->OptionsValidatorEngineOptionsEditHTMLTidyProfiles =
            addCommandItem(files, "&HTML Tidy Profiles", {},
                           [this] { editEngineConfigurationFile(ZOLENGINE_OPTION_TIDY_PROFILES_FILE); });
        ui->OptionsValidatorEngineOptionsEditMessageIDConfig = addCommandItem(files, "&Message ID", {}, [this] {
            editEngineConfigurationFile(ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE);
        });
        files->addSeparator();
        ui->OptionsValidatorEngineOptionsReloadMessageIDConfig = addCommandItem(
            files, "&Reload Message ID Config", {},
            [this] { runEngineConfigurationOperation(ZOLENGINE_OPERATION_RELOAD_MESSAGE_IDS); });
        ui->OptionsHTMLConfigExportPrograms = addCommandItem(engine, "Export programs to file", {}, [this] {
            runEngineConfigurationOperation(ZOLENGINE_OPERATION_EXPORT_PROGRAM_FLAGS);
        });
        ui->OptionsHTMLConfigImportPrograms = addCommandItem(engine, "Import programs from file", {}, [this] {
            runEngineConfigurationOperation(ZOLENGINE_OPERATION_IMPORT_PROGRAM_FLAGS);
        });

        // Offline Mode flips the engine's flag itself; the popup checks it from the engine.
        ui->OptionsOfflineMode = addCommandItem(options, "O&ffline Mode", {}, [this] { OptionsOfflineModeClick(); });
        ui->OptionsOfflineMode->setCheckable(true);
        ui->OptionsBeginnerMode = addCommandItem(options, "&Beginner Mode", {}, [this] { OptionsBeginnerModeClick(); });
        ui->OptionsBeginnerMode->setCheckable(true);
        // This action already exists with its handler. removeAction takes it out of the View menu
        // without deleting it, so the same object moves to the Options menu.
        if (ui->OptionsSyntaxHighlighting) {
            if (ui->ViewMenu) ui->ViewMenu->removeAction(ui->OptionsSyntaxHighlighting);
            options->addAction(ui->OptionsSyntaxHighlighting);
        }
        ui->OptionsWordWrap = addCommandItem(options, "&Word Wrap", {}, [this] { OptionsWordWrapClick(); });
        ui->OptionsWordWrap->setCheckable(true);
        connect(options, &QMenu::aboutToShow, this, [this] { OptionsPopup(); });
    }
    buildTidyItems();
    if (ui->MessagePanelSPX) ui->MessagePanelSPX->installEventFilter(new MessageWindowCloseGuard(*this, this));
}

// The items are made with or without a Tools menu, so addCommandItem must return a usable action
// even when it is handed no menu: the results are used below without a test.
void TZOLQEForm::buildTidyItems() {
    QMenu* tools = ui->ToolsMenu;
    if (tools) tools->addSeparator();
    ui->ToolsTidy = addCommandItem(tools, "Pretty Print/Fix Dialog...", {}, [this] { ToolsTidyClick(true); });
    ui->ToolsTidy->setStatusTip(QStringLiteral("Pretty print and fix the current document with HTML Tidy."));
    ui->ToolsTidyNoDialog = addCommandItem(tools, "Pretty Print/Fix", {}, [this] { ToolsTidyClick(false); });
    ui->ToolsTidyNoDialog->setStatusTip(
        QStringLiteral("Pretty print and fix the current document with HTML Tidy, using the current profile."));
    // Owned by the form rather than by the Tools menu, so it exists even when there is no such
    // menu. ToolsTidyProfilesSubmenuPopup fills this menu and the toolbar's drop-down together and
    // does nothing if either is missing.
    ui->ToolsTidyProfilesSubmenu = new QMenu(QStringLiteral("Select Current Profile"), this);
    if (tools) tools->addMenu(ui->ToolsTidyProfilesSubmenu);
    connect(ui->ToolsTidyProfilesSubmenu, &QMenu::aboutToShow, this, [this] { ToolsTidyProfilesSubmenuPopup(); });

    // The toolbar button runs the dialog; its drop-down lists the profiles above the two commands and the help.
    ui->TidyBtn = addCommandItem(ui->MainToolbarSPX, "Pretty Print and Fix", {}, [this] { ToolsTidyClick(true); });
    ui->TidyBtnMenu = new QMenu(this);
    ui->TidyBtn->setMenu(ui->TidyBtnMenu);
    // The toolbar makes the button when the action is added, so it can be looked up only now.
    // MenuButtonPopup splits it: the main part runs the dialog, the arrow opens the menu.
    if (ui->MainToolbarSPX)
        if (auto* button = qobject_cast<QToolButton*>(ui->MainToolbarSPX->widgetForAction(ui->TidyBtn)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    // The fixed boundary of the drop-down. What stands above it is deleted and made anew when the
    // profile list changes; what is added below it stays for the life of the menu.
    ui->TidyToolbarSeparator = ui->TidyBtnMenu->addSeparator();
    ui->TidyWithDialogBtn =
        addCommandItem(ui->TidyBtnMenu, "Pretty Print/Fix Dialog...", {}, [this] { ToolsTidyClick(true); });
    ui->TidyNoDialogBtn = addCommandItem(ui->TidyBtnMenu, "Pretty Print/Fix", {}, [this] { ToolsTidyClick(false); });
    ui->TidyBtnMenu->addSeparator();
    ui->TidyHelpBtn = addCommandItem(ui->TidyBtnMenu, "Help", {}, [this] { TidyHelpBtnClick(); });
    connect(ui->TidyBtnMenu, &QMenu::aboutToShow, this, [this] { ToolsTidyProfilesSubmenuPopup(); });
    // The Tools menu's Pretty Print items want a document with text that may change.
    if (tools)
        connect(tools, &QMenu::aboutToShow, this, [this] {
            // Worked out at each opening, since the active view changes. No view or no document
            // gives null, which disables both items before the read-only and blank tests are
            // reached.
            const EditDocument* document = ui->ActiveEditView ? ui->ActiveEditView->editDocument() : nullptr;
            const bool usable = document && !document->isReadOnly() && !isDocumentBlankCached(document);
            enable(ui->ToolsTidy, usable);
            enable(ui->ToolsTidyNoDialog, usable);
        });
}

// ---- the Options menu -----------------------------------------------------------------------------------------------

void TZOLQEForm::OptionsPopup() {
    // Runs before the menu shows and again after an offline click, so it must only copy state into
    // the marks and change no setting.
    if (Destroying) return;
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (settings) {
        if (ui->OptionsBeginnerMode)
            ui->OptionsBeginnerMode->setChecked(settings->Flags3 & interfaceclass::kFlags3BeginnerMode);
        if (ui->OptionsLiveSpell)
            ui->OptionsLiveSpell->setChecked(settings->Flags3 & interfaceclass::kFlags3LiveSpelling);
        if (ui->OptionsWordWrap) ui->OptionsWordWrap->setChecked(settings->Flags40 & interfaceclass::kFlags40WordWrap);
    }
    // Syntax highlighting is kept in editorConfig, while word wrap above comes from
    // interfaceSettings. Both fields are called Flags40, but they are separate words with their
    // own masks.
    if (ui->OptionsSyntaxHighlighting && prg && prg->editorConfig)
        ui->OptionsSyntaxHighlighting->setChecked(prg->editorConfig->Flags40 &
                                                  prgconfigclass::kFlags40SyntaxHighlighting);
    const bool offline =
        engineFlag(engineConfiguration(), {ZOLENGINE_OPTION_NETWORK_OPTIONS, ZOLENGINE_NETWORK_OFFLINE});
    if (ui->OptionsOfflineMode) ui->OptionsOfflineMode->setChecked(offline);
    // The batch wizard has its own Offline Mode item, kept in step here because both stand for the
    // one engine flag.
    if (BatchWizardForm)
        if (QAction* item = BatchWizardForm->command("OptionsOfflineMode")) item->setChecked(offline);
}

// The configuration is fetched once for the whole table, so a first use loads it before any flag
// is read.
void TZOLQEForm::OptionsValidatorEngineOptionsPopup() {
    const std::int32_t configuration = engineConfiguration();
    for (const EngineToggleItem& entry : kEngineToggles)
        if (QAction* item = ui.get()->*entry.item) item->setChecked(engineFlag(configuration, entry.flag));
}

// Qt has already flipped the checkable item when the click arrives, so its mark is the wanted
// state. If the engine cannot be reached nothing is written, and the next popup puts the old mark
// back.
void TZOLQEForm::engineToggleClick(QAction* item, EngineToggle toggle) {
    const std::int32_t configuration = engineConfiguration();
    const auto set = engineEntryPoints().ZOLSetFlag;
    if (configuration < 0 || !set) return;
    set(configuration, toggle.id, toggle.mask, item->isChecked() ? 1 : 0);
}

void TZOLQEForm::OptionsOfflineModeClick() {
    if (Destroying) return;
    const std::int32_t configuration = engineConfiguration();
    const auto set = engineEntryPoints().ZOLSetFlag;
    if (configuration >= 0 && set) {
        const EngineToggle offline{ZOLENGINE_OPTION_NETWORK_OPTIONS, ZOLENGINE_NETWORK_OFFLINE};
        // Read before the write, because it decides both the new value and the link check. If the
        // engine is offline, the flag goes from 1 to 0 and links may be checked; if it is online,
        // the flag goes from 0 to 1 and no check starts.
        const bool wasOffline = engineFlag(configuration, offline);
        set(configuration, offline.id, offline.mask, wasOffline ? 0 : 1);
        // Links are checked on the way back online, when the network can be used again, and then
        // only if automatic link checking is switched on.
        const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
        if (wasOffline && settings && (settings->Flags2V45 & interfaceclass::kFlags2V45AutoLinkCheck))
            checkLinks(nullptr, kCheckLinksStayOnTab | kCheckLinksAutomatic | kCheckLinksEvenIfOutdated);
    }
    // The item shows the engine's state, not the click's.
    OptionsPopup();
}

void TZOLQEForm::OptionsBeginnerModeClick() {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (Destroying || !settings) return;
    // Flips the bit first, so the test below sees the new mode. Turning the mode off leaves the
    // Message Window as it is.
    settings->Flags3 ^= interfaceclass::kFlags3BeginnerMode;
    if ((settings->Flags3 & interfaceclass::kFlags3BeginnerMode) &&
        !(settings->Flags3 & interfaceclass::kFlags3MessageWindow)) {
        showStatusMessage(u"Showing the Message Window because beginner mode is being turned on.", kStatusResult);
        // The setting and the panel change together. Beginner mode refuses to close a visible
        // Message Window, so the window has to be open when the mode starts.
        settings->Flags3 |= interfaceclass::kFlags3MessageWindow;
        if (ui->MessagePanelSPX) ui->MessagePanelSPX->show();
    }
    if (ui->OptionsBeginnerMode)
        ui->OptionsBeginnerMode->setChecked(settings->Flags3 & interfaceclass::kFlags3BeginnerMode);
    updateToolbarButtons();
    updateWebBrowserItems();
}

// Asked by MessageWindowCloseGuard for a close event. Refusal needs all of these: the program is
// not shutting down, the panel is visible, and beginner mode is on. Letting the shutdown case
// through keeps beginner mode from blocking the exit. A refusal has a side effect, the notice, so
// this is not a plain query.
bool TZOLQEForm::canCloseMessageWindow() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    const bool visible = ui->MessagePanelSPX && ui->MessagePanelSPX->isVisible();
    if (Destroying || programClosing() || !visible || !settings ||
        !(settings->Flags3 & interfaceclass::kFlags3BeginnerMode))
        return true;
    // A short notice, not a dialog: the close button is refused and the user reads why in the status bar.
    showStatusMessage(kMessageWindowStaysText, kStatusNotice | kStatusBeep);
    return false;
}

// ---- configuration files and operations ---------------------------------------------------------------------------

void TZOLQEForm::editEngineConfigurationFile(std::int32_t stringId) {
    // Asks the engine for the file's name and opens that file in a new tab. A null or empty name
    // means there is nothing to open, and the command ends without a message.
    const std::int32_t configuration = engineConfiguration();
    const auto get = engineEntryPoints().ZOLGetStringW;
    if (Destroying || configuration < 0 || !get) return;
    const char16_t* named = get(configuration, stringId);
    if (!named || !*named) return;
    const std::u16string path(named);  // the engine's text lives only until its next call
    // prg needs no test here, since a configuration of 0 or more cannot come back without it. The
    // tip comes before the tab opens, so the user knows about the reload step before editing.
    if (stringId == ZOLENGINE_OPTION_MESSAGE_ID_CONFIG_FILE && prg->interfaceSettings)
        showTip(nullptr, kMessageIdTip, &prg->interfaceSettings->TipFlags, interfaceclass::kTipMessageIdReload, 0);
    // The request is given a bare pointer into path, so path must stay alive and unchanged until
    // AddNewFileTab returns.
    AddNewFileTabParmClass request(path.c_str(), 0);
    AddNewFileTab(request);
}

// Shared by reload, export and import. Failure is reported in the status bar and not to the
// caller, so code that follows a call cannot tell whether it worked.
void TZOLQEForm::runEngineConfigurationOperation(std::int32_t operation) {
    const std::int32_t configuration = engineConfiguration();
    const auto run = engineEntryPoints().ZOLHTMLConfiguration;
    if (Destroying || configuration < 0 || !run) return;
    const std::int32_t result = run(engineWindowHandle(this), configuration, operation);
    if (result < 0) {
        showStatusMessage(u"The validator engine could not carry out this configuration command.", kStatusError);
        return;
    }
    // Reached only after a result of 0 or more, so a failed import does not start this second
    // look-up.
    if (operation == ZOLENGINE_OPERATION_IMPORT_PROGRAM_FLAGS && prg->runtimeState)
        prg->runtimeState->findErrorsAndWarningsOnlyConfig();
}

// ---- Pretty Print/Fix ----------------------------------------------------------------------------------------------

void TZOLQEForm::ToolsTidyClick(bool withDialog) {
    // The menu items and the toolbar button all come through here; withDialog merely picks the job
    // kind. Nothing runs until startup has finished.
    if (Destroying || !startupFinished()) return;
    runToolOnDocument(this, withDialog ? ZOLENGINE_JOBKIND_TIDY : ZOLENGINE_JOBKIND_TIDY_QUIETLY, kToolReplaceText);
    updateTitle(nullptr, nullptr);
}

void TZOLQEForm::TidyHelpBtnClick() {
    if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
        help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, u"html_tidy_tool.htm", 0);
}

// ---- the profile menus ---------------------------------------------------------------------------------------------

void TZOLQEForm::ToolsTidyProfilesSubmenuPopup() {
    // Either menu's opening updates both, so the same profiles and indexes stand in each and one
    // TidyProfileNames can serve them.
    if (Destroying || !ui->ToolsTidyProfilesSubmenu || !ui->TidyBtnMenu) return;
    // A list made now has never been shown: the menus are built even when the engine has no profile, so that
    // "Reload Profiles" is always there.
    const bool fresh = !TidyProfileNames;
    if (fresh) TidyProfileNames = std::make_unique<StringArrayStoreW>();
    const std::int32_t configuration = engineConfiguration();
    const auto names = engineEntryPoints().ZOLGetString2W;
    // Gives null past the end of the engine's list, and at once when there is no engine. The loops
    // below therefore end by themselves and an absent engine counts as an empty list.
    const auto engineName = [&](std::int32_t k) -> const char16_t* {
        return configuration >= 0 && names ? names(configuration, ZOLENGINE_OPTION_TIDY_PROFILE_NAMES, k) : nullptr;
    };
    // The menus are rebuilt only when the engine's list differs from the one they show.
    for (std::int32_t k = 0; !fresh; ++k) {
        // Compares position by position. With A, B shown and A, C in the engine, k = 0 matches and
        // k = 1 breaks out to the rebuild. With equal lists both sides are null at k = 2, and only
        // the marks are refreshed. getString must give null past its end for this to stop.
        const StrStoreW* ours = TidyProfileNames->getString(static_cast<std::uint32_t>(k));
        const char16_t* theirs = engineName(k);
        if (!ours && !theirs) {
            updateTidyProfileChecks();
            return;
        }
        if (!ours || !theirs || ours->view() != std::u16string_view(theirs)) break;
    }
    TidyProfileNames->clear();
    for (std::int32_t k = 0; const char16_t* name = engineName(k); ++k) {
        // The index handed back is not used. Appending, and accepting an empty name, keeps
        // position k here the engine's position k, which the hint look-up and the items' data
        // depend on.
        std::int32_t index = -1;
        TidyProfileNames->addStringEx2(name, &index, StringArrayStoreW::kAppend | StringArrayStoreW::kAcceptEmpty);
    }

    QMenu* submenu = ui->ToolsTidyProfilesSubmenu;
    QMenu* button = ui->TidyBtnMenu;
    // actions() returns its own copy of the list, so removing items does not disturb the loop. It
    // stops at the separator to spare the fixed commands below.
    for (QAction* item : button->actions()) {
        if (item == ui->TidyToolbarSeparator) break;
        button->removeAction(item);
        delete item;
    }
    // This menu holds nothing but generated entries, so it can be emptied whole; the drop-down
    // cannot.
    submenu->clear();
    const auto hints = engineEntryPoints().ZOLGetString2W;
    for (std::uint32_t k = 0; k < TidyProfileNames->count(); ++k) {
        const char16_t* hint =
            configuration >= 0 && hints
                ? hints(configuration, ZOLENGINE_OPTION_TIDY_PROFILE_HINTS, static_cast<std::int32_t>(k))
                : nullptr;
        // A null hint and an empty one both read "Profile hint: (not available)". The engine's
        // text is copied into the tip here, before the next call to the engine.
        const QString tip = toQString(kProfileHintPrefix) +
                            (hint && *hint ? toQString(hint) : QStringLiteral("(not available)"));
        const QString caption = captionOf(*TidyProfileNames->getString(k));
        for (QMenu* menu : {submenu, button}) {
            // One action per menu, because an action can belong to a single group and each menu
            // has its own.
            auto* item = new QAction(caption, menu);
            item->setCheckable(true);
            item->setActionGroup(profileGroup(*menu));
            item->setStatusTip(tip);
            item->setToolTip(tip);
            // The position in TidyProfileNames, which is how updateTidyProfileChecks and
            // selectTidyProfile get back from an item to its profile name.
            item->setData(static_cast<int>(k));
            connect(item, &QAction::triggered, this, [this, item] {
                if (!Destroying) selectTidyProfile(item);
            });
            // A null "before" appends. Inserting repeatedly ahead of the same separator keeps the
            // order, so profiles A and B end up as A, B and then the boundary.
            menu->insertAction(menu == button ? ui->TidyToolbarSeparator : nullptr, item);
        }
    }
    // Inserted after the profiles, so the drop-down reads: profiles, separator, Reload Profiles,
    // boundary, the two commands, separator, Help.
    for (QMenu* menu : {submenu, button}) {
        QAction* before = menu == button ? ui->TidyToolbarSeparator : nullptr;
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setData(kTidyButtonItemTag);
        menu->insertAction(before, separator);
        auto* reload = new QAction(QStringLiteral("Reload Profiles"), menu);
        reload->setStatusTip(QStringLiteral("Reload the Pretty Print/Fix HTML Tool profiles."));
        // The tag is not a profile index. These entries are not checkable, so
        // updateTidyProfileChecks passes over them and does not read it as one.
        reload->setData(kTidyButtonItemTag);
        if (ui->FileReload) reload->setIcon(ui->FileReload->icon());
        connect(reload, &QAction::triggered, this, [this] {
            if (!Destroying) reloadTidyProfiles();
        });
        menu->insertAction(before, reload);
    }
    // New items start unchecked, so the marks have to be set after a rebuild as well.
    updateTidyProfileChecks();
}

void TZOLQEForm::updateTidyProfileChecks() {
    const std::int32_t configuration = engineConfiguration();
    const auto get = engineEntryPoints().ZOLGetStringW;
    const char16_t* current = configuration >= 0 && get ? get(configuration, ZOLENGINE_OPTION_TIDY_PROFILE) : nullptr;
    const std::u16string name = current ? std::u16string(current) : std::u16string();
    // An item is known by its index: its caption has every "&" doubled.
    for (QMenu* menu : {ui->ToolsTidyProfilesSubmenu, ui->TidyBtnMenu}) {
        if (!menu) continue;
        for (QAction* item : menu->actions()) {
            // Picks out the profile items; separators, Reload Profiles and the fixed commands are
            // not checkable and carry no index.
            if (!item->isCheckable()) continue;
            const StrStoreW* profile =
                TidyProfileNames ? TidyProfileNames->getString(static_cast<std::uint32_t>(item->data().toInt()))
                                 : nullptr;
            // current is tested apart from the name, because null means the engine gave no
            // profile, while an empty name could equal a listed one. With null, all profile items
            // are unchecked.
            item->setChecked(current && profile && profile->view() == name);
        }
    }
}

// Writes the profile to the engine and leaves the marks to the next popup. After a reload the old
// items remain until a menu opens again; a click on one then finds no name list and does nothing.
void TZOLQEForm::selectTidyProfile(QAction* item) {
    if (!item || !TidyProfileNames) return;
    const int index = item->data().toInt();
    // The sign is tested before the cast, since -1 would become 4294967295 as an unsigned index.
    const StrStoreW* name = index >= 0 ? TidyProfileNames->getString(static_cast<std::uint32_t>(index)) : nullptr;
    const std::int32_t configuration = engineConfiguration();
    const auto set = engineEntryPoints().ZOLSetStringW;
    if (!name || configuration < 0 || !set) return;
    set(configuration, ZOLENGINE_OPTION_TIDY_PROFILE, name->c_str());
}

void TZOLQEForm::reloadTidyProfiles() {
    runEngineConfigurationOperation(ZOLENGINE_OPERATION_RELOAD_TIDY_PROFILES);
    // Dropping the list makes the next popup rebuild without comparing. The comparison looks at
    // names alone, so a reload that changed just the hints would otherwise leave the old tips. The
    // menus are not touched now, because the clicked item belongs to one of them and its signal is
    // still being handled.
    TidyProfileNames.reset();
}
