// splitter.cpp - Splitter.
#include "platform/ui/splitter.h"

#include <QList>

#include <algorithm>
#include <cmath>

Splitter::Splitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    // A drag cannot squeeze a pane shut; it stops at the pane's minimum size.
    setChildrenCollapsible(false);
    // The user's drag replaces what was kept.
    connect(this, &QSplitter::splitterMoved, this, [this] { kept_ = Kept::None; });
}

void Splitter::setPercent(int percent) {
    kept_ = Kept::Percent;
    value_ = std::clamp(percent, 0, 100);
    apply();
}

int Splitter::percent() const {
    const QList<int> parts = sizes();
    if (parts.size() < 2) return 50;
    int total = 0;
    for (int part : parts) total += part;
    // Before the first layout the sizes add up to 0, so a percentage that was set is returned as
    // given instead of being measured.
    if (total <= 0) return kept_ == Kept::Percent ? value_ : 50;
    return static_cast<int>(std::lround(100.0 * parts.front() / total));
}

void Splitter::setLastPaneSize(int pixels) {
    kept_ = Kept::LastPane;
    value_ = std::max(0, pixels);
    apply();
}

int Splitter::lastPaneSize() const {
    const QList<int> parts = sizes();
    return parts.isEmpty() ? 0 : parts.back();
}

void Splitter::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    // The base class spreads the new size first, then the kept position overrides it. setSizes
    // does not emit splitterMoved, so kept_ survives.
    apply();
}

void Splitter::apply() {
    if (kept_ == Kept::None || count() < 2) return;
    const int room = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth() * (count() - 1);
    if (room <= 0) return;
    QList<int> parts(count(), 0);
    if (kept_ == Kept::Percent) {
        // Integer division rounds down: 33 percent of 50 pixels gives 16 and 34, which percent()
        // reads as 32. value_ stays 33, so rounding does not build up over resizes.
        parts.front() = room * value_ / 100;
        parts.back() = room - parts.front();
    } else {
        // The cap applies to this layout only; value_ keeps the full size for when the room grows
        // again.
        parts.back() = std::min(value_, room);
        parts.front() = room - parts.back();
    }
    setSizes(parts);
}
