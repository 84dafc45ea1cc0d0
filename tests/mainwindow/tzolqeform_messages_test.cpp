// tzolqeform_messages_test.cpp - tests of the way through the messages: Next and Previous Message over the lists
// and trees (wrapping, headings, errors only, other tabs), the selected message of each tab, the jump with its
// 750 ms repeat suppression, places without a span or outside the text, the results tab cycling, the results
// window's toggles and options, the clipboard export, and a document with 100,000 messages.
#include "document/msginfoclass.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "tests/mainwindow/documentwindowtest.h"
#include "tests/testsupport/scriptedengine.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QApplication>
#include <QClipboard>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

namespace {

using scriptedengine::message;

/// Five lines, and results a test writes through the engine's test build; start-up has finished and the first
/// edit view shows the document.
class MessageNavigationTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        script_ = scriptedengine::bind();
        ASSERT_NE(script_, nullptr);
        ASSERT_EQ(open({}, 0, &document_), 0);
        document_->editDocument->setText(u"<p>one\n<p>two\n<p>three\n<p>four\n<p>five\n");
        form().ui->ActiveEditView = form().ui->LMDEdit1;
        form().ui->LMDEdit1->setEditDocument(document_->editDocument);
    }
    /// Gives the document results and fills the Main list.
    void give(const std::u16string& script) {
        const std::int32_t handle = script_(script.c_str());
        ASSERT_GT(handle, 0);
        document_->setResultHandle(handle, 0);
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
        document_->updateResultsWindow(0);
    }
    /// Notes on lines 1, 3 and 5, a warning on 2, an error on 4; without categories, so all in Main.
    void giveFive() {
        give(message(4, 1, 1, 2, 0, 31, u"", u"n1") + message(2, 2, 1, 2, 0, 32, u"", u"w2") +
             message(4, 3, 1, 2, 0, 33, u"", u"n3") + message(1, 4, 1, 2, 0, 34, u"", u"e4") +
             message(4, 5, 1, 2, 0, 35, u"", u"n5"));
    }
    int caretLine() { return document_->editDocument->lineFromOffset(form().ui->LMDEdit1->caretOffset()) + 1; }
    void caretHome() { form().ui->LMDEdit1->setCaretOffset(0, /*cancelSelection=*/true); }
    msginfoclass* messageText(const char16_t* text) {
        for (std::uint32_t i = 0; i < document_->messages.inarray; ++i)
            if (msginfoclass* m = document_->messages.getPointer(i); m && m->text.view() == std::u16string_view(text))
                return m;
        ADD_FAILURE() << "no message " << QString::fromStdU16String(text).toStdString();
        return nullptr;
    }
    QString selectedText(const ReportListView& list) {
        return list.selectedIndex() < 0 ? QString() : list.itemText(list.selectedIndex(), 2);
    }
    /// The Grouped tree built by hand (a test's own layout): headings carry no message.
    struct Node {
        const char16_t* heading;  ///< null: a message under the heading before
        const char16_t* message;
    };
    std::vector<QTreeWidgetItem*> buildGrouped(std::initializer_list<Node> nodes) {
        HtmlTreeView& tree = *form().ui->ResultsTreeViewNew;
        std::vector<QTreeWidgetItem*> items;
        const QSignalBlocker quiet(&tree);
        tree.clear();
        QTreeWidgetItem* heading = nullptr;
        for (const Node& node : nodes) {
            auto* item = new QTreeWidgetItem;
            if (node.heading) {
                item->setText(0, QString::fromStdU16String(node.heading));
                tree.addTopLevelItem(item);
                heading = item;
            } else {
                item->setText(0, QString::fromStdU16String(node.message));
                item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(messageText(node.message)));
                heading->addChild(item);
            }
            items.push_back(item);
        }
        tree.setCurrentItem(nullptr);
        return items;
    }
    interfaceclass& options() { return *prg->interfaceSettings; }

    scriptedengine::ScriptFunction script_ = nullptr;
    fileinfoclass* document_ = nullptr;
};

enum class Step { Next, NextErrors, Previous };

