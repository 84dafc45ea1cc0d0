// dockpanels_test.cpp - tests of dock sites and dockable panels: moving between hosts in code, floating, and the
// site reported on each move.
#include "platform/ui/dockpanels.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"

#include "tests/testsupport/guitest.h"

#include <QLabel>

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
