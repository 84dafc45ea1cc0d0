// commandqueue.cpp - the command dispatcher and the window helpers its commands use.
//
// The queue is shared with other threads (a batch job adds to it), so each text is taken out under the queue's
// lock and run without it: a command may queue further commands, and one queued at the front runs next.
#include "app/commandqueue.h"

#include "app/runzolvane.h"
#include "batch/tbatchwizardform.h"
#include "core/char16.h"
#include "core/numbercheck.h"
#include "core/strstorew.h"
#include "core/textsearch.h"
#include "document/addnewfiletabparmclass.h"
#include "document/fileinfoclass.h"
#include "editor/controlhelpers.h"
#include "editor/enginewindows.h"
#include "editor/fileassociations.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/charclass.h"
#include "platform/base/fileurl.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "program/batchwindowservices.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "web/httpclientsetup.h"

#include "zolvane_version.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

std::int32_t LastLinkCheckProgress = 0;

void bringFormForward(QWidget* form, std::uint32_t flags) {
    if (!form) return;
    if (flags & kBringUsual) {
        flags |= 0x6E;
        if (flags & kBringKeepApp) flags &= ~kBringRestoreApp;
    }
    QWidget* window = mainWindowWidget();
    if ((flags & kBringRestoreApp) && window && window->isMinimized()) setFormWindowState(window, 0);
    if ((flags & kBringRestoreForm) && form->isMinimized()) setFormWindowState(form, 0);
    if (flags & kBringShow) form->show();
    if (flags & kBringForeground) {
        form->raise();
        form->activateWindow();
    }
    if (flags & kBringFocus) form->setFocus();
    if (flags & kBringActivate) form->activateWindow();
}

