// tzolqeform_inserters_test.cpp - the text inserters in the main window: items clicked on a real document
// (wrapping, placeholders, Shift, XHTML, line texts, the programs they start), hiding, showing and reloading
// through the toolbar, the View and Options commands and Repeat Last, the load-failure dialog shown once, hints in
// the toolbar's label, the layout record's round trip through the registry, the session's places kept when an
// inserter shows for the first time, and a screenshot of the docked bars.
#include "tests/mainwindow/documentwindowtest.h"

#include "editor/inserterclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/base/programstart.h"
#include "platform/base/registrystore.h"
#include "platform/ui/dockpanels.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/menubartoolbar.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/widgethelpers.h"
#include "program/prgconfigclass.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr const char* kItems = R"(<?xml version="1.0"?>
<zoltaginserterconfiguration>
  <tag menu="Tags" caption="P" inserttext="&lt;p&gt;|&lt;/p&gt;" hint="Paragraph &amp; more" />
  <tag menu="Tags" caption="Brace" inserttext="{\r\t|\r\b}" />
  <tag menu="Tags" caption="Amp" inserttext="&amp;amp;" />
  <tag menu="Tags" caption="Br" inserttext="&lt;br&gt;" flags="64" />
  <tag menu="Tags" caption="Li" inserttext="|" prependeachline="&lt;li&gt;" appendeachline="&lt;/li&gt;" />
  <tag menu="Tags" caption="Shift" inserttext="b" shiftprependtext="a" />
  <tag menu="Tags" submenu="More->Deeper" caption="Deep" inserttext="deep" />
  <tag menu="Tags" caption="Tool" shellexecute="/bin/touch" shellparams="%1" />
  <tag menu="Inserter" caption="Hide" flags="8" />
  <tag menu="Inserter" caption="Reload" command="2" />
</zoltaginserterconfiguration>
)";

constexpr const char16_t* kXhtmlHead = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n";

std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c == u'\n') out += "\\n";
        else if (c == u'\t') out += "\\t";
        else out.push_back(static_cast<char>(c));
    }
    return out;
}

QAction* findEntry(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* action : actions) {
        if (action->text() == caption) return action;
        if (QMenu* menu = action->menu()) {
            emit menu->aboutToShow();  // a menu gets its entries when it first opens
            if (QAction* found = findEntry(menu->actions(), caption)) return found;
        }
    }
    return nullptr;
}

/// Shown in its window (the tests do not show the window itself).
bool shown(const QWidget* widget) { return widget && !widget->isHidden(); }

class InsertersTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->editorConfig->SaveFileFormat = 2;  // LF: new lines in the texts below are "\n"
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipRepeatLast;
        config = file("inserter.xml", kItems);
        html().configFile.setString(u16(config).c_str());
        flags() = inserterclass::kHtml;
        // The window built the HTML inserter from its default file; it reads the test's file instead.
        form().inserterCommand(inserterclass::kHtml, InserterHost::kReloadConfiguration);
        ASSERT_TRUE(html().toolbar);
        ASSERT_NE(entry("P"), nullptr);
        ASSERT_EQ(open({}, 0, &doc), 0);
        view = form().ui->LMDEdit1;
        form().ui->ActiveEditView = view;
    }
    void TearDown() override {
        forceShiftDown(std::nullopt);
        DocumentWindowTest::TearDown();
    }
    inserterclass& html() { return *findInserter(prg->runtimeState->inserters.get(), inserterclass::kHtml); }
    std::uint32_t& flags() { return prg->interfaceSettings->TextInserterFlags; }
    QAction* entry(const char* caption) {
        return html().toolbar ? findEntry(html().toolbar->menus()->actions(), QString::fromUtf8(caption)) : nullptr;
    }
    void click(const char* caption) {
        QAction* item = entry(caption);
        ASSERT_NE(item, nullptr) << caption;
        item->trigger();
    }
    std::string text() { return narrow(doc->editDocument->text()); }
    std::string config;
    fileinfoclass* doc = nullptr;
    EditView* view = nullptr;
};

}  // namespace

