// tzolqeform_browserdocks.cpp - the browser pane's options menu (modes, automatic refresh and validation, path
// mapping, silent mode, its status bar, find, print, help) and its docking: the quick docks, the pane made the
// whole of its dock, the floating pane, and the pane's visibility and dock events.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "editor/enginewindows.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/browser/browsercontrol.h"
#include "platform/browser/browserfinddialog.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Null until both prg and its interfaceSettings exist, so callers must test the result; bitOn,
// flipBit and setBit do this on behalf of the handlers below.
interfaceclass* settingsOf() { return prg ? prg->interfaceSettings : nullptr; }

// The word is passed as a pointer to member, which lets one helper read Flags2V45, Flags3, Flags5
// and Flags40 alike. Without settings the option reads as off.
bool bitOn(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    const interfaceclass* settings = settingsOf();
    return settings && (settings->*word & bit);
}

/// Flips bit of word; the new state (false without settings).
bool flipBit(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    interfaceclass* settings = settingsOf();
    if (!settings) return false;
    // Exclusive-or touches this one bit and leaves the other options in the word alone: 0b0110
    // with bit 0b0100 becomes 0b0010, and false is returned.
    settings->*word ^= bit;
    return (settings->*word & bit) != 0;
}

// Unlike flipBit this stores a given state, so repeating the call changes nothing: 0b0101 with bit
// 0b0100 switched off gives 0b0001, and the same again the next time. Without settings the request
// is dropped.
void setBit(std::uint32_t interfaceclass::*word, std::uint32_t bit, bool on) {
    if (interfaceclass* settings = settingsOf()) settings->*word = on ? settings->*word | bit : settings->*word & ~bit;
}

// The item is null when the menu was not built. setChecked does not emit triggered, the signal the
// click handlers are connected to, so refreshing the marks cannot flip a setting.
void check(QAction* item, bool on) {
    if (item) item->setChecked(on);
}

// Qt flips the mark of a checkable item by itself on each click. The mark is therefore only a
// display: the settings hold the real state, and the popup handlers set the marks from them.
QAction* checkableItem(QMenu* menu, const char* caption) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setCheckable(true);
    return item;
}

// The adjacent literals join into one string, so each piece needs its own trailing space or line
// breaks where the next one starts.
constexpr const char16_t* kQuickHelpText =
    u"Browse Mode: When in browse mode, you can use the integrated web browser as a normal browser, and the HTML "
    u"source is shown in a \"WB Source\" tab in the editor. This lets you easily validate HTML as you browse the web "
    u"and is great for checking the HTML output of dynamic pages made with languages like ASP and PHP.\n\n"
    u"Preview Mode: When in preview mode, the browser will change to show the currently selected document being "
    u"edited. This allows you see how your documents look in a browser while you work on them.\n\n"
    u"Auto Refresh in Preview Mode: Check this option to automatically refresh the browser view every few seconds "
    u"when in preview mode. This allows you to see the effect of your changes as you edit the source document in "
    u"the editor. The web browser must be in preview mode for this option to have an effect.\n\n"
    u"Auto Validate in Browse Mode: Check this option to automatically validate the page source as you browse the "
    u"web in the integrated web browser. The web browser must be in browse mode for this option to have an effect.";

}  // namespace

// ---- the menu ------------------------------------------------------------------------------------------------

