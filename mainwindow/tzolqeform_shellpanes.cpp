// tzolqeform_shellpanes.cpp - the two shell panes: a folder tree above a file list with a filter box, made the
// first time their pane is shown, bound to the stored folders, filters and columns; their view, refresh and new
// folder commands and the double-click that opens files.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/addnewfiletabparmclass.h"
#include "editor/controlhelpers.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/shellviews.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/tsplashform.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>

#include <exception>
#include <string>
#include <vector>

namespace {

/// The patterns of a filter entry "Description (patterns)": the text after the first "(", trimmed, without its
/// closing ")"; false when there is no "(" or the text does not end in ")".
bool filterPatterns(const QString& entry, QString& patterns) {
    // The first "(" is the split point, so a description must not hold one of its own. For "Text
    // (*.txt)" open is 5, rest is "*.txt)" with six characters, and the first five, "*.txt",
    // become the patterns. On failure patterns keeps its old value.
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    if (open < 0) return false;
    const QString rest = entry.mid(open + 1).trimmed();
    if (!rest.endsWith(QLatin1Char(')'))) return false;
    patterns = rest.left(rest.size() - 1);
    return true;
}

}  // namespace

// Makes the menu items, sets up the filter boxes and connects the two panels. No tree or list is
// made here, so the handlers connected here must cope with panes that do not exist yet.
void TZOLQEForm::buildShellItems() {
    // Gives the action back so that it can wrap addCommandItem inside an assignment.
    auto withHint = [](QAction* action, const char* hint) {
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(action->toolTip());
        return action;
    };
    ui->ViewRefreshShellWindows =
        withHint(addCommandItem(ui->ViewMenu, "Refresh Shell Windows", QKeySequence(Qt::Key_F5),
                                [this] { ViewRefreshShellWindowsClick(); }),
                 "Refresh and update the Shell Windows to reflect any changes. (F5)");

    ui->ShellListPopupMenu = new QMenu(this);
    ui->ShellListNewFolder = withHint(addCommandItem(ui->ShellListPopupMenu, "&New Folder", {},
                                                     [this] { ShellListNewFolderClick(); }),
                                      "Create a new folder in current folder.");
    ui->ShellListRefresh =
        addCommandItem(ui->ShellListPopupMenu, "&Refresh", {}, [this] { ViewRefreshShellWindowsClick(); });

    for (QComboBox* box : {ui->ShellListFileFilterCombo, ui->ShellListFileFilterCombo2}) {
        box->setEditable(false);
        box->setMaxVisibleItems(15);
        // The long entries must not widen the pane: the box takes the pane's width and the drop-down the rest.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // With this size policy the box asks for room for about 12 characters and an icon,
        // whatever the length of its entries.
        box->setMinimumContentsLength(12);
        // Qt emits activated when the user picks an entry, even the current one again, but not for
        // setCurrentIndex. Code that sets the index must therefore call
        // ShellListFileFilterComboChange itself, as createShellPane does.
        connect(box, &QComboBox::activated, this, [this, box] {
            if (!Destroying) ShellListFileFilterComboChange(box);
        });
    }
    connect(ui->Shell1DockablePanelSPX, &DockablePanel::shownChanged, this,
            [this] { Shell1DockablePanelSPXVisibleChanged(); });
    connect(ui->Shell2DockablePanelSPX, &DockablePanel::shownChanged, this,
            [this] { Shell2DockablePanelSPXVisibleChanged(); });
}

// Blocks the signals of the panels, filter boxes, trees and lists, so that none of the handlers
// connected to them run any more. Nothing here lifts the block. Panes that were not made give null
// pointers and are skipped.
void TZOLQEForm::quietenShellPanes() {
    // The element type is spelled out because the entries are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->Shell1DockablePanelSPX, ui->Shell2DockablePanelSPX, ui->ShellListFileFilterCombo,
             ui->ShellListFileFilterCombo2, ShellPanes.ShellTree1.data(), ShellPanes.ShellTree2.data(), ShellPanes.ShellList1.data(), ShellPanes.ShellList2.data()})
        if (widget) widget->blockSignals(true);
}

