// dockpanels.h - DockSite, a named area of a window where dockable panels sit, and DockablePanel, a panel that
// sits in one site or floats on its own.
//
// A site is one side of a QMainWindow host: the main window itself, or a nested host (dockHost()) used as a
// plain child widget so that panels can dock inside a sub-panel. Qt cannot drag a dock widget from one host to
// another, so panels move between sites only through moveToSite.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <QString>

class DockablePanel;

class DockSite : public QObject {
    Q_OBJECT

public:
    /// The area side of host (owned by host, whose lifetime bounds the site's).
    DockSite(const QString& name, QMainWindow* host, Qt::DockWidgetArea area);

    /// A QMainWindow made to live inside another widget, for sites inside sub-panels.
    static QMainWindow* createNestedHost(QWidget* parent);

    const QString& name() const noexcept { return name_; }
    QMainWindow* host() const noexcept { return host_; }
    Qt::DockWidgetArea area() const noexcept { return area_; }

private:
    QString name_;
    QPointer<QMainWindow> host_;
    Qt::DockWidgetArea area_;
};

class DockablePanel : public QDockWidget {
    Q_OBJECT

public:
    /// A panel titled caption that sits nowhere yet (hidden) until moveToSite or setFloatingPanel.
    explicit DockablePanel(const QString& caption, QWidget* parent = nullptr);

    /// Docks the panel at site (re-parented into its host); nothing for null. Reports siteChanged when it moved.
    void moveToSite(DockSite* site);
    /// Lets the panel float on its own; reports siteChanged(null) when it was docked.
    void setFloatingPanel();
    /// The site the panel sits in; null while it floats or sits nowhere.
    DockSite* site() const { return floating_ ? nullptr : site_.data(); }
    bool isFloatingPanel() const noexcept { return floating_; }

    /// Locked: the panel can be neither moved, floated nor closed by the user (code still moves it); unlocked it
    /// has all three again.
    void setLocked(bool locked);
    bool isLocked() const noexcept { return locked_; }

    /// The title bar's greatest height in pixels (0: the style's own).
    void setTitleBarMaxHeight(int pixels);
    int titleBarMaxHeight() const noexcept { return titleBarMaxHeight_; }

    /// Gives the panel a title bar of its own with a minimise button beside float and close (the standard
    /// title bar has none). Minimised, the panel shows its title bar only.
    void addMinimizeButton();
    /// Collapses the panel to its title bar or opens it again; nothing without the minimise button.
    void setMinimized(bool minimized);
    bool isMinimized() const noexcept { return minimized_; }
    /// The minimise button takes clicks or not; a panel that may not be minimised is opened again.
    void setMinimizeEnabled(bool enabled);
    bool isMinimizeEnabled() const noexcept;

signals:
    /// The panel moved to site (null: it floats now).
    void siteChanged(DockSite* site);
    /// The user closed the panel (false) or showed or hid it through its toggle item. Only the user's own
    /// steps: a panel hidden because another is tabbed over it, or shown and hidden in code, reports nothing.
    void shownChanged(bool visible);

protected:
    void closeEvent(QCloseEvent* event) override;
    /// Keeps the toggle item's caption (the window's context menu shows it) the title as it reads: a title
    /// taken from outside text (a page title) gets no access key from an "&" in it.
    void changeEvent(QEvent* event) override;

private:
    QWidget* minimizeButton_ = nullptr;
    bool minimized_ = false;
    int heightBeforeMinimize_ = 0;
    QPointer<DockSite> site_;
    bool floating_ = false;
    bool locked_ = false;
    int titleBarMaxHeight_ = 0;
};
