// docklayout.cpp - DockLayoutRecord, the places of a window's toolbars and dockable panels kept between runs.
#include "platform/ui/docklayout.h"

#include "platform/base/registrystore.h"
#include "platform/ui/dockpanels.h"
#include "support/kxregistryexw.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStringList>
#include <QToolBar>

#include <array>
#include <utility>

namespace {

// These names are the site field of a toolbar's line. They are only written here: applyDockLayout
// puts toolbars back from the window state, not from this field.
constexpr std::array<std::pair<Qt::ToolBarArea, const char*>, 4> kAreas{{{Qt::TopToolBarArea, "top"},
                                                                        {Qt::BottomToolBarArea, "bottom"},
                                                                        {Qt::LeftToolBarArea, "left"},
                                                                        {Qt::RightToolBarArea, "right"}}};

QString areaName(Qt::ToolBarArea area) {
    for (const auto& [value, name] : kAreas)
        if (value == area) return QString::fromLatin1(name);
    return {};
}

/// Names and sites are written between tabs: a tab or line break in one would break the line.
QString field(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace

// One line of eight tab-separated fields per entry, in the order parseEntries expects. A toolbar
// "main" docked at the top with a null rectangle gives toolbar, main, top, 0, 0, 0, 0, 0. The
// window state is not part of the text; it is stored as a value of its own.
QString DockLayoutRecord::text() const {
    QString out;
    for (const DockLayoutEntry& entry : entries) {
        const QRect& g = entry.geometry;
        out += QStringList{entry.panel ? QStringLiteral("panel") : QStringLiteral("toolbar"), field(entry.name),
                           field(entry.site), entry.floating ? QStringLiteral("1") : QStringLiteral("0"),
                           QString::number(g.x()), QString::number(g.y()), QString::number(g.width()),
                           QString::number(g.height())}
                   .join(QLatin1Char('\t'));
        out += QLatin1Char('\n');
    }
    return out;
}

// The inverse of text(). A line that does not fit is dropped by itself and the remaining lines
// still count, so damaged text costs single places and raises no error.
std::vector<DockLayoutEntry> DockLayoutRecord::parseEntries(const QString& text) {
    std::vector<DockLayoutEntry> read;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Empty fields are kept here, unlike empty lines above: an entry without a site still has
        // its eight fields.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 8) continue;
        DockLayoutEntry entry;
        if (fields[0] == QLatin1String("panel")) entry.panel = true;
        else if (fields[0] != QLatin1String("toolbar")) continue;
        entry.name = fields[1];
        entry.site = fields[2];
        entry.floating = fields[3] == QLatin1String("1");
        std::array<int, 4> numbers{};
        // An entry without a name could not be found again, so it starts as failed and no number
        // is read. Otherwise toInt updates the flag and the loop ends at the first field that is
        // no number.
        bool allRead = !entry.name.isEmpty();
        for (std::size_t i = 0; i < numbers.size() && allRead; ++i)
            numbers[i] = fields[static_cast<qsizetype>(4 + i)].toInt(&allRead);
        // Only the width and height must not be negative. A negative x or y is a valid place on a
        // screen left of or above the primary one, and docked entries have size 0.
        if (!allRead || numbers[2] < 0 || numbers[3] < 0) continue;
        entry.geometry = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
        read.push_back(std::move(entry));
    }
    return read;
}

// The kind is compared as well as the name, so a toolbar and a panel may share one. The first
// match wins; the pointer leads into entries and holds only until that vector changes.
const DockLayoutEntry* DockLayoutRecord::find(bool panel, const QString& name) const {
    for (const DockLayoutEntry& entry : entries)
        if (entry.panel == panel && entry.name == name) return &entry;
    return nullptr;
}

// Items without an object name are left out, because the name is all that ties an entry to its
// widget in the next run. A rectangle is kept only for floating items; a docked one is described
// by its site.
DockLayoutRecord captureDockLayout(QMainWindow& window, const std::vector<DockablePanel*>& panels) {
    DockLayoutRecord record;
    for (QToolBar* toolbar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
        if (toolbar->objectName().isEmpty()) continue;
        DockLayoutEntry entry;
        entry.name = toolbar->objectName();
        entry.site = areaName(window.toolBarArea(toolbar));
        entry.floating = toolbar->isFloating();
        if (entry.floating) entry.geometry = toolbar->geometry();
        record.entries.push_back(std::move(entry));
    }
    for (DockablePanel* panel : panels) {
        if (!panel || panel->objectName().isEmpty()) continue;
        DockLayoutEntry entry;
        entry.panel = true;
        entry.name = panel->objectName();
        if (DockSite* site = panel->site()) entry.site = site->name();
        entry.floating = panel->isFloatingPanel();
        if (entry.floating) entry.geometry = panel->geometry();
        record.entries.push_back(std::move(entry));
    }
    record.windowState = window.saveState();
    return record;
}

namespace {

/// A stored floating place that some screen shows at least in part (screens change between runs).
bool onSomeScreen(const QRect& geometry) {
    // A rectangle without area, such as the zeros a docked entry writes, is no usable floating
    // place.
    if (geometry.isEmpty()) return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(geometry)) return true;
    return false;
}

}  // namespace

