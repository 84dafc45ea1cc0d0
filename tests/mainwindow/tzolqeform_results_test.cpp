// tzolqeform_results_test.cpp - the results window's events with the real engine: every tab shows its part of a
// check whenever it is opened, the prompt before the first check and the word of a clean check, the tabs' visibility
// settings, the close button, Clear, Refresh and Hide, the scratch pads' first visit and their round trip, the Links
// tip, the selection, click, double-click and copy keys of the lists and trees, and screenshots of the tabs after F6.
#include "document/msginfoclass.h"
#include "editor/editorfunctions.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QTabBar>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

constexpr char kFaultyPage[] =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>Faults</title></head><body>\n"
    "<p><b>bold <i>text</b></i></p>\n"
    "<p><img src=\"a.png\"></p>\n"
    "<p><blinker>unknown</blinker></p>\n"
    "</body></html>\n";

class ResultsEventsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner mode: every message is listed
        form().resize(1100, 700);
    }
    fileinfoclass* openPage(const std::string& text, const std::string& name = "page.html") {
        fileinfoclass* document = nullptr;
        EXPECT_EQ(open(file(name, text), 0, &document), 0);
        return document;
    }
    void activate(QWidget* sheet) { ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(sheet)); }
    /// A key press as the keyboard gives it to the focused view.
    static void press(QWidget& view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&view, &event);
    }
    static int messageNodes(const HtmlTreeView& tree) {
        int n = 0;
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            for (int j = 0; j < tree.topLevelItem(i)->childCount(); ++j)
                if (tree.topLevelItem(i)->child(j)->data(0, Qt::UserRole).isValid()) ++n;
        return n;
    }
};

}  // namespace

TEST_F(ResultsEventsTest, EveryTabShowsItsPartOfTheCheckWheneverItIsOpened) {
    fileinfoclass* document = openPage(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().show();
    activate(form().ui->MessagesSheet);
    form().ToolsValidateClick();
    waitForEvents(50);
    ASSERT_TRUE(document->isChecked());
    ASSERT_GT(document->getInteger(fileinfoclass::kGetErrors), 0);
    ASSERT_GT(document->getInteger(fileinfoclass::kGetWarnings), 0);
    ASSERT_GT(form().ui->ResultsListView->count(), 0);
    EXPECT_TRUE(form().ui->ResultsListView->isVisibleTo(form().ui->MessagesSheet));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        activate(form().ui->ErrorsSheet);
        EXPECT_EQ(form().ui->ResultsErrorsListView->count(), document->getInteger(fileinfoclass::kGetErrors));
        EXPECT_TRUE(form().ui->ResultsErrorsListView->isVisible());
        waitForEvents(20);
        activate(form().ui->GroupedSheet);
        EXPECT_GT(messageNodes(*form().ui->ResultsTreeViewNew), 0);
        EXPECT_TRUE(form().ui->ResultsTreeViewNew->isVisibleTo(form().ui->GroupedSheet));
        activate(form().ui->MessagesSheet);
        EXPECT_GT(form().ui->ResultsListView->count(), 0);
        EXPECT_TRUE(form().ui->ResultsListView->isVisibleTo(form().ui->MessagesSheet));
    }
}

TEST_F(ResultsEventsTest, ThePromptShowsBeforeTheFirstCheckAndACleanCheckSaysSoInTheList) {
    // The Main tab starts with the prompt, before any document or refresh.
    EXPECT_TRUE(form().ui->MessagesPanel->isVisibleTo(form().ui->MessagesSheet));
    EXPECT_FALSE(form().ui->ResultsListView->isVisibleTo(form().ui->MessagesSheet));
    EXPECT_EQ(form().ui->MessagesPanel->caption(),
              "You must first validate the document (F6 or click here) to see the messages.");
    form().ViewResultsClick();
    fileinfoclass* document =
        openPage("<!DOCTYPE html>\n<html lang=\"en\"><head><title>Clean</title></head><body><p>ok</p></body></html>\n");
    ASSERT_NE(document, nullptr);
    form().show();
    waitForEvents(20);
    EXPECT_TRUE(form().ui->MessagesPanel->isVisible());
    EXPECT_EQ(form().ui->MessagesPanel->caption(),
              "You must first validate the document (F6 or click here) to see the messages.");
    EXPECT_FALSE(form().ui->ResultsListView->isVisible());

    // "click here": a click on the prompt's text checks the document.
    auto* prompt = form().ui->MessagesPanel->findChild<QLabel*>();
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(prompt, Qt::RightButton, Qt::NoModifier, prompt->rect().center());
    EXPECT_FALSE(document->isChecked());
    QTest::mouseClick(prompt, Qt::LeftButton, Qt::NoModifier, prompt->rect().center());
    ASSERT_TRUE(document->isChecked());
    waitForEvents(20);
    EXPECT_FALSE(form().ui->MessagesPanel->isVisible());
    ASSERT_TRUE(form().ui->ResultsListView->isVisible());
    ASSERT_EQ(form().ui->ResultsListView->count(), 1);
    EXPECT_EQ(form().ui->ResultsListView->itemText(0, 2), "No errors or warnings were found.");
    EXPECT_EQ(form().ui->ResultsListView->item(0).data, nullptr);  // choosing it jumps nowhere
    form().ui->ResultsListView->setSelectedIndex(0);
    activate(form().ui->ErrorsSheet);
    ASSERT_EQ(form().ui->ResultsErrorsListView->count(), 1);
    EXPECT_EQ(form().ui->ResultsErrorsListView->itemText(0, 2), "No errors were found.");
}

