// targetlistrows_test.cpp - the Target List view's rows: cells, row bookkeeping, sorting and icons.
#include "batch/targetlistrows.h"

#include "batch/batchwiztargetclass.h"
#include "document/filetypes.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "program/batchwizclass.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using T = BatchWizTargetClass;

/// A view of its own with rows over it, standing in for the window's view.
class RowsView : public TargetListView {
public:
    ReportListView list;
    ImageList images{16, 16};
    // Has to be declared after list and images: it takes their addresses, and members are built in
    // this order and destroyed in reverse.
    TargetListRows rows{&list, &images};

    void updateListItem(BatchWizTargetClass& target, std::uint16_t flags) override {
        // extra can be null, and a target tied to another view is left alone, since its row number
        // would mean a different row here.
        if (target.extra && target.extra->listView == this) rows.updateListItem(target, flags);
    }
    void beginUpdate() override { rows.beginUpdate(); }
    void endUpdate() override { rows.endUpdate(); }
    std::int32_t getIconIndex(const BatchWizTargetClass& target) override { return rows.iconIndexFor(target); }
};

class TargetListRowsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        setTargetListView(&view);
    }
    void TearDown() override {
        // The rows go first, then the targets, while the view is still registered. It is
        // unregistered before the fixture's members are destroyed, so no pointer to the dead view
        // is left behind.
        view.rows.removeListItems(&list);
        list.deleteAllItems();
        setTargetListView(nullptr);
        ProgramTest::TearDown();
    }

    T* add(const char16_t* text, std::uint16_t type, std::uint16_t more = 0) {
        // Stays null when the add fails. The object belongs to the list, so a test may delete it
        // only after taking it out of there.
        T* added = nullptr;
        EXPECT_EQ(addTargetToList(nullptr, &list, text, type | more, &added), kAddAdded);
        return added;
    }
    /// The Target column from top to bottom.
    std::vector<std::u16string> column(int c) const {
        std::vector<std::u16string> out;
        for (int row = 0; row < view.list.count(); ++row) out.push_back(fromQString(view.list.itemText(row, c)));
        return out;
    }
    /// Every target's remembered row names the row that carries it.
    void expectRowsInStep() const {
        for (int row = 0; row < view.list.count(); ++row) {
            SCOPED_TRACE(row);
            T* target = view.rows.targetAt(row);
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->extra->listRow, row);
        }
    }

    RowsView view;
    BatchTargetList list;
};

TEST_F(TargetListRowsTest, RowCellsFollowTheTarget) {
    T* page = add(u"https://example.org/docs/page.htm?x=1", T::kCreateUrl);
    ASSERT_EQ(view.list.count(), 1);
    EXPECT_EQ(column(TargetListRows::kColumnTarget), std::vector<std::u16string>{u"page.htm"});
    EXPECT_EQ(column(TargetListRows::kColumnProc), std::vector<std::u16string>{u"Yes"});
    EXPECT_EQ(column(TargetListRows::kColumnResults), std::vector<std::u16string>{u""});
    EXPECT_EQ(fromQString(view.list.itemText(0, TargetListRows::kColumnFullTarget)),
              u"https://example.org/docs/page.htm?x=1");

    page->setValue(&list, static_cast<std::int32_t>(page->flags & ~T::kProcess), T::kValueFlags);
    EXPECT_EQ(fromQString(view.list.itemText(0, TargetListRows::kColumnProc)), u"No");

    // Plain writes to the fields do not reach the row, unlike setValue above, so the Results cell
    // is updated by a call. Counts are padded to two digits: 3 gives 03e and 12 gives 12w.
    page->errors = 3;
    page->warnings = 12;
    page->misspellings = 0;
    view.rows.updateListItem(*page, TargetListView::kRowResultsCell);
    EXPECT_EQ(fromQString(view.list.itemText(0, TargetListRows::kColumnResults)), u"03e,12w,00b,00m");
}