namespace {

/// What one command asks of the dispatcher's loop.
enum class After { Next, Stop };

constexpr char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

void showStatus(const std::u16string& text, std::uint32_t options) {
    if (MainWindowServices* window = mainWindowServices()) window->showStatusMessage(text.c_str(), options);
}

/// Puts the window that was in the foreground when the dispatcher started back there.
void restoreForeground(const QPointer<QWidget>& remembered) {
    if (!remembered) return;
    remembered->raise();
    remembered->activateWindow();
}

void linkCheckMessage(FirstWordReader& words) {
    const StrStoreW argument = words.next();
    std::u16string text = u"Checking links... ";
    MainWindowServices* window = mainWindowServices();
    fileinfoclass* document = window ? window->getCurrentFileInfo() : nullptr;
    const bool roundEnds = argument.view() == u"101";
    // The round's number follows (the job's message number); a notice without one counts as the last round's.
    const StrStoreW roundWord = words.next();
    const std::int32_t round = roundWord.view().empty() ? 0 : getIntAndEnd(roundWord.c_str(), nullptr);
    // A round stopped because its page was closed, or one that ended before the last began, says nothing more; the
    // current page still reads its answers.
    const bool shown = !window || window->linkCheckNoticeWanted(roundEnds, round);
    if (!roundEnds) {
        const std::int32_t value = getIntAndEnd(argument.c_str(), nullptr);
        // Each notice follows an answer: the rows show what is known so far, not only at the round's end, and the
        // counts the tab image comes from are current.
        if (document) document->refreshLinkRows();
        if (std::llabs(static_cast<long long>(value) - LastLinkCheckProgress) >= 25) {
            if (document) document->updateLinksTabIcon(fileinfoclass::kLinksIconSet);
            LastLinkCheckProgress = value;
        }
        text += argument.view();
        text += u"%";
    } else {
        LastLinkCheckProgress = 0;
        // The answers not read at a notice are read once here; the image comes from the counts kept with them,
        // and the list is made again in slices.
        if (document) document->refreshLinksAtRoundEnd();
        if (window) window->updateLinkCheckItems();
        text += u"completed.";
    }
    if (!shown) return;
    showStatus(text, MainWindowServices::kStatusResult);
    TBatchWizardForm* wizard = BatchWizardForm;
    if (wizard && (wizard->state.load() & TBatchWizardForm::kStateBusy)) wizard->UpdateStatusBar(text.c_str(), 2);
}

/// "-b", "-b0" to "-b9", each with an optional "X": shows the wizard, sets the job type, opens the target list
/// given and starts it unless "X" was given.
After batchRun(const StrStoreW& word, FirstWordReader& words, volatileclass& state) {
    state.runFlags.fetch_or(volatileclass::kRunQuiet);
    const StrStoreW file = words.next();
    const bool existed = BatchWizardForm != nullptr;
    showBatchWizard(nullptr, file.isEmpty() ? 0 : kWizardGivenFile);
    TBatchWizardForm* wizard = BatchWizardForm;
    if (existed || !(state.runFlags.load() & volatileclass::kRunMinimised))
        bringFormForward(wizard, kBringUsual | kBringKeepApp);
    if (!wizard) return After::Next;
    const std::u16string_view text = word.view();
    const char16_t digit = text.size() > 2 ? upperAscii(text[2]) : u'\0';
    const bool loadOnly = digit != u'\0' && !isSpaceChar(digit) && text.size() > 3 && upperAscii(text[3]) == u'X';
    if (digit != u'0') {
        const std::uint32_t jobType = (digit >= u'1' && digit <= u'9') ? static_cast<std::uint32_t>(digit - u'0') : 1;
        if (prg && prg->batchSettings) prg->batchSettings->jobType = jobType;
    }
    wizard->UpdateStatusBar(nullptr, 1);
    if (file.isEmpty()) return After::Next;
    if (wizard->OpenTargetListFile(nullptr, file.c_str(), TBatchWizardForm::kOpenGivenFile) != 0 || loadOnly)
        return After::Next;
    wizard->FileStartProcessingClick(nullptr);
    return After::Stop;
}

void showTipBit(const char16_t* text, std::uint32_t bit) {
    if (!prg || !prg->interfaceSettings) return;
    showTip(nullptr, text, &prg->interfaceSettings->TipFlags, bit, 0);
}

constexpr const char16_t* kTipResultsTabs =
    u"The 'Main' tab (in the Results Window) may not contain all validator messages. Some messages may be in other "
    u"tabs, like the 'Grouped', 'Accessibility', or 'Styles' tab.\n\nTo quickly see all the errors or all the "
    u"warnings, select the 'Errors' or 'Warnings' tab.";
constexpr const char16_t* kTipFullScreen =
    u"The editor is starting in full screen mode. Because of this, the window title bar, status bar, and other "
    u"components may not be visible. To toggle full screen mode, select 'View->Full Screen' or press F10.";
constexpr const char16_t* kTipBrowserModes =
    u"It is important to know that the integrated web browser operates in one of two modes, browse or "
    u"preview.\n\nIn browse mode, you can browse the web and validate the HTML source of the pages (useful for "
    u"checking ASP and PHP pages).\n\nIn preview mode, you can preview how the currently selected document (the one "
    u"being edited) will look. You can toggle the mode from the options button on the browser toolbar. See help for "
    u"more information.";
constexpr const char16_t* kTipBrowserDocking =
    u"The integrated web browser can be docked and undocked. Consider undocking it and making it larger for a bigger "
    u"browser window.\n\nOn a multi-monitor system, it can be undocked and moved to another monitor.";
constexpr const char16_t* kTipPhpChecker =
    u"PHP syntax checking messages can be included in the validator messages with an optional free download.\n\nSee "
    u"the 'PHP Checker' page in the 'Validator Engine Options' or the documentation for more information.";

void browserTip() {
    if (!prg || !prg->interfaceSettings) return;
    static std::mt19937 random{std::random_device{}()};
    const bool modesTip = (prg->interfaceSettings->TipFlags & interfaceclass::kTipBrowserModes) &&
                          std::uniform_int_distribution<int>(0, 1)(random) == 0;
    if (modesTip) {
        showTipBit(kTipBrowserModes, interfaceclass::kTipBrowserModes);
    } else {
        showTipBit(kTipBrowserDocking, interfaceclass::kTipBrowserDocking);
    }
}

void checkForUpdatesQuestion(volatileclass& state) {
    KXTDInfo info(mainWindowWidget());
    info.setFooterInformation(
        u"If you don't want to be asked this again, then you can disable the option to periodically ask to check for "
        u"a new version. This option is in the 'Startup' page at 'Options->Editor Options'.",
        0);
    const int answer =
        showTaskDialog(mainWindowWidget(),
                       u"We recommend that you check for an update to Zolvane v" ZOLVANE_VERSION_SHORT
                       ". An Internet connection is required.\n\nDo you "
                       u"want to check for an update (or new version) now? (Recommended)",
                       u"Zolvane: Check For Updates?", kMbButtonsYesNo | kMbIconQuestion | kMbSetForeground,
                       u"Check for updates?", &info);
    if (answer == kIdYes) {
        if (MainWindowServices* window = mainWindowServices()) window->StartUpdateCheck(nullptr, 0x60);
    } else if (state.engineAccepted && engineEntryPoints().ZOLSetInteger3) {
        engineEntryPoints().ZOLSetInteger3(ZOLENGINE_UPDATE_QUESTION, ZOLENGINE_UPDATE_DECLINED);
    }
    state.runFlags.fetch_and(~volatileclass::kRunSuggestUpdateCheck);
}

void importEngineOptionsFile(FirstWordReader& words, volatileclass& state) {
    state.runFlags.fetch_or(volatileclass::kRunQuiet);
    const StrStoreW path = words.next();
    if (path.isEmpty()) return;
    std::u16string status = u"Importing VEO file \"";
    status += path.view();
    status += u"\".";
    showStatus(status, MainWindowServices::kStatusNotice);
    const std::int32_t handle = heldConfigurationHandle();
    if (auto setString = engineEntryPoints().ZOLSetStringW)
        setString(handle, ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE, path.c_str());
}

/// The word and the words after it are documents to open in new tabs of the current strip.
void openDocuments(StrStoreW name, FirstWordReader& words) {
    StrStoreW first(name);
    first.trim();
    if (first.isEmpty()) return;
    bringFormForward(mainWindowWidget(), kBringUsual);
    while (!name.isEmpty()) {
        std::u16string path(name.view());
        std::u16string local;
        if (startsWithNoCase(path, u"file:") && pathFromFileUrl(local, path)) path = local;
        StrStoreW full(std::u16string_view{path});
        expandFilePath(full);
        if (MainWindowServices* window = mainWindowServices()) {
            AddNewFileTabParmClass request;
            request.path = full.c_str();
            request.flags = AddNewFileTabParmClass::kFetchHttpPaths;
            window->AddNewFileTab(request);
        }
        name = words.next();
    }
}

/// Runs one command text; After::Stop ends the dispatcher's call.
After runCommand(const StrStoreW& text, volatileclass& state, const QPointer<QWidget>& remembered) {
    // Words one after another, quotes holding spaces and removed; a command line of megabytes is read once.
    FirstWordReader words(text.view(), /*flags=*/6);
    const StrStoreW word = words.next();
    const std::u16string_view w = word.view();
    auto is = [w](std::u16string_view name) { return asciiEqualNoCase(w, name); };

    if (is(u"-LinkCheckMessage")) {
        linkCheckMessage(words);
    } else if (is(u"-1")) {
        bringFormForward(mainWindowWidget(), kBringUsual);
        openValidatorOptions(mainWindowWidget(), ZOLENGINE_OPTIONS_PAGE_GENERAL);
        restoreForeground(remembered);
    } else if (is(u"-2")) {
        bringFormForward(mainWindowWidget(), kBringUsual);
        if (MainWindowServices* window = mainWindowServices()) window->OptionsHTMLConfigurationEditorClick(nullptr);
        restoreForeground(remembered);
    } else if (is(u"-3")) {
        showBatchWizard(nullptr, kWizardGivenFile);
        if (TBatchWizardForm* wizard = BatchWizardForm) {
            bringFormForward(wizard, kBringUsual | kBringKeepApp);
            wizard->OptionsWizardClick(nullptr);
        }
        restoreForeground(remembered);
    } else if (is(u"-4")) {
        bringFormForward(mainWindowWidget(), kBringUsual);
        if (MainWindowServices* window = mainWindowServices()) window->OptionsEditorOptionsClick(nullptr);
        restoreForeground(remembered);
    } else if (is(u"-6")) {
        addFileAssociations(mainWindowWidget(), 1, 0);
    } else if (is(u"-BringToFront")) {
        bringFormForward(mainWindowWidget(), kBringUsual);
    } else if (is(u"-x")) {
        removeFileAssociations(nullptr, 0);
        restoreSourceViewer(nullptr, 1);
    } else if (startsWithNoCase(w, u"-b")) {
        return batchRun(word, words, state);
    } else if (startsWithNoCase(w, u"-Quit")) {
        state.runFlags.fetch_or(volatileclass::kRunQuiet | volatileclass::kRunQuit);
        return After::Stop;
    } else if (w == u"-IFACETIPFLAGRESULTSMESSAGETAB") {
        showTipBit(kTipResultsTabs, interfaceclass::kTipResultsTabs);
    } else if (is(u"-IFACETIPFLAGFULLSCREEN")) {
        showTipBit(kTipFullScreen, interfaceclass::kTipFullScreen);
    } else if (is(u"-IFACETIPFLAGINTEGRATEDBROWSER")) {
        browserTip();
    } else if (is(u"-IFACETIPFLAGPHPSYNTAXCHECK")) {
        if (prg->interfaceSettings && (prg->interfaceSettings->TipFlags & interfaceclass::kTipPhpSyntaxCheck))
            showTipBit(kTipPhpChecker, interfaceclass::kTipPhpSyntaxCheck);
    } else if (is(u"-PAUSE")) {
        return After::Stop;
    } else if (is(u"-ShowStartupTips")) {
        showTipsWindow(0);
    } else if (is(u"-CheckForUpdates")) {
        checkForUpdatesQuestion(state);
    } else if (is(u"-CheckForUpdates2")) {
        if (MainWindowServices* window = mainWindowServices()) window->StartUpdateCheck(nullptr, 0x40);
    } else if (is(u"-CheckForUpdates3")) {
        if (MainWindowServices* window = mainWindowServices()) window->StartUpdateCheck(nullptr, 0x43);
    } else if (is(u"-CheckForFileTimeChange")) {
        if (MainWindowServices* window = mainWindowServices()) {
            constexpr std::uint32_t kEveryDocument = MainWindowServices::kFileTimeEveryDocument |
                                                     MainWindowServices::kFileTimeOfferReloadAllNoPrompts |
                                                     MainWindowServices::kFileTimeOfferReloadAll;
            window->checkFileTimeChange(kEveryDocument, nullptr);
        }
    } else if (is(u"-EditorOptionsOpenFileTypesPage")) {
        if (MainWindowServices* window = mainWindowServices()) window->showEditorOptions(nullptr, 1);
    } else if (is(u"-MaximizeWebBrowserPanelSPX")) {
        if (MainWindowServices* window = mainWindowServices()) window->maximizeWebBrowserPanel();
    } else if (startsWithNoCase(w, u"-veofile")) {
        importEngineOptionsFile(words, state);
    } else {
        openDocuments(word, words);
    }
    return After::Next;
}

/// Takes the first queued text out; false when the queue is empty.
bool takeFirst(volatileclass& state, StrStoreW& text) {
    std::lock_guard<std::mutex> lock(state.commandQueueLock);
    if (state.commandQueue.count() == 0) return false;
    text = *state.commandQueue.getString(0);
    state.commandQueue.removeAt(0);
    return true;
}

/// A text that arrives while the wizard works waits in its queue, once (compared with case).
void parkInWizardQueue(const StrStoreW& text) {
    TBatchWizardForm* wizard = BatchWizardForm;
    if (!wizard) return;
    std::lock_guard<std::mutex> lock(wizard->commandQueueLock);
    if (!wizard->commandQueue.isInArray(text.c_str(), /*caseSensitive=*/1)) {
        wizard->commandQueue.addStringEx2(text, nullptr, StringArrayStoreW::kAppend);
    }
}

}  // namespace

