// reportlistview_test.cpp - tests of the report list view: stable custom sort that keeps the selection, batched
// updates, texts by column, selection events for code, column widths, columns fitted to their texts, and a big
// refill shown in slices on an injected clock (cancelled by clear, overtaken by a selection, a sort or a new row).
#include "platform/ui/reportlistview.h"

#include "platform/ui/widgethelpers.h"

#include "tests/testsupport/guitest.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

/// Orders by the number in column 1 (ascending, or descending with key -1).
int byColumn1(const ReportListItem& a, const ReportListItem& b, std::intptr_t key) {
    const int left = a.subItems.value(0).toInt();
    const int right = b.subItems.value(0).toInt();
    return static_cast<int>(key) * (left < right ? -1 : (left > right ? 1 : 0));
}

/// A clock that stands still: a slice never runs out of time.
std::uint64_t frozenClock() noexcept { return 0; }
/// A clock one millisecond further at every look: with a budget of 1 ms a slice shows one step of rows.
std::uint64_t steppingClock() noexcept {
    static std::uint64_t now = 0;
    return ++now;
}

ReportListItem row(const char* caption, int number) {
    ReportListItem item;
    item.caption = caption;
    item.subItems << QString::number(number);
    return item;
}

}  // namespace

TEST(ReportListView, CustomSortIsStableAndKeepsTheSelectedItem) {
    ReportListView list;
    list.addColumn("Name", 100);
    list.addColumn("Line", 40);
    const struct {
        const char* caption;
        int number;
    } rows[] = {{"a", 3}, {"b", 1}, {"c", 3}, {"d", 2}, {"e", 1}};
    for (const auto& r : rows) list.addItem(row(r.caption, r.number));
    list.setSelectedIndex(2);  // "c"

    list.customSort(&byColumn1, 1);
    QStringList order;
    for (int i = 0; i < list.count(); ++i) order << list.itemText(i, 0);
    EXPECT_EQ(order.join(""), "bedac");  // equal lines keep their order
    EXPECT_EQ(list.itemText(list.selectedIndex(), 0), "c");

    list.customSort(&byColumn1, -1);
    order.clear();
    for (int i = 0; i < list.count(); ++i) order << list.itemText(i, 0);
    EXPECT_EQ(order.join(""), "acdbe");
    list.customSort(nullptr, 0);  // refused quietly
}

