// docklayout.h - DockLayoutRecord, the places of a window's toolbars and dockable panels kept between runs: per
// toolbar or panel (by object name) its site or area, whether it floats and its floating geometry, with the
// window's own saveState for the order and sizes within each area.
//
// Restoring moves each panel to its recorded site and gives the window its state back; names that are no longer
// there are passed over, and components the record does not name keep their places. Visibility is not restored:
// which toolbars and panels show follows the settings.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class DockSite;
class DockablePanel;
class KXRegistryExW;
class QMainWindow;
class QToolBar;

struct DockLayoutEntry {
    bool panel = false;  ///< a dockable panel; else a toolbar
    QString name;        ///< the component's object name
    QString site;        ///< a panel's site name, a toolbar's area ("top", "bottom", "left", "right")
    bool floating = false;
    QRect geometry;      ///< while floating

    bool operator==(const DockLayoutEntry&) const = default;
};

class DockLayoutRecord {
public:
    std::vector<DockLayoutEntry> entries;
    QByteArray windowState;  ///< the window's saveState

    /// The entries as text, one line each (the window state is kept apart).
    QString text() const;
    /// Entries read from text; lines that do not read are left out.
    static std::vector<DockLayoutEntry> parseEntries(const QString& text);
    /// The entry of a panel or toolbar; null when none.
    const DockLayoutEntry* find(bool panel, const QString& name) const;
};

/// The record of window's toolbars (its direct children with an object name) and of panels.
DockLayoutRecord captureDockLayout(QMainWindow& window, const std::vector<DockablePanel*>& panels);
/// Whether a panel may sit at a site (the window's dock rules).
using DockSiteAccepts = std::function<bool(const DockablePanel& panel, const DockSite& site)>;

/// Moves the panels to their recorded sites (among sites) or lets them float, then gives window its recorded
/// state. Every toolbar and panel keeps its visibility. A site the rules refuse (accepts, when given) or that is
/// not among sites leaves the panel where it is; a floating place off every screen leaves it docked.
void applyDockLayout(QMainWindow& window, const DockLayoutRecord& record, const std::vector<DockSite*>& sites,
                     const std::vector<DockablePanel*>& panels, const DockSiteAccepts& accepts = {});

/// The registry values that hold a stored record: the entries as text and the window's state.
inline constexpr const char16_t* kDockLayoutValue = u"ToolbarLayout";
inline constexpr const char16_t* kDockLayoutStateValue = u"ToolbarLayoutState";

/// The record stored under key (from the root, HKEY_CURRENT_USER) in kDockLayoutValue and
/// kDockLayoutStateValue; an empty record when the key or a value is missing or a value has another type.
DockLayoutRecord readDockLayoutRecord(KXRegistryExW& registry, const char16_t* key);
/// Stores record under key in the same two values; false when the key cannot be opened or a write failed (the
/// values stay as last stored then).
bool writeDockLayoutRecord(KXRegistryExW& registry, const char16_t* key, const DockLayoutRecord& record);
