// tzolqeform_browser.cpp - the browser pane: making the control, showing the pane, navigating and previewing
// the current document, the "WB Source" document filled from every completed page, and the automatic refresh.
//
// The control may run the event loop inside its waits (navigating, saving a page), so handlers and timer ticks
// can run inside these steps: every step checks for a closing program and for the control again after a wait.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "batch/tbatchwizardform.h"
#include "document/addnewfiletabparmclass.h"
#include "document/browsercopy.h"
#include "document/fileinfoclass.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/base/fileurl.h"
#include "platform/base/tickcount.h"
#include "platform/browser/browsercontrol.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/eventpause.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/windowcontrol.h"
#include "platform/ui/zolapplication.h"
#include "platform/ui/zoltimer.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/programlinks.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/kxregistryexw.h"
#include "support/pathreference.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QStatusBar>

namespace {

// Loading, saving after a visit and clearing the history must all use this key and the limit
// below, or the list read at the next start would not be the one written.
constexpr const char16_t* kBrowserHistoryKey = u"Software\\Brackenfold\\Zolvane v4\\Editor\\OpenInWebBrowser";
constexpr int kBrowserHistoryMax = 20;
/// The automatic refresh runs at most this often, in milliseconds.
constexpr std::uint64_t kAutoRefreshMinGapMs = 1000;

interfaceclass* browserSettings() { return prg ? prg->interfaceSettings : nullptr; }

// The word is chosen by a pointer to member, so one helper serves all the flag words. Without a
// program object or settings every option reads as off, which lets callers skip their own null
// checks.
bool settingOn(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    const interfaceclass* settings = browserSettings();
    return settings && (settings->*word & bit);
}

// This bit records that the browser is switched on, not that the pane can be seen;
// showWebBrowserPanel brings the pane into line with it.
bool showBitSet() { return settingOn(&interfaceclass::Flags40, interfaceclass::kFlags40WebBrowser); }
bool previewMode() { return settingOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserPreviewMode); }

volatileclass* runState() { return prg ? prg->runtimeState : nullptr; }

/// The Browser or Preview page when the browser pane is docked in it, else null.
QWidget* browserPageSheet(const TZOLQEFormUi& ui) {
    // A floating pane, or one docked somewhere else, gives null. Callers read that as "there is no
    // page to switch to or to look at".
    const DockSite* site = ui.WebBrowserPanelSPX ? ui.WebBrowserPanelSPX->site() : nullptr;
    if (!site) return nullptr;
    if (site == ui.BrowserDock) return ui.BrowserSheet;
    if (site == ui.PreviewDock) return ui.PreviewSheet;
    return nullptr;
}

/// The focused widget, given the focus back after a step that may move it.
class FocusKeeper {
public:
    explicit FocusKeeper(bool keep) : widget_(keep ? QApplication::focusWidget() : nullptr) {}
    // Focus is set again only if it really moved, which avoids needless focus events when the step
    // left it alone.
    ~FocusKeeper() {
        if (widget_ && QApplication::focusWidget() != widget_) widget_->setFocus();
    }
    // Not copyable: a copy would give the focus back a second time, at the end of another scope.
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    // A QPointer turns null when its widget is destroyed. The steps guarded here run events, so
    // the widget may be gone by the time the destructor looks at it.
    QPointer<QWidget> widget_;
};

}  // namespace

// ---- the control ---------------------------------------------------------------------------------------------

bool TZOLQEForm::browserBusy() const { return BrowserPane.WebBrowser && BrowserPane.WebBrowser->isBusy(); }

// Both parts are needed: the bit may be set while the pane is still hidden, for example before
// showWebBrowserPanel has run.
bool TZOLQEForm::isWebBrowserShown() const {
    return showBitSet() && ui->WebBrowserPanelSPX && !ui->WebBrowserPanelSPX->isHidden();
}