void TZOLQEForm::attachShellListEvents(ShellList* list) {
    if (!list) return;
    // handled is a reference: what ShellListDblClickOpen writes to it is the answer the emitting
    // list reads once the signal returns.
    connect(list, &ShellList::dblClickOpen, this, [this, list](bool& handled) {
        if (!Destroying) ShellListDblClickOpen(list, handled);
    });
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& place) {
        // For a scrolling view Qt reports the place in viewport coordinates, so the viewport does
        // the mapping; mapping through the list itself would shift the menu by any frame or
        // header.
        if (!Destroying && ui->ShellListPopupMenu) ui->ShellListPopupMenu->popup(list->viewport()->mapToGlobal(place));
    });
}

void TZOLQEForm::attachShellTreeEvents(ShellTree* tree) {
    if (!tree) return;
    connect(tree, &ShellTree::changed, this, [this, tree] { if (!Destroying) ShellTreeChange(tree); });
}

// ---- commands ----

void TZOLQEForm::ViewShell1Click() {
    if (!startupFinished() || programClosing() || !prg->interfaceSettings) return;
    // The flag is flipped first and the panel follows it through applySettings. When the flip
    // hides the pane, createVisibleShellPanes finds it hidden and makes nothing.
    prg->interfaceSettings->Flags4 ^= interfaceclass::kFlags4Shell1;
    applySettings(0);
    // Showing a panel from code raises no shown event of its own, so the pane is made here.
    createVisibleShellPanes();
}

void TZOLQEForm::ViewShell2Click() {
    if (!startupFinished() || programClosing() || !prg->interfaceSettings) return;
    prg->interfaceSettings->Flags4 ^= interfaceclass::kFlags4Shell2;
    applySettings(0);
    // Showing a panel from code raises no shown event of its own, so the pane is made here.
    createVisibleShellPanes();
}

// Serves both F5 and the list's popup menu, and refreshes both panes whichever has the focus. A
// pane without a tree has not been made and is passed over; one with a tree but no list still has
// its tree refreshed.
void TZOLQEForm::ViewRefreshShellWindowsClick() {
    if (!startupFinished() || programClosing()) return;
    const std::pair<ShellTree*, ShellList*> panes[] = {{ShellPanes.ShellTree1, ShellPanes.ShellList1}, {ShellPanes.ShellTree2, ShellPanes.ShellList2}};
    for (const auto& [tree, list] : panes) {
        if (!tree) continue;
        if (list) list->refresh();
        tree->refreshNodes();
    }
}

// The popup menu is shared by both lists, so the keyboard focus decides which one gets the folder.
// If neither shown list has the focus, nothing happens.
void TZOLQEForm::ShellListNewFolderClick() {
    if (!startupFinished() || programClosing()) return;
    const std::pair<ShellList*, DockablePanel*> panes[] = {{ShellPanes.ShellList1, ui->Shell1DockablePanelSPX},
                                                            {ShellPanes.ShellList2, ui->Shell2DockablePanelSPX}};
    for (const auto& [list, pane] : panes) {
        if (list && pane && !pane->isHidden() && list->hasFocus()) {
            list->createNewFolder(true);
            return;
        }
    }
}

// Every early return leaves handled as it came, so the double-click remains with the list. handled
// becomes true once at least one selected path is not a folder.
void TZOLQEForm::ShellListDblClickOpen(ShellList* list, bool& handled) {
    if (!startupFinished() || programClosing()) return;
    if (!list || (list != ShellPanes.ShellList1 && list != ShellPanes.ShellList2)) return;
    QStringList files;
    for (const QString& path : list->selectedPaths())
        if (!QFileInfo(path).isDir()) files.append(path);
    // A folder alone is the list's to open; files go to the editor, whatever else is selected beside them.
    if (files.isEmpty()) return;
    handled = true;
    for (const QString& path : files) {
        // The request is built from a bare pointer to this text, so the string is kept in a
        // variable that outlives the AddNewFileTab call.
        const std::u16string name = fromQString(path);
        AddNewFileTabParmClass request(name.c_str(), 0);
        AddNewFileTab(request);
        // Tested again after each file, so that a close begun while one is opening leaves the rest
        // unopened.
        if (programClosing()) return;
    }
}

