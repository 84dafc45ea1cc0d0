// controlhelpers_test.cpp - tests of the control and window helpers: their refusals while the program is not
// running normally, window states, help owners, template listing and stored list-view columns.
#include "editor/controlhelpers.h"

#include "batch/tbatchwizardform.h"
#include "document/fileinfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

/// A registry, a private temporary folder and the program object (no main window, no engine).
class ControlHelpersTest : public ProgramTest {
protected:
    // The run flags are cleared after start(), so each test begins in the state in which the
    // helpers act. A test that wants a refusal sets a flag or "closing" itself.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        state().runFlags.store(0);
    }
};

/// A five-column report list.
std::unique_ptr<ReportListView> fiveColumns() {
    // Five columns matter here: restoreShellListColumns leaves a list of three alone, as a test
    // below shows. The width of 50 is scaled for the screen, so compare it with scaleForDpi(50).
    auto list = std::make_unique<ReportListView>();
    for (const char* caption : {"A", "B", "C", "D", "E"}) list->addColumn(caption, 50);
    return list;
}

// Packs numbers into the same text form that saveListViewColumns writes, so that a test can
// restore values that no real list would have saved.
StrStoreExW intList(std::initializer_list<int> values) {
    IntStoreW list(static_cast<int>(values.size()), 0);
    std::uint32_t i = 0;
    for (int value : values) list[i++] = value;
    StrStoreExW text;
    text.setIntList(list);
    return text;
}

}  // namespace

TEST_F(ControlHelpersTest, ActiveControlOnlyWhileRunningNormally) {
    QWidget form;
    auto* first = new QLineEdit(&form);  // takes the focus when the window shows
    auto* edit = new QLineEdit(&form);
    edit->move(0, 40);
    ASSERT_TRUE(showActive(form));
    first->setFocus();
    // Focus arrives through the event loop. Without this wait, the check that "edit" has no focus
    // after a refusal could pass just because nothing had been delivered yet.
    ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
    EXPECT_EQ(setActiveControlSafe(nullptr, edit), 0);
    EXPECT_EQ(setActiveControlSafe(&form, nullptr), 0);
    // One reason for refusal is tried at a time: a run flag, then a disabled control, and at the
    // end "closing". Each is undone before the next step, so a 0 can come only from the condition
    // under test.
    prg->runtimeState->runFlags.store(volatileclass::kRunBuildingMainWindow);
    EXPECT_EQ(setActiveControlSafe(&form, edit), 0);
    EXPECT_FALSE(edit->hasFocus());
    prg->runtimeState->runFlags.store(0);
    edit->setEnabled(false);
    EXPECT_EQ(setActiveControlSafe(&form, edit), 0);
    edit->setEnabled(true);
    EXPECT_EQ(setActiveControlSafe(&form, edit), 1);
    EXPECT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    prg->runtimeState->closing = 1;
    EXPECT_EQ(setActiveControlSafe(&form, edit), 0);
}

TEST_F(ControlHelpersTest, WindowStatesAndTheirRefusals) {
    QWidget form;
    form.resize(300, 200);
    form.show();
    // A missing window gives -1 here but 0 at the end of the test. The check for "closing" must
    // therefore come before the one for null.
    EXPECT_EQ(setFormWindowState(nullptr, 2), -1);
    EXPECT_EQ(setFormWindowState(&form, 0), 0);  // a normal window stays as it is
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    EXPECT_EQ(setFormWindowState(&form, 2), 0);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(setFormWindowState(&form, 2), 0);  // sent again whatever the state
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(setFormWindowState(&form, 0), 0);
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    prg->runtimeState->closing = 1;
    EXPECT_EQ(setFormWindowState(&form, 2), 0);
    EXPECT_EQ(form.windowState(), Qt::WindowNoState);
    EXPECT_EQ(setFormWindowState(nullptr, 2), 0);  // while closing even a missing window is not reported
}