// Can be called again at any time: an existing control is kept and only the navigation hints are
// updated. The result says whether there is a control now, so callers must check it before using
// BrowserPane.WebBrowser.
bool TZOLQEForm::createWebBrowser() {
    // The original platform's browser-emulation registry value has no counterpart: the engine is always current.
    if (!BrowserPane.WebBrowser) {
        bool made = false;
        try {
            BrowserPane.WebBrowser = createBrowserControl();
            // A null result and an exception are treated alike, and both end in the message below.
            made = BrowserPane.WebBrowser != nullptr;
        } catch (const std::exception&) {
            made = false;
        }
        if (made) {
            // A new control has shown no page yet. Clearing this makes showWebBrowserPanel load
            // one when the pane appears and keeps the refresh commands idle until then.
            BrowserPane.BrowserNavigated = false;
            if (ui->WBMainPanel) {
                ui->WBMainPanel->addChild(BrowserPane.WebBrowser->widget(), 1);
                BrowserPane.WebBrowser->widget()->setVisible(true);
            }
            BrowserControl::Events events;
            events.commandStateChange = [this](int command, bool enabled) { WBCommandStateChange(command, enabled); };
            events.statusTextChange = [this](const std::u16string& text) { WBStatusTextChange(text); };
            events.titleChange = [this](const std::u16string& title) { WBTitleChange(title); };
            events.documentComplete = [this](const std::u16string& address) { WBDocumentComplete(address); };
            events.closeRequested = [this] { return WBWindowClosing(); };
            events.programKey = [this](int key, int) {
                if (key == Qt::Key_Tab) focusNextChild();
                else if (key == Qt::Key_Backtab) focusPreviousChild();
            };
            BrowserPane.WebBrowser->setEvents(std::move(events));
            // A fresh control has no history and nothing to stop; WBCommandStateChange enables the
            // buttons when the control reports a change.
            if (ui->WBBackBtn) ui->WBBackBtn->setEnabled(false);
            if (ui->WBForwardBtn) ui->WBForwardBtn->setEnabled(false);
            if (ui->WBStopBtn) ui->WBStopBtn->setEnabled(false);
            loadBrowserHistory();
            const bool silent = settingOn(&interfaceclass::Flags5, interfaceclass::kFlags5BrowserSilent);
            BrowserPane.WebBrowser->setSilent(silent);
            // The timer runs for as long as the control exists, whatever the options say. Each
            // tick asks autoRefreshPreview whether a refresh is due, so switching the option needs
            // no change here.
            BrowserPane.BrowserRefreshTimer = std::make_unique<ZolTimer>(this, kBrowserRefreshIntervalMs);
            BrowserPane.BrowserRefreshTimer->onTimer = [this] { WBAutoRefreshTimer(); };
            BrowserPane.BrowserRefreshTimer->setHeldDuringWaits(true);
            BrowserPane.BrowserRefreshTimer->setEnabled(true);
            // How the engine had to start (without its sandbox, as root) is said once per run.
            if (const std::u16string notice = takeBrowserStartNotice(); !notice.empty())
                showStatusMessage(notice.c_str(), kStatusNotice);
        } else {
            BrowserPane.WebBrowser.reset();
            showMessageDialog(this,
                              u"Could not create browser object. This feature requires Microsoft Internet Explorer "
                              u"v4.0 or greater.",
                              u"Zolvane: Can't Create Web Browser Object", kMessageError,
                              u"Can't create browser object.", nullptr);
        }
    }
    updateWBNavigationHints();
    return BrowserPane.WebBrowser != nullptr;
}

void TZOLQEForm::loadBrowserHistory() {
    interfaceclass* settings = browserSettings();
    if (!settings || !ui->WBOpenCombo) return;
    KXRegistryExW* registry = prg->globalConfig.registry.get();
    settings->browserList.loadFromRegistry(registry, RegistryRoot::CurrentUser, kBrowserHistoryKey,
                                           kBrowserHistoryMax, 0);
    const std::u16string home = makerAddress(MakerPage::Home);
    // The home address is a first entry for an empty history only; a stored history is left as it
    // was read.
    if (settings->browserList.count() == 0 && !home.empty()) settings->browserList.addStringEx2(home.c_str(), nullptr, 0);
    fillBrowserAddressBox();
    // Must follow fillBrowserAddressBox, which puts the previous text back and would overwrite the
    // newest address set here.
    if (const StrStoreW* first = settings->browserList.getString(0)) ui->WBOpenCombo->setEditText(toQString(*first));
}

void TZOLQEForm::fillBrowserAddressBox() {
    const interfaceclass* settings = browserSettings();
    if (!settings || !ui->WBOpenCombo) return;
    // Clearing an editable combo box also clears its text, so what the user has typed is kept
    // aside and restored after the list is rebuilt.
    const QString text = ui->WBOpenCombo->currentText();
    ui->WBOpenCombo->clear();
    for (std::uint32_t i = 0; i < settings->browserList.count(); ++i)
        if (const StrStoreW* entry = settings->browserList.getString(i)) ui->WBOpenCombo->addItem(toQString(*entry));
    ui->WBOpenCombo->setEditText(text);
}

void TZOLQEForm::deleteWebBrowser() {
    // The timer goes first so that no tick can find the control half gone. Forgetting the
    // previewed document as well leaves the pane ready for createWebBrowser to start over.
    BrowserPane.BrowserRefreshTimer.reset();
    BrowserPane.WebBrowser.reset();
    BrowserPane.BrowserPreviewDocument = DocumentRef();
}

// ---- showing and hiding --------------------------------------------------------------------------------------

int TZOLQEForm::toggleWebBrowser(std::uint32_t flags) {
    if (programClosing()) return 2;
    const volatileclass* state = runState();
    // While the main window is being built the request is dropped as a whole: the bit is not
    // flipped either, so the stored choice survives the start.
    if (!state || (state->runFlags.load() & volatileclass::kRunBuildingMainWindow)) return 0;
    interfaceclass* settings = browserSettings();
    if (settings && (flags & 0x1)) settings->Flags40 ^= interfaceclass::kFlags40WebBrowser;
    // Flag 0x1 flips the bit and 0x2 shows the pane without loading a page. NavigateBrowser passes
    // 0x3 because it is about to load an address itself, and a page loaded here would get in its
    // way.
    showWebBrowserPanel((flags & 0x2) ? kNoNavigateOnShow : 0);
    return 0;
}