void TZOLQEForm::buildBrowserOptions() {
    // With either control missing nothing below is created or connected.
    if (!ui->WBToolbar || !ui->MainPageControl) return;
    ui->WBOptions = new QMenu(QStringLiteral("Options"), this);
    QMenu* menu = ui->WBOptions;
    // The items are not put in an exclusive action group, here or in the submenus. That only one
    // of a set of alternatives is marked comes from the popup handlers, which work out every mark
    // of the set each time.
    ui->WBOptionsBrowse = checkableItem(menu, "&Browse Mode");
    ui->WBOptionsPreview = checkableItem(menu, "&Preview Mode");
    menu->addSeparator();
    ui->WBOptionsAutoRefresh = checkableItem(menu, "Auto &Refresh in Preview Mode");
    ui->WBOptionsAutoValidate = checkableItem(menu, "Auto &Validate in Browse Mode");
    menu->addSeparator();
    ui->WBOptionsPathMappingSubmenu = menu->addMenu(QStringLiteral("Path &Mapping"));
    QMenu* mapping = ui->WBOptionsPathMappingSubmenu;
    ui->WBOptionsPathMappingEnable = checkableItem(mapping, "Enable Path &Mapping");
    mapping->addSeparator();
    ui->WBOptionsPathMappingInternalLinks = checkableItem(mapping, "Map Internal Links");
    ui->WBOptionsPathMappingNavUrl = checkableItem(mapping, "Map Navigated URL Only");
    mapping->addSeparator();
    ui->WBOptionsPathMappingOptions = mapping->addAction(QStringLiteral("Path Mapping &Options..."));
    ui->WBOptionsQuickDockSubmenu = menu->addMenu(QStringLiteral("&Quick Dock"));
    QMenu* docks = ui->WBOptionsQuickDockSubmenu;
    ui->WBOptionsQuickDockBottom = checkableItem(docks, "&Bottom");
    ui->WBOptionsQuickDockLeft = checkableItem(docks, "&Left");
    ui->WBOptionsQuickDockRight = checkableItem(docks, "&Right");
    ui->WBOptionsQuickDockTab = checkableItem(docks, "&Tab");
    ui->WBOptionsQuickDockUndock = checkableItem(docks, "&Undock");
    ui->WBOptionsHideWhenInactive = checkableItem(menu, "Hide When Inactive");
    menu->addSeparator();
    ui->WBOptionsSilentMode = checkableItem(menu, "Silent Mode");
    ui->WBOptionsStatusBar = checkableItem(menu, "View S&tatus Bar");
    menu->addSeparator();
    ui->WBOptionsFind = menu->addAction(QStringLiteral("&Find (on This Page)..."));
    ui->WBOptionsPrint = menu->addAction(QStringLiteral("Pri&nt"));
    menu->addSeparator();
    ui->WBOptionsClearHistory = menu->addAction(QStringLiteral("Reset Browser History"));
    menu->addSeparator();
    ui->WBOptionsHelp = menu->addAction(QStringLiteral("&Help with Integrated Web Browser"));
    ui->WBOptionsQuickHelp = menu->addAction(QStringLiteral("Q&uick Help"));

    // Ties an item to a handler taking no arguments, so the checked value that triggered carries
    // is dropped and handlers go by the settings instead. Passing this as context ends the
    // connection with the form, and the Destroying test covers signals that still arrive while the
    // form is being torn down.
    const auto on = [this](QAction* item, void (TZOLQEForm::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] {
            if (!Destroying) (this->*handler)();
        });
    };
    on(ui->WBOptionsBrowse, &TZOLQEForm::WBOptionsBrowseClick);
    on(ui->WBOptionsPreview, &TZOLQEForm::WBOptionsPreviewClick);
    on(ui->WBOptionsAutoRefresh, &TZOLQEForm::WBOptionsAutoRefreshClick);
    on(ui->WBOptionsAutoValidate, &TZOLQEForm::WBOptionsAutoValidateClick);
    on(ui->WBOptionsPathMappingEnable, &TZOLQEForm::WBOptionsPathMappingEnableClick);
    on(ui->WBOptionsPathMappingInternalLinks, &TZOLQEForm::WBOptionsPathMappingInternalLinksClick);
    on(ui->WBOptionsPathMappingNavUrl, &TZOLQEForm::WBOptionsPathMappingNavUrlClick);
    on(ui->WBOptionsPathMappingOptions, &TZOLQEForm::WBOptionsPathMappingOptionsClick);
    on(ui->WBOptionsQuickDockBottom, &TZOLQEForm::WBOptionsQuickDockBottomClick);
    on(ui->WBOptionsQuickDockLeft, &TZOLQEForm::WBOptionsQuickDockLeftClick);
    on(ui->WBOptionsQuickDockRight, &TZOLQEForm::WBOptionsQuickDockRightClick);
    on(ui->WBOptionsQuickDockTab, &TZOLQEForm::WBOptionsQuickDockTabClick);
    on(ui->WBOptionsQuickDockUndock, &TZOLQEForm::WBOptionsQuickDockUndockClick);
    on(ui->WBOptionsHideWhenInactive, &TZOLQEForm::WBOptionsHideWhenInactiveClick);
    on(ui->WBOptionsSilentMode, &TZOLQEForm::WBOptionsSilentModeClick);
    on(ui->WBOptionsStatusBar, &TZOLQEForm::WBOptionsStatusBarClick);
    on(ui->WBOptionsFind, &TZOLQEForm::WBOptionsFindClick);
    on(ui->WBOptionsPrint, &TZOLQEForm::WBOptionsPrintClick);
    on(ui->WBOptionsClearHistory, &TZOLQEForm::WBOptionsClearHistoryClick);
    on(ui->WBOptionsHelp, &TZOLQEForm::WBHelpBtnClick);
    on(ui->WBOptionsQuickHelp, &TZOLQEForm::WBOptionsQuickHelpClick);
    // aboutToShow comes before the menu is drawn, so marks are read afresh at each opening and
    // settings changed elsewhere show up without anyone having to update the menu.
    connect(menu, &QMenu::aboutToShow, this, [this] { WBOptionsPopup(); });
    connect(mapping, &QMenu::aboutToShow, this, [this] { WBOptionsPathMappingSubmenuPopup(); });
    connect(docks, &QMenu::aboutToShow, this, [this] { WBOptionsQuickDockSubmenuPopup(); });

    // Created without a parent because addWidget hands the button over to the toolbar. With
    // InstantPopup a press opens the menu at once; the button has no action of its own.
    ui->WBOptionsBtn = new QToolButton;
    ui->WBOptionsBtn->setText(QStringLiteral("Options"));
    ui->WBOptionsBtn->setMenu(menu);
    ui->WBOptionsBtn->setPopupMode(QToolButton::InstantPopup);
    ui->WBToolbar->addWidget(ui->WBOptionsBtn);

    // The Preview and Browser pages hold the pane in docks of their own, each the whole page.
    const auto pageDock = [](QWidget* page, const QString& name) -> DockSite* {
        // A missing page yields a null dock, so code that compares a site with PreviewDock or
        // BrowserDock must first know that the site is not null. For a page that exists, its
        // layout must be in place by the time the host is added to it.
        if (!page) return nullptr;
        QMainWindow* host = DockSite::createNestedHost(page);
        page->layout()->addWidget(host);
        return new DockSite(name, host, Qt::TopDockWidgetArea);
    };
    ui->PreviewDock = pageDock(ui->PreviewSheet, QStringLiteral("PreviewDock"));
    ui->BrowserDock = pageDock(ui->BrowserSheet, QStringLiteral("BrowserDock"));

    // This handler's answer goes back to the tab control, unlike that of the change handler below,
    // which returns nothing.
    ui->MainPageControl->tabs()->setChangingHandler([this](int index) { return MainPageControlChanging(index); });
    ui->MainPageControl->tabs()->setChangeHandler([this](int) {
        if (!Destroying) MainPageControlChange();
    });
    if (DockablePanel* pane = ui->WebBrowserPanelSPX) {
        // Decided once the step that hid the pane has ended: moving it between docks hides and shows it again,
        // and a pane on a page not showing is out of view without being hidden itself.
        connect(pane, &DockablePanel::shownChanged, this, [this](bool visible) {
            // Only hiding is of interest; showing the pane needs no follow-up here.
            if (Destroying || visible) return;
            // A zero timer fires once control is back in the event loop. Destroying is tested
            // again inside because teardown can begin between the signal and the timer.
            QTimer::singleShot(0, this, [this] {
                if (!Destroying) WebBrowserPanelSPXVisibleChanged();
            });
        });
        // Handled at once, unlike hiding. The new site is not passed on, since whoever needs it
        // can ask the pane.
        connect(pane, &DockablePanel::siteChanged, this, [this](DockSite*) {
            if (!Destroying) WebBrowserPanelSPXDockChanged();
        });
    }
}

