// exitsequence.cpp - the exit sequence: the scratch pads saved first, the refusals next (a busy batch run, a running
// update download, the engine's own veto, unsaved target lists and documents), then, once nothing can refuse any
// more, link checking stopped and waited for and everything the next run reads stored.
#include "app/exitsequence.h"

#include "app/editorsettings.h"
#include "batch/tbatchwizardform.h"
#include "batch/twizardpropertiesform.h"
#include "core/char16.h"
#include "document/browsercopy.h"
#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/flashlineclass.h"
#include "editor/inserterclass.h"
#include "editor/tdragdropform.h"
#include "editor/teditoroptionsform.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform.h"
#include "platform/base/tickcount.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/windowcontrol.h"
#include "program/accesscontrolw_editor.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/formplacement.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/spellcallbacks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "web/topenfromwebform.h"

#include <QFont>
#include <QMenuBar>
#include <QObject>
#include <QRect>

#include <memory>
#include <string>

#include <unistd.h>

namespace {

/// Task dialog types: information, and a Yes/No question (both in the foreground).
constexpr std::uint32_t kInformationDialog = kMbIconInformation | kMbSetForeground;
constexpr std::uint32_t kYesNoQuestion = kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground;

/// Flags of CloseALLFiles used here: ask about each modified document without closing any (0x18), the same
/// asking nothing (0x1A), and closing every document without questions (0x0B).
constexpr std::uint32_t kCloseCheckEach = TZOLQEForm::kCloseAskOnly | TZOLQEForm::kCloseNoPlaceholder;
constexpr std::uint32_t kCloseCheckQuietly = kCloseCheckEach | TZOLQEForm::kCloseNoQuestions;
constexpr std::uint32_t kCloseAllQuietly = 0x0B;
constexpr std::int32_t kCloseCancelled = 1;

constexpr const char16_t* kBatchRecentListsKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\BatchWizard\\Reopen";
constexpr const char16_t* kRecentFilesKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\Reopen";
constexpr const char16_t* kRecentFoldersKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\ReopenFolders";
constexpr int kRecentListEntries = 15;

bool batchWizardWorks() {
    const TBatchWizardForm* wizard = BatchWizardForm;
    return wizard && (wizard->job.load() || (wizard->state.load() & TBatchWizardForm::kStateBusy));
}

void showStatus(const char16_t* text, std::uint32_t options) {
    if (ZOLQEForm) ZOLQEForm->showStatusMessage(text, options);
}

std::int32_t engineInteger(std::int32_t id) {
    const auto get = engineEntryPoints().ZOLGetInteger3EZ;
    return get ? get(id) : -1;
}

void setEngineFlag(std::uint32_t mask) {
    if (const auto set = engineEntryPoints().ZOLSetFlag2) set(ZOLENGINE_FLAGS, mask, 1);
}

/// Refuses while a batch run works: with the quit flag the status bar says the quit waits for it, else the
/// wizard is shown and a dialog says so. Clears interactive for a quit that may go on.
bool batchRunAllowsExit(volatileclass& state, bool& interactive) {
    if (state.runFlags.load() & volatileclass::kRunQuit) {
        if (batchWizardWorks()) {
            showStatus(u"Quit signal received--waiting for Ruzoz Adurod to finish before exiting...",
                       TZOLQEForm::kStatusNotice);
            return false;
        }
        interactive = false;
        showStatus(u"Quit signal received--exiting--unsaved changes will be lost.", TZOLQEForm::kStatusError);
    }
    if (!batchWizardWorks()) return true;
    BatchWizardForm->show();
    showTaskDialog(nullptr,
                   u"The Ruzoz Adurod is processing. Before exiting, the Ruzoz Adurod must finish.\n\nPlease stop the "
                   u"Ruzoz Adurod processing if you still want to exit.",
                   u"Zolvane: Ruzoz Adurod is Processing.", kInformationDialog,
                   u"Zolvane: The Ruzoz Adurod is still processing.", nullptr);
    return false;
}

/// A running update download is cancelled only when the user agrees; its partly written file goes with it.
bool updateDownloadAllowsExit() {
    AccessControlW_Editor* updates = prg->updateCheck;
    if (!updates || !updates->isDownloading()) return true;
    AccessControlW_Editor::AutoUpdateClass* pending = updates->pendingUpdate.get();
    if (showTaskDialog(nullptr, nullptr, u"Zolvane: Exit?", kYesNoQuestion,
                       u"An update is currently being downloaded. Do you still want to exit?", nullptr) != kIdYes) {
        return false;
    }
    // The client owns the progress timer; deleting it ends the transfer.
    delete pending->client;
    pending->client = nullptr;
    pending->timer = nullptr;
    deleteOwnDownloadFile(pending->localFile.c_str());
    updates->pendingUpdate.reset();
    return true;
}

/// The engine may keep the program open (its configuration editor has unsaved changes, for one).
bool engineAllowsExit(const volatileclass& state) {
    const auto configure = engineEntryPoints().ZOLHTMLConfiguration;
    if (!configure || !state.engineAccepted) return true;
    const std::int32_t configuration = heldConfigurationHandle();
    return configure(engineWindowHandle(ZOLQEForm), configuration, ZOLENGINE_OPERATION_MAY_CLOSE) != 1;
}

bool documentsAllowExit(bool interactive) {
    TZOLQEForm* form = ZOLQEForm;
    if (!form) return true;
    if (form->CloseALLFiles(interactive ? kCloseCheckEach : kCloseCheckQuietly) == kCloseCancelled) return false;
    if (!interactive) return true;  // the documents stay open and are deleted at the end
    form->saveLastOpenFiles(0);
    return form->CloseALLFiles(kCloseAllQuietly) != kCloseCancelled;
}

/// The window's part of the settings and lists, stored before the window and its documents go.
void storeWindowState(TZOLQEForm& form, interfaceclass* settings) {
    // The options as the dialogs left them, not as they were read at start-up.
    form.writeSearchDialogOptions();
    if (settings) settings->EditorSearchDlgOptions.setIntList(form.searchDialogOptions());
    form.saveFindReplaceHistory(TZOLQEForm::kHistoryFind | TZOLQEForm::kHistoryReplace);
    form.saveToolbarLayout(1);
}

void disableWindows(TZOLQEForm* form) {
    if (form) {
        form->showStatusMessage(u"Exiting...", TZOLQEForm::kStatusResult);
        form->setWindowTitle(toQString(u"Zolvane - Exiting..."));
        form->setEnabled(false);
        form->disableMainMenu();
        // The edit views paint line colours from their documents' classes: there is no callback to take away.
    }
    if (BatchWizardForm) BatchWizardForm->setEnabled(false);
    delete EditorOptionsForm;  // clears the pointer; stores its placement first
}

/// The main window's normal placement goes into the interface settings: the recorded one for a maximised or
/// full-screen window (when one was recorded), else the window's own.
void storePlacement(TZOLQEForm& form, interfaceclass& settings, const volatileclass& state) {
    form.saveWindowPlacement();
    const bool fullScreen = (settings.Flags40 & interfaceclass::kFlags40FullScreen) != 0;
    if (fullScreen || form.isMaximized()) {
        if (!state.normalPlacementValid) return;
        settings.MainFormLeft = state.normalLeft;
        settings.MainFormTop = state.normalTop;
        settings.MainFormHeight = state.normalHeight;
        settings.MainFormWidth = state.normalWidth;
        return;
    }
    const QRect bounds = form.geometry();
    settings.MainFormLeft = bounds.x();
    settings.MainFormTop = bounds.y();
    settings.MainFormHeight = bounds.height();
    settings.MainFormWidth = bounds.width();
}

void storeBatchWizard(interfaceclass* settings) {
    if (!BatchWizardForm) return;
    if (prg->batchSettings)
        prg->batchSettings->recentLists.saveToRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                                       kBatchRecentListsKey, kRecentListEntries, 1);
    if (settings) saveFormPlacement(settings->BatchWizardFormPosition, BatchWizardForm, 0);
    // The properties dialog is the batch window's child and goes with it; its placement is kept first.
    if (settings && WizardPropertiesForm)
        saveFormPlacement(settings->BatchWizardPropertiesFormPosition, WizardPropertiesForm, 0);
    delete BatchWizardForm;  // clears BatchWizardForm
}

