// windowlayout_test.cpp - tests of the main window following its settings: every request bit of updateMenus and
// applySettings, the results window's height, split view, full screen, beginner mode, the results font, toolbar
// locks, the Links columns, the drag-and-drop window's place, the settings surviving a restart, and screenshots.
#include "mainwindow/tzolqeform.h"

#include "app/editorsettings.h"
#include "editor/controlhelpers.h"
#include "editor/editorfunctions.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/tabcontrol.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zolapplication.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The empty u"" literal is joined to the narrow path literal from the build and makes the whole a
// UTF-16 string. This works only while the macro expands to a string literal.
const char16_t* const kRealEngine = u"" ZOL_TEST_ENGINE_LIBRARY;

/// The main window with its settings and menu steps counted.
class SpyForm : public TZOLQEFormTestAccess {
public:
    // Reading a missing key with [] inserts it with a zero count. A test that checks calls.empty()
    // must therefore clear the map and not look up a name before the check.
    std::map<std::string, int> calls;
    // Holds the flags of the latest call only, and clearing calls does not reset it.
    std::uint32_t browserFlags = 0;
    bool shellRefresh = false;
    QWidget* dragDrop = nullptr;
    void updateValidationTypeItems() override { ++calls["validationTypes"]; }
    void buildNewDocumentMenu() override { ++calls["newMenu"]; }
    void updateResultsTabs() override { ++calls["resultsTabs"]; }
    void updateLiveSpelling() override { ++calls["liveSpelling"]; }
    void updateWebBrowser(std::uint32_t flags) override {
        ++calls["browser"];
        browserFlags = flags;
    }
    void setShellPanesDynamicRefresh(bool on) override {
        ++calls["shellRefresh"];
        shellRefresh = on;
    }
    // The form is the parent, so Qt deletes this window together with the form. Qt::Tool still
    // makes it a top-level window, so its position is in screen coordinates and not relative to
    // the form.
    QWidget* createDragDropWindow() override {
        ++calls["dragDropMade"];
        dragDrop = new QWidget(this, Qt::Tool);
        dragDrop->resize(120, 80);
        return dragDrop;
    }
    void switchWebBrowserOff() override { ++calls["browserOff"]; }
};

// SetUp starts the program but makes no window. Each test calls build() itself, so it can change
// setting words first and see a window built from them, or change them afterwards and pass them on
// with applySettings or updateMenus.
class WindowLayoutTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        // Set after start(), and the restart tests set it again after their second start().
        state().primaryLibraryName.setString(kRealEngine);
        state().fallbackLibraryName.setString(u"zolvane-not-there.so");
    }
    void TearDown() override {
        // The window goes first, because its code reads the settings through the program object
        // that is released next.
        form_.reset();
        program_.reset();
        // The entry points live outside the fixture. Assigning an empty table keeps those bound in
        // one test from reaching the next.
        engineEntryPoints() = EngineEntryPoints{};
        ProgramTest::TearDown();
    }
    // The new form is constructed before the assignment destroys an old one, so two windows would
    // overlap for a moment. Tests that build twice reset form_ first.
    SpyForm& build() {
        form_ = std::make_unique<SpyForm>();
        // The idle handler is not these tests' business: events pumped here must not finish start-up.
        if (ZolApplication* app = ZolApplication::instance()) app->setIdleHandler({});
        // A known size gives the height checks a fixed room to work in. The wait lets queued
        // layout events run, so geometry read after build() has settled.
        form_->resize(1000, 700);
        waitForEvents(10);
        return *form_;
    }
    // Looked up through prg on each call, so no reference to the settings is kept across a second
    // start().
    interfaceclass& ui() { return *prg->interfaceSettings; }
    // A failed ASSERT here leaves only this helper. The calling test records the failure and goes
    // on to its next picture.
    void saveShot(const char* name) {
        waitForEvents(50);
        // Beside the other test programs' pictures: build/test/screenshots.
        QDir folder(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER "/../../screenshots"));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.cleanPath(folder.absoluteFilePath(QString::fromLatin1(name)));
        // grab() renders the widget itself, so no real screen is needed. The image format follows
        // from the suffix of the file name.
        ASSERT_TRUE(form_->grab().toImage().save(path));
        std::printf("screenshot: %s\n", path.toUtf8().constData());
    }

    ModalReplyScript script;
    std::unique_ptr<SpyForm> form_;
};

}  // namespace

