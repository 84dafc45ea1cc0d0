// tzolqeform_docks_test.cpp - tests of the docks, toolbars, panels and view menus: the dock rules, the toggles and
// their check marks, the panels' and toolbars' close events, the splitters, the status-bar and tab clicks, the
// Open Documents popup, stored layouts that do not fit, and screenshots of the View menu, the full window and the
// popup.
#include "documentwindowtest.h"

#include "mainwindow/dockrules.h"
#include "editor/editorfunctions.h"
#include "editor/flashlineclass.h"
#include "mainwindow/editoricons.h"
#include "mainwindow/mainwindowstate_p.h"
#include "platform/edit/editruler.h"
#include "platform/ui/docklayout.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/menushot.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>

#include <cstdio>

namespace {

// ---- the dock rules, without a window ----

TEST(DockRules, WhoDocksWhereAndAtWhatSize) {
    // The measures differ so that a size shows which one it came from: 200 is a quarter of the
    // window's 800, 250 a quarter of the editors' width, 150 a quarter of their height and 225 a
    // quarter of the results' 900.
    const DockRoom room{/*windowClientHeight=*/800, /*editorsWidth=*/1000, /*editorsHeight=*/600,
                        /*resultsWidth=*/900, /*dpi=*/96};
    // A size of -1 does not mean refusal by itself: the toolbars are allowed with -1 too, so the
    // flag decides and the size counts only where the rule gives one.
    struct Case {
        DockArea area;
        DockItem item;
        DockRule rule;
    };
    const Case cases[] = {
        {DockArea::MenuBar, DockItem::WebBrowserPanel, {false, -1}},
        {DockArea::MenuBar, DockItem::OtherPanel, {true, 200}},
        {DockArea::MenuBar, DockItem::OtherToolbar, {true, -1}},
        {DockArea::EditorTop, DockItem::Shell1Panel, {false, -1}},
        {DockArea::EditorBottom, DockItem::Shell2Panel, {false, -1}},
        {DockArea::EditorTop, DockItem::WebBrowserPanel, {true, 300}},
        {DockArea::EditorBottom, DockItem::MessagePanel, {true, 100}},  // 90 is below 100
        {DockArea::EditorBottom, DockItem::OtherPanel, {true, 150}},
        {DockArea::EditorLeft, DockItem::Shell1Panel, {true, 250}},
        {DockArea::EditorRight, DockItem::WebBrowserPanel, {true, 500}},
        {DockArea::ResultRight, DockItem::MessagePanel, {true, 225}},
        {DockArea::ResultLeft, DockItem::OtherPanel, {false, -1}},
        {DockArea::ResultRight, DockItem::Shell1Panel, {false, -1}},
        {DockArea::EditorToolbar, DockItem::EditorToolbar, {true, -1}},
        {DockArea::EditorToolbar, DockItem::OtherToolbar, {false, -1}},
        {DockArea::Preview, DockItem::WebBrowserPanel, {true, -1}},
        {DockArea::Browser, DockItem::MessagePanel, {false, -1}},
        {DockArea::LinksToolbar, DockItem::LinksToolbar, {true, -1}},
        {DockArea::LinksToolbar, DockItem::EditorToolbar, {false, -1}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The trace prints the row's index with a failure, which is the way to find the row in the
        // table.
        SCOPED_TRACE(i);
        EXPECT_EQ(dockRule(cases[i].area, cases[i].item, room), cases[i].rule);
    }
}

// The DockRoom values stand in the order window client height, editors' width, editors' height,
// results' width and dpi, so the third number is the one that varies for docks above and below the
// editors.
TEST(DockRules, TheLeastHeightAboveAndBelowNeedsRoomAndFollowsTheScreen) {
    // 0.15 of 190 is 28: too low, but the editors lack the 200 pixels that would allow 100.
    EXPECT_EQ(dockRule(DockArea::EditorBottom, DockItem::MessagePanel, DockRoom{0, 0, 190, 0, 96}).size, 28);
    // At 192 dpi the least height is 200 and needs 400 pixels of room.
    EXPECT_EQ(dockRule(DockArea::EditorTop, DockItem::OtherPanel, DockRoom{0, 0, 500, 0, 192}).size, 200);
    // One pixel short of the 400 needed, the raised minimum no longer applies: a quarter of 399 is
    // 99.75, cut to 99. With 500 pixels above, the quarter of 125 was lifted to 200.
    EXPECT_EQ(dockRule(DockArea::EditorTop, DockItem::OtherPanel, DockRoom{0, 0, 399, 0, 192}).size, 99);
    // A window not laid out yet (no room, or less than none) gives sizes of 0, never below.
    EXPECT_EQ(dockRule(DockArea::EditorLeft, DockItem::OtherPanel, DockRoom{0, -5, 0, 0, 96}).size, 0);
}

// ---- the window ----

class DocksTest : public DocumentWindowTest {
protected:
    // The base class must run first, because the lines after it use the program object and the
    // window. The window is really shown, since a child widget reports isVisible() only when its
    // parents are visible too.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Handlers look at this flag: the wrap-at-margin toggle, for one, changes nothing while it
        // is 0. A test that needs the state before start-up sets it back itself.
        prg->runtimeState->startupFinished = 1;
        form().resize(1000, 700);
        form().show();
        waitForEvents(10);
    }
    // This is the live settings object. Writing a bit here does not move any widget; a test calls
    // applySettings, updateMenus or a popup handler afterwards to make the window follow.
    interfaceclass& settings() { return *prg->interfaceSettings; }
    std::string status() const { return form_->ui->StatusTextStatusBarLabel->text().toStdString(); }
    // The ASSERT macros return from this helper alone, so a picture that cannot be saved fails the
    // test but the caller carries on. mkpath with "." creates the folder itself and succeeds when
    // it exists already.
    void saveShot(const QImage& image, const char* name) {
        QDir folder(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.absoluteFilePath(QString::fromLatin1(name));
        ASSERT_TRUE(image.save(path));
        std::printf("screenshot: %s\n", path.toUtf8().constData());
    }
};

using Word = std::uint32_t interfaceclass::*;

// Runs one table of menu items through the same steps: trigger, compare the settings word, refresh
// the menus, compare the check mark, trigger again. Some bits appear twice because two items
// switch the same setting, such as 0x20 of Flags3 from the View menu and from the results popup.
TEST_F(DocksTest, EachToggleFlipsItsBitBothWaysAndItsItemShowsIt) {
    const auto ui = form().ui.get();
    struct Case {
        QAction* item;
        // A pointer to member, so that one loop can reach bits that live in different settings
        // words.
        Word word;
        std::uint32_t bit;
    };
    const Case cases[] = {
        {ui->ViewSpecialSymbols, &interfaceclass::Flags2V45, 0x8},
        {ui->ViewSymbolsBtn, &interfaceclass::Flags2V45, 0x8},
        {ui->ViewHorzRuler, &interfaceclass::Flags3, 0x2},
        {ui->ViewVertRuler, &interfaceclass::Flags3, 0x4},
        {ui->ViewEditorMainTabs, &interfaceclass::Flags4, 0x2000000},
        {ui->ViewMultiLineTabs, &interfaceclass::Flags5, 0x4000},
        {ui->ViewToolbarsEditor, &interfaceclass::Flags2V45, 0x8000000},
        {ui->ViewToolbarsFile, &interfaceclass::Flags3, 0x4000},
        {ui->ViewToolbarsLargeIcons, &interfaceclass::Flags3, 0x2000},
        {ui->ViewToolbarsLockToolbars, &interfaceclass::Flags4, 0x4},
        {ui->ViewMenusTag, &interfaceclass::Flags4, 0x8000000},
        {ui->ViewMenusDragAndDrop, &interfaceclass::Flags4, 0x1},
        {ui->ViewResultsPagesScratch, &interfaceclass::Flags3, 0x10000},
        {ui->ViewResultsPagesStructure, &interfaceclass::Flags3, 0x20000},
        {ui->ViewResultsPagesLinks, &interfaceclass::Flags3, 0x40000},
        {ui->ViewResultsPagesStyles, &interfaceclass::Flags3, 0x80000},
        {ui->ViewResultsPagesAccessibility, &interfaceclass::Flags3, 0x100000},
        {ui->ViewResultsPagesGrouped, &interfaceclass::Flags3, 0x200000},
        {ui->ViewResultsPagesLine, &interfaceclass::Flags4, 0x200},
        {ui->ViewResultsPagesWarnings, &interfaceclass::Flags5, 0x200000},
        {ui->ViewMessage, &interfaceclass::Flags3, 0x20},
        {ui->ResultsPopupOptionsShowMessageWindow, &interfaceclass::Flags3, 0x20},
        {ui->ViewStructure, &interfaceclass::Flags3, 0x2000000},
        {ui->ViewOpenDocuments, &interfaceclass::Flags3, 0x8000000},
        {ui->ViewShell1, &interfaceclass::Flags4, 0x1000000},
        {ui->ViewShell2, &interfaceclass::Flags4, 0x10},
        {ui->OptionsConfigurationShowAdvanced, &interfaceclass::Flags2V45, 0x4000},
    };
    // Beginner mode refuses to close the Message Window, so with it on the rows for bit 0x20 would
    // not flip.
    settings().Flags3 &= ~interfaceclass::kFlags3BeginnerMode;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(cases[i].item, nullptr);
        // The starting value is whatever the settings hold. The exclusive-or below works for both
        // directions and also fails if another bit of the same word changed: 0x22 going to 0x02
        // gives 0x20.
        const std::uint32_t before = settings().*cases[i].word;
        cases[i].item->trigger();
        EXPECT_EQ(settings().*cases[i].word ^ before, cases[i].bit);
        // These handlers bring the check marks up to date when a menu opens. No menu opens here,
        // so they are called directly before the marks are read.
        form().MainViewSubmenuPopup();
        form().OptionsHTMLConfigurationEditorPopup();
        // A QAction that is not checkable reports isChecked() as false whatever its setting is, so
        // such rows are tested by their bit alone.
        if (cases[i].item->isCheckable()) {
            EXPECT_EQ(cases[i].item->isChecked(), bool(settings().*cases[i].word & cases[i].bit));
        }
        // The second trigger must restore the whole word, which also gives the following rows the
        // settings they would have had without this one.
        cases[i].item->trigger();
        EXPECT_EQ(settings().*cases[i].word, before);
    }
    // What the toggles change in the window.
    settings().Flags3 |= 0x2000;
    // The bit was written directly, without the item's handler, so the toolbar icons must be
    // refreshed explicitly. The expected 24 pixels are scaled because the icon size follows the
    // screen's dpi.
    form().updateMenus(TZOLQEFormTestAccess::kMenusToolbarIcons);
    EXPECT_EQ(ui->EditorToolbarSPX->iconSize().width(), scaleForDpi(24));
    settings().Flags2V45 &= ~0x8000000u;
    // The bit cleared above is the one the ViewToolbarsEditor row toggles; applySettings is what
    // carries it to the toolbar.
    form().applySettings(0);
    EXPECT_TRUE(ui->EditorToolbarSPX->isHidden());
    settings().Flags2V45 |= 0x4000;
    form().OptionsHTMLConfigurationEditorPopup();
    EXPECT_TRUE(ui->OptionsHTMLConfigExportPrograms->isVisible());
}

// The group items write fixed values instead of flipping, so each part first puts the bits into a
// state that the command has to change.
TEST_F(DocksTest, GroupTogglesSetOrClearTheirBitsAndLeaveTheRest) {
    const auto ui = form().ui.get();
    settings().Flags5 &= ~0x200000u;
    // The mask 0x3F0000 joins the six results page bits from 0x10000 to 0x200000 in Flags3. The
    // Line page has its bit 0x200 in Flags4, which is why two words are cleared and checked.
    settings().Flags3 &= ~0x3F0000u;
    settings().Flags4 &= ~0x200u;
    ui->ViewResultsTabsAll->trigger();
    EXPECT_EQ(settings().Flags3 & 0x3F0000u, 0x3F0000u);
    EXPECT_TRUE(settings().Flags4 & 0x200);
    EXPECT_FALSE(settings().Flags5 & 0x200000);  // Warnings stays as it was

    // The three toolbar bits are spread over three words: the editor toolbar in Flags2V45, the
    // file toolbar in Flags3 and the main toolbar in Flags40.
    ui->ViewToolbarsNone->trigger();
    EXPECT_FALSE(settings().Flags2V45 & 0x8000000);
    EXPECT_FALSE(settings().Flags3 & 0x4000);
    EXPECT_FALSE(settings().Flags40 & 0x4);
    EXPECT_TRUE(ui->MainToolbarSPX->isHidden());
    form().ViewToolbarsPopup();
    EXPECT_TRUE(ui->ViewToolbarsNone->isChecked());
    EXPECT_FALSE(ui->ViewToolbarsAll->isChecked());
    // One toolbar shown out of several is the mixed state, in which neither the None item nor the
    // All item may be checked.
    ui->ViewToolbarsFile->trigger();
    form().ViewToolbarsPopup();
    EXPECT_FALSE(ui->ViewToolbarsNone->isChecked());
    EXPECT_FALSE(ui->ViewToolbarsAll->isChecked());
    ui->ViewToolbarsAll->trigger();
    EXPECT_FALSE(ui->EditorToolbarSPX->isHidden());
    form().ViewToolbarsPopup();
    EXPECT_TRUE(ui->ViewToolbarsAll->isChecked());

    settings().Flags4 &= ~0xC00u;
    settings().Flags40 &= ~0x80u;
    // The gutter bars also span two words, 0xC00 in Flags4 and 0x80 in Flags40. The check of the
    // line numbers shows that the command reaches the edit view without a further applySettings.
    ui->ViewAllGutterBars->trigger();
    EXPECT_EQ(settings().Flags4 & 0xC00u, 0xC00u);
    EXPECT_TRUE(settings().Flags40 & 0x80);
    EXPECT_TRUE(ui->LMDEdit1->gutterBars().lineNumbers);

    // This bit belongs to the editor configuration's Flags40, a different word from the Flags40 of
    // the interface settings used above. Its starting value is not set here, hence the
    // exclusive-or.
    const std::uint32_t highlight = prgconfigclass::kFlags40HighlightMessageLines;
    const std::uint32_t before = prg->editorConfig->Flags40;
    ui->LineHighlightButton->trigger();
    EXPECT_EQ(prg->editorConfig->Flags40 ^ before, highlight);
    EXPECT_EQ(ui->LineHighlightButton->isChecked(), bool(prg->editorConfig->Flags40 & highlight));
}

// The two settings depend on each other in one direction: wrapping at the ruler needs word wrap,
// so switching it on brings word wrap along, while switching it off leaves word wrap as it is.
TEST_F(DocksTest, WrapAtTheMarginSwitchesWordWrapOnButNotOff) {
    settings().Flags40 &= ~(interfaceclass::kFlags40WordWrap | interfaceclass::kFlags40WrapAtRuler);
    form().ui->ViewWordWrapAtMargin->trigger();
    EXPECT_TRUE(settings().Flags40 & interfaceclass::kFlags40WrapAtRuler);
    EXPECT_TRUE(settings().Flags40 & interfaceclass::kFlags40WordWrap);
    EXPECT_EQ(status(), "Turning on word wrap too.");
    EXPECT_EQ(form().ui->LMDEdit1->viewSettings().wrap, EditWrap::Ruler);
    // A second item for the same setting: it must clear the bit the View item set, not keep a
    // state of its own.
    form().ui->OptionsWrapAtMargin->trigger();
    EXPECT_FALSE(settings().Flags40 & interfaceclass::kFlags40WrapAtRuler);
    EXPECT_TRUE(settings().Flags40 & interfaceclass::kFlags40WordWrap);

    // Before start-up has finished nothing changes, and the item shows the setting still.
    prg->runtimeState->startupFinished = 0;
    // Qt flips the mark of a checkable action before its handler runs. A handler that refuses the
    // change therefore has to put the mark back, or the item would show wrap as on while the bit
    // is off.
    form().ui->ViewWordWrapAtMargin->trigger();
    EXPECT_FALSE(settings().Flags40 & interfaceclass::kFlags40WrapAtRuler);
    EXPECT_FALSE(form().ui->ViewWordWrapAtMargin->isChecked());
}

// Follows the rulers through their whole life: absent, created by the toggles, placed beside the
// text, aligned with columns and lines, moved by scrolling and removed again. Positions are
// compared with what Scintilla reports, so the test does not depend on a font size.
TEST_F(DocksTest, TheRulerItemsDrawTheRulersInBothEditViews) {
    const auto ui = form().ui.get();
    settings().Flags3 &= ~(interfaceclass::kFlags3HorzRuler | interfaceclass::kFlags3VertRuler);
    fileinfoclass* d = openWith(u"");
    // Lines of one letter, so that the columns stand at equal steps in any font.
    std::u16string text;
    // Thirty equal letters keep column 10 well inside the evenly spaced part, and forty lines
    // leave enough text to scroll by five lines later.
    for (int line = 1; line <= 40; ++line) text += u"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn " + u16(std::to_string(line)) + u"\n";
    d->editDocument->setText(text);
    form().applySettings(0);
    // With the bits off a view has no ruler object at all: the accessors return null instead of a
    // hidden widget.
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2}) {
        EXPECT_EQ(view->horizontalRuler(), nullptr);
        EXPECT_EQ(view->verticalRuler(), nullptr);
    }
    waitForEvents(10);  // the scroll bars the text needs come with its layout
    // Taken only after the events ran, because this rectangle is the base for the ruler offsets
    // below and for the comparison at the end.
    const QRect textBefore = ui->LMDEdit1->viewport()->geometry();

    ui->ViewHorzRuler->trigger();
    ui->ViewVertRuler->trigger();
    waitForEvents(10);
    for (EditView* view : {ui->LMDEdit1, ui->LMDEdit2}) {
        ASSERT_NE(view->horizontalRuler(), nullptr);
        ASSERT_NE(view->verticalRuler(), nullptr);
    }
    EditView& view = *ui->LMDEdit1;
    // These references are good only while the rulers are switched on. After the toggles at the
    // end the accessors return null again, so nothing below that point may use them.
    EditRuler& across = *view.horizontalRuler();
    EditRuler& down = *view.verticalRuler();
    EXPECT_TRUE(across.isVisible());
    EXPECT_TRUE(down.isVisible());
    // The strips take room beside the text instead of covering it.
    const QRect textNow = view.viewport()->geometry();
    EXPECT_EQ(textNow.top(), textBefore.top() + across.thickness());
    EXPECT_EQ(textNow.left(), textBefore.left() + down.thickness());
    // QRect::bottom() and right() name the last pixel inside the rectangle, so adding 1 gives the
    // first pixel outside, where the text must start without gap or overlap.
    EXPECT_EQ(across.geometry().bottom() + 1, textNow.top());
    EXPECT_EQ(down.geometry().right() + 1, textNow.left());

    // Column 10's long mark stands over the gap between the tenth and eleventh character of the first line.
    const auto numbered = [](const EditRuler& ruler, int number) {
        for (const RulerMark& mark : ruler.marks())
            if (mark.number == number) return mark.at;
        // No mark with that number gives -1, which the ASSERT_GE on column 10 tells apart from a
        // real position.
        return -1;
    };
    const int column10 = numbered(across, 10);
    ASSERT_GE(column10, 0);
    // Scintilla counts lines from 0, so this asks for the position at column 10 of the first line;
    // the next call turns it into an x inside the text area.
    const long position10 = view.SendScintilla(QsciScintillaBase::SCI_FINDCOLUMN, 0UL, 10L);
    const long x10 = view.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position10);
    // The mark is measured from the ruler's own left edge and x10 from the text's, so the distance
    // between the edges is added. With the text 20 pixels right of the ruler's edge and x10 at 90,
    // the mark belongs at 110.
    EXPECT_EQ(column10, textNow.left() - across.x() + x10);
    // Line 10's mark is level with the tenth line.
    const int line10 = numbered(down, 10);
    const long y10 = view.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                        view.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 9UL));
    EXPECT_EQ(line10, y10);
    // Scrolled down by five lines, the marks move with the text.
    view.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 5UL);
    // The tenth line becomes the fifth visible one and thus keeps its mark, now five line heights
    // further up.
    EXPECT_EQ(numbered(down, 10), y10 - 5 * view.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));

    view.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
    waitForEvents(10);
    saveShot(view.grab().toImage(), "edit-view-rulers.png");

    // Off again: the strips go and the text takes its room back.
    ui->ViewHorzRuler->trigger();
    ui->ViewVertRuler->trigger();
    EXPECT_EQ(view.horizontalRuler(), nullptr);
    EXPECT_EQ(view.verticalRuler(), nullptr);
    // (The window's other rows may have changed its height meanwhile: the text's corner and width are compared.)
    waitForEvents(10);
    EXPECT_EQ(view.viewport()->geometry().topLeft(), textBefore.topLeft());
    EXPECT_EQ(view.viewport()->width(), textBefore.width());
}

