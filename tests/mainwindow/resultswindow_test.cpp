// resultswindow_test.cpp - tests of the results window's document side: the not-validated panel, the Structure
// tab and the Links list filled from a real check, the message lists, Line list, trees and tab captions over
// scripted results, the icon prefixes of the message trees, and the lists' column sorting.
#include "document/editorlinkstore.h"
#include "document/filetypes.h"
#include "document/msginfoclass.h"
#include "engine/include/zolengine_abi.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/tabstrip.h"
#include "program/checkedengine.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/scriptedengine.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

/// The tests here fill the views through the document and look at what each fill answers: the page control's
/// change event, which fills them too when a test switches pages, is off.
void driveFillsByHand(TZOLQEFormTestAccess& form) { form.ui->ResultsPageControl->tabs()->setChangeHandler({}); }

// Fixture for tests that run the real engine. check() leaves a document with results but with its
// views unfilled, so the test calls the fill methods itself and reads their answers.
class ResultsWindowTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The change handler goes before a test switches pages. Otherwise the switch would fill
        // the page, and the test's own call would answer 2 (already shown) instead of 0 (filled).
        driveFillsByHand(form());
    }
    /// Checks text with the engine and gives the result to document.
    void check(fileinfoclass& document, const char16_t* text) {
        // A negative handle means that no configuration is held yet, so one is loaded on demand.
        // Zero counts as a valid configuration, whereas job and result handles must be above zero.
        std::int32_t configuration = prg->runtimeState->configurationHandle;
        if (configuration < 0) configuration = prg->runtimeState->loadDLLConfig();
        ASSERT_GE(configuration, 0);
        // The ASSERT macros return from this helper only, not from the test that called it. A test
        // that depends on the check should therefore look at the document afterwards, as the
        // structure test does with isChecked().
        const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_GT(job, 0);
        ASSERT_EQ(checkedSetInteger(job, 5001, 6), 0);                 // an HTML check
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x4000, 1), 0);            // links and outline wanted
        ASSERT_EQ(checkedSetStringW(job, 8002, text), 0);
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x2000, 1), 0);            // the text is complete
        const std::int32_t result = checkedRunJob(0, configuration, job, 0);
        // The job is freed before the result is asserted, because a failing ASSERT_GT returns at
        // once and would leave the job allocated. The result is a handle of its own and is used
        // after the job has gone.
        checkedFreeHandle(job, 0);
        ASSERT_GT(result, 0);
        document.setResultHandle(result, 0);
    }
    ReportListView& structureList() { return *form().ui->TagCountListView; }
    // Switches the page without filling it, since the change handler is off. A failure here ends
    // only this helper, and the test goes on with the old page.
    void activate(QWidget* sheet) { ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(sheet)); }
    // The tab strip knows tabs by position, so the sheet is first translated to its index in the
    // page control.
    int image(QWidget* sheet) {
        return form().ui->ResultsPageControl->tabs()->tabImage(form().ui->ResultsPageControl->indexOf(sheet));
    }
    // Column 0 is the row's caption and the sub-items start at column 1.
    QString cell(int row, int column) { return structureList().itemText(row, column); }
};

/// The results window over results a test writes through the engine's test build.
class ScriptedResultsWindowTest : public DocumentWindowTest {
protected:
    // Binds the script function and opens one document for each test. The base SetUp runs first
    // because it prepares the form that the next line uses, and the asserts stop the setup before
    // a null script function can be called.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        driveFillsByHand(form());
        script_ = scriptedengine::bind();
        ASSERT_NE(script_, nullptr);
        ASSERT_EQ(open({}, 0, &document_), 0);
        document_->editDocument->setText(u"<p>one\n<p>two\n<p>three\n<p>four\n<p>five\n");
    }
    // Turns a script, which may be several message() strings joined together, into a result handle
    // and hands it to the document. Calling it again gives the document new results, which the
    // line column test uses to go from large to small line numbers.
    void give(const std::u16string& script) {
        const std::int32_t handle = script_(script.c_str());
        ASSERT_GT(handle, 0);
        document_->setResultHandle(handle, 0);
    }
    void activate(QWidget* sheet) { ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(sheet)); }
    QString caption(QWidget* sheet) {
        return form().ui->ResultsPageControl->tabs()->tabText(form().ui->ResultsPageControl->indexOf(sheet));
    }
    int image(QWidget* sheet) {
        return form().ui->ResultsPageControl->tabs()->tabImage(form().ui->ResultsPageControl->indexOf(sheet));
    }
    // Reads the shown texts of one column from top to bottom. Inside this fixture's tests this
    // member hides the free function of the same name, so expected values there are vectors and
    // not a QStringList.
    static std::vector<QString> column(const ReportListView& list, int column) {
        std::vector<QString> texts;
        for (int row = 0; row < list.count(); ++row) texts.push_back(list.itemText(row, column));
        return texts;
    }
    // Collects the markup of one level of the tree: the children of parent, or the top-level rows
    // when parent is null. It does not descend, so a heading's messages need a second call with
    // that heading.
    static std::vector<QString> markup(const QTreeWidgetItem* parent, const HtmlTreeView& tree) {
        std::vector<QString> texts;
        const int n = parent ? parent->childCount() : tree.topLevelItemCount();
        for (int i = 0; i < n; ++i) texts.push_back(HtmlTreeView::itemMarkup(parent ? parent->child(i) : tree.topLevelItem(i)));
        return texts;
    }

    scriptedengine::ScriptFunction script_ = nullptr;
    // Set by open() in SetUp. The fixture only borrows the pointer and does not delete it.
    fileinfoclass* document_ = nullptr;
};

