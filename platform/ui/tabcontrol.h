// tabcontrol.h - TabControl, a tab strip above or below one client area that every tab shares (the document
// tab strips: one editor shows the document of the current tab), and PageControl, a tab strip over pages, one
// page per tab.
//
// Both report changes through their strip's change and changing handlers (see tabstrip.h): a page control
// shows the new page before its change handler runs, and a refused change leaves the old page showing.
#pragma once

#include "platform/ui/tabstrip.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QBoxLayout;
class QStackedWidget;

class TabControl : public QWidget {
    Q_OBJECT

public:
    explicit TabControl(QWidget* parent = nullptr);

    TabStrip* tabs() const noexcept { return tabs_; }
    /// The area below (or above) the tabs; callers put their panel in it with setClientWidget.
    QWidget* clientArea() const noexcept { return client_; }
    /// Makes widget (re-parented) the one child filling the client area; null empties it.
    void setClientWidget(QWidget* widget);
    QWidget* clientWidget() const noexcept { return clientWidget_; }

    /// Tabs below the client area (true) or above it.
    void setTabsAtBottom(bool bottom);
    bool tabsAtBottom() const noexcept { return bottom_; }

    /// A widget at the end of the tab row (null: none); re-parented, not owned beyond that.
    void setCornerWidget(QWidget* widget);
    QWidget* cornerWidget() const noexcept { return corner_; }

    /// An integer the owner keeps with the control (the document strips keep their strip record).
    std::intptr_t tag() const noexcept { return tag_; }
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }

    /// Holds (true) or releases (false) the layout of a shown tab row while many tabs go. A shown QTabBar lays out
    /// every remaining tab after each removal; a held row is out of view, so the tabs are laid out once on the
    /// release. Nothing is painted in between unless events run: release it before anything waits for the user.
    /// The focus, when it was in the row, comes back on the release.
    void holdTabLayout(bool hold);
    /// Holds a shown tab row until control is back in the event loop (a zero-timer releases it): a run of
    /// insertions, such as opening many documents, lays the tabs out once, where a shown QTabBar lays out every
    /// tab twice at each insertion. Nothing when the row is out of view or held already, holds the focus, or a
    /// mouse button is down (a click or drag on the tabs goes on undisturbed). An explicit holdTabLayout(true)
    /// meanwhile takes the hold over: only its own release ends it.
    void holdTabLayoutUntilIdle();

private:
    QWidget* row_;  ///< the tabs and the corner widget
    QPointer<QWidget> heldFocus_;  ///< the row's focus widget while the row is held
    bool held_ = false;
    bool releaseWhenIdle_ = false;  ///< the hold is holdTabLayoutUntilIdle's, ended by its zero-timer
    TabStrip* tabs_;
    QWidget* client_;
    QWidget* corner_ = nullptr;
    QWidget* clientWidget_ = nullptr;
    QBoxLayout* layout_;
    bool bottom_ = false;
    std::intptr_t tag_ = 0;
};

class PageControl : public QWidget {
    Q_OBJECT

public:
    explicit PageControl(QWidget* parent = nullptr);

    TabStrip* tabs() const noexcept { return tabs_; }

    /// Appends a page (re-parented; the control owns it) with a tab captioned caption; returns its index.
    int addPage(QWidget* page, const QString& caption);
    int pageCount() const;
    /// The page at index; null outside.
    QWidget* page(int index) const;
    /// The index of page, -1 when it is not a page of this control.
    int indexOf(const QWidget* page) const;
    /// Removes a page (the caller then owns it); nothing for a page not here.
    void removePage(QWidget* page);

    /// The page showing; null when there is none.
    QWidget* activePage() const;
    int activePageIndex() const;
    /// Shows page through the changing handler; false when refused or not a page of this control.
    bool setActivePage(QWidget* page);
    bool setActivePageIndex(int index);

    /// Shows or hides a page's tab (a hidden tab's page cannot be chosen).
    void setPageVisible(QWidget* page, bool visible);
    bool isPageVisible(const QWidget* page) const;

    void setTabsAtBottom(bool bottom);

    std::intptr_t tag() const noexcept { return tag_; }
    void setTag(std::intptr_t tag) noexcept { tag_ = tag; }

private:
    TabStrip* tabs_;
    QStackedWidget* stack_;
    QBoxLayout* layout_;
    std::intptr_t tag_ = 0;
};