TEST_F(TargetListRowsTest, DeletedRowsComeBackOnRefreshAndRowsStayNumbered) {
    T* a = add(u"/site/a.htm", T::kCreateFile);
    T* b = add(u"/site/b.htm", T::kCreateFile);
    add(u"/site/c.htm", T::kCreateFile);
    // Takes away only the row; the target stays in the list, and listRow -1 marks it as having
    // none. The refresh below can therefore insert it again at its sorted place.
    view.rows.updateListItem(*a, TargetListView::kRowDelete);
    EXPECT_EQ(a->extra->listRow, -1);
    EXPECT_EQ(view.list.count(), 2);
    expectRowsInStep();

    view.rows.updateListItem(*a, TargetListView::kRowRefresh);
    EXPECT_EQ(view.list.count(), 3);
    EXPECT_EQ(column(TargetListRows::kColumnTarget), (std::vector<std::u16string>{u"a.htm", u"b.htm", u"c.htm"}));
    expectRowsInStep();

    // Deleting a target deletes its row; deletions inside an update leave together at its end.
    view.beginUpdate();
    // The pointer takes over the target before removeTargetAt, which takes it out of the list
    // without deleting it. The reset then deletes the target, but inside the update its row has to
    // wait, so the count stays 3 until endUpdate.
    std::unique_ptr<T> gone(list[1]);
    ASSERT_EQ(gone.get(), b);
    removeTargetAt(list, 1);
    gone.reset();
    EXPECT_EQ(view.list.count(), 3);
    view.endUpdate();
    EXPECT_EQ(column(TargetListRows::kColumnTarget), (std::vector<std::u16string>{u"a.htm", u"c.htm"}));
    expectRowsInStep();

    clearTargetList(&list, &view);
    EXPECT_EQ(view.list.count(), 0);
}

TEST_F(TargetListRowsTest, OutsideTextsStayOnOneLine) {
    std::u16string name = u"/site/";
    name.append(4096, u'n');
    name += u"\nline two\r\t";
    name.push_back(static_cast<char16_t>(0xD800));  // a lone surrogate
    name += u".htm";
    add(name.c_str(), T::kCreateFile);
    ASSERT_EQ(view.list.count(), 1);
    for (int c = 0; c < TargetListRows::kColumnCount; ++c) {
        SCOPED_TRACE(c);
        const QString text = view.list.itemText(0, c);
        EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
                     text.contains(QLatin1Char('\t')));
    }
    // Control characters are replaced one for one and not dropped, so the length stays 6 + 4096 +
    // 11 + 1 + 4 = 4118 UTF-16 units; the long run is not cut either.
    EXPECT_EQ(view.list.itemText(0, TargetListRows::kColumnFullTarget).size(), static_cast<qsizetype>(name.size()));
}

