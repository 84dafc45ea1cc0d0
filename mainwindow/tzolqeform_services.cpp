// tzolqeform_services.cpp - TZOLQEForm: the services through which the folders below reach the window
// (MainWindowServices, ResultsWindowServices), over its controls.
#include "mainwindow/tzolqeform.h"

#include "platform/ui/dockpanels.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"

#include <QLabel>
#include <QString>

QWidget* TZOLQEForm::statusTextItem() { return StatusTextStatusBarLabel; }

bool TZOLQEForm::editorPageShown() const {
    if (!MainPageControl) return false;
    const QWidget* page = MainPageControl->activePage();
    return page == LMDEditorsSheet || page == VertPreviewSheet || page == HorzPreviewSheet;
}

void TZOLQEForm::showEditorPage() {
    if (!MainPageControl || editorPageShown()) return;
    MainPageControl->setActivePage(LastEditorSheet ? LastEditorSheet : LMDEditorsSheet);
}

QWidget* TZOLQEForm::resultsSheet(ResultsPage page) const {
    switch (page) {
    case ResultsPage::Messages: return MessagesSheet;
    case ResultsPage::Errors: return ErrorsSheet;
    case ResultsPage::Warnings: return WarningsSheet;
    case ResultsPage::Line: return LineSheet;
    case ResultsPage::Grouped: return GroupedSheet;
    case ResultsPage::Styles: return StylesSheet;
    case ResultsPage::Accessibility: return AccessibilitySheet;
    case ResultsPage::Links: return LinksSheet;
    case ResultsPage::Structure: return StructureSheet;
    case ResultsPage::None: break;
    }
    return nullptr;
}

ResultsPage TZOLQEForm::resultsPageOf(const QWidget* sheet) const {
    if (!sheet) return ResultsPage::None;
    for (ResultsPage page : {ResultsPage::Messages, ResultsPage::Errors, ResultsPage::Warnings, ResultsPage::Line,
                             ResultsPage::Grouped, ResultsPage::Styles, ResultsPage::Accessibility, ResultsPage::Links,
                             ResultsPage::Structure})
        if (sheet == resultsSheet(page)) return page;
    return ResultsPage::None;
}

ResultsPage TZOLQEForm::activeResultsPage() const {
    return ResultsPageControl ? resultsPageOf(ResultsPageControl->activePage()) : ResultsPage::None;
}

bool TZOLQEForm::isResultsPageVisible(ResultsPage page) const {
    const QWidget* sheet = resultsSheet(page);
    return sheet && ResultsPageControl && ResultsPageControl->isPageVisible(sheet);
}

void TZOLQEForm::setResultsTab(ResultsPage page, int image, const QString* caption) {
    const QWidget* sheet = resultsSheet(page);
    const int index = sheet && ResultsPageControl ? ResultsPageControl->indexOf(sheet) : -1;
    if (index < 0) return;
    ResultsPageControl->tabs()->setTabImage(index, image);
    if (caption) ResultsPageControl->tabs()->setTabText(index, *caption);
}

ReportListView* TZOLQEForm::resultsList(ResultsPage page) const {
    switch (page) {
    case ResultsPage::Messages: return ResultsListView;
    case ResultsPage::Errors: return ResultsErrorsListView;
    case ResultsPage::Warnings: return ResultsWarningsListView;
    case ResultsPage::Line: return ResultsLineListView;
    case ResultsPage::Links: return LinksListView;
    case ResultsPage::Structure: return TagCountListView;
    default: return nullptr;
    }
}

HtmlTreeView* TZOLQEForm::resultsTree(ResultsPage page) const {
    switch (page) {
    case ResultsPage::Grouped: return ResultsTreeViewNew;
    case ResultsPage::Accessibility: return AccessibilityTreeView;
    case ResultsPage::Styles: return StyleMessagesTreeView;
    default: return nullptr;
    }
}

EditView* TZOLQEForm::structureView(int which) const {
    if (which == 0) return LMDStructureEdit;
    return which == 1 ? LMDStructureEdit2 : nullptr;
}

bool TZOLQEForm::structurePanelVisible() const {
    return StructureDockablePanelSPX && StructureDockablePanelSPX->isVisible();
}

void TZOLQEForm::resetLinkLabels() {
    if (LinkLabel) LinkLabel->setText(QStringLiteral("NA"));
    if (AbsoluteLabel) AbsoluteLabel->setText(QStringLiteral("NA"));
}