// Each row requests one bit alone and then looks for the effect of that step. The window is not
// rebuilt between rows, so the lines before the table first put it into a state that differs from
// what the rows expect.
TEST_F(WindowLayoutTest, EveryRequestBitOfUpdateMenusDoesItsStep) {
    SpyForm& form = build();
    ui().Flags3 |= 0x4000000;                     // Ctrl+B and Ctrl+I insert STRONG and EM
    ui().Flags4 = (ui().Flags4 | 0x4) & ~0x1u;    // toolbars locked; no Drag and Drop menu
    ui().Flags4 &= ~0x1000u;                      // no Order column
    prg->editorConfig->RightMargin = 72;
    // With this name the row for 0x200000 expects 8 points, while ResultsFontAndItemHeights
    // expects 10 with another name and 0x40 set in Flags4.
    ui().ResultsWindowFontName.setString(u"No Such Font Here");
    // Puts the default view settings back, so that the margin at column 72 has to come from the
    // step for bit 0x2.
    form.ui->LMDEdit1->setViewSettings(EditViewSettings{});
    // Starts on the browser page, so the row for 0x100 can see the switch to the editors page.
    form.ui->MainPageControl->setActivePage(form.ui->BrowserSheet);
    // The check takes the form by non-const reference because looking up a count in calls may
    // insert an entry.
    struct Row {
        std::uint32_t bit;
        std::function<bool(SpyForm&)> done;
    };
    const Row rows[] = {
        {0x20, [](SpyForm& f) { return f.calls["validationTypes"] == 1 && f.ui->ValidateMenuItems[0]; }},
        {0x2000, [](SpyForm& f) { return f.calls["newMenu"] == 1; }},
        {0x10, [](SpyForm& f) { return f.ui->OpenDockablePanelSPX->windowTitle() == "(0) Open Documents"; }},
        {0x2, [](SpyForm& f) { return f.ui->LMDEdit1->viewSettings().rightMarginColumn == 72; }},
        {0x4, [](SpyForm&) { return true; }},  // every document's options: none open, and nothing breaks
        {0x8, [](SpyForm& f) { return f.ui->LMDResultsMessageEdit->textFont().pointSize() > 0; }},
        {0x80,
         [](SpyForm& f) { return f.ui->ViewGutterBtn->isChecked() == bool(prg->interfaceSettings->Flags40 & 0x100); }},
        {0x100, [](SpyForm& f) { return f.ui->MainPageControl->activePage() == f.ui->LMDEditorsSheet; }},
        {0x800, [](SpyForm&) { return true; }},  // start-up unfinished: nothing recorded, and nothing breaks
        {0x10000, [](SpyForm& f) { return f.calls["resultsTabs"] == 1; }},
        {0x40000,
         [](SpyForm& f) {
             // Both halves matter: Qt treats a key sequence held by two active actions as
             // ambiguous and triggers neither, so TagsBold has to give up Ctrl+B when
             // TagsTextSTRONG takes it.
             return f.ui->TagsTextSTRONG->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_B) &&
                    f.ui->TagsBold->shortcut().isEmpty();
         }},
        {0x80000, [](SpyForm& f) { return !f.ui->DragAndDropMenu->menuAction()->isVisible(); }},
        {0x100000, [](SpyForm& f) { return f.ui->LMDTabControl1->tabsAtBottom(); }},
        {0x200000, [](SpyForm& f) { return f.ui->ResultsPageControl->font().pointSize() == 8; }},
        {0x400000, [](SpyForm& f) { return !f.ui->MainToolbarSPX->isMovable() && f.ui->MessagePanelSPX->isLocked(); }},
        {0x800000, [](SpyForm& f) { return f.ui->LinksListView->isColumnHidden(0); }},
        {0x1000000, [](SpyForm& f) { return f.calls["liveSpelling"] == 1; }},
        {0x4000000, [](SpyForm&) { return true; }},  // a repaint
        {0x10000000, [](SpyForm& f) { return f.ClipboardChain.flags == 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bit);
        // Cleared for each row, so a count of 1 means that this one request ran the step exactly
        // once.
        form.calls.clear();
        EXPECT_EQ(form.updateMenus(row.bit), 0);
        EXPECT_TRUE(row.done(form));
    }
    // Bit 1 stands for the mask but not for the Validate menu, the New submenu or the caption.
    form.calls.clear();
    // A marker text: if the caption step ran, it would be replaced by "(0) Open Documents", as the
    // call through the hook shows further down.
    form.ui->OpenDockablePanelSPX->setWindowTitle("caption");
    form.updateMenus(TZOLQEFormTestAccess::kMenusAll);
    EXPECT_EQ(form.calls["validationTypes"], 0);
    EXPECT_EQ(form.calls["newMenu"], 0);
    EXPECT_EQ(form.calls["resultsTabs"], 1);
    EXPECT_EQ(form.calls["liveSpelling"], 1);
    EXPECT_EQ(form.ui->OpenDockablePanelSPX->windowTitle(), "caption");
    // The edit layer refreshes the menus through the window (kMenusDocumentOptions after a refused tab width).
    ASSERT_TRUE(editViewWindowHooks().refreshMenus);
    form.ui->OpenDockablePanelSPX->setWindowTitle("caption");
    editViewWindowHooks().refreshMenus(TZOLQEFormTestAccess::kMenusOpenDocumentsCaption);
    EXPECT_EQ(form.ui->OpenDockablePanelSPX->windowTitle(), "(0) Open Documents");
    // While closing: 2 and nothing done.
    state().closing = 1;
    form.calls.clear();
    // Every bit is requested, so the empty map shows that the closing check comes before all the
    // counted steps. The result is 2 here, against 0 for a request that was carried out.
    EXPECT_EQ(form.updateMenus(0xFFFFFFFF), 2);
    EXPECT_TRUE(form.calls.empty());
    // Put back by hand, so that the teardown does not run in the closing state.
    state().closing = 0;
}