// Brings the pane into line with the show bit, in both directions. It may be called when nothing
// has changed: a pane that is already visible is not shown or navigated again.
void TZOLQEForm::showWebBrowserPanel(std::uint32_t flags) {
    interfaceclass* settings = browserSettings();
    if (!settings || !ui->WebBrowserPanelSPX) return;
    if (showBitSet()) {
        if (!createWebBrowser()) {
            // Without a control the bit is taken back, so that the setting and the toolbar button
            // do not claim a browser that is not there.
            settings->Flags40 &= ~interfaceclass::kFlags40WebBrowser;
            updateToolbarButtons();
        } else {
            if (!BrowserPane.BrowserTipQueued) {
                BrowserPane.BrowserTipQueued = true;
                queueBrowserTip();
            }
            if (ui->WebBrowserPanelSPX->isHidden()) {
                ui->WebBrowserPanelSPX->show();
                updateMenus(kMenusBrowserPane);
                // In preview mode the current document may have changed while the pane was hidden,
                // so a page is loaded each time it appears. Otherwise that happens just the first
                // time, and later the old page is simply shown again.
                if ((previewMode() || !BrowserPane.BrowserNavigated) && !(flags & kNoNavigateOnShow)) {
                    // Set before the call because NavigateBrowser waits with events running, and
                    // this method could be entered again meanwhile.
                    BrowserPane.BrowserNavigated = true;
                    NavigateBrowser(u"", kNavByMode);
                }
            }
        }
    } else if (!ui->WebBrowserPanelSPX->isHidden()) {
        // Loading is stopped before the pane disappears, so that a page does not go on loading out
        // of sight.
        waitForBrowser(BrowserPane.WebBrowser.get(), kBrowserWaitStop);
        ui->WebBrowserPanelSPX->hide();
        // The focus may have been inside the pane; it goes to the editor so that typing has a
        // visible target.
        if (ui->ActiveEditView && ui->ActiveEditView->isVisible()) ui->ActiveEditView->setFocus();
    }
    // With the source tab set to be hidden, this call looks for an existing source document
    // without making one, and showWBSourceTab then hides its tab.
    if (settingOn(&interfaceclass::Flags4, interfaceclass::kFlags4HideBrowserSourceTab))
        showWBSourceTab(kSourceTabUnlessCurrent | kSourceTabFindOnly | kSourceTabKeepPage);
}

void TZOLQEForm::queueBrowserTip() {
    volatileclass* state = runState();
    if (!state) return;
    // The lock covers all three additions, so no other holder of it can put a command between the
    // pauses and the tip. The pauses are appended first and so stand ahead of the tip in the
    // queue.
    const std::lock_guard lock(state->commandQueueLock);
    state->commandQueue.addStringEx2(u"-PAUSE", nullptr, StringArrayStoreW::kAppend);
    state->commandQueue.addStringEx2(u"-PAUSE", nullptr, StringArrayStoreW::kAppend);
    state->commandQueue.addStringEx2(u"-IFACETIPFLAGINTEGRATEDBROWSER", nullptr, StringArrayStoreW::kAppend);
}

void TZOLQEForm::updateWebBrowser(std::uint32_t flags) {
    // While the window is built, the pane does not open on a page at start.
    showWebBrowserPanel((flags & kApplyViews) ? kNoNavigateOnShow : 0);
}

void TZOLQEForm::switchWebBrowserOff() {
    // toggleWebBrowser flips the bit, so without this test a browser that is already off would be
    // switched on.
    if (showBitSet()) toggleWebBrowser(0x1);
}

void TZOLQEForm::ViewWebBrowserClick() {
    if (!startupFinished()) return;
    QWidget* holder = browserPageSheet(*ui);
    // With the browser off, or its pane outside the two pages, the command is a plain on/off
    // switch.
    if (!showBitSet() || !holder || !ui->MainPageControl) {
        toggleWebBrowser(0x1);
        return;
    }
    // The pane lives in a page: F8 goes between that page and the editors, and the browser stays on.
    const QWidget* page = ui->MainPageControl->activePage();
    if (page == ui->BrowserSheet || page == ui->PreviewSheet) {
        // Goes back to the editor page used last, or to the main editors page when none has been
        // recorded.
        ui->MainPageControl->setActivePage(ui->LastEditorSheet ? ui->LastEditorSheet : ui->LMDEditorsSheet);
        return;
    }
    // The refresh must come before the skip flag is set: autoRefreshPreview uses that flag up and
    // returns without refreshing, so the other order would leave the old page on view.
    autoRefreshPreview(true);
    // The page change that follows would refresh once more.
    if (volatileclass* state = runState()) state->runFlags |= volatileclass::kRunSkipPreviewRefresh;
    ui->MainPageControl->setActivePage(previewMode() ? ui->PreviewSheet : ui->BrowserSheet);
}

// ---- navigating ----------------------------------------------------------------------------------------------

bool TZOLQEForm::canPreviewInBrowser(const fileinfoclass* document, const std::u16string& address,
                                     std::uint32_t flags) const {
    const prgconfigclass* config = prg ? prg->editorConfig : nullptr;
    // Without a configuration no extension counts as listed. A result of 0 or more from the search
    // is a hit.
    const auto extensionListed = [config](const StrStoreW& extension) {
        return config && extension.findInCommaList(config->BrowserPreviewExtensions.c_str(), 1) >= 0;
    };
    if (flags & kPreviewDocument) {
        if (!document) return false;
        StrStoreW extension(u"");
        document->getName(extension, fileinfoclass::kNameExtension);
        // The extension matters only for a document that has a file; a new, unsaved one can be
        // previewed whatever its name is.
        if (document->hasFile && !extensionListed(extension)) return false;
        // Text is required only when the caller asks for it with kPreviewNeedsText.
        return !(flags & kPreviewNeedsText) || document->hasText();
    }
    if (flags & kPreviewAddress) {
        StrStoreW extension(u"");
        getFileExtension(extension, address.c_str(), kExtUrlSegment | kExtSkipLanguage);
        if (extensionListed(extension)) return true;
        // A local file of another kind is not shown; a web address or a folder is.
        return !(isAbsoluteLocalPath(address.c_str()) && address.back() != u'/');
    }
    return false;
}

