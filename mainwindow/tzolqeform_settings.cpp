// tzolqeform_settings.cpp - TZOLQEForm: the window following its settings: applySettings (views, toolbars, panels,
// full screen, the results window, split view) and updateMenus (menus, fonts, locks and lists by request bits),
// with the view toggles that flip a setting and apply it.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/linkscolumns_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "batch/tbatchwizardform.h"
#include "document/fileinfoclass.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "platform/base/shellopen.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/volatileclass.h"
#include "support/pathreference.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <string>

namespace {



/// The run-time state while the program runs normally; null while it is closing.
volatileclass* runningState() {
    // The callers use prg without testing it again after a non-null answer, so the test of prg
    // here also covers them.
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return nullptr;
    const ZolApplication* app = ZolApplication::instance();
    if (app && app->isTerminating()) return nullptr;
    return prg->runtimeState;
}

/// 0 normal, 1 minimised, 2 maximised.
std::uint8_t windowStateCode(const QWidget& window) {
    // Minimised is tested first because Qt can report both states at once; a maximised window that
    // was then minimised gives 1, not 2.
    if (window.windowState() & Qt::WindowMinimized) return 1;
    if (window.windowState() & Qt::WindowMaximized) return 2;
    return 0;
}

// Compares with isHidden rather than isVisible: a child of a window not yet shown is not visible
// though it was never hidden, and isVisible would misjudge it. Skipping calls that change nothing
// also spares the show and hide events.
void setShown(QWidget* widget, bool shown) {
    if (widget && widget->isHidden() == shown) widget->setVisible(shown);
}

void setChecked(QAction* action, bool checked) {
    if (action) action->setChecked(checked);
}

/// Pixels of the screen from pixels at 96 dpi (toPixelsAt96 goes back).
int toScreenPixels(int at96) { return scaleForDpi(at96); }

bool isSegoeUi(const StrStoreW& name) {
    return QString::compare(QString::fromStdU16String(std::u16string(name.view())), QStringLiteral("Segoe UI"),
                            Qt::CaseInsensitive) == 0;
}

/// What kMenusAll adds: every step but the Validate menu, the New submenu, the Open Documents caption and the
/// repaint, and neither modifier.
constexpr std::uint32_t kMenusAllMask = 0x13FF9FCE;

/// Bits of showResultsPanel.
constexpr std::uint32_t kResultsPanelForce = 0x1;

/// The least height of the results window at 96 dpi, and its greatest share of the editor-and-results panel.
constexpr int kResultsPanelMinHeight = 150;
constexpr double kResultsPanelMaxShare = 0.85;

}  // namespace

// The stored sizes are kept at 96 dpi so that they stay meaningful on another screen. At 144 dpi,
// 300 pixels give 300 * 96 / 144 = 200. At 96 dpi, or when no usable dpi is known, the value is
// returned unchanged.
int toPixelsAt96(int pixels) {
    const int dpi = getScreenDpi();
    return dpi == 96 || dpi <= 0 ? pixels : static_cast<int>(std::lround(pixels * 96.0 / dpi));
}

// ---- applySettings ----

EditViewSettings TZOLQEForm::editViewSettings() const {
    EditViewSettings settings;
    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    if (prg && prg->editorConfig) settings.rightMarginColumn = prg->editorConfig->RightMargin;
    if (!options) return settings;
    const std::uint32_t f40 = options->Flags40;
    settings.rightMarginLine = (f40 & interfaceclass::kFlags40RightMarginLine) != 0;
    // WrapAtRuler counts only while WordWrap is on: with WordWrap off the result is None whatever
    // the ruler bit says.
    settings.wrap = !(f40 & interfaceclass::kFlags40WordWrap)     ? EditWrap::None
                    : (f40 & interfaceclass::kFlags40WrapAtRuler) ? EditWrap::Ruler
                                                                  : EditWrap::Window;
    settings.dragDropEditing = (f40 & interfaceclass::kFlags40DragDropEditing) != 0;
    settings.cursorBoundToChars = (f40 & interfaceclass::kFlags40CursorBoundToChars) != 0;
    settings.useTabs = (f40 & interfaceclass::kFlags40UseTabs) != 0;
    settings.autoIndent = (f40 & interfaceclass::kFlags40AutoIndent) != 0;
    settings.highlightCaretLine = (options->Flags4 & interfaceclass::kFlags4HighlightCaretLine) != 0;
    settings.keepTrailingBlanks = (options->Flags3 & interfaceclass::kFlags3KeepBlanks) != 0;
    settings.horizontalRuler = (options->Flags3 & interfaceclass::kFlags3HorzRuler) != 0;
    settings.verticalRuler = (options->Flags3 & interfaceclass::kFlags3VertRuler) != 0;
    return settings;
}

