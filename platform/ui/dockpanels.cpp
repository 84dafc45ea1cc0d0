// dockpanels.cpp - DockSite and DockablePanel.
#include "platform/ui/dockpanels.h"

#include "platform/ui/qtstrings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <map>
#include <utility>

namespace {

/// The application's style, with the images of a panel's float and close buttons made once. Qt gives those
/// buttons new images each time the panel docks, floats or changes its features, and each new image leaves a key
/// in Qt's pixmap cache that is never taken out again: a panel that moves at every main-page switch grew the
/// heap without end. The same images (and the same cache entries) are used again instead.
class SteadyTitleButtonStyle : public QProxyStyle {
public:
    SteadyTitleButtonStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    QIcon standardIcon(StandardPixmap image, const QStyleOption* option, const QWidget* widget) const override {
        if (image != SP_TitleBarNormalButton && image != SP_TitleBarCloseButton)
            return QProxyStyle::standardIcon(image, option, widget);
        QIcon& made = images_[{image, option ? option->palette.cacheKey() : 0}];
        if (made.isNull()) made = QProxyStyle::standardIcon(image, option, widget);
        return made;
    }

private:
    mutable std::map<std::pair<int, qint64>, QIcon> images_;
};

/// One style for every panel, owned by the application (panels never outlive it).
QStyle* steadyTitleButtonStyle() {
    static QPointer<QStyle> style;
    if (!style && qApp && QApplication::style()) {
        style = new SteadyTitleButtonStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

DockSite::DockSite(const QString& name, QMainWindow* host, Qt::DockWidgetArea area)
    : QObject(host), name_(name), host_(host), area_(area) {}

QMainWindow* DockSite::createNestedHost(QWidget* parent) {
    auto* host = new QMainWindow(parent);
    host->setWindowFlags(Qt::Widget);  // QMainWindow makes itself a window otherwise
    host->setDockNestingEnabled(true);
    return host;
}

DockablePanel::DockablePanel(const QString& caption, QWidget* parent) : QDockWidget(caption, parent) {
    if (QStyle* style = steadyTitleButtonStyle()) setStyle(style);
    toggleViewAction()->setText(literalCaption(windowTitle()));
    hide();
    // visibilityChanged also fires for a panel tabbed behind another one: not the user's choice. The toggle item
    // hides the panel through close() (reported by closeEvent, after the close query) and shows it directly.
    connect(toggleViewAction(), &QAction::triggered, this, [this](bool checked) {
        if (checked) emit shownChanged(true);
    });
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
    // Already there: docking again would rebuild the title bar's buttons (new icons, new cached pixmaps) and
    // lay the host out again for nothing.
    if (!moved && !isFloating() && parentWidget() == site->host() && site->host()->dockWidgetArea(this) == site->area())
        return;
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

void DockablePanel::changeEvent(QEvent* event) {
    QDockWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange) toggleViewAction()->setText(literalCaption(windowTitle()));
}

void DockablePanel::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    if (event->isAccepted()) emit shownChanged(false);
}

void DockablePanel::addMinimizeButton() {
    if (minimizeButton_) return;
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(4, 1, 1, 1);
    layout->setSpacing(1);
    auto* title = new QLabel(windowTitle(), bar);
    title->setTextFormat(Qt::PlainText);
    connect(this, &QWidget::windowTitleChanged, title, &QLabel::setText);
    layout->addWidget(title, 1);
    const auto button = [&](QStyle::StandardPixmap image, const QString& hint) {
        auto* tool = new QToolButton(bar);
        tool->setAutoRaise(true);
        tool->setIcon(style()->standardIcon(image, nullptr, this));
        tool->setToolTip(hint);
        layout->addWidget(tool);
        return tool;
    };
    QToolButton* minimize = button(QStyle::SP_TitleBarMinButton, QStringLiteral("Minimize"));
    QToolButton* floatButton = button(QStyle::SP_TitleBarNormalButton, QStringLiteral("Float"));
    QToolButton* closeButton = button(QStyle::SP_TitleBarCloseButton, QStringLiteral("Close"));
    connect(minimize, &QToolButton::clicked, this, [this] { setMinimized(!minimized_); });
    connect(floatButton, &QToolButton::clicked, this, [this] { setFloating(!isFloating()); });
    // close() passes the close query (an event filter may refuse it) and reports the user's close.
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    // The buttons follow the features: a locked panel neither floats nor closes.
    const auto follow = [this, floatButton, closeButton](QDockWidget::DockWidgetFeatures features) {
        floatButton->setVisible(features & QDockWidget::DockWidgetFloatable);
        closeButton->setVisible(features & QDockWidget::DockWidgetClosable);
    };
    connect(this, &QDockWidget::featuresChanged, this, follow);
    follow(features());
    minimizeButton_ = minimize;
    setTitleBarWidget(bar);
    if (titleBarMaxHeight_ > 0) bar->setMaximumHeight(titleBarMaxHeight_);
}

void DockablePanel::setMinimized(bool minimized) {
    if (!minimizeButton_ || minimized == minimized_) return;
    if (minimized && !minimizeButton_->isEnabled()) return;
    minimized_ = minimized;
    if (QWidget* content = widget()) content->setVisible(!minimized);
    if (minimized) {
        heightBeforeMinimize_ = height();
        if (QWidget* bar = titleBarWidget()) setMaximumHeight(bar->sizeHint().height());
    } else {
        setMaximumHeight(QWIDGETSIZE_MAX);
        if (heightBeforeMinimize_ > 0 && isFloating()) resize(width(), heightBeforeMinimize_);
    }
}

void DockablePanel::setMinimizeEnabled(bool enabled) {
    if (!minimizeButton_) return;
    minimizeButton_->setEnabled(enabled);
    if (!enabled) setMinimized(false);
}

bool DockablePanel::isMinimizeEnabled() const noexcept { return minimizeButton_ && minimizeButton_->isEnabled(); }
