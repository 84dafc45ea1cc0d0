// tzolqeform_services.cpp - TZOLQEForm: the services through which the folders below reach the window
// (MainWindowServices, ResultsWindowServices), over its controls.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"

#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "platform/edit/editdocument.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <QLabel>
#include <QLayout>
#include <QString>

// Maps requests phrased as a ResultsPage value or a view number onto the controls held in ui.
// resultsSheet, resultsList and resultsTree turn a page into its tab sheet, list or tree, and the
// operations on rows, tabs, sorting and visibility build on those lookups. A lookup answers null
// for a page without such a control, and the operations then do nothing or return false.
// showResultsView swaps a page's view with the one MessagesPanel, which is moved from sheet to
// sheet. After a reset the link labels hold "NA", a text that showLinkInfoPanel reads back to
// decide whether its panel is shown.
QWidget* TZOLQEForm::statusTextItem() { return ui->StatusTextStatusBarLabel; }

EditView* TZOLQEForm::activeEditView() const { return ui->ActiveEditView; }

ReportListView* TZOLQEForm::openedList() { return ui->OpenedListView; }

Panel* TZOLQEForm::notValidatedPanel() const { return ui->MessagesPanel; }

Splitter* TZOLQEForm::structureSplitter() const { return ui->StructureSplitter; }

// The two preview sheets count as editor pages too, so showEditorPage leaves a preview in place
// instead of switching to the text.
bool TZOLQEForm::editorPageShown() const {
    if (!ui->MainPageControl) return false;
    const QWidget* page = ui->MainPageControl->activePage();
    return page == ui->LMDEditorsSheet || page == ui->VertPreviewSheet || page == ui->HorzPreviewSheet;
}

void TZOLQEForm::showEditorPage() {
    if (!ui->MainPageControl || editorPageShown()) return;
    // LastEditorSheet may be null, in which case the plain editors sheet is used.
    ui->MainPageControl->setActivePage(ui->LastEditorSheet ? ui->LastEditorSheet : ui->LMDEditorsSheet);
}

// Gives null for None. The switch has no default, so a compiler that warns about unhandled
// enumerators can point at a page added later.
QWidget* TZOLQEForm::resultsSheet(ResultsPage page) const {
    switch (page) {
    case ResultsPage::Messages: return ui->MessagesSheet;
    case ResultsPage::Errors: return ui->ErrorsSheet;
    case ResultsPage::Warnings: return ui->WarningsSheet;
    case ResultsPage::Line: return ui->LineSheet;
    case ResultsPage::Grouped: return ui->GroupedSheet;
    case ResultsPage::Styles: return ui->StylesSheet;
    case ResultsPage::Accessibility: return ui->AccessibilitySheet;
    case ResultsPage::Links: return ui->LinksSheet;
    case ResultsPage::Structure: return ui->StructureSheet;
    case ResultsPage::None: break;
    }
    return nullptr;
}

// The inverse of resultsSheet, found by trying each page in turn, so the mapping is kept in one
// place. A page added to resultsSheet must be added to this list as well, or its sheet is reported
// as None.
ResultsPage TZOLQEForm::resultsPageOf(const QWidget* sheet) const {
    // Without this test a null sheet would match the first page whose own sheet pointer is null.
    if (!sheet) return ResultsPage::None;
    for (ResultsPage page : {ResultsPage::Messages, ResultsPage::Errors, ResultsPage::Warnings, ResultsPage::Line,
                             ResultsPage::Grouped, ResultsPage::Styles, ResultsPage::Accessibility, ResultsPage::Links,
                             ResultsPage::Structure})
        if (sheet == resultsSheet(page)) return page;
    return ResultsPage::None;
}

ResultsPage TZOLQEForm::activeResultsPage() const {
    return ui->ResultsPageControl ? resultsPageOf(ui->ResultsPageControl->activePage()) : ResultsPage::None;
}

bool TZOLQEForm::isResultsPageVisible(ResultsPage page) const {
    const QWidget* sheet = resultsSheet(page);
    return sheet && ui->ResultsPageControl && ui->ResultsPageControl->isPageVisible(sheet);
}

// Image and text are set on the tab strip by index, so the sheet is first looked up in the page
// control; -1 stands for a missing sheet or control and ends the call. A null caption changes the
// image and keeps the tab's text.
void TZOLQEForm::setResultsTab(ResultsPage page, int image, const QString* caption) {
    const QWidget* sheet = resultsSheet(page);
    const int index = sheet && ui->ResultsPageControl ? ui->ResultsPageControl->indexOf(sheet) : -1;
    if (index < 0) return;
    ui->ResultsPageControl->tabs()->setTabImage(index, image);
    if (caption) ui->ResultsPageControl->tabs()->setTabText(index, *caption);
}

// Grouped, Styles and Accessibility give null because they show trees (see resultsTree). For
// Structure this is the tag count list, which is only a part of what that page shows.
ReportListView* TZOLQEForm::resultsList(ResultsPage page) const {
    switch (page) {
    case ResultsPage::Messages: return ui->ResultsListView;
    case ResultsPage::Errors: return ui->ResultsErrorsListView;
    case ResultsPage::Warnings: return ui->ResultsWarningsListView;
    case ResultsPage::Line: return ui->ResultsLineListView;
    case ResultsPage::Links: return ui->LinksListView;
    case ResultsPage::Structure: return ui->TagCountListView;
    default: return nullptr;
    }
}