// Brings the window in line with the stored settings. The order is editors, toolbars and side
// panels, full screen or normal frame, and last the buttons, split view and browser, which depend
// on the state reached before. It does nothing until mainWindowReady is set, so a toggle clicked
// earlier changes the setting without any effect on the window yet.
void TZOLQEForm::applySettings(std::uint32_t flags) {
    volatileclass* state = runningState();
    if (!state || !state->mainWindowReady) return;
    // Showing and hiding panels raises signals whose handlers apply the settings again: they find the flag off.
    struct ReadyAgain {
        volatileclass* state;
        ~ReadyAgain() {
            // Runs on each way out, including the early returns below. The comparison skips the
            // write when prg or its run-time state has been replaced meanwhile, since the
            // remembered pointer would then be stale.
            if (prg && prg->runtimeState == state) state->mainWindowReady = 1;
        }
    } readyAgain{state};
    state->mainWindowReady = 0;
    interfaceclass* settings = prg->interfaceSettings;
    if (!settings) return;

    setShellPanesDynamicRefresh((settings->Flags2V45 & interfaceclass::kFlags2V45ShellDynamicRefresh) != 0);
    const EditViewSettings viewSettings = editViewSettings();
    // The second view gets its options even while the split is off, so it is up to date when it
    // appears.
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2}) {
        if (!view) continue;
        view->setViewSettings(viewSettings);
        applyViewOptions(view, kViewOptionsAll);
    }
    // This short path stands before the test for a minimised window, so the gutter, line number
    // and right margin toggles take effect in that state too.
    if (flags & kApplyEditViewsOnly) {
        updateToolbarButtons();
        return;
    }
    // A minimised window stops here: its panels, frame and placement stay as they are until
    // settings are applied again.
    if (windowState() & Qt::WindowMinimized) return;

    // Screen updates wait for the end.
    const bool updatesWere = updatesEnabled();
    setUpdatesEnabled(false);
    struct UpdatesAgain {
        QWidget* window;
        bool enable;
        ~UpdatesAgain() {
            if (enable) window->setUpdatesEnabled(true);
        }
    } updatesAgain{this, updatesWere};
    if (!(flags & kApplyKeepScheme))
        if (fileinfoclass* document = getCurrentFileInfo()) document->applyScheme();
    // Placement is saved before the full-screen branch below can change the frame and the window
    // state.
    if (!(flags & kApplyKeepPlacement)) updateMenus(kMenusWindowPlacement);

    setShown(ui->MainToolbarSPX, settings->Flags40 & interfaceclass::kFlags40MainToolbar);
    setShown(ui->FileToolbarSPX, settings->Flags3 & interfaceclass::kFlags3FileToolbar);
    setShown(ui->EditorToolbarSPX, settings->Flags2V45 & interfaceclass::kFlags2V45EditorToolbar);

    // Beginner mode keeps the Message Window on.
    if (settings->Flags3 & (interfaceclass::kFlags3MessageWindow | interfaceclass::kFlags3BeginnerMode)) {
        // The bit is written back, so the Message Window stays on after beginner mode is left.
        settings->Flags3 |= interfaceclass::kFlags3MessageWindow;
        setShown(ui->MessagePanelSPX, true);
    } else {
        setShown(ui->MessagePanelSPX, false);
    }
    updateStructurePanel();
    setShown(ui->Shell1DockablePanelSPX, settings->Flags4 & interfaceclass::kFlags4Shell1);
    setShown(ui->Shell2DockablePanelSPX, settings->Flags4 & interfaceclass::kFlags4Shell2);
    updateOpenDocumentsPanel();

    // Taken before the window flags change, because changing them hides the window. It lets a
    // window that was not on screen stay that way instead of being popped up by show().
    const bool visible = isVisible();
    if (settings->Flags40 & interfaceclass::kFlags40FullScreen) {
        // State and geometry are recorded only on the way in. Settings applied again during full
        // screen would otherwise overwrite them with the frameless maximised ones, and leaving
        // could not bring the old window back.
        if (state->fullScreenState != 1) {
            state->windowStateBeforeFullScreen = windowStateCode(*this);
            GeometryBeforeFullScreen = saveGeometry();
        }
        setShown(ui->TBXStatusBar, false);
        setActiveControlSafe(this, ui->ActiveEditView);
        if (state->fullScreenState != 1) {
            // A frameless maximised window; changing the flags hides it, so it is shown again.
            setWindowFlag(Qt::FramelessWindowHint, true);
            // Set before the window state changes, so code run by the resulting events already
            // finds full screen marked as on.
            state->fullScreenState = 1;
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            if (visible) show();
        }
        // Both bits are needed to keep the results in full screen. With only kFlags40ResultsShown
        // set the panel is hidden but the bit stays, so leaving full screen brings the panel back.
        const std::uint32_t both =
            interfaceclass::kFlags40FullScreenKeepsResults | interfaceclass::kFlags40ResultsShown;
        showResultsPanel((settings->Flags40 & both) == both ? 1 : 0, 0);
    } else {
        if (state->fullScreenState == 1) {
            setWindowFlag(Qt::FramelessWindowHint, false);
            setWindowFlag(Qt::WindowStaysOnTopHint, false);
            // The frame flags go first, then the remembered state code, then the geometry with the
            // frame in place; the window is shown again only after all of this.
            setFormWindowState(this, state->windowStateBeforeFullScreen);
            // The frame comes back around the window: its place and size are those it had, frame included, not
            // the frameless client area moved down by the title bar.
            if (!GeometryBeforeFullScreen.isEmpty()) restoreGeometry(GeometryBeforeFullScreen);
            GeometryBeforeFullScreen.clear();
            if (visible) show();
        }
        showLinkInfoPanel();
        setShown(ui->TBXStatusBar, settings->Flags40 & interfaceclass::kFlags40StatusBar);
        showResultsPanel((settings->Flags40 & interfaceclass::kFlags40ResultsShown) ? 1 : 0, 0);
        state->fullScreenState = 0;
    }

    updateToolbarButtons();
    updateSplitView();
    updateWebBrowser(flags);
    // The main page control's tab row; the pages stay reachable from the commands when it is hidden.
    if (ui->MainPageControl)
        ui->MainPageControl->tabs()->setVisible((settings->Flags4 & interfaceclass::kFlags4MainPageTabs) != 0);
    // This request reaches updateMenus although mainWindowReady is still 0, since updateMenus asks
    // only whether the program is running.
    if (flags & kApplyLayout) updateMenus(kMenusAll);
}

