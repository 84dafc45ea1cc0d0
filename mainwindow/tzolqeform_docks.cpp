// tzolqeform_docks.cpp - TZOLQEForm: the View menu's submenus and toggles with their check marks, the toolbars'
// images and extra buttons, the dock rules and default sizes, the panels' and toolbars' close events, the
// splitters, the Open Documents popup and the small click handlers (status bar, structure views, tabs).
//
// A setting follows a panel or a toolbar only on the user's own steps (its close button, its toggle item): Qt
// also reports a panel hidden when another one is tabbed over it, which is no choice of the user's.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/dockrules.h"
#include "mainwindow/editoricons.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "document/filetypes.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

// Gives one pointer to test for both cases, no program object yet and a program object without
// settings.
interfaceclass* interfaceSettings() { return prg ? prg->interfaceSettings : nullptr; }

// Takes null because several items are made only when their menu exists. setChecked does not emit
// triggered, so refreshing the marks cannot run the click handlers and flip a setting back.
void check(QAction* item, bool on) {
    if (item) item->setChecked(on);
}

}  // namespace

// Makes a checkable item whose mark follows the setting, not the click: the handler changes the
// setting, then MainViewSubmenuPopup sets the marks from the settings again. With a null menu the
// caller places the item itself. The form owns the item.
QAction* TZOLQEForm::toggleItem(TZOLQEForm& form, QMenu* menu, const char* caption, std::function<void()> handler) {
    auto* item = new QAction(QString::fromLatin1(caption), &form);
    item->setCheckable(true);
    if (menu) menu->addAction(item);
    // The form is also the context object of the connection, so the connection ends with the form
    // and the captured reference does not outlive it.
    QObject::connect(item, &QAction::triggered, &form, [&form, handler = std::move(handler)] {
        if (!programClosing()) handler();
        // The item's own check flipped with the click; it shows the setting again (a refused change too).
        form.MainViewSubmenuPopup();
    });
    return item;
}

namespace {

/// Moves item from wherever menu holds it to the end of target.
void moveItem(QMenu* menu, QMenu* target, QAction* item) {
    // An action can sit in several menus at once, so it has to be taken out of the old one or it
    // would show in both. A null item, one that was not built, is skipped.
    if (!item || !target) return;
    if (menu) menu->removeAction(item);
    target->addAction(item);
}

/// The submenu of menu titled title; null when none.
QMenu* submenuTitled(QMenu* menu, const QString& title) {
    if (!menu) return nullptr;
    // The comparison is exact and includes the "&" of the title, so a caller must pass the title
    // just as the submenu was given it. A changed accelerator there makes this return null and the
    // caller skip its block.
    for (QAction* item : menu->actions())
        if (item->menu() && item->menu()->title() == title) return item->menu();
    return nullptr;
}

/// Calls handler with the sender on a left click released over watched.
class ClickFilter : public QObject {
public:
    // The parent owns the filter. One filter may watch several widgets, which is why the handler
    // is told which one was clicked.
    ClickFilter(QObject* parent, std::function<void(QObject*, Qt::KeyboardModifiers)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) handler_(watched, mouse->modifiers());
        }
        // The base class returns false, so the release still reaches the widget: the filter
        // observes clicks and takes none away.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QObject*, Qt::KeyboardModifiers)> handler_;
};

/// The dock item a panel or toolbar of the window stands for.
DockItem dockItemOf(const TZOLQEFormUi& ui, const QWidget* component) {
    // The particular toolbars are compared before the general QToolBar test; after it they would
    // be classed as OtherToolbar and lose their own rules. The Open Documents and structure panels
    // have no entry and fall through to OtherPanel.
    if (component == ui.WebBrowserPanelSPX) return DockItem::WebBrowserPanel;
    if (component == ui.MessagePanelSPX) return DockItem::MessagePanel;
    if (component == ui.Shell1DockablePanelSPX) return DockItem::Shell1Panel;
    if (component == ui.Shell2DockablePanelSPX) return DockItem::Shell2Panel;
    if (component == ui.EditorToolbarSPX) return DockItem::EditorToolbar;
    if (component == ui.ResultsLinksToolbar) return DockItem::LinksToolbar;
    if (qobject_cast<const QToolBar*>(component)) return DockItem::OtherToolbar;
    return DockItem::OtherPanel;
}

/// The main window's own dock areas stand for the four sides of the editors.
DockArea editorSideOf(Qt::DockWidgetArea area) {
    // Anything but left, right and top counts as bottom, NoDockWidgetArea included, so a caller
    // that can get that value has to sort it out first, as panelDocked does.
    switch (area) {
    case Qt::LeftDockWidgetArea: return DockArea::EditorLeft;
    case Qt::RightDockWidgetArea: return DockArea::EditorRight;
    case Qt::TopDockWidgetArea: return DockArea::EditorTop;
    default: return DockArea::EditorBottom;
    }
}

/// The results tabs of View > Windows > Results Window Tabs: caption, word and bit.
struct ResultsPageItem {
    QAction* TZOLQEFormUi::*item;
    const char* caption;
    // The tab bits are spread over several flag words, so each row names its word by a pointer to
    // member together with the bit. Building, toggling and checking can then share this one table.
    std::uint32_t interfaceclass::*word;
    std::uint32_t bit;
};
// Row order is menu order. ViewResultsTabsAllClick names its bits by itself, so a tab added here
// has to be added there as well if "All Tabs" is to turn it on.
constexpr ResultsPageItem kResultsPageItems[] = {
    {&TZOLQEFormUi::ViewResultsPagesWarnings, "&Warnings", &interfaceclass::Flags5, interfaceclass::kFlags5WarningsTab},
    {&TZOLQEFormUi::ViewResultsPagesLine, "&Line", &interfaceclass::Flags4, interfaceclass::kFlags4LineTab},
    {&TZOLQEFormUi::ViewResultsPagesGrouped, "&Grouped", &interfaceclass::Flags3, interfaceclass::kFlags3GroupedTab},
    {&TZOLQEFormUi::ViewResultsPagesAccessibility, "&Accessibility", &interfaceclass::Flags3,
     interfaceclass::kFlags3AccessibilityTab},
    {&TZOLQEFormUi::ViewResultsPagesStyles, "St&yles", &interfaceclass::Flags3, interfaceclass::kFlags3StylesTab},
    {&TZOLQEFormUi::ViewResultsPagesLinks, "Lin&ks", &interfaceclass::Flags3, interfaceclass::kFlags3LinksTab},
    {&TZOLQEFormUi::ViewResultsPagesStructure, "&Structure", &interfaceclass::Flags3,
     interfaceclass::kFlags3StructureTab},
    {&TZOLQEFormUi::ViewResultsPagesScratch, "S&cratch", &interfaceclass::Flags3, interfaceclass::kFlags3ScratchTab},
};

/// The three toolbars' bits, each in its word.
struct ToolbarBit {
    std::uint32_t interfaceclass::*word;
    std::uint32_t bit;
};
// All, None and the count in ViewToolbarsPopup run over this table, so a toolbar added here is
// covered by the three of them. Its own toggle item and its row in dockShownChanged are separate.
constexpr ToolbarBit kToolbarBits[] = {{&interfaceclass::Flags2V45, interfaceclass::kFlags2V45EditorToolbar},
                                       {&interfaceclass::Flags3, interfaceclass::kFlags3FileToolbar},
                                       {&interfaceclass::Flags40, interfaceclass::kFlags40MainToolbar}};

/// The least height of the results window when its splitter moves (not scaled), and its greatest share.
constexpr int kResultsLeastHeight = 150;
// Taken of the height of the panel that holds both the editors and the results, not of the whole
// window.
constexpr double kResultsGreatestShare = 0.85;