using scriptedengine::message;

// Adds rows of plain texts without a message behind them. The first text becomes the caption and
// the rest the sub-items: {"Error", "12", "a"} shows "Error" in column 0, "12" in column 1 and "a"
// in column 2. An empty list gives an empty caption, because value(0) does not fail on a bad
// index.
void addRows(ReportListView& list, std::initializer_list<QStringList> rows) {
    for (const QStringList& texts : rows) {
        ReportListItem item;
        item.caption = texts.value(0);
        item.subItems = texts.mid(1);
        list.addItem(item);
    }
}

QStringList column(const ReportListView& list, int index) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) texts.push_back(list.itemText(row, index));
    return texts;
}

/// The results lists sorted through the document, which keeps each list's key, and the window, which sorts.
class ResultsSortTest : public DocumentWindowTest {
protected:
    // Opens an empty document. EXPECT is used because the ASSERT macros need a function returning
    // void, so after a failed open the caller may get a null pointer.
    fileinfoclass* document() {
        fileinfoclass* made = nullptr;
        EXPECT_EQ(open({}, 0, &made), 0);
        return made;
    }
};

}  // namespace

// The markup depends on both index and resolution: index 4 is an image reference at 96 dots and a
// grey square at 144. The indexes on either side of the range, -1 and 5, give no markup at all,
// not even the trailing space.
TEST(MessageIcon, ImagesAt96DotsAndColouredSquaresElsewhere) {
    const struct {
        int index, dpi;
        const char16_t* markup;
    } cases[] = {{0, 96, u"<img src=\"idx:0\"> "},
                 {4, 96, u"<img src=\"idx:4\"> "},
                 {-1, 96, u""},
                 {0, 120, u"<font color=\"#e60000\">\u25A0</font> "},
                 {4, 144, u"<font color=\"#c0c0c0\">\u25A0</font> "},
                 {5, 120, u""}};
    for (const auto& c : cases) {
        StrStoreW out(u"");
        getMessageIconHtml(out, c.index, c.dpi);
        EXPECT_EQ(out.toU16String(), c.markup) << c.index << " at " << c.dpi;
    }
}

// Covers the answer 1 of fillStructure(): without results the list stays empty and the panel asks
// for a check. In the next test 0 means that the list was filled and 2 that it was already shown.
TEST_F(ResultsWindowTest, AnUncheckedDocumentShowsThePanelInThePlaceOfTheStructure) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    // Puts text into the message pane first, so that the empty text expected below shows that the
    // fill cleared it.
    form().LMDResultsMessageEditDoc->setText(u"old text");
    EXPECT_EQ(document->fillStructure(0), 1);
    EXPECT_TRUE(form().ui->StructureSplitter->isHidden());
    EXPECT_FALSE(form().ui->MessagesPanel->isHidden());
    // The panel is one object shared by the result pages. It has to sit under the same parent as
    // the splitter it replaces, or it would appear on another page.
    EXPECT_EQ(form().ui->MessagesPanel->parentWidget(), form().ui->StructureSplitter->parentWidget());
    EXPECT_EQ(form().ui->MessagesPanel->caption(),
              "You must first validate the document (F6 or click here) to see the messages.");
    EXPECT_EQ(form().LMDResultsMessageEditDoc->text(), u"");  // no "---" for a document without results
    EXPECT_EQ(form().ui->LMDStructureEdit->editDocument(), form().StructureDocument.get());
    EXPECT_TRUE(form().ui->LMDStructureEdit->wrapsToWindow());
    EXPECT_EQ(structureList().count(), 0);
    EXPECT_EQ(structureList().tag(), 0);
}

TEST_F(ResultsWindowTest, TheStructureListsEachElementOfARealCheckOnce) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    // The two p elements must share one row, and br has no end tag, which gives the percentage
    // column both of its extremes.
    check(*document, u"<!DOCTYPE html><html><head><title>t</title></head><body><p>a</p><p>b<br></p></body></html>");
    ASSERT_TRUE(document->isChecked());
    EXPECT_EQ(document->fillStructure(0), 0);
    EXPECT_FALSE(form().ui->StructureSplitter->isHidden());
    EXPECT_TRUE(form().ui->MessagesPanel->isHidden());
    // After a fill the list's tag holds the address of the document whose rows it shows; for the
    // unchecked document above it is 0.
    EXPECT_EQ(structureList().tag(), reinterpret_cast<std::intptr_t>(document));
    // Rows are looked up by element name, so the test does not depend on the sort order. The start
    // value -1 lets the asserts below stop the test when an element has no row.
    int paragraphRow = -1;
    int breakRow = -1;
    for (int row = 0; row < structureList().count(); ++row) {
        if (structureList().item(row).caption == "p") paragraphRow = row;
        if (structureList().item(row).caption == "br") breakRow = row;
    }
    ASSERT_GE(paragraphRow, 0);
    EXPECT_EQ(cell(paragraphRow, 1), "2");  // used
    EXPECT_EQ(cell(paragraphRow, 2), "2");  // start tags
    EXPECT_EQ(cell(paragraphRow, 3), "2");  // end tags
    // For p, two end tags against two start tags give 100.00. For br there are no end tags, which
    // gives 0.00.
    EXPECT_EQ(cell(paragraphRow, 4), "100.00");
    ASSERT_GE(breakRow, 0);
    EXPECT_EQ(cell(breakRow, 3), "0");
    EXPECT_EQ(cell(breakRow, 4), "0.00");

    // Kept to show that a forced fill replaces the rows: if it appended them, the count would
    // double.
    const int rows = structureList().count();
    EXPECT_EQ(document->fillStructure(0), 2);  // already shown: nothing refilled
    EXPECT_EQ(document->fillStructure(2), 0);  // forced
    EXPECT_EQ(structureList().count(), rows);
}