// Browse and Preview are two views of a single bit, so exactly one of them is marked; without
// settings the bit reads as clear and Browse is the marked one.
void TZOLQEForm::WBOptionsPopup() {
    const bool preview = bitOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserPreviewMode);
    check(ui->WBOptionsPreview, preview);
    check(ui->WBOptionsBrowse, !preview);
    check(ui->WBOptionsAutoRefresh, bitOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoRefresh));
    check(ui->WBOptionsAutoValidate,
          bitOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoValidate));
    check(ui->WBOptionsHideWhenInactive, bitOn(&interfaceclass::Flags3, interfaceclass::kFlags3BrowserHideInactive));
    check(ui->WBOptionsStatusBar, bitOn(&interfaceclass::Flags3, interfaceclass::kFlags3BrowserStatusBar));
    check(ui->WBOptionsSilentMode, bitOn(&interfaceclass::Flags5, interfaceclass::kFlags5BrowserSilent));
}

// The new state is not needed: Qt has already flipped the mark, and WBOptionsPopup sets it from
// the setting at the next opening.
void TZOLQEForm::WBOptionsAutoRefreshClick() {
    flipBit(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoRefresh);
}

void TZOLQEForm::WBOptionsAutoValidateClick() {
    flipBit(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserAutoValidate);
}