// The setting stays locked through the first two calls. The unlocked modifier overrides it for its
// own call only, and the next request without the modifier locks everything again from the
// unchanged setting.
TEST_F(WindowLayoutTest, TheToolbarLockAndItsModifier) {
    SpyForm& form = build();
    ui().Flags4 |= 0x4;
    // Restoring a layout: draggable meanwhile.
    form.updateMenus(TZOLQEFormTestAccess::kMenusToolbarsUnlocked | TZOLQEFormTestAccess::kMenusToolbarLock);
    EXPECT_TRUE(form.ui->MainToolbarSPX->isMovable());
    EXPECT_FALSE(form.ui->Shell1DockablePanelSPX->isLocked());
    form.updateMenus(TZOLQEFormTestAccess::kMenusToolbarLock);
    EXPECT_FALSE(form.ui->MainToolbarSPX->isMovable());
    // No features at all means that a locked panel can be neither moved, floated nor closed.
    EXPECT_EQ(form.ui->Shell1DockablePanelSPX->features(), QDockWidget::NoDockWidgetFeatures);
    ui().Flags4 &= ~0x4u;
    form.updateMenus(TZOLQEFormTestAccess::kMenusToolbarLock);
    EXPECT_TRUE(form.ui->MainToolbarSPX->isMovable());
    EXPECT_TRUE(form.ui->Shell1DockablePanelSPX->features() & QDockWidget::DockWidgetMovable);
}

TEST_F(WindowLayoutTest, ResultsFontAndItemHeights) {
    struct Case {
        bool segoe;
        int dpi;
        bool larger;
        int height;
    };
    // The columns are Segoe font, dpi, larger text and expected height. The result is not scaled
    // by dpi: the rows without Segoe give 18 at both 96 and 192 dpi, and Segoe at 192 dpi gives
    // 17, less than the 21 of the larger text at 96.
    const Case cases[] = {{false, 96, false, 18}, {true, 96, true, 21}, {true, 192, false, 17}, {false, 192, true, 18}};
    for (const Case& c : cases) EXPECT_EQ(TZOLQEFormTestAccess::resultsItemHeight(c.segoe, c.dpi, c.larger), c.height);

    SpyForm& form = build();
    ui().ResultsWindowFontName.setString(u"segoe ui");
    ui().Flags4 |= 0x40;
    form.updateMenus(TZOLQEFormTestAccess::kMenusResultsFont);
    EXPECT_EQ(form.ui->ResultsPageControl->font().pointSize(), 10);
    EXPECT_EQ(form.resultsFont().pointSize(), 10);
    // The results views read one point larger than the results window.
    EXPECT_EQ(form.ui->LMDResultsMessageEdit->textFont().pointSize(), 11);
}