TEST_F(TargetListRowsTest, ClicksChangeTheKeyAndTheOrder) {
    add(u"/site/b.htm", T::kCreateFile)->errors = -1;
    T* done = add(u"/site/a.htm", T::kCreateFile);
    add(u"/site/docs", T::kCreateFolder);
    add(u"https://example.org/z.htm", T::kCreateUrl);
    done->errors = 1;
    done->warnings = 0;
    view.rows.updateTargetListItems(&list, TargetListRows::kRefreshAll);
    std::uint32_t& key = view.rows.sortKey();
    key = TargetListRows::kInitialSortKey;

    struct Click {
        int column;
        std::uint32_t key;
        std::vector<std::u16string> targets;  // the Target column afterwards
    };
    // Bit 0 of the key is set for ascending, and the bits above it choose the column: 16 and 17
    // are Results, 2 and 3 Target, 33 the full target. A second click on a column flips bit 0; a
    // click on another starts with that column's own direction. The cases depend on their order,
    // each starting from the key the last one left. Only a.htm has results, so it leads in both
    // directions.
    const Click clicks[] = {
        // Results: descending first, then ascending; the unprocessed rows stay last both times.
        {TargetListRows::kColumnResults, 16, {u"a.htm", u"z.htm", u"docs", u"b.htm"}},
        {TargetListRows::kColumnResults, 17, {u"a.htm", u"z.htm", u"docs", u"b.htm"}},
        // Target: ascending first, URLs, then folders, then files, each group by caption.
        {TargetListRows::kColumnTarget, 3, {u"z.htm", u"docs", u"a.htm", u"b.htm"}},
        {TargetListRows::kColumnTarget, 2, {u"b.htm", u"a.htm", u"docs", u"z.htm"}},
        {TargetListRows::kColumnFullTarget, 33, {u"z.htm", u"docs", u"a.htm", u"b.htm"}},
        {7, 33, {u"z.htm", u"docs", u"a.htm", u"b.htm"}},  // no such column: the key stays
    };
    for (const Click& click : clicks) {
        SCOPED_TRACE(click.column);
        EXPECT_EQ(view.rows.sortTargetList(click.column, TargetListRows::kSortClicked), 0);
        EXPECT_EQ(key, click.key);
        EXPECT_EQ(column(TargetListRows::kColumnTarget), click.targets);
        expectRowsInStep();
    }
    // With kSortClicked, -1 names no column and is an error; without that flag, as below, it asks
    // for a sort by the present key.
    EXPECT_EQ(view.rows.sortTargetList(-1, TargetListRows::kSortClicked), -1);

    // A key naming no column keeps the order.
    key = 0x4000;
    EXPECT_EQ(view.rows.sortTargetList(-1, 0), 0);
    EXPECT_EQ(column(TargetListRows::kColumnTarget), clicks[5].targets);
}

TEST_F(TargetListRowsTest, CollationKeysSortAsTheCallbackCompares) {
    // Enough rows of mixed case and accents that the keyed sort and the pairwise callback could disagree.
    const char16_t* stems[] = {u"Zeta", u"alpha", u"\u00e9clair", u"Eclair", u"beta", u"Beta", u"", u"_x"};
    view.beginUpdate();
    // Each of the eight stems comes 30 times, with a number that keeps the paths apart. Every
    // third row is a folder, so both types mix in the sort.
    for (int i = 0; i < 240; ++i) {
        const std::u16string path = u"/s/" + std::u16string(stems[i % 8]) + fromQString(QString::number(i));
        add(path.c_str(), (i % 3) ? T::kCreateFile : T::kCreateFolder, kAddNoResort);
    }
    view.endUpdate();
    for (const std::uint32_t key : {0x2u, 0x3u, 0x8u, 0x9u}) {
        SCOPED_TRACE(key);
        view.rows.sortKey() = key;
        view.rows.sortTargetList(-1, 0);
        for (int row = 1; row < view.list.count(); ++row) {
            EXPECT_LE(TargetListRows::compareListItemsCallback(view.list.item(row - 1), view.list.item(row), key), 0)
                << row;
        }
    }
}

TEST_F(TargetListRowsTest, IconsComeFromTheNameAlone) {
    // A URL ending in a slash gets the icon of an HTML page, the .png in the query does not count,
    // and /nowhere need not exist, since the name decides.
    T* bare = add(u"https://example.org/docs/", T::kCreateUrl);
    T* html = add(u"https://example.org/a.html?q=1.png", T::kCreateUrl);
    T* missing = add(u"/nowhere/at/all.html", T::kCreateFile);
    const std::int32_t htmlIcon = view.rows.iconIndexFor(*html);
    EXPECT_EQ(view.rows.iconIndexFor(*bare), htmlIcon);
    EXPECT_EQ(view.rows.iconIndexFor(*missing), htmlIcon);
    EXPECT_EQ(html->getStatus(T::kStatusIcon), htmlIcon);
}

}  // namespace