int processCommandQueue() {
    if (!prg || !prg->runtimeState) return 0;
    volatileclass& state = *prg->runtimeState;
    {
        std::lock_guard<std::mutex> lock(state.commandQueueLock);
        if (state.commandQueue.count() == 0) return 0;
    }
    if (TBatchWizardForm* wizard = BatchWizardForm) {
        if (wizard->job.load() || (wizard->state.load() & TBatchWizardForm::kStateBusy)) return 0;
    }
    // Held while a modal window is open: idle calls from its nested loop (a command's own dialog among them)
    // would otherwise run the queue inside it, and the dispatcher lock lets this thread in again.
    if (QApplication::activeModalWidget()) return 0;
    // Likewise inside a guarded wait (a fetch waiting for its answer): a command could free what the wait is for.
    if (NestedWaitGuard::active()) return 0;
    std::unique_lock<std::recursive_mutex> dispatcher(prg->dispatcherLock, std::try_to_lock);
    if (!dispatcher.owns_lock()) return 0;

    const QPointer<QWidget> remembered = QApplication::activeWindow();
    int ran = 0;
    StrStoreW text;
    while (takeFirst(state, text)) {
        if (text.isEmpty()) continue;
        if (batchWizardIsBusy()) {
            parkInWizardQueue(text);
            continue;
        }
        ++ran;
        if (runCommand(text, state, remembered) == After::Stop) break;
    }
    return ran;
}