// Follows column 1 from hidden to shown, which gives it the default width, and then checks that a
// later refresh leaves a width alone that was set in between.
TEST_F(WindowLayoutTest, LinksColumnsKeepAWidthTheUserSet) {
    SpyForm& form = build();
    ui().Flags4 &= ~0x2000u;
    form.updateMenus(TZOLQEFormTestAccess::kMenusLinksColumns);
    EXPECT_TRUE(form.ui->LinksListView->isColumnHidden(1));
    ui().Flags4 |= 0x2000;
    form.updateMenus(TZOLQEFormTestAccess::kMenusLinksColumns);
    EXPECT_FALSE(form.ui->LinksListView->isColumnHidden(1));
    EXPECT_EQ(form.ui->LinksListView->columnWidth(1), scaleForDpi(150));  // the default width again
    // A width other than the default, so a refresh that put the default back would be noticed.
    form.ui->LinksListView->setColumnWidth(2, 333);
    form.updateMenus(TZOLQEFormTestAccess::kMenusLinksColumns);
    EXPECT_EQ(form.ui->LinksListView->columnWidth(2), 333);
    EXPECT_FALSE(form.ui->LinksListView->isColumnHidden(3));  // Status always stays
}

// The calls build on each other, because window state and counters carry over from one step to the
// next. The order of the blocks is therefore part of the test.
TEST_F(WindowLayoutTest, EveryApplySettingsBit) {
    SpyForm& form = build();
    // Before start-up has finished no placement is recorded, so the checks of normalPlacementValid
    // need this.
    state().startupFinished = 1;
    form.show();
    // 0x4: the views and the toggle buttons only.
    ui().Flags40 &= ~0x4u;
    // Flipped and not set, so the gutter button has to change whatever the default is. The toolbar
    // bit cleared above works the other way: the views-only call must leave the toolbar visible,
    // and only the full call below may hide it.
    ui().Flags40 ^= 0x100;
    form.calls.clear();
    form.applySettings(TZOLQEFormTestAccess::kApplyEditViewsOnly);
    EXPECT_EQ(form.ui->ViewGutterBtn->isChecked(), bool(ui().Flags40 & 0x100));
    EXPECT_FALSE(form.ui->MainToolbarSPX->isHidden());
    EXPECT_EQ(form.calls["browser"], 0);
    EXPECT_EQ(form.calls["shellRefresh"], 1);
    // 0: the whole window, the placement recorded first.
    state().normalPlacementValid = 0;
    form.applySettings(0);
    EXPECT_TRUE(form.ui->MainToolbarSPX->isHidden());
    EXPECT_EQ(state().normalPlacementValid, 1);
    EXPECT_EQ(form.calls["browser"], 1);
    // The counters were last cleared before the views-only call, so this covers both calls:
    // neither refreshes the menus without bit 0x2.
    EXPECT_EQ(form.calls["resultsTabs"], 0);
    // 0x1 keeps the placement; 0x2 refreshes every menu (whose mask records it after all); 0x8 goes to the
    // browser pane.
    state().normalPlacementValid = 0;
    form.applySettings(TZOLQEFormTestAccess::kApplyKeepPlacement);
    EXPECT_EQ(state().normalPlacementValid, 0);
    form.applySettings(TZOLQEFormTestAccess::kApplyKeepPlacement | TZOLQEFormTestAccess::kApplyLayout | TZOLQEFormTestAccess::kApplyViews |
                       TZOLQEFormTestAccess::kApplyKeepScheme);
    EXPECT_EQ(state().normalPlacementValid, 1);
    EXPECT_EQ(form.calls["resultsTabs"], 1);
    // Masked before the comparison, since other request bits may be passed on in the same word.
    EXPECT_EQ(form.browserFlags & TZOLQEFormTestAccess::kApplyViews, TZOLQEFormTestAccess::kApplyViews);
    EXPECT_EQ(state().mainWindowReady, 1);
    // Every bit at once, and every setting word with every bit set: no crash, and ready again.
    ui().Flags40 = ui().Flags2V45 = ui().Flags3 = ui().Flags4 = 0xFFFFFFFF;
    form.applySettings(0xFFFFFFFF);
    form.updateMenus(0xFFFFFFFF);
    EXPECT_EQ(state().mainWindowReady, 1);
    // Painting must be switched on again after the calls, or the window would stay frozen on its
    // old contents.
    EXPECT_TRUE(form.updatesEnabled());
    // While the settings are being applied (a signal's handler re-entering), nothing happens.
    state().mainWindowReady = 0;
    form.calls.clear();
    form.applySettings(0);
    EXPECT_TRUE(form.calls.empty());
    state().mainWindowReady = 1;
}

