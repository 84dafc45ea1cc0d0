// dockpanels_test.cpp - tests of dock sites and dockable panels: moving between hosts in code, floating, and the
// site reported on each move, and the title buttons' images.
#include "platform/ui/dockpanels.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"

#include "tests/testsupport/guitest.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

TEST(DockablePanel, MovesBetweenHostsAndReportsItsSite) {
    QMainWindow window;
    QWidget* centre = new QWidget;
    window.setCentralWidget(centre);
    QMainWindow* nested = DockSite::createNestedHost(centre);
    DockSite left("Left", &window, Qt::LeftDockWidgetArea);
    DockSite inner("Results", nested, Qt::BottomDockWidgetArea);
    DockablePanel panel("Open Documents");
    std::vector<DockSite*> moves;
    QObject::connect(&panel, &DockablePanel::siteChanged, [&](DockSite* site) { moves.push_back(site); });
    EXPECT_EQ(panel.site(), nullptr);

    panel.moveToSite(&left);
    EXPECT_EQ(panel.site(), &left);
    EXPECT_EQ(panel.parentWidget(), &window);
    panel.moveToSite(&left);  // already there: no report
    window.addDockWidget(Qt::RightDockWidgetArea, &panel);  // as the user's drag to another side does
    panel.moveToSite(&left);
    EXPECT_EQ(window.dockWidgetArea(&panel), Qt::LeftDockWidgetArea) << "the same site puts it back";
    panel.moveToSite(&inner);
    EXPECT_EQ(panel.site(), &inner);
    EXPECT_EQ(panel.parentWidget(), nested);
    EXPECT_EQ(nested->dockWidgetArea(&panel), Qt::BottomDockWidgetArea);
    panel.setFloatingPanel();
    EXPECT_EQ(panel.site(), nullptr);
    EXPECT_TRUE(panel.isFloatingPanel());
    panel.moveToSite(nullptr);  // refused quietly
    EXPECT_TRUE(panel.isFloatingPanel());
    EXPECT_EQ(moves, (std::vector<DockSite*>{&left, &inner, nullptr}));
    EXPECT_EQ(nested->windowFlags() & Qt::Window, Qt::Widget & Qt::Window);  // a child, not a window
}

TEST(Splitter, KeepsAPercentOrALastPaneSizeThroughTheFirstLayout) {
    Splitter split(Qt::Horizontal);
    split.addWidget(new QLabel("a"));
    split.addWidget(new QLabel("b"));
    split.setPercent(30);  // before the splitter has its size
    split.resize(1000 + split.handleWidth(), 100);
    split.show();
    EXPECT_NEAR(split.percent(), 30, 1);
    split.setLastPaneSize(150);
    EXPECT_EQ(split.lastPaneSize(), 150);
    split.setPercent(140);
    EXPECT_EQ(split.percent(), 100 * (split.sizes().front()) / (split.sizes().front() + split.sizes().back()));
}

TEST(StatusLabel, ShowsMarkupAsPlainText) {
    StatusLabel label("1: 1");
    label.setCaption("<b>not bold</b>", Qt::red);
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), "<b>not bold</b>");
    EXPECT_EQ(label.captionColor(), QColor(Qt::red));
}

TEST(StatusLabel, ALongTextIsCutAndNeverWidensTheWindow) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* label = new StatusLabel;
    window.statusBar()->addWidget(label, 1);
    window.resize(600, 400);
    window.show();
    const int before = window.minimumSizeHint().width();
    label->setCaption(QString(2000, QLatin1Char('x')), Qt::blue);
    window.layout()->activate();
    EXPECT_EQ(window.minimumSizeHint().width(), before);
    EXPECT_LE(window.width(), 600);
    EXPECT_EQ(label->text().size(), 2000);  // the text is kept whole; only its painting is cut
    EXPECT_LE(label->width(), 600);
    EXPECT_FALSE(label->grab().isNull());  // paints the cut text
}

TEST(DockablePanel, ReportsOnlyTheUsersCloseAndToggleNotTabbing) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    DockSite left("Left", &window, Qt::LeftDockWidgetArea);
    DockablePanel first("First");
    DockablePanel second("Second");
    std::vector<std::pair<QString, bool>> reports;
    for (DockablePanel* panel : {&first, &second})
        QObject::connect(panel, &DockablePanel::shownChanged,
                         [&reports, panel](bool shown) { reports.emplace_back(panel->windowTitle(), shown); });
    first.moveToSite(&left);
    second.moveToSite(&left);
    first.show();
    second.show();
    window.resize(600, 400);
    window.show();
    // Tabbing one over the other hides it: Qt's visibilityChanged fires, the setting must not follow.
    window.tabifyDockWidget(&first, &second);
    second.raise();
    waitForEvents(10);
    first.hide();  // in code: no report either
    first.show();
    EXPECT_TRUE(reports.empty());

    second.close();  // the close button
    first.toggleViewAction()->trigger();  // the toggle item hides it
    first.toggleViewAction()->trigger();  // and shows it again
    EXPECT_EQ(reports, (std::vector<std::pair<QString, bool>>{{"Second", false}, {"First", false}, {"First", true}}));
}