// Tries to close the Message Window in two ways, by its menu item and by the panel's own toggle
// action. After both the panel, its bit and the menu's check mark must still agree that it is
// shown.
TEST_F(DocksTest, TheMessageWindowStaysWhileBeginnerModeRefusesItsClose) {
    DockablePanel* panel = form().ui->MessagePanelSPX;
    settings().Flags3 |= interfaceclass::kFlags3BeginnerMode | interfaceclass::kFlags3MessageWindow;
    form().applySettings(0);
    // If the panel were hidden at this point, the triggers would ask to show it and the refusal
    // would not be tested.
    ASSERT_TRUE(panel->isVisible());
    // The refusal is a short notice in the status bar, not a dialog.
    form().ui->ViewMessage->trigger();
    EXPECT_TRUE(settings().Flags3 & interfaceclass::kFlags3MessageWindow);
    EXPECT_TRUE(panel->isVisible());
    // Refreshes the check marks as opening the menu would, so a mark left flipped by the refused
    // click would be caught.
    form().ViewWindowsPopup();
    EXPECT_TRUE(form().ui->ViewMessage->isChecked());
    // Its toggle item (the window's own context menu) is refused the same way.
    panel->toggleViewAction()->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(settings().Flags3 & interfaceclass::kFlags3MessageWindow);
    // An empty record means that no modal dialog came up during either attempt.
    EXPECT_TRUE(script.shown().empty());
}