void storeRecentLists(interfaceclass& settings) {
    KXRegistryExW* registry = prg->globalConfig.registry.get();
    settings.recentFiles.saveToRegistry(registry, RegistryRoot::CurrentUser, kRecentFilesKey, kRecentListEntries, 3);
    settings.recentFolders.saveToRegistry(registry, RegistryRoot::CurrentUser, kRecentFoldersKey, kRecentListEntries,
                                          3);
    if (registry) registry->close();
}

/// The program's temporary files once the documents are gone: the browser's source copy (and the part a save cut
/// short left) and this run's preview folder.
void removeTemporaryFiles(const volatileclass& state) {
    if (!state.browserSourcePath.isEmpty()) {
        const std::string path = utf16ToUtf8(state.browserSourcePath.view());
        ::unlink(path.c_str());
        ::unlink((path + ".part").c_str());
    }
    removeOwnBrowserCopies();
}

}  // namespace

ExitSequenceClock& exitSequenceClock() {
    static ExitSequenceClock clock;
    return clock;
}

int waitForLinkCheckThreads() {
    if (engineInteger(ZOLENGINE_LINK_CHECK_THREADS) <= 0) return 0;
    showStatus(u"<blink><b>Stopping link check</b> before exiting...</blink>",
               TZOLQEForm::kStatusNotice | TZOLQEForm::kStatusRemoveTags);
    const ExitSequenceClock& clock = exitSequenceClock();
    const auto now = [&clock] { return clock.now ? clock.now() : getTickCount64(); };
    const std::uint64_t start = now();
    int questions = 0;
    while (engineInteger(ZOLENGINE_LINK_CHECK_THREADS) > 0) {
        if (clock.waitForEvents) clock.waitForEvents(kLinkCheckPollMs);
        else waitForEvents(kLinkCheckPollMs);
        const std::uint64_t elapsed = now() - start;
        if ((elapsed > kFirstForceQuestionMs && questions == 0) ||
            (elapsed > kSecondForceQuestionMs && questions < 2)) {
            ++questions;
            KXTDInfo info;
            info.footerText = std::make_unique<StrStoreW>(
                u"In most cases, it should be OK to force a shutdown while link checker threads are still active.");
            const int answer = showTaskDialog(
                nullptr,
                u"Some link checker threads are still active.\n\nDo you want to force a shutdown anyway? If 'No', "
                u"then Zolvane will continue waiting for up to 10 minutes.",
                u"Zolvane: Force Shutdown?", kYesNoQuestion, u"Do you want to force a shutdown?", &info);
            if (answer == kIdYes) {
                setEngineFlag(ZOLENGINE_FLAG_FORCE_SHUTDOWN);
                break;
            }
        } else if (elapsed > kLinkCheckWaitLimitMs) {
            break;
        }
    }
    return questions;
}