/// The editor toolbar's buttons and items and the images they take.
struct ItemImage {
    QAction* TZOLQEFormUi::*item;
    int image;
};
// A command's menu item and its toolbar button are separate actions, so both are listed with the
// same image. The images are set near the end of buildDockItems; an action still null by then gets
// none.
constexpr ItemImage kItemImages[] = {
    {&TZOLQEFormUi::FileNewBtn, EditorIcon::kNew}, {&TZOLQEFormUi::FileNew, EditorIcon::kNew},
    {&TZOLQEFormUi::FileOpenBtn, EditorIcon::kOpen}, {&TZOLQEFormUi::FileOpen, EditorIcon::kOpen},
    {&TZOLQEFormUi::FileSaveBtn, EditorIcon::kSave}, {&TZOLQEFormUi::FileSave, EditorIcon::kSave},
    {&TZOLQEFormUi::FileSaveAllBtn, EditorIcon::kSaveAll}, {&TZOLQEFormUi::FileSaveAll, EditorIcon::kSaveAll},
    {&TZOLQEFormUi::FileReloadBtn, EditorIcon::kRefresh}, {&TZOLQEFormUi::FileReload, EditorIcon::kRefresh},
    {&TZOLQEFormUi::FileReloadAllBtn, EditorIcon::kReloadAll}, {&TZOLQEFormUi::FileReloadAll, EditorIcon::kReloadAll},
    {&TZOLQEFormUi::FileCloseBtn, EditorIcon::kClose}, {&TZOLQEFormUi::FileClose, EditorIcon::kClose},
    {&TZOLQEFormUi::FilePrint, EditorIcon::kPrint}, {&TZOLQEFormUi::FilePrintSubmenuBtn, EditorIcon::kPrint},
    {&TZOLQEFormUi::FilePrintBtn, EditorIcon::kPrint}, {&TZOLQEFormUi::EditCut, EditorIcon::kCut},
    {&TZOLQEFormUi::EditCutBtn, EditorIcon::kCut}, {&TZOLQEFormUi::EditCopy, EditorIcon::kCopy},
    {&TZOLQEFormUi::EditCopyBtn, EditorIcon::kCopy}, {&TZOLQEFormUi::EditPaste, EditorIcon::kPaste},
    {&TZOLQEFormUi::EditPasteBtn, EditorIcon::kPaste}, {&TZOLQEFormUi::EditUndo, EditorIcon::kUndo},
    {&TZOLQEFormUi::EditUndoBtn, EditorIcon::kUndo}, {&TZOLQEFormUi::EditRedo, EditorIcon::kRedo},
    {&TZOLQEFormUi::EditRedoBtn, EditorIcon::kRedo}, {&TZOLQEFormUi::SearchFind, EditorIcon::kFind},
    {&TZOLQEFormUi::SearchFindBtn, EditorIcon::kFind}, {&TZOLQEFormUi::SearchReplace, EditorIcon::kReplace},
    {&TZOLQEFormUi::SearchReplaceBtn, EditorIcon::kReplace}, {&TZOLQEFormUi::IndentBtn, EditorIcon::kIndent},
    {&TZOLQEFormUi::UnindentBtn, EditorIcon::kUnindent}, {&TZOLQEFormUi::ValidateBigBtn, EditorIcon::kValidate},
    {&TZOLQEFormUi::ViewGutterBtn, EditorIcon::kGutter},
    {&TZOLQEFormUi::ViewLineNumbersBtn, EditorIcon::kLineNumbers},
    {&TZOLQEFormUi::ViewSymbolsBtn, EditorIcon::kSymbols}, {&TZOLQEFormUi::OptionsWordWrapBtn, EditorIcon::kWrap},
    {&TZOLQEFormUi::LineHighlightButton, EditorIcon::kHighlight},
    {&TZOLQEFormUi::ViewSplitViewBtn, EditorIcon::kSplit}, {&TZOLQEFormUi::ViewHorzSplitBtn, EditorIcon::kStacked},
    {&TZOLQEFormUi::ViewFullScreenBtn, EditorIcon::kFullScreen}, {&TZOLQEFormUi::ViewShell1Btn, EditorIcon::kShell},
    {&TZOLQEFormUi::ViewBrowserBtn, EditorIcon::kBrowser}, {&TZOLQEFormUi::ViewExternalBtn, EditorIcon::kExternal},
    {&TZOLQEFormUi::ViewExternalViewer, EditorIcon::kExternal},
    {&TZOLQEFormUi::ToolsSpellCheck, EditorIcon::kSpelling}, {&TZOLQEFormUi::SpellCheckBigBtn, EditorIcon::kSpelling},
    {&TZOLQEFormUi::ToolsTidy, EditorIcon::kTidy}, {&TZOLQEFormUi::TidyBtn, EditorIcon::kTidy},
    {&TZOLQEFormUi::HelpContents, EditorIcon::kHelp}, {&TZOLQEFormUi::HelpContentsBtn, EditorIcon::kHelp},
    {&TZOLQEFormUi::ToolsBatchWizard, EditorIcon::kBatchWizard}, {&TZOLQEFormUi::OpenedRefresh, EditorIcon::kRefresh},
    {&TZOLQEFormUi::OpenedClose, EditorIcon::kClose}, {&TZOLQEFormUi::OpenedSave, EditorIcon::kSave},
    {&TZOLQEFormUi::OpenedValidateAll, EditorIcon::kValidate},
};

}  // namespace

