// tzolqeform_results_test.cpp - the results window's events with the real engine: every tab shows its part of a
// check whenever it is opened, the prompt before the first check and the word of a clean check, the tabs' visibility
// settings, the close button, Clear, Refresh and Hide, the scratch pads' first visit, the Links tip, the selection,
// click, double-click and copy keys of the lists and trees, and screenshots of the tabs after F6.
#include "document/msginfoclass.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/htmltreeview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "program/interfaceclass.h"
#include "tests/mainwindow/documentwindowtest.h"

#include <QDir>
#include <QImage>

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
    void activate(QWidget* sheet) { ASSERT_TRUE(form().ResultsPageControl->setActivePage(sheet)); }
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
    activate(form().MessagesSheet);
    form().ToolsValidateClick();
    waitForEvents(50);
    ASSERT_TRUE(document->isChecked());
    ASSERT_GT(document->getInteger(1), 0);
    ASSERT_GT(document->getInteger(2), 0);
    ASSERT_GT(form().ResultsListView->count(), 0);
    EXPECT_TRUE(form().ResultsListView->isVisibleTo(form().MessagesSheet));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        activate(form().ErrorsSheet);
        EXPECT_EQ(form().ResultsErrorsListView->count(), document->getInteger(1));
        EXPECT_TRUE(form().ResultsErrorsListView->isVisible());
        waitForEvents(20);
        activate(form().GroupedSheet);
        EXPECT_GT(messageNodes(*form().ResultsTreeViewNew), 0);
        EXPECT_TRUE(form().ResultsTreeViewNew->isVisibleTo(form().GroupedSheet));
        activate(form().MessagesSheet);
        EXPECT_GT(form().ResultsListView->count(), 0);
        EXPECT_TRUE(form().ResultsListView->isVisibleTo(form().MessagesSheet));
    }
}

TEST_F(ResultsEventsTest, ThePromptShowsBeforeTheFirstCheckAndACleanCheckSaysSoInTheList) {
    // The Main tab starts with the prompt, before any document or refresh.
    EXPECT_TRUE(form().MessagesPanel->isVisibleTo(form().MessagesSheet));
    EXPECT_FALSE(form().ResultsListView->isVisibleTo(form().MessagesSheet));
    EXPECT_EQ(form().MessagesPanel->caption(),
              "You must first validate the document (F6 or click here) to see the messages.");
    form().ViewResultsClick();
    fileinfoclass* document =
        openPage("<!DOCTYPE html>\n<html lang=\"en\"><head><title>Clean</title></head><body><p>ok</p></body></html>\n");
    ASSERT_NE(document, nullptr);
    form().show();
    waitForEvents(20);
    EXPECT_TRUE(form().MessagesPanel->isVisible());
    EXPECT_EQ(form().MessagesPanel->caption(),
              "You must first validate the document (F6 or click here) to see the messages.");
    EXPECT_FALSE(form().ResultsListView->isVisible());

    form().ToolsValidateClick();
    ASSERT_TRUE(document->isChecked());
    waitForEvents(20);
    EXPECT_FALSE(form().MessagesPanel->isVisible());
    ASSERT_TRUE(form().ResultsListView->isVisible());
    ASSERT_EQ(form().ResultsListView->count(), 1);
    EXPECT_EQ(form().ResultsListView->itemText(0, 2), "No errors or warnings were found.");
    EXPECT_EQ(form().ResultsListView->item(0).data, nullptr);  // choosing it jumps nowhere
    form().ResultsListView->setSelectedIndex(0);
    activate(form().ErrorsSheet);
    ASSERT_EQ(form().ResultsErrorsListView->count(), 1);
    EXPECT_EQ(form().ResultsErrorsListView->itemText(0, 2), "No errors were found.");
}