// Before a check the captions carry no number, so "Errors" differs from the "Errors (0)" of a
// checked page without errors.
TEST_F(ScriptedResultsWindowTest, UncheckedTabsShowNoCountsAndNoResultIcon) {
    activate(form().ui->MessagesSheet);
    EXPECT_EQ(document_->updateResultsWindow(0), 1);
    EXPECT_FALSE(form().ui->MessagesPanel->isHidden());
    EXPECT_EQ(caption(form().ui->ErrorsSheet), "Errors");
    EXPECT_EQ(caption(form().ui->WarningsSheet), "Warnings");
    for (QWidget* sheet : {form().ui->MessagesSheet, form().ui->ErrorsSheet, form().ui->WarningsSheet,
                           form().ui->GroupedSheet, form().ui->StylesSheet, form().ui->AccessibilitySheet,
                           form().ui->LinksSheet}) {
        // kImageNone stands for a page not yet checked and must not be mixed up with
        // kImageNothing, which a checked page without findings gets. The icon itself is tested
        // too, because the index alone does not show that nothing is drawn.
        EXPECT_EQ(image(sheet), fileinfoclass::kImageNone);
        const int index = form().ui->ResultsPageControl->indexOf(sheet);
        EXPECT_TRUE(form().ui->ResultsPageControl->tabs()->tabIcon(index).isNull());  // no green tick
    }
    // The Line tab has no image index at all, which is why it is left out of the loop above.
    EXPECT_EQ(image(form().ui->LineSheet), -1);
}

// Follows one set of messages through the tabs. The order of steps matters: a page is made active,
// then updated, and only then are its rows read.
TEST_F(ScriptedResultsWindowTest, ListsTabsAndTreesFollowTheMessages) {
    // In these scripts the first number is the kind of message (1 error, 2 warning, 3
    // accessibility, 4 note) and the second is its line, counted from 1. The two texts at the end
    // are the category, which heads a group in the trees, and the message itself.
    give(message(2, 2, 1, 3, 0, 11, u"", u"first warning") + message(2, 2, 4, 1, 0, 12, u"", u"second warning") +
         message(3, 3, 1, 1, 2, 13, u"Images", u"an alt <b>text</b> & more") +
         message(4, 4, 1, 1, 1, 14, u"Colors", u"a style note") + message(4, 5, 1, 1, 0, 15, u"Links", u"a link note"));
    activate(form().ui->ErrorsSheet);
    EXPECT_EQ(document_->updateResultsWindow(0), 0);
    // One update sets the captions and icons of the other tabs as well, although only the Errors
    // page is active.
    EXPECT_EQ(caption(form().ui->ErrorsSheet), "Errors (0)");
    EXPECT_EQ(image(form().ui->ErrorsSheet), fileinfoclass::kImageNothing);
    EXPECT_EQ(caption(form().ui->WarningsSheet), "Warnings (2)");
    EXPECT_EQ(image(form().ui->WarningsSheet), fileinfoclass::kImageWarning);
    EXPECT_EQ(image(form().ui->StylesSheet), fileinfoclass::kImageMessage);
    EXPECT_EQ(image(form().ui->AccessibilitySheet), fileinfoclass::kImageComment);
    // The caption counts messages and not rows: it says 0 while the list holds one row. That row's
    // data is null, so code that takes a message from a selected row has to allow for null.
    ASSERT_EQ(form().ui->ResultsErrorsListView->count(), 1);  // the row saying there are none, with no message
    EXPECT_EQ(form().ui->ResultsErrorsListView->itemText(0, 2), "No errors were found.");
    EXPECT_EQ(form().ui->ResultsErrorsListView->item(0).data, nullptr);
    EXPECT_EQ(document_->updateResultsWindow(0), 2);  // current: nothing refilled

    activate(form().ui->WarningsSheet);
    document_->updateResultsWindow(0);
    EXPECT_EQ(column(*form().ui->ResultsWarningsListView, 2),
              (std::vector<QString>{"first warning", "second warning"}));
    EXPECT_EQ(column(*form().ui->ResultsWarningsListView, 1), (std::vector<QString>{"2", "2"}));

    // The Line tab lists the caret line's messages with their prefixes, or says there are none.
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    form().ui->LMDEdit1->setCaretOffset(document_->editDocument->lineStart(2), true);
    activate(form().ui->LineSheet);
    document_->updateResultsWindow(0);
    EXPECT_EQ(column(*form().ui->ResultsLineListView, 2),
              (std::vector<QString>{"(Accessibility->Images) an alt <b>text</b> & more"}));
    form().ui->LMDEdit1->setCaretOffset(0, true);
    EXPECT_EQ(document_->updateResultsWindow(fileinfoclass::kResultsLineOnly), 0);
    ASSERT_EQ(form().ui->ResultsLineListView->count(), 1);
    EXPECT_EQ(form().ui->ResultsLineListView->item(0).caption, "Message");
    // The row that says there are none still shows the caret's line number, and the message pane
    // below repeats its text.
    EXPECT_EQ(column(*form().ui->ResultsLineListView, 1), (std::vector<QString>{"1"}));
    EXPECT_EQ(column(*form().ui->ResultsLineListView, 2), (std::vector<QString>{"No messages for this line."}));
    EXPECT_EQ(form().LMDResultsMessageEditDoc->lineText(0), u"No messages for this line.");

    // Trees: one heading per category, headed by its most severe icon; texts from the check are escaped.
    activate(form().ui->AccessibilitySheet);
    document_->updateResultsWindow(0);
    const HtmlTreeView& accessibility = *form().ui->AccessibilityTreeView;
    ASSERT_EQ(accessibility.topLevelItemCount(), 1);
    // The expected icon comes from the same function that the tree uses, so the comparison holds
    // whether the icon is an image or a coloured square.
    StrStoreW comment(u"");
    getMessageIconHtml(comment, fileinfoclass::kImageComment);
    const QString icon = QString::fromStdU16String(comment.toU16String());
    EXPECT_EQ(HtmlTreeView::itemMarkup(accessibility.topLevelItem(0)), icon + "<b>Images</b>");
    // The Line list above shows this message with its angle brackets as they are, because it draws
    // plain text. The tree draws markup, so the same characters must arrive escaped or they would
    // be taken as formatting.
    EXPECT_EQ(markup(accessibility.topLevelItem(0), accessibility),
              (std::vector<QString>{icon + "an alt &lt;b&gt;text&lt;/b&gt; &amp; more"}));
    // Only the child rows hold a message in the user role, so a handler for a clicked row must
    // test isValid() before it uses the value.
    EXPECT_FALSE(accessibility.topLevelItem(0)->data(0, Qt::UserRole).isValid());  // headings carry no message
    EXPECT_TRUE(accessibility.topLevelItem(0)->child(0)->data(0, Qt::UserRole).isValid());
}

