// tabstrip_test.cpp - tests of the tab strip, tab control and page control: one change event per real change for
// code and user alike, refusal, per-tab data following moved tabs, and a tab row held while tabs go.
#include "platform/ui/imagelist.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"

#include "tests/testsupport/guitest.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A left click at pos, delivered as the window system would.
void click(QWidget& widget, const QPoint& pos) {
    const QPointF local(pos);
    const QPointF global(widget.mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

/// A strip whose change events are recorded and whose refusals a test switches on.
struct RecordedStrip {
    TabStrip strip;
    std::vector<int> changes;
    std::vector<int> asked;
    bool refuse = false;
    RecordedStrip() {
        strip.setChangingHandler([this](int index) {
            asked.push_back(index);
            return !refuse;
        });
        strip.setChangeHandler([this](int index) { changes.push_back(index); });
    }
};

}  // namespace

TEST(TabStrip, EveryRealChangeFiresOnceForCodeAndStructure) {
    RecordedStrip r;
    r.strip.insertTabItem(-1, "a", 10);
    EXPECT_EQ(r.changes, (std::vector<int>{0}));  // the first insertion
    r.strip.insertTabItem(-1, "b", 11);
    r.strip.insertTabItem(-1, "c", 12);
    EXPECT_EQ(r.changes.size(), 1u);

    EXPECT_TRUE(r.strip.selectTab(2));
    EXPECT_TRUE(r.strip.selectTab(2));  // already current: no event
    EXPECT_EQ(r.changes, (std::vector<int>{0, 2}));

    r.strip.insertTabItem(0, "first", 9);  // shifts the current tab to 3
    EXPECT_EQ(r.strip.currentIndex(), 3);
    r.strip.removeTab(0);  // and back to 2
    r.strip.removeTab(2);  // the current tab goes: another becomes current, which cannot be refused
    r.refuse = true;
    r.strip.removeTab(0);
    EXPECT_EQ(r.changes, (std::vector<int>{0, 2, 3, 2, 1, 0}));
    EXPECT_EQ(r.strip.count(), 1);
    EXPECT_EQ(r.strip.tabTag(0), 11);
    r.strip.removeTab(0);
    EXPECT_EQ(r.changes.back(), -1);
}

TEST(TabStrip, ARefusedChangeKeepsTheOldTabForCodeAndClicks) {
    RecordedStrip r;
    r.strip.resize(300, 30);
    for (const char* caption : {"one", "two", "three"}) r.strip.insertTabItem(-1, caption);
    r.strip.show();
    r.refuse = true;
    EXPECT_FALSE(r.strip.selectTab(1));
    click(r.strip, r.strip.tabRect(2).center());
    EXPECT_EQ(r.strip.currentIndex(), 0);
    EXPECT_EQ(r.asked, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.changes, (std::vector<int>{0}));

    r.refuse = false;
    click(r.strip, r.strip.tabRect(2).center());
    EXPECT_EQ(r.strip.currentIndex(), 2);
    EXPECT_EQ(r.changes, (std::vector<int>{0, 2}));
    EXPECT_FALSE(r.strip.selectTab(3));  // outside: refused quietly
}

TEST(TabStrip, TabDataFollowsAMovedTab) {
    TabStrip strip;
    strip.insertTabItem(-1, "a", 1);
    strip.insertTabItem(-1, "b", 2);
    strip.setTabBackground(0, Qt::red);
    strip.setTabHint(0, "hint of a");
    strip.setTabImage(0, 4);
    strip.moveTab(0, 1);
    EXPECT_EQ(strip.tabTag(1), 1);
    EXPECT_EQ(strip.tabBackground(1), QColor(Qt::red));
    EXPECT_FALSE(strip.tabBackground(0).isValid());
    EXPECT_EQ(strip.tabHint(1), "hint of a");
    EXPECT_EQ(strip.tabImage(1), 4);
    EXPECT_EQ(strip.findTabWithTag(2), 0);
    EXPECT_EQ(strip.findTabWithTag(7), -1);
    EXPECT_EQ(strip.tabTag(5), 0);
}

// The moves a window system merges while the press is handled arrive as one far move: the dragged tab still passes
// every tab on the way, also when the move ends in the empty part of the strip or before its first tab.
TEST(TabStrip, ADragWhoseMovesArriveMergedMovesTheTabAcrossEveryTabItPassed) {
    struct DragCase {
        int from;
        bool toEnd;  ///< right, past the last tab; else left, before the first
        std::vector<std::intptr_t> order;
    };
    const DragCase cases[] = {{0, true, {2, 3, 4, 1}}, {3, false, {4, 1, 2, 3}}, {1, true, {1, 3, 4, 2}}};
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.from);
        TabStrip strip;
        strip.setMovable(true);
        strip.setExpanding(false);
        strip.setShape(QTabBar::RoundedSouth);
        for (std::intptr_t tag = 1; tag <= 4; ++tag) strip.insertTabItem(-1, QStringLiteral("page%1.htm").arg(tag), tag);
        strip.resize(900, strip.sizeHint().height());
        strip.show();
        waitForEvents(20);
        ASSERT_LT(strip.tabRect(3).right(), 700);  // room past the tabs
        const QPoint press = strip.tabRect(c.from).center();
        const QPoint end = c.toEnd ? QPoint(850, press.y()) : QPoint(-40, press.y());
        const auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), QPointF(strip.mapToGlobal(at)), button, held, Qt::NoModifier);
            QApplication::sendEvent(&strip, &event);
        };
        send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);  // the only move of the drag
        send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        ASSERT_TRUE(waitUntil([&] { return strip.tabTag(0) == c.order[0] && strip.tabTag(3) == c.order[3]; }));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(strip.tabTag(i), c.order[static_cast<std::size_t>(i)]) << i;
        // The dragged tab is the current one at its new place.
        EXPECT_EQ(strip.tabTag(strip.currentIndex()), c.from + 1);
    }
}