void TZOLQEForm::addResultRow(ResultsPage page, const std::u16string& caption,
                              const std::vector<std::u16string>& columns, int image, void* data) {
    ReportListView* list = resultsList(page);
    if (!list) return;
    ReportListItem item;
    item.imageIndex = image;
    item.data = data;
    // A message row without texts has them made when shown (the message lists' text source).
    item.textsOnDemand = caption.empty() && columns.empty() && data;
    // On-demand rows keep only image and data, so whoever supplies the text later works from data.
    // A row with empty texts and null data is not on demand and is added blank.
    if (!item.textsOnDemand) {
        item.caption = toQString(caption);
        item.subItems.reserve(static_cast<qsizetype>(columns.size()));
        for (const std::u16string& column : columns) item.subItems.append(toQString(column));
    }
    list->addItem(std::move(item));
}

// With checked true the page's own view is shown and the message panel hidden; with false the
// panel takes the view's place with a hint and an empty message pane.
void TZOLQEForm::showResultsView(ResultsPage page, bool checked) {
    // Structure is shown and hidden as a whole through its splitter, so its list is left out here
    // and its update state is not touched below.
    ReportListView* list = page == ResultsPage::Structure ? nullptr : resultsList(page);
    QWidget* view = page == ResultsPage::Structure ? static_cast<QWidget*>(ui->StructureSplitter)
                    : list                         ? static_cast<QWidget*>(list)
                                                   : static_cast<QWidget*>(resultsTree(page));
    if (!view) return;
    Panel* panel = ui->MessagesPanel;
    if (checked) {
        if (panel) panel->hide();
        view->show();
        return;
    }
    // A fill that found no result ends here: the list would otherwise wait for an end that never comes.
    if (list && list->isUpdating()) list->endUpdate();
    view->hide();
    if (!panel) return;
    QWidget* parent = view->parentWidget();
    // The panel is shared by the pages: it moves to the sheet that holds the hidden view. Qt hides
    // a widget when its parent changes, which is one reason for the show() further down.
    if (parent && panel->parentWidget() != parent) {
        panel->setParent(parent);
        if (parent->layout()) parent->layout()->addWidget(panel);
    }
    panel->setCaption(QString::fromUtf16(getResultsHintText(1)));
    panel->raise();
    panel->show();
    if (EditDocument* pane = resultsMessageDocument()) pane->setText(u"");
}

bool TZOLQEForm::sortResultsList(ResultsPage page, std::int32_t key) {
    ReportListView* list = resultsList(page);
    if (!list) return false;
    // Each list has its own row layout, hence its own comparison; the message lists share
    // compareMessageRows. The :: below picks the free function, since the member of the same name
    // would hide it.
    const ReportListView::Compare compare = page == ResultsPage::Links       ? &compareLinkRows
                                            : page == ResultsPage::Structure ? &compareTagCountRows
                                                                             : &compareMessageRows;
    ::sortResultsList(list, compare, key);
    return true;
}

HtmlTreeView* TZOLQEForm::resultsTree(ResultsPage page) const {
    switch (page) {
    case ResultsPage::Grouped: return ui->ResultsTreeViewNew;
    case ResultsPage::Accessibility: return ui->AccessibilityTreeView;
    case ResultsPage::Styles: return ui->StyleMessagesTreeView;
    default: return nullptr;
    }
}

// 0 and 1 select the two structure editors; other numbers give null.
EditView* TZOLQEForm::structureView(int which) const {
    if (which == 0) return ui->LMDStructureEdit;
    return which == 1 ? ui->LMDStructureEdit2 : nullptr;
}

// isVisible is also false while a parent of the panel is hidden, unlike the isHidden tests used
// where panels are switched.
bool TZOLQEForm::structurePanelVisible() const {
    return ui->StructureDockablePanelSPX && ui->StructureDockablePanelSPX->isVisible();
}

void TZOLQEForm::resetLinkLabels() {
    if (ui->LinkLabel) ui->LinkLabel->setText(QStringLiteral("NA"));
    if (ui->AbsoluteLabel) ui->AbsoluteLabel->setText(QStringLiteral("NA"));
    // Runs after the texts are set, because it reads LinkLabel: finding "NA" there, it hides the
    // panel.
    showLinkInfoPanel();
}

void TZOLQEForm::showLinkInfoPanel() {
    if (!ui->LinksPanel) return;
    const interfaceclass* options = prg ? prg->interfaceSettings : nullptr;
    // The panel tells about the selected link: with none it would only say "NA".
    const bool shown = options && (options->Flags2V45 & interfaceclass::kFlags2V45LinkInfoPanel) && ui->LinksListView &&
                       ui->LinksListView->selectedIndex() >= 0 && ui->LinkLabel &&
                       ui->LinkLabel->text() != QStringLiteral("NA");
    // Equal values mean that the present state is the opposite of the wanted one, so setVisible is
    // called only for a real change.
    if (ui->LinksPanel->isHidden() == shown) ui->LinksPanel->setVisible(shown);
}