// ---- building ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildDockItems() {
    // Runs after the basic menus, toolbars and panels are made: it moves their items about and
    // builds on what it finds, skipping the parts that are missing. Without a View menu it does
    // nothing at all, the docks and splitters included.
    QMenu* view = ui->ViewMenu;
    if (!view) return;
    // Turns a member function into a callable bound to this form, fit both for toggleItem and for
    // a plain connect.
    const auto handler = [this](void (TZOLQEForm::*member)()) { return [this, member] { (this->*member)(); }; };

    // View > Editor: the editor toggles, moved here from the top of the View menu, and the new ones.
    ui->ViewEditorSubmenu = new QMenu(QStringLiteral("&Editor"), view);
    QMenu* editor = ui->ViewEditorSubmenu;
    // The submenus go first, above a separator that stays where it is while items move out of the menu.
    QAction* first = view->insertSeparator(view->actions().isEmpty() ? nullptr : view->actions().first());
    // Each submenu is inserted before the same separator, so they stand in the order of these
    // calls: Editor, Windows, Toolbars, Menus, Inserters.
    view->insertMenu(first, editor);
    connect(editor, &QMenu::aboutToShow, this, [this] { ViewEditorSubmenuPopup(); });
    // moveItem appends, so the order of these statements is the order of the finished menu: the
    // three moved items come first and the new toggles follow.
    for (QAction* item : {ui->ViewLineNumbers, ui->ViewRightMargin, ui->ViewWordWrap}) moveItem(view, editor, item);
    ui->ViewWordWrapAtMargin =
        toggleItem(*this, editor, "Wrap at Right &Margin", handler(&TZOLQEForm::OptionsWrapAtMarginClick));
    ui->ViewSpecialSymbols =
        toggleItem(*this, editor, "Special S&ymbols", handler(&TZOLQEForm::ViewSymbolsButtonClick));
    ui->ViewLineHighlighting =
        toggleItem(*this, editor, "Line &Highlighting", handler(&TZOLQEForm::LineHighlightButtonClick));
    ui->ViewMultiLineTabs =
        toggleItem(*this, editor, "M&ulti-Line Tabs", handler(&TZOLQEForm::ViewMultiLineTabsClick));
    ui->ViewEditorMainTabs = toggleItem(*this, editor, "Top &Tabs", handler(&TZOLQEForm::ViewEditorMainTabsClick));
    editor->addSeparator();
    for (QAction* item : {ui->ViewSplitView, ui->ViewHorzSplit}) moveItem(view, editor, item);
    editor->addSeparator();
    ui->ViewGutterBars = editor->addMenu(QStringLiteral("Gutter &Bars"));
    ui->ViewAllGutterBars = ui->ViewGutterBars->addAction(QStringLiteral("&All"));
    connect(ui->ViewAllGutterBars, &QAction::triggered, this, handler(&TZOLQEForm::ViewAllGutterBarsClick));
    ui->ViewGutterBars->addSeparator();
    for (QAction* item : {ui->ViewGutter, ui->ViewBookmarkGutter, ui->ViewFoldBar, ui->ViewWrapBookmark})
        moveItem(view, ui->ViewGutterBars, item);
    ui->ViewHorzRuler = toggleItem(*this, editor, "Hori&zontal Ruler", handler(&TZOLQEForm::ViewHorzRulerClick));
    ui->ViewVertRuler = toggleItem(*this, editor, "&Vertical Ruler", handler(&TZOLQEForm::ViewVertRulerClick));

    // View > Windows, with the results tabs.
    ui->ViewWindows = new QMenu(QStringLiteral("&Windows"), view);
    QMenu* windows = ui->ViewWindows;
    view->insertMenu(first, windows);
    connect(windows, &QMenu::aboutToShow, this, [this] { ViewWindowsPopup(); });
    ui->ViewMessage = toggleItem(*this, windows, "&Message", handler(&TZOLQEForm::ViewMessageClick));
    // The item was made elsewhere and keeps its own handler. It is made checkable here so that
    // ViewWindowsPopup can show the setting on it.
    if (ui->ViewResults) {
        moveItem(view, windows, ui->ViewResults);
        ui->ViewResults->setCheckable(true);
    }
    ui->ViewStructure = toggleItem(*this, windows, "Document &Structure", handler(&TZOLQEForm::ViewStructureClick));
    ui->ViewOpenDocuments =
        toggleItem(*this, windows, "&Open Documents", handler(&TZOLQEForm::ViewOpenDocumentsClick));
    ui->ViewShell1 = toggleItem(*this, windows, "Shell &1", handler(&TZOLQEForm::ViewShell1Click));
    ui->ViewShell1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F9));
    ui->ViewShell2 = toggleItem(*this, windows, "Shell &2", handler(&TZOLQEForm::ViewShell2Click));
    windows->addSeparator();
    ui->ViewWindowsResultsWindowTabs = windows->addMenu(QStringLiteral("Results Window &Tabs"));
    QMenu* tabs = ui->ViewWindowsResultsWindowTabs;
    connect(tabs, &QMenu::aboutToShow, this, [this] { ViewWindowsResultsWindowTabsPopup(); });
    ui->ViewResultsTabsAll = tabs->addAction(QStringLiteral("All &Tabs"));
    connect(ui->ViewResultsTabsAll, &QAction::triggered, this, handler(&TZOLQEForm::ViewResultsTabsAllClick));
    tabs->addSeparator();
    for (const ResultsPageItem& page : kResultsPageItems) {
        // Warnings has a handler of its own because its change goes through updateResultsTabs,
        // while the other tabs go through updateMenus with the results tabs part.
        const bool warnings = page.item == &TZOLQEFormUi::ViewResultsPagesWarnings;
        ui.get()->*page.item = toggleItem(*this, tabs, page.caption, [this, page, warnings] {
            if (warnings) ViewResultsPagesWarningsClick();
            else viewResultsPageClick(page.word, page.bit);
        });
    }

    // View > Toolbars (made with the Main item) and View > Menus (made with Dynamic Help) follow.
    ui->ViewToolbars = submenuTitled(view, QStringLiteral("&Toolbars"));
    // A submenu moves by its menuAction: taken out of its old place and inserted above the
    // separator, it keeps its items and connections. The new toggles are appended below the items
    // it already had.
    if (QMenu* toolbars = ui->ViewToolbars) {
        view->removeAction(toolbars->menuAction());
        view->insertMenu(first, toolbars);
        connect(toolbars, &QMenu::aboutToShow, this, [this] { ViewToolbarsPopup(); });
        ui->ViewToolbarsFile = toggleItem(*this, toolbars, "&File", handler(&TZOLQEForm::ViewToolbarsFileClick));
        ui->ViewToolbarsEditor = toggleItem(*this, toolbars, "&Editor", handler(&TZOLQEForm::ViewToolbarsEditorClick));
        toolbars->addSeparator();
        ui->ViewToolbarsAll = toggleItem(*this, toolbars, "&All", handler(&TZOLQEForm::ViewToolbarsAllClick));
        ui->ViewToolbarsNone = toggleItem(*this, toolbars, "&None", handler(&TZOLQEForm::ViewToolbarsNoneClick));
        toolbars->addSeparator();
        ui->ViewToolbarsLargeIcons =
            toggleItem(*this, toolbars, "&Large Icons", handler(&TZOLQEForm::ViewToolbarsLargeIconsClick));
        ui->ViewToolbarsLockToolbars =
            toggleItem(*this, toolbars, "Loc&k Toolbars", handler(&TZOLQEForm::ViewToolbarsLockToolbarsClick));
    }
    if (QMenu* menus = ui->ViewMenus) {
        view->removeAction(menus->menuAction());
        view->insertMenu(first, menus);
        connect(menus, &QMenu::aboutToShow, this, [this] { ViewMenusPopup(); });
        // The two new items are made without a menu and then inserted in front of Dynamic Help.
        // toggleItem would append them after it. If Dynamic Help is null, Qt appends them.
        QAction* dynamicHelp = ui->ViewMenusDynamicHelp;
        ui->ViewMenusDragAndDrop =
            toggleItem(*this, nullptr, "&Drag and Drop", handler(&TZOLQEForm::ViewMenusDragAndDropClick));
        ui->ViewMenusTag = toggleItem(*this, nullptr, "&Tags", handler(&TZOLQEForm::ViewMenusTagClick));
        menus->insertActions(dynamicHelp, {ui->ViewMenusDragAndDrop, ui->ViewMenusTag});
    }
    if (ui->ViewInserters) {
        view->removeAction(ui->ViewInserters->menuAction());
        view->insertMenu(first, ui->ViewInserters);
    }
    // Opening View refreshes the marks of its submenus too, since MainViewSubmenuPopup calls their
    // handlers.
    connect(view, &QMenu::aboutToShow, this, [this] { MainViewSubmenuPopup(); });
    view->addSeparator();
    ui->ViewRefreshMainWindow = view->addAction(QStringLiteral("Refresh Main Window"));
    connect(ui->ViewRefreshMainWindow, &QAction::triggered, this, handler(&TZOLQEForm::ViewRefreshMainWindowClick));

    // Options > Wrap at Right Margin beside Word Wrap, and the Configuration Editor's advanced items.
    if (ui->OptionsMenu) {
        ui->OptionsWrapAtMargin = toggleItem(*this, nullptr, "Wrap at Right &Margin",
                                             handler(&TZOLQEForm::OptionsWrapAtMarginClick));
        const QList<QAction*> items = ui->OptionsMenu->actions();
        // insertAction puts an item before another, so to land behind Word Wrap the item after it
        // is needed. With Word Wrap at 2 of 5 items, the new one goes before items[3]. If Word
        // Wrap is last or not in the menu, null is passed and the item goes to the end.
        const auto at = items.indexOf(ui->OptionsWordWrap);
        ui->OptionsMenu->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr,
                                      ui->OptionsWrapAtMargin);
        connect(ui->OptionsMenu, &QMenu::aboutToShow, this, [this] { MainViewSubmenuPopup(); });
    }
    if (QMenu* configuration = ui->OptionsHTMLConfigurationEditor) {
        configuration->addSeparator();
        ui->OptionsConfigurationShowAdvanced = toggleItem(*this, configuration, "Show &Advanced Options",
                                                          handler(&TZOLQEForm::OptionsConfigurationShowAdvancedClick));
        connect(configuration, &QMenu::aboutToShow, this, [this] { OptionsHTMLConfigurationEditorPopup(); });
        // Called once now as well, so that the advanced items are already shown or hidden by the
        // setting before the submenu opens for the first time.
        OptionsHTMLConfigurationEditorPopup();
    }

    // The results popup's Message Window and More Options, the Drag and Drop menu's revalidation.
    if (QMenu* other = ui->ResultsPopupOtherOptions) {
        // A second item for the same setting as View > Windows > Message. Both call
        // ViewMessageClick and both take their mark in ViewWindowsPopup, which is why this popup
        // runs that handler when it opens.
        ui->ResultsPopupOptionsShowMessageWindow =
            toggleItem(*this, nullptr, "View &Message Window", handler(&TZOLQEForm::ViewMessageClick));
        other->insertAction(ui->ResultsPopupOptionsMsgWindowShowsAll, ui->ResultsPopupOptionsShowMessageWindow);
        connect(other, &QMenu::aboutToShow, this, [this] { ViewWindowsPopup(); });
    }
    if (ui->ResultsPopupMenu) {
        ui->ResultsPopupMenu->addSeparator();
        ui->SpTBXItem9 = ui->ResultsPopupMenu->addAction(QStringLiteral("More &Options..."));
        connect(ui->SpTBXItem9, &QAction::triggered, this, handler(&TZOLQEForm::SpTBXItem9Click));
    }
    if (QMenu* drop = ui->DragAndDropMenu) {
        ui->RevalidateLastDocument1 = new QAction(QStringLiteral("&Revalidate Last Document"), this);
        drop->insertAction(ui->DragDropOptions, ui->RevalidateLastDocument1);
        connect(ui->RevalidateLastDocument1, &QAction::triggered, this,
                handler(&TZOLQEForm::RevalidateLastDocument1Click));
    }

    // The editor toolbar's toggles that wait for these handlers.
    const std::pair<QAction*, void (TZOLQEForm::*)()> buttons[] = {
        {ui->ViewSymbolsBtn, &TZOLQEForm::ViewSymbolsButtonClick},
        {ui->LineHighlightButton, &TZOLQEForm::LineHighlightButtonClick},
        {ui->ViewShell1Btn, &TZOLQEForm::ViewShell1Click}};
    for (const auto& [button, member] : buttons) {
        if (!button) continue;
        // Drops the connections this button already has to the form. An earlier handler left in
        // place would run beside the new one on the same click, and two flips of one bit cancel
        // out.
        button->disconnect(this);
        // updateToolbarButtons runs even when the handler was skipped, because the click may
        // already have changed how the button looks.
        connect(button, &QAction::triggered, this, [this, member = member] {
            if (!programClosing()) (this->*member)();
            updateToolbarButtons();
        });
    }

    // The File toolbar's New (its drop-down the templates), Reload, Reload All and Close.
    if (QToolBar* file = ui->FileToolbarSPX) {
        // Makes a plain command button, not a toggle: owned by the form, with no check mark to
        // bring back in step, and ignored while the program closes.
        const auto button = [&](const char* caption, const char* hint, void (TZOLQEForm::*member)()) {
            auto* item = new QAction(QString::fromLatin1(caption), this);
            item->setToolTip(QString::fromLatin1(hint));
            connect(item, &QAction::triggered, this, [this, member] {
                if (!programClosing()) (this->*member)();
            });
            return item;
        };
        ui->FileNewBtn = button("New", "New Document (Ctrl+N)", &TZOLQEForm::FileNewClick);
        if (ui->FileNewFromTemplate) ui->FileNewBtn->setMenu(ui->FileNewFromTemplate);
        ui->FileReloadBtn = button("Reload", "Reload Document from Disk", &TZOLQEForm::FileReloadClick);
        ui->FileReloadAllBtn = button("Reload All", "Reload All Documents", &TZOLQEForm::FileReloadAllClick);
        ui->FileCloseBtn = button("Close", "Close Document (Ctrl+F4)", &TZOLQEForm::FileCloseClick);
        // The actions are read before anything is added, so New goes in front of the first button
        // that was already there. Reload, Reload All and Close follow at the end.
        const QList<QAction*> items = file->actions();
        file->insertAction(items.isEmpty() ? nullptr : items.first(), ui->FileNewBtn);
        file->addActions({ui->FileReloadBtn, ui->FileReloadAllBtn, ui->FileCloseBtn});
    }

    // The Open Documents list: its popup, row clicks and the panel's caption.
    if (ui->OpenDocsPopup && ui->OpenedListView) {
        QMenu* popup = ui->OpenDocsPopup;
        const auto item = [&](const char* caption, void (TZOLQEForm::*member)()) {
            QAction* action = popup->addAction(QString::fromLatin1(caption));
            connect(action, &QAction::triggered, this, [this, member] {
                if (!programClosing()) (this->*member)();
            });
            return action;
        };
        // OpenedSave was made elsewhere and is only placed here, first in the popup. The calls
        // below append, so their order is the order on screen.
        if (ui->OpenedSave) popup->addAction(ui->OpenedSave);
        ui->OpenedClose = item("&Close", &TZOLQEForm::OpenedCloseClick);
        ui->OpenedCopyPath = item("Copy as Path", &TZOLQEForm::OpenedCopyPathClick);
        popup->addSeparator();
        ui->OpenedValidateAll = item("&Validate All", &TZOLQEForm::ToolsValidateAllClick);
        ui->OpenedValidateAll->setStatusTip(QStringLiteral("Validate (check syntax) all open documents."));
        popup->addSeparator();
        ui->OpenedRefresh = item("&Refresh", &TZOLQEForm::OpenedRefreshClick);
        ui->OpenedAutoSize = item("&AutoSize Columns", &TZOLQEForm::OpenedAutoSizeClick);
        connect(popup, &QMenu::aboutToShow, this, [this] { OpenDocsPopupPopup(); });
        ui->OpenedListView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(ui->OpenedListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // A scroll area reports this position in the coordinates of its viewport, below the
            // header, so it must be mapped from the viewport. Mapping from the list itself would
            // shift the popup by the header's height.
            if (!programClosing()) ui->OpenDocsPopup->popup(ui->OpenedListView->viewport()->mapToGlobal(at));
        });
        // Only the row number is handed on. OpenedListViewClick looks the document up again and
        // checks it, since the list can hold entries of documents that are closed by now.
        connect(ui->OpenedListView, &QAbstractItemView::clicked, this,
                [this](const QModelIndex& index) { OpenedListViewClick(index.row()); });
    }

    // Images: the editor icons, on the items that name them.
    if (ui->V11EditorIcons) {
        // Has to stay below the blocks that create the buttons and popup items, as it reads their
        // actions through the table at this moment.
        for (const ItemImage& entry : kItemImages)
            if (QAction* action = ui.get()->*entry.item) action->setIcon(ui->V11EditorIcons->icon(entry.image));
        // Stands inside the test for the image list on purpose: without images, toolbars that show
        // icons alone would have nothing to show.
        for (QToolBar* toolbar : {ui->MainToolbarSPX, ui->FileToolbarSPX, ui->EditorToolbarSPX})
            if (toolbar) toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    // The docks of the results window, where only the Message Window may go.
    if (ui->ResultsPanel && ui->ResultsPageControl) {
        // Qt docks panels around a main window's central widget, so the results window gets a
        // nested main window of its own with the page control in the middle. setCentralWidget
        // hands the page control to that host.
        QMainWindow* host = DockSite::createNestedHost(ui->ResultsPanel);
        host->setObjectName(QStringLiteral("ResultsDockHost"));
        host->setCentralWidget(ui->ResultsPageControl);
        ui->ResultsPanel->addChild(host, 1);
        ui->ResultWindowLeftDock = new DockSite(QStringLiteral("ResultWindowLeftDock"), host, Qt::LeftDockWidgetArea);
        ui->ResultWindowRightDock =
            new DockSite(QStringLiteral("ResultWindowRightDock"), host, Qt::RightDockWidgetArea);
    }

    // The dock rules: each panel may go only where its rules let it, and reports the user's close and show.
    for (DockablePanel* panel : {ui->MessagePanelSPX, ui->Shell1DockablePanelSPX, ui->Shell2DockablePanelSPX,
                                 ui->OpenDockablePanelSPX, ui->StructureDockablePanelSPX, ui->WebBrowserPanelSPX}) {
        if (!panel) continue;
        const DockItem item = dockItemOf(*ui, panel);
        Qt::DockWidgetAreas allowed;
        // These are the four sides of the editors. The two docks of the results window are not
        // part of this mask; panelMayDockAt asks the rules about them. Just the accept answer is
        // read, so an empty DockRoom will do; panelDocked passes the real one when it needs a
        // size.
        for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                        Qt::BottomDockWidgetArea})
            if (dockRule(editorSideOf(area), item, DockRoom{}).accept) allowed |= area;
        panel->setAllowedAreas(allowed);
        connect(panel, &DockablePanel::shownChanged, this,
                [this, panel](bool visible) { dockShownChanged(panel, visible); });
        connect(panel, &QDockWidget::dockLocationChanged, this,
                [this, panel](Qt::DockWidgetArea area) { panelDocked(panel, area); });
        // Qt drags a panel only within one host: the popup of its title moves it to the other docks.
        panel->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(panel, &QWidget::customContextMenuRequested, this, [this, panel](const QPoint& at) {
            // One popup menu serves all panels, so DockPopupPopup fills it for this panel right
            // before it opens.
            if (programClosing() || !ui->DockPopup) return;
            DockPopupPopup(panel);
            ui->DockPopup->popup(panel->mapToGlobal(at));
        });
    }
    for (QToolBar* toolbar : {ui->MainToolbarSPX, ui->FileToolbarSPX, ui->EditorToolbarSPX}) {
        if (!toolbar) continue;
        // triggered comes from the user's click on the toggle item. Showing or hiding a toolbar in
        // code does not emit it, so applySettings can do so without its work being taken for a
        // choice of the user's.
        connect(toolbar->toggleViewAction(), &QAction::triggered, this,
                [this, toolbar](bool visible) { dockShownChanged(toolbar, visible); });
    }
    if (ui->LinksPanel)
        connect(ui->LinksPanel, &Panel::clicked, this, [this] {
            // Clicks that arrive while the window is still starting are dropped.
            if (startupFinished()) MessagesPanelClick();
        });
    if (DockablePanel* message = ui->MessagePanelSPX) {
        message->addMinimizeButton();
        // siteChanged tells of later moves, so the state for the place the panel has now is set by
        // the direct call that follows.
        connect(message, &DockablePanel::siteChanged, this, [this] { updateMessageWindowMinimize(); });
        updateMessageWindowMinimize();
    }

    // The splitters keep their places.
    if (ui->EditorResultsSplitter)
        connect(ui->EditorResultsSplitter, &QSplitter::splitterMoved, this, [this] { EditorResultsSplitterMoved(); });
    for (Splitter* splitter : {ui->Shell1Splitter, ui->Shell2Splitter, ui->LMDEditsSplitter, ui->StructureSplitter})
        if (splitter)
            connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] { splitterPositionChanged(splitter); });
    if (ui->LMDScratchPad2Edit) ui->LMDScratchPad2Edit->setMinimumWidth(scaleForDpi(50));

    // The clicks of the status bar's labels and of the structure views.
    auto* labels = new ClickFilter(this, [this](QObject* sender, Qt::KeyboardModifiers) {
        if (!programClosing()) EditorStatusBarLabelClick(sender);
    });
    for (StatusLabel* label : {ui->DocLocationStatusBarLabel, ui->EditorStatusBarInsOvrLabel})
        if (label) label->installEventFilter(labels);
    // An edit view receives its mouse events at its viewport, so the filter is installed there.
    // The handler then has to find the view whose viewport was clicked, because
    // StructureEdit2MouseUp works on the view.
    auto* structure = new ClickFilter(this, [this](QObject* sender, Qt::KeyboardModifiers modifiers) {
        if (programClosing()) return;
        for (EditView* view : {ui->LMDStructureEdit, ui->LMDStructureEdit2})
            if (view && sender == view->viewport()) StructureEdit2MouseUp(view, modifiers);
    });
    for (EditView* view : {ui->LMDStructureEdit, ui->LMDStructureEdit2})
        if (view) view->viewport()->installEventFilter(structure);

    // A floating browser panel may hide while the program is inactive (Qt's panels have no such option).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        browserPanelFollowsActivation(appState == Qt::ApplicationActive);
    });

    // Last, once the toolbars and their actions are in place. It is the same update that the Large
    // Icons toggle asks for.
    updateMenus(kMenusToolbarIcons);
}