// The only message is an error that does not belong in the style tree. The fill still answers 0,
// because the document has been checked, and the tree gets one top-level row that says it is
// empty.
TEST_F(ScriptedResultsWindowTest, ATreeWithoutItsKindOfMessageSaysSo) {
    give(message(1, 1, 1, 1, 0, 21, u"", u"an error"));
    activate(form().ui->StylesSheet);
    EXPECT_EQ(document_->updateResultsWindow(0), 0);
    StrStoreW grey(u"");
    getMessageIconHtml(grey, fileinfoclass::kImageNothing);
    EXPECT_EQ(markup(nullptr, *form().ui->StyleMessagesTreeView),
              (std::vector<QString>{QString::fromStdU16String(grey.toU16String()) + "<b>No messages here</b>"}));
    EXPECT_EQ(image(form().ui->MessagesSheet), fileinfoclass::kImageError);
    EXPECT_EQ(caption(form().ui->ErrorsSheet), "Errors (1)");
}

// An image without alt: with the accessibility checks off (the default) the empty tab says they are off and
// where they are turned on; with them on it lists the finding.
TEST_F(ResultsWindowTest, AnEmptyAccessibilityTabSaysWhenItsChecksAreOff) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    const char16_t* page = u"<!DOCTYPE html><html><head><title>t</title></head><body><img src=\"a.png\"></body></html>";
    const std::int32_t configuration = heldConfigurationHandle();
    ASSERT_GE(configuration, 0);
    HtmlTreeView& tree = *form().ui->AccessibilityTreeView;
    activate(form().ui->AccessibilitySheet);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The flag is set before check() runs, since it decides what the check reports. Changing
        // it afterwards would not alter results already given to the document.
        ASSERT_EQ(checkedSetFlag(configuration, ZOLENGINE_OPTION_ACCESSIBILITY_OPTIONS, ZOLENGINE_ACCESSIBILITY_ON,
                                 on ? 1 : 0),
                  0);
        check(*document, page);
        // Both passes use the same document and page, so the fill is forced to rebuild the tree
        // whatever it shows from the pass before.
        EXPECT_EQ(document->updateResultsWindow(fileinfoclass::kFillForce), 0);
        ASSERT_GE(tree.topLevelItemCount(), 1);
        const QString first = HtmlTreeView::itemMarkup(tree.topLevelItem(0));
        EXPECT_EQ(first.contains("Accessibility checks are off."), !on) << first.toStdString();
        if (on) {
            EXPECT_GE(tree.topLevelItem(0)->childCount(), 1) << first.toStdString();
        } else {
            EXPECT_TRUE(first.contains("'Check accessibility'")) << first.toStdString();
        }
    }
}

