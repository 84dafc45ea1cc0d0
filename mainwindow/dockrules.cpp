// dockrules.cpp - the docks' accept rules and the panels' default docked sizes.
#include "mainwindow/dockrules.h"

#include <algorithm>

namespace {

bool isToolbar(DockItem item) {
    return item == DockItem::EditorToolbar || item == DockItem::LinksToolbar || item == DockItem::OtherToolbar;
}

/// pixels at 96 dpi in pixels of a screen of dpi.
int scaled(int pixels, int dpi) { return dpi <= 0 || dpi == 96 ? pixels : pixels * dpi / 96; }

/// share of room, truncated; a room below 0 (a window not laid out) counts as none.
int shareOf(int room, double share) { return static_cast<int>(std::max(room, 0) * share); }

}  // namespace

DockRule dockRule(DockArea area, DockItem item, const DockRoom& room) {
    DockRule rule;
    switch (area) {
    case DockArea::MenuBar:
        rule.accept = item != DockItem::WebBrowserPanel;
        if (rule.accept && !isToolbar(item)) rule.size = shareOf(room.windowClientHeight, 0.25);
        break;
    case DockArea::EditorTop:
    case DockArea::EditorBottom: {
        rule.accept = item != DockItem::Shell1Panel && item != DockItem::Shell2Panel;
        if (!rule.accept || isToolbar(item)) break;
        const double share = item == DockItem::WebBrowserPanel ? 0.5 : item == DockItem::MessagePanel ? 0.15 : 0.25;
        rule.size = shareOf(room.editorsHeight, share);
        // A low panel gets 100 pixels (at 96 dpi) while the editors have twice that.
        const int least = scaled(100, room.dpi);
        if (rule.size < least && room.editorsHeight >= scaled(200, room.dpi)) rule.size = least;
        break;
    }
    case DockArea::EditorLeft:
    case DockArea::EditorRight:
        rule.accept = true;
        if (!isToolbar(item))
            rule.size = shareOf(room.editorsWidth, item == DockItem::WebBrowserPanel ? 0.5 : 0.25);
        break;
    case DockArea::ResultLeft:
    case DockArea::ResultRight:
        rule.accept = item == DockItem::MessagePanel;
        if (rule.accept) rule.size = shareOf(room.resultsWidth, 0.25);
        break;
    case DockArea::EditorToolbar: rule.accept = item == DockItem::EditorToolbar; break;
    case DockArea::Preview:
    case DockArea::Browser: rule.accept = item == DockItem::WebBrowserPanel; break;
    case DockArea::LinksToolbar: rule.accept = item == DockItem::LinksToolbar; break;
    }
    return rule;
}