// Works at 96 dpi on both arguments. With a panel of 600, a stored 700 becomes 0.85 * 600 = 510, a
// stored 100 becomes 150, and 300 is kept.
int TZOLQEForm::correctedResultsHeight(int stored, int panelHeight) {
    if (stored < kResultsPanelMinHeight) return kResultsPanelMinHeight;
    // A panel not laid out yet has no height to compare with.
    if (panelHeight > 0 && stored > kResultsPanelMaxShare * panelHeight)
        return static_cast<int>(kResultsPanelMaxShare * panelHeight);
    return stored;
}

// show is 0 to hide and 1 to show; other values do nothing. A request for the present state is
// ignored unless kResultsPanelForce is given, which for a visible panel means that its height is
// corrected and set again. The height survives hiding through HorzSplit1Position. Nothing happens
// while the program is closing, so the stored height is not touched then.
void TZOLQEForm::showResultsPanel(int show, std::uint32_t flags) {
    volatileclass* state = runningState();
    if (!state || !ui->ResultsPanel || !ui->EditorResultsSplitter) return;
    const bool shown = !ui->ResultsPanel->isHidden();
    interfaceclass* settings = prg->interfaceSettings;
    const bool force = (flags & kResultsPanelForce) != 0;
    if (show == 0 && (shown || force)) {
        // A window never laid out has no height to keep.
        if (const int height = ui->EditorResultsSplitter->lastPaneSize(); settings && shown && height > 0)
            settings->HorzSplit1Position = toPixelsAt96(height);
        ui->ResultsPanel->hide();
    } else if (show == 1 && (!shown || force)) {
        ui->ResultsPanel->show();
        const int stored = settings ? settings->HorzSplit1Position : kResultsPanelMinHeight;
        const int panel = ui->EditorAndResultsPanel ? toPixelsAt96(ui->EditorAndResultsPanel->height()) : 0;
        const int height = correctedResultsHeight(stored, panel);
        // The corrected value is stored too, so settings and splitter agree: a stored 700 in a
        // panel of 600 is 510 from now on.
        if (settings) settings->HorzSplit1Position = height;
        ui->EditorResultsSplitter->setLastPaneSize(toScreenPixels(height));
        // Queued only for a real change from hidden to shown after start-up, not when a forced
        // call sets the height of a visible panel again.
        if (!shown && state->startupFinished)
            state->addCommand(u"-IFACETIPFLAGRESULTSMESSAGETAB", volatileclass::kCommandOnce);
    }
}

// Shows or hides the second tab control by the split flag. With the split off and the control
// already hidden nothing is done, so repeated calls do not pull the focus into the first editor.
void TZOLQEForm::updateSplitView() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !ui->LMDEditsSplitter || !ui->LMDTabControl2) return;
    if (settings->Flags40 & interfaceclass::kFlags40SplitView) {
        // Stacked panes (one above the other) are a vertical splitter in Qt's terms.
        ui->LMDEditsSplitter->setOrientation(
            (settings->Flags40 & interfaceclass::kFlags40SplitStacked) ? Qt::Vertical : Qt::Horizontal);
        setShown(ui->LMDTabControl2, true);
    } else if (!ui->LMDTabControl2->isHidden()) {
        ui->LMDTabControl2->hide();
        // A hidden view cannot be the one the commands act on.
        if (ui->ActiveEditView == ui->LMDEdit2) ui->ActiveEditView = ui->LMDEdit1;
        setActiveControlSafe(this, ui->LMDEdit1);
    }
}