// Takes the Links page through its whole life: not checked, filled, a link selected, already
// current, and filled again after the document's links were replaced.
TEST_F(ResultsWindowTest, TheLinksListShowsEachLinkWithItsStatusAndTheSummary) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    ReportListView& list = *form().ui->LinksListView;
    EXPECT_EQ(document->updateLinksResults(0), 1);  // not checked: the panel
    EXPECT_EQ(image(form().ui->LinksSheet), fileinfoclass::kImageNone);
    check(*document, u"<!DOCTYPE html><html><head><title>t</title></head><body>"
                     u"<a href=\"http://example.invalid/a\">a</a><a href=\"b.htm\">b</a></body></html>");
    activate(form().ui->LinksSheet);
    // The flag for the counts is passed because the status bar text is tested further down.
    EXPECT_EQ(document->updateResultsWindow(fileinfoclass::kResultsShowCounts), 0);
    ASSERT_EQ(list.count(), 2);
    // Sorted by status; the Order column keeps the place in the document.
    std::map<QString, QString> orderOf;
    bool anyComment = false;
    for (int row = 0; row < list.count(); ++row) {
        // The rows are sorted by status, so the test does not rely on their position. It maps each
        // address to its Order value, which must be 1 for the first link in the text and 2 for the
        // second.
        orderOf[list.itemText(row, 1)] = list.item(row).caption;
        anyComment = anyComment || !list.itemText(row, 7).isEmpty();
    }
    EXPECT_EQ(orderOf, (std::map<QString, QString>{{"http://example.invalid/a", "1"}, {"b.htm", "2"}}));
    // Width 0 is how the list hides a column. The comparison works both ways: a comment in some
    // row must show the column, and no comment must hide it.
    EXPECT_EQ(list.columnWidth(7) > 0, anyComment);  // the Comment column shows only when a link has one
    EXPECT_EQ(form().ui->LinkLabel->text(), "NA");
    // The link information panel shows (with its option on) only while a link is selected: never "NA / NA".
    prg->interfaceSettings->Flags2V45 |= interfaceclass::kFlags2V45LinkInfoPanel;
    // Turning the option on is not enough to show the panel: with no row selected it stays hidden,
    // and the selection below brings it up.
    form().showLinkInfoPanel();
    EXPECT_TRUE(form().ui->LinksPanel->isHidden());
    list.setSelectedIndex(0);
    EXPECT_FALSE(form().ui->LinksPanel->isHidden());
    EXPECT_NE(form().ui->LinkLabel->text(), "NA");
    form().resetLinkLabels();  // as a refill of the list does
    EXPECT_TRUE(form().ui->LinksPanel->isHidden());
    // "2 total links." is 14 characters long, so only the end of the summary is compared and the
    // counts by status may vary.
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text().right(14), "2 total links.");
    // The tab takes the icon of the first row.
    EXPECT_EQ(image(form().ui->LinksSheet), list.item(0).imageIndex);
    EXPECT_EQ(document->updateLinksResults(0), 2);

    // Taking over a copy's state lets the document's links go: the list shown lets its rows go first, and the
    // next fill makes rows of the new links (under ASan a row left behind would point at freed links).
    ASSERT_EQ(document->copyFrom(document, 0), 0);
    EXPECT_EQ(list.count(), 0);
    // Any answer but 2 will do: 2 would mean that the list still counted as current although its
    // rows had just been removed.
    EXPECT_NE(document->updateLinksResults(0), 2);
    ASSERT_EQ(list.count(), 2);
    for (int row = 0; row < list.count(); ++row) {
        // The row's data points at the document's own link entry and is not a copy. Reading the
        // address through it therefore shows that the entry is still alive.
        const auto* place = static_cast<const EditorLinkStore_Loc*>(list.item(row).data);
        ASSERT_NE(place, nullptr);
        ASSERT_NE(place->link, nullptr);
        EXPECT_FALSE(place->link->toU16String().empty());
    }
}

// Builds the link list and its counters by hand, so that each number in the summary is known
// without a check.
TEST_F(ResultsWindowTest, TheLinkSummaryCountsWithSingularAndPlural) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    document->links = std::make_unique<EditorLinkList>();
    for (int i = 0; i < 13; ++i) {
        auto place = std::make_unique<EditorLinkStore_Loc>();
        // The unique_ptr keeps the entry until the list has taken the pointer, so an exception in
        // between would not leak it. After release() the list alone holds it.
        document->links->addPointer(place.get());
        place.release();
    }
    document->showLinkSummary(1);  // not imported: nothing
    // The summary ends in "links.", so the absence of its last five characters shows that nothing
    // was written while the state counter was unset.
    EXPECT_NE(form().ui->StatusTextStatusBarLabel->text().right(5), "inks.");
    // The state entry at 1 marks the links as imported, which lets the summary appear. The others
    // add up to 2 + 0 + 10 + 1 = 13, the number of entries made above. Only the value 1 takes the
    // singular; 0 is plural like the rest.
    const std::pair<std::uint32_t, std::int32_t> counts[] = {{EditorLinkStore::kStateEntry, 1},
                                                            {EditorLinkStore::kBadEntry, 2},
                                                            {EditorLinkStore::kWarningEntry, 0},
                                                            {EditorLinkStore::kGoodEntry, 10},
                                                            {EditorLinkStore::kNotCheckedEntry, 1}};
    for (const auto& [entry, value] : counts) EditorLinkStore::setCounter(document->links.get(), entry, value);
    document->showLinkSummary(1);
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(),
              "2 bad links, 0 warning links, 10 good links, 1 link not checked, 13 total links.");
}