TEST(ControlHelpers, StayOnTopKeepsAVisibleWindowShown) {
    QWidget window;
    window.show();
    // Qt hides a visible widget when its window flags change, so the helper has to show it again.
    // The visibility check would fail without that.
    EXPECT_TRUE(setWindowStayOnTop(&window, true, false));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(setWindowStayOnTop(&window, false, false));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(setWindowStayOnTop(nullptr, true, true));
}

TEST(ControlHelpers, HelpOwnerIsTheBatchWindowOnlyForItsAboutItem) {
    // Has to run before the main window below is created, since afterwards the same call returns
    // that window.
    EXPECT_EQ(getHelpOwnerWindow(nullptr, 1), nullptr);  // no main window
    TZOLQEForm main;
    TBatchWizardForm wizard;
    QAction about(&wizard);
    about.setObjectName("HelpAbout");
    // Has the same parent as "about" but no object name, so it gets the main window. Being an
    // action of the batch window is not enough.
    QAction other(&wizard);
    EXPECT_EQ(getHelpOwnerWindow(&about, 0), nullptr);
    EXPECT_EQ(getHelpOwnerWindow(&about, 1), &wizard);
    EXPECT_EQ(getHelpOwnerWindow(&other, 1), &main);
    EXPECT_EQ(getHelpOwnerWindow(nullptr, 1), &main);
    enableMainWindows(false);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(wizard.isEnabled());
    enableMainWindows(true);
    EXPECT_TRUE(main.isEnabled());
}

TEST(ControlHelpers, TemplateListHoldsTextFilesInCaseInsensitiveOrder) {
    TempFolder folder;
    const std::filesystem::path base = folder.path();
    for (const char* name : {"b.txt", "A.TXT", "c.html", "a2.Txt"}) std::ofstream(base / name) << "x";
    // A folder whose name matches the extension, which must not be listed. Together with c.html it
    // leaves three of the six entries, taken whatever the case of ".txt" and stored without it.
    std::filesystem::create_directory(base / "x.txt");
    PointerArrayManagerT<StrStoreExW> list;
    listTextFiles(list, utf8ToUtf16((base / "*").string()).c_str());
    ASSERT_EQ(list.inarray, 3u);
    EXPECT_EQ(list[0]->toU16String(), u"A");
    EXPECT_EQ(list[1]->toU16String(), u"a2");
    EXPECT_EQ(list[2]->toU16String(), u"b");
    // Neither a null pattern nor one that matches nothing clears the list: the three names stay.
    listTextFiles(list, nullptr);
    listTextFiles(list, utf8ToUtf16((base / "none*").string()).c_str());
    EXPECT_EQ(list.inarray, 3u);
}

TEST(ControlHelpers, ListColumnsAreStoredAndRestoredWithinTheirLimits) {
    auto list = fiveColumns();
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(2, Qt::DescendingOrder);
    list->setColumnWidth(0, 77);
    StrStoreExW saved;
    saveListViewColumns(list.get(), saved);
    IntStoreW values;
    // Eight values are three leading ones and five widths, so column 0 has its width at index 3.
    // The first value is the sort column counted from 1, negative when descending: column 2
    // descending gives -3. Counting from 1 lets column 0 carry a sign too.
    ASSERT_EQ(saved.getIntList(values), 8);
    EXPECT_EQ(values[0], -3);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[3], 77);

    auto restored = fiveColumns();
    restoreShellListColumns(restored.get(), saved);
    EXPECT_EQ(restored->columnWidth(0), 77);
    EXPECT_EQ(restored->header()->sortIndicatorSection(), 2);
    EXPECT_EQ(restored->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Widths of exactly 5 or 1024 pixels and a sort column outside -5 .. 5 are ignored.
    auto edges = fiveColumns();
    // Columns 1 and 2 were created with the same width, so this one value serves for both checks.
    const int before = edges->columnWidth(1);
    // The sort value 6 is out of range, so no indicator appears. Of the four widths, 300 and 1023
    // are taken, while those exactly at the scaled limits leave columns 1 and 2 as they were.
    restoreShellListColumns(edges.get(), intList({6, -1, -1, 300, scaleForDpi(5), scaleForDpi(1024), 1023}));
    EXPECT_EQ(edges->columnWidth(0), 300);
    EXPECT_EQ(edges->columnWidth(1), before);
    EXPECT_EQ(edges->columnWidth(2), before);
    EXPECT_EQ(edges->columnWidth(3), 1023);
    EXPECT_FALSE(edges->header()->isSortIndicatorShown());

    // Four values, or a list of three columns, change nothing.
    restoreShellListColumns(edges.get(), intList({1, -1, -1, 400}));
    EXPECT_EQ(edges->columnWidth(0), 300);
    ReportListView three;
    for (const char* caption : {"A", "B", "C"}) three.addColumn(caption, 50);
    restoreShellListColumns(&three, intList({1, -1, -1, 400, 400, 400}));
    EXPECT_EQ(three.columnWidth(0), scaleForDpi(50));
    restoreShellListColumns(nullptr, saved);
}

