// controlhelpers.cpp - the control and window helpers.
#include "editor/controlhelpers.h"

#include "core/char16.h"
#include "core/intstorew.h"
#include "editor/editorfunctions.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "program/batchwindowservices.h"
#include "program/interfaceclass.h"
#include "program/mainwindowservices.h"
#include "program/prgclass.h"
#include "program/resultswindowservices.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

/// True while the program runs normally: a program object with its run-time state, not closing and not
/// terminating.
bool programRunning() {
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return false;
    const ZolApplication* app = ZolApplication::instance();
    return !(app && app->isTerminating());
}


}  // namespace

int setActiveControlSafe(QWidget* form, QWidget* control) {
    if (!form || !control || !programRunning()) return 0;
    if (prg->runtimeState->runFlags.load() & volatileclass::kRunBuildingMainWindow) return 0;
    if (!control->isVisible() || !control->isEnabled() || control->focusPolicy() == Qt::NoFocus) return 0;
    try {
        control->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception&) {
        return 0;
    }
    return 1;
}

int setFormWindowState(QWidget* form, int state) {
    if (!prg || !prg->runtimeState || prg->runtimeState->closing) return 0;
    if (!form) return -1;
    switch (state) {
    case 2:
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        break;
    case 1:
        form->setWindowState(form->windowState() | Qt::WindowMinimized);
        break;
    case 0:
        if (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            form->setWindowState(form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        break;
    default:
        form->setWindowState(Qt::WindowStates::fromInt(state));
        break;
    }
    return 0;
}

bool setWindowStayOnTop(QWidget* window, bool topmost, bool show) {
    if (!window) return true;
    const bool wasVisible = window->isVisible();
    // Changing the flags hides the window; it is shown again as it was (or because show asks for it).
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (wasVisible || show) window->show();
    return true;
}

void enableMainWindows(bool enable) {
    if (QWidget* window = mainWindowWidget()) window->setEnabled(enable);
    if (QWidget* wizard = batchWindowWidget()) wizard->setEnabled(enable);
}

QWidget* getHelpOwnerWindow(QObject* sender, std::uint32_t flags) {
    if (!(flags & 1)) return nullptr;
    // The batch window's Help > About item is a command of that window, known by its object name.
    QWidget* wizard = batchWindowWidget();
    if (wizard && sender && sender->objectName() == QLatin1String("HelpAbout") &&
        wizard->isAncestorOf(qobject_cast<QWidget*>(sender->parent())))
        return wizard;
    return mainWindowWidget();
}

void scaleDockablePanelTitleBar(DockablePanel* panel) {
    if (!panel || !isScreenDpiNot96()) return;
    panel->setTitleBarMaxHeight(scaleForDpi(19));
}

void disableHotTrack(ReportListView* listView) {
    if (listView) listView->setHotTrack(false);
}

void getListItemSubItem(StrStoreW& text, const ReportListItem* item, std::uint32_t flags) {
    if (!item || !(flags & 1) || item->subItems.isEmpty()) return;
    text = StrStoreW(std::u16string_view(reinterpret_cast<const char16_t*>(item->subItems[0].utf16()),
                                         static_cast<std::size_t>(item->subItems[0].size())));
}

void listTextFiles(PointerArrayManagerT<StrStoreExW>& list, const char16_t* pattern) {
    if (!pattern || !*pattern) return;
    glob_t found{};
    const std::string utf8 = utf16ToUtf8(pattern);
    if (glob(utf8.c_str(), 0, nullptr, &found) != 0) {
        globfree(&found);
        return;
    }
    struct Free {
        glob_t& g;
        ~Free() { globfree(&g); }
    } freeFound{found};
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
        struct stat info{};
        if (stat(found.gl_pathv[i], &info) != 0 || S_ISDIR(info.st_mode)) continue;
        std::u16string name = utf8ToUtf16(found.gl_pathv[i]);
        name = name.substr(name.rfind(u'/') + 1);
        if (name.size() < 4 || !asciiEqualNoCase(std::u16string_view(name).substr(name.size() - 4), u".txt"))
            continue;
        name.resize(name.size() - 4);
        auto entry = std::make_unique<StrStoreExW>();
        static_cast<StrStoreW&>(*entry) = StrStoreW(std::u16string_view(name));
        list.addPointer(entry.get(), [](const StrStoreExW* key, const StrStoreExW* item) {
            return char16CompareNoCase(key->c_str(), item->c_str());
        });
        entry.release();
    }
}

/// The tab menu button at the end of a strip's row: its menu lists the tabs sorted by caption, each selecting its
/// tab as a click would.
static void addTabMenuButton(TabControl* tabControl) {
    if (tabControl->cornerWidget()) return;
    TabStrip* tabs = tabControl->tabs();
    auto* button = new QToolButton(tabControl);
    button->setObjectName(QStringLiteral("TabMenuButton"));
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolTip(QStringLiteral("Documents"));
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [tabs, menu] {
        menu->clear();
        std::vector<int> order;
        for (int i = 0; i < tabs->count(); ++i) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [tabs](int a, int b) {
            return QString::compare(tabs->tabText(a), tabs->tabText(b), Qt::CaseInsensitive) < 0;
        });
        for (int index : order) {
            // Tab captions already escape "&" the way menu items need.
            QAction* item = menu->addAction(tabs->tabText(index));
            item->setCheckable(true);
            item->setChecked(index == tabs->currentIndex());
            QObject::connect(item, &QAction::triggered, tabs, [tabs, index] { tabs->selectTab(index); });
        }
    });
    tabControl->setCornerWidget(button);
}