void TZOLQEForm::browserPanelFollowsActivation(bool active) {
    const interfaceclass* settings = interfaceSettings();
    DockablePanel* panel = ui->WebBrowserPanelSPX;
    // A docked panel is left alone: just a floating one is hidden and brought back. The tests for
    // closing and Destroying come first because the application state can still change during
    // shutdown.
    if (programClosing() || Destroying || !settings || !panel || !panel->isFloatingPanel()) return;
    const std::uint32_t wanted = interfaceclass::kFlags40WebBrowser;
    // Both bits are needed. Without the test of the browser's own bit, coming back to the program
    // would open a browser panel the user had closed.
    if (!(settings->Flags3 & interfaceclass::kFlags3BrowserHideInactive) || !(settings->Flags40 & wanted)) return;
    // Hidden and shown in code: the setting stays as it is.
    panel->setVisible(active);
}

// ---- toggles -----------------------------------------------------------------------------------------------------

namespace {

/// Flips bit of word; false without settings.
bool flipBit(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    interfaceclass* settings = interfaceSettings();
    if (!settings) return false;
    // XOR turns the bit over and leaves the others in the word alone. The return value lets
    // callers skip the refresh when there was nothing to change.
    settings->*word ^= bit;
    return true;
}

}  // namespace

void TZOLQEForm::ViewSymbolsButtonClick() {
    // Special symbols concern the edit views alone, so applySettings is asked for that part.
    // Toggles that touch panels or toolbars pass 0 instead.
    if (flipBit(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45SpecialSymbols))
        applySettings(kApplyEditViewsOnly);
}