TEST(ReportListView, ManyRowsInOneUpdateAndTextsByColumn) {
    ReportListView list;
    list.setSliceTiming(&frozenClock, 20);  // every row shown by endUpdate itself
    list.addColumn("Message", 200);
    int resets = 0;
    QObject::connect(list.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    list.beginUpdate();
    list.beginUpdate();
    for (int i = 0; i < 30000; ++i) list.addItem(row("m", i));
    list.endUpdate();
    EXPECT_TRUE(list.isUpdating());
    list.endUpdate();
    list.endUpdate();  // unmatched: ignored
    EXPECT_EQ(list.count(), 30000);
    EXPECT_EQ(list.model()->rowCount(), 30000);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(list.pendingRows(), 0);

    list.setItemText(5, 3, "third");  // fills the sub-items up to column 3
    EXPECT_EQ(list.item(5).subItems.size(), 3);
    EXPECT_EQ(list.itemText(5, 3), "third");
    EXPECT_EQ(list.itemText(5, 9), "");
    EXPECT_EQ(list.itemText(30000, 0), "");
    list.deleteItem(0);
    list.deleteItem(-1);
    EXPECT_EQ(list.count(), 29999);
}

TEST(ReportListView, SelectionByCodeIsReportedAndDataAndTagAreKept) {
    ReportListView list;
    list.addColumn("Name", 100);
    int value = 0;
    ReportListItem item = row("x", 1);
    item.data = &value;
    list.addItem(item);
    list.addItem(row("y", 2));
    std::vector<int> selected;
    QObject::connect(&list, &ReportListView::selectedIndexChanged, [&](int row) { selected.push_back(row); });
    list.setSelectedIndex(1);
    list.setSelectedIndex(-1);
    EXPECT_EQ(selected, (std::vector<int>{1, -1}));
    EXPECT_EQ(list.selectedIndex(), -1);
    EXPECT_EQ(list.item(0).data, &value);
    list.setTag(42);
    EXPECT_EQ(list.tag(), 42);
}

TEST(ReportListView, ColumnWidthsAreScaledFrom96Dpi) {
    ReportListView list;
    list.addColumn("A", 42);
    list.addColumn("B", 10);
    EXPECT_EQ(list.columnWidth(0), scaleForDpi(42));
    list.setColumnWidthAt96(1, 80);
    EXPECT_EQ(list.columnWidth(1), scaleForDpi(80));
    list.setColumnWidthAt96(7, 80);  // no such column
    EXPECT_EQ(list.columnCount(), 2);
}

TEST(ReportListView, AFittedColumnNeverCutsItsTextsAndKeepsItsOwnWidthAsTheLeast) {
    ReportListView list;
    list.addColumn("Type", 100);
    list.addColumn("Line", 40);
    list.fitColumnToContents(1);
    list.fitColumnToContents(9);  // no such column
    const int own = list.columnWidth(1);
    const auto needs = [&list](int row) { return list.sizeHintForIndex(list.model()->index(row, 1)).width(); };

    // Rows added one by one and texts changed in place widen it at once.
    list.addItem(row("Error", 7));
    EXPECT_EQ(list.columnWidth(1), own);
    list.addItem(row("Warning", 1234567));
    EXPECT_GE(list.columnWidth(1), needs(1));
    EXPECT_GT(list.columnWidth(1), own);
    list.setItemText(0, 1, QStringLiteral("123456789012"));
    EXPECT_GE(list.columnWidth(1), needs(0));

    // A rebuild fits it again: down to its own width when every text is short.
    list.beginUpdate();
    list.clear();
    list.addItem(row("Error", 3));
    EXPECT_GT(list.columnWidth(1), own);  // nothing changes inside the update
    list.endUpdate();
    EXPECT_EQ(list.columnWidth(1), own);
}

TEST(ReportListView, RowsWithTextsOnDemandTakeThemFromTheSourceWhenShown) {
    ReportListView list;
    list.addColumn("Type", 60);
    list.addColumn("Line", 40);
    int numbers[] = {7, 12};
    for (int& n : numbers) {
        ReportListItem item;
        item.textsOnDemand = true;
        item.data = &n;
        list.addItem(std::move(item));
    }
    list.addItem(row("kept", 3));  // a row with its own texts ignores the source
    EXPECT_EQ(list.itemText(0, 1), "");  // no source yet: nothing to show

    int asked = 0;
    list.setTextSource([&asked](const ReportListItem& item, int column) {
        ++asked;
        const int n = *static_cast<const int*>(item.data);
        return column == 0 ? QStringLiteral("type %1").arg(n) : QString::number(n * 10);
    });
    EXPECT_EQ(list.itemText(1, 0), "type 12");
    EXPECT_EQ(list.model()->data(list.model()->index(0, 1), Qt::DisplayRole).toString(), "70");
    EXPECT_EQ(list.itemText(2, 0), "kept");
    EXPECT_EQ(list.itemText(2, 1), "3");
    EXPECT_EQ(asked, 2);
    // The rows keep no texts of their own.
    EXPECT_TRUE(list.item(0).caption.isNull());
    EXPECT_TRUE(list.item(0).subItems.isEmpty());
}

namespace {

/// A list of 2,000 rows refilled with a budget of one step of rows a slice; the last row has the longest line.
struct SlicedList {
    ReportListView list;
    SlicedList() {
        list.setSliceTiming(&steppingClock, 1);
        list.addColumn("Type", 60);
        list.addColumn("Line", 20);
        list.fitColumnToContents(1);
        refill("m", 2000);
    }
    void refill(const char* caption, int rows) {
        list.beginUpdate();
        list.clear();
        for (int i = 0; i < rows; ++i) list.addItem(row(caption, i == rows - 1 ? 123456789 : i));
        list.endUpdate();
    }
    int shown() const { return list.model()->rowCount(); }
};

}  // namespace

TEST(ReportListView, ABigRefillIsShownInSlicesWhileEveryItemIsThere) {
    SlicedList sliced;
    ReportListView& list = sliced.list;
    EXPECT_EQ(list.count(), 2000);
    EXPECT_GT(sliced.shown(), 0);
    EXPECT_LT(sliced.shown(), 2000);
    EXPECT_EQ(list.pendingRows(), 2000 - sliced.shown());
    EXPECT_EQ(list.itemText(1999, 1), "123456789");  // items not shown yet are there for code
    const int firstSlice = sliced.shown();
    list.showPendingSlice();
    EXPECT_EQ(sliced.shown(), 2 * firstSlice);

    ASSERT_TRUE(waitUntil([&list] { return list.pendingRows() == 0; }));
    EXPECT_EQ(sliced.shown(), 2000);
    EXPECT_GE(list.columnWidth(1), list.sizeHintForIndex(list.model()->index(1999, 1)).width());
    list.showPendingSlice();  // nothing pending: nothing happens
    EXPECT_EQ(sliced.shown(), 2000);
}

TEST(ReportListView, TheFirstSliceTakesAShareOfTheBudgetAndTheRestTheWhole) {
    ReportListView list;
    list.setSliceTiming(&steppingClock, ReportListView::kFirstSliceShare);  // one step of rows for the first
    list.addColumn("Type", 60);
    list.beginUpdate();
    for (int i = 0; i < 20000; ++i) list.addItem(row("m", i));
    list.endUpdate();
    const int first = list.model()->rowCount();
    ASSERT_GT(first, 0);
    list.showPendingSlice();
    EXPECT_EQ(list.model()->rowCount(), first + static_cast<int>(ReportListView::kFirstSliceShare) * first);
}

TEST(ReportListView, ItemsAddedAtOnceComeAsIfAddedOneByOne) {
    ReportListView list;
    list.setSliceTiming(&frozenClock, 20);
    list.addColumn("Name", 100);
    list.addColumn("Line", 40);
    list.fitColumnToContents(1);
    list.addItem(row("a", 1));
    list.addItems({row("b", 2), row("c", 123456789)});  // shown at once, the fitted column widened
    list.addItems({});
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.model()->rowCount(), 3);
    EXPECT_EQ(list.itemText(1, 0), "b");
    EXPECT_GE(list.columnWidth(1), list.sizeHintForIndex(list.model()->index(2, 1)).width());

    list.beginUpdate();
    list.clear();
    list.addItems({row("d", 4), row("e", 5)});  // into an empty list during an update: shown at its end
    EXPECT_EQ(list.count(), 2);
    list.endUpdate();
    EXPECT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(list.itemText(1, 0), "e");
}