int TZOLQEForm::NavigateBrowser(const std::u16string& given, std::uint32_t flags) {
    // Translates "by mode" into the flags for the current mode and calls itself once; neither set
    // contains kNavByMode, so it goes no deeper. Preview mode shows a copy of the current
    // document, the other mode the address in the box.
    if (flags & kNavByMode)
        return NavigateBrowser(given, previewMode() ? (kNavNoSwitchOn | kNavSetAddressBox | kNavRestartTimer |
                                                       kNavPreviewCopy)
                                                    : (kNavNoSwitchOn | kNavFromAddressBox));
    // Switching on goes through toggleWebBrowser with 0x3, which makes the control and shows the
    // pane without loading a page of its own.
    if (!(flags & kNavNoSwitchOn) && !showBitSet()) toggleWebBrowser(0x3);
    std::u16string address = given;
    int result = kNavDone;
    bool skip = false;
    // The document whose copy is to be shown: the waits below run events, which may close it or make another
    // document current, and then its copy is not shown after all.
    DocumentRef previewed;
    if (flags & kNavPreviewCopy) {
        fileinfoclass* document = getCurrentFileInfo();
        if (!document) {
            BrowserPane.BrowserPreviewDocument = DocumentRef();
        } else {
            // A document without text ends the call before the control is touched, so the page on
            // view stays.
            if (!document->hasText()) return kNavNoText;
            const int saved = saveDocument(document, nullptr, document->codePage, document->hasBom != 0,
                                           kSaveBrowserCopy);
            if (saved < 0) {
                // A failed save leaves no address, and unless the address box supplies one the
                // call ends below with kNavNoAddress instead of showing an outdated copy.
                address.clear();
                BrowserPane.BrowserPreviewDocument = DocumentRef();
            } else {
                address = std::u16string(document->browserCopyName.view());
                // Both options must be on for the copy to be shown under a server address;
                // otherwise its local path is used.
                if (settingOn(&interfaceclass::Flags5, interfaceclass::kFlags5PathMapping) &&
                    settingOn(&interfaceclass::Flags5, interfaceclass::kFlags5MapNavigatedUrlOnly))
                    address = mappedPreviewAddress(address);
                if (flags & kNavSkipShown) {
                    // A save result of 1 is enough to skip. For other results the page on view is
                    // compared with the copy: a control already at that path is skipped too, and
                    // the caller can then reload it in place.
                    if (saved == 1) {
                        skip = true;
                        result = kNavSkipped;
                    } else if (BrowserPane.WebBrowser && !address.empty()) {
                        // The location is a file URL; its path is compared through the file-URL conversion (a
                        // POSIX path keeps its leading "/").
                        std::u16string shown;
                        if (pathFromFileUrl(shown, BrowserPane.WebBrowser->locationUrl()) && shown == address) {
                            skip = true;
                            result = kNavSkipped;
                        }
                    }
                }
                previewed = DocumentRef(document);
                BrowserPane.BrowserPreviewDocument = previewed;
            }
        }
    }
    // True only when a document's copy was asked for and that document has since been closed or is
    // no longer current. Plain addresses leave previewed empty, so for them this stays false.
    const auto previewGone = [this, &previewed] {
        const fileinfoclass* document = previewed.openIn(documentArray());
        return previewed.address() && (!document || document != getCurrentFileInfo());
    };
    if ((flags & kNavFromAddressBox) && ui->WBOpenCombo) address = fromQString(ui->WBOpenCombo->currentText());
    if (address.empty()) return kNavNoAddress;
    const bool showable = canPreviewInBrowser(nullptr, address, kPreviewAddress);
    if (BrowserPane.WebBrowser && showable) {
        if (!(flags & kNavNoStop)) {
            // The wait runs events, so the control and the document are both checked again before
            // going on. The same pair of checks follows the second wait.
            waitForBrowser(BrowserPane.WebBrowser.get(), kBrowserWaitStop);
            if (!BrowserPane.WebBrowser) return result;
            if (previewGone()) return kNavDocumentGone;
        }
        if (!BrowserPane.WebBrowser->isBusy()) {
            // A hidden main panel counts as not ready even if the last page is complete, so the
            // longer wait below is taken in that case as well.
            bool ready = BrowserPane.WebBrowser->readyState() == BrowserState::kReadyComplete &&
                         !(ui->WBMainPanel && ui->WBMainPanel->isHidden());
            if (!ready) {
                pauseForEvents(200);
                waitForBrowserReady(BrowserPane.WebBrowser.get(), ready);
                if (!BrowserPane.WebBrowser) return kNavBrowserGone;
                if (previewGone()) return kNavDocumentGone;
            }
            // A skipped copy goes through the waits like any other but is not loaded; the caller
            // learns of it from kNavSkipped.
            if (ready && !skip) BrowserPane.WebBrowser->navigate(address);
        } else if (previewed.address() && !skip) {
            // Still loading the page of the document shown before (one closed meanwhile, perhaps): the current
            // document's copy takes its place rather than waiting behind it.
            BrowserPane.WebBrowser->stop();
            BrowserPane.WebBrowser->navigate(address);
        }
        // From here on the refresh button and the automatic refresh have a page to work on; both
        // do nothing until this is set.
        BrowserPane.BrowserNavigated = true;
    }
    if (showable) {
        if ((flags & kNavSetAddressBox) && ui->WBOpenCombo) ui->WBOpenCombo->setEditText(toQString(address));
        if ((flags & kNavRestartTimer) && BrowserPane.BrowserRefreshTimer) {
            // Switching the timer off and on starts its interval again, so the next automatic
            // refresh counts from this page.
            BrowserPane.BrowserRefreshTimer->setEnabled(false);
            BrowserPane.BrowserRefreshTimer->setEnabled(true);
        }
    }
    return result;
}