void TZOLQEForm::ViewHorzRulerClick() {
    if (flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3HorzRuler)) applySettings(kApplyEditViewsOnly);
}

void TZOLQEForm::ViewVertRulerClick() {
    if (flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3VertRuler)) applySettings(kApplyEditViewsOnly);
}

void TZOLQEForm::ViewAllGutterBarsClick() {
    interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // Sets bits and clears none, so a second click changes nothing. This item is no toggle and
    // does not pass through toggleItem, hence the explicit refresh of the marks at the end.
    settings->Flags4 |= interfaceclass::kFlags4BookmarkBar | interfaceclass::kFlags4FoldBar;
    settings->Flags40 |= interfaceclass::kFlags40LineNumbers;
    applySettings(kApplyEditViewsOnly);
    updateViewToggleChecks();
}

void TZOLQEForm::OptionsWrapAtMarginClick() {
    interfaceclass* settings = interfaceSettings();
    // The click has already flipped the mark of the item or button, so even a refused change has
    // to bring the buttons back to the setting.
    if (!startupFinished() || !settings) {
        updateToolbarButtons();
        return;
    }
    settings->Flags40 ^= interfaceclass::kFlags40WrapAtRuler;
    // Read after the flip, so the test sees the new state. From both bits off, a click turns on
    // wrapping at the margin and word wrap with it. The next click clears the margin bit alone,
    // and word wrap stays on.
    const std::uint32_t f40 = settings->Flags40;
    if ((f40 & interfaceclass::kFlags40WrapAtRuler) && !(f40 & interfaceclass::kFlags40WordWrap)) {
        settings->Flags40 |= interfaceclass::kFlags40WordWrap;
        showStatusMessage(u"Turning on word wrap too.", 0);
    }
    updateToolbarButtons();
    applySettings(0);
}

void TZOLQEForm::ViewEditorMainTabsClick() {
    if (flipBit(&interfaceclass::Flags4, interfaceclass::kFlags4MainPageTabs)) applySettings(0);
}

void TZOLQEForm::ViewMultiLineTabsClick() {
    // updateMenus gets a mask of the part to rebuild, here the document tabs, so the rest of the
    // window is not applied again.
    if (flipBit(&interfaceclass::Flags5, interfaceclass::kFlags5MultiLineTabs)) updateMenus(kMenusDocumentTabs);
}

void TZOLQEForm::LineHighlightButtonClick() {
    if (!prg || !prg->editorConfig) return;
    // This bit lives in the editor configuration, not in the interface settings, so flipBit cannot
    // be used. Both classes have a word called Flags40; their bits must not be mixed.
    prg->editorConfig->Flags40 ^= prgconfigclass::kFlags40HighlightMessageLines;
    updateMenus(kMenusLineColours);
}

void TZOLQEForm::ViewToolbarsEditorClick() {
    if (flipBit(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45EditorToolbar)) applySettings(0);
}

void TZOLQEForm::ViewToolbarsFileClick() {
    if (flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3FileToolbar)) applySettings(0);
}

void TZOLQEForm::ViewToolbarsAllClick() {
    interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // Sets each bit in its own word instead of flipping it, so toolbars that are already shown
    // stay shown. When toggleItem refreshes the marks afterwards, the count is full and All is
    // checked.
    for (const ToolbarBit& toolbar : kToolbarBits) settings->*toolbar.word |= toolbar.bit;
    applySettings(0);
}

void TZOLQEForm::ViewToolbarsNoneClick() {
    interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // Clears just the toolbar's own bit; the same words also hold unrelated settings, such as the
    // status bar and word wrap in Flags40.
    for (const ToolbarBit& toolbar : kToolbarBits) settings->*toolbar.word &= ~toolbar.bit;
    applySettings(0);
}

void TZOLQEForm::ViewToolbarsLargeIconsClick() {
    if (flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3LargeToolbarIcons)) updateMenus(kMenusToolbarIcons);
}

void TZOLQEForm::ViewToolbarsLockToolbarsClick() {
    if (flipBit(&interfaceclass::Flags4, interfaceclass::kFlags4LockToolbars)) updateMenus(kMenusToolbarLock);
}

void TZOLQEForm::ViewMenusTagClick() {
    if (flipBit(&interfaceclass::Flags4, interfaceclass::kFlags4TagsMenu)) updateMenus(kMenusOptionalMenus);
}

void TZOLQEForm::ViewMenusDragAndDropClick() {
    if (flipBit(&interfaceclass::Flags4, interfaceclass::kFlags4DragAndDropMenu)) updateMenus(kMenusOptionalMenus);
}

void TZOLQEForm::viewResultsPageClick(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    // Shared by the results tabs except Warnings. The word and the bit come from the row of
    // kResultsPageItems that the item was built from.
    if (flipBit(word, bit)) updateMenus(kMenusResultsTabs);
}

void TZOLQEForm::ViewResultsPagesWarningsClick() {
    if (flipBit(&interfaceclass::Flags5, interfaceclass::kFlags5WarningsTab)) updateResultsTabs();
}