// Shows the newly selected folder in the status bar. The cast gives null for a null sender or one
// of another type, which ends the call.
void TZOLQEForm::ShellTreeChange(QObject* sender) {
    auto* tree = qobject_cast<ShellTree*>(sender);
    if (!tree || programClosing()) return;
    showStatusMessage(fromQString(tree->selectedPath()).c_str(), 0);
}

// Runs for a user's choice and, from createShellPane, for the restored one. The sender box decides
// which list gets the mask and which setting stores the index.
void TZOLQEForm::ShellListFileFilterComboChange(QObject* sender) {
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    ShellList* list = nullptr;
    std::int32_t* index = nullptr;
    if (sender && sender == ui->ShellListFileFilterCombo) {
        list = ShellPanes.ShellList1;
        index = settings ? &settings->ShellListFileFilter : nullptr;
    } else if (sender && sender == ui->ShellListFileFilterCombo2) {
        list = ShellPanes.ShellList2;
        index = settings ? &settings->ShellListFileFilter2 : nullptr;
    }
    // A box whose list is not made changes nothing, neither the mask nor the stored index.
    if (!list) return;
    auto* box = static_cast<QComboBox*>(sender);
    QString patterns;
    // An entry without patterns leaves the list's mask and the stored index as they were, so the
    // two keep matching each other.
    if (!filterPatterns(box->currentText(), patterns)) return;
    list->setFileMask(patterns);
    // Without settings the mask still takes effect, but the choice is not stored.
    if (index) *index = box->currentIndex();
}

// ---- panes ----

void TZOLQEForm::Shell1DockablePanelSPXVisibleChanged() {
    if (programClosing() || !prg->interfaceSettings || !ui->Shell1DockablePanelSPX) return;
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also be false
    // while a parent window is not on screen.
    const bool shown = !ui->Shell1DockablePanelSPX->isHidden();
    std::uint32_t& flags = prg->interfaceSettings->Flags4;
    // Must be worked out before the flag is written below. If the user closes the panel, shown is
    // false and the flag still set, so changed is true and the settings are applied. After the
    // menu command the flag already agrees, changed is false, and the two do not call each other
    // in circles.
    const bool changed = shown != ((flags & interfaceclass::kFlags4Shell1) != 0);
    if (shown) {
        flags |= interfaceclass::kFlags4Shell1;
        // A pane shown during start-up is made at its end.
        if (startupFinished()) createVisibleShellPanes();
    } else {
        flags &= ~interfaceclass::kFlags4Shell1;
    }
    // Applying the settings shows and hides the panes itself: it runs only when the pane went its own way.
    if (changed) applySettings(0);
}

// The same rules as for the first pane, with that pane's flag: compare first, then write the flag,
// then apply the settings if they differed.
void TZOLQEForm::Shell2DockablePanelSPXVisibleChanged() {
    if (programClosing() || !prg->interfaceSettings || !ui->Shell2DockablePanelSPX) return;
    const bool shown = !ui->Shell2DockablePanelSPX->isHidden();
    std::uint32_t& flags = prg->interfaceSettings->Flags4;
    const bool changed = shown != ((flags & interfaceclass::kFlags4Shell2) != 0);
    if (shown) {
        flags |= interfaceclass::kFlags4Shell2;
        if (startupFinished()) createVisibleShellPanes();
    } else {
        flags &= ~interfaceclass::kFlags4Shell2;
    }
    if (changed) applySettings(0);
}

// Can be called at any time and as often as wanted: a pane is made when its panel is shown and its
// tree pointer is still null. If making the tree failed, the pointer stays null and the next call
// tries again.
void TZOLQEForm::createVisibleShellPanes() {
    if (programClosing()) return;
    constexpr const char16_t* kCreatingShell = u"Creating and initializing shell...";
    if (ui->Shell1DockablePanelSPX && !ui->Shell1DockablePanelSPX->isHidden() && !ShellPanes.ShellTree1) {
        showStartupStatus(kCreatingShell, 0);
        createShell1Pane();
    }
    if (ui->Shell2DockablePanelSPX && !ui->Shell2DockablePanelSPX->isHidden() && !ShellPanes.ShellTree2) {
        showStartupStatus(kCreatingShell, 0);
        createShell2Pane();
    }
    // The panes are made: the text of the work in progress goes.
    clearStatusText(kCreatingShell);
}