// Needs no window, because the correction is a static function of the stored height and the height
// of the panel.
TEST(ResultsPanelHeight, StoredHeightsAreCorrected) {
    struct Case {
        int stored;
        int panel;
        int height;
    };
    // The lower limit is 150 and the upper limit 85 percent of the panel: 800 * 0.85 = 680, so 900
    // and 681 both become 680, while 120 and -5 become 150. A panel height of 0 gives no limit to
    // compute, and the stored 900 stays.
    const Case cases[] = {{120, 800, 150}, {900, 800, 680}, {400, 800, 400}, {-5, 800, 150}, {900, 0, 900},
                          {150, 800, 150}, {681, 800, 680}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(TZOLQEFormTestAccess::correctedResultsHeight(c.stored, c.panel), c.height);
    }
}

TEST_F(WindowLayoutTest, TheResultsWindowStoresItsHeightAndQueuesItsTip) {
    // Set before build(), so the first layout already has to cut it down. The window is only 700
    // high.
    ui().HorzSplit1Position = 4000;  // larger than any window
    ui().Flags40 |= 0x400;
    SpyForm& form = build();
    EXPECT_FALSE(form.ui->ResultsPanel->isHidden());
    // The extra 1 allows for rounding of the 85 percent limit to whole pixels.
    EXPECT_LE(form.ui->ResultsPanel->height(), form.ui->EditorAndResultsPanel->height() * 0.85 + 1);
    EXPECT_GT(form.ui->MainPageControl->height(), 0);
    state().startupFinished = 1;
    // Hides the panel first, so that the later call has to show it again, which is what queues the
    // tip.
    ui().Flags40 &= ~0x400u;
    form.applySettings(0);
    EXPECT_TRUE(form.ui->ResultsPanel->isHidden());
    // Emptied after the hiding, so the comparison below sees only what showing the panel adds, and
    // exactly once.
    state().commandQueue.clear();
    ui().Flags40 |= 0x400;
    form.applySettings(0);
    EXPECT_FALSE(form.ui->ResultsPanel->isHidden());
    std::vector<std::u16string> queued;
    state().commandQueue.copyToStringArray(queued);
    EXPECT_EQ(queued, std::vector<std::u16string>{u"-IFACETIPFLAGRESULTSMESSAGETAB"});
    form.showResultsPanel(-1, 0);
    EXPECT_FALSE(form.ui->ResultsPanel->isHidden());
}

// Drives the split first through its buttons and then by writing the setting bits directly. Both
// ways must lead to the same window: 0x8000 is the split itself and 0x400000 the stacked
// arrangement.
TEST_F(WindowLayoutTest, SplitViewStacksVerticallyAndHidingItGivesTheFirstViewBack) {
    SpyForm& form = build();
    EXPECT_TRUE(form.ui->LMDTabControl2->isHidden());
    form.ui->ViewSplitViewBtn->trigger();  // split
    EXPECT_TRUE(form.ui->ViewSplitViewBtn->isChecked());
    EXPECT_FALSE(form.ui->LMDTabControl2->isHidden());
    // Cleared first, so the click has to set it. In a QSplitter, Qt::Vertical means panes stacked
    // one above the other.
    ui().Flags40 &= ~0x400000u;
    form.ui->ViewHorzSplitBtn->trigger();  // one pane above the other
    EXPECT_TRUE(ui().Flags40 & 0x400000);
    EXPECT_EQ(form.ui->LMDEditsSplitter->orientation(), Qt::Vertical);
    EXPECT_TRUE(form.ui->ViewHorzSplitBtn->isEnabled());
    EXPECT_TRUE(form.ui->ViewHorzSplitBtn->isChecked());
    ui().Flags40 &= ~0x400000u;  // side by side
    form.applySettings(0);
    EXPECT_EQ(form.ui->LMDEditsSplitter->orientation(), Qt::Horizontal);
    // The second view is made the active one before the split is closed. If ActiveEditView stayed
    // on it, later commands would go to a hidden editor.
    form.ui->ActiveEditView = form.ui->LMDEdit2;
    ui().Flags40 &= ~0x8000u;
    form.applySettings(0);
    EXPECT_TRUE(form.ui->LMDTabControl2->isHidden());
    EXPECT_EQ(form.ui->ActiveEditView, form.ui->LMDEdit1);
    EXPECT_FALSE(form.ui->ViewHorzSplitBtn->isEnabled());
}