// Signals of the panel are blocked for the whole call, so its show and hide do not reach handlers
// connected to it. Size and contents are handled only on the change from hidden to shown; a panel
// already open keeps the size the user gave it.
void TZOLQEForm::updateStructurePanel() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !ui->StructureDockablePanelSPX) return;
    const QSignalBlocker quiet(ui->StructureDockablePanelSPX);
    if (!(settings->Flags3 & interfaceclass::kFlags3StructurePanel)) {
        ui->StructureDockablePanelSPX->hide();
    } else if (ui->StructureDockablePanelSPX->isHidden()) {
        ui->StructureDockablePanelSPX->show();
        // A panel that comes back very small would be hard to find, so each side is raised to at
        // least 100 pixels at 96 dpi; larger sides are kept.
        const int least = scaleForDpi(100);
        ui->StructureDockablePanelSPX->resize(std::max(ui->StructureDockablePanelSPX->width(), least),
                                          std::max(ui->StructureDockablePanelSPX->height(), least));
        refreshResultsView(nullptr, 0, 0);
    }
}

// The counterpart of updateStructurePanel for the open documents, with the same blocked signals
// and least size.
void TZOLQEForm::updateOpenDocumentsPanel() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !ui->OpenDockablePanelSPX) return;
    const QSignalBlocker quiet(ui->OpenDockablePanelSPX);
    if (!(settings->Flags3 & interfaceclass::kFlags3OpenDocumentsPanel)) {
        ui->OpenDockablePanelSPX->hide();
    } else if (ui->OpenDockablePanelSPX->isHidden()) {
        ui->OpenDockablePanelSPX->show();
        const int least = scaleForDpi(100);
        ui->OpenDockablePanelSPX->resize(std::max(ui->OpenDockablePanelSPX->width(), least),
                                     std::max(ui->OpenDockablePanelSPX->height(), least));
        refreshResultsView(nullptr, 0, 0);
    }
}

void TZOLQEForm::showDragDropWindow() {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    const bool wanted = (settings->Flags40 & interfaceclass::kFlags40DragDropWindow) != 0;
    // A window that is neither wanted nor there is not created just to be hidden, so creation
    // below happens only when it is wanted.
    if (!wanted && !ui->DragDropWindow) return;
    if (!ui->DragDropWindow) {
        ui->DragDropWindow = createDragDropWindow();
        if (!ui->DragDropWindow) return;
        int left = settings->DragDropWindowLeft;
        int top = settings->DragDropWindowTop;
        setFormBoundsOnScreen(ui->DragDropWindow, &left, &top, nullptr, nullptr);
    }
    if (wanted) {
        settings->DragDropWindowTop = std::max(0, settings->DragDropWindowTop);
        settings->DragDropWindowLeft = std::max(0, settings->DragDropWindowLeft);
        ui->DragDropWindow->move(settings->DragDropWindowLeft, settings->DragDropWindowTop);
        // Shown without activation, so the window in front keeps the focus.
        showFormNoActivate(ui->DragDropWindow);
    } else {
        // The position is read back on hiding, and the next showing moves the window to it.
        settings->DragDropWindowTop = ui->DragDropWindow->y();
        settings->DragDropWindowLeft = ui->DragDropWindow->x();
        ui->DragDropWindow->hide();
    }
}

void TZOLQEForm::updateWebBrowserItems() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    const bool beginner = (settings->Flags3 & interfaceclass::kFlags3BeginnerMode) != 0;
    // The browser is switched off before its commands disappear; otherwise beginner mode would
    // leave a browser open with no menu item or button to close it.
    if (beginner && (settings->Flags40 & interfaceclass::kFlags40WebBrowser)) switchWebBrowserOff();
    for (QAction* item : {ui->ViewBrowserSep, ui->ViewBrowserBtn, ui->ViewWebBrowserSep, ui->ViewWebBrowser}) {
        if (!item) continue;
        item->setVisible(!beginner);
        item->setEnabled(!beginner);
    }
}

// The flag alone is not enough for the check marks: with the browser on and docked in one of the
// two pages, they are off while another page is in front. A floating browser, or one docked
// elsewhere, follows the flag only.
void TZOLQEForm::updateWebBrowserButtons() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    bool shown = (settings->Flags40 & interfaceclass::kFlags40WebBrowser) != 0;
    // Docked in the Browser or Preview page, the browser shows only while that page does.
    const DockSite* site = ui->WebBrowserPanelSPX ? ui->WebBrowserPanelSPX->site() : nullptr;
    if (shown && site && (site == ui->BrowserDock || site == ui->PreviewDock) && ui->MainPageControl) {
        const QWidget* page = ui->MainPageControl->activePage();
        shown = page == ui->BrowserSheet || page == ui->PreviewSheet;
    }
    setChecked(ui->ViewWebBrowser, shown);
    setChecked(ui->ViewBrowserBtn, shown);
}