std::u16string TZOLQEForm::mappedPreviewAddress(const std::u16string& path) {
    // The engine maps local paths to the server's addresses; without an engine or a rule the path stays.
    const EngineEntryPoints& e = engineEntryPoints();
    const char16_t* mapped = e.ZOLGetString5W ? e.ZOLGetString5W(ZOLENGINE_MAPPED_ADDRESS, path.c_str()) : nullptr;
    return mapped && *mapped ? std::u16string(mapped) : path;
}

// Reloads the page and then takes its source over through KXWBDocumentComplete. That method throws
// when there is no control, which is why the check after the wait must stay. Its refresh flag
// makes it wait for the reload and update the source document even though the address is the same.
void TZOLQEForm::refreshWebBrowser(bool keepFocus) {
    const FocusKeeper focus(keepFocus);
    waitForBrowser(BrowserPane.WebBrowser.get(), kBrowserWaitStop);
    if (!BrowserPane.WebBrowser) return;
    if (!BrowserPane.WebBrowser->isBusy()) BrowserPane.WebBrowser->refresh();
    KXWBDocumentComplete(kCompleteFromRefresh, u"");
}

// In preview mode this saves a new copy of the current document and shows it; otherwise it reloads
// the page on view. With kNavSkipShown, NavigateBrowser reports kNavSkipped when the copy is
// already in the control, and that is when a reload is needed. Any other result means no reload
// follows.
void TZOLQEForm::WBRefreshBtnClick() {
    if (!BrowserPane.BrowserNavigated) return;
    const FocusKeeper focus(true);
    {
        // The inner block ends the wait cursor before the timer is handled; the focus keeper
        // outside it lasts to the end of the method.
        const WaitCursor cursor;
        bool refresh = true;
        fileinfoclass* document = getCurrentFileInfo();
        // The source document is excluded because it is filled from the page itself; previewing it
        // would replace the page it came from.
        if (previewMode() && document && !document->isBrowserSource()) {
            if (canPreviewInBrowser(document, u"", kPreviewDocument | kPreviewNeedsText)) {
                refresh = NavigateBrowser(u"", kNavSkipShown | kNavPreviewCopy | kNavRestartTimer | kNavSetAddressBox |
                                                   kNavNoSwitchOn) == kNavSkipped;
            } else {
                showMessageDialog(this,
                                  u"Cannot preview the active document in the integrated web browser. This may be "
                                  u"because it does not have a previewable file extension. You can specify "
                                  u"previewable file extensions in the Editor Options.",
                                  u"Zolvane: Cannot Preview", kMessageError,
                                  u"Can't preview the document in the browser.", nullptr);
                return;
            }
        }
        if (refresh) refreshWebBrowser(false);
    }
    if (previewMode() && settingOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoRefresh) &&
        BrowserPane.BrowserRefreshTimer) {
        // The interval starts again here, so an automatic refresh does not follow right behind one
        // made by hand.
        BrowserPane.BrowserRefreshTimer->setEnabled(false);
        BrowserPane.BrowserRefreshTimer->setEnabled(true);
    }
}

void TZOLQEForm::WBBackBtnClick() {
    // In preview mode the page belongs to the current document, so going back means going to the
    // previous document, not to the control's last page.
    if (previewMode()) ViewPreviousDocumentClick(ui->WBBackBtn);
    else if (BrowserPane.WebBrowser) BrowserPane.WebBrowser->goBack();
}

void TZOLQEForm::WBForwardBtnClick() {
    if (previewMode()) ViewNextDocumentClick(ui->WBForwardBtn);
    else if (BrowserPane.WebBrowser) BrowserPane.WebBrowser->goForward();
}

void TZOLQEForm::WBStopButtonClick() {
    if (BrowserPane.WebBrowser) BrowserPane.WebBrowser->stop();
}

void TZOLQEForm::WBGoButtonClick() {
    interfaceclass* settings = browserSettings();
    if (!settings || !ui->WBOpenCombo) return;
    const std::u16string address = fromQString(ui->WBOpenCombo->currentText());
    std::int32_t index = -1;
    // An equal address is removed from the list rather than kept twice; since case counts,
    // "/A.htm" and "/a.htm" remain separate entries. A failure here is reported, but the
    // navigation still goes ahead.
    if (!settings->browserList.addStringEx2(address.c_str(), &index,
                                            StringArrayStoreW::kRemoveEqual | StringArrayStoreW::kCaseSensitive))
        showTaskDialog(this, u"addString() Error", u"Zolvane: Error", kMbIconError, u"Error", nullptr);
    settings->browserList.saveToRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                         kBrowserHistoryKey, kBrowserHistoryMax, 3);
    fillBrowserAddressBox();
    std::u16string status = u"Navigating to: ";
    status += address;
    showStatusMessage(status.c_str(), kStatusNotice);
    // Without kNavNoSwitchOn, the browser is switched on first if it is off.
    NavigateBrowser(address, 0);
}