// A panel's visibility changes for two reasons, the user closing it or another tab covering it,
// and the setting may follow only the first. Otherwise merely bringing another tab forward would
// switch a panel off for good.
TEST_F(DocksTest, ClosingOrShowingAPanelOrToolbarSetsItsBitTabbingDoesNot) {
    const auto ui = form().ui.get();
    settings().Flags3 &= ~interfaceclass::kFlags3BeginnerMode;
    settings().Flags3 |= interfaceclass::kFlags3StructurePanel | interfaceclass::kFlags3OpenDocumentsPanel |
                         interfaceclass::kFlags3MessageWindow;
    form().applySettings(0);
    // Two panels in one tab group: the one behind is hidden by Qt, its setting stays.
    ui->OpenDockablePanelSPX->moveToSite(ui->RightDockSite);
    form().tabifyDockWidget(ui->StructureDockablePanelSPX, ui->OpenDockablePanelSPX);
    ui->OpenDockablePanelSPX->raise();
    // The hiding of the covered panel may reach its handlers through the event loop, so the bit is
    // read only after events have run.
    waitForEvents(20);
    EXPECT_TRUE(settings().Flags3 & interfaceclass::kFlags3StructurePanel);

    struct Case {
        QWidget* component;
        Word word;
        std::uint32_t bit;
    };
    const Case cases[] = {{ui->StructureDockablePanelSPX, &interfaceclass::Flags3, 0x2000000},
                          {ui->OpenDockablePanelSPX, &interfaceclass::Flags3, 0x8000000},
                          {ui->MessagePanelSPX, &interfaceclass::Flags3, 0x20},
                          {ui->MainToolbarSPX, &interfaceclass::Flags40, 0x4},
                          {ui->FileToolbarSPX, &interfaceclass::Flags3, 0x4000},
                          {ui->EditorToolbarSPX, &interfaceclass::Flags2V45, 0x8000000}};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QAction* toggle = nullptr;
        if (auto* panel = qobject_cast<DockablePanel*>(cases[i].component)) {
            // Shown first, so that the close which follows is a real change from visible to
            // hidden.
            panel->show();
            panel->close();  // its close button
            toggle = panel->toggleViewAction();
        } else {
            // Whatever is not a DockablePanel is taken for a QToolBar without a check. A row with
            // another kind of widget would need its own branch.
            auto* toolbar = static_cast<QToolBar*>(cases[i].component);
            toolbar->show();
            toggle = toolbar->toggleViewAction();
            toggle->trigger();  // the window's context menu hides it
        }
        EXPECT_FALSE(settings().*cases[i].word & cases[i].bit);
        EXPECT_TRUE(cases[i].component->isHidden());
        // The same action must now show the component again. That works only if its checked state
        // followed the close; if it were still checked, this trigger would ask to hide.
        toggle->trigger();
        EXPECT_TRUE(settings().*cases[i].word & cases[i].bit);
        EXPECT_FALSE(cases[i].component->isHidden());
    }
}