TEST_F(ResultsEventsTest, TheTabsFollowTheirSettingsAndAHiddenActiveTabGivesWayToMain) {
    interfaceclass& options = *prg->interfaceSettings;
    const struct {
        QWidget* sheet;
        std::uint32_t* word;
        std::uint32_t bit;
    } tabs[] = {{form().ui->WarningsSheet, &options.Flags5, 0x200000},
                {form().ui->LineSheet, &options.Flags4, 0x200},
                {form().ui->GroupedSheet, &options.Flags3, 0x200000},
                {form().ui->AccessibilitySheet, &options.Flags3, 0x100000},
                {form().ui->StylesSheet, &options.Flags3, 0x80000},
                {form().ui->LinksSheet, &options.Flags3, 0x40000},
                {form().ui->StructureSheet, &options.Flags3, 0x20000},
                {form().ui->ScratchSheet, &options.Flags3, 0x10000}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(form().ui->ResultsPageControl->indexOf(tab.sheet));
        *tab.word |= tab.bit;
        form().updateResultsTabs();
        ASSERT_TRUE(form().ui->ResultsPageControl->isPageVisible(tab.sheet));
        activate(tab.sheet);
        *tab.word &= ~tab.bit;
        form().updateResultsTabs();
        EXPECT_FALSE(form().ui->ResultsPageControl->isPageVisible(tab.sheet));
        EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);
        *tab.word |= tab.bit;
    }
    // A hidden tab that was not active leaves the active one alone.
    form().updateResultsTabs();
    activate(form().ui->StylesSheet);
    options.Flags3 &= ~0x40000u;
    form().updateResultsTabs();
    EXPECT_FALSE(form().ui->ResultsPageControl->isPageVisible(form().ui->LinksSheet));
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->StylesSheet);
    EXPECT_TRUE(form().ui->ResultsPageControl->isPageVisible(form().ui->MessagesSheet));
}

TEST_F(ResultsEventsTest, ATabsCloseButtonHidesTheWindowAndClearRefreshAndHideDoTheirPart) {
    fileinfoclass* document = openPage(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().show();
    form().ToolsValidateClick();
    ASSERT_FALSE(form().ui->ResultsPanel->isHidden());
    ASSERT_GT(form().ui->ResultsListView->count(), 1);

    // Refresh fills the list again after it was emptied behind the window's back.
    form().ui->ResultsListView->clear();
    form().ui->ResultsListView->setTag(0);
    form().ResultsListRefreshClick();
    EXPECT_GT(form().ui->ResultsListView->count(), 1);

    // Clear drops the results: the list makes way for the prompt.
    form().ResultsListClearClick();
    EXPECT_FALSE(document->isChecked());
    EXPECT_EQ(form().ui->ResultsListView->count(), 0);
    EXPECT_TRUE(form().ui->MessagesPanel->isVisible());

    // The close button of any tab hides the whole window, and the tab stays; hidden, nothing happens.
    QTabBar& strip = *form().ui->ResultsPageControl->tabs();
    const int tabCount = strip.count();
    const int styles = form().ui->ResultsPageControl->indexOf(form().ui->StylesSheet);
    emit strip.tabCloseRequested(styles);
    EXPECT_TRUE(form().ui->ResultsPanel->isHidden());
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & 0x400u);
    EXPECT_EQ(strip.count(), tabCount);
    EXPECT_TRUE(form().ui->ResultsPageControl->isPageVisible(form().ui->StylesSheet));
    emit strip.tabCloseRequested(styles);
    EXPECT_TRUE(form().ui->ResultsPanel->isHidden());

    form().ViewResultsClick();
    ASSERT_FALSE(form().ui->ResultsPanel->isHidden());
    form().ResultsPopupHideResultsWindowClick();
    EXPECT_TRUE(form().ui->ResultsPanel->isHidden());
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & 0x400u);
}