TEST_F(MessageNavigationTest, NextAndPreviousWalkTheMainListAndWrap) {
    giveFive();
    const struct {
        Step step;
        const char* selected;
        int line;
    } steps[] = {
        {Step::Next, "n1", 1},     {Step::NextErrors, "w2", 2}, {Step::NextErrors, "e4", 4},
        {Step::NextErrors, "e4", 4},  // no error or warning after it: nothing moves
        {Step::Next, "n5", 5},     {Step::Next, "n1", 1},       // the last wraps to the first
        {Step::Previous, "n5", 5},                              // the first wraps to the last
        {Step::Previous, "e4", 4}, {Step::NextErrors, "e4", 4}, // only a note after e4: nothing moves
    };
    ReportListView& main = *form().ui->ResultsListView;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].step == Step::Next) form().ViewNextMessageClick(nullptr);
        else if (steps[i].step == Step::Previous) form().ViewPreviousMessageClick(nullptr);
        else form().NextResultMessage(nullptr, TZOLQEFormTestAccess::kNextErrorsAndWarnings);
        EXPECT_EQ(selectedText(main), steps[i].selected);
        EXPECT_EQ(caretLine(), steps[i].line);
    }
}

TEST_F(MessageNavigationTest, TreesPassTheHeadingsBothWays) {
    giveFive();
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->GroupedSheet));
    const auto nodes = buildGrouped({{u"A", nullptr}, {nullptr, u"n1"}, {nullptr, u"w2"}, {u"B", nullptr},
                                     {nullptr, u"e4"}});
    HtmlTreeView& tree = *form().ui->ResultsTreeViewNew;
    const struct {
        Step step;
        int node;
        int line;
    } steps[] = {
        {Step::Next, 1, 1},      // nothing selected: the first message, past heading A
        {Step::Next, 2, 2},      {Step::Next, 4, 4},  // heading B passed
        {Step::Next, 1, 1},      // the last wraps to the first message
        {Step::Previous, 4, 4},  // before the first message only a heading: the last node
        {Step::Previous, 2, 2},  // heading B passed backwards
        {Step::NextErrors, 4, 4},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].step == Step::Next) form().ViewNextMessageClick(nullptr);
        else if (steps[i].step == Step::Previous) form().ViewPreviousMessageClick(nullptr);
        else form().NextResultMessage(nullptr, TZOLQEFormTestAccess::kNextErrorsAndWarnings);
        EXPECT_EQ(tree.currentItem(), nodes[steps[i].node]);
        EXPECT_EQ(caretLine(), steps[i].line);
    }
}

TEST_F(MessageNavigationTest, OnlyHeadingsAfterTheSelectedNodeSelectTheFirstNodeAndTheEditorStays) {
    giveFive();
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->GroupedSheet));
    const auto nodes = buildGrouped({{u"A", nullptr}, {nullptr, u"n3"}, {u"B", nullptr}, {u"C", nullptr}});
    form().ui->ResultsTreeViewNew->setCurrentItem(nodes[1]);
    EXPECT_EQ(caretLine(), 3);
    caretHome();
    form().ViewNextMessageClick(nullptr);
    EXPECT_EQ(form().ui->ResultsTreeViewNew->currentItem(), nodes[0]);
    EXPECT_EQ(caretLine(), 1);  // a heading carries no message
}

TEST_F(MessageNavigationTest, OtherTabsMoveToMainAndEmptyViewsGiveTheNotice) {
    giveFive();
    for (QWidget* sheet : {form().ui->LineSheet, form().ui->LinksSheet}) {
        ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(sheet));
        form().ViewNextMessageClick(nullptr);
        EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);
        EXPECT_GE(form().ui->ResultsListView->selectedIndex(), 0);
    }
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->LineSheet));
    form().ViewPreviousMessageClick(nullptr);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);

    give(u"");
    script.reply(1);
    form().ViewPreviousMessageClick(nullptr);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, u"There are no messages available.");
}

TEST_F(MessageNavigationTest, TheSelectedMessageIsTheActiveTabs) {
    giveFive();
    form().ui->ResultsListView->setSelectedIndex(3);
    EXPECT_EQ(form().getSelectedMessage(), messageText(u"e4"));
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->GroupedSheet));
    const auto nodes = buildGrouped({{u"A", nullptr}, {nullptr, u"w2"}});
    form().ui->ResultsTreeViewNew->setCurrentItem(nodes[0]);
    EXPECT_EQ(form().getSelectedMessage(), nullptr);  // a heading
    form().ui->ResultsTreeViewNew->setCurrentItem(nodes[1]);
    EXPECT_EQ(form().getSelectedMessage(), messageText(u"w2"));
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->LinksSheet));
    EXPECT_EQ(form().getSelectedMessage(), nullptr);

    // Looked up by the jump's bits: the active tab, or a named tree.
    caretHome();
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
    form().ui->JumpRepeatTimer->setEnabled(false);
    form().jumpToSelectedMessage(nullptr, TZOLQEFormTestAccess::kJumpLookForSelected | TZOLQEFormTestAccess::kJumpActiveTab);
    EXPECT_EQ(caretLine(), 4);
    form().jumpToSelectedMessage(nullptr, TZOLQEFormTestAccess::kJumpLookForSelected | TZOLQEFormTestAccess::kJumpGroupedTree);
    EXPECT_EQ(caretLine(), 2);
    caretHome();
    form().jumpToSelectedMessage(nullptr, TZOLQEFormTestAccess::kJumpGroupedTree);  // without the look-up bit: nothing
    EXPECT_EQ(caretLine(), 1);
}