bool runExitSequencePausingTimer() {
    const bool wasEnabled = ZOLQEForm && ZOLQEForm->pauseDynamicHelp();
    const bool result = runExitSequence();
    // The sequence may have stopped the dynamic help for good; then there is nothing to restore.
    if (!result && ZOLQEForm) ZOLQEForm->resumeDynamicHelp(wasEnabled);
    return result;
}

bool runExitSequence() {
    // What was typed into the scratch pads goes to disk before anything is torn down: a teardown that fails (the
    // browser library's, for one) would lose it. Saved again only when changed before a later attempt.
    saveScratchPads();
    // The tips window stores its state as it goes (and the open one-time note its flag bit).
    delete startupTipsForm();
    delete openOneTimeTip();
    if (!prg || !prg->runtimeState || !prg->runtimeState->engineLibrary) return true;
    volatileclass& state = *prg->runtimeState;
    TZOLQEForm* form = ZOLQEForm;
    if (form) form->freeUpdateCheckClients();
    bool interactive = true;
    if (!batchRunAllowsExit(state, interactive)) return false;
    if (!updateDownloadAllowsExit()) return false;
    setEngineFlag(ZOLENGINE_FLAG_STOP_LINK_CHECKING);
    if (interactive && !engineAllowsExit(state)) return false;
    if (BatchWizardForm && interactive) {
        if (BatchWizardForm->QuerySaveTargetList() == 1) return false;
        BatchWizardForm->FileExitClick(nullptr);
    }
    if (form && prg->editorConfig)
        if (const std::optional<QFont> font = form->editorFont()) *prg->editorConfig->editorFont = *font;
    if (!documentsAllowExit(interactive)) return false;

    // Nothing refuses from here on.
    WindowControl hourglass(WindowControl::kSaveScreenCursor, form);
    hourglass.setScreenCursor(kCursorHourGlass);
    interfaceclass* settings = prg->interfaceSettings;
    if (form) {
        form->stopDynamicHelp();
        storeWindowState(*form, settings);
    }
    state.closing = 1;  // forwarded command lines are dropped from now on
    if (form) form->freePendingEditDocuments();
    state.freeClosedWindows();
    state.storePrinterOptions();
    disableWindows(form);

    waitForLinkCheckThreads();

    if (form) {
        form->saveLinksColumns();
        if (settings) form->saveShellListColumns(*settings);
    }
    state.lineFlashes.reset();
    if (form) form->deleteWebBrowser();
    fileinfoclass::deleteLastMajorChangeCopies(state.documents.get());
    if (settings && form) form->saveSplitPositions(*settings);
    if (settings && (settings->Flags3 & interfaceclass::kFlags3ForgetPasswords))
        deleteOpenFromWebCredentials(form, kCredentialsPasswords, 0);
    if (settings && form) storePlacement(*form, *settings, state);
    storeBatchWizard(settings);
    if (settings) {
        if (form && form->isMaximized()) settings->Flags40 |= interfaceclass::kFlags40Maximised;
        else settings->Flags40 &= ~interfaceclass::kFlags40Maximised;
        if (DragDropForm && (settings->Flags40 & interfaceclass::kFlags40DragDropWindow)) {
            settings->DragDropWindowTop = DragDropForm->y();
            settings->DragDropWindowLeft = DragDropForm->x();
        }
        if (form) form->saveShellFolders(*settings);
        storeRecentLists(*settings);
    }
    if (state.inserters) state.inserters->deleteAllItems();  // each takes its toolbar with it
    writeEditorSettings();
    if (state.configurationHandle >= 0 && engineEntryPoints().ZOLWriteToRegistry)
        engineEntryPoints().ZOLWriteToRegistry(engineWindowHandle(form), state.configurationHandle, 0);
    spellCallback(nullptr, ZOLENGINE_SPELL_FREE_PARSER);
    state.deleteAllDocuments();
    removeTemporaryFiles(state);
    // The engine's help-system cookie (16010) needs no release: help opens the maker's web pages, and no help
    // system is initialised for it.
    return true;
}