TEST_F(ResultsEventsTest, TheLinksTipComesOnTheThirdVisitOnly) {
    prg->interfaceSettings->TipFlags |= 0x1u;
    ModalReply ok;
    ok.result = kIdOk;
    script.reply(ok);
    for (int visit = 1; visit <= 4; ++visit) {
        activate(form().ui->LinksSheet);
        activate(form().ui->MessagesSheet);
        EXPECT_EQ(script.shown().size(), visit >= 3 ? 1u : 0u) << visit;
    }
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"Double-click on a link in the 'Links' tab to search for the link in the document.");
}

TEST_F(ResultsEventsTest, TheScratchPadsLoadTheirFilesOnTheFirstVisitOnly) {
    prgconfigclass& config = *prg->editorConfig;
    config.Flags40 |= 0x800000u;
    config.ScratchPad1FileV160 = StrStoreW(u16(file("pad1.txt", "first pad\n")).c_str());
    config.ScratchPad2FileV160 = StrStoreW(u16(folder_ + "/missing.txt").c_str());
    prg->interfaceSettings->EditorMaxLineLengthToParse = 777;
    activate(form().ui->ScratchSheet);
    EXPECT_TRUE(prg->runtimeState->runFlags.load() & volatileclass::kRunScratchPadsLoaded);
    EXPECT_EQ(form().LMDScratchPad1EditDoc->text(), u"first pad\n");
    EXPECT_FALSE(form().LMDScratchPad1EditDoc->isModified());
    EXPECT_EQ(form().LMDScratchPad2EditDoc->text(), u"");  // a missing file leaves the pad empty
    EXPECT_EQ(form().LMDScratchPad1EditDoc->maxLineLengthToParse, 777);
    EXPECT_EQ(form().LMDScratchPad2EditDoc->maxLineLengthToParse, 777);

    // What the user typed stays when the tab is visited again.
    form().LMDScratchPad1EditDoc->setText(u"typed");
    activate(form().ui->MessagesSheet);
    activate(form().ui->ScratchSheet);
    EXPECT_EQ(form().LMDScratchPad1EditDoc->text(), u"typed");
}

// A pad reads back as it was written at every start, whatever charset the text in it declares (a page, an XML
// document or a style sheet pasted into it), and a pad written in the ANSI page before still reads right.
TEST_F(ResultsEventsTest, AScratchPadReadsBackAsItWasWrittenWhateverItsTextDeclares) {
    prgconfigclass& config = *prg->editorConfig;
    config.Flags40 |= prgconfigclass::kFlags40ScratchPads;
    config.ScratchPad1FileV160 = StrStoreW(u16(folder_ + "/pad1.txt").c_str());
    config.ScratchPad2FileV160 = StrStoreW(u"");
    const struct {
        std::string bytes;    ///< the pad's file at the first start
        std::u16string text;  ///< what the pad shows then
    } cases[] = {
        {"<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\">",
         u"<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\">"},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><notes>",
         u"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><notes>"},
        {"@charset \"windows-1252\"; p { }", u"@charset \"windows-1252\"; p { }"},
        {"caf\xE9 \x80", u"caf\u00E9 \u20AC"},   // written in the ANSI page
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
    };
    EditDocument& pad = *form().LMDScratchPad1EditDoc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        file("pad1.txt", c.bytes);
        std::u16string expected = c.text;
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            // A start of the program: the pad is read at the first visit of its tab.
            prg->runtimeState->runFlags.fetch_and(~volatileclass::kRunScratchPadsLoaded);
            activate(form().ui->MessagesSheet);
            activate(form().ui->ScratchSheet);
            ASSERT_EQ(pad.text(), expected);
            EXPECT_FALSE(pad.isModified());
            if (start == 3) break;
            pad.insertText(pad.charCount(), u"\u00E9\u65E5\u672C");
            expected += u"\u00E9\u65E5\u672C";
            saveScratchPads();
            EXPECT_FALSE(pad.isModified());
        }
    }
}