namespace {

/// Hands a mouse press on a document tab strip to the main window with the tab under the mouse (-1 beside the
/// tabs); the middle button's press goes no further (it would select the tab it closes).
class TabMouseFilter : public QObject {
public:
    TabMouseFilter(TabControl* control, QObject* parent) : QObject(parent), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
        auto* tabs = qobject_cast<TabStrip*>(watched);
        MainWindowServices* window = mainWindowServices();
        if (!tabs || !window || !control_) return QObject::eventFilter(watched, event);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        window->RzTabControl1MouseDown(control_, mouse->button(), tabs->tabAt(mouse->position().toPoint()));
        return mouse->button() == Qt::MiddleButton;
    }

private:
    QPointer<TabControl> control_;
};

}  // namespace

int setupDocumentTabs(TabControl* tabControl, std::uint32_t flags) {
    if (!tabControl) return -1;
    TabStrip* tabs = tabControl->tabs();
    if (flags & kTabsConstruct) {
        while (tabs->count() > 0) tabs->removeTab(tabs->count() - 1);
        tabControl->setTabsAtBottom(true);
        tabs->setFocusPolicy(Qt::NoFocus);
        // The user re-orders documents by dragging their tabs; the main window carries each move over to the
        // document array and the other strip, so tab order stays the array's order.
        tabs->setMovable(true);
        tabs->setDocumentMode(true);
        tabs->setExpanding(false);
        tabs->setUsesScrollButtons(true);
        addTabMenuButton(tabControl);
        // The editor's pop-up menu on the tabs too.
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(tabs, &QWidget::customContextMenuRequested, tabs, [tabs](const QPoint& at) {
            if (QMenu* menu = editViewWindowHooks().editorPopup) menu->popup(tabs->mapToGlobal(at));
        });
        // The middle button closes the clicked tab's document (through the main window); the change handler is
        // set where the strip's record is made.
        // Once per strip, however often it is set up.
        if (!tabs->findChild<QObject*>(QStringLiteral("TabMouseFilter"), Qt::FindDirectChildrenOnly)) {
            auto* filter = new TabMouseFilter(tabControl, tabs);
            filter->setObjectName(QStringLiteral("TabMouseFilter"));
            tabs->installEventFilter(filter);
        }
        flags |= kTabsRefresh;
    }
    if (flags & kTabsRefresh) {
        // Qt's tab bar has no rows: many tabs scroll whatever the option says (the multi-line option only
        // chooses whether long captions are shortened to fit).
        const bool multiLine = prg && prg->interfaceSettings &&
                               (prg->interfaceSettings->Flags5 & interfaceclass::kFlags5MultiLineTabs);
        tabs->setElideMode(multiLine ? Qt::ElideNone : Qt::ElideRight);
    }
    return 0;
}