TEST_F(InsertersTest, ItemsInsertTheirSnippetsIntoTheCurrentDocument) {
    struct Case {
        const char* item;
        const char16_t* text;
        std::int32_t anchor, caret;  ///< the selection before
        bool shift;
        bool xhtml;
        const char* after;
    };
    const Case cases[] = {
        {"P", u"abc", 0, 3, false, false, "<p>abc</p>"},
        {"P", u"", 0, 0, false, false, "<p></p>"},
        {"Amp", u"", 0, 0, false, false, "&amp;"},
        {"Amp", u"", 0, 0, true, false, "&"},  // Shift decodes an entity
        {"\u2022 Shift", u"", 0, 0, true, false, "ab"},
        {"\u2022 Shift", u"", 0, 0, false, false, "b"},
        {"Br", u"", 0, 0, false, false, "<br>"},
        {"Br", u"", 0, 0, false, true, "<br />"},
        {"Li", u"a\nb", 0, 3, false, false, "<li>a</li>\\n<li>b</li>"},
        {"Deep", u"", 0, 0, false, false, "deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.shift ? " shift" : "") + (c.xhtml ? " xhtml" : ""));
        const std::u16string head = c.xhtml ? kXhtmlHead : u"";
        doc->editDocument->setText(head + c.text);
        const auto offset = static_cast<std::int32_t>(head.size());
        view->setSelectionOffsets(offset + c.anchor, offset + c.caret);
        forceShiftDown(c.shift);
        click(c.item);
        EXPECT_EQ(text(), narrow(head) + c.after);
    }
    // The wrapped selection is selected again.
    doc->editDocument->setText(u"abc");
    view->setSelectionOffsets(0, 3);
    forceShiftDown(false);
    click("P");
    EXPECT_EQ(narrow(view->selectedText16()), "abc");
}

TEST_F(InsertersTest, APlaceholderKeepsTheIndentedMiddleLineAndGoesAgain) {
    view->setIndentationsUseTabs(true);
    doc->editDocument->setText(u"");
    click("Brace");
    EXPECT_EQ(text(), "{\\n\\t\\n}");
    // The caret stands on the indented middle line, behind its tab.
    EXPECT_EQ(view->caretOffset(), 3);
}

TEST_F(InsertersTest, AnItemsProgramStartsWithTheDocumentAndInsertsNothing) {
    std::vector<std::vector<std::string>> started;
    setProgramSpawner([&](const std::string&, const std::vector<std::string>& arguments, const std::string&) {
        started.push_back(arguments);
        return 0;
    });
    doc->editDocument->setText(u"x");
    click("Tool");
    setProgramSpawner({});
    EXPECT_EQ(text(), "x");
    // The untitled document's location is empty: still one argument, never a missing one.
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"/bin/touch", ""}}));
}

TEST_F(InsertersTest, HiddenToolbarsItemsDoNothingAndViewShowsThemWithoutReadingAgain) {
    doc->editDocument->setText(u"");
    click("Amp");
    ASSERT_EQ(text(), "&amp;");
    QAction* amp = entry("Amp");
    form().ViewInsertersPopup();
    EXPECT_TRUE(form().ui->ViewTagInserter->isChecked());
    form().ui->ViewTagInserter->trigger();
    EXPECT_EQ(flags() & inserterclass::kHtml, 0u);
    EXPECT_FALSE(shown(html().toolbar));
    // Neither the item nor Repeat Last (which recorded it) does anything now.
    amp->trigger();
    form().TagsRepeatLastClick();
    EXPECT_EQ(text(), "&amp;");
    // The file changes; View > Inserters > HTML shows the same toolbar again without reading it.
    std::ofstream(config) << "<zoltaginserterconfiguration/>";
    form().ViewInsertersPopup();
    EXPECT_FALSE(form().ui->ViewTagInserter->isChecked());
    form().ui->ViewTagInserter->trigger();
    EXPECT_TRUE(shown(html().toolbar));
    EXPECT_EQ(entry("Amp"), amp);
    form().TagsRepeatLastClick();
    EXPECT_EQ(text(), "&amp;&amp;");
    // The item that hides its toolbar clears the bit.
    click("Hide");
    EXPECT_EQ(flags() & inserterclass::kHtml, 0u);
    EXPECT_FALSE(shown(html().toolbar));
    // None hides every toolbar; All shows them, building those never built.
    form().ui->ViewInsertersNone->trigger();
    EXPECT_EQ(flags() & inserterclass::kAllInserters, 0u);
    EXPECT_FALSE(shown(html().toolbar));
    form().ui->ViewInsertersAll->trigger();
    EXPECT_EQ(flags() & inserterclass::kAllInserters, inserterclass::kAllInserters);
    for (inserterclass* inserter : *prg->runtimeState->inserters) {
        ASSERT_TRUE(inserter->toolbar) << inserter->kind;
        EXPECT_TRUE(shown(inserter->toolbar));
        EXPECT_EQ(form().toolBarArea(inserter->toolbar), Qt::TopToolBarArea);
    }
}

