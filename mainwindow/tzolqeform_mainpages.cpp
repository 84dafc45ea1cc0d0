// tzolqeform_mainpages.cpp - the main page control: the Editor page, the Preview and Browser pages that hold
// the browser pane, and the two split pages that show the editors beside it; the page sets the browser's mode.
//
// The handlers may wait on the browser (navigating runs the event loop), so a click on another page can arrive
// while one change runs: it is refused before anything moves, and the page, the pane and the settings bits stay
// as the running change leaves them.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "editor/editorfunctions.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/panel.h"
#include "platform/ui/tabcontrol.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QLayout>

namespace {

interfaceclass* pageSettings() { return prg ? prg->interfaceSettings : nullptr; }

bool showBitOn() {
    const interfaceclass* settings = pageSettings();
    return settings && (settings->Flags40 & interfaceclass::kFlags40WebBrowser);
}

bool previewModeOn() {
    const interfaceclass* settings = pageSettings();
    return settings && (settings->Flags2V45 & interfaceclass::kFlags2V45BrowserPreviewMode);
}

void setPreviewMode(bool on) {
    interfaceclass* settings = pageSettings();
    if (!settings) return;
    if (on) settings->Flags2V45 |= interfaceclass::kFlags2V45BrowserPreviewMode;
    else settings->Flags2V45 &= ~interfaceclass::kFlags2V45BrowserPreviewMode;
}

bool mainWindowBuilt() {
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    return state && !(state->runFlags.load() & volatileclass::kRunBuildingMainWindow);
}

/// Sets flag for its lifetime.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

bool TZOLQEForm::MainPageControlChanging(int newIndex) {
    if (!startupFinished() || !ui->MainPageControl) return true;
    if (BrowserPane.MainPageChangeRunning || programClosing()) return false;
    const QWidget* page = ui->MainPageControl->page(newIndex);
    // The pane's dock event refreshes the menus, which must not send the page elsewhere meanwhile.
    const RunningFlag running(BrowserPane.MainPageChangeRunning);
    if (ui->WebBrowserPanelSPX) {
        if (page == ui->PreviewSheet) ui->WebBrowserPanelSPX->moveToSite(ui->PreviewDock);
        else if (page == ui->BrowserSheet) ui->WebBrowserPanelSPX->moveToSite(ui->BrowserDock);
    }
    // The strip already shows the new index while it asks: the page being left is the one last reported.
    LastMainPageIndex = ui->MainPageControl->tabs()->reportedIndex();
    return true;
}

void TZOLQEForm::moveEditorsTo(QWidget* page) {
    Panel* editors = ui->BothLMDEditsPanel;
    if (!editors || !page || !page->layout() || editors->parentWidget() == page) return;
    page->layout()->addWidget(editors);
    editors->show();
}

void TZOLQEForm::MainPageControlChange() {
    if (!startupFinished() || programClosing() || !ui->MainPageControl) return;
    const RunningFlag running(BrowserPane.MainPageChangeRunning);
    QWidget* page = ui->MainPageControl->activePage();
    const DockablePanel* pane = ui->WebBrowserPanelSPX;
    if (page == ui->LMDEditorsSheet) {
        if (isWebBrowserShown() && pane) {
            // Leaving a split page turns the browser off only while it is still where that page put it.
            const QWidget* left = ui->MainPageControl->page(LastMainPageIndex);
            const DockSite* site = pane->site();
            if ((left == ui->HorzPreviewSheet && site && site == ui->BottomDockSite) ||
                (left == ui->VertPreviewSheet && site && site == ui->RightDockSite))
                hideWebBrowser();
        }
        moveEditorsTo(ui->LMDEditorsSheet);
        if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
        ui->LastEditorSheet = ui->LMDEditorsSheet;
    } else if (page == ui->PreviewSheet) {
        if (!ensureWebBrowserShown(kEnsurePreviewMode)) {
            if (!previewModeOn()) WBOptionsPreviewClick();
            else autoRefreshPreview(true);
        }
    } else if (page == ui->BrowserSheet) {
        if (!showBitOn()) {
            setPreviewMode(false);
            toggleWebBrowser(0x1);
        } else if (previewModeOn()) {
            WBOptionsBrowseClick();
        } else {
            autoRefreshPreview(true);
        }
    } else if (page == ui->VertPreviewSheet || page == ui->HorzPreviewSheet) {
        ui->LastEditorSheet = page;
        moveEditorsTo(page);
        quickDockWebBrowser(page == ui->VertPreviewSheet ? QuickDock::Right : QuickDock::Bottom);
        if (!ensureWebBrowserShown(kEnsurePreviewMode | kEnsureStatusText) && previewModeOn())
            autoRefreshPreview(true);
        if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
    }
    updateWebBrowserButtons();
}

bool TZOLQEForm::hideWebBrowser() {
    if (programClosing()) return true;
    if (!mainWindowBuilt() || !showBitOn()) return false;
    toggleWebBrowser(0x1);
    return true;
}

bool TZOLQEForm::ensureWebBrowserShown(std::uint32_t flags) {
    if (programClosing()) return true;
    if (!mainWindowBuilt() || showBitOn()) return false;
    if (flags & kEnsurePreviewMode) setPreviewMode(true);
    toggleWebBrowser(0x1);
    if (flags & kEnsureStatusText)
        showStatusMessage(u"The browser is in preview mode; change to browse mode to browse the Internet while "
                          u"checking the source.",
                          kStatusNotice);
    return true;
}

void TZOLQEForm::WBOptionsPreviewClick() {
    if (!startupFinished()) return;
    const DockablePanel* pane = ui->WebBrowserPanelSPX;
    if (pane && ui->BrowserDock && pane->site() == ui->BrowserDock && ui->MainPageControl) {
        ui->MainPageControl->setActivePage(ui->PreviewSheet);
        return;
    }
    setPreviewMode(true);
    updateWBNavigationHints();
    NavigateBrowser(u"", kNavNoSwitchOn | kNavSetAddressBox | kNavRestartTimer | kNavPreviewCopy);
}

void TZOLQEForm::WBOptionsBrowseClick() {
    if (!startupFinished()) return;
    const DockablePanel* pane = ui->WebBrowserPanelSPX;
    if (pane && ui->PreviewDock && pane->site() == ui->PreviewDock && ui->MainPageControl) {
        ui->MainPageControl->setActivePage(ui->BrowserSheet);
        return;
    }
    setPreviewMode(false);
    updateWBNavigationHints();
}