int setupPageControl(PageControl* pageControl, std::uint32_t flags) {
    if (!pageControl) return -1;
    TabStrip* tabs = pageControl->tabs();
    tabs->setIconSize(QSize(scaleForDpi(16), scaleForDpi(16)));
    tabs->setExpanding(false);
    if (flags & kPagesResults) pageControl->setTabsAtBottom(false);
    if (flags & (kPagesResults | kPagesMain)) tabs->setDrawBase(true);
    return 0;
}

void setupToolbar(QToolBar* toolbar, std::uint32_t flags) {
    if (!toolbar) return;
    if (flags & (kToolbarMainMenu | kToolbarBatchMenu)) {
        toolbar->setMovable(false);
        toolbar->setFloatable(false);
    }
    scaleToolbarMargins(toolbar);
}

int setupResultsTreeView(HtmlTreeView* tree, std::uint32_t flags, int itemHeight) {
    if (flags & kTreeAllResults) {
        ResultsWindowServices* results = resultsWindowServices();
        if (!results) return 0;
        setupResultsTreeView(results->resultsTree(ResultsPage::Grouped), kTreeGrouped, itemHeight);
        setupResultsTreeView(results->resultsTree(ResultsPage::Styles), kTreeStyles, itemHeight);
        setupResultsTreeView(results->resultsTree(ResultsPage::Accessibility), kTreeAccessibility, itemHeight);
        return 0;
    }
    if (!tree) return -1;
    tree->setFrameShape(QFrame::StyledPanel);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAutoExpandDelay(-1);
    tree->setExpandsOnDoubleClick(false);
    tree->setIndentation(scaleForDpi(19));
    tree->setItemHeight(scaleForDpi(itemHeight > 0 ? itemHeight : 16));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // An unfocused selection keeps showing, in the button face colour with black text.
    QPalette colours = tree->palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Button));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    tree->setPalette(colours);
    // The change handler is the window's selection jump; clicks, double-clicks, Ctrl+C and the results popup on a
    // right click come from here.
    if (ResultsWindowServices* results = resultsWindowServices()) results->attachResultsViewEvents(tree);
    return 0;
}

void setupShellList(QTreeView* list) {
    if (!list) return;
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setRootIsDecorated(false);
    list->setFocusPolicy(Qt::ClickFocus);
    // TODO(shell panes): double-click opening, the pop-up menu and the shell options come with the panes.
}

void setupShellTree(QTreeView* tree) {
    if (!tree) return;
    tree->setFrameShape(QFrame::NoFrame);
    tree->setFocusPolicy(Qt::ClickFocus);
    // TODO(shell panes): the change handler comes with the panes.
}

void saveListViewColumns(QTreeView* list, StrStoreExW& text) {
    if (!list || !list->model()) return;
    QHeaderView* header = list->header();
    const int columns = list->model()->columnCount();
    IntStoreW values(3 + columns, 0);
    int sortColumn = 0;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0)
        sortColumn = (header->sortIndicatorSection() + 1) * (header->sortIndicatorOrder() == Qt::DescendingOrder ? -1 : 1);
    values[0] = sortColumn;
    values[1] = -1;
    values[2] = -1;
    for (int i = 0; i < columns; ++i) values[static_cast<std::uint32_t>(3 + i)] = list->columnWidth(i);
    text.setIntList(values);
}

void restoreShellListColumns(QTreeView* list, const StrStoreExW& text) {
    if (!list || !list->model()) return;
    IntStoreW values;
    if (text.getIntList(values) <= 4) return;
    const int columns = list->model()->columnCount();
    if (columns <= 3) return;
    const int sortColumn = values[0];
    if (sortColumn != 0 && sortColumn >= -columns && sortColumn <= columns) {
        list->header()->setSortIndicatorShown(true);
        list->header()->setSortIndicator(std::abs(sortColumn) - 1, sortColumn < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    const int low = scaleForDpi(5);
    const int high = scaleForDpi(1024);
    for (std::uint32_t i = 3; i < values.count && static_cast<int>(i - 3) < columns; ++i) {
        const int width = values[i];
        if (width > low && width < high) list->setColumnWidth(static_cast<int>(i - 3), width);
    }
}