void TZOLQEForm::ViewResultsTabsAllClick() {
    interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // Every optional tab but Warnings, which stays as it is.
    settings->Flags3 |= interfaceclass::kFlags3ScratchTab | interfaceclass::kFlags3StructureTab |
                        interfaceclass::kFlags3LinksTab | interfaceclass::kFlags3StylesTab |
                        interfaceclass::kFlags3AccessibilityTab | interfaceclass::kFlags3GroupedTab;
    // The Line tab's bit is in Flags4, the other six in Flags3. Both words are set before the one
    // update, so the tabs are rebuilt once.
    settings->Flags4 |= interfaceclass::kFlags4LineTab;
    updateMenus(kMenusResultsTabs);
}

void TZOLQEForm::ViewMessageClick() {
    interfaceclass* settings = interfaceSettings();
    // canCloseMessageWindow is asked in both directions, before the bit is touched. After a
    // refusal the setting is unchanged, and toggleItem puts the mark back to it.
    if (!startupFinished() || !settings || !canCloseMessageWindow()) return;
    settings->Flags3 ^= interfaceclass::kFlags3MessageWindow;
    applySettings(0);
}

void TZOLQEForm::ViewStructureClick() {
    // The order of the test matters: startupFinished comes first, so a click that comes too early
    // does not flip the bit at all.
    if (startupFinished() && flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3StructurePanel))
        updateStructurePanel();
}

void TZOLQEForm::ViewOpenDocumentsClick() {
    if (startupFinished() && flipBit(&interfaceclass::Flags3, interfaceclass::kFlags3OpenDocumentsPanel))
        updateOpenDocumentsPanel();
}

void TZOLQEForm::OptionsConfigurationShowAdvancedClick() {
    // Nothing is applied here. The export and import items follow the bit when the Configuration
    // Editor submenu opens next, through its aboutToShow handler.
    flipBit(&interfaceclass::Flags2V45, interfaceclass::kFlags2V45ShowAdvancedConfig);
}

// ---- popups ------------------------------------------------------------------------------------------------------

void TZOLQEForm::MainViewSubmenuPopup() {
    const interfaceclass* settings = interfaceSettings();
    if (programClosing() || !settings) return;
    check(ui->ViewFullScreen, settings->Flags40 & interfaceclass::kFlags40FullScreen);
    check(ui->ViewLinkInfoPanel, settings->Flags2V45 & interfaceclass::kFlags2V45LinkInfoPanel);
    check(ui->ViewStatusBar, settings->Flags40 & interfaceclass::kFlags40StatusBar);
    check(ui->OptionsWrapAtMargin, settings->Flags40 & interfaceclass::kFlags40WrapAtRuler);
    // The current strip decides about the tab commands, with the first one standing in when there
    // is none. If that is missing too, count 0 and index -1 disable all four.
    TabControl* strip = getCurrentTabControl();
    if (!strip) strip = ui->LMDTabControl1;
    const int count = strip ? strip->tabs()->count() : 0;
    const int index = strip ? strip->tabs()->currentIndex() : -1;
    enable(ui->ViewNextDocument, count > 1);
    enable(ui->ViewPreviousDocument, count > 1);
    // First and Last are off when the user is already there. With three tabs and index 0, First is
    // off and Last on, as 0 < 2; with index 2 it is the other way round. Next and Previous just
    // need a second tab.
    enable(ui->FirstTabBtn, count >= 2 && index > 0);
    enable(ui->LastTabBtn, count > 1 && index < count - 1);
    // The submenus are refreshed from here too, because toggleItem calls this one method after a
    // click, whichever menu the item belongs to.
    ViewEditorSubmenuPopup();
    ViewMenusPopup();
    ViewWindowsPopup();
    ViewWindowsResultsWindowTabsPopup();
    ViewToolbarsPopup();
}

void TZOLQEForm::ViewEditorSubmenuPopup() {
    const interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    const std::uint32_t f40 = settings->Flags40;
    const std::uint32_t f4 = settings->Flags4;
    check(ui->ViewHorzSplit, f40 & interfaceclass::kFlags40SplitStacked);
    // Stacking is a property of the split view, so its item is disabled while the view is not
    // split. Its mark still shows the stored choice.
    enable(ui->ViewHorzSplit, (f40 & interfaceclass::kFlags40SplitView) != 0);
    check(ui->ViewSplitView, f40 & interfaceclass::kFlags40SplitView);
    check(ui->ViewBookmarkGutter, f4 & interfaceclass::kFlags4BookmarkBar);
    check(ui->ViewFoldBar, f4 & interfaceclass::kFlags4FoldBar);
    // prg needs no test of its own here: settings came through it and were not null.
    check(ui->ViewLineHighlighting,
          prg->editorConfig && (prg->editorConfig->Flags40 & prgconfigclass::kFlags40HighlightMessageLines));
    check(ui->ViewLineNumbers, f40 & interfaceclass::kFlags40LineNumbers);
    check(ui->ViewMultiLineTabs, settings->Flags5 & interfaceclass::kFlags5MultiLineTabs);
    check(ui->ViewRightMargin, f40 & interfaceclass::kFlags40RightMarginLine);
    check(ui->ViewSpecialSymbols, settings->Flags2V45 & interfaceclass::kFlags2V45SpecialSymbols);
    check(ui->ViewEditorMainTabs, f4 & interfaceclass::kFlags4MainPageTabs);
    check(ui->ViewWordWrap, f40 & interfaceclass::kFlags40WordWrap);
    check(ui->ViewWordWrapAtMargin, f40 & interfaceclass::kFlags40WrapAtRuler);
    check(ui->ViewWrapBookmark, settings->Flags3 & interfaceclass::kFlags3WrapSymbol);
    check(ui->ViewGutter, f40 & interfaceclass::kFlags40Gutter);
    check(ui->ViewHorzRuler, settings->Flags3 & interfaceclass::kFlags3HorzRuler);
    check(ui->ViewVertRuler, settings->Flags3 & interfaceclass::kFlags3VertRuler);
}

void TZOLQEForm::ViewMenusPopup() {
    const interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    check(ui->ViewMenusDragAndDrop, settings->Flags4 & interfaceclass::kFlags4DragAndDropMenu);
    check(ui->ViewMenusTag, settings->Flags4 & interfaceclass::kFlags4TagsMenu);
    check(ui->ViewMenusDynamicHelp, settings->Flags5 & interfaceclass::kFlags5DynamicHelp);
}

void TZOLQEForm::ViewWindowsPopup() {
    const interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // The same bit marks two items, this one and the one in the results popup, so both must be set
    // together.
    check(ui->ViewMessage, settings->Flags3 & interfaceclass::kFlags3MessageWindow);
    check(ui->ResultsPopupOptionsShowMessageWindow, settings->Flags3 & interfaceclass::kFlags3MessageWindow);
    check(ui->ViewResults, settings->Flags40 & interfaceclass::kFlags40ResultsShown);
    check(ui->ViewStructure, settings->Flags3 & interfaceclass::kFlags3StructurePanel);
    check(ui->ViewOpenDocuments, settings->Flags3 & interfaceclass::kFlags3OpenDocumentsPanel);
    check(ui->ViewShell1, settings->Flags4 & interfaceclass::kFlags4Shell1);
    check(ui->ViewShell2, settings->Flags4 & interfaceclass::kFlags4Shell2);
}

void TZOLQEForm::ViewWindowsResultsWindowTabsPopup() {
    const interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // Items not built yet are null in ui, which check accepts, so this may run before the menu is
    // complete.
    for (const ResultsPageItem& page : kResultsPageItems)
        check(ui.get()->*page.item, (settings->*page.word) & page.bit);
}

void TZOLQEForm::ViewToolbarsPopup() {
    const interfaceclass* settings = interfaceSettings();
    if (!settings) return;
    // Counts the toolbars whose bit is set: 0 checks None, 3 checks All, and 1 or 2 leave both
    // unchecked. All and None have no setting of their own.
    int shown = 0;
    for (const ToolbarBit& toolbar : kToolbarBits)
        if ((settings->*toolbar.word) & toolbar.bit) ++shown;
    check(ui->ViewToolbarsEditor, settings->Flags2V45 & interfaceclass::kFlags2V45EditorToolbar);
    check(ui->ViewToolbarsFile, settings->Flags3 & interfaceclass::kFlags3FileToolbar);
    check(ui->ViewToolbarsMain, settings->Flags40 & interfaceclass::kFlags40MainToolbar);
    check(ui->ViewToolbarsLargeIcons, settings->Flags3 & interfaceclass::kFlags3LargeToolbarIcons);
    check(ui->ViewToolbarsLockToolbars, settings->Flags4 & interfaceclass::kFlags4LockToolbars);
    check(ui->ViewToolbarsAll, shown == static_cast<int>(std::size(kToolbarBits)));
    check(ui->ViewToolbarsNone, shown == 0);
}