void TZOLQEForm::WBOptionsClearHistoryClick() {
    interfaceclass* settings = browserSettings();
    if (!settings) return;
    settings->browserList.clear();
    // The empty list is written out at once, or the old entries would return when the control is
    // next made. The text in the address box stays, because fillBrowserAddressBox restores it.
    settings->browserList.saveToRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                         kBrowserHistoryKey, kBrowserHistoryMax, 3);
    fillBrowserAddressBox();
    showStatusMessage(u"Cleared integrated web browser history.", kStatusResult);
}

void TZOLQEForm::ViewWBSourceBtnClick() {
    if (startupFinished()) showWBSourceTab(0);
}

// ---- events --------------------------------------------------------------------------------------------------

void TZOLQEForm::WBCommandStateChange(int command, bool enabled) {
    if (command == BrowserControl::kCommandUpdate) {
        // The update notice carries no state to use, so Stop simply follows whether the control is
        // busy.
        if (ui->WBStopBtn) ui->WBStopBtn->setEnabled(browserBusy());
        return;
    }
    // In preview mode Back and Forward step through the documents and keep their state.
    if (previewMode()) return;
    if (command == BrowserControl::kCommandForward && ui->WBForwardBtn) ui->WBForwardBtn->setEnabled(enabled);
    if (command == BrowserControl::kCommandBack && ui->WBBackBtn) ui->WBBackBtn->setEnabled(enabled);
}

void TZOLQEForm::WBStatusTextChange(const std::u16string& text) {
    if (programClosing() || !showBitSet() || !ui->WebBrowserPanelSPX) return;
    // A docked pane reports in the main window's status bar; a floating one has its own.
    if (!ui->WebBrowserPanelSPX->isFloatingPanel()) showStatusMessage(text.c_str(), 0);
    else if (ui->WBStatusBar) ui->WBStatusBar->showMessage(toQString(text));
}

void TZOLQEForm::WBTitleChange(const std::u16string& title) {
    if (programClosing() || !showBitSet() || !ui->WebBrowserPanelSPX) return;
    ui->WebBrowserPanelSPX->setWindowTitle(title.empty() ? QStringLiteral("Web Browser Window")
                                                         : toQString(title) + QStringLiteral(" - Zolvane"));
}

void TZOLQEForm::WBDocumentComplete(const std::u16string& address) {
    const FocusKeeper focus(true);
    // The address is passed along but not read there: KXWBDocumentComplete asks the control for
    // its location, which may have moved on since the event.
    KXWBDocumentComplete(kCompleteFromEvent, address);
}

bool TZOLQEForm::WBWindowClosing() {
    // A close request is granted only while the program itself is closing; otherwise the pane
    // would be left with a dead control.
    if (programClosing()) return true;
    showMessageDialog(this, u"The integrated web browser is attempting to close but this is not allowed.",
                      u"Zolvane: Trying To Close Browser", kMessageInformation, u"Browser is not allowed to close.",
                      nullptr);
    return false;
}

// ---- the browser-source document ----------------------------------------------------------------------------

