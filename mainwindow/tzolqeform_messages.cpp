// tzolqeform_messages.cpp - TZOLQEForm's way through the messages of the results window: the next and previous
// message of the active results tab, the cycling of its tabs, the jump to a chosen message with its repeat
// suppression, the selection events that jump and the results window's option toggles.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/fileinfoclass.h"
#include "document/msginfoclass.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editview.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// Null counts as neither, so a list row or tree node without a message is passed over by the
// searches for errors and warnings.
bool isErrorOrWarning(const msginfoclass* message) {
    return message && (message->type == ZOLENGINE_MESSAGE_ERROR || message->type == ZOLENGINE_MESSAGE_WARNING);
}

// The message pointer sits as a void pointer in the user data of column 0. A missing node, or one
// without that data such as a group heading, gives null, so callers test the result before using
// it.
msginfoclass* messageOfNode(const QTreeWidgetItem* node) {
    return node ? static_cast<msginfoclass*>(node->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

/// The interval during which a second jump to the same message is suppressed.
constexpr int kJumpRepeatMs = 750;

// Null until both prg and its settings exist; the option toggles below then change nothing.
interfaceclass* interfaceOptions() { return prg ? prg->interfaceSettings : nullptr; }

// The trees are walked in their absolute order (a node, then its children) through model indexes, whose row
// lookups Qt keeps cheap, so that each step costs the same wherever it starts.

/// The node after index in absolute order; invalid past the last.
QModelIndex nodeAfter(const QModelIndex& index) {
    // The index must be valid, since an invalid one has no model. With headings A (a1, a2) and B
    // (b1), the node after A is its first child a1, and the node after a2 is B.
    const QAbstractItemModel* model = index.model();
    if (model->rowCount(index) > 0) return model->index(0, 0, index);
    // Without children the walk climbs until a node on the way up has a next sibling. From a2, row
    // 1 of 2, it moves up to A, row 0 of 2 at the top level, and returns row 1 there, which is B.
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        const QModelIndex parent = at.parent();
        if (at.row() + 1 < model->rowCount(parent)) return model->index(at.row() + 1, 0, parent);
    }
    return {};
}

/// The deepest last node below index (index itself without children).
QModelIndex deepestLast(QModelIndex index) {
    // Needs a valid index for its model. It descends through the last child at each level until a
    // node has none.
    const QAbstractItemModel* model = index.model();
    while (const int rows = model->rowCount(index)) index = model->index(rows - 1, 0, index);
    return index;
}

/// The node before index in absolute order; invalid before the first.
QModelIndex nodeBefore(const QModelIndex& index) {
    // The node before a sibling is the end of the previous sibling's branch, not that sibling
    // itself: with A (a1, a2) and B, the node before B is a2.
    if (index.row() > 0) return deepestLast(index.model()->index(index.row() - 1, 0, index.parent()));
    // A first child is preceded by its parent. The first top-level node has an invalid parent, and
    // that is what ends a backward walk.
    return index.parent();
}

/// The last node of tree in absolute order; invalid for an empty tree.
QModelIndex lastNode(const QTreeView& tree) {
    // The row count is tested first because deepestLast cannot start from the invalid index an
    // empty tree would give.
    const QAbstractItemModel* model = tree.model();
    const int rows = model->rowCount();
    return rows > 0 ? deepestLast(model->index(rows - 1, 0)) : QModelIndex();
}

}  // namespace