// Sets the check marks from the settings, not from the previous marks, so it also corrects an item
// that Qt toggled by itself on a click. It belongs after the step that changes a flag or panel.
void TZOLQEForm::updateToolbarButtons() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    const std::uint32_t f40 = settings->Flags40;
    setChecked(ui->ViewSplitViewBtn, f40 & interfaceclass::kFlags40SplitView);
    if (ui->ViewHorzSplitBtn) {
        // The stacking choice has a meaning only with two panes, so its button is disabled without
        // the split, yet it still shows the stored choice.
        ui->ViewHorzSplitBtn->setEnabled(f40 & interfaceclass::kFlags40SplitView);
        ui->ViewHorzSplitBtn->setChecked(f40 & interfaceclass::kFlags40SplitStacked);
    }
    updateWebBrowserButtons();
    setChecked(ui->ViewGutterBtn, f40 & interfaceclass::kFlags40Gutter);
    setChecked(ui->ViewLineNumbersBtn, f40 & interfaceclass::kFlags40LineNumbers);
    // Read from the panel itself rather than from the flag, so it shows what is on screen, and
    // applySettings must switch the panels before it calls here.
    setChecked(ui->ViewShell1Btn, ui->Shell1DockablePanelSPX && !ui->Shell1DockablePanelSPX->isHidden());
    setChecked(ui->ViewFullScreenBtn, f40 & interfaceclass::kFlags40FullScreen);
    setChecked(ui->OptionsWordWrapBtn, f40 & interfaceclass::kFlags40WordWrap);
    setChecked(ui->ViewSymbolsBtn, settings->Flags2V45 & interfaceclass::kFlags2V45SpecialSymbols);
    setChecked(ui->LineHighlightButton,
               prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40HighlightMessageLines));
    // The View menu's items show the same states.
    setChecked(ui->ViewGutter, f40 & interfaceclass::kFlags40Gutter);
    setChecked(ui->ViewLineNumbers, f40 & interfaceclass::kFlags40LineNumbers);
    setChecked(ui->ViewRightMargin, f40 & interfaceclass::kFlags40RightMarginLine);
    setChecked(ui->ViewWordWrap, f40 & interfaceclass::kFlags40WordWrap);
    setChecked(ui->ViewToolbarsMain, f40 & interfaceclass::kFlags40MainToolbar);
    setChecked(ui->ViewStatusBar, f40 & interfaceclass::kFlags40StatusBar);
    setChecked(ui->ViewFullScreen, f40 & interfaceclass::kFlags40FullScreen);
    setChecked(ui->ViewSplitView, f40 & interfaceclass::kFlags40SplitView);
    setChecked(ui->ViewHorzSplit, f40 & interfaceclass::kFlags40SplitStacked);
    setChecked(ui->OptionsSyntaxHighlighting,
               prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40SyntaxHighlighting));
}

void TZOLQEForm::updateWBNavigationHints() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings || !ui->WBBackBtn || !ui->WBForwardBtn) return;
    if (settings->Flags2V45 & interfaceclass::kFlags2V45BrowserPreviewMode) {
        ui->WBBackBtn->setToolTip(QStringLiteral("Preview Previous Document"));
        ui->WBForwardBtn->setToolTip(QStringLiteral("Preview Next Document"));
        ui->WBBackBtn->setEnabled(true);
        ui->WBForwardBtn->setEnabled(true);
    } else {
        // The browser enables them by its history.
        ui->WBBackBtn->setToolTip(QStringLiteral("Back"));
        ui->WBForwardBtn->setToolTip(QStringLiteral("Forward"));
    }
}

namespace {
/// Flips bit of the interface word that word selects; false without settings.
bool flipSetting(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return false;
    settings->*word ^= bit;
    return true;
}
}  // namespace

void TZOLQEForm::ViewGutterClick() {
    if (flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40Gutter)) applySettings(kApplyEditViewsOnly);
}

void TZOLQEForm::ViewLineNumbersClick() {
    if (flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40LineNumbers)) applySettings(kApplyEditViewsOnly);
}

void TZOLQEForm::ViewRightMarginClick() {
    if (flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40RightMarginLine))
        applySettings(kApplyEditViewsOnly);
}

void TZOLQEForm::ViewToolbarsMainClick() {
    if (flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40MainToolbar)) applySettings(0);
}

void TZOLQEForm::ViewStatusBarClick() {
    if (flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40StatusBar)) applySettings(0);
}

void TZOLQEForm::HideStatusBarClick() {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    // Clears the bit instead of flipping it, so using the command twice still leaves the bar
    // hidden.
    settings->Flags40 &= ~interfaceclass::kFlags40StatusBar;
    applySettings(0);
}

// ---- updateMenus ----

