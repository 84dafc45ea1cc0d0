// editorfunctions_test.cpp - tests of the editor view helpers and the line flashes.
#include "editor/editorfunctions.h"

#include "core/exception.h"
#include "editor/flashlineclass.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "support/filestorew.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

TEST(EditorFunctions, GoToLineCutsTheColumnAndIgnoresLinesOutside) {
    EditDocument document;
    document.setText(u"0123456789\nab\n\U0001F600xyz\nlast");
    EditView view;
    view.setEditDocument(&document);
    goToLine(&view, 0, 500, kGoNoFocus);
    EXPECT_EQ(view.caretOffset(), 10);
    goToLine(&view, 99, 0, kGoNoFocus);
    EXPECT_EQ(view.caretOffset(), 10);
    EXPECT_TRUE(goToLineColumn(&view, 3, 2, kGoNoFocus | kGoNoScroll));  // after the emoji and "x"
    EXPECT_EQ(getCaretPosition(&view).line, 2);
    EXPECT_EQ(getCaretPosition(&view).column, 3);
    EXPECT_EQ(getCaretLine(&view), 2);
    EXPECT_EQ(getCaretLine(nullptr), -1);
    EXPECT_FALSE(goToLineColumn(nullptr, 0, 0, 0));
}

TEST(EditorFunctions, OffsetsAndLineStartsAtTheEdges) {
    EditDocument document;
    document.setText(u"ab\ncd");
    EditView view;
    view.setEditDocument(&document);
    EXPECT_TRUE(goToOffset(&view, 5, 0));
    EXPECT_FALSE(goToOffset(&view, 6, 0));
    EXPECT_FALSE(goToOffset(&view, -1, 0));
    EXPECT_FALSE(goToOffset(nullptr, 0, 0));
    EXPECT_EQ(getLineStartOffset(&document, 1), 3);
    EXPECT_EQ(getLineStartOffset(&document, -1), -1);
    EXPECT_EQ(getLineStartOffset(&document, 2), -1);
    EXPECT_EQ(getLineStartOffset(nullptr, 0), -1);
    EXPECT_FALSE(setTopLine(&view, -1));
    EXPECT_TRUE(setTopLine(&view, 1));
}

TEST(EditorFunctions, LinesToAndFromDocument) {
    FileStoreW lines;
    for (int i = 0; i < 40; ++i) lines.addTextCopy(u"line", 0);
    EditDocument document;
    document.setText(u"old");
    linesToDocument(&document, lines);
    EXPECT_EQ(document.lineCount(), 40);
    document.undo();  // one compound edit
    EXPECT_EQ(document.text(), u"old");
    document.redo();
    FileStoreW back;
    documentToLines(&document, back, 1);
    EXPECT_EQ(back.inarray, 25u);
    documentToLines(&document, back, 0);
    EXPECT_EQ(back.inarray, 40u);
}

TEST(EditorFunctions, SaveReportsTheMarkAndReplacesTheFileWhole) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder.file("a.txt").string();
    const StrStoreW name(path.c_str());
    EditDocument document;
    document.setText(u"\u00E9");
    int kind = -1;
    KXSaveToFile(&document, name, 1200, true, &kind);
    EXPECT_EQ(kind, 4);
    KXSaveToFile(&document, name, 1252, true, &kind);
    EXPECT_EQ(kind, 0);
    KXSaveToFile(&document, name, 65001, false, &kind);
    EXPECT_EQ(kind, 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\xC3\xA9");
    EXPECT_THROW(KXSaveToFile(nullptr, name, 65001, false, nullptr), Exception);
    // No temporary sibling stays behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(EditorFunctions, SpecialCharGlyphsByFontIgnoringCase) {
    EditView view;
    setSpecialCharGlyphs(&view, u"consolas");
    EXPECT_EQ(view.tabTailGlyph, u"#8213");
    EXPECT_EQ(view.tabHeadGlyph, u"#$BB");
    setSpecialCharGlyphs(&view, u"Courier");
    EXPECT_EQ(view.spaceGlyph, u"#$B7");
    setSpecialCharGlyphs(&view, u"Other");
    EXPECT_EQ(view.tabTailGlyph, u"#$BB");
    EXPECT_EQ(view.spaceGlyph, u"#8729");
}

TEST(FlashLineClass, ListKeepsOneFlashPerViewAndOffsetAndDropsFinished) {
    EditDocument document, other;
    document.setText(u"one\ntwo");
    EditView view;
    view.setEditDocument(&document);
    FlashLineList list;
    auto first = std::make_unique<FlashLineClass>();
    first->view = &view;
    first->document = &document;
    first->offset = 4;
    ASSERT_TRUE(add(list, first.release()));
    auto second = std::make_unique<FlashLineClass>();
    second->view = &view;
    second->document = &document;
    second->offset = 4;
    FlashLineClass* newer = second.get();
    ASSERT_TRUE(add(list, second.release()));
    EXPECT_FALSE(add(list, nullptr));
    EXPECT_EQ(list.inarray, 1u);
    EXPECT_EQ(findForViewOffset(list, &view, 4), newer);
    EXPECT_EQ(findForLine(list, &view, view.screenLineOfOffset(4)), newer);
    paintFlashLines(list, view);
    EXPECT_TRUE(newer->timer != nullptr);  // the timer starts on the first paint
    newer->timerTick();
    EXPECT_TRUE(newer->finished);
    EXPECT_EQ(findForViewOffset(list, &view, 4), nullptr);
    EXPECT_EQ(list.inarray, 0u);  // the scan deleted the finished flash
    auto third = std::make_unique<FlashLineClass>();
    third->view = &view;
    third->document = &document;
    add(list, third.release());
    EXPECT_FALSE(removeForDocument(list, &other));
    EXPECT_TRUE(removeForDocument(list, &document));
    EXPECT_FALSE(removeForView(list, &view));
}

TEST(FlashLineClass, TickOnAnotherDocumentDoesNotRepaintAndGoneViewIsSafe) {
    EditDocument document, other;
    FlashLineClass flash;
    {
        EditView view;
        view.setEditDocument(&document);
        flash.view = &view;
        flash.document = &document;
        view.setEditDocument(&other);
        flash.timerTick();
        EXPECT_TRUE(flash.finished);
    }
    EXPECT_TRUE(flash.view.isNull());
    flash.timerTick();  // the view is gone: nothing to repaint
}