// Moves the Message Window between docks and compares three places where the dock rules show: the
// minimise button, the entries of the title's popup, and the answers of panelMayDockAt and
// isAreaAllowed.
TEST_F(DocksTest, TheMessageWindowMinimisesExceptInTheResultsWindowsRightDock) {
    const auto ui = form().ui.get();
    DockablePanel* panel = ui->MessagePanelSPX;
    ASSERT_NE(ui->ResultWindowRightDock, nullptr);
    EXPECT_TRUE(panel->isMinimizeEnabled());
    panel->moveToSite(ui->ResultWindowRightDock);
    EXPECT_FALSE(panel->isMinimizeEnabled());
    // The left dock of the results window does not share the restriction, and leaving the right
    // dock must give the minimise button back.
    panel->moveToSite(ui->ResultWindowLeftDock);
    EXPECT_TRUE(panel->isMinimizeEnabled());
    // The title's popup offers the docks the rules allow: the results window's sides for the Message Window
    // only, and no dock above or below the editors for a Shell pane.
    const auto offered = [&](DockablePanel* which) {
        // The popup is filled for the panel passed in, so its actions are read right after the
        // call. Separators are left out to compare the captions alone.
        form().DockPopupPopup(which);
        QStringList captions;
        for (QAction* item : ui->DockPopup->actions())
            if (!item->isSeparator()) captions << item->text();
        return captions;
    };
    EXPECT_EQ(offered(panel), QStringList({"Dock &Left of the Editors", "Dock &Right of the Editors",
                                           "Dock &Below the Editors", "Dock Left of the Re&sults",
                                           "Dock Right of the Res&ults", "&Float"}));
    EXPECT_EQ(offered(ui->Shell1DockablePanelSPX),
              QStringList({"Dock &Left of the Editors", "Dock &Right of the Editors", "&Float"}));
    // The popup was last filled for Shell 1, whose entries are fewer, so it has to be filled for
    // the Message Window again before one is chosen by index.
    form().DockPopupPopup(panel);
    // Index 4 is the fifth entry, "Dock Right of the Results". The raw action list counts
    // separators as well, so one placed above that entry would shift the index.
    ui->DockPopup->actions()[4]->trigger();
    EXPECT_EQ(panel->site(), ui->ResultWindowRightDock);
    EXPECT_FALSE(panel->isMinimizeEnabled());
    // The results window's sides take the Message Window only.
    EXPECT_TRUE(form().panelMayDockAt(*panel, *ui->ResultWindowRightDock));
    EXPECT_FALSE(form().panelMayDockAt(*ui->Shell1DockablePanelSPX, *ui->ResultWindowRightDock));
    EXPECT_FALSE(form().panelMayDockAt(*ui->Shell1DockablePanelSPX, *ui->BottomDockSite));
    // The allowed areas are what Qt consults while a panel is dragged, so they have to agree with
    // the rules the popup uses.
    EXPECT_FALSE(ui->Shell2DockablePanelSPX->isAreaAllowed(Qt::TopDockWidgetArea));
    EXPECT_TRUE(ui->WebBrowserPanelSPX->isAreaAllowed(Qt::TopDockWidgetArea));
}