int TZOLQEForm::KXWBDocumentComplete(std::uint32_t flags, const std::u16string&) {
    if (programClosing()) return kCompleteClosing;
    // The caller must have checked the control; a null one here is a programming error, not a
    // state to carry on from.
    if (!BrowserPane.WebBrowser) throw Exception(u"TZOLQEForm::KXWBDocumentComplete(): WB is NULL");
    if (!showBitSet()) return kCompleteBrowserOff;
    bool complete = false;
    if (flags & kCompleteFromEvent) {
        // An event does not wait: if the control is still busy it leaves at once. A refresh has
        // just started a load and therefore waits for it. With neither flag the call ends as not
        // complete.
        if (BrowserPane.WebBrowser->isBusy()) return kCompleteBusy;
        complete = BrowserPane.WebBrowser->readyState() == BrowserState::kReadyComplete;
    } else if (flags & kCompleteFromRefresh) {
        waitForBrowser(BrowserPane.WebBrowser.get(), kBrowserWaitOnly);
        if (!BrowserPane.WebBrowser) return kCompleteDone;
        if (BrowserPane.WebBrowser->isBusy()) return reportUnfinishedPage();
        complete = true;
    }
    if (!complete) return kCompleteNotComplete;
    // Taken once, before the waits below, and used throughout for the address box, the repeat test
    // and the source document's location.
    const std::u16string address = BrowserPane.WebBrowser->locationUrl();
    if (address.empty()) return kCompleteNoAddress;
    // A closed document's copy that finished loading late, or the blank page shown for a document with nothing
    // to preview: neither is written as the browser's source (the closed document's copy is gone).
    if (isStalePreviewAddress(address)) return kCompleteStalePreview;
    if (ui->WBOpenCombo) ui->WBOpenCombo->setEditText(toQString(address));
    const auto noSourceDocument = [this] {
        showMessageDialog(this, u"KXWBDocumentComplete(): fileinfo is NULL", u"Zolvane: Error", kMessageError,
                          u"fileinfo is NULL", nullptr);
        return kCompleteNoSourceDocument;
    };
    // Makes sure the document exists but does not keep the pointer, since the waits that follow
    // may close it; it is looked up again before use.
    if (!getWBSourceDocument(nullptr, true)) return noSourceDocument();
    waitForBrowser(BrowserPane.WebBrowser.get(), kBrowserWaitOnly);
    if (!BrowserPane.WebBrowser) return kCompleteDone;
    if (programClosing()) return kCompleteClosing;
    if (BrowserPane.WebBrowser->isBusy()) return reportUnfinishedPage();

    // Asked a second time because the control may have moved to another page during the wait.
    if (isStalePreviewAddress(BrowserPane.WebBrowser->locationUrl())) return kCompleteStalePreview;

    const volatileclass* state = runState();
    const StrStoreW path(state ? state->browserSourcePath.c_str() : u"");
    if (!BrowserPane.WebBrowser->hasDocument()) return kCompleteNoDocument;
    // An empty path is treated as a failed write, so the user gets the status message instead of
    // nothing.
    const BrowserControl::SaveResult saved = path.isEmpty() ? BrowserControl::SaveResult::WriteFailed
                                                            : BrowserPane.WebBrowser->saveSource(std::u16string(path.view()));
    switch (saved) {
    case BrowserControl::SaveResult::Saved:
        break;
    case BrowserControl::SaveResult::NoDocument:
        return kCompleteNoDocument;
    case BrowserControl::SaveResult::CannotSave:
        return kCompleteCannotSave;
    case BrowserControl::SaveResult::WriteFailed: {
        std::u16string text = u"Failed to save browser source to \"";
        text.append(path.view());
        text += u"\".";
        showStatusMessage(text.c_str(), kStatusError);
        return kCompleteDone;
    }
    }
    if (programClosing()) return kCompleteClosing;

    // The same address reported again leaves the source document as it is, including the user's
    // edits in it. A refresh goes on, because the page may have new content under the old address.
    if (address == BrowserPane.LastBrowserSourceUrl && !(flags & kCompleteFromRefresh)) return kCompleteDone;
    BrowserPane.LastBrowserSourceUrl = address;
    fileinfoclass* source = getWBSourceDocument(nullptr, true);
    // The edited document is turned into an ordinary one without a file. Once it no longer counts
    // as the browser source, the lookup at the end of this block finds none and makes a fresh one
    // for the new page.
    if (source && source->isModified()) {
        // The user's edits stay in a document of their own that keeps the page's address.
        StrStoreW name(u"");
        source->getName(name, fileinfoclass::kNamePathOrAddress);
        source->setWebBrowserLocation(name.c_str(), 2);
        source->setWebBrowserLocation(u"", 1);
        source->hasFile = 0;
        source->flags |= fileinfoclass::kDetachedBrowserSource;
        source->setWebBrowserSource(false);
        source->updateOpenedListItem(fileinfoclass::kOpenedListRefresh);
        source = getWBSourceDocument(nullptr, true);
    }
    if (!source) return noSourceDocument();
    // The text is loaded before the document is marked as saved, so that filling it does not leave
    // it looking edited; an edited source would be split off at the next page.
    source->reload(path);
    source->setWebBrowserLocation(address.c_str(), 1);
    setFileSaved(source);
    source->updateOpenedListItem(fileinfoclass::kOpenedListRefresh | fileinfoclass::kOpenedListSort);
    updateTitle(nullptr, nullptr);

    pumpMessages();
    if (!previewMode() && settingOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoValidate)) {
        // ValidateIt is given no document, so the source tab is selected first. The closing test
        // comes after the messages are handled, because they may have started the shutdown.
        showWBSourceTab(kSourceTabUnlessCurrent | kSourceTabKeepPage);
        pumpMessages();
        if (!programClosing()) ValidateIt(nullptr, nullptr, 0x41, -1);
    }
    return kCompleteDone;
}

fileinfoclass* TZOLQEForm::browserPreviewDocument() const {
    // Looks the document up among the open ones, so a closed document gives null instead of an old
    // pointer.
    return BrowserPane.BrowserPreviewDocument.openIn(documentArray());
}

// Tells whether an address is the blank page or a copy that does not belong to the document now
// previewed. Names without the copy prefix are ordinary pages and are not stale. With the prefix,
// a missing preview or one without a copy name makes the address stale; otherwise it must match
// that copy.
bool TZOLQEForm::isStalePreviewAddress(const std::u16string& address) const {
    if (address == kBlankPageAddress) return true;
    std::u16string path;
    const bool local = pathFromFileUrl(path, address);
    const auto nameOf = [](std::u16string_view whole) {
        const auto slash = whole.rfind(u'/');
        return slash == std::u16string_view::npos ? whole : whole.substr(slash + 1);
    };
    const std::u16string_view shown = local ? std::u16string_view(path) : std::u16string_view(address);
    if (!nameOf(shown).starts_with(kBrowserCopyPrefix)) return false;
    const fileinfoclass* previewed = browserPreviewDocument();
    if (!previewed || previewed->browserCopyName.isEmpty()) return true;
    // A mapped copy shows under the server's address: only its name can be compared.
    return local ? shown != previewed->browserCopyName.view()
                 : nameOf(shown) != nameOf(previewed->browserCopyName.view());
}

void TZOLQEForm::dropClosedPreview() {
    BrowserControl* browser = BrowserPane.WebBrowser.get();
    // Nothing to drop while the previewed document is still open.
    if (!browser || browserPreviewDocument()) return;
    const std::u16string shown = browser->locationUrl();
    if (shown == kBlankPageAddress) return;
    // A load under way while the document it was for is gone is that document's copy.
    const bool loadingClosed = browser->isBusy() && BrowserPane.BrowserPreviewDocument.address();
    if (!loadingClosed && !isStalePreviewAddress(shown)) return;
    // Cleared before the blank page is loaded; otherwise a further call during that load would
    // take it for the closed document's copy and start it again.
    BrowserPane.BrowserPreviewDocument = DocumentRef();
    browser->stop();
    browser->navigate(kBlankPageAddress);
}