void TZOLQEForm::WBOptionsHideWhenInactiveClick() {
    flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3BrowserHideInactive);
    // Has to follow the flip, so that whatever is refreshed reads the new value.
    updateMenus(kMenusBrowserPane);
}

void TZOLQEForm::WBOptionsSilentModeClick() {
    // The setting changes even when no browser exists yet; an existing one is told straight away.
    // Without settings flipBit gives false, and the check below then takes back the mark Qt put on
    // the item.
    const bool silent = flipBit(&interfaceclass::Flags5, interfaceclass::kFlags5BrowserSilent);
    if (BrowserPane.WebBrowser) BrowserPane.WebBrowser->setSilent(silent);
    check(ui->WBOptionsSilentMode, silent);
}

void TZOLQEForm::WBOptionsStatusBarClick() {
    flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3BrowserStatusBar);
    updateMenus(kMenusBrowserPane);
}

void TZOLQEForm::WBOptionsFindClick() {
    // The order of the tests matters: the browser pointer is proved before it is used, and the
    // dialog takes the browser by reference. A page still loading makes the command do nothing,
    // without a message.
    if (!startupFinished() || !BrowserPane.WebBrowser || !BrowserPane.WebBrowser->hasDocument() ||
        BrowserPane.WebBrowser->readyState() != BrowserState::kReadyComplete)
        return;
    BrowserFindDialog::open(*BrowserPane.WebBrowser, ui->WebBrowserPanelSPX);
}

// Lays the address box out by hand, as wide as the panel less a small margin and centred in its
// height. Where scaleForDpi leaves numbers unchanged, a room of 300 by 30 and a preferred height
// of 22 give a box 298 wide, 4 below the top.
void TZOLQEForm::WBAddressBarPanelResize() {
    if (!ui->WBAddressBarPanel || !ui->WBOpenCombo) return;
    const QRect room = ui->WBAddressBarPanel->contentsRect();
    // The lower limit wins in a narrow panel: a room 40 wide still gets a box of 50, which runs
    // past the panel's edge.
    const int width = std::max(room.width() - scaleForDpi(2), scaleForDpi(50));
    const int height = ui->WBOpenCombo->sizeHint().height();
    // The inner max keeps a box taller than the room at the top edge instead of starting above it.
    ui->WBOpenCombo->setGeometry(room.left(), room.top() + std::max(0, (room.height() - height) / 2), width, height);
}