void TZOLQEForm::createShell1Pane() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    createShellPane(ShellPanes.ShellTree1, ShellPanes.ShellList1, 1, u"Shell 1", settings ? settings->SelectedFolder : StrStoreW(u""));
}

void TZOLQEForm::createShell2Pane() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    createShellPane(ShellPanes.ShellTree2, ShellPanes.ShellList2, 2, u"Shell 2", settings ? settings->SelectedFolder2 : StrStoreW(u""));
}

// Builds one pane in a fixed order: tree, list, link between them, folder, filter, columns. The
// slots are references to the form's QPointers, so the rest of the form sees each object as soon
// as it is made, and they turn null by themselves if Qt deletes it.
void TZOLQEForm::createShellPane(QPointer<ShellTree>& treeSlot, QPointer<ShellList>& listSlot, int pane,
                                 const char16_t* paneName, const StrStoreW& folder) {
    // A tree already in the slot means the pane was made, so a second call cannot double it.
    // Nothing is made while the main window is still being built.
    if (treeSlot || programClosing() || (prg->runtimeState->runFlags & volatileclass::kRunBuildingMainWindow)) return;
    const std::u16string name(paneName);
    showStatusMessage((u"Creating shell objects for '" + name + u"' window...").c_str(), 0);

    Panel* treePanel = pane == 1 ? ui->ShellTree1Panel : ui->ShellTree2Panel;
    Panel* listPanel = pane == 1 ? ui->ShellList1Panel : ui->ShellList2Panel;
    QComboBox* filterBox = pane == 1 ? ui->ShellListFileFilterCombo : ui->ShellListFileFilterCombo2;
    try {
        treeSlot = new ShellTree(treePanel);
    } catch (const std::exception&) {
        return;
    }
    ShellTree* tree = treeSlot;
    // Auto fill stays off for tree and list until the folder and the filter are set, and is turned
    // on at the end.
    tree->setAutoFill(false);
    setupShellTree(tree);
    treePanel->addChild(tree, 1);
    try {
        listSlot = new ShellList(listPanel);
    } catch (const std::exception&) {
        // The tree is kept without a list. It gets its auto fill back here because the line that
        // would do it further down is not reached. As the tree slot is now set, later calls treat
        // this pane as made.
        tree->setAutoFill(true);
        return;
    }
    ShellList* list = listSlot;
    list->setAutoFill(false);
    setupShellList(list);
    listPanel->addChild(list, 1);
    if (const interfaceclass* settings = prg->interfaceSettings)
        list->setDynamicRefresh(settings->Flags2V45 & interfaceclass::kFlags2V45ShellDynamicRefresh);
    // The tree copies the list's state, so the two agree even when there are no settings and the
    // list keeps its own default.
    tree->setDynamicRefresh(list->dynamicRefresh());

    // The list is linked before the folder is set, so the stored folder is selected with the link
    // already in place.
    tree->setShellList(list);
    // A stored folder that is gone is passed over without a word: the tree keeps its own start.
    tree->setSelectedPath(toQString(folder));
    // Must come before the stored index is tested, since an unfilled box has a count of 0 and
    // would refuse every index. The first pane made fills both boxes; for the second this call
    // returns at once.
    loadShellFileFilters(1);
    if (const interfaceclass* settings = prg->interfaceSettings) {
        const std::int32_t stored = pane == 1 ? settings->ShellListFileFilter : settings->ShellListFileFilter2;
        // With five entries, 0 to 4 are accepted while -1 and 5 are not. A refused index leaves
        // the box where it stands and sets no mask here.
        if (stored >= 0 && stored < filterBox->count()) {
            filterBox->setCurrentIndex(stored);
            ShellListFileFilterComboChange(filterBox);
        }
    }
    tree->setAutoFill(true);
    list->setAutoFill(true);
    if (const interfaceclass* settings = prg->interfaceSettings)
        restoreShellListColumns(list, pane == 1 ? settings->ShellList1ColumnWidths : settings->ShellList2ColumnWidths);
    showStatusMessage((u"Done creating shell objects for '" + name + u"' window...").c_str(), 0);
}