TEST_F(InsertersTest, TheCloseButtonHidesAndReloadReadsTheFileAgainForgettingRepeatLast) {
    html().toolbar->closeButton()->click();
    EXPECT_EQ(flags() & inserterclass::kHtml, 0u);
    EXPECT_FALSE(shown(html().toolbar));
    flags() |= inserterclass::kHtml;
    form().ui->LMDEdit1->setFocus();
    for (int i = 0; i < 3; ++i) form().ApplicationEvents1Idle();  // the first calls may run queued commands
    EXPECT_TRUE(shown(html().toolbar));

    doc->editDocument->setText(u"");
    click("Amp");
    ASSERT_EQ(form().repeatLastKind, TZOLQEFormTestAccess::kRepeatInserterItem);
    std::ofstream(config) << "<zoltaginserterconfiguration><tag menu=\"New\" caption=\"Fresh\" /></zoltaginserterconfiguration>";
    MenuBarToolBar* old = html().toolbar;
    click("Reload");  // from an item of the toolbar it rebuilds
    waitForEvents(20);
    EXPECT_NE(html().toolbar.data(), old);
    EXPECT_NE(entry("Fresh"), nullptr);
    EXPECT_EQ(entry("Amp"), nullptr);
    EXPECT_EQ(form().repeatLastKind, TZOLQEFormTestAccess::kRepeatNothing);
    form().TagsRepeatLastClick();
    EXPECT_EQ(text(), "&amp;");
    EXPECT_EQ(flags() & inserterclass::kHtml, static_cast<std::uint32_t>(inserterclass::kHtml));
}

TEST_F(InsertersTest, AFileThatFailsToLoadIsReportedOnceAndItsBitCleared) {
    const struct {
        const char* name;
        std::string content;
        const char* errorText;
    } cases[] = {
        {"wrong-root.xml", "<config/>", "2004120701: can't find \"zoltaginserterconfiguration\" tag"},
        {"broken.xml", "<zoltaginserterconfiguration><tag>", nullptr},
    };
    std::size_t shownBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inserterclass& css = *findInserter(prg->runtimeState->inserters.get(), inserterclass::kCss);
        css.configFile.setString(u16(file(c.name, c.content)).c_str());
        flags() |= inserterclass::kCss;
        script.reply(0);
        form().ApplicationEvents1Idle();
        form().ApplicationEvents1Idle();  // no second dialog: the bit is cleared
        ASSERT_EQ(script.shown().size(), shownBefore + 1);
        const ModalDialogRecord& dialog = script.shown()[shownBefore++];
        EXPECT_EQ(dialog.caption, u"Zolvane: Failed to Load Inserter Configuration");
        EXPECT_EQ(dialog.instruction, u"Error loading inserter configuration file.");
        const std::u16string& shown = dialog.text;
        EXPECT_TRUE(shown.starts_with(u"Failed to load inserter configuration file \"" + css.configFile.toU16String() +
                                      u"\".\n\nMake sure that the file exists and that it is in the correct format."
                                      u"\n\nError(s): "));
        if (c.errorText) {
            EXPECT_TRUE(shown.ends_with(u16(c.errorText)));
        }
        EXPECT_EQ(flags() & inserterclass::kCss, 0u);
        EXPECT_FALSE(css.toolbar);
    }
}

TEST_F(InsertersTest, HintsShowInTheLabelWhileAnEntryIsHighlighted) {
    MenuBarToolBar& bar = *html().toolbar;
    QMenu* tags = bar.menus()->actions()[0]->menu();
    ASSERT_NE(tags, nullptr);
    emit tags->hovered(entry("P"));
    EXPECT_EQ(bar.shownText(), "Paragraph & more");
    emit tags->hovered(entry("\u2022 Shift"));
    EXPECT_EQ(bar.shownText(), "Shift (SHIFT prepends \"a\")");
    emit tags->aboutToHide();
    EXPECT_EQ(bar.shownText(), "HTML Inserter");
    // An entry of a hidden toolbar shows nothing.
    bar.hide();
    emit tags->hovered(entry("P"));
    EXPECT_EQ(bar.shownText(), "HTML Inserter");
}