void TZOLQEForm::WBOptionsPrintClick() {
    bool printed = false;
    if (BrowserPane.WebBrowser && BrowserPane.WebBrowser->hasDocument() && !BrowserPane.WebBrowser->isBusy()) {
        try {
            BrowserPane.WebBrowser->print();
            // Reached only if print() did not throw. No browser, no document, a busy browser and a
            // standard exception all leave printed false and so end in the same status message.
            printed = true;
        } catch (const std::exception&) {
            printed = false;
        }
    }
    if (!printed)
        showStatusMessage(u"Print failed. Is printing supported and enabled? Is the page fully loaded?",
                          kStatusError | kStatusBeep);
}

void TZOLQEForm::WBHelpBtnClick() {
    // The help entry point can be null, and the command then does nothing.
    if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
        help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, u"integrated_web_browser.htm", 0);
}

void TZOLQEForm::WBOptionsQuickHelpClick() {
    showTaskDialog(ui->WebBrowserPanelSPX, kQuickHelpText, u"Zolvane: Web Browser Quick Help", kMbIconInformation,
                   u"Web Browser Quick Help", nullptr);
}

// ---- path mapping --------------------------------------------------------------------------------------------
// The rules live in the engine's link-checker settings; the preview asks the engine for the mapped address.

void TZOLQEForm::WBOptionsPathMappingSubmenuPopup() {
    // One bit decides between the two mapping scopes, so exactly one is marked, and it stays
    // marked while mapping itself is off.
    const bool navigatedOnly = bitOn(&interfaceclass::Flags5, interfaceclass::kFlags5MapNavigatedUrlOnly);
    check(ui->WBOptionsPathMappingEnable, bitOn(&interfaceclass::Flags5, interfaceclass::kFlags5PathMapping));
    check(ui->WBOptionsPathMappingInternalLinks, !navigatedOnly);
    check(ui->WBOptionsPathMappingNavUrl, navigatedOnly);
}

void TZOLQEForm::WBOptionsPathMappingEnableClick() {
    flipBit(&interfaceclass::Flags5, interfaceclass::kFlags5PathMapping);
    // Refreshes whichever way the bit went: switching mapping off changes the address to load just
    // as switching it on does.
    WBRefreshBtnClick();
}

void TZOLQEForm::WBOptionsPathMappingInternalLinksClick() {
    // Set rather than flipped, so choosing the scope that is already in force keeps it. With
    // mapping off the choice is only stored, and the page is not reloaded.
    setBit(&interfaceclass::Flags5, interfaceclass::kFlags5MapNavigatedUrlOnly, false);
    if (bitOn(&interfaceclass::Flags5, interfaceclass::kFlags5PathMapping)) WBRefreshBtnClick();
}

void TZOLQEForm::WBOptionsPathMappingNavUrlClick() {
    setBit(&interfaceclass::Flags5, interfaceclass::kFlags5MapNavigatedUrlOnly, true);
    if (bitOn(&interfaceclass::Flags5, interfaceclass::kFlags5PathMapping)) WBRefreshBtnClick();
}

void TZOLQEForm::WBOptionsPathMappingOptionsClick() {
    if (startupFinished()) openValidatorOptions(this, ZOLENGINE_OPTIONS_PAGE_PATH_MAPPING);
}

// ---- docking -------------------------------------------------------------------------------------------------

