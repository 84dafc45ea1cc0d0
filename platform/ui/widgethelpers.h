// widgethelpers.h - window, display and focus helpers shared by the windows: keeping windows on the desktop,
// DPI, toolbar margins, file-dialog set-up, focus tests and lookups in tree views by text.
//
// The computations live in support/windowhelpers.h; these functions read the screen and the widgets and apply
// the results. Positions and sizes are a window's geometry without its frame (QWidget::geometry), the
// same when saved and when restored.
// Main thread only.
#pragma once

#include "support/windowhelpers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class QAction;
class QLabel;
class QFileDialog;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class StrStoreW;

/// The desktop that covers all monitors.
WindowRect desktopRect();

/// boundWindowPlace, then fitRectToDesktop against desktopRect(): left and top move onto the desktop, width and
/// height stay inside the window system's bounds. True when left or top changed.
bool fitRectToDesktop(int& left, int& top, int& width, int& height);
/// Moves a window back onto the desktop when needed; nothing for a null form.
void keepFormOnScreen(QWidget* form);
/// Sets a window's position and size, each from the argument or, for a null argument, from the window, bounded
/// and fitted onto the desktop as fitRectToDesktop does. Nothing for a null form.
void setFormBoundsOnScreen(QWidget* form, const int* left, const int* top, const int* width, const int* height);
/// Shows a window without activating it.
void showFormNoActivate(QWidget* form);

/// getDefaultDialogSize for the current desktop.
void getDefaultDialogSize(int& width, int& height);

/// The screen's pixels per inch (the primary screen's logical DPI; 96 without a screen).
int getScreenDpi();
bool isScreenDpiNot96();
bool isScreenDpiAbove96();
bool isScreenDpiAbove167();
/// scaleForDpi at the screen's DPI.
int scaleForDpi(int value);

/// At a DPI other than 96, gives the toolbar's plain tool buttons (exactly QToolButton, not subclasses) the
/// margins of toolbarItemMargin: a caption counts when the button shows text. Nothing at 96 dpi or for null.
void scaleToolbarMargins(QToolBar* toolbar);

/// Flags of setFileDialogPath.
inline constexpr std::uint32_t kFileDialogFirstOfList = 0x1;  ///< open dialogs: the first of a ";" list
inline constexpr std::uint32_t kFileDialogFolderOnly = 0x2;   ///< leave the file name alone

/// Puts a path into an open or save file dialog: the file name is the part after the last "/" (or ":"), the
/// initial folder the path without its last segment; an empty path empties both. Nothing for null.
void setFileDialogPath(QFileDialog* dialog, const char16_t* path, std::uint32_t flags);

/// Gives a file dialog the filters of a "name|pattern|name|pattern..." text, each name shown with its patterns
/// in Qt's form ("*.c;*.h" and "*.xml,*.xsd" become blank-separated, "*.*" becomes "*"), and selects the
/// filterIndex-th (1-based) when there is one. Nothing for null.
void setFileDialogFilter(QFileDialog* dialog, const char16_t* filterText, std::int32_t filterIndex);

/// Focuses control unless the application is terminating, and only when it is visible, enabled and takes the
/// focus. Errors during the change are swallowed. Nothing for null.
void safeSetFocus(QWidget* control);
/// Whether Shift is held now (the application's keyboard state), or the forced answer while one is set.
bool isShiftDown();
/// Forces isShiftDown's answer (tests: the offscreen platform has no keyboard state); std::nullopt ends it.
void forceShiftDown(std::optional<bool> down);
/// The action's shortcut calls whenDisabled while the action is disabled (its menu item stays grey), so the key
/// is never silent and the command can say why it does nothing. The key works where window's own actions do.
/// Nothing for a null window or action.
void keepShortcutWhenDisabled(QWidget* window, QAction* action, std::function<void()> whenDisabled);
/// True when the widget with the keyboard focus is control or lies inside it; false for null.
bool isFocusInside(const QWidget* control);

/// The first item in tree order whose text (column 0) equals text after both are upper-cased, or null.
QTreeWidgetItem* findTreeNodeByText(const QTreeWidget* tree, const char16_t* text);
/// Deletes that item with its children; true when there was one.
bool deleteTreeNodeByText(QTreeWidget* tree, const char16_t* text);
/// Makes that item visible (its parents expanded, scrolled to) and selects it; nothing when there is none.
void selectTreeNodeByText(QTreeWidget* tree, const char16_t* text);
/// out = the texts of the item's parents, outermost first, each followed by " > ", then the item's own text.
/// A null item empties out.
void getTreeNodePath(StrStoreW& out, const QTreeWidgetItem* node);
/// Makes the first item in tree order whose getTreeNodePath is path the current item; false when none is.
bool selectTreeNodeByPath(QTreeWidget* tree, std::u16string_view path);
/// The bold band in the selection colours that names an options page above it: plain text, owned by owner.
QLabel* makePageBand(QWidget* owner);