void TZOLQEForm::OptionsHTMLConfigurationEditorPopup() {
    const interfaceclass* settings = interfaceSettings();
    // Missing settings count as not advanced, so the two items are hidden then and not left as
    // they were.
    const bool advanced = settings && (settings->Flags2V45 & interfaceclass::kFlags2V45ShowAdvancedConfig);
    check(ui->OptionsConfigurationShowAdvanced, advanced);
    for (QAction* item : {ui->OptionsHTMLConfigExportPrograms, ui->OptionsHTMLConfigImportPrograms})
        if (item) item->setVisible(advanced);
}

// ---- panels, toolbars and docks ----------------------------------------------------------------------------------

void TZOLQEForm::dockShownChanged(QWidget* component, bool visible) {
    interfaceclass* settings = interfaceSettings();
    // Panels are also hidden while the window is taken down. Without these tests that would be
    // recorded as the user closing them, and their bits would be cleared.
    if (programClosing() || Destroying || !settings || !component) return;
    struct Bit {
        QWidget* component;
        std::uint32_t interfaceclass::*word;
        std::uint32_t bit;
    };
    // Built at each call from the current pointers in ui. A panel that was not made leaves a null
    // entry, which cannot match because component was tested for null above.
    const Bit bits[] = {
        {ui->EditorToolbarSPX, &interfaceclass::Flags2V45, interfaceclass::kFlags2V45EditorToolbar},
        {ui->MainToolbarSPX, &interfaceclass::Flags40, interfaceclass::kFlags40MainToolbar},
        {ui->FileToolbarSPX, &interfaceclass::Flags3, interfaceclass::kFlags3FileToolbar},
        {ui->MessagePanelSPX, &interfaceclass::Flags3, interfaceclass::kFlags3MessageWindow},
        {ui->StructureDockablePanelSPX, &interfaceclass::Flags3, interfaceclass::kFlags3StructurePanel},
        {ui->OpenDockablePanelSPX, &interfaceclass::Flags3, interfaceclass::kFlags3OpenDocumentsPanel},
        {ui->Shell1DockablePanelSPX, &interfaceclass::Flags4, interfaceclass::kFlags4Shell1},
        {ui->Shell2DockablePanelSPX, &interfaceclass::Flags4, interfaceclass::kFlags4Shell2},
        {ui->WebBrowserPanelSPX, &interfaceclass::Flags40, interfaceclass::kFlags40WebBrowser}};
    for (const Bit& entry : bits) {
        if (entry.component != component) continue;
        // A Message Window hidden through its toggle item while beginner mode keeps it comes back.
        if (component == ui->MessagePanelSPX && !visible && !canCloseMessageWindow()) {
            // Returns before the bit is changed, so the setting still says the window is shown, as
            // it now is again.
            ui->MessagePanelSPX->show();
            return;
        }
        // Sets or clears by the reported state and does not flip, so the same report coming twice
        // leaves the same setting.
        if (visible) settings->*entry.word |= entry.bit;
        else settings->*entry.word &= ~entry.bit;
        applySettings(0);
        return;
    }
}

void TZOLQEForm::updateMessageWindowMinimize() {
    // Minimizing is off while the Message Window sits in the dock at the right of the results, and
    // on at any other place. The null test keeps it on when that dock was not made; a null site
    // would otherwise compare equal to the null dock.
    if (DockablePanel* message = ui->MessagePanelSPX)
        message->setMinimizeEnabled(!ui->ResultWindowRightDock || message->site() != ui->ResultWindowRightDock);
}

DockRoom TZOLQEForm::dockRoom() const {
    // Widgets that do not exist leave their fields at the defaults of DockRoom. The sizes are
    // actual pixels and the screen's DPI goes along with them, so the rules have both.
    DockRoom room;
    room.windowClientHeight = height();
    if (ui->MainPageControl) {
        room.editorsWidth = ui->MainPageControl->width();
        room.editorsHeight = ui->MainPageControl->height();
    }
    if (ui->ResultsPanel) room.resultsWidth = ui->ResultsPanel->width();
    room.dpi = getScreenDpi();
    return room;
}

void TZOLQEForm::DockPopupPopup(DockablePanel* panel) {
    QMenu* popup = ui->DockPopup;
    if (!popup || !panel) return;
    // Frees the items made for the panel the popup served last, together with their connections.
    popup->clear();
    const std::pair<DockSite*, const char*> sites[] = {{ui->LeftDockSite, "Dock &Left of the Editors"},
                                                       {ui->RightDockSite, "Dock &Right of the Editors"},
                                                       {ui->BottomDockSite, "Dock &Below the Editors"},
                                                       {ui->ResultWindowLeftDock, "Dock Left of the Re&sults"},
                                                       {ui->ResultWindowRightDock, "Dock Right of the Res&ults"}};
    // The items stay in the menu after it closes, so they hold guarded pointers: a panel or a dock
    // destroyed in the meantime reads as null, and the click does nothing.
    QPointer<DockablePanel> guarded(panel);
    for (const auto& [site, caption] : sites) {
        // Docks the rules refuse for this panel are left out of the menu and not shown disabled.
        if (!site || !panelMayDockAt(*panel, *site)) continue;
        QAction* item = popup->addAction(QString::fromLatin1(caption));
        item->setCheckable(true);
        item->setChecked(panel->site() == site);
        connect(item, &QAction::triggered, this, [this, guarded, site = QPointer<DockSite>(site)] {
            if (!guarded || !site || programClosing()) return;
            // Move first, then size: panelDocked finds the host through the panel's parent, which
            // has to be the new one by then.
            guarded->moveToSite(site);
            panelDocked(guarded, site->area());
        });
    }
    popup->addSeparator();
    QAction* floating = popup->addAction(QStringLiteral("&Float"));
    // Disabled for a panel that floats already and for one without the floatable feature.
    floating->setEnabled(!panel->isFloatingPanel() && (panel->features() & QDockWidget::DockWidgetFloatable));
    connect(floating, &QAction::triggered, this, [this, guarded] {
        if (guarded && !programClosing()) guarded->setFloatingPanel();
    });
}

bool TZOLQEForm::panelMayDockAt(const DockablePanel& panel, const DockSite& site) const {
    // The docks of the results window report left and right like those of the form, so the area
    // alone would take them for sides of the editors. Comparing the site's address corrects that.
    // Just the accept answer is used, so the room may be empty.
    DockArea area = editorSideOf(site.area());
    if (&site == ui->ResultWindowLeftDock) area = DockArea::ResultLeft;
    else if (&site == ui->ResultWindowRightDock) area = DockArea::ResultRight;
    return dockRule(area, dockItemOf(*ui, &panel), DockRoom{}).accept;
}

void TZOLQEForm::panelDocked(DockablePanel* panel, Qt::DockWidgetArea area) {
    // The stored layout gives the sizes at start-up; a panel the user docks later takes the dock's own size.
    if (!panel || Destroying || programClosing() || !startupFinished() || panel->isFloating()) return;
    // A docked panel is the child of the main window it is docked in: this form, or the nested
    // host in the results window. The resize below must go to that host.
    QMainWindow* host = qobject_cast<QMainWindow*>(panel->parentWidget());
    if (!host || area == Qt::NoDockWidgetArea) return;
    DockArea dock = editorSideOf(area);
    // The nested host has a left and a right dock, so whatever is not left there is right.
    if (host != this) dock = area == Qt::LeftDockWidgetArea ? DockArea::ResultLeft : DockArea::ResultRight;
    const DockRule rule = dockRule(dock, dockItemOf(*ui, panel), dockRoom());
    // A size of zero or less means the rule asks for none, and the panel keeps the size Qt gave
    // it.
    if (!rule.accept || rule.size <= 0) return;
    const bool sideways = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    // resizeDocks sets one dimension. For a dock at the left or right the rule's size is a width,
    // for one above or below it is a height.
    host->resizeDocks({panel}, {rule.size}, sideways ? Qt::Horizontal : Qt::Vertical);
}