// A page the engine refused unchecked has no links and no outline: the Links tab and the summary say that nothing
// was gathered instead of showing the tick and "0 total links." of a clean page.
TEST_F(ScriptedResultsWindowTest, APageRefusedUncheckedNeverShowsItsLinksAsClean) {
    give(message(1, 1, 1, 1, 0, 1113, u"", u"<div> is nested more than 5000 levels deep; the document was not checked"));
    // The scripted results may leave the document without a link list, and the counters need one
    // to be set on.
    if (!document_->links) document_->links = std::make_unique<EditorLinkList>();
    EditorLinkStore::setCounter(document_->links.get(), EditorLinkStore::kStateEntry, 1);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        // Both passes have the same message and the same empty link list and differ only in this
        // flag. Any difference in icon or summary below therefore comes from the flag.
        document_->resultFlags = refused ? ZOLENGINE_DOCUMENT_NOT_GATHERED : 0;
        document_->updateLinksTabIcon(fileinfoclass::kLinksIconSet);
        document_->showLinkSummary(1);
        EXPECT_EQ(image(form().ui->LinksSheet), refused ? fileinfoclass::kImageMessage : fileinfoclass::kImageNothing);
        EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(),
                  refused ? QString("Links were not gathered: the document was not checked.")
                          : QString("0 bad links, 0 warning links, 0 good links, 0 links not checked, 0 total links."));
    }
}

TEST_F(ScriptedResultsWindowTest, AfterACheckTheFirstErrorOrWarningIsShownAndNextGoesOn) {
    give(message(4, 1, 1, 1, 0, 31, u"", u"a note") + message(2, 2, 4, 3, 0, 32, u"", u"a warning") +
         message(1, 4, 2, 1, 0, 33, u"", u"an error"));
    // Moving to the first error's tab fills that tab through the page control's change event.
    form().ui->ResultsPageControl->tabs()->setChangeHandler([this](int) { form().ResultsPageControlChange(); });
    form().ui->ActiveEditView = form().ui->LMDEdit1;
    form().ui->LMDEdit1->setEditDocument(document_->editDocument);
    activate(form().ui->LineSheet);
    // New results set this flag and selectResultsPage() clears it, so the jump to the first
    // finding belongs to a fresh check.
    EXPECT_TRUE(document_->flags & fileinfoclass::kFreshResults);
    document_->updateResultsWindow(0);  // a check refreshes the window, then chooses the tab
    document_->selectResultsPage(nullptr, 0);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);
    EXPECT_FALSE(document_->flags & fileinfoclass::kFreshResults);
    // lineFromOffset() counts from 0, and 1 is added to compare with the line numbers of the
    // messages.
    const auto caretLine = [this] {
        return document_->editDocument->lineFromOffset(form().ui->LMDEdit1->caretOffset()) + 1;
    };
    ReportListView& main = *form().ui->ResultsListView;
    // Stops the test when no row is selected, before the index is used to read a text.
    ASSERT_GE(main.selectedIndex(), 0);
    EXPECT_EQ(main.itemText(main.selectedIndex(), 2), "a warning");
    EXPECT_EQ(caretLine(), 2);
    // The document's current message and the selected row must point at the same object, because
    // the search for the next message goes on from there.
    EXPECT_EQ(document_->currentMessage, main.item(main.selectedIndex()).data);

    // With this flag the search stops at errors and warnings only. Without it, as in the second
    // call, notes count too, so the step past the last row lands on the note in row 0.
    form().NextResultMessage(nullptr, TZOLQEFormTestAccess::kNextErrorsAndWarnings);
    EXPECT_EQ(main.itemText(main.selectedIndex(), 2), "an error");
    EXPECT_EQ(caretLine(), 4);
    form().NextResultMessage(nullptr, 0);  // past the last: back to the first, notes included
    EXPECT_EQ(main.selectedIndex(), 0);
}

// Line numbers of one, five and six digits share a column, whose width must follow the longest one
// and shrink again when a later check has only short ones.
TEST_F(ScriptedResultsWindowTest, TheLineColumnFitsTheLargestLineNumber) {
    form().resize(1100, 700);
    // The text has more than 123456 lines, so the largest line number in the script really exists
    // in the document.
    document_->editDocument->setText(std::u16string(123460, u'\n'));
    give(message(1, 9, 1, 1, 0, 51, u"", u"An error near the top.") +
         message(2, 20000, 1, 1, 0, 52, u"", u"A warning further down.") +
         message(1, 123456, 1, 1, 0, 53, u"", u"An error near the end."));
    // Compares the column with the width that the view itself asks for in each row, so the test
    // holds for any font or resolution.
    const auto fits = [](ReportListView& list) {
        for (int row = 0; row < list.count(); ++row) {
            SCOPED_TRACE(list.itemText(row, 1).toStdString());
            EXPECT_GE(list.columnWidth(1), list.sizeHintForIndex(list.model()->index(row, 1)).width());
        }
    };
    // Each list is filled while its page is active. Messages comes last and so stays active for
    // the screenshot and for the second check below.
    for (QWidget* sheet : {form().ui->ErrorsSheet, form().ui->WarningsSheet, form().ui->MessagesSheet}) {
        activate(sheet);
        ASSERT_EQ(document_->updateResultsWindow(0), 0);
    }
    ReportListView& main = *form().ui->ResultsListView;
    ASSERT_EQ(column(main, 1), (std::vector<QString>{"9", "20000", "123456"}));
    fits(main);
    fits(*form().ui->ResultsErrorsListView);
    fits(*form().ui->ResultsWarningsListView);

    form().show();
    // Lets pending layout and paint events run, so that the picture shows the window in its final
    // size.
    waitForEvents(50);
    const QString path = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("resultswindow-lines.png");
    ASSERT_TRUE(form().ui->ResultsPanel->grab().toImage().save(path));
    std::printf("line column screenshot: %s\n", path.toUtf8().constData());

    // A check with small line numbers gives the column its own width back.
    const int wide = main.columnWidth(1);
    give(message(1, 3, 1, 1, 0, 54, u"", u"An error."));
    document_->updateResultsWindow(0);
    ASSERT_EQ(column(main, 1), (std::vector<QString>{"3"}));
    EXPECT_LT(main.columnWidth(1), wide);
    fits(main);
}