// Setting what a tab already shows changes nothing; every other change still shows.
TEST(TabStrip, ImagesAndBackgroundsComeAndGo) {
    ImageList images(16, 16);
    const int red = images.addColor(Qt::red);
    TabStrip strip;
    strip.setImages(&images);
    strip.insertTabItem(-1, "a", 1);
    const struct { int image; QColor background; bool icon; } steps[] = {
        {-1, QColor(), false}, {red, Qt::blue, true}, {red, Qt::blue, true}, {7, Qt::blue, false},
        {-1, QColor(), false}, {red, Qt::green, true},
    };
    for (const auto& step : steps) {
        strip.setTabImage(0, step.image);
        strip.setTabBackground(0, step.background);
        EXPECT_EQ(strip.tabImage(0), step.image);
        EXPECT_EQ(!strip.tabIcon(0).isNull(), step.icon) << step.image;
        EXPECT_EQ(strip.tabBackground(0), step.background);
    }
    strip.setImages(nullptr);   // the list's icons go with it
    EXPECT_TRUE(strip.tabIcon(0).isNull());
    EXPECT_EQ(strip.tabImage(0), red);
}

TEST(PageControl, ShowsThePageBeforeTheHandlerAndKeepsItOnRefusal) {
    PageControl pages;
    auto* first = new QLabel("first");
    auto* second = new QLabel("second");
    QWidget* shownAtChange = nullptr;
    bool refuse = false;
    pages.tabs()->setChangeHandler([&](int) { shownAtChange = pages.activePage(); });
    pages.tabs()->setChangingHandler([&](int) { return !refuse; });
    pages.addPage(first, "First");
    pages.addPage(second, "Second");
    EXPECT_EQ(shownAtChange, first);
    EXPECT_TRUE(pages.setActivePage(second));
    EXPECT_EQ(shownAtChange, second);
    refuse = true;
    EXPECT_FALSE(pages.setActivePage(first));
    EXPECT_EQ(pages.activePage(), second);
    EXPECT_FALSE(pages.setActivePage(nullptr));
    pages.setPageVisible(first, false);
    EXPECT_FALSE(pages.isPageVisible(first));
    EXPECT_TRUE(pages.isPageVisible(second));
}

TEST(TabControl, TheClientWidgetStaysWhenTheTabsMoveToTheBottom) {
    TabControl control;
    auto* panel = new QWidget;
    control.setClientWidget(panel);
    control.setTabsAtBottom(true);
    EXPECT_EQ(control.clientWidget(), panel);
    EXPECT_EQ(panel->parentWidget(), control.clientArea());
    EXPECT_EQ(control.tabs()->shape(), QTabBar::RoundedSouth);
}