int TZOLQEForm::quickDockSize(QuickDock where, int clientWidth, int clientHeight, int resultsHeight) {
    long size = 0;
    int room = 0;
    switch (where) {
    case QuickDock::Left:
    case QuickDock::Right:
        room = clientWidth;
        // A client width of 1000 gives 450. A negative width is taken as zero here and then
        // rejected by the room test below.
        size = std::lround(0.45 * std::max(clientWidth, 0));
        break;
    case QuickDock::Bottom:
        // The pane gets half of what the results window leaves: a height of 800 with results of
        // 200 gives 300. Results of 900 are cut to 800, which leaves 0, and the final clamp raises
        // that to 1.
        room = clientHeight;
        // A results window taller than the room (a stored size from another screen) counts as the whole room.
        size = std::lround(0.5 * std::max(clientHeight - std::clamp(resultsHeight, 0, std::max(clientHeight, 0)), 0));
        break;
    case QuickDock::Tab:
    case QuickDock::Undock:
        return 0;
    }
    // Must come before the clamp, whose lower bound of 1 may not exceed its upper bound.
    if (room <= 0) return 0;
    // Keeps the answer positive for any real room: a width of 1 rounds to 0 and is raised to 1, so
    // the caller does not mistake it for the zero that means no size.
    return std::clamp(static_cast<int>(size), 1, room);
}

// The marks show where the pane is now, not which item was last picked. Each comparison first asks
// for a site, because a pane without one would otherwise match a dock pointer that is itself null.
void TZOLQEForm::WBOptionsQuickDockSubmenuPopup() {
    const DockablePanel* pane = ui->WebBrowserPanelSPX;
    const DockSite* site = pane ? pane->site() : nullptr;
    check(ui->WBOptionsQuickDockBottom, site && site == ui->BottomDockSite);
    check(ui->WBOptionsQuickDockLeft, site && site == ui->LeftDockSite);
    check(ui->WBOptionsQuickDockRight, site && site == ui->RightDockSite);
    check(ui->WBOptionsQuickDockTab, site && (site == ui->BrowserDock || site == ui->PreviewDock));
    check(ui->WBOptionsQuickDockUndock, pane && pane->isFloatingPanel());
}