int TZOLQEForm::updateMenus(std::uint32_t bits) {
    volatileclass* state = runningState();
    if (!state) return 2;
    const interfaceclass* settings = prg->interfaceSettings;
    const std::uint32_t f3 = settings ? settings->Flags3 : 0;
    const std::uint32_t f4 = settings ? settings->Flags4 : 0;

    if (bits & kMenusAll) {
        updateWebBrowserItems();
        updateMessageWindowMinimize();
        // The mask is added to the caller's bits rather than replacing them, so a modifier or an
        // excluded step passed along with kMenusAll still counts.
        bits |= kMenusAllMask;
    }
    if (bits & kMenusValidate) {
        buildValidateMenu();
        updateValidationTypeItems();
    }
    if (bits & kMenusNewDocument) buildNewDocumentMenu();
    if ((bits & kMenusOpenDocumentsCaption) && ui->OpenDockablePanelSPX) {
        const std::uint32_t count = state->documents ? state->documents->inarray : 0;
        ui->OpenDockablePanelSPX->setWindowTitle(QStringLiteral("(%1) Open Documents").arg(count));
    }
    if ((bits & kMenusWrapRuler) && prg->editorConfig) {
        for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2}) {
            if (!view) continue;
            // The view's present settings are copied and one field is changed, so that the other
            // options stay as applySettings left them.
            EditViewSettings viewSettings = view->viewSettings();
            viewSettings.rightMarginColumn = prg->editorConfig->RightMargin;
            view->setViewSettings(viewSettings);
        }
    }
    if (bits & kMenusDocumentOptions)
        fileinfoclass::applyToAllDocuments(state->documents.get(), fileinfoclass::kApplyMaxLineLength);
    if (bits & kMenusEditorFont) {
        // The modifier changes the mode for the editors and the batch window only; the results
        // message view gets mode 4 in either case.
        const std::uint32_t mode = (bits & kMenusEditorFontAllViews) ? 3 : 1;
        try {
            for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2, ui->LMDStructureEdit, ui->LMDStructureEdit2,
                                   ui->LMDScratchPad1Edit, ui->LMDScratchPad2Edit})
                applyEditorFontAndColors(view, mode);
            applyEditorFontAndColors(ui->LMDResultsMessageEdit, 4);
            if (BatchWizardForm) BatchWizardForm->applyEditorFont(mode);
        } catch (const std::exception&) {
            // A font that cannot be applied leaves the views as they were; the other steps go on.
        }
    }
    if (bits & kMenusLineColours) updateLineColoursFlag();
    if ((bits & kMenusBrowserPane) && ui->WebBrowserPanelSPX) {
        // A floating pane's page texts go to its own status bar, so it shows there whatever the option says.
        if (ui->WBStatusBar)
            setShown(ui->WBStatusBar, !ui->WebBrowserPanelSPX->isHidden() &&
                                          (ui->WebBrowserPanelSPX->isFloatingPanel() ||
                                           (f3 & interfaceclass::kFlags3BrowserStatusBar)));
        // Hiding the floating panel while the program is inactive is the application-state handler's
        // (buildDockItems).
        // The Browser page stays only while it holds the browser; a running page change decides for itself.
        const DockSite* site = ui->WebBrowserPanelSPX->site();
        const bool inPage = site && (site == ui->BrowserDock || site == ui->PreviewDock);
        const bool browserPage = ui->MainPageControl && ui->MainPageControl->activePage() == ui->BrowserSheet;
        // Leaves the Browser page when settings are missing, the browser is off, or it is not
        // docked in a page. A browser that is on but was pulled out to float, for example, sends
        // the user back to the last editor page. During a running page change this must not act,
        // or one change would start another.
        if (browserPage && !mainPageChangeRunning() &&
            (!settings || !(settings->Flags40 & interfaceclass::kFlags40WebBrowser) || !inPage))
            ui->MainPageControl->setActivePage(ui->LastEditorSheet ? ui->LastEditorSheet : ui->LMDEditorsSheet);
    }
    // Comes after the line colour flag and after the browser step, because the buttons show both
    // the flags and the page in front, which that step may have changed.
    if (bits & kMenusLineColours) updateToolbarButtons();
    if (bits & kMenusWindowPlacement) saveWindowPlacement();
    if (bits & kMenusToolbarIcons) {
        // The icon sizes are given at 96 dpi: at 144 dpi, 16 becomes 24 and 24 becomes 36.
        const int size = scaleForDpi((f3 & interfaceclass::kFlags3LargeToolbarIcons) ? 24 : 16);
        for (QToolBar* toolbar : {ui->MainToolbarSPX, ui->FileToolbarSPX, ui->EditorToolbarSPX})
            if (toolbar) toolbar->setIconSize(QSize(size, size));
    }
    if (bits & kMenusResultsTabs) updateResultsTabs();
    if (bits & kMenusBoldItalicKeys) {
        // The two keys move between the STRONG/EM items and the Bold/Italic items. The pair not
        // chosen gets an empty sequence, because Qt treats a key held by two enabled actions as
        // ambiguous and triggers neither.
        const bool strongAndEm = (f3 & interfaceclass::kFlags3StrongAndEmKeys) != 0;
        const QKeySequence bold(Qt::CTRL | Qt::Key_B);
        const QKeySequence italic(Qt::CTRL | Qt::Key_I);
        if (ui->TagsTextSTRONG) ui->TagsTextSTRONG->setShortcut(strongAndEm ? bold : QKeySequence());
        if (ui->TagsTextEM) ui->TagsTextEM->setShortcut(strongAndEm ? italic : QKeySequence());
        if (ui->TagsBold) ui->TagsBold->setShortcut(strongAndEm ? QKeySequence() : bold);
        if (ui->TagsItalic) ui->TagsItalic->setShortcut(strongAndEm ? QKeySequence() : italic);
    }
    if (bits & kMenusOptionalMenus) {
        // A menu is shown or hidden in its parent through its menu action; hiding the QMenu itself
        // would only close a popup.
        if (ui->DragAndDropMenu)
            ui->DragAndDropMenu->menuAction()->setVisible(f4 & interfaceclass::kFlags4DragAndDropMenu);
        if (ui->TagsMenu) ui->TagsMenu->menuAction()->setVisible(f4 & interfaceclass::kFlags4TagsMenu);
    }
    if (bits & kMenusDocumentTabs) {
        setupDocumentTabs(ui->LMDTabControl1, kTabsRefresh);
        setupDocumentTabs(ui->LMDTabControl2, kTabsRefresh);
    }
    if ((bits & kMenusResultsFont) && settings) {
        try {
            const bool segoe = isSegoeUi(settings->ResultsWindowFontName);
            // Segoe UI gets one point more than other fonts, and the larger option adds one: 8 or
            // 9 points normally, 9 or 10 when larger.
            const int points = (segoe ? 9 : 8) + ((f4 & interfaceclass::kFlags4LargerResultsFont) ? 1 : 0);
            if (ui->ResultsPageControl) {
                QFont font = ui->ResultsPageControl->font();
                // A name this machine lacks falls back to a font Qt finds for it.
                if (!settings->ResultsWindowFontName.view().empty())
                    font.setFamily(QString::fromStdU16String(std::u16string(settings->ResultsWindowFontName.view())));
                font.setPointSize(points);
                ui->ResultsPageControl->setFont(font);
            }
            setupResultsTreeView(
                nullptr, kTreeAllResults,
                resultsItemHeight(segoe, getScreenDpi(), f4 & interfaceclass::kFlags4LargerResultsFont));
            applyEditorFontAndColors(ui->LMDResultsMessageEdit, 4);
        } catch (const std::exception&) {
            // As with the editor font: this step ends, the others go on.
        }
    }
    if (bits & kMenusToolbarLock) {
        // The modifier lifts the lock for this call without changing the setting, so the next
        // request without it locks the bars and panels again.
        const bool locked = (f4 & interfaceclass::kFlags4LockToolbars) && !(bits & kMenusToolbarsUnlocked);
        for (QToolBar* toolbar : {ui->MainToolbarSPX, ui->FileToolbarSPX, ui->EditorToolbarSPX})
            if (toolbar) toolbar->setMovable(!locked);
        for (DockablePanel* panel : {ui->MessagePanelSPX, ui->Shell1DockablePanelSPX, ui->Shell2DockablePanelSPX,
                                     ui->OpenDockablePanelSPX, ui->StructureDockablePanelSPX, ui->WebBrowserPanelSPX})
            if (panel) panel->setLocked(locked);
    }
    if ((bits & kMenusLinksColumns) && ui->LinksListView) {
        // Each entry names the flag word, the bit and the column that belong together: word 3
        // reads Flags3, any other value Flags4. Entries beyond the list's present column count are
        // skipped.
        for (const LinksColumn& column : kLinksColumns) {
            if (column.column >= ui->LinksListView->columnCount()) continue;
            // A header keeps a least section width, so a column "of width 0" is a hidden one here.
            const bool on = ((column.word == 3 ? f3 : f4) & column.bit) != 0;
            if (!on) {
                ui->LinksListView->setColumnHidden(column.column, true);
            } else if (ui->LinksListView->isColumnHidden(column.column) ||
                       ui->LinksListView->columnWidth(column.column) == 0) {
                ui->LinksListView->setColumnHidden(column.column, false);
                ui->LinksListView->setColumnWidthAt96(column.column, column.widthAt96);
            }
        }
    }
    if (bits & kMenusLiveSpelling) updateLiveSpelling();
    if (bits & kMenusRepaintEditors)
        for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2})
            if (view) view->viewport()->update();
    if (bits & kMenusClipboard) {
        const bool watch =
            prg && prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40WatchClipboard);
        // Called for both values of watch, so clearing the option also reaches the chain. The
        // callback checks Destroying because a clipboard change may still arrive while the form is
        // being taken down.
        ClipboardChain.updateChain(watch, *this, [this] {
            if (!Destroying) ClipboardMonitor();
        });
    }
    return 0;
}