TEST(ReportListView, ClearOrANewRefillDuringTheSlicesDropsTheRowsStillToCome) {
    SlicedList sliced;
    ReportListView& list = sliced.list;
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.pendingRows(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(sliced.shown(), 0);

    sliced.refill("a", 2000);
    sliced.refill("b", 700);  // overtakes the first refill before it is shown
    ASSERT_TRUE(waitUntil([&list] { return list.pendingRows() == 0; }));
    EXPECT_EQ(sliced.shown(), 700);
    for (int i = 0; i < list.count(); i += 50) ASSERT_EQ(list.itemText(i, 0), "b") << i;
}

TEST(ReportListView, SelectingSortingOrAddingDuringTheSlicesKeepsTheListWhole) {
    SlicedList sliced;
    ReportListView& list = sliced.list;
    ASSERT_LT(sliced.shown(), 1500);
    list.setSelectedIndex(1500);  // a row beyond those shown is shown with the rows before it
    EXPECT_EQ(list.selectedIndex(), 1500);
    EXPECT_GE(sliced.shown(), 1501);
    ASSERT_GT(list.pendingRows(), 0);

    const int added = list.addItem(row("late", 5));  // comes after the rows still to be shown
    EXPECT_EQ(added, 2000);
    EXPECT_EQ(list.itemText(2000, 0), "late");

    list.customSort(&byColumn1, -1);  // shows everything, then sorts; the selected item stays selected
    EXPECT_EQ(list.pendingRows(), 0);
    EXPECT_EQ(sliced.shown(), 2001);
    EXPECT_EQ(list.itemText(0, 1), "123456789");
    EXPECT_EQ(list.itemText(list.selectedIndex(), 1), "1500");

    sliced.refill("m", 2000);
    list.deleteItem(1999);  // not shown yet: goes quietly
    list.deleteItem(0);     // shown: the view hears of it
    EXPECT_EQ(list.count(), 1998);
    ASSERT_TRUE(waitUntil([&list] { return list.pendingRows() == 0; }));
    EXPECT_EQ(sliced.shown(), 1998);
}

namespace {

/// An item source of count rows numbered from 0, the steps it was asked for counted.
struct CountingSource {
    int count;
    int next = 0;
    int steps = 0;
    int done = 0;
    void start(ReportListView& list, std::optional<std::uint64_t> workSince = std::nullopt) {
        list.fillInSlices(
            [this, &list](int most) {
                ++steps;
                for (int end = next + std::min(most, count - next); next < end; ++next) list.addItem(row("f", next));
                return next < count;
            },
            [this] { ++done; }, workSince);
    }
};

}  // namespace

TEST(ReportListView, AFillMakesItsItemsInSlicesAndEndsOnce) {
    ReportListView list;
    list.setSliceTiming(&steppingClock, 1);  // one step of items, or of rows, a slice
    list.addColumn("Type", 60);
    list.addColumn("Line", 20);
    CountingSource source{1500};
    source.start(list);
    EXPECT_TRUE(list.isFilling());
    EXPECT_LT(list.count(), 1500);  // the first step at once, the rest from the loop
    EXPECT_GT(list.count(), 0);
    EXPECT_EQ(source.done, 0);
    ASSERT_TRUE(waitUntil([&] { return !list.isFilling() && list.pendingRows() == 0; }));
    EXPECT_EQ(source.done, 1);
    EXPECT_GT(source.steps, 2);
    ASSERT_EQ(list.count(), 1500);
    EXPECT_EQ(list.model()->rowCount(), 1500);
    for (int i = 0; i < 1500; i += 97) ASSERT_EQ(list.itemText(i, 1), QString::number(i)) << i;
    list.showPendingSlice();  // nothing left: done does not run again
    EXPECT_EQ(source.done, 1);

    // Inside an update the fill waits for its end; an empty source is refused.
    list.clear();
    CountingSource held{10};
    list.beginUpdate();
    held.start(list);
    EXPECT_EQ(list.count(), 0);
    list.endUpdate();
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(held.done, 1);
    list.fillInSlices({});
    EXPECT_FALSE(list.isFilling());
}

TEST(ReportListView, TheCallersWorkBeforeAFillCountsAgainstItsFirstSlice) {
    // On the stepping clock every look is a millisecond later: the caller's work is a number of looks.
    constexpr std::uint64_t kBudget = 8;
    struct Case {
        std::optional<std::uint64_t> spentMs;  // none: no work counted
        bool firstAtOnce;
    };
    const Case cases[] = {{std::nullopt, true}, {kBudget / 2, true}, {kBudget, false}, {3 * kBudget, false}};
    int whole = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spentMs.value_or(0));
        ReportListView list;
        list.setSliceTiming(&steppingClock, kBudget);
        list.addColumn("Type", 60);
        list.addColumn("Line", 20);
        CountingSource source{20000};
        std::optional<std::uint64_t> since;
        if (c.spentMs) {
            since = list.sliceTicks();
            for (std::uint64_t look = 1; look < *c.spentMs; ++look) list.sliceTicks();
        }
        source.start(list, since);
        if (!c.spentMs) whole = list.count();
        if (c.firstAtOnce) {
            EXPECT_GT(list.count(), 0);
            if (c.spentMs) {
                EXPECT_LT(list.count(), whole);  // what was left of the budget
            }
        } else {
            EXPECT_EQ(list.count(), 0);  // the first slice waits for the next turn
            EXPECT_TRUE(list.isFilling());
        }
        ASSERT_TRUE(waitUntil([&] { return !list.isFilling() && list.pendingRows() == 0; }));
        EXPECT_EQ(list.count(), 20000);
        EXPECT_EQ(source.done, 1);
    }
}