TEST(DockablePanel, TheMinimiseButtonCollapsesThePanelUnlessDisabled) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    DockSite bottom("Bottom", &window, Qt::BottomDockWidgetArea);
    DockablePanel panel("Message Window");
    panel.setWidget(new QLabel("text"));
    panel.setMinimized(true);  // no button yet: nothing
    EXPECT_FALSE(panel.isMinimized());
    panel.addMinimizeButton();
    panel.moveToSite(&bottom);
    panel.show();
    window.show();
    EXPECT_TRUE(panel.isMinimizeEnabled());
    panel.setMinimized(true);
    EXPECT_TRUE(panel.isMinimized());
    EXPECT_TRUE(panel.widget()->isHidden());
    panel.setMinimizeEnabled(false);  // a panel that may not be minimised opens again
    EXPECT_FALSE(panel.isMinimized());
    EXPECT_FALSE(panel.widget()->isHidden());
    panel.setMinimized(true);
    EXPECT_FALSE(panel.isMinimized());
    // The title bar of our own keeps the close and float buttons of the features.
    panel.setLocked(true);
    const auto buttons = panel.titleBarWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons[2]->isHidden());
    panel.setLocked(false);
    EXPECT_FALSE(buttons[2]->isHidden());
}

TEST(DockablePanel, AShownPanelOutOfViewStaysShownWhenItMoves) {
    // A panel on a page that is not showing (here: a window never shown) is out of view, not hidden: a move must
    // not hide it for good, and a hidden one stays hidden.
    QMainWindow window;
    QWidget* centre = new QWidget;
    window.setCentralWidget(centre);
    QMainWindow* page = DockSite::createNestedHost(centre);
    DockSite right("Right", &window, Qt::RightDockWidgetArea);
    DockSite pageDock("Page", page, Qt::TopDockWidgetArea);
    DockablePanel panel("Browser");
    panel.moveToSite(&pageDock);
    panel.show();
    ASSERT_FALSE(panel.isVisible());
    panel.moveToSite(&right);
    EXPECT_FALSE(panel.isHidden());
    panel.moveToSite(&pageDock);
    EXPECT_FALSE(panel.isHidden());
    panel.hide();
    panel.moveToSite(&right);
    EXPECT_TRUE(panel.isHidden());
}

// Qt gives a panel's float and close buttons new images whenever it docks or floats, and every new image stays
// behind in Qt's pixmap cache as a key that is never removed: a panel moved at each page switch grew the heap
// without end. The buttons keep the same images through moves, floating and back, and panels share them.
TEST(DockablePanel, TheTitleButtonsKeepTheirImagesThroughMoves) {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    DockSite left("Left", &window, Qt::LeftDockWidgetArea);
    DockSite right("Right", &window, Qt::RightDockWidgetArea);
    DockablePanel panel("Browser");
    DockablePanel other("Structure");
    other.moveToSite(&right);
    panel.moveToSite(&left);
    const auto images = [](const DockablePanel& of) {
        std::vector<qint64> keys;
        for (const char* name : {"qt_dockwidget_floatbutton", "qt_dockwidget_closebutton"}) {
            const auto* button = of.findChild<QAbstractButton*>(QString::fromLatin1(name));
            keys.push_back(button ? button->icon().cacheKey() : 0);
        }
        return keys;
    };
    const std::vector<qint64> first = images(panel);
    ASSERT_NE(first[0], 0);
    ASSERT_NE(first[1], 0);
    for (int round = 0; round < 3; ++round) {
        panel.moveToSite(&right);
        panel.setFloatingPanel();
        panel.moveToSite(&left);
        panel.setLocked(round % 2 == 0);
        EXPECT_EQ(images(panel), first) << "round " << round;
    }
    EXPECT_EQ(images(other), first);
}

// The toggle item the window's context menu shows reads as the title: an "&" taken from outside text (a page
// title) is shown, not made an access key, before and after the title changes.
TEST(DockablePanel, TheToggleItemShowsTheTitlesAmpersands) {
    DockablePanel panel(QStringLiteral("Q&A"));
    EXPECT_EQ(panel.toggleViewAction()->text(), QStringLiteral("Q&&A"));
    panel.setWindowTitle(QStringLiteral("Tom & Jerry - Zolvane"));
    EXPECT_EQ(panel.toggleViewAction()->text(), QStringLiteral("Tom && Jerry - Zolvane"));
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Tom & Jerry - Zolvane"));
}