// Calls the activation handler directly, with false for a program going to the background and true
// for its return, so no real change of the active window is needed.
TEST_F(DocksTest, AFloatingBrowserPanelHidesWhileTheProgramIsInactiveIfAsked) {
    DockablePanel* panel = form().ui->WebBrowserPanelSPX;
    settings().Flags40 |= interfaceclass::kFlags40WebBrowser;
    settings().Flags3 |= interfaceclass::kFlags3BrowserHideInactive;
    panel->show();
    form().browserPanelFollowsActivation(false);  // docked: stays
    EXPECT_FALSE(panel->isHidden());
    // From here on the panel floats, the only state in which the option hides it. The same call
    // left the docked panel alone.
    panel->setFloatingPanel();
    panel->show();
    form().browserPanelFollowsActivation(false);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(settings().Flags40 & interfaceclass::kFlags40WebBrowser);  // the setting stays
    // Because hiding left the bit set, the handler can tell that the panel is still wanted and
    // show it again.
    form().browserPanelFollowsActivation(true);
    EXPECT_FALSE(panel->isHidden());
    // Without the option a floating panel stays in view even when the program is inactive.
    settings().Flags3 &= ~interfaceclass::kFlags3BrowserHideInactive;
    form().browserPanelFollowsActivation(false);
    EXPECT_FALSE(panel->isHidden());
}

