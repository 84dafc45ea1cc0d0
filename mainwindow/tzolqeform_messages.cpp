// tzolqeform_messages.cpp - TZOLQEForm's way through the messages of the results window: the next message of the
// active results tab, the jump to a chosen message, and the selection events that jump.
#include "mainwindow/tzolqeform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/fileinfoclass.h"
#include "document/msginfoclass.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editview.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QTreeWidgetItemIterator>

#include <vector>

namespace {

bool isErrorOrWarning(const msginfoclass* message) {
    return message && (message->type == ZOLENGINE_MESSAGE_ERROR || message->type == ZOLENGINE_MESSAGE_WARNING);
}

msginfoclass* messageOfNode(const QTreeWidgetItem* node) {
    return node ? static_cast<msginfoclass*>(node->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

}  // namespace

void TZOLQEForm::connectMessageSelection() {
    const struct {
        ReportListView* list;
        std::uint32_t flags;
    } lists[] = {{ResultsListView, kJumpActiveTab}, {ResultsLineListView, kJumpLineListWins},
                 {ResultsErrorsListView, 0}, {ResultsWarningsListView, 0}};
    for (const auto& entry : lists) {
        ReportListView* list = entry.list;
        const std::uint32_t flags = entry.flags;
        if (!list) continue;
        connect(list, &ReportListView::selectedIndexChanged, this, [this, list, flags](int row) {
            if (programClosing() || row < 0 || row >= list->count()) return;
            jumpToSelectedMessage(static_cast<msginfoclass*>(list->item(row).data), flags);
        });
    }
    for (HtmlTreeView* tree : {ResultsTreeViewNew, AccessibilityTreeView, StyleMessagesTreeView}) {
        if (!tree) continue;
        connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node, QTreeWidgetItem*) {
            if (!node || !prg || !prg->runtimeState || !prg->runtimeState->startupFinished) return;
            // A group heading carries no message: the editor stays where it is.
            if (msginfoclass* message = messageOfNode(node)) jumpToSelectedMessage(message, kJumpGroupedTree);
        });
    }
}

void TZOLQEForm::jumpToSelectedMessage(msginfoclass* message, std::uint32_t flags) {
    // TODO(results navigation): with kJumpLookForSelected the selected message of the tab the bits name, and
    // the 750 ms suppression of a repeated jump to the same message.
    if (!message || !message->owner) return;
    message->owner->gotoMessage(message, (flags & kJumpNoCaretMove) ? 1 : 0);
}

void TZOLQEForm::NextResultMessage(QObject* sender, std::uint32_t flags) {
    fileinfoclass* document = getCurrentFileInfo();
    if (!document || !ResultsPageControl) return;
    if (document->getInteger(8) == -1) {
        ValidateIt(sender, nullptr, (flags & kNextKeepFocus) ? kValidateCurrent | kValidateKeepFocus : kValidateCurrent,
                   -1);
        return;
    }
    // Only the first tab bit counts: callers name one tab, and two would hand the choice back and forth.
    const std::pair<std::uint32_t, QWidget*> tabs[] = {{kNextMainTab, MessagesSheet},
                                                       {kNextGroupedTab, GroupedSheet},
                                                       {kNextStylesTab, StylesSheet},
                                                       {kNextAccessibilityTab, AccessibilitySheet}};
    for (const auto& [bit, sheet] : tabs) {
        if (!(flags & bit)) continue;
        if (sheet && ResultsPageControl->isPageVisible(sheet) && ResultsPageControl->activePage() != sheet) {
            showResultsTab(sheet);
            NextResultMessage(sender, flags);
            return;
        }
        break;
    }
    QWidget* active = ResultsPageControl->activePage();
    if (active == MessagesSheet || active == ErrorsSheet || active == WarningsSheet) {
        ReportListView* list = active == MessagesSheet  ? ResultsListView
                               : active == ErrorsSheet ? ResultsErrorsListView
                                                       : ResultsWarningsListView;
        nextMessageInList(list, flags);
    } else if (active == GroupedSheet || active == StylesSheet || active == AccessibilitySheet) {
        nextMessageInTree(active == GroupedSheet  ? ResultsTreeViewNew
                          : active == StylesSheet ? StyleMessagesTreeView
                                                  : AccessibilityTreeView,
                          flags);
    } else if (MessagesSheet && active != MessagesSheet && ResultsPageControl->isPageVisible(MessagesSheet)) {
        showResultsTab(MessagesSheet);
        NextResultMessage(sender, flags);
    }
}

void TZOLQEForm::showResultsTab(QWidget* sheet) { ResultsPageControl->setActivePage(sheet); }

void TZOLQEForm::updateResultsOf(fileinfoclass& document, std::uint32_t flags) {
    if (document.isChecked())
        document.setTextFromEngine(document.resultHandle,
                                   fileinfoclass::kEngineTextKeep | fileinfoclass::kEngineTextStructure);
    document.updateResultsWindow(flags);
}

void TZOLQEForm::nextMessageInList(ReportListView* list, std::uint32_t flags) {
    if (!list) return;
    if (list->count() == 0) {
        showNoticeByCode(kNoticeNoMessages);
        return;
    }
    const int selected = list->selectedIndex();
    int row = selected < 0 || selected >= list->count() - 1 ? 0 : selected + 1;
    if (flags & kNextErrorsAndWarnings) {
        while (row < list->count() && !isErrorOrWarning(static_cast<msginfoclass*>(list->item(row).data))) ++row;
        if (row >= list->count()) return;
    }
    list->setSelectedIndex(row);
    list->scrollTo(list->model()->index(row, 0), QAbstractItemView::EnsureVisible);
    if (!(flags & kNextKeepFocus) && ActiveEditView) focusControlWhenActive(ActiveEditView);
}

void TZOLQEForm::nextMessageInTree(HtmlTreeView* tree, std::uint32_t flags) {
    if (!tree) return;
    std::vector<QTreeWidgetItem*> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(*it);
    if (nodes.empty()) {
        showNoticeByCode(kNoticeNoMessages);
        return;
    }
    const auto at = [&nodes](QTreeWidgetItem* node) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == node) return static_cast<long>(i);
        return -1L;
    };
    const long selected = tree->currentItem() ? at(tree->currentItem()) : -1;
    bool wrapped = selected < 0 || selected >= static_cast<long>(nodes.size()) - 1;
    std::size_t start = wrapped ? 0 : static_cast<std::size_t>(selected + 1);
    while (start < nodes.size() && !nodes[start]->parent()) ++start;  // headings are passed
    if (start >= nodes.size()) {
        start = 0;
        wrapped = true;
    }
    if (wrapped) tree->scrollToTop();
    if (flags & kNextErrorsAndWarnings) {
        while (start < nodes.size() && !isErrorOrWarning(messageOfNode(nodes[start]))) ++start;
        if (start >= nodes.size()) return;
    }
    tree->setCurrentItem(nodes[start]);
    if (!(flags & kNextKeepFocus) && ActiveEditView) focusControlWhenActive(ActiveEditView);
}
