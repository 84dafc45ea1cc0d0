// dockrules.h - which toolbar or dockable panel each dock of the main window takes, and the size a panel gets
// when it docks there. Plain values only, so the rules are tested without a window.
#pragma once

/// The main window's docks: the menu-bar dock, the four sides of the editors, the two sides of the results
/// window, the editor toolbar's row, the Preview and Browser pages and the Links tab's toolbar row.
enum class DockArea { MenuBar, EditorTop, EditorBottom, EditorLeft, EditorRight, ResultLeft, ResultRight,
                      EditorToolbar, Preview, Browser, LinksToolbar };

/// What asks to dock: the panels with rules of their own, any other panel, and the toolbars.
enum class DockItem { WebBrowserPanel, MessagePanel, Shell1Panel, Shell2Panel, OtherPanel, EditorToolbar,
                      LinksToolbar, OtherToolbar };

/// The room the sizes are taken from, in pixels of the screen, and the screen's dots per inch.
struct DockRoom {
    int windowClientHeight = 0;  ///< the main window's client area
    int editorsWidth = 0;        ///< the panel of the editors and the browser
    int editorsHeight = 0;
    int resultsWidth = 0;        ///< the results window
    int dpi = 96;
};

struct DockRule {
    bool accept = false;
    /// The panel's docked size in pixels (its width at a side, its height above or below); -1: none is set
    /// (toolbars, and the docks that size their panel themselves).
    int size = -1;

    bool operator==(const DockRule&) const = default;
};

/// Whether area takes item, and at what size.
DockRule dockRule(DockArea area, DockItem item, const DockRoom& room);