TEST(ReportListView, ClearOrANewFillOvertakingAFillDropsItsRest) {
    ReportListView list;
    list.setSliceTiming(&steppingClock, 1);
    list.addColumn("Type", 60);
    list.addColumn("Line", 20);
    CountingSource first{2000};
    first.start(list);
    list.clear();
    EXPECT_FALSE(list.isFilling());
    QCoreApplication::processEvents();
    EXPECT_EQ(list.count(), 0);

    CountingSource second{2000}, third{700};
    second.start(list);
    list.clear();
    third.start(list);  // overtakes the second before its items are made
    ASSERT_TRUE(waitUntil([&] { return !list.isFilling() && list.pendingRows() == 0; }));
    EXPECT_EQ(list.count(), 700);
    EXPECT_EQ(first.done + second.done, 0);
    EXPECT_EQ(third.done, 1);
}

TEST(ReportListView, SortingOrSelectingDuringAFillMakesTheItemsItNeeds) {
    ReportListView list;
    list.setSliceTiming(&steppingClock, 1);
    list.addColumn("Type", 60);
    list.addColumn("Line", 20);
    CountingSource source{2000};
    source.start(list);
    ASSERT_LT(list.count(), 1500);
    list.setSelectedIndex(1500);  // made with the items before it
    EXPECT_EQ(list.selectedIndex(), 1500);
    EXPECT_EQ(list.itemText(1500, 1), "1500");
    EXPECT_TRUE(list.isFilling());

    list.customSort(&byColumn1, -1);  // every item first, then the order
    EXPECT_FALSE(list.isFilling());
    EXPECT_EQ(source.done, 1);
    ASSERT_EQ(list.count(), 2000);
    EXPECT_EQ(list.pendingRows(), 0);
    EXPECT_EQ(list.itemText(0, 1), "1999");
    EXPECT_EQ(list.itemText(list.selectedIndex(), 1), "1500");
    list.customSort(&byColumn1, -1);  // already in order: nothing moves
    EXPECT_EQ(list.itemText(0, 1), "1999");
    EXPECT_EQ(list.itemText(list.selectedIndex(), 1), "1500");
}

TEST(ReportListView, ASourceThatThrowsEndsItsFill) {
    ReportListView list;
    list.addColumn("Type", 60);
    int done = 0;
    EXPECT_THROW(list.fillInSlices([](int) -> bool { throw std::runtime_error("broken record"); }, [&] { ++done; }),
                 std::runtime_error);
    EXPECT_FALSE(list.isFilling());
    list.showPendingSlice();
    EXPECT_EQ(done, 0);
}