TEST_F(WindowLayoutTest, FullScreenComesBackToTheStateItLeft) {
    SpyForm& form = build();
    // Done before the window is shown, because Qt hides a visible window when its flags change.
    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form.showMaximized();
    // 0x800 asks for full screen and 0x400 for the results window, which is then hidden only
    // because bit 0x1 is off. Setting that bit brings it back without leaving full screen.
    ui().Flags40 |= 0x800 | 0x400;
    ui().Flags40 &= ~0x1u;  // the results window does not stay in full screen
    form.applySettings(0);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form.ui->ResultsPanel->isHidden());
    EXPECT_TRUE(form.ui->TBXStatusBar->isHidden());
    EXPECT_TRUE(form.ui->ViewFullScreenBtn->isChecked());
    ui().Flags40 |= 0x1;
    form.applySettings(0);
    EXPECT_FALSE(form.ui->ResultsPanel->isHidden());
    ui().Flags40 &= ~0x800u;
    form.applySettings(0);
    EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
    // The stay-on-top hint is gone afterwards although it was set before, whereas the maximized
    // state does come back.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    // Removing the frameless flag makes Qt hide the window, so leaving full screen must also show
    // it again.
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ui->TBXStatusBar->isHidden(), !(ui().Flags40 & 0x8));
}

TEST_F(WindowLayoutTest, BeginnerModeKeepsTheMessageWindowAndHidesTheBrowserItems) {
    SpyForm& form = build();
    // The message window's own bit 0x20 is cleared, so finding it set after the call shows that
    // beginner mode wrote it into the settings.
    ui().Flags3 = (ui().Flags3 | 0x800) & ~0x20u;
    ui().Flags40 |= 0x100000;
    form.calls.clear();
    form.applySettings(TZOLQEFormTestAccess::kApplyLayout);
    EXPECT_TRUE(ui().Flags3 & 0x20);
    EXPECT_FALSE(form.ui->MessagePanelSPX->isHidden());
    EXPECT_EQ(form.calls["browserOff"], 1);
    EXPECT_FALSE(form.ui->ViewWebBrowser->isVisible());
    EXPECT_FALSE(form.ui->ViewBrowserBtn->isEnabled());
    // Both bits must go: 0x20 was written by beginner mode and stays after that mode ends, so on
    // its own it would keep the message window open.
    ui().Flags3 &= ~(0x800u | 0x20u);
    form.applySettings(TZOLQEFormTestAccess::kApplyLayout);
    EXPECT_TRUE(form.ui->MessagePanelSPX->isHidden());
    EXPECT_TRUE(form.ui->ViewBrowserBtn->isEnabled());
    // The navigation hints of browser preview mode.
    ui().Flags2V45 |= 0x40000;
    form.updateWBNavigationHints();
    EXPECT_EQ(form.ui->WBBackBtn->toolTip(), "Preview Previous Document");
    ui().Flags2V45 &= ~0x40000u;
    form.updateWBNavigationHints();
    EXPECT_EQ(form.ui->WBForwardBtn->toolTip(), "Forward");
}