TEST_F(ResultsEventsTest, ListsAndTreesJumpByKeysAndClicksAndTheFocusFollowsTheOption) {
    fileinfoclass* document = openPage(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().show();  // the offscreen window may stay inactive: focusWidget() names the child that has the focus
    form().ToolsValidateClick();
    ReportListView& main = *form().ui->ResultsListView;
    ASSERT_GT(main.count(), 2);
    EditDocument& text = *document->editDocument;

    // Down in the Main list moves the editor to the next message without a click.
    main.setFocus();
    main.setSelectedIndex(0);
    press(main, Qt::Key_Down);
    ASSERT_EQ(main.selectedIndex(), 1);
    const auto* second = static_cast<msginfoclass*>(main.item(1).data);
    EXPECT_EQ(document->currentMessage, second);
    EXPECT_EQ(text.lineFromOffset(text.highlightOffset()) + 1, second->line);

    // Ctrl+C copies the selected message as text.
    QApplication::clipboard()->clear();
    press(main, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QString::fromUtf16(second->text.c_str())))
        << QApplication::clipboard()->text().toStdString();

    // Entering a list clears the Main list's selection, so the same row chosen again jumps again.
    form().ResultsListViewEnter();
    EXPECT_EQ(main.selectedIndex(), -1);

    // The Grouped tree: a heading moves nothing; a click on a message node moves the editor and keeps the focus
    // in the tree; a double-click, or a click with Single Click Focus, gives the focus to the editor.
    activate(form().ui->GroupedSheet);
    HtmlTreeView& tree = *form().ui->ResultsTreeViewNew;
    ASSERT_GT(tree.topLevelItemCount(), 0);
    QTreeWidgetItem* heading = tree.topLevelItem(0);
    ASSERT_GT(heading->childCount(), 0);
    document->currentMessage = nullptr;
    tree.setCurrentItem(heading);
    EXPECT_EQ(document->currentMessage, nullptr);
    tree.setFocus();
    QTreeWidgetItem* node = heading->child(0);
    tree.setCurrentItem(node);
    auto* message = static_cast<msginfoclass*>(node->data(0, Qt::UserRole).value<void*>());
    EXPECT_EQ(document->currentMessage, message);
    document->currentMessage = nullptr;
    prg->interfaceSettings->Flags2V45 &= ~0x200u;
    // Within 750 ms the same message does not jump twice; once the repeat timer has run out, a click on the node
    // already selected jumps again.
    form().jumpFromResultsView(&tree, TZOLQEFormTestAccess::kJumpFromClick);
    EXPECT_EQ(document->currentMessage, nullptr);
    form().jumpRepeatTimerTimer(form().ui->JumpRepeatTimer);
    form().jumpFromResultsView(&tree, TZOLQEFormTestAccess::kJumpFromClick);
    EXPECT_EQ(document->currentMessage, message);
    EXPECT_EQ(form().focusWidget(), &tree);
    form().jumpFromResultsView(&tree, TZOLQEFormTestAccess::kJumpFromDoubleClick);
    EXPECT_EQ(form().focusWidget(), form().ui->ActiveEditView);
    tree.setFocus();
    ASSERT_EQ(form().focusWidget(), &tree);
    prg->interfaceSettings->Flags2V45 |= 0x200u;
    form().jumpFromResultsView(&tree, TZOLQEFormTestAccess::kJumpFromClick);
    EXPECT_EQ(form().focusWidget(), form().ui->ActiveEditView);

    // Ctrl+C in the tree copies the node's message.
    QApplication::clipboard()->clear();
    press(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QString::fromUtf16(message->text.c_str())));

    // Before start-up has finished a click does nothing.
    prg->runtimeState->startupFinished = 0;
    document->currentMessage = nullptr;
    form().jumpFromResultsView(&tree, TZOLQEFormTestAccess::kJumpFromClick);
    EXPECT_EQ(document->currentMessage, nullptr);
}

TEST_F(ResultsEventsTest, ScreenshotsOfTheTabsAfterF6AndOfTheValidateMenu) {
    fileinfoclass* document = openPage(kFaultyPage);
    ASSERT_NE(document, nullptr);
    form().show();
    form().ToolsValidateClick();
    ASSERT_GT(document->getInteger(fileinfoclass::kGetErrors), 0);
    const QDir folder(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER));
    const std::pair<QWidget*, const char*> shots[] = {{form().ui->MessagesSheet, "results-f6-main.png"},
                                                      {form().ui->ErrorsSheet, "results-f6-errors.png"},
                                                      {form().ui->GroupedSheet, "results-f6-grouped.png"}};
    for (const auto& [sheet, name] : shots) {
        activate(sheet);
        waitForEvents(50);
        ASSERT_TRUE(form().grab().toImage().save(folder.filePath(name)));
    }
    EXPECT_GT(form().ui->ResultsErrorsListView->count(), 0);

    form().updateMenus(TZOLQEFormTestAccess::kMenusValidate);
    QMenu* menu = form().ui->ValidateBigBtn->menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(form().mapToGlobal(QPoint(20, 60)));
    waitForEvents(50);
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(menu->grab().save(folder.filePath("results-f6-validate-menu.png")));
    menu->hide();
    std::printf("screenshots: %s/results-f6-{main,errors,grouped,validate-menu}.png\n",
                folder.absolutePath().toUtf8().constData());
}
