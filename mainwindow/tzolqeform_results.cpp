// tzolqeform_results.cpp - the results window's own events: which tabs show, the change of tab (the scratch pads'
// first visit, the single-click focus option, the Links tip), the close button, Clear, Refresh and Hide, and the
// entering, clicking, double-clicking, copy keys and right click of the message lists and trees.
//
// Selecting a list row or a tree node jumps by itself (connectMessageSelection); a click adds only the focus rule,
// and a tree click jumps again to the node already selected, which raises no change event.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "document/msginfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/tkxtipform.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QTreeWidgetItem>

#include <cstdint>

namespace {

/// updateResultsWindow's flags for a change of tab: the message lines brought up to date, then the counts.
constexpr std::uint32_t kPageChangeFill = fileinfoclass::kFillRefreshLines | fileinfoclass::kResultsShowCounts;
/// The property that marks a view whose events are already connected (setupResultsTreeView runs again on font
/// changes).
constexpr const char* kEventsAttached = "zolResultsEvents";

constexpr const char16_t* kLinksTip =
    u"Double-click on a link in the 'Links' tab to search for the link in the document.";

interfaceclass* settings() { return prg ? prg->interfaceSettings : nullptr; }

msginfoclass* messageOfNode(const QTreeWidgetItem* node) {
    return node ? static_cast<msginfoclass*>(node->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

/// Ctrl+C, which copies a results view's messages.
bool isCopyKey(const QKeyEvent& key) { return key.key() == Qt::Key_C && (key.modifiers() & Qt::ControlModifier); }

}  // namespace

/// Forwards the focus, key and mouse events of the results lists and trees to the window's handlers.
class ResultsViewEvents : public QObject {
public:
    explicit ResultsViewEvents(TZOLQEForm& form) : QObject(&form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (!view) return false;
        if (event->type() == QEvent::FocusIn && qobject_cast<ReportListView*>(view)) form_.ResultsListViewEnter();
        // Ctrl+C copies the view's messages, not the editor's selection: the view takes the key before the
        // window's Copy item does.
        if (event->type() == QEvent::ShortcutOverride && isCopyKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && form_.ResultsViewKeyPress(view, *static_cast<QKeyEvent*>(event)))
            return true;
        return false;
    }

private:
    TZOLQEForm& form_;
};

void TZOLQEForm::updateResultsTabs() {
    const interfaceclass* options = settings();
    if (!options || !ui->ResultsPageControl) return;
    const struct {
        QWidget* sheet;
        std::uint32_t word;
        std::uint32_t bit;
    } tabs[] = {{ui->WarningsSheet, options->Flags5, interfaceclass::kFlags5WarningsTab},
                {ui->LineSheet, options->Flags4, interfaceclass::kFlags4LineTab},
                {ui->GroupedSheet, options->Flags3, interfaceclass::kFlags3GroupedTab},
                {ui->AccessibilitySheet, options->Flags3, interfaceclass::kFlags3AccessibilityTab},
                {ui->StylesSheet, options->Flags3, interfaceclass::kFlags3StylesTab},
                {ui->LinksSheet, options->Flags3, interfaceclass::kFlags3LinksTab},
                {ui->StructureSheet, options->Flags3, interfaceclass::kFlags3StructureTab},
                {ui->ScratchSheet, options->Flags3, interfaceclass::kFlags3ScratchTab}};
    // Hiding the active tab lets the strip choose a neighbour; Main is chosen once all are set.
    bool activeHidden = false;
    for (const auto& tab : tabs) {
        if (!tab.sheet) continue;
        const bool visible = (tab.word & tab.bit) != 0;
        if (!visible && ui->ResultsPageControl->activePage() == tab.sheet) activeHidden = true;
        ui->ResultsPageControl->setPageVisible(tab.sheet, visible);
    }
    if (activeHidden && ui->MessagesSheet) ui->ResultsPageControl->setActivePage(ui->MessagesSheet);
}

void TZOLQEForm::ResultsPageControlChange() {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (state && (state->runFlags.load() & volatileclass::kRunBuildingMainWindow)) return;
    QWidget* active = ui->ResultsPageControl ? ui->ResultsPageControl->activePage() : nullptr;
    if (state && active && active == ui->ScratchSheet &&
        !(state->runFlags.load() & volatileclass::kRunScratchPadsLoaded))
        loadScratchPads();
    if (fileinfoclass* document = getCurrentFileInfo()) updateResultsOf(*document, kPageChangeFill);
    interfaceclass* options = settings();
    if (options && (options->Flags2V45 & interfaceclass::kFlags2V45SingleClickFocus)) focusEditorUnlessMinimised();
    if (active && active == ui->LinksSheet && ++LinksTabVisits == 3 && options)
        showTip(this, kLinksTip, &options->TipFlags, interfaceclass::kTipLinksDoubleClick, 0);
}

void TZOLQEForm::loadScratchPads() {
    volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!state) return;
    state->runFlags.fetch_or(volatileclass::kRunScratchPadsLoaded);
    const prgconfigclass* config = prg->editorConfig;
    const struct {
        EditDocument* document;
        EditView* view;
        int role;
        const StrStoreW* file;
    } pads[] = {{LMDScratchPad1EditDoc.get(), ui->LMDScratchPad1Edit, kRoleScratchPad1,
                 config ? &config->ScratchPad1FileV160 : nullptr},
                {LMDScratchPad2EditDoc.get(), ui->LMDScratchPad2Edit, kRoleScratchPad2,
                 config ? &config->ScratchPad2FileV160 : nullptr}};
    for (const auto& pad : pads) {
        if (!pad.document) continue;
        if (config && (config->Flags40 & prgconfigclass::kFlags40ScratchPads) && pad.file) {
            setupEditDocument(pad.document, 0);
            setupEditView(pad.view, pad.role);
            // A pad whose file is missing or unreadable starts empty; the next save writes it.
            if (loadScratchPad(pad.document, *pad.file)) fileinfoclass::applyLineBreak(pad.document);
        }
        fileinfoclass::applyMaxLineLengthToParse(pad.document, fileinfoclass::kApplyMaxLineLength);
    }
}

void TZOLQEForm::focusEditorUnlessMinimised() {
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (!ui->ActiveEditView || !state || (state->runFlags.load() & volatileclass::kRunMinimised) || isMinimized())
        return;
    focusControlWhenActive(ui->ActiveEditView);
}

void TZOLQEForm::ResultsPageControlClose() {
    if (ui->ResultsPanel && !ui->ResultsPanel->isHidden()) ResultsPopupHideResultsWindowClick();
}

void TZOLQEForm::ResultsPopupHideResultsWindowClick() { setResultsWindowShown(false, kResultsWindowRefresh); }

void TZOLQEForm::ResultsListClearClick() {
    if (fileinfoclass* document = getCurrentFileInfo())
        document->clearResults(fileinfoclass::kClearDropResult | fileinfoclass::kClearRefreshWindow);
    if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

void TZOLQEForm::ResultsListRefreshClick() {
    if (!startupFinished()) return;
    refreshResultsView(nullptr, fileinfoclass::kResultsRefreshBits, 0);  // Refresh: every bit
    if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

void TZOLQEForm::ResultsListViewEnter() {
    // A click on the Main list's row that was selected before selects it again, and so jumps again.
    if (ui->ResultsListView && ui->ResultsListView->selectedIndex() >= 0) ui->ResultsListView->setSelectedIndex(-1);
}

void TZOLQEForm::jumpFromResultsView(QAbstractItemView* view, int mode) {
    if (programClosing() || !startupFinished() || !view) return;
    if (auto* tree = qobject_cast<HtmlTreeView*>(view)) {
        // A group heading carries no message: the editor stays where it is.
        msginfoclass* message = messageOfNode(tree->currentItem());
        if (message && message->owner == getCurrentFileInfo()) jumpToMessage(getCurrentFileInfo(), message, 0);
    }
    const interfaceclass* options = settings();
    if (mode == kJumpFromDoubleClick || (options && (options->Flags2V45 & interfaceclass::kFlags2V45SingleClickFocus)))
        focusEditorUnlessMinimised();
}

bool TZOLQEForm::ResultsViewKeyPress(QAbstractItemView* view, const QKeyEvent& key) {
    if (!view || !isCopyKey(key)) return false;
    copySelectedMessage();
    return true;
}

void TZOLQEForm::copySelectedMessage() {
    ExportResults(nullptr, kExportSelectedOnly);
}

void TZOLQEForm::attachResultsViewEvents(QAbstractItemView* view) {
    if (!view || view->property(kEventsAttached).toBool()) return;
    view->setProperty(kEventsAttached, true);
    if (!ui->ResultsViewFilter) ui->ResultsViewFilter = new ResultsViewEvents(*this);
    view->installEventFilter(ui->ResultsViewFilter);
    connect(view, &QAbstractItemView::clicked, this, [this, view] { jumpFromResultsView(view, kJumpFromClick); });
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this, view] { jumpFromResultsView(view, kJumpFromDoubleClick); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { showResultsPopup(view, at); });
}

void TZOLQEForm::connectResultsWindowEvents() {
    for (ReportListView* list :
         {ui->ResultsListView, ui->ResultsErrorsListView, ui->ResultsWarningsListView, ui->ResultsLineListView})
        attachResultsViewEvents(list);
    if (!ui->ResultsPageControl) return;
    // The close button on a tab hides the whole window; the tab itself stays.
    TabStrip* tabs = ui->ResultsPageControl->tabs();
    tabs->setTabsClosable(true);
    connect(tabs, &QTabBar::tabCloseRequested, this, [this](int) { ResultsPageControlClose(); });
}

void TZOLQEForm::showMessagesPrompt() {
    if (!ui->MessagesPanel || !ui->ResultsListView || !ui->MessagesSheet) return;
    if (ui->MessagesPanel->parentWidget() != ui->MessagesSheet) {
        ui->MessagesPanel->setParent(ui->MessagesSheet);
        if (ui->MessagesSheet->layout()) ui->MessagesSheet->layout()->addWidget(ui->MessagesPanel);
    }
    ui->ResultsListView->hide();
    ui->MessagesPanel->setCaption(QString::fromUtf16(getResultsHintText(1)));
    ui->MessagesPanel->raise();
    ui->MessagesPanel->show();
}