// Makes the selection itself the trigger for a jump: the next and previous commands only move the
// selection, and the handlers connected here take the editor to the message.
void TZOLQEForm::connectMessageSelection() {
    const struct {
        ReportListView* list;
        std::uint32_t flags;
    } lists[] = {{ui->ResultsListView, kJumpActiveTab}, {ui->ResultsLineListView, kJumpLineListWins},
                 {ui->ResultsErrorsListView, 0}, {ui->ResultsWarningsListView, 0}};
    for (const auto& entry : lists) {
        ReportListView* list = entry.list;
        // Copied so that the handler holds its own value; the table and the loop's reference into
        // it are gone when this method returns.
        const std::uint32_t flags = entry.flags;
        if (!list) continue;
        connect(list, &ReportListView::selectedIndexChanged, this, [this, list, flags](int row) {
            // A negative row means that nothing is selected. The upper bound keeps item() within
            // the rows the list holds when the handler runs.
            if (programClosing() || row < 0 || row >= list->count()) return;
            jumpToSelectedMessage(static_cast<msginfoclass*>(list->item(row).data), flags);
        });
    }
    for (HtmlTreeView* tree : {ui->ResultsTreeViewNew, ui->AccessibilityTreeView, ui->StyleMessagesTreeView}) {
        if (!tree) continue;
        connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node, QTreeWidgetItem*) {
            // The node is null when the tree loses its current item, for example when it is
            // cleared. Changes of the current node during startup must not move the editor either.
            if (!node || !prg || !prg->runtimeState || !prg->runtimeState->startupFinished) return;
            // A group heading carries no message: the editor stays where it is.
            if (msginfoclass* message = messageOfNode(node)) jumpToSelectedMessage(message, kJumpGroupedTree);
        });
    }
}

// A message that is passed in is used as it is; the tab bits matter only when it is null and
// kJumpLookForSelected asks for a search. Whatever comes out, even null, goes to jumpToMessage,
// which ignores null.
void TZOLQEForm::jumpToSelectedMessage(msginfoclass* message, std::uint32_t flags) {
    if (!message && (flags & kJumpLookForSelected)) {
        const auto selectedIn = [](const HtmlTreeView* tree) {
            const QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
            // A node without a parent is a group heading, so it yields no message.
            return node && node->parent() ? messageOfNode(node) : nullptr;
        };
        // One source is taken, the first whose bit is set in this order: active tab, grouped tree,
        // styles tree, accessibility tree.
        if (flags & kJumpActiveTab) message = getSelectedMessage();
        else if (flags & kJumpGroupedTree) message = selectedIn(ui->ResultsTreeViewNew);
        else if (flags & kJumpStylesTree) message = selectedIn(ui->StyleMessagesTreeView);
        else if (flags & kJumpAccessibilityTree) message = selectedIn(ui->AccessibilityTreeView);
        // Tested apart from the chain above so that a selected row of the line list replaces what
        // was found there. Without a valid selected row the earlier result stands.
        if ((flags & kJumpLineListWins) && ui->ResultsLineListView) {
            const int row = ui->ResultsLineListView->selectedIndex();
            if (row >= 0 && row < ui->ResultsLineListView->count())
                message = static_cast<msginfoclass*>(ui->ResultsLineListView->item(row).data);
        }
    }
    // The jump goes through the current document, so the message is expected to belong to it.
    jumpToMessage(getCurrentFileInfo(), message, (flags & kJumpNoCaretMove) ? 1 : 0);
}

// Jumps at once and then ignores the same message while the timer runs. With 750 ms, a second
// request for it after 200 ms is dropped and one after 800 ms jumps again. Another message is
// never held back, so A, B, A in quick succession jumps three times.
void TZOLQEForm::jumpToMessage(fileinfoclass* document, msginfoclass* message, std::uint32_t flag) {
    if (!document || !message) return;
    // The timer is made at the first real jump, so the other users of JumpRepeatTimer must expect
    // null before that.
    if (!ui->JumpRepeatTimer) {
        ui->JumpRepeatTimer = new ZolTimer(this, kJumpRepeatMs);
        ui->JumpRepeatTimer->onTimer = [this] { jumpRepeatTimerTimer(ui->JumpRepeatTimer); };
        ui->JumpRepeatTimer->setHeldDuringWaits(true);
    }
    // The tag is only ever compared: the message it names may have been freed since.
    const auto tag = reinterpret_cast<std::intptr_t>(message);
    // Both conditions are needed: the tag stays set after the timer has run out, and by then the
    // same message may be jumped to again. A dropped request returns before the timer is touched,
    // so it does not lengthen the interval.
    if (ui->JumpRepeatTimer->isEnabled() && ui->JumpRepeatTimer->tag() == tag) return;
    document->gotoMessage(message, flag);
    ui->JumpRepeatTimer->setTag(tag);
    ui->JumpRepeatTimer->setEnabled(true);
}