// Fills both filter boxes from the settings' filters. With bit 0 of flags set it uses the filters
// already in memory; with it clear it reads them from the registry first.
void TZOLQEForm::loadShellFileFilters(std::uint32_t flags) {
    if (ShellPanes.ShellFileFiltersLoaded) return;
    // One mark serves both boxes. While it is set, later calls leave the entries and the chosen
    // index alone.
    ShellPanes.ShellFileFiltersLoaded = true;
    interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    if (!(flags & 1))
        settings->fileFilters.loadFromRegistry(prg->globalConfig.registry.get(), RegistryRoot::CurrentUser,
                                               interfaceclass::kFileFiltersKey, -2, 0);
    std::vector<std::u16string> entries;
    settings->fileFilters.copyToStrings(entries, 1);
    for (QComboBox* box : {ui->ShellListFileFilterCombo, ui->ShellListFileFilterCombo2}) {
        // Keeps clearing and filling from raising index signals. At the end of each round the
        // blocker puts back the earlier state, so a box already silenced by quietenShellPanes
        // stays silent.
        const QSignalBlocker quiet(box);
        box->clear();
        // Entries are shown as they are stored, as plain text.
        for (const std::u16string& entry : entries) box->addItem(toQString(entry));
        if (!entries.empty()) box->setCurrentIndex(0);
    }
}

// Without bit 0 in flags the answer is null even if the tree exists; with it, null means that the
// tree is not made.
ShellTree* TZOLQEForm::getShell1Tree(std::uint32_t flags) const { return (flags & 1) ? ShellPanes.ShellTree1.data() : nullptr; }

// Null for a pane number other than 1 or 2 as well as for a list not made, so callers must test
// the result.
ShellList* TZOLQEForm::shellList(int pane) const {
    return pane == 1 ? ShellPanes.ShellList1.data() : pane == 2 ? ShellPanes.ShellList2.data() : nullptr;
}

bool TZOLQEForm::hasShellTree(int pane) const { return pane == 1 ? !ShellPanes.ShellTree1.isNull() : pane == 2 && ShellPanes.ShellTree2; }

// Does nothing when the pane is not made or the number is neither 1 nor 2.
void TZOLQEForm::shellTreeUp(int pane) {
    if (ShellTree* tree = pane == 1 ? ShellPanes.ShellTree1.data() : pane == 2 ? ShellPanes.ShellTree2.data() : nullptr) tree->goUp();
}

// Reaches the panes that exist now. One made later takes its state from the settings in
// createShellPane, so the stored flag has to be kept in step with this call.
void TZOLQEForm::setShellPanesDynamicRefresh(bool on) {
    for (ShellTree* tree : {ShellPanes.ShellTree1.data(), ShellPanes.ShellTree2.data()})
        if (tree) tree->setDynamicRefresh(on);
    for (ShellList* list : {ShellPanes.ShellList1.data(), ShellPanes.ShellList2.data()})
        if (list) list->setDynamicRefresh(on);
}

// A list that was not made leaves its stored widths untouched, so a session in which the pane
// stayed closed does not lose them.
void TZOLQEForm::saveShellListColumns(interfaceclass& settings) const {
    if (ShellPanes.ShellList1) saveListViewColumns(ShellPanes.ShellList1, settings.ShellList1ColumnWidths);
    if (ShellPanes.ShellList2) saveListViewColumns(ShellPanes.ShellList2, settings.ShellList2ColumnWidths);
}

// The stored folder is replaced only by a real selection. If the second pane was not opened, or
// its tree has nothing selected, SelectedFolder2 keeps its earlier folder for the next time the
// pane is made.
void TZOLQEForm::saveShellFolders(interfaceclass& settings) const {
    if (ShellPanes.ShellTree1 && !ShellPanes.ShellTree1->selectedPath().isEmpty())
        settings.SelectedFolder.setString(fromQString(ShellPanes.ShellTree1->selectedPath()).c_str());
    if (ShellPanes.ShellTree2 && !ShellPanes.ShellTree2->selectedPath().isEmpty())
        settings.SelectedFolder2.setString(fromQString(ShellPanes.ShellTree2->selectedPath()).c_str());
}
