// tabcontrol.cpp - TabControl and PageControl.
#include "platform/ui/tabcontrol.h"

#include <QApplication>
#include <QBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// Members are built in the header's declaration order: row_ must stay declared before tabs_, which
// takes it as parent.
TabControl::TabControl(QWidget* parent)
    : QWidget(parent), row_(new QWidget(this)), tabs_(new TabStrip(row_)), client_(new QWidget(this)),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto* rowLayout = new QHBoxLayout(row_);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    rowLayout->addWidget(tabs_, 1);
    layout_->addWidget(row_);
    layout_->addWidget(client_, 1);
    auto* clientLayout = new QVBoxLayout(client_);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
}

void TabControl::setClientWidget(QWidget* widget) {
    if (widget == clientWidget_) return;
    // A previous widget that has since been given another parent is left alone.
    if (clientWidget_ && clientWidget_->parentWidget() == client_) client_->layout()->removeWidget(clientWidget_);
    clientWidget_ = widget;
    if (widget) client_->layout()->addWidget(widget);
}

void TabControl::setTabsAtBottom(bool bottom) {
    if (bottom == bottom_) return;
    bottom_ = bottom;
    tabs_->setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    layout_->removeWidget(row_);
    // With the row taken out, the client area alone is at position 0, so 1 puts the row below it
    // and 0 above.
    layout_->insertWidget(bottom ? 1 : 0, row_);
}

void TabControl::setCornerWidget(QWidget* widget) {
    if (widget == corner_) return;
    if (corner_) row_->layout()->removeWidget(corner_);
    corner_ = widget;
    if (widget) row_->layout()->addWidget(widget);
}

void TabControl::holdTabLayout(bool hold) {
    // Every explicit call cancels a pending timed release, even when the row is already held. That
    // is how holdTabLayout(true) takes over a hold that was to end when idle.
    releaseWhenIdle_ = false;
    if (hold == held_) return;
    if (hold) {
        if (!row_->isVisible()) return;  // a strip out of view already lays out once when shown
        QWidget* focus = QApplication::focusWidget();
        // Noted before hide(), which takes the focus away from the row.
        heldFocus_ = focus && row_->isAncestorOf(focus) ? focus : nullptr;
        held_ = true;
        row_->hide();
        return;
    }
    held_ = false;
    row_->show();
    // The row must be shown again first, as a hidden widget fails this test. The pointer is null
    // if the widget was deleted meanwhile.
    if (heldFocus_ && heldFocus_->isVisible()) heldFocus_->setFocus();
    heldFocus_ = nullptr;
}

void TabControl::holdTabLayoutUntilIdle() {
    if (held_ || !row_->isVisible() || QApplication::mouseButtons() != Qt::NoButton) return;
    if (const QWidget* focus = QApplication::focusWidget(); focus && row_->isAncestorOf(focus)) return;
    holdTabLayout(true);
    if (!held_) return;
    // Set after holdTabLayout(true), which clears this flag.
    releaseWhenIdle_ = true;
    QTimer::singleShot(0, this, [this] {
        if (releaseWhenIdle_) holdTabLayout(false);
    });
}

PageControl::PageControl(QWidget* parent)
    : QWidget(parent), tabs_(new TabStrip(this)), stack_(new QStackedWidget(this)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(tabs_);
    layout_->addWidget(stack_, 1);
    // Runs before any handler the owner sets on the strip's signal: the page shows when the owner hears of it.
    connect(tabs_, &TabStrip::changed, stack_, [this](int index) {
        // The index is -1 when no tab is current; the stack then stays as it is.
        if (index >= 0 && index < stack_->count()) stack_->setCurrentIndex(index);
    });
    // Keeps page order equal to tab order: moving tab 0 to 2 turns pages A, B, C into B, C, A.
    // Taking out the showing page makes the stack pick another, so the current index is set again
    // from the strip at the end.
    connect(tabs_, &QTabBar::tabMoved, stack_, [this](int from, int to) {
        QWidget* moved = stack_->widget(from);
        stack_->removeWidget(moved);
        stack_->insertWidget(to, moved);
        stack_->setCurrentIndex(tabs_->currentIndex());
    });
}

int PageControl::addPage(QWidget* page, const QString& caption) {
    if (!page) return -1;
    // The page goes in before its tab: inserting the first tab emits changed(0) at once, and the
    // page must already be at that index.
    stack_->addWidget(page);
    return tabs_->insertTabItem(-1, caption);
}

int PageControl::pageCount() const { return stack_->count(); }

QWidget* PageControl::page(int index) const { return stack_->widget(index); }

int PageControl::indexOf(const QWidget* page) const {
    return page ? stack_->indexOf(const_cast<QWidget*>(page)) : -1;
}

void PageControl::removePage(QWidget* page) {
    const int index = indexOf(page);
    if (index < 0) return;
    // The page leaves before its tab, so a change reported by the tab's removal meets a stack that
    // already matches. With tab 2 current, removing page 0 reports index 1, where the same page
    // now is.
    stack_->removeWidget(page);
    // The stack remains the parent after removeWidget; clearing it hands the page to the caller.
    page->setParent(nullptr);
    tabs_->removeTab(index);
}

QWidget* PageControl::activePage() const { return page(activePageIndex()); }

int PageControl::activePageIndex() const { return tabs_->currentIndex(); }

// A page not found gives -1, which selectTab refuses with false.
bool PageControl::setActivePage(QWidget* page) { return setActivePageIndex(indexOf(page)); }

// Only the strip is told; the stack follows through changed(), so a refused change never reaches
// it.
bool PageControl::setActivePageIndex(int index) { return tabs_->selectTab(index); }

void PageControl::setPageVisible(QWidget* page, bool visible) {
    const int index = indexOf(page);
    // Just the tab is hidden. The page stays in the stack, so tab and page indexes still match.
    if (index >= 0) tabs_->setTabVisible(index, visible);
}

bool PageControl::isPageVisible(const QWidget* page) const {
    const int index = indexOf(page);
    return index >= 0 && tabs_->isTabVisible(index);
}

void PageControl::setTabsAtBottom(bool bottom) {
    tabs_->setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
    layout_->removeWidget(tabs_);
    layout_->insertWidget(bottom ? 1 : 0, tabs_);
}