TEST_F(DocksTest, AStoredLayoutThatDoesNotFitLeavesThePanelsAtTheirDefaults) {
    const auto ui = form().ui.get();
    KXRegistryExW& registry = *prg->globalConfig.registry;
    registry.setRootKey(RegistryRoot::CurrentUser);
    // The second argument asks for the key to be created, since nothing may have stored a layout
    // yet.
    ASSERT_TRUE(registry.openKey(TZOLQEFormTestAccess::kToolbarLayoutKey, true));
    // A Shell pane below the editors (refused), an unknown site, an unknown panel, a floating place off every
    // screen, and the Message Window beside the results (allowed).
    registry.registry().writeString(kDockLayoutValue,
                                    u"panel\tShell1DockablePanelSPX\tBottom\t0\t0\t0\t0\t0\n"
                                    u"panel\tOpenDockablePanelSPX\tNowhere\t0\t0\t0\t0\t0\n"
                                    u"panel\tNoSuchPanel\tLeft\t0\t0\t0\t0\t0\n"
                                    u"panel\tStructureDockablePanelSPX\t\t1\t-90000\t-90000\t300\t200\n"
                                    u"panel\tMessagePanelSPX\tResultWindowRightDock\t0\t0\t0\t0\t0\n");
    registry.close();
    // The lines are judged one by one: the four that do not fit are passed over, and the last one
    // must still take effect, as the check of the Message Window shows.
    form().loadToolbarLayout(0);
    EXPECT_EQ(ui->Shell1DockablePanelSPX->site(), ui->LeftDockSite);
    EXPECT_EQ(ui->OpenDockablePanelSPX->site(), ui->LeftDockSite);
    EXPECT_FALSE(ui->StructureDockablePanelSPX->isFloatingPanel());
    EXPECT_EQ(ui->MessagePanelSPX->site(), ui->ResultWindowRightDock);
}

// Moves the real splitter for the lower limit and a value in range, then calls the calculation
// directly for the upper limit and for rooms too small for both limits.
TEST_F(DocksTest, TheResultsSplitterKeepsTheResultsBetween150PixelsAnd85Percent) {
    const auto ui = form().ui.get();
    settings().Flags40 |= interfaceclass::kFlags40ResultsShown;
    form().applySettings(0);
    waitForEvents(10);
    const int room = ui->EditorAndResultsPanel->height();
    // With more than 300 pixels of room, 85 percent is more than 255, so neither 150 nor 200 can
    // run into the upper limit.
    ASSERT_GT(room, 300);
    struct Case {
        int dragged;
        int kept;
    };
    const Case cases[] = {{60, 150}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged);
        ui->EditorResultsSplitter->setLastPaneSize(c.dragged);
        waitForEvents(10);
        // Setting the size only places the pane. The handler for a finished drag is what applies
        // the limits: 60 is raised to 150, while 200 is kept.
        form().EditorResultsSplitterMoved();
        waitForEvents(10);
        EXPECT_NEAR(ui->ResultsPanel->height(), c.kept, 2);
        // The setting is stored in pixels at 96 dpi, so the height kept on this screen is
        // converted before the comparison. Two pixels of difference are accepted.
        EXPECT_NEAR(settings().HorzSplit1Position, toPixelsAt96(c.kept), 2);
    }
    // The arithmetic alone, for rooms the offscreen screen cannot give.
    EXPECT_EQ(TZOLQEFormTestAccess::movedResultsHeight(950, 1000), 850);
    // Exactly at the limit nothing changes, as 85 percent of 1000 is 850.
    EXPECT_EQ(TZOLQEFormTestAccess::movedResultsHeight(850, 1000), 850);
    EXPECT_EQ(TZOLQEFormTestAccess::movedResultsHeight(140, 100), 150);  // the least height wins over the share
    // The lower limit is not applied again after the share: 160 passes the 150 test, is then cut
    // to 85 percent of 100 and stays at 85. A request for 140 in the same room gives 150.
    EXPECT_EQ(TZOLQEFormTestAccess::movedResultsHeight(160, 100), 85);
    // The other splitters keep their place in percent, once start-up has finished.
    ui->LMDEditsSplitter->setPercent(30);
    form().splitterPositionChanged(ui->LMDEditsSplitter);
    // Compared with the percent the splitter reports instead of the 30 asked for, as it may have
    // settled on a slightly different value.
    EXPECT_EQ(settings().EditorSplitPositionV16, ui->LMDEditsSplitter->percent());
}