TEST_F(MessageNavigationTest, TheSameMessageJumpsOnceWithinTheRepeatTime) {
    giveFive();
    msginfoclass* e4 = messageText(u"e4");
    msginfoclass* w2 = messageText(u"w2");
    form().jumpToMessage(document_, e4, 0);
    EXPECT_EQ(caretLine(), 4);
    ASSERT_NE(form().ui->JumpRepeatTimer, nullptr);
    EXPECT_EQ(form().ui->JumpRepeatTimer->interval(), 750);
    caretHome();
    form().jumpToMessage(document_, e4, 0);  // again at once: suppressed
    EXPECT_EQ(caretLine(), 1);
    form().ui->JumpRepeatTimer->fire();          // 750 ms later
    EXPECT_FALSE(form().ui->JumpRepeatTimer->isEnabled());
    form().jumpToMessage(document_, e4, 0);
    EXPECT_EQ(caretLine(), 4);
    form().jumpToMessage(document_, w2, 0);  // another message at once moves
    EXPECT_EQ(caretLine(), 2);
    form().jumpToMessage(nullptr, e4, 0);    // no document, no message: nothing
    form().jumpToMessage(document_, nullptr, 0);
    EXPECT_EQ(caretLine(), 2);
}

TEST_F(MessageNavigationTest, NewResultsClearTheLastJumpSoAReusedAddressStillJumps) {
    giveFive();
    form().jumpToMessage(document_, messageText(u"e4"), 0);
    ASSERT_TRUE(form().ui->JumpRepeatTimer->isEnabled());
    ASSERT_NE(form().ui->JumpRepeatTimer->tag(), 0);
    // The freed messages' addresses may come back for the new ones (not under the address sanitizer, which
    // holds freed memory back): the window must not remember any of them.
    giveFive();
    EXPECT_EQ(form().ui->JumpRepeatTimer->tag(), 0);
    caretHome();
    form().jumpToMessage(document_, messageText(u"e4"), 0);
    EXPECT_EQ(caretLine(), 4);
}

TEST_F(MessageNavigationTest, PlacesWithoutASpanOrOutsideTheTextAreShownClamped) {
    // Line 9 lies beyond the five lines (no marker); line 3 with no character and no span; line 2 with a
    // character past its end (no span).
    give(message(1, 9, 4, 2, 0, 31, u"A", u"past the end") + message(2, 3, 0, 0, 0, 32, u"A", u"whole line") +
         message(2, 2, 40, 0, 0, 33, u"A", u"far right"));
    const struct {
        const char16_t* text;
        int line;
        std::int32_t caret;  ///< the expected caret offset
        bool marked;         ///< no span: the line's text is highlighted
    } cases[] = {{u"past the end", 6, 39, false}, {u"whole line", 3, 14, true}, {u"far right", 2, 13, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
        caretHome();
        form().jumpToMessage(document_, messageText(c.text), 0);
        EXPECT_EQ(caretLine(), c.line);
        EXPECT_EQ(form().ui->LMDEdit1->caretOffset(), c.caret);
        if (!c.marked) continue;
        const std::int32_t start = document_->editDocument->lineStart(c.line - 1);
        EXPECT_EQ(document_->editDocument->highlightOffset(), start);
        EXPECT_EQ(document_->editDocument->highlightLength(), document_->editDocument->lineLength(c.line - 1));
    }
}

TEST_F(MessageNavigationTest, ResultsTabsCycleOverTheVisibleTabsAndAHiddenWindowShowsFirst) {
    giveFive();
    form().ui->ResultsPageControl->setPageVisible(form().ui->WarningsSheet, false);
    ASSERT_TRUE(form().ui->ResultsPageControl->setActivePage(form().ui->MessagesSheet));
    form().ui->ResultsPanel->show();
    form().ViewNextResultsPageClick(nullptr);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->ErrorsSheet);
    form().ViewNextResultsPageClick(nullptr);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->LineSheet);  // Warnings is hidden
    form().ViewPreviousResultsPageClick(nullptr);
    form().ViewPreviousResultsPageClick(nullptr);
    EXPECT_EQ(form().ui->ResultsPageControl->activePage(), form().ui->MessagesSheet);
    form().ViewPreviousResultsPageClick(nullptr);  // from the first to the last
    EXPECT_EQ(form().ui->ResultsPageControl->activePageIndex(), form().ui->ResultsPageControl->pageCount() - 1);

    form().HideResultsWindowClick();
    EXPECT_TRUE(form().ui->ResultsPanel->isHidden());
    EXPECT_FALSE(options().Flags40 & 0x400);
    const int before = form().ui->ResultsPageControl->activePageIndex();
    form().ViewNextResultsPageClick(nullptr);
    EXPECT_FALSE(form().ui->ResultsPanel->isHidden());
    EXPECT_TRUE(options().Flags40 & 0x400);
    EXPECT_NE(form().ui->ResultsPageControl->activePageIndex(), before + 1);  // shown, not moved on
    form().ViewResultsClick();  // F9 flips
    EXPECT_TRUE(form().ui->ResultsPanel->isHidden());
}