// Row height in pixels, from a base of 18. Segoe UI with the larger font at 192 dpi gives 18 + 1 -
// 2 + 2 = 19; another font at 96 dpi without the option gives 18.
int TZOLQEForm::resultsItemHeight(bool segoeUi, int dpi, bool larger) {
    return 18 + (segoeUi ? 1 : 0) - (dpi >= 192 ? 2 : 0) + (larger ? 2 : 0);
}

QFont TZOLQEForm::resultsFont() const { return ui->ResultsPageControl ? ui->ResultsPageControl->font() : QFont(); }

// ---- the View menu's window toggles and the external viewer ----------------------------------------------------

namespace {


bool viewStartupFinished() { return prg && prg->runtimeState && prg->runtimeState->startupFinished; }

// Kept apart from lacksExtension because the external viewer command also asks it about modified
// documents, for which lacksExtension is false.
bool pathLacksExtension(const fileinfoclass& document) {
    StrStoreW extension(u"");
    getFileExtension(extension, document.path.c_str(), kExtStopAtSeparator);
    return extension.length == 0;
}

/// A document with a file that is not modified and whose path has no extension.
bool lacksExtension(const fileinfoclass& document) {
    return document.hasFile && !document.isModified() && pathLacksExtension(document);
}

}  // namespace