TEST(TabStrip, TheFirstInsertionsChangeEventSeesTheNewTabsTag) {
    TabStrip strip;
    std::vector<std::intptr_t> tags;
    strip.setChangeHandler([&](int index) { tags.push_back(strip.tabTag(index)); });
    strip.insertTabItem(-1, "a", 10);
    strip.insertTabItem(0, "b", 11);  // shifts the current tab: its event sees both tags in place
    EXPECT_EQ(tags, (std::vector<std::intptr_t>{10, 10}));
}

TEST(TabControl, AHeldRowLaysItsTabsOutOnceReleasedAndAHiddenOneStaysHidden) {
    // The same removals with and without the hold end in the same layout.
    TabControl held, plain;
    for (TabControl* control : {&held, &plain}) {
        for (const char* caption : {"first", "second", "third"}) control->tabs()->insertTabItem(-1, caption);
        control->resize(400, 200);
        control->show();
    }
    TabStrip& tabs = *held.tabs();
    held.holdTabLayout(true);
    EXPECT_FALSE(tabs.isVisible());
    EXPECT_FALSE(tabs.isHidden());  // out of view with its row, not hidden itself
    for (TabControl* control : {&held, &plain}) {
        control->tabs()->removeTab(2);
        control->tabs()->removeTab(1);
    }
    held.holdTabLayout(false);
    EXPECT_TRUE(tabs.isVisible());
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.tabRect(0), plain.tabs()->tabRect(0));
    // A control out of view is left as it is: its release shows nothing.
    held.hide();
    held.holdTabLayout(true);
    held.holdTabLayout(false);
    EXPECT_FALSE(held.isVisible());
    held.show();
    EXPECT_TRUE(tabs.isVisible());
}

TEST(TabControl, InsertionsUntilIdleLayTheRowOutOnceAsIfNeverHeld) {
    // The same insertions and a caption made longer, with and without the hold, end in the same layout: the tabs
    // a layout out of view took with their old sizes are laid out again from their true sizes on the release.
    TabControl held, plain;
    for (TabControl* control : {&held, &plain}) {
        for (const char* caption : {"first", "second"}) control->tabs()->insertTabItem(-1, caption);
        control->resize(600, 200);
        control->show();
    }
    TabStrip& tabs = *held.tabs();
    held.holdTabLayoutUntilIdle();
    EXPECT_FALSE(tabs.isVisible());
    for (TabControl* control : {&held, &plain}) {
        control->tabs()->setTabText(0, "a first tab with a much longer caption");
        for (const char* caption : {"third", "fourth"}) control->tabs()->insertTabItem(-1, caption);
        control->tabs()->selectTab(3);
    }
    ASSERT_TRUE(waitUntil([&] { return tabs.isVisible(); }));
    ASSERT_EQ(tabs.count(), 4);
    for (int i = 0; i < tabs.count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs.tabRect(i), plain.tabs()->tabRect(i));
    }
    EXPECT_EQ(tabs.currentIndex(), 3);
}

TEST(TabControl, AnIdleHoldGivesWayToTheFocusAndToAnExplicitHold) {
    TabControl control;
    control.tabs()->insertTabItem(-1, "first");
    control.resize(400, 200);
    ASSERT_TRUE(showActive(control));
    TabStrip& tabs = *control.tabs();
    // The focus in the row stays where it is: no hold.
    tabs.setFocusPolicy(Qt::StrongFocus);
    tabs.setFocus();
    ASSERT_TRUE(tabs.hasFocus());
    control.holdTabLayoutUntilIdle();
    EXPECT_TRUE(tabs.isVisible());
    EXPECT_TRUE(tabs.hasFocus());
    // An explicit hold during an idle one is ended only by its own release, not by the event loop.
    tabs.clearFocus();
    control.holdTabLayoutUntilIdle();
    control.holdTabLayout(true);
    waitForEvents(5);
    EXPECT_FALSE(tabs.isVisible());
    control.holdTabLayout(false);
    EXPECT_TRUE(tabs.isVisible());
}