TEST_F(DocksTest, StatusBarClicksAndTheCaretPositionAfterAJump) {
    openWith(u"one\ntwo\nthree four\n");
    EditView* view = form().ui->LMDEdit1;
    // Sends only the button's release, which is the event the label acts on. sendEvent delivers it
    // before returning, so the result can be checked on the next line.
    const auto click = [](QWidget* label) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &release);
    };
    click(form().ui->EditorStatusBarInsOvrLabel);
    EXPECT_TRUE(view->overwriteMode());
    EXPECT_EQ(form().ui->EditorStatusBarInsOvrLabel->text(), "OVR");
    click(form().ui->EditorStatusBarInsOvrLabel);
    EXPECT_FALSE(view->overwriteMode());
    EXPECT_EQ(form().ui->EditorStatusBarInsOvrLabel->text(), "INS");

    goToLine(view, 2, 6, 0);
    waitForEvents(20);
    EXPECT_EQ(form().ui->DocLocationStatusBarLabel->text(), "3: 7");
}

// The structure view lists entries that can lead to a place in the document. An entry without one
// must leave the document's caret alone, whether the handler is called directly or reached by a
// mouse event.
TEST_F(DocksTest, AStructureClickWithoutAPlaceLeavesTheEditorWhereItIs) {
    openWith(u"one\ntwo\nthree\n");
    goToLine(form().ui->LMDEdit1, 1, 2, 0);
    EditView* structure = form().ui->LMDStructureEdit2;
    structure->setText(QStringLiteral("html\n  body\n"));
    goToLine(structure, 1, 0, kGoNoFocus);
    // The document is not checked: the entry names no line, so only the structure line flashes.
    form().StructureEdit2MouseUp(structure, Qt::NoModifier);
    EXPECT_EQ(getCaretLine(form().ui->LMDEdit1), 1);
    EXPECT_EQ(getCaretPosition(form().ui->LMDEdit1).column, 2);
    FlashLineList& flashes = *prg->runtimeState->lineFlashes;
    // The flash is looked up at the structure view's own caret, which shows that the handler ran
    // and did not just return early.
    EXPECT_NE(findForViewOffset(flashes, structure, structure->caretOffset()), nullptr);
    // A left click released over the view runs the same handler.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), structure->viewport()->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // Mouse events of a scrolling view arrive at its viewport, so the event goes there and not to
    // the view itself.
    QApplication::sendEvent(structure->viewport(), &release);
    EXPECT_EQ(getCaretLine(form().ui->LMDEdit1), 1);
}

// Next and Previous depend on there being more than one tab, First and Last also on which tab is
// selected. One document and then the two ends of a strip of three cover these cases.
TEST_F(DocksTest, TheViewMenuEnablesTheDocumentStepsByTheTabs) {
    const auto ui = form().ui.get();
    open();
    form().MainViewSubmenuPopup();
    for (QAction* item : {ui->ViewNextDocument, ui->ViewPreviousDocument, ui->FirstTabBtn, ui->LastTabBtn})
        EXPECT_FALSE(item->isEnabled());
    open();
    open();
    form().selectTabWithIndex(nullptr, 0, nullptr, 0);
    form().MainViewSubmenuPopup();
    // Previous is enabled although the first tab is selected, so these two steps must not be tied
    // to the position.
    EXPECT_TRUE(ui->ViewNextDocument->isEnabled());
    EXPECT_TRUE(ui->ViewPreviousDocument->isEnabled());
    EXPECT_FALSE(ui->FirstTabBtn->isEnabled());
    EXPECT_TRUE(ui->LastTabBtn->isEnabled());
    // Tab indexes start at 0, so 2 is the last of the three tabs.
    form().selectTabWithIndex(nullptr, 2, nullptr, 0);
    form().MainViewSubmenuPopup();
    EXPECT_TRUE(ui->FirstTabBtn->isEnabled());
    EXPECT_FALSE(ui->LastTabBtn->isEnabled());
}

TEST_F(DocksTest, AMiddleClickClosesTheTabUnderTheMouseOnly) {
    fileinfoclass* first = nullptr;
    fileinfoclass* second = nullptr;
    ASSERT_EQ(open(file("a.html", "<p>a"), 0, &first), 0);
    ASSERT_EQ(open(file("b.html", "<p>b"), 0, &second), 0);
    TabStrip& strip = tabs(1);
    // The tab rectangles used below are only settled once the strip has laid out its tabs.
    waitForEvents(10);
    const auto press = [&](Qt::MouseButton button, QPoint at) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), strip.mapToGlobal(QPointF(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&strip, &event);
    };
    const QRect last = strip.tabRect(strip.count() - 1);
    // Forty pixels past the last tab's right edge is still sent to the strip but hits no tab, so
    // nothing may close.
    press(Qt::MiddleButton, QPoint(last.right() + 40, last.center().y()));  // beside the last tab
    EXPECT_EQ(documents().inarray, 2u);
    press(Qt::LeftButton, strip.tabRect(0).center());  // another button closes nothing
    EXPECT_EQ(documents().inarray, 2u);
    press(Qt::MiddleButton, strip.tabRect(0).center());
    EXPECT_EQ(documents().inarray, 1u);
    // The second document is still open, so the one that closed was the first, whose tab was under
    // the mouse.
    EXPECT_TRUE(form().isOpenDocument(second));
}

