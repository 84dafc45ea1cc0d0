// controlhelpers.h - the helpers that give the main window's controls their look and behaviour in one place, and
// window-level helpers several windows share: activating a control or changing a window's state only while the
// program runs normally, keeping a window on top, disabling the main windows around a modal wait, the owner of
// help dialogs, listing template files, and storing list-view columns.
//
// Every helper refuses a null window, control or list quietly with the result given. Main thread only.
#pragma once

#include "core/pointerarraymanagert.h"
#include "core/strstoreexw.h"

#include <cstdint>

class DockablePanel;
class HtmlTreeView;
class PageControl;
class QObject;
class QToolBar;
class QTreeView;
class QWidget;
class ReportListView;
class ShellList;
class ShellTree;
class StrStoreW;
class TabControl;
struct ReportListItem;

/// Makes control the focused control of form and returns 1; 0 without form or control, without program object
/// or run-time state, while closing, while the application terminates, while the main window is being built,
/// or when the control is hidden, disabled or takes no focus. An error of the platform is swallowed (0).
int setActiveControlSafe(QWidget* form, QWidget* control);
/// State 2 maximises, 1 minimises (each whatever the window's state), 0 restores a minimised or maximised
/// window and leaves a normal one alone; other values are taken as Qt window-state bits and set directly.
/// Returns 0; -1 for no form; 0 and nothing done without program object or while closing.
int setFormWindowState(QWidget* form, int state);
/// Keeps window above other windows (topmost) or not; with show the window is shown too. True.
bool setWindowStayOnTop(QWidget* window, bool topmost, bool show);
/// Enables or disables the main window and, when it exists, the batch window.
void enableMainWindows(bool enable);
/// The window that owns help and about dialogs, only with flag 1 (else null): the batch window when it exists
/// and sender is its Help > About item, else the main window (null without one).
QWidget* getHelpOwnerWindow(QObject* sender, std::uint32_t flags);

/// Away from 96 dpi, limits the panel's title bar to 19 pixels scaled for the screen.
void scaleDockablePanelTitleBar(DockablePanel* panel);
/// Switches off the highlight of the row under the mouse.
void disableHotTrack(ReportListView* listView);
/// With flag 1 copies the item's second column (sub-item 1... the first of its sub-items) into text; nothing
/// for a null item or without the sub-item.
void getListItemSubItem(StrStoreW& text, const ReportListItem* item, std::uint32_t flags);
/// Adds, for every file that matches pattern (a path with wild cards), is not a folder and whose name ends in
/// ".txt" (ignoring case), the name without that ending to list, in case-insensitive order.
void listTextFiles(PointerArrayManagerT<StrStoreExW>& list, const char16_t* pattern);

/// Flags of setupDocumentTabs.
inline constexpr std::uint32_t kTabsConstruct = 0x1;  ///< at construction: everything, then kTabsRefresh
inline constexpr std::uint32_t kTabsRefresh = 0x2;    ///< the settings-dependent part
/// Styles of setupPageControl.
inline constexpr std::uint32_t kPagesResults = 0x8;
inline constexpr std::uint32_t kPagesMain = 0x10;
/// Flags of setupResultsTreeView.
inline constexpr std::uint32_t kTreeGrouped = 0x1;
inline constexpr std::uint32_t kTreeStyles = 0x2;
inline constexpr std::uint32_t kTreeAccessibility = 0x8;
inline constexpr std::uint32_t kTreeAllResults = 0x10;
/// Flags of setupToolbar.
inline constexpr std::uint32_t kToolbarMainMenu = 0x1;
inline constexpr std::uint32_t kToolbarBatchMenu = 0x2;

/// A document tab strip's look: tabs below, no focus by Tab key, tab hints, movable tabs, scroll buttons for
/// many tabs; kTabsRefresh wraps tabs into rows only when the multi-line option is on. -1 for no control.
int setupDocumentTabs(TabControl* tabControl, std::uint32_t flags);
/// Tabs on top for kPagesResults; image margins scaled from 96 dpi. -1 for no control, else 0.
int setupPageControl(PageControl* pageControl, std::uint32_t flags);
/// kToolbarMainMenu or kToolbarBatchMenu make the toolbar a fixed menu bar; every toolbar gets its item margins
/// scaled.
void setupToolbar(QToolBar* toolbar, std::uint32_t flags);
/// One results tree (flags kTree...) or, with kTreeAllResults, the main window's three. Indent 19 and the item
/// height (16 when not positive), both scaled from 96 dpi; single row selection kept visible when unfocused.
/// -1 for no tree, else 0.
int setupResultsTreeView(HtmlTreeView* tree, std::uint32_t flags, int itemHeight);
/// A shell file list: no frame, several rows selectable, no focus by Tab key, hidden files shown, the main
/// window's double-click opening and pop-up menu.
void setupShellList(ShellList* list);
/// A shell folder tree: no frame, no focus by Tab key, hidden folders shown, the main window's change handler.
void setupShellTree(ShellTree* tree);
/// Writes the integer list: sort column (0 none, n column n - 1 ascending, -n descending), -1, -1, then each
/// column's width in pixels in column order.
void saveListViewColumns(QTreeView* list, StrStoreExW& text);
/// Reads that list back and applies it only when it holds more than 4 values and the list more than 3
/// columns: a non-zero sort column within -(columns) .. columns, and each width strictly between 5 and 1024
/// pixels (scaled from 96 dpi).
void restoreShellListColumns(QTreeView* list, const StrStoreExW& text);