TEST_F(WindowLayoutTest, TheDragAndDropWindowComesBackAtItsPlaceNeverOffTheTopOrLeft) {
    SpyForm& form = build();
    form.showDragDropWindow();  // off and never made: nothing
    EXPECT_EQ(form.calls["dragDropMade"], 0);
    // Both coordinates are negative and must be raised to 0, giving the corner (0, 0).
    ui().DragDropWindowLeft = -40;
    ui().DragDropWindowTop = -7;
    ui().Flags40 |= 0x1000;
    form.showDragDropWindow();
    ASSERT_NE(form.ui->DragDropWindow, nullptr);
    EXPECT_TRUE(form.ui->DragDropWindow->isVisible());
    EXPECT_EQ(form.ui->DragDropWindow->pos(), QPoint(0, 0));
    // Nothing is stored by the move itself as far as the test asks. The position is checked after
    // the window has been hidden, and showing it again must bring it back there.
    form.ui->DragDropWindow->move(30, 40);
    ui().Flags40 &= ~0x1000u;
    form.showDragDropWindow();
    EXPECT_FALSE(form.ui->DragDropWindow->isVisible());
    EXPECT_EQ(ui().DragDropWindowLeft, 30);
    EXPECT_EQ(ui().DragDropWindowTop, 40);
    ui().Flags40 |= 0x1000;
    form.showDragDropWindow();
    EXPECT_EQ(form.ui->DragDropWindow->pos(), QPoint(30, 40));
    // Still one creation after two showings: hiding keeps the window, and the next showing uses it
    // again.
    EXPECT_EQ(form.calls["dragDropMade"], 1);
}

TEST_F(WindowLayoutTest, TheViewTogglesFlipTheirSettingAndSurviveARestart) {
    SpyForm& form = build();
    // Kept to compare by exclusive or, so the test does not depend on the default values. Five
    // toggles must flip exactly 0x100, 0x80, 0x200, 0x4 and 0x8, together 0x38C, and leave every
    // other bit alone.
    const std::uint32_t before = ui().Flags40;
    form.ui->ViewGutter->trigger();
    form.ViewLineNumbersClick();
    form.ViewRightMarginClick();
    form.ViewToolbarsMainClick();
    form.ViewStatusBarClick();
    const std::uint32_t flipped = 0x100 | 0x80 | 0x200 | 0x4 | 0x8;
    EXPECT_EQ(ui().Flags40 ^ before, flipped);
    EXPECT_EQ(form.ui->LMDEdit1->gutterBars().lineNumbers, bool(ui().Flags40 & 0x80));
    EXPECT_EQ(form.ui->LMDEdit2->viewSettings().rightMarginLine, bool(ui().Flags40 & 0x200));
    EXPECT_EQ(form.ui->MainToolbarSPX->isHidden(), !(ui().Flags40 & 0x4));
    // Switched on first, so that the hide command has something to switch off whichever way the
    // toggle above left it.
    ui().Flags40 |= 0x8;
    form.HideStatusBarClick();
    EXPECT_FALSE(ui().Flags40 & 0x8);
    EXPECT_TRUE(form.ui->TBXStatusBar->isHidden());
    ui().Flags40 |= 0x8000 | 0x400000 | 0x2 | 0x200000;
    ui().Flags3 |= 0x8000000;
    // Taken after the last change and before writing, since the word read back must match it bit
    // for bit.
    const std::uint32_t stored = ui().Flags40;
    ASSERT_TRUE(writeEditorSettings());

    // The next run reads the words back and builds the same window.
    form_.reset();
    start();
    state().primaryLibraryName.setString(kRealEngine);
    ASSERT_TRUE(readEditorSettings());
    EXPECT_EQ(ui().Flags40, stored);
    SpyForm& again = build();
    EXPECT_FALSE(again.ui->LMDTabControl2->isHidden());
    EXPECT_EQ(again.ui->LMDEditsSplitter->orientation(), Qt::Vertical);
    // Bit 0x2 turns wrapping on and 0x200000 moves it to the ruler, so this value shows that both
    // bits came back.
    EXPECT_EQ(again.ui->LMDEdit1->viewSettings().wrap, EditWrap::Ruler);
    EXPECT_TRUE(again.ui->TBXStatusBar->isHidden());
    EXPECT_FALSE(again.ui->OpenDockablePanelSPX->isHidden());
}

