// tabstrip.cpp - TabStrip.
#include "platform/ui/tabstrip.h"

#include "platform/ui/imagelist.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

#include <algorithm>
#include <cmath>
#include <utility>

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    setUsesScrollButtons(true);  // many tabs scroll instead of wrapping into rows
    setElideMode(Qt::ElideNone);
    connect(this, &QTabBar::currentChanged, this, &TabStrip::onCurrentChanged);
    connect(this, &QTabBar::tabMoved, this, &TabStrip::onTabMoved);
}

bool TabStrip::selectTab(int index) {
    if (index < 0 || index >= count()) return false;
    if (index == currentIndex()) return true;
    setCurrentIndex(index);  // onCurrentChanged asks the changing handler
    return currentIndex() == index;
}

int TabStrip::insertTabItem(int index, const QString& caption, std::intptr_t tag) {
    // The tag is in place before the insertion's change event, whose handler reads it.
    pendingTag_ = tag;
    const int at = insertTab(index < 0 ? count() : index, caption);
    pendingTag_ = 0;
    return at;
}

void TabStrip::setImages(ImageList* images) {
    images_ = images;
    for (int i = 0; i < static_cast<int>(extras_.size()); ++i) setTabImage(i, extras_[static_cast<std::size_t>(i)].image);
}

void TabStrip::setTabImage(int index, int image) {
    if (!validIndex(index)) return;
    extras_[static_cast<std::size_t>(index)].image = image;
    const QIcon icon = images_ ? images_->icon(image) : QIcon();
    // Setting an icon lays out every tab again; a tab without one that gets none again keeps its look.
    if (icon.isNull() && tabIcon(index).isNull()) return;
    setTabIcon(index, icon);
}

int TabStrip::tabImage(int index) const { return validIndex(index) ? extras_[static_cast<std::size_t>(index)].image : -1; }

void TabStrip::setTabHint(int index, const QString& hint) { setTabToolTip(index, hint); }

QString TabStrip::tabHint(int index) const { return tabToolTip(index); }

void TabStrip::setTabBackground(int index, const QColor& color) {
    if (!validIndex(index)) return;
    QColor& background = extras_[static_cast<std::size_t>(index)].background;
    if (background == color) return;   // the repaint would first lay out every tab
    background = color;
    update(tabRect(index));
}

QColor TabStrip::tabBackground(int index) const {
    return validIndex(index) ? extras_[static_cast<std::size_t>(index)].background : QColor();
}

void TabStrip::setTabTag(int index, std::intptr_t tag) {
    if (validIndex(index)) extras_[static_cast<std::size_t>(index)].tag = tag;
}

std::intptr_t TabStrip::tabTag(int index) const {
    return validIndex(index) ? extras_[static_cast<std::size_t>(index)].tag : 0;
}

int TabStrip::findTabWithTag(std::intptr_t tag) const {
    for (std::size_t i = 0; i < extras_.size(); ++i)
        if (extras_[i].tag == tag) return static_cast<int>(i);
    return -1;
}

TabStrip::SizeKey TabStrip::sizeKeyOf(int index) const {
    SizeKey key;
    key.text = tabText(index);
    if (!tabIcon(index).isNull()) key.iconSize = iconSize();
    for (ButtonPosition side : {LeftSide, RightSide})
        if (const QWidget* button = tabButton(index, side))
            (side == LeftSide ? key.leftButton : key.rightButton) = button->sizeHint();
    key.shape = static_cast<int>(shape());
    const int current = currentIndex();
    key.place = (index == 0 ? 1 : 0) | (index == count() - 1 ? 2 : 0) | (index == current ? 4 : 0) |
                (index == current - 1 ? 8 : 0) | (index == current + 1 ? 16 : 0);
    key.generation = sizeGeneration_;
    return key;
}

QSize TabStrip::tabSizeHint(int index) const {
    if (!validIndex(index)) return QTabBar::tabSizeHint(index);
    const Extra& extra = extras_[static_cast<std::size_t>(index)];
    if (extra.size.isValid() && !isVisible()) {
        heldSizesUsed_ = true;
        return extra.size;
    }
    SizeKey key = sizeKeyOf(index);
    if (extra.size.isValid() && extra.sizeKey == key) return extra.size;
    extra.size = QTabBar::tabSizeHint(index);
    extra.sizeKey = std::move(key);
    return extra.size;
}