// Turning the timer off at its first tick makes it a single interval and ends the suppression. The
// tag may stay, since it counts only while the timer is enabled.
void TZOLQEForm::jumpRepeatTimerTimer(QObject* sender) {
    if (auto* timer = qobject_cast<ZolTimer*>(sender)) timer->setEnabled(false);
}

// To be called when the messages are exchanged: a new message can be allocated at the address of a
// freed one, and its first jump would then pass for a repeat. Zero matches no message, because
// jumpToMessage returns on null before it compares.
void TZOLQEForm::messagesReplaced() {
    if (ui->JumpRepeatTimer) ui->JumpRepeatTimer->setTag(0);
}

// Null covers several cases: no page control, a tab without messages, nothing selected, a heading,
// or a row that holds no message.
msginfoclass* TZOLQEForm::getSelectedMessage() const {
    if (!ui->ResultsPageControl) return nullptr;
    const QWidget* active = ui->ResultsPageControl->activePage();
    // The line list is added here because messageListOf leaves it out.
    ReportListView* list = active == ui->LineSheet ? ui->ResultsLineListView : messageListOf(active);
    if (list) {
        const int row = list->selectedIndex();
        return row >= 0 && row < list->count() ? static_cast<msginfoclass*>(list->item(row).data) : nullptr;
    }
    if (const HtmlTreeView* tree = messageTreeOf(active)) {
        const QTreeWidgetItem* node = tree->currentItem();
        // Only child nodes count; a top-level node is a heading.
        return node && node->parent() ? messageOfNode(node) : nullptr;
    }
    return nullptr;
}

// LineSheet is left out on purpose for the callers: the previous-message command finds no list
// there and moves on to the main messages tab, while getSelectedMessage handles that sheet itself.
ReportListView* TZOLQEForm::messageListOf(const QWidget* sheet) const {
    // Without this test a null sheet would equal the pointer of a sheet that does not exist and be
    // taken for it.
    if (!sheet) return nullptr;
    if (sheet == ui->MessagesSheet) return ui->ResultsListView;
    if (sheet == ui->ErrorsSheet) return ui->ResultsErrorsListView;
    if (sheet == ui->WarningsSheet) return ui->ResultsWarningsListView;
    return nullptr;
}

// The counterpart of messageListOf for the tabs that show a tree. Callers ask for the list first
// and come here when there is none, so a sheet should be known to one of the two at most.
HtmlTreeView* TZOLQEForm::messageTreeOf(const QWidget* sheet) const {
    if (!sheet) return nullptr;
    if (sheet == ui->GroupedSheet) return ui->ResultsTreeViewNew;
    if (sheet == ui->StylesSheet) return ui->StyleMessagesTreeView;
    if (sheet == ui->AccessibilitySheet) return ui->AccessibilityTreeView;
    return nullptr;
}

namespace {
/// A list holds messages unless it is empty or holds only the row that says a clean check found none.
bool holdsMessages(const ReportListView& list) { return list.count() > 1 || (list.count() == 1 && list.item(0).data); }
}  // namespace

void TZOLQEForm::ViewNextMessageClick(QObject* sender) {
    if (startupFinished()) NextResultMessage(sender, kNextFromCommand);
}

// Acts on the active tab: a list or a tree steps back in itself, and another tab gives way to the
// main messages tab if that is visible.
void TZOLQEForm::ViewPreviousMessageClick(QObject* sender) {
    if (!startupFinished() || !ui->ResultsPageControl) return;
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    // A value of -1 starts a validation in place of the move, and the command ends there without
    // selecting a message.
    if (document->getInteger(fileinfoclass::kGetMessages) == -1) {
        ToolsValidateClick();
        return;
    }
    QWidget* active = ui->ResultsPageControl->activePage();
    if (ReportListView* list = messageListOf(active)) {
        previousMessageInList(list);
    } else if (HtmlTreeView* tree = messageTreeOf(active)) {
        previousMessageInTree(tree);
    } else if (ui->MessagesSheet && ui->ResultsPageControl->isPageVisible(ui->MessagesSheet)) {
        showResultsTab(ui->MessagesSheet);
        // The command is repeated only if the switch took effect; otherwise the same tab would
        // still be active and the call would repeat itself without end.
        if (ui->ResultsPageControl->activePage() == ui->MessagesSheet) ViewPreviousMessageClick(sender);
    }
}