TEST_F(MessageNavigationTest, TheOptionTogglesFlipTheirBitsOnly) {
    const struct {
        void (TZOLQEFormTestAccess::*toggle)();
        std::uint32_t interfaceclass::*word;
        std::uint32_t bit;
    } toggles[] = {{&TZOLQEFormTestAccess::ResultsWindowMsgSingleClickBtnClick, &interfaceclass::Flags2V45, 0x200},
                   {&TZOLQEFormTestAccess::ResultsWindowSelectBtnClick, &interfaceclass::Flags2V45, 0x2000},
                   {&TZOLQEFormTestAccess::ResultsPopupOptionsJumpToFirstClick, &interfaceclass::Flags2V45, 0x2000000},
                   {&TZOLQEFormTestAccess::ResultsPopupOptionsMsgWindowShowsAllClick, &interfaceclass::Flags5, 0x2000}};
    for (const auto& t : toggles) {
        const std::uint32_t before = options().*t.word;
        (form().*t.toggle)();
        EXPECT_EQ(options().*t.word, before ^ t.bit);
        (form().*t.toggle)();
        EXPECT_EQ(options().*t.word, before);
    }
}

TEST_F(MessageNavigationTest, TheMessagesGoToTheClipboard) {
    giveFive();
    QApplication::clipboard()->clear();
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportMessagesToClipboard);
    const QString all = QApplication::clipboard()->text();
    EXPECT_TRUE(all.contains("n1") && all.contains("e4") && all.contains("n5")) << all.toStdString();
    form().jumpToMessage(document_, messageText(u"w2"), 0);
    form().ExportResults(nullptr, TZOLQEFormTestAccess::kExportSelectedOnly);
    EXPECT_TRUE(QApplication::clipboard()->text().contains("w2"));
    EXPECT_FALSE(QApplication::clipboard()->text().contains("e4"));
}

TEST_F(MessageNavigationTest, AHundredThousandMessagesWrapAndJumpPastTheMarkerLimit) {
    std::u16string results;
    for (int i = 0; i < 100000; ++i) results += message(2, i % 5 + 1, 1, 2, 0, 40, u"", u"w");
    script.reply(1);  // the once-per-run notice that the markers ran out
    give(results);
    ReportListView& main = *form().ui->ResultsListView;
    ASSERT_EQ(main.count(), 100000);
    form().ViewPreviousMessageClick(nullptr);  // nothing selected: the last
    EXPECT_EQ(main.selectedIndex(), 99999);
    const auto* last = static_cast<const msginfoclass*>(main.item(99999).data);
    EXPECT_LT(last->markerIndex, 0);  // beyond the marker limit, still shown on its line
    EXPECT_EQ(caretLine(), last->line);
    form().ViewNextMessageClick(nullptr);
    EXPECT_EQ(main.selectedIndex(), 0);
}

/// The real engine: a document not checked yet is checked by the commands instead of moving.
class MessageNavigationCheckTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->Flags3 &= ~0x800u;  // no beginner-mode tip
    }
};

TEST_F(MessageNavigationCheckTest, NextAndPreviousCheckAnUncheckedDocumentInstead) {
    for (int previous = 0; previous < 2; ++previous) {
        SCOPED_TRACE(previous);
        fileinfoclass* document = nullptr;
        ASSERT_EQ(open(file("page" + std::to_string(previous) + ".html", "<p><b>x</p>\n"), 0, &document), 0);
        ASSERT_FALSE(document->isChecked());
        if (previous) form().ViewPreviousMessageClick(nullptr);
        else form().ViewNextMessageClick(nullptr);
        EXPECT_TRUE(document->isChecked());
    }
}

}  // namespace