void TZOLQEForm::EditorResultsSplitterMoved() {
    interfaceclass* settings = interfaceSettings();
    // The height of a hidden results panel is no position the user chose, so it must not overwrite
    // the stored one.
    if (programClosing() || !settings || !ui->ResultsPanel || ui->ResultsPanel->isHidden() ||
        !ui->EditorAndResultsPanel)
        return;
    const int height = movedResultsHeight(ui->ResultsPanel->height(), ui->EditorAndResultsPanel->height());
    // Stored through toPixelsAt96, so that the value does not depend on the screen's scale. The
    // splitter itself gets the unconverted height below.
    settings->HorzSplit1Position = toPixelsAt96(height);
    // Corrects the pane only when the limits changed the height; otherwise the splitter is already
    // where it should be.
    if (ui->EditorResultsSplitter && height != ui->ResultsPanel->height())
        ui->EditorResultsSplitter->setLastPaneSize(height);
}

// With a room of 800 the limit is 0.85 * 800 = 680: a height of 700 becomes 680, 400 stays 400,
// and 100 is raised to 150. The cast drops the fraction, so a room of 801 has the limit 680 too.
int TZOLQEForm::movedResultsHeight(int height, int room) {
    const int limit = static_cast<int>(kResultsGreatestShare * room);
    if (height >= kResultsLeastHeight && height > limit) return limit;
    return std::max(height, kResultsLeastHeight);
}

void TZOLQEForm::splitterPositionChanged(Splitter* splitter) {
    interfaceclass* settings = interfaceSettings();
    // Movements before start-up is finished are not stored, so laying out the window cannot
    // replace the user's positions.
    if (!startupFinished() || !settings || !splitter) return;
    const std::pair<Splitter*, std::int32_t interfaceclass::*> places[] = {
        {ui->Shell1Splitter, &interfaceclass::HorzSplit2PositionV16},
        {ui->Shell2Splitter, &interfaceclass::HorzSplit2Position2V16},
        {ui->LMDEditsSplitter, &interfaceclass::EditorSplitPositionV16},
        {ui->StructureSplitter, &interfaceclass::StructureSplitPositionV16}};
    // The value is a percentage, so it needs no conversion for the screen's scale. A splitter that
    // is not in the table changes nothing.
    for (const auto& [which, value] : places)
        if (which == splitter) settings->*value = splitter->percent();
}

// ---- small handlers ----------------------------------------------------------------------------------------------

void TZOLQEForm::ViewRefreshMainWindowClick() {
    // update() only schedules painting; repaint() paints at once, so the window is redrawn before
    // the click handler returns.
    update();
    repaint();
}

void TZOLQEForm::RevalidateLastDocument1Click() {
    if (startupFinished()) revalidateLastDocument();
}

void TZOLQEForm::SpTBXItem9Click() { showEditorOptions(ui->SpTBXItem9, 2); }

void TZOLQEForm::OpenedAutoSizeClick() {
    ReportListView* list = ui->OpenedListView;
    if (!list) return;
    // Works in two passes: the columns are fitted to their contents, then the widths that came out
    // are read from the header and set on the list. A width of 0, as a hidden column reports, is
    // not set.
    QHeaderView* header = list->header();
    for (int column = 0; column < list->columnCount(); ++column) list->resizeColumnToContents(column);
    list->viewport()->update();
    // Each column keeps the width it got, as a width of its own.
    for (int column = 0; column < list->columnCount(); ++column)
        if (const int width = header->sectionSize(column); width > 0) list->setColumnWidth(column, width);
}

void TZOLQEForm::StructureEdit2MouseUp(EditView* sender, Qt::KeyboardModifiers modifiers) {
    if (!sender || !ui->ActiveEditView) return;
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    // The caret's line in the structure view serves as the index of the message in the document,
    // so the view has to show one message per line in the same order.
    const std::int32_t entry = getCaretLine(sender);
    // Taken before the jump, since it tells which place in the structure view to flash at the end.
    const std::int32_t caret = sender->caretOffset();
    const std::int32_t line = document->getMessageInteger(entry, 1);
    const std::int32_t character = document->getMessageInteger(entry, 2);
    // An entry without a line number has no place in the document, so the editor does not move;
    // the entry in the structure view still flashes.
    if (line > 0) {
        const interfaceclass* settings = interfaceSettings();
        bool focusEditor = settings && (settings->Flags5 & interfaceclass::kFlags5OneClickStructure);
        // Ctrl reverses the setting for this one click: with one-click on, Ctrl keeps the focus in
        // the structure view, and with it off, Ctrl moves the focus to the editor.
        if (modifiers & Qt::ControlModifier) focusEditor = !focusEditor;
        goToLine(ui->ActiveEditView, line - 1, std::max(character - 1, 0),
                 focusEditor ? kGoFlash : kGoFlash | kGoNoFocus);
    }
    flashLine(sender, caret, 0x8000);
}

void TZOLQEForm::EditorStatusBarLabelClick(QObject* sender) {
    if (!sender) return;
    if (sender == ui->DocLocationStatusBarLabel) {
        EditGoToLineClick();
    } else if (sender == ui->EditorStatusBarInsOvrLabel && ui->ActiveEditView) {
        // Changes the mode of the active view alone; the label is then refreshed, since the click
        // does not alter its text.
        ui->ActiveEditView->setOverwriteMode(!ui->ActiveEditView->overwriteMode());
        updateStatusBar(kStatusBarInsOvr, false, false);
    }
}

void TZOLQEForm::RzTabControl1MouseDown(TabControl* sender, Qt::MouseButton button, int index) {
    // The middle button closes the tab under the pointer. An index of -1, from a click beside the
    // tabs, and one past the end are dropped.
    if (!sender || button != Qt::MiddleButton || index < 0 || index >= sender->tabs()->count()) return;
    if (programClosing() || Destroying || !tabSwitchingEnabled()) return;
    // A close already running (its save question open) takes no second one.
    static bool closing = false;
    if (closing) return;
    closing = true;
    // The destructor clears the flag however closeTabAt ends, by an exception too. Were it left
    // set, no tab could be closed with the middle button again. The flag is static, so the local
    // struct can reach it.
    struct Done {
        ~Done() { closing = false; }
    } done;
    closeTabAt(sender, index, kCloseTabOfferCancel);
}

void TZOLQEForm::LMDEditStatusChanged(EditView& view) {
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    // While the main window is being built the views report changes as they are filled, and the
    // status bar does not follow them.
    if (programClosing() || !state || (state->runFlags.load() & volatileclass::kRunBuildingMainWindow)) return;
    // Split views report as well; the status bar speaks for the active one.
    if (&view != ui->ActiveEditView) return;
    updateStatusBar(kStatusBarCaret | kStatusBarInsOvr, false, false);
}

// ---- the Open Documents list -------------------------------------------------------------------------------------

fileinfoclass* TZOLQEForm::openedListDocument() const {
    ReportListView* list = ui->OpenedListView;
    if (!list) return nullptr;
    const int row = list->selectedIndex();
    if (row < 0 || row >= list->count()) return nullptr;
    auto* document = static_cast<fileinfoclass*>(list->item(row).data);
    // The rows hold plain pointers and the list may lag behind the documents, so the pointer is
    // checked against the open documents before a caller reads through it. A row whose document is
    // gone gives null, the same as no selection.
    return isOpenDocument(document) ? document : nullptr;
}

void TZOLQEForm::OpenDocsPopupPopup() {
    fileinfoclass* document = openedListDocument();
    // Saving needs a document that can be edited; closing and copying the path need just a
    // selected one that is still open.
    enable(ui->OpenedSave, document && document->isEditable());
    enable(ui->OpenedClose, document != nullptr);
    enable(ui->OpenedCopyPath, document != nullptr);
}

void TZOLQEForm::OpenedCloseClick() {
    // The document is looked up again at the click, because it may have been closed since the
    // popup opened.
    if (fileinfoclass* document = openedListDocument()) CloseFileTab(nullptr, document, 0);
}

void TZOLQEForm::OpenedCopyPathClick() { copyDocumentPath(openedListDocument()); }

void TZOLQEForm::OpenedRefreshClick() {
    refillOpenedList(1);
    focusControlWhenActive(ui->ActiveEditView);
}

void TZOLQEForm::OpenedListViewClick(int row) {
    ReportListView* list = ui->OpenedListView;
    // The returns here and below come before the flag is set, so none of them can leave it
    // standing.
    if (!list || row < 0 || row >= list->count() || programClosing()) return;
    auto* document = static_cast<fileinfoclass*>(list->item(row).data);
    if (!isOpenDocument(document)) return;
    // The bit stays set while the tab is selected and the focus moves, and is cleared after both.
    // The mask at the end removes this bit alone and leaves the other flags as they are.
    TabSelection.TabChangeFlags |= 0x1;
    selectTab(nullptr, document, nullptr, 0x2);
    focusControlWhenActive(ui->ActiveEditView);
    TabSelection.TabChangeFlags &= ~0x1u;
}