int TZOLQEForm::reportUnfinishedPage() {
    // The wait gave up: the page never finished. Say so rather than wait on.
    showStatusMessage(u"The web browser's page did not finish loading.", kStatusError);
    return kCompleteBusy;
}

fileinfoclass* TZOLQEForm::getWBSourceDocument(int* index, bool create) {
    // Set first, so that each way of finding nothing leaves -1 with the caller.
    if (index) *index = -1;
    fileinfoclass::DocumentArray* documents = documentArray();
    if (!documents) return nullptr;
    fileinfoclass* found = nullptr;
    for (std::uint32_t i = 0; i < documents->extent() && !found; ++i) {
        fileinfoclass* document = documents->getPointer(i);
        if (!document || !document->isBrowserSource()) continue;
        found = document;
        if (index) *index = static_cast<int>(i);
    }
    if (found || !create) return found;
    // In preview mode the new tab is not selected: that would make the source document current in
    // place of the one being previewed.
    AddNewFileTabParmClass request(nullptr, AddNewFileTabParmClass::kBrowserSource |
                                                (previewMode() ? AddNewFileTabParmClass::kNoSelect : 0));
    // The new document comes back through this pointer into the local variable, so found stays
    // null if none was made.
    request.outDocument = &found;
    AddNewFileTab(request);
    // Searches once more just to learn the position; with create off this cannot add another tab.
    if (found && index) getWBSourceDocument(index, false);
    return found;
}

int TZOLQEForm::showWBSourceTab(std::uint32_t flags) {
    fileinfoclass* source = getWBSourceDocument(nullptr, !(flags & kSourceTabFindOnly));
    // Finding nothing is an expected outcome in a find-only call and gives 2; when a document
    // should have been made, it is a failure and gives -1.
    if (!source) return (flags & kSourceTabFindOnly) ? 2 : -1;
    if ((flags & kSourceTabUnlessCurrent) && source == getCurrentFileInfo()) return 1;
    // Kept hidden while the browser does not use it: the selection hides the tab instead of showing it.
    if ((flags & kSourceTabFindOnly) && settingOn(&interfaceclass::Flags4, interfaceclass::kFlags4HideBrowserSourceTab))
        return selectTab(nullptr, source, nullptr, kSelectHideTab | kSelectNested | kSelectFromStrip);
    std::uint32_t select = kSelectIfNotSelected;
    if (flags & kSourceTabKeepPage) select |= kSelectFromStrip;
    return selectTab(nullptr, source, nullptr, select);
}

// ---- the automatic refresh ---------------------------------------------------------------------------------

void TZOLQEForm::WBAutoRefreshTimer() {
    if (programClosing() || ModalDepth > 0) return;
    autoRefreshPreview(false);
}

// Returns true only when a refresh was really run. A command skips the option and the page test
// but still has to pass the others, including the minimum gap.
bool TZOLQEForm::autoRefreshPreview(bool byCommand) {
    if (!BrowserPane.BrowserNavigated || ModalDepth > 0) return false;
    volatileclass* state = runState();
    if (state && (state->runFlags.load() & volatileclass::kRunSkipPreviewRefresh)) {
        // The flag covers a single call: it is cleared here, so the next request is served
        // normally.
        state->runFlags &= ~volatileclass::kRunSkipPreviewRefresh;
        return false;
    }
    const fileinfoclass* document = getCurrentFileInfo();
    if (!document || document->isBrowserSource() || !showBitSet() || !previewMode()) return false;
    if (!byCommand && !settingOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoRefresh))
        return false;
    if (!canPreviewInBrowser(document, u"", kPreviewDocument | kPreviewNeedsText)) return false;
    // The two optional functions in BrowserPane, this one and browserTickCount, replace the
    // application state and the clock when they are set.
    const bool active = BrowserPane.applicationIsActive ? BrowserPane.applicationIsActive() : QApplication::activeWindow() != nullptr;
    if (!active) return false;
    // Not while the user works in the batch window, nor behind a page that is not showing.
    if (BatchWizardForm && QApplication::activeWindow() == BatchWizardForm) return false;
    if (!byCommand) {
        const QWidget* holder = browserPageSheet(*ui);
        // A pane outside the two pages gives no holder and passes, since no page can be covering
        // it.
        if (holder && (!ui->MainPageControl || ui->MainPageControl->activePage() != holder)) return false;
    }
    const std::uint64_t now = BrowserPane.browserTickCount ? BrowserPane.browserTickCount() : getTickCount64();
    // With the last refresh at 5000, a request at 5600 is refused (600 is under 1000) and one at
    // 6000 goes ahead. The separate flag lets the first request through, when there is no earlier
    // time to compare with.
    if (BrowserPane.AutoRefreshTickSet && now - BrowserPane.LastAutoRefreshTick < kAutoRefreshMinGapMs) return false;
    if (browserBusy()) return false;
    // Recorded before the refresh because its waits run events: a tick arriving meanwhile is then
    // turned away by the gap test. A busy control returns before this, so the attempt does not use
    // up the gap.
    BrowserPane.LastAutoRefreshTick = now;
    BrowserPane.AutoRefreshTickSet = true;
    WBRefreshBtnClick();
    return true;
}