QSize TabStrip::minimumTabSizeHint(int index) const {
    return elideMode() == Qt::ElideNone ? tabSizeHint(index) : QTabBar::minimumTabSizeHint(index);
}

void TabStrip::showEvent(QShowEvent* event) {
    if (heldSizesUsed_) {
        heldSizesUsed_ = false;
        // Setting the elide mode it has lays the tabs out again from their true hints and changes nothing else.
        setElideMode(elideMode());
    }
    QTabBar::showEvent(event);
}

void TabStrip::changeEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::LayoutDirectionChange)
        ++sizeGeneration_;
    QTabBar::changeEvent(event);
}

void TabStrip::tabInserted(int index) {
    Extra extra;
    extra.tag = pendingTag_;
    extras_.insert(extras_.begin() + index, extra);
    QTabBar::tabInserted(index);
    // Inserting before the current tab moves it without a signal of QTabBar's own.
    if (currentIndex() != lastIndex_) fireChange(currentIndex());
}

void TabStrip::tabRemoved(int index) {
    if (validIndex(index)) extras_.erase(extras_.begin() + index);
    QTabBar::tabRemoved(index);
    if (currentIndex() != lastIndex_) fireChange(currentIndex());
}

void TabStrip::onTabMoved(int from, int to) {
    if (!validIndex(from) || !validIndex(to)) return;
    Extra moved = extras_[static_cast<std::size_t>(from)];
    extras_.erase(extras_.begin() + from);
    extras_.insert(extras_.begin() + to, moved);
    // A dragged current tab keeps being current at its new index.
    if (currentIndex() != lastIndex_) fireChange(currentIndex());
}

void TabStrip::onCurrentChanged(int index) {
    if (reverting_ || index == lastIndex_) return;
    // While a tab is being inserted or removed, the extras are not yet in step with the tabs: that change is
    // forced and is reported by tabInserted or tabRemoved.
    if (static_cast<int>(extras_.size()) != count()) return;
    const bool oldTabStays = lastIndex_ >= 0 && lastIndex_ < count();
    if (changing_ && oldTabStays && index >= 0 && !changing_(index)) {
        reverting_ = true;
        setCurrentIndex(lastIndex_);
        reverting_ = false;
        return;
    }
    fireChange(index);
}

void TabStrip::fireChange(int index) {
    lastIndex_ = index;
    emit changed(index);  // page controls show the new page first
    if (change_) change_(index);
}

void TabStrip::mousePressEvent(QMouseEvent* event) {
    dragging_ = isMovable() && event->button() == Qt::LeftButton && tabAt(event->position().toPoint()) >= 0;
    lastDragPoint_ = event->position();
    QTabBar::mousePressEvent(event);
}

void TabStrip::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && event->buttons() == Qt::LeftButton && count() > 1) {
        // Steps of a quarter of the narrowest tab: the dragged tab's edge stops in every tab it passes.
        const bool across = shape() == RoundedNorth || shape() == RoundedSouth || shape() == TriangularNorth ||
                            shape() == TriangularSouth;
        int narrowest = across ? width() : height();
        for (int i = 0; i < count(); ++i)
            if (isTabVisible(i)) narrowest = std::min(narrowest, across ? tabRect(i).width() : tabRect(i).height());
        const qreal step = std::max(2, narrowest / 4);
        const QPointF to = event->position();
        const QPointF from = lastDragPoint_;
        const qreal distance = across ? to.x() - from.x() : to.y() - from.y();
        const int steps = static_cast<int>(std::ceil(std::abs(distance) / step));
        for (int i = 1; i < steps && dragging_; ++i) {
            const QPointF at = from + (to - from) * (static_cast<qreal>(i) / steps);
            QMouseEvent part(QEvent::MouseMove, at, mapToGlobal(at), Qt::NoButton, event->buttons(),
                             event->modifiers(), event->pointingDevice());
            QTabBar::mouseMoveEvent(&part);
        }
    }
    lastDragPoint_ = event->position();
    QTabBar::mouseMoveEvent(event);
}

void TabStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
    QTabBar::mouseReleaseEvent(event);
}

void TabStrip::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    // QTabBar has no tab colours: a translucent wash over each coloured tab keeps the style's text readable.
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QColor color = extras_[static_cast<std::size_t>(i)].background;
        if (!color.isValid()) continue;
        QColor wash = color;
        wash.setAlpha(i == currentIndex() ? 70 : 120);
        painter.fillRect(tabRect(i).adjusted(1, 1, -1, -1), wash);
    }
}