TEST_F(WindowLayoutTest, TheWrapButtonAndItemToggleWrappingAndTheNextRunKeepsIt) {
    ASSERT_TRUE(ui().Flags40 & 0x2) << "word wrap is on by default";
    // With the ruler bit off, wrapping means wrapping to the window width, which wrapsToWindow()
    // reports.
    ui().Flags40 &= ~0x200000u;
    SpyForm& form = build();
    form.applySettings(0);
    ASSERT_TRUE(form.ui->LMDEdit1->wrapsToWindow());

    // Before start-up has finished a click changes nothing, and the button springs back to the setting.
    form.ui->OptionsWordWrapBtn->trigger();
    EXPECT_TRUE(ui().Flags40 & 0x2);
    EXPECT_TRUE(form.ui->OptionsWordWrapBtn->isChecked());

    state().startupFinished = 1;
    struct Step {
        QAction* item;
        bool wraps;
    };
    // Each step starts from the state the one before it left: on, off, on, off. Button and menu
    // item must stay in step whichever is used, and the last step leaves wrapping off for the
    // restart below.
    const Step steps[] = {{form.ui->OptionsWordWrapBtn, false}, {form.ui->ViewWordWrap, true},
                          {form.ui->ViewWordWrap, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item->text().toStdString());
        step.item->trigger();
        EXPECT_EQ(bool(ui().Flags40 & 0x2), step.wraps);
        EXPECT_EQ(form.ui->LMDEdit1->wrapsToWindow(), step.wraps);
        EXPECT_EQ(form.ui->LMDEdit2->wrapsToWindow(), step.wraps);
        EXPECT_EQ(form.ui->OptionsWordWrapBtn->isChecked(), step.wraps);
        EXPECT_EQ(form.ui->ViewWordWrap->isChecked(), step.wraps);
    }
    ASSERT_TRUE(writeEditorSettings());

    // The next run starts without wrap, its button and item unchecked.
    form_.reset();
    start();
    state().primaryLibraryName.setString(kRealEngine);
    ASSERT_TRUE(readEditorSettings());
    EXPECT_FALSE(ui().Flags40 & 0x2);
    SpyForm& again = build();
    again.applySettings(0);
    EXPECT_FALSE(again.ui->LMDEdit1->wrapsToWindow());
    EXPECT_EQ(again.ui->LMDEdit1->viewSettings().wrap, EditWrap::None);
    EXPECT_FALSE(again.ui->OptionsWordWrapBtn->isChecked());
    EXPECT_FALSE(again.ui->ViewWordWrap->isChecked());
}

// The pictures are for people to look at. The test compares no pixels and fails only if a picture
// cannot be written or the window has no icon.
TEST_F(WindowLayoutTest, ScreenshotsOfTheLayouts) {
    SpyForm& form = build();
    form.show();
    form.ui->LMDEdit1->setText(
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Layout</title></head>\n"
                       "<body>\n  <p>Split view and full screen.</p>\n</body>\n</html>\n"));
    ui().Flags40 |= 0x4 | 0x8 | 0x400 | 0x100 | 0x80;
    ui().Flags2V45 |= 0x8000000;
    ui().Flags3 |= 0x4000;
    form.applySettings(0);
    const struct {
        const char* type;
        const char* line;
        const char* text;
        int image;
    } rows[] = {{"Error", "5", "The P element is not allowed here.", 0},
                {"Warning", "3", "The TITLE element is empty.", 1},
                {"Message", "2", "The LANG attribute is set to \"en\".", 2},
                {"Comment", "1", "The document type is HTML5.", 3}};
    for (const auto& row : rows) {
        ReportListItem item;
        // The caption fills the first column, and the sub-items follow in order as line and
        // message.
        item.caption = row.type;
        item.subItems << row.line << row.text;
        item.imageIndex = row.image;
        form.ui->ResultsListView->addItem(item);
    }
    saveShot("layout_normal.png");
    // The program's own icon, which the offscreen window shows nowhere.
    const QString icon = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER "/../../screenshots")).absoluteFilePath("program_icon.png");
    EXPECT_FALSE(form.windowIcon().isNull());
    ASSERT_TRUE(TZOLQEFormTestAccess::programIcon().pixmap(64, 64).save(icon));
    ui().Flags40 |= 0x8000;
    ui().Flags40 &= ~0x400000u;
    form.applySettings(0);
    saveShot("layout_split_side_by_side.png");
    ui().Flags40 |= 0x400000;
    form.applySettings(0);
    saveShot("layout_split_stacked.png");
    // The split is closed together with the results window, so that picture shows a single editor
    // using the whole area.
    ui().Flags40 &= ~0x400u;
    ui().Flags40 &= ~0x8000u;
    form.applySettings(0);
    saveShot("layout_results_hidden.png");
    ui().Flags40 |= 0x800 | 0x400;
    form.applySettings(0);
    saveShot("layout_full_screen.png");
}
