// resultswindow_test.cpp - tests of the results window's document side: the not-validated panel, the Structure
// tab filled from a real check, and the icon prefixes of the message trees.
#include "platform/edit/editview.h"
#include "platform/ui/panel.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/splitter.h"
#include "program/checkedengine.h"
#include "tests/mainwindow/documentwindowtest.h"

#include "engine/include/zolengine_abi.h"

namespace {

class ResultsWindowTest : public DocumentWindowTest {
protected:
    /// Checks text with the engine and gives the result to document.
    void check(fileinfoclass& document, const char16_t* text) {
        std::int32_t configuration = prg->runtimeState->configurationHandle;
        if (configuration < 0) configuration = prg->runtimeState->loadDLLConfig();
        ASSERT_GE(configuration, 0);
        const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_GT(job, 0);
        ASSERT_EQ(checkedSetInteger(job, 5001, 6), 0);                 // an HTML check
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x4000, 1), 0);            // links and outline wanted
        ASSERT_EQ(checkedSetStringW(job, 8002, text), 0);
        ASSERT_EQ(checkedSetFlag(job, 2000, 0x2000, 1), 0);            // the text is complete
        const std::int32_t result = checkedRunJob(0, configuration, job, 0);
        checkedFreeHandle(job, 0);
        ASSERT_GT(result, 0);
        document.setResultHandle(result, 0);
    }
    ReportListView& structureList() { return *form().TagCountListView; }
    QString cell(int row, int column) { return structureList().itemText(row, column); }
};

}  // namespace

TEST(MessageIconHtml, ImagesAt96DotsAndColouredSquaresElsewhere) {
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

TEST_F(ResultsWindowTest, AnUncheckedDocumentShowsThePanelInThePlaceOfTheStructure) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    form().LMDResultsMessageEditDoc->setText(u"old text");
    EXPECT_EQ(document->fillStructure(0), 1);
    EXPECT_TRUE(form().StructureSplitter->isHidden());
    EXPECT_FALSE(form().MessagesPanel->isHidden());
    EXPECT_EQ(form().MessagesPanel->parentWidget(), form().StructureSplitter->parentWidget());
    EXPECT_EQ(form().MessagesPanel->caption(),
              "You must first validate the document (F6 or click here) to see the messages.");
    EXPECT_EQ(form().LMDResultsMessageEditDoc->text(), u"---");
    EXPECT_EQ(form().LMDStructureEdit->editDocument(), form().StructureDocument.get());
    EXPECT_TRUE(form().LMDStructureEdit->wrapsToWindow());
    EXPECT_EQ(structureList().count(), 0);
    EXPECT_EQ(structureList().tag(), 0);
}

TEST_F(ResultsWindowTest, TheStructureListsEachElementOfARealCheckOnce) {
    fileinfoclass* document = nullptr;
    ASSERT_EQ(open({}, 0, &document), 0);
    check(*document, u"<!DOCTYPE html><html><head><title>t</title></head><body><p>a</p><p>b<br></p></body></html>");
    ASSERT_TRUE(document->isChecked());
    EXPECT_EQ(document->fillStructure(0), 0);
    EXPECT_FALSE(form().StructureSplitter->isHidden());
    EXPECT_TRUE(form().MessagesPanel->isHidden());
    EXPECT_EQ(structureList().tag(), reinterpret_cast<std::intptr_t>(document));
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
    EXPECT_EQ(cell(paragraphRow, 4), "100.00");
    ASSERT_GE(breakRow, 0);
    EXPECT_EQ(cell(breakRow, 3), "0");
    EXPECT_EQ(cell(breakRow, 4), "0.00");

    const int rows = structureList().count();
    EXPECT_EQ(document->fillStructure(0), 2);  // already shown: nothing refilled
    EXPECT_EQ(document->fillStructure(2), 0);  // forced
    EXPECT_EQ(structureList().count(), rows);
}