// The steps depend on their order: visibility is noted first, then the panels are moved, then the
// window state is restored, and last the noted visibility is put back. Which bars and panels show
// is thus decided by the window as it was before the call, not by the record.
void applyDockLayout(QMainWindow& window, const DockLayoutRecord& record, const std::vector<DockSite*>& sites,
                     const std::vector<DockablePanel*>& panels, const DockSiteAccepts& accepts) {
    std::vector<std::pair<QWidget*, bool>> shown;
    // isVisibleTo answers as if the window were shown, so this also works before the window first
    // appears.
    for (QToolBar* toolbar : window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        shown.emplace_back(toolbar, toolbar->isVisibleTo(&window));
    for (DockablePanel* panel : panels) {
        if (!panel) continue;
        shown.emplace_back(panel, panel->isVisibleTo(&window));
        const DockLayoutEntry* entry = record.find(true, panel->objectName());
        if (!entry) continue;
        if (entry->floating) {
            // A panel whose stored place is on no present screen stays where it is, so it cannot
            // vanish from the user's reach.
            if (!onSomeScreen(entry->geometry)) continue;
            panel->setFloatingPanel();
            panel->setGeometry(entry->geometry);
            continue;
        }
        // An empty accepts allows every site. When no site has the stored name, or accepts refuses
        // it, the panel keeps its present place.
        for (DockSite* site : sites)
            if (site && site->name() == entry->site && (!accepts || accepts(*panel, *site))) panel->moveToSite(site);
    }
    if (!record.windowState.isEmpty()) window.restoreState(record.windowState);
    // Moving panels and restoring the state can both show or hide widgets; only those that differ
    // from the noted visibility are touched.
    for (const auto& [widget, visible] : shown)
        if (widget->isVisibleTo(&window) != visible) widget->setVisible(visible);
}

// A key that cannot be opened gives an empty record, with which applyDockLayout moves nothing. The
// two values are looked up separately, so either may be absent without losing the other.
DockLayoutRecord readDockLayoutRecord(KXRegistryExW& registry, const char16_t* key) {
    DockLayoutRecord record;
    registry.setRootKey(RegistryRoot::CurrentUser);
    if (registry.openKey(key, /*canCreate=*/false)) {
        try {
            RegistryStore& store = registry.registry();
            if (store.valueExists(kDockLayoutValue))
                record.entries =
                    DockLayoutRecord::parseEntries(QString::fromStdU16String(store.readString(kDockLayoutValue)));
            if (store.valueExists(kDockLayoutStateValue)) {
                const std::vector<std::uint8_t> state = store.readBinary(kDockLayoutStateValue);
                // This QByteArray constructor copies the bytes, so the record does not depend on
                // the local vector.
                record.windowState =
                    QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size()));
            }
        } catch (const ERegistryException&) {
            // Entries already parsed are dropped too, so a failure on the second value does not
            // leave half a record.
            record = DockLayoutRecord();  // a value of another type: the default places stay
        }
    }
    registry.close();
    return record;
}

bool writeDockLayoutRecord(KXRegistryExW& registry, const char16_t* key, const DockLayoutRecord& record) {
    registry.setRootKey(RegistryRoot::CurrentUser);
    bool written = false;
    if (registry.openKey(key, /*canCreate=*/true)) {
        try {
            RegistryStore& store = registry.registry();
            store.writeString(kDockLayoutValue, record.text().toStdU16String());
            // The length is passed along because the state is binary and may contain zero bytes.
            store.writeBinary(kDockLayoutStateValue, record.windowState.constData(),
                              static_cast<std::size_t>(record.windowState.size()));
            // Reached only when neither write threw, so true stands for both values.
            written = true;
        } catch (const ERegistryException&) {
            // The places stay as last stored; nothing the user made is lost by that.
        }
    }
    registry.close();
    return written;
}