// Writes pictures to look at and compares no pixels: it fails when a fill does not answer 0 or a
// picture cannot be saved.
TEST_F(ScriptedResultsWindowTest, AScreenshotShowsTheFilledResultsWindow) {
    form().resize(1100, 700);
    give(message(1, 1, 1, 3, 0, 41, u"", u"The IMG element requires an ALT attribute.") +
         message(2, 2, 4, 3, 0, 42, u"", u"The P element is not closed.") +
         message(4, 4, 1, 3, 0, 46, u"", u"The document is HTML5.") +
         message(1, 5, 1, 3, 0, 47, u"Elements", u"The element \"blink\" is not defined.") +
         message(4, 3, 1, 1, 0, 43, u"Links", u"A link to <b>another</b> page.") +
         message(3, 4, 1, 1, 2, 44, u"Images", u"Describe the image.") + message(4, 5, 1, 1, 1, 45, u"Colors", u"Low contrast."));
    // Both pages are filled here, which lets the test switch back to Grouped at the end without
    // another update although the change handler is off. Messages comes second and is the page in
    // the first picture.
    for (QWidget* sheet : {form().ui->GroupedSheet, form().ui->MessagesSheet}) {
        activate(sheet);
        ASSERT_EQ(document_->updateResultsWindow(0), 0);
    }
    form().ui->ResultsListView->setSelectedIndex(1);
    form().show();
    waitForEvents(50);
    const QString path = QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("resultswindow.png");
    const QImage shot = form().grab().toImage();
    ASSERT_TRUE(shot.save(path));
    std::printf("results window screenshot: %s\n", path.toUtf8().constData());
    activate(form().ui->GroupedSheet);
    waitForEvents(50);
    ASSERT_TRUE(form().ui->ResultsPanel->grab().toImage().save(
        QDir(QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)).filePath("resultswindow-grouped.png")));
}

// A check's message rows make their texts from their messages: they sort by those texts as rows with texts do,
// through the collation keys too (200 rows and more).
TEST_F(ResultsSortTest, MessageRowsWithTextsOnDemandSortByTheirMessages) {
    // One size lies below the 200 rows from which collation keys are used and one above, so both
    // ways of sorting are run.
    for (const int rows : {3, 250}) {
        SCOPED_TRACE(rows);
        fileinfoclass* d = document();
        // Owns the messages, while the rows hold bare pointers to them. The vector has to live as
        // long as the list makes texts from those rows.
        std::vector<std::unique_ptr<msginfoclass>> messages;
        ReportListView& list = *form().ui->ResultsListView;  // its own text source makes the texts
        // The list belongs to the form and still holds the rows of the pass before, so it is
        // emptied first.
        list.clear();
        for (int i = 0; i < rows; ++i) {
            auto message = std::make_unique<msginfoclass>();
            message->line = i % 3 == 1 ? 0 : 10 + i;  // every third without a line
            const std::string text = "t" + std::to_string(2000 - i);  // four digits: text order is number order
            message->text.setString(std::u16string(text.begin(), text.end()).c_str());
            ReportListItem item;
            item.textsOnDemand = true;
            item.data = message.get();
            list.addItem(std::move(item));
            messages.push_back(std::move(message));
        }
        d->sortMessagesColumn(ResultsPage::Messages, 2, 1);  // text, ascending: the reverse of the engine's order
        QStringList texts = column(list, 2);
        QStringList sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(texts, sorted);
        // The last message made has the smallest number: 2000 - 3 + 1 gives t1998 for 3 rows, and
        // 250 rows give t1751.
        EXPECT_EQ(texts.first(), QStringLiteral("t%1").arg(2000 - rows + 1));
        d->sortMessagesColumn(ResultsPage::Messages, 1, 1);  // line, ascending: rows without a line last
        const QStringList lines = column(list, 1);
        EXPECT_EQ(lines.first(), "10");
        EXPECT_EQ(lines.last(), "");
        // isNull() is stricter than isEmpty(): it also notices a text that was stored but happens
        // to be empty.
        EXPECT_TRUE(list.item(0).caption.isNull());  // sorting made no texts to keep
    }
}

