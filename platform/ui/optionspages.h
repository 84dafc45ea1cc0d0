// optionspages.h - the frame an options dialog is built in: the tree of page names on the left, the band naming
// the chosen page over the stack of pages on the right, and below them the dialog's own row of buttons.
// Main thread only.
#pragma once

#include <functional>
#include <span>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QString;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

/// A node of the page tree: its text, the index of its parent among the nodes before it (-1 for a root) and the
/// index of the page it shows.
struct OptionsPageNode {
    const char16_t* text;
    int parent;
    int page;
};

/// The frame's parts; every widget is owned by the dialog.
struct OptionsPages {
    QVBoxLayout* outer = nullptr;      ///< the dialog's layout: the frame first; the caller adds its buttons below
    QTreeWidget* tree = nullptr;       ///< "TreeView1"; a node's Qt::UserRole data is its page index
    QLabel* band = nullptr;            ///< makePageBand's band, empty
    QStackedWidget* stack = nullptr;   ///< one widget per page, in page order
    std::vector<QWidget*> pageWidgets;
    std::vector<QVBoxLayout*> layouts; ///< each page widget's vertical layout
};

/// Builds the frame in dialog: the tree of nodes (in display order) expanded for good, treeWidth wide (scaled for
/// the screen's DPI), and pageCount empty pages. onNodeChanged runs whenever the tree's current node changes.
OptionsPages buildOptionsPages(QWidget* dialog, std::span<const OptionsPageNode> nodes, int treeWidth,
                               int pageCount, std::function<void()> onNodeChanged);
/// A word-wrapped label of text added to the end of layout.
QLabel* addOptionsLabel(QWidget* dialog, QVBoxLayout* layout, const QString& text);
/// The label caption over an edit named name, the edit the label's buddy, both added to the end of layout.
QLineEdit* addOptionsEdit(QWidget* dialog, QVBoxLayout* layout, const char* name, const QString& caption);