// Tab only changes the page, Undock floats the pane, and the other three move it to a dock of the
// main window and size it there.
void TZOLQEForm::quickDockWebBrowser(QuickDock where) {
    DockablePanel* pane = ui->WebBrowserPanelSPX;
    if (!pane || programClosing()) return;
    // The pane itself is not moved in this branch. The preview bit picks the page, and page
    // changes are hooked to MainPageControlChange in buildBrowserOptions.
    if (where == QuickDock::Tab) {
        if (ui->MainPageControl)
            ui->MainPageControl->setActivePage(
                bitOn(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45BrowserPreviewMode) ? ui->PreviewSheet
                                                                                                 : ui->BrowserSheet);
        return;
    }
    if (where == QuickDock::Undock) {
        // The site and the page are read before anything changes, because switching the page below
        // can dock the pane elsewhere.
        const DockSite* was = pane->site();
        const QWidget* page = ui->MainPageControl ? ui->MainPageControl->activePage() : nullptr;
        const bool fromPage = was && (was == ui->BrowserDock || was == ui->PreviewDock);
        // The window goes back to the editors first: a split page docks the pane beside them, and the pane is
        // to float whichever page that is.
        if (fromPage && bitOn(&interfaceclass::Flags40, interfaceclass::kFlags40WebBrowser) && page &&
            page != ui->LMDEditorsSheet && page != ui->VertPreviewSheet && page != ui->HorzPreviewSheet)
            ui->MainPageControl->setActivePage(ui->LastEditorSheet ? ui->LastEditorSheet : ui->LMDEditorsSheet);
        // Comes after the page switch so that floating has the last word over any docking the
        // switch caused.
        pane->setFloatingPanel();
        keepFormOnScreen(pane);  // a floating place off every screen comes back onto the desktop
        return;
    }
    // Tab and Undock have returned by now, so the last alternative can only be Right.
    DockSite* site = where == QuickDock::Bottom ? ui->BottomDockSite
                     : where == QuickDock::Left ? ui->LeftDockSite
                                                : ui->RightDockSite;
    // Checked before the move, so a refused or unusable dock leaves the pane where it was.
    if (!site || !site->host() || !panelMayDockAt(*pane, *site)) return;
    // The move has to precede the sizing, as resizeDocks works on panels that already belong to
    // that host.
    pane->moveToSite(site);
    const QRect client = rect();
    // A hidden results window takes no room and counts as 0, which gives a bottom pane half the
    // client height. The side docks ignore this value.
    const int results = ui->ResultsPanel && !ui->ResultsPanel->isHidden() ? ui->ResultsPanel->height() : 0;
    const int size = quickDockSize(where, client.width(), client.height(), results);
    if (size > 0)
        site->host()->resizeDocks({pane}, {size}, where == QuickDock::Bottom ? Qt::Vertical : Qt::Horizontal);
    // The resize above set how deep the pane reaches into the window; this one stretches it along
    // the dock, in the other direction.
    maximizeWebBrowserPanel();
    // Once more when the layout has settled.
    if (volatileclass* state = prg ? prg->runtimeState : nullptr) {
        // Held to the end of the block, so the search for a waiting entry and the append happen as
        // one step with respect to others taking the same lock.
        const std::lock_guard lock(state->commandQueueLock);
        // One waiting maximise is enough: a second would only repeat it.
        state->commandQueue.addStringEx2(u"-MaximizeWebBrowserPanelSPX", nullptr,
                                         StringArrayStoreW::kAppend | StringArrayStoreW::kOnlyIfAbsent);
    }
}

// Does nothing for a pane that is hidden, floating or in a page dock, where it already has the
// whole page. Calling it again merely asks for the same size, which is why quickDockWebBrowser can
// run it now and queue it for later.
void TZOLQEForm::maximizeWebBrowserPanel() {
    DockablePanel* pane = ui->WebBrowserPanelSPX;
    if (!pane || pane->isHidden() || pane->isFloatingPanel() || programClosing()) return;
    const DockSite* site = pane->site();
    if (!site || !site->host() || site == ui->BrowserDock || site == ui->PreviewDock) return;
    QMainWindow* host = site->host();
    // Across the dock: the height of a side dock, the width of the bottom one. Qt leaves the dock's other
    // panels their least size.
    const bool side = site->area() == Qt::LeftDockWidgetArea || site->area() == Qt::RightDockWidgetArea;
    // In a host of 1200 by 800, a pane in the left dock asks for a height of 800 and one in the
    // bottom dock for a width of 1200.
    host->resizeDocks({pane}, {side ? host->height() : host->width()}, side ? Qt::Vertical : Qt::Horizontal);
}

// ---- the pane's events ---------------------------------------------------------------------------------------

void TZOLQEForm::WebBrowserPanelSPXVisibleChanged() {
    // Only a pane hidden itself counts (the user closed it): one on a page not showing is merely out of view.
    const DockablePanel* pane = ui->WebBrowserPanelSPX;
    // Runs from the zero timer in buildBrowserOptions, so a pane that was hidden only while
    // changing docks is showing again by now and is passed over here.
    if (programClosing() || !pane || !pane->isHidden()) return;
    // Acts only while the setting still says the browser is on. If the bit is already clear, the
    // hidden pane agrees with it and nothing is toggled.
    if (bitOn(&interfaceclass::Flags40, interfaceclass::kFlags40WebBrowser)) toggleWebBrowser(0x1);
}

// The Quick Dock marks need no update here, since their submenu works them out from the pane's
// site whenever it opens.
void TZOLQEForm::WebBrowserPanelSPXDockChanged() { updateMenus(kMenusBrowserPane); }