void TZOLQEForm::ViewFullScreenClick() {
    // The start-up test comes first, so a click during start-up does not flip the flag at all.
    if (!viewStartupFinished() || !flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40FullScreen)) return;
    applySettings(0);
    if (ui->ActiveEditView) setActiveControlSafe(this, ui->ActiveEditView);
}

void TZOLQEForm::ViewSplitViewClick() {
    if (flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40SplitView)) applySettings(0);
}

void TZOLQEForm::ViewHorzSplitBtnClick() {
    // Only the buttons and the splitter depend on this flag, so the full applySettings, with its
    // panels and window state, is not run.
    if (!flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40SplitStacked)) return;
    updateToolbarButtons();
    updateSplitView();
}

// Changes the editor configuration rather than the interface flags, so flipSetting does not fit;
// the open documents are then gone through to take up the new state.
void TZOLQEForm::OptionsSyntaxHighlightingClick() {
    if (!viewStartupFinished() || !prg->editorConfig) return;
    prg->editorConfig->Flags40 ^= prgconfigclass::kFlags40SyntaxHighlighting;
    updateToolbarButtons();
    fileinfoclass::applyToAllDocuments(documentArray(), 0);
}

void TZOLQEForm::OptionsWordWrapClick() {
    const bool flipped =
        viewStartupFinished() && flipSetting(&interfaceclass::Flags40, interfaceclass::kFlags40WordWrap);
    // A click before start-up has finished changes nothing: the checkable items go back to the setting.
    updateToolbarButtons();
    if (flipped) applySettings(0);
}

// Opens the current document in the external viewer, which reads the file on disk. A new or
// modified document is therefore saved first, without a question if automatic saving is on. It
// ends without opening anything if the document was closed meanwhile, still has unsaved changes,
// or has no file extension.
void TZOLQEForm::ViewExternalBtnClick() {
    if (!viewStartupFinished()) return;
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    const DocumentRef viewed(document);  // the save and its questions run events
    bool noExtension = lacksExtension(*document);
    if (!document->hasFile || document->isModified()) {
        prgconfigclass* options = prg->editorConfig;
        const auto save = [&] {
            FileSaveClick();
            // Saving can give the document a new path or close it, so it is checked to be still
            // open before it is read, and the extension is judged again from the path it has now.
            if (isOpenDocument(viewed) && document->hasFile) noExtension = lacksExtension(*document);
        };
        if (options && (options->Flags40 & prgconfigclass::kFlags40AutoSaveBeforeViewing)) {
            save();
        } else if (document->hasFile && pathLacksExtension(*document)) {
            // A file without an extension cannot be viewed either way: no question.
            noExtension = true;
        } else {
            StrStoreW name(u"");
            document->getQuotedName(name, 1);
            const std::u16string text = std::u16string(name.view()) +
                                        u" must be saved before viewing.\n\nDo you want to save this document now?";
            KXTDInfo info(this);
            info.flags |= KXTDInfo::kSaveButtons;
            info.verificationText = std::make_unique<StrStoreW>(u"Enable automatic saving and don't ask again");
            const int answer = showTaskDialog(this, text.c_str(), u"Zolvane: Save Document Now?", kMbIconQuestion,
                                              u"Save document now?", &info);
            // The check box counts whichever button was pressed: answering no with the box checked
            // still turns on automatic saving for the next time.
            if ((info.flags & KXTDInfo::kVerificationChecked) && options)
                options->Flags40 |= prgconfigclass::kFlags40AutoSaveBeforeViewing;
            if (answer == kSaveAnswer) save();
        }
    }
    // Must come before any further use of document: the pointer may be stale once the save or the
    // question has run events.
    if (!isOpenDocument(viewed)) return;
    if (noExtension) {
        showMessageDialog(this,
                          u"This file must have a file extension before Windows knows how to view it with an "
                          u"external viewer.",
                          u"Zolvane: File Extension Required", kMessageInformation, u"A file extension is required.",
                          nullptr);
        return;
    }
    // Catches a refused question and a save that was cancelled or failed; in these cases the file
    // on disk is missing or out of date.
    if (!document->hasFile || document->isModified()) return;
    // A copy of the path is handed on, so it does not depend on the document while the viewer is
    // started. ExternalOpener, when set, takes the place of the normal shell call.
    const std::u16string path(document->path.view());
    if (ExternalOpener) ExternalOpener(path);
    else shellOpen(path);
}