// The third argument is 1 for a click on a header, which picks or reverses the order, and 0 for
// sorting again with the key the document has stored.
TEST_F(ResultsSortTest, MessageListsSortByTheClickedColumn) {
    fileinfoclass* d = document();
    ReportListView& list = *form().ui->ResultsErrorsListView;
    addRows(list, {{"Warning", "", "b"}, {"Error", "12", "a"}, {"Error", "3", "c"}});
    // The return value tells the cases apart: a click that names no column gives kNoSortColumn, a
    // page without a list gives 2, and a sorted list gives 0.
    EXPECT_EQ(d->sortMessagesColumn(ResultsPage::Errors, kNoSortColumn, 1), kNoSortColumn);
    EXPECT_EQ(d->sortMessagesColumn(ResultsPage::Grouped, 2, 1), 2);  // a page without a list
    EXPECT_EQ(d->sortMessagesColumn(ResultsPage::Errors, kNoSortColumn, 0), 0);  // key 0: the engine's order stays
    EXPECT_EQ(column(list, 2), (QStringList{"b", "a", "c"}));

    EXPECT_EQ(d->sortMessagesColumn(ResultsPage::Errors, 1, 1), 0);
    // Lines sort as numbers: 3 comes before 12, while as texts "12" would come first.
    EXPECT_EQ(column(list, 1), (QStringList{"3", "12", ""}));  // without a line: last ascending
    EXPECT_EQ(column(list, 2), (QStringList{"c", "a", "b"}));  // whole rows move
    // A second click on the same column reverses the order. A click on another column, as with
    // column 0 below, starts ascending again.
    d->sortMessagesColumn(ResultsPage::Errors, 1, 1);
    EXPECT_EQ(column(list, 1), (QStringList{"", "12", "3"}));  // ... and first descending
    EXPECT_EQ(column(list, 2), (QStringList{"b", "a", "c"}));
    d->sortMessagesColumn(ResultsPage::Errors, 0, 1);
    EXPECT_EQ(column(list, 0), (QStringList{"Error", "Error", "Warning"}));
    list.addItem(ReportListItem{QStringLiteral("Comment"), {}, -1, false, nullptr});
    d->sortMessagesColumn(ResultsPage::Errors, kNoSortColumn, 0);  // a refill re-sorts with the stored key
    // The kinds do not sort by the alphabet, which would put Comment before Error. Comment belongs
    // after Warning.
    EXPECT_EQ(column(list, 0).last(), "Comment");
}

// Covers the two lists with sort keys of their own. In both, the lowest bit of the key gives the
// direction: 0x80 is column 5 of the links descending and 0x81 the same column ascending.
TEST_F(ResultsSortTest, LinkAndElementListsSortByTheClickedColumn) {
    fileinfoclass* d = document();
    ReportListView& links = *form().ui->LinksListView;
    addRows(links, {{"1", "a", "", "ok", "", "100"}, {"2", "b", "", "ok", "", "-"}, {"3", "c", "", "ok", "", "2000"}});
    // Without a column the links sort refuses a click with -1 and leaves the rows alone.
    EXPECT_EQ(d->sortLinksColumn(kNoSortColumn, 1), -1);
    EXPECT_EQ(d->sortLinksColumn(5, 1), 0);
    EXPECT_EQ(d->linkSortKey, 0x80);
    // "-" ranks below every number, so it is last with the largest first and moves to the front
    // when the order is reversed.
    EXPECT_EQ(column(links, 5), (QStringList{"2000", "100", "-"}));  // largest first
    d->sortLinksColumn(5, 1);
    EXPECT_EQ(column(links, 5), (QStringList{"-", "100", "2000"}));  // then smallest first
    d->sortLinksColumn(8, 1);
    // The click on a column that does not exist must leave the stored key as the second click on
    // column 5 set it.
    EXPECT_EQ(d->linkSortKey, 0x81);  // no ninth column
    d->sortLinksColumn(3, 1);  // Status: all equal, so the Order sequence
    // Before this click the rows stood as 2, 1, 3. Keeping equal rows in place would not give 1,
    // 2, 3, so ties are settled by the Order column, and always ascending, even when Status is
    // descending.
    EXPECT_EQ(column(links, 0), (QStringList{"1", "2", "3"}));
    d->sortLinksColumn(3, 1);
    EXPECT_EQ(d->linkSortKey, 0x20);
    EXPECT_EQ(column(links, 0), (QStringList{"1", "2", "3"}));  // even descending

    ReportListView& tags = *form().ui->TagCountListView;
    addRows(tags, {{"p", "5", "5", "0", "100.00"}, {"a", "1", "1", "0", "20.00"}, {"div", "9", "9", "0", "-"}});
    EXPECT_EQ(d->sortTagCountColumn(kNoSortColumn, 0), 0);  // Element ascending to start with
    EXPECT_EQ(column(tags, 0), (QStringList{"a", "div", "p"}));
    // The first click on the percentage column sorts downwards: 100.00, then 20.00, then the row
    // with "-". The key 0x10 has its lowest bit clear, which means descending here as well.
    d->sortTagCountColumn(4, 1);
    EXPECT_EQ(d->tagCountSortKey, 0x10);
    EXPECT_EQ(column(tags, 0), (QStringList{"p", "a", "div"}));
}
