// dockpanels.cpp - DockSite and DockablePanel.
#include "platform/ui/dockpanels.h"

DockSite::DockSite(const QString& name, QMainWindow* host, Qt::DockWidgetArea area)
    : QObject(host), name_(name), host_(host), area_(area) {}

QMainWindow* DockSite::createNestedHost(QWidget* parent) {
    auto* host = new QMainWindow(parent);
    host->setWindowFlags(Qt::Widget);  // QMainWindow makes itself a window otherwise
    host->setDockNestingEnabled(true);
    return host;
}

DockablePanel::DockablePanel(const QString& caption, QWidget* parent) : QDockWidget(caption, parent) {
    hide();
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) { emit shownChanged(visible); });
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool topLevel) {
        // The user tore the panel off its site or put it back.
        if (topLevel == floating_) return;
        floating_ = topLevel;
        emit siteChanged(site());
    });
}

void DockablePanel::setLocked(bool locked) {
    locked_ = locked;
    setFeatures(locked ? QDockWidget::NoDockWidgetFeatures
                       : QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                             QDockWidget::DockWidgetFloatable);
}

void DockablePanel::moveToSite(DockSite* site) {
    if (!site || !site->host()) return;
    const bool moved = floating_ || site != site_;
    // Hidden in its own right, not merely out of view (a page not showing, a window not yet shown).
    const bool wasVisible = !isHidden();
    if (site_ && site_->host() && site_->host() != site->host()) site_->host()->removeDockWidget(this);
    site_ = site;
    floating_ = false;
    site->host()->addDockWidget(site->area(), this);
    setFloating(false);
    setVisible(wasVisible);
    if (moved) emit siteChanged(site);
}

void DockablePanel::setFloatingPanel() {
    if (floating_) return;
    floating_ = true;
    setFloating(true);
    emit siteChanged(nullptr);
}

void DockablePanel::setTitleBarMaxHeight(int pixels) {
    titleBarMaxHeight_ = pixels;
    // The title bar is the style's unless a widget replaces it; the limit goes on the panel's own title font.
    if (QWidget* bar = titleBarWidget()) bar->setMaximumHeight(pixels > 0 ? pixels : QWIDGETSIZE_MAX);
}