TEST_F(InsertersTest, TheLayoutRecordRoundTripsThroughTheRegistry) {
    MenuBarToolBar* bar = html().toolbar;
    DockablePanel* shell = form().ui->Shell1DockablePanelSPX;
    ASSERT_EQ(shell->site(), form().ui->LeftDockSite);
    form().saveToolbarLayout(0);
    form().addToolBar(Qt::BottomToolBarArea, bar);
    shell->moveToSite(form().ui->RightDockSite);
    const bool shellShown = shell->isVisibleTo(&form());
    form().loadToolbarLayout(0);
    EXPECT_EQ(form().toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_EQ(shell->site(), form().ui->LeftDockSite);
    EXPECT_EQ(shell->isVisibleTo(&form()), shellShown);  // visibility follows the settings, not the record

    // A stored record naming what no longer exists, and lines that do not read: the rest still applies.
    RegistryStore store;
    store.setRootKey(RegistryRoot::CurrentUser);
    store.openKey(u"\\Software\\Brackenfold\\Zolvane v4\\Editor\\Interface", true);
    store.writeString(u"ToolbarLayout", u"panel\tGonePanel\tLeft\t0\t0\t0\t0\t0\n"
                                        u"toolbar\tGoneToolbar\ttop\t1\t1\t2\t3\t4\nnonsense\n"
                                        u"panel\tShell1DockablePanelSPX\tNoSuchSite\t0\t0\t0\t0\t0\n"
                                        u"panel\tShell1DockablePanelSPX\tRight\t0\tx\t0\t0\t0\n");
    const char garbage[] = "not a window state";
    store.writeBinary(u"ToolbarLayoutState", garbage, sizeof garbage);
    form().loadToolbarLayout(0);
    EXPECT_EQ(shell->site(), form().ui->LeftDockSite);
    EXPECT_EQ(form().toolBarArea(bar), Qt::TopToolBarArea);
}

// An inserter shown for the first time in a session takes its stored place; the toolbars the user moved in the
// session stay where they are.
TEST_F(InsertersTest, AnInserterShownLaterKeepsTheSessionsPlaces) {
    inserterclass& css = *findInserter(prg->runtimeState->inserters.get(), inserterclass::kCss);
    form().viewInsertersClick(inserterclass::kCss, true, false);
    ASSERT_TRUE(css.toolbar);
    form().addToolBar(Qt::BottomToolBarArea, css.toolbar);
    form().saveToolbarLayout(0);  // stored: the CSS bar below, the main toolbar on top
    delete css.toolbar.data();    // as in a session that has not built it yet
    ASSERT_FALSE(css.toolbar);
    QToolBar* main = form().ui->MainToolbarSPX;
    form().addToolBar(Qt::LeftToolBarArea, main);  // the user's move in this session
    form().viewInsertersClick(inserterclass::kCss, true, false);
    ASSERT_TRUE(css.toolbar);
    EXPECT_EQ(form().toolBarArea(main), Qt::LeftToolBarArea);
    EXPECT_EQ(form().toolBarArea(css.toolbar), Qt::BottomToolBarArea);
    EXPECT_TRUE(shown(css.toolbar));
    EXPECT_EQ(form().toolBarArea(html().toolbar), Qt::TopToolBarArea);
}

TEST_F(InsertersTest, ScreenshotOfTheDockedToolbarsWithADropDownAndItsHint) {
    flags() |= inserterclass::kCss;
    form().ApplicationEvents1Idle();
    form().resize(900, 500);
    form().show();
    waitForEvents(50);
    MenuBarToolBar& bar = *html().toolbar;
    QMenu* tags = bar.menus()->actions()[0]->menu();
    tags->popup(bar.mapToGlobal(QPoint(bar.menus()->x(), bar.height())));
    waitForEvents(50);
    tags->setActiveAction(entry("P"));
    emit tags->hovered(entry("P"));
    waitForEvents(50);
    const QImage window = form().grab().toImage();
    const QImage menu = tags->grab().toImage();
    const QPoint at = form().mapFromGlobal(tags->pos());
    QImage both = window.copy();
    QPainter painter(&both);
    painter.drawImage(at, menu);
    painter.end();
    const QString path = QDir(QStringLiteral(ZOL_SCREENSHOT_FOLDER)).filePath(QStringLiteral("inserter-toolbars.png"));
    QDir().mkpath(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    ASSERT_TRUE(both.save(path));
    std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    EXPECT_EQ(bar.shownText(), "Paragraph & more");
    tags->hide();
}