void TZOLQEForm::previousMessageInList(ReportListView* list) {
    if (!holdsMessages(*list)) {
        showNoticeByCode(kNoticeNoMessages);
        return;
    }
    const int selected = list->selectedIndex();
    // Steps up one row and wraps to the last one. With 5 rows, 3 gives 2, while 0, no selection
    // (-1) and an index past the end give 4.
    const int row = selected <= 0 || selected >= list->count() ? list->count() - 1 : selected - 1;
    list->setSelectedIndex(row);
    list->scrollTo(list->model()->index(row, 0), QAbstractItemView::EnsureVisible);
    if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

// Walks back in absolute order and wraps at the top. With A (a1, a2) and B (b1), b1 leads past
// heading B to a2, and a1 leads past heading A to the end, which is b1.
void TZOLQEForm::previousMessageInTree(HtmlTreeView* tree) {
    QModelIndex first = tree->model()->index(0, 0);
    if (!first.isValid()) {
        showNoticeByCode(kNoticeNoMessages);
        return;
    }
    const QModelIndex selected = tree->currentIndex();
    // An invalid start means that nothing is selected or that the selected node is the very first;
    // both continue at the end of the tree.
    QModelIndex start = selected.isValid() ? nodeBefore(selected) : QModelIndex();
    if (!start.isValid()) start = lastNode(*tree);
    // Headings are passed only on the way from a chosen node.
    if (selected.isValid()) {
        while (start.isValid() && !start.parent().isValid()) start = nodeBefore(start);
        // Only headings lay before the selected node, so the walk wraps to the last node. That
        // node is taken as it is, even if it is a heading without children.
        if (!start.isValid()) start = lastNode(*tree);
    }
    // Changing the current node fires currentItemChanged, and the handler from
    // connectMessageSelection makes the jump.
    tree->setCurrentIndex(start);
    if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

void TZOLQEForm::ViewNextResultsPageClick(QObject*) {
    if (!startupFinished()) return;
    // There is nothing to see in cycling the tabs of a hidden window, so the key then acts as the
    // Results command.
    if (ui->ResultsPanel && !ui->ResultsPanel->isHidden()) cycleResultsPage(/*forward=*/true);
    else ViewResultsClick();
}

void TZOLQEForm::ViewPreviousResultsPageClick(QObject*) {
    if (!startupFinished()) return;
    if (ui->ResultsPanel && !ui->ResultsPanel->isHidden()) cycleResultsPage(/*forward=*/false);
    else ViewResultsClick();
}

void TZOLQEForm::cycleResultsPage(bool forward) {
    if (!ui->ResultsPageControl) return;
    const int count = ui->ResultsPageControl->pageCount();
    const int from = ui->ResultsPageControl->activePageIndex();
    // With no active page the base lies just outside the range, so that the first step lands on an
    // end: forward -1 + 1 = 0, backward count - 1.
    const int base = from < 0 ? (forward ? -1 : count) : from;
    for (int step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added count and the
        // second remainder. Backward from page 0 of 5: -1 % 5 = -1, -1 + 5 = 4, 4 % 5 = 4. With no
        // pages the loop body, and so the division, is not reached.
        const int index = ((base + (forward ? step : -step)) % count + count) % count;
        // Back at the starting page: no other page is visible, so the active one stays.
        if (index == from) return;
        if (!ui->ResultsPageControl->isPageVisible(ui->ResultsPageControl->page(index))) continue;
        ui->ResultsPageControl->setActivePageIndex(index);
        return;
    }
}

void TZOLQEForm::ResultsWindowMsgSingleClickBtnClick() {
    // The exclusive or flips this one bit and leaves the other options in the same word as they
    // are.
    if (interfaceclass* settings = interfaceOptions())
        settings->Flags2V45 ^= interfaceclass::kFlags2V45SingleClickFocus;
}

void TZOLQEForm::ResultsWindowSelectBtnClick() {
    if (interfaceclass* settings = interfaceOptions()) settings->Flags2V45 ^= interfaceclass::kFlags2V45SelectText;
}

void TZOLQEForm::ResultsPopupOptionsJumpToFirstClick() {
    if (interfaceclass* settings = interfaceOptions())
        settings->Flags2V45 ^= interfaceclass::kFlags2V45JumpToFirstError;
}

void TZOLQEForm::ResultsPopupOptionsMsgWindowShowsAllClick() {
    // This option lives in Flags5, unlike the three toggles above, which share Flags2V45.
    if (interfaceclass* settings = interfaceOptions()) settings->Flags5 ^= interfaceclass::kFlags5MessageWindowShowsAll;
}

void TZOLQEForm::HideResultsWindowClick() {
    if (!startupFinished()) return;
    setResultsWindowShown(false, 0);
    // The focus may have been inside the window that was just hidden, so it goes back to the
    // document view.
    if (ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

// Settles first whether there are results, then which tab to use, and then hands over to the list
// or tree step. After a tab switch it calls itself with the same flags, so the filter and focus
// choices carry over.
void TZOLQEForm::NextResultMessage(QObject* sender, std::uint32_t flags) {
    fileinfoclass* document = getCurrentFileInfo();
    if (!document || !ui->ResultsPageControl) return;
    // As in the previous-message command, -1 leads to a validation and no move. The wish to keep
    // the focus is handed on to it.
    if (document->getInteger(fileinfoclass::kGetMessages) == -1) {
        ValidateIt(sender, nullptr, (flags & kNextKeepFocus) ? kValidateCurrent | kValidateKeepFocus : kValidateCurrent,
                   -1);
        return;
    }
    // Only the first tab bit counts: callers name one tab, and two would hand the choice back and forth.
    const std::pair<std::uint32_t, QWidget*> tabs[] = {{kNextMainTab, ui->MessagesSheet},
                                                       {kNextGroupedTab, ui->GroupedSheet},
                                                       {kNextStylesTab, ui->StylesSheet},
                                                       {kNextAccessibilityTab, ui->AccessibilitySheet}};
    for (const auto& [bit, sheet] : tabs) {
        if (!(flags & bit)) continue;
        if (sheet && ui->ResultsPageControl->isPageVisible(sheet) && ui->ResultsPageControl->activePage() != sheet) {
            showResultsTab(sheet);
            NextResultMessage(sender, flags);
            return;
        }
        // A named tab that is hidden, missing or already active changes nothing, and the step is
        // made in the active tab.
        break;
    }
    QWidget* active = ui->ResultsPageControl->activePage();
    if (active == ui->MessagesSheet || active == ui->ErrorsSheet || active == ui->WarningsSheet) {
        ReportListView* list = active == ui->MessagesSheet  ? ui->ResultsListView
                               : active == ui->ErrorsSheet ? ui->ResultsErrorsListView
                                                       : ui->ResultsWarningsListView;
        nextMessageInList(list, flags);
    } else if (active == ui->GroupedSheet || active == ui->StylesSheet || active == ui->AccessibilitySheet) {
        nextMessageInTree(active == ui->GroupedSheet  ? ui->ResultsTreeViewNew
                          : active == ui->StylesSheet ? ui->StyleMessagesTreeView
                                                  : ui->AccessibilityTreeView,
                          flags);
    } else if (ui->MessagesSheet && active != ui->MessagesSheet &&
               ui->ResultsPageControl->isPageVisible(ui->MessagesSheet)) {
        // The active tab, for example the line list, has no step of its own here, so the main
        // messages tab takes over.
        showResultsTab(ui->MessagesSheet);
        NextResultMessage(sender, flags);
    }
}

// Does not test the page control; callers must have done so.
void TZOLQEForm::showResultsTab(QWidget* sheet) { ui->ResultsPageControl->setActivePage(sheet); }

void TZOLQEForm::updateResultsOf(fileinfoclass& document, std::uint32_t flags) {
    // For a checked document the text from its result handle is set before the results window is
    // updated. An unchecked one goes straight to the update.
    if (document.isChecked())
        document.setTextFromEngine(document.resultHandle,
                                   fileinfoclass::kEngineTextKeep | fileinfoclass::kEngineTextStructure);
    document.updateResultsWindow(flags);
}

void TZOLQEForm::nextMessageInList(ReportListView* list, std::uint32_t flags) {
    // NextResultMessage picks the list by its sheet without testing it, so null is caught here.
    if (!list) return;
    if (!holdsMessages(*list)) {
        showNoticeByCode(kNoticeNoMessages);
        return;
    }
    const int selected = list->selectedIndex();
    // Steps down one row and wraps to the top. With 5 rows, 2 gives 3, while 4 and no selection
    // (-1) give 0.
    int row = selected < 0 || selected >= list->count() - 1 ? 0 : selected + 1;
    if (flags & kNextErrorsAndWarnings) {
        while (row < list->count() && !isErrorOrWarning(static_cast<msginfoclass*>(list->item(row).data))) ++row;
        // The filtered search runs to the end of the list and does not wrap. From row 2 of 5 with
        // the only error in row 1, it finds nothing and leaves selection and focus alone.
        if (row >= list->count()) return;
    }
    list->setSelectedIndex(row);
    list->scrollTo(list->model()->index(row, 0), QAbstractItemView::EnsureVisible);
    if (!(flags & kNextKeepFocus) && ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

// Walks forward in absolute order. With A (a1, a2) and B (b1), a2 leads past heading B to b1, and
// b1, the last node, wraps to A and on to a1.
void TZOLQEForm::nextMessageInTree(HtmlTreeView* tree, std::uint32_t flags) {
    if (!tree) return;
    const QModelIndex first = tree->model()->index(0, 0);
    if (!first.isValid()) {
        showNoticeByCode(kNoticeNoMessages);
        return;
    }
    const QModelIndex selected = tree->currentIndex();
    QModelIndex start = selected.isValid() ? nodeAfter(selected) : QModelIndex();
    bool wrapped = !start.isValid();
    if (wrapped) start = first;
    while (start.isValid() && !start.parent().isValid()) start = nodeAfter(start);  // headings are passed
    // Only headings were left ahead. The walk takes the first node even though it is a heading, so
    // the unfiltered step still has a node to make current.
    if (!start.isValid()) {
        start = first;
        wrapped = true;
    }
    // Making a node current scrolls only far enough to show that node; going to the top first
    // brings the heading above it into view as well.
    if (wrapped) tree->scrollToTop();
    if (flags & kNextErrorsAndWarnings) {
        // Headings carry no message and so drop out here too. The search ends at the last node
        // without a second wrap, and the current node then stays.
        while (start.isValid() && !isErrorOrWarning(messageOfNode(tree->itemFromIndex(start))))
            start = nodeAfter(start);
        if (!start.isValid()) return;
    }
    tree->setCurrentIndex(start);
    if (!(flags & kNextKeepFocus) && ui->ActiveEditView) focusControlWhenActive(ui->ActiveEditView);
}

void TZOLQEForm::buildResultsNavigationItems() {
    // The menu creates and owns the action. A null hint leaves the tool tip that Qt derives from
    // the caption.
    const auto item = [this](QMenu* menu, const char* caption, QKeyCombination key, const char* hint) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setShortcut(QKeySequence(key));
        if (hint) action->setToolTip(QString::fromLatin1(hint));
        return action;
    };
    // The menu bar part and the popup part are independent: a missing View menu does not keep the
    // popup from being built.
    if (ui->ViewMenu) {
        ui->ViewMenu->addSeparator();
        ui->ViewResults = item(ui->ViewMenu, "Re&sults", QKeyCombination(Qt::Key_F9),
                           "Toggle whether the Results Window is visible. (F9)");
        ui->ViewNextMessage = item(ui->ViewMenu, "&Next Message", Qt::ALT | Qt::Key_Down, nullptr);
        ui->ViewPreviousMessage = item(ui->ViewMenu, "Previ&ous Message", Qt::ALT | Qt::Key_Up, nullptr);
        ui->ViewNextResultsPage = item(ui->ViewMenu, "Next Results Window Tab", Qt::ALT | Qt::Key_Right, nullptr);
        ui->ViewPreviousResultsPage =
            item(ui->ViewMenu, "Previous Results Window Tab", Qt::ALT | Qt::Key_Left, nullptr);
        connect(ui->ViewResults, &QAction::triggered, this, [this] { ViewResultsClick(); });
        // The handlers take a sender, but a menu choice has none to report, so null is passed on.
        connect(ui->ViewNextMessage, &QAction::triggered, this, [this] { ViewNextMessageClick(nullptr); });
        connect(ui->ViewPreviousMessage, &QAction::triggered, this, [this] { ViewPreviousMessageClick(nullptr); });
        connect(ui->ViewNextResultsPage, &QAction::triggered, this, [this] { ViewNextResultsPageClick(nullptr); });
        connect(ui->ViewPreviousResultsPage, &QAction::triggered, this,
                [this] { ViewPreviousResultsPageClick(nullptr); });
    }
    if (!ui->ResultsPopupMenu) return;
    // Comes before the submenu is added, so that what it appends to the popup stands above "Other
    // Options".
    buildResultsPopup();
    ui->ResultsPopupOtherOptions = ui->ResultsPopupMenu->addMenu(QStringLiteral("&Other Options"));
    ui->ResultsPopupOtherOptions->setObjectName(QStringLiteral("ResultsPopupOptions"));
    // aboutToShow is emitted just before the submenu opens, so the handler runs at each opening
    // rather than once here.
    connect(ui->ResultsPopupOtherOptions, &QMenu::aboutToShow, this, [this] { ResultsPopupOptionsPopup(); });
    // F9 here as in the View menu: the popup's own shortcuts act only while it is open.
    ui->HideResultsWindow = item(ui->ResultsPopupOtherOptions, "&Hide Results Window", QKeyCombination(Qt::Key_F9),
                             "Hide results window to give the editor more room.");
    // The option items have neither shortcut nor hint, so they are added directly instead of
    // through the helper.
    ui->ResultsWindowMsgSingleClickBtn = ui->ResultsPopupOtherOptions->addAction(QStringLiteral("Single &Click Focus"));
    ui->ResultsWindowSelectBtn = ui->ResultsPopupOtherOptions->addAction(QStringLiteral("&Select Text"));
    ui->ResultsPopupOptionsJumpToFirst =
        ui->ResultsPopupOtherOptions->addAction(QStringLiteral("&Jump to First Error or Warning"));
    ui->ResultsPopupOptionsMsgWindowShowsAll =
        ui->ResultsPopupOtherOptions->addAction(QStringLiteral("Message Window Shows &All Messages"));
    connect(ui->HideResultsWindow, &QAction::triggered, this, [this] { HideResultsWindowClick(); });
    // Each option item is tied to the method that flips its own settings bit; choosing one does
    // not move the selection or the focus to another message.
    connect(ui->ResultsWindowMsgSingleClickBtn, &QAction::triggered, this,
            [this] { ResultsWindowMsgSingleClickBtnClick(); });
    connect(ui->ResultsWindowSelectBtn, &QAction::triggered, this, [this] { ResultsWindowSelectBtnClick(); });
    connect(ui->ResultsPopupOptionsJumpToFirst, &QAction::triggered, this,
            [this] { ResultsPopupOptionsJumpToFirstClick(); });
    connect(ui->ResultsPopupOptionsMsgWindowShowsAll, &QAction::triggered, this,
            [this] { ResultsPopupOptionsMsgWindowShowsAllClick(); });
}