// Uses one document with a path and one without, because copying a path succeeds for the first and
// has to report failure for the second.
TEST_F(DocksTest, TheOpenDocumentsPopupActsOnTheSelectedRow) {
    const auto ui = form().ui.get();
    settings().Flags3 |= interfaceclass::kFlags3OpenDocumentsPanel;
    form().applySettings(0);
    fileinfoclass* first = nullptr;
    fileinfoclass* second = nullptr;
    // The "&" in the name would be taken for a mnemonic in a menu or tab caption; the list has to
    // show it unchanged.
    const std::string path = file("R&D notes.html", "<p>a");
    ASSERT_EQ(open(path, 0, &first), 0);
    ASSERT_EQ(open({}, 0, &second), 0);
    ReportListView* list = ui->OpenedListView;
    form().refillOpenedList(1);
    ASSERT_EQ(list->count(), 2);
    // Finds a row by the document it carries, because the list has its own sort order and the
    // order of opening says nothing about the row. Without a match it returns -1.
    const auto rowOf = [&](fileinfoclass* d) {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row).data == d) return row;
        return -1;
    };

    // With no row selected the commands have nothing to act on, so the popup must disable them.
    list->setSelectedIndex(-1);
    form().OpenDocsPopupPopup();
    for (QAction* item : {ui->OpenedSave, ui->OpenedClose, ui->OpenedCopyPath}) EXPECT_FALSE(item->isEnabled());

    list->setSelectedIndex(rowOf(first));
    form().OpenDocsPopupPopup();
    for (QAction* item : {ui->OpenedSave, ui->OpenedClose, ui->OpenedCopyPath}) EXPECT_TRUE(item->isEnabled());
    ui->OpenedCopyPath->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), path);
    EXPECT_EQ(status(), "Path copied.");
    // The row's name is plain text: the "&" shows as it is.
    EXPECT_EQ(list->item(rowOf(first)).caption, "R&D notes.html");

    // The untitled document was opened last and is current, so the click has to change the
    // selection to pass this check.
    form().OpenedListViewClick(rowOf(first));
    EXPECT_EQ(form().getCurrentFileInfo(), first);

    list->setSelectedIndex(rowOf(second));
    ui->OpenedCopyPath->trigger();
    EXPECT_EQ(status(), "Path NOT copied. Is a full path available?");
    // Close acts on the selected row, not on the current document: the first document is current
    // here and the second one goes.
    ui->OpenedClose->trigger();
    EXPECT_FALSE(form().isOpenDocument(second));
    // A row whose document went meanwhile enables nothing and closes nothing.
    ui->OpenedRefresh->trigger();
    EXPECT_EQ(list->count(), 1);
}

// Makes pictures of the menus, the full window and the popup for a person to look at. Apart from
// the icon checks at the end, only a failure to save a picture can fail it.
TEST_F(DocksTest, ScreenshotsOfTheViewMenuTheWholeWindowAndTheOpenDocumentsPopup) {
    const auto ui = form().ui.get();
    open(file("index.html", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Docks</title></head>\n"
                            "<body>\n  <p>Every panel and toolbar.</p>\n</body>\n</html>\n"));
    open(file("R&D.css", "p { color: navy; }\n"));
    settings().Flags3 &= ~interfaceclass::kFlags3BeginnerMode;
    settings().Flags40 |= 0x4 | 0x8 | 0x400 | 0x80;
    settings().Flags2V45 |= 0x8000000;
    // The same bits as in the toggle tables: the file toolbar, the Message Window, the Structure
    // panel and the Open Documents panel.
    settings().Flags3 |= 0x4000 | 0x20 | 0x2000000 | 0x8000000;
    form().resize(1280, 900);
    form().applySettings(0);
    form().refillOpenedList(1);
    waitForEvents(50);
    // Refreshes the items' states first, since the menus are grabbed without the user opening
    // them.
    form().MainViewSubmenuPopup();
    saveShot(grabMenuWithSubmenu(*ui->ViewMenu, *ui->ViewToolbars), "docks_view_menu_toolbars.png");
    saveShot(grabMenuWithSubmenu(*ui->ViewMenu, *ui->ViewWindows), "docks_view_menu_windows.png");
    saveShot(form().grab().toImage(), "docks_all_toolbars_and_panels.png");
    ui->OpenedListView->setSelectedIndex(0);
    // popup() returns at once, unlike exec(), so the menu can be grabbed while it is open. The
    // wait gives it time to be drawn, and it is hidden afterwards so that it does not keep the
    // mouse and keyboard.
    ui->OpenDocsPopup->popup(QPoint(0, 0));
    waitForEvents(50);
    saveShot(ui->OpenDocsPopup->grab().toImage(), "docks_open_documents_popup.png");
    ui->OpenDocsPopup->hide();
    // Every named image of the editor icons is there.
    EXPECT_EQ(ui->V11EditorIcons->count(), EditorIcon::kCount);
    EXPECT_FALSE(ui->ValidateBigBtn->icon().isNull());
}

}  // namespace