TEST(ControlHelpers, SmallSetUpsRefuseNullAndReadTheSecondColumn) {
    EXPECT_EQ(setupPageControl(nullptr, kPagesResults), -1);
    EXPECT_EQ(setupDocumentTabs(nullptr, kTabsConstruct), -1);
    EXPECT_EQ(setupResultsTreeView(nullptr, kTreeGrouped, 16), -1);
    // Unlike the grouped tree above, a null view is no error for this kind.
    EXPECT_EQ(setupResultsTreeView(nullptr, kTreeAllResults, 16), 0);  // no main window: nothing to do
    ReportListItem item;
    item.caption = "Error";
    item.subItems << "12" << "text";
    StrStoreW text(u"before");
    // Index 1 reads subItems[0], because the caption counts as column 0. Index 0 and a null item
    // write nothing, so the caller's text keeps its old value.
    getListItemSubItem(text, &item, 0);
    EXPECT_EQ(text.toU16String(), u"before");
    getListItemSubItem(text, &item, 1);
    EXPECT_EQ(text.toU16String(), u"12");
    getListItemSubItem(text, nullptr, 1);
    EXPECT_EQ(text.toU16String(), u"12");
}

TEST(ControlHelpers, DocumentTabsListTheirTabsSortedInTheMenuButtonAndMoveByDragging) {
    TabControl control;
    TabStrip& tabs = *control.tabs();
    // These tabs are there only to show that the set-up removes them. The same captions are
    // inserted again afterwards for the menu checks.
    for (const char* caption : {"b.htm", "A.htm", "c && d.htm"}) tabs.insertTabItem(-1, caption);
    ASSERT_EQ(setupDocumentTabs(&control, kTabsConstruct), 0);
    ASSERT_EQ(tabs.count(), 0);  // the set-up empties the strip
    for (const char* caption : {"b.htm", "A.htm", "c && d.htm"}) tabs.insertTabItem(-1, caption);
    EXPECT_TRUE(tabs.isMovable());
    auto* button = qobject_cast<QToolButton*>(control.cornerWidget());
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    // The menu is filled when it is about to show, so emitting the signal by hand fills it without
    // opening a popup.
    emit button->menu()->aboutToShow();
    QStringList captions;
    for (QAction* item : button->menu()->actions()) captions << item->text();
    EXPECT_EQ(captions, (QStringList{"A.htm", "b.htm", "c && d.htm"}));
    EXPECT_TRUE(button->menu()->actions()[1]->isChecked());  // b.htm, the first tab, is current
    // The menu order differs from the strip's: b.htm is tab 0 but the second item. Each item must
    // therefore lead to its own tab and not to the tab at its menu position; the third item
    // belongs to tab 2.
    button->menu()->actions()[2]->trigger();
    EXPECT_EQ(tabs.currentIndex(), 2);
    // A second set-up adds no second button.
    setupDocumentTabs(&control, kTabsConstruct);
    EXPECT_EQ(control.cornerWidget(), button);
}
