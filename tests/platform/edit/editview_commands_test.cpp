// editview_commands_test.cpp - tests of EditView's editing commands (indent, duplicate, word deletions at the
// document's separators), the numbered bookmarks and folding, with a screenshot of bookmarks and folds.
#include "platform/edit/editview.h"
#include "platform/edit/editdocument.h"
#include "tests/testsupport/guitest.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

struct IndentCase {
    const char16_t* text;
    std::int32_t anchorLine, caretLine;  // the selection, whole lines
    int direction;
    bool smart;
    const char16_t* result;
};

TEST(EditViewCommands, IndentAndUnindentTheSelectedLinesAsOneUndoStep) {
    const IndentCase cases[] = {
        {u"a\nb\nc", 0, 2, 1, false, u"    a\n    b\nc"},           // a selection ending at a line's start
        {u"    a\n  b\nc", 0, 2, -1, false, u"a\nb\nc"},             // never left of the margin
        {u"a\n\nb", 0, 3, 1, false, u"    a\n\n    b"},               // blank lines stay empty
        {u"        x\ny", 1, 1, 1, true, u"        x\n        y"},       // smart: to the column above
        {u"  x\n      y", 1, 1, -1, true, u"  x\n  y"},                // smart back to the column above
        {u"x\n    y", 1, 1, 1, true, u"x\n        y"},                 // nothing above on the way: one width
    };
    for (const IndentCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EditDocument document;
        document.setText(c.text);
        document.clearUndo();
        EditView view;
        view.setEditDocument(&document);
        view.setIndentationWidth(4);
        view.setIndentationsUseTabs(false);
        const std::int32_t caretLine = std::min(c.caretLine, document.lineCount() - 1);
        const std::int32_t caret = c.caretLine >= document.lineCount() ? document.charCount()
                                                                        : document.lineStart(caretLine);
        view.setSelectionOffsets(document.lineStart(c.anchorLine), caret);
        view.indentLines(c.direction, c.smart);
        EXPECT_EQ(document.text(), c.result);
        document.undo();
        EXPECT_EQ(document.text(), c.text);
    }
}

TEST(EditViewCommands, AnIndentNeverGoesBeyondTheLastColumn) {
    // A huge width, and a smart step to a line indented far to the right: the column stops at 10,000, and a line
    // indented beyond it already keeps its column.
    constexpr std::size_t kLastColumn = 10000;
    const std::u16string far(kLastColumn + 50, u' ');
    struct Case {
        int width;
        bool smart;
        std::u16string text;
        std::u16string result;
    };
    const std::u16string bound(kLastColumn, u' ');
    const Case cases[] = {
        {INT32_MAX, false, u"a", bound + u"a"},
        {4, true, far + u"x\ny", far + u"x\n" + bound + u"y"},
        {INT32_MAX, false, far + u"z", far + u"z"},
    };
    for (const Case& c : cases) {
        EditDocument document;
        document.setText(c.text);
        EditView view;
        view.setEditDocument(&document);
        view.setIndentationWidth(c.width);
        view.setIndentationsUseTabs(false);
        const std::int32_t last = document.lineCount() - 1;
        view.setSelectionOffsets(document.lineStart(last), document.lineStart(last));
        view.indentLines(1, c.smart);
        EXPECT_TRUE(document.text() == c.result) << document.text().size() << " units";
    }
}

TEST(EditViewCommands, DuplicateLinesKeepsTheLineBreaks) {
    EditDocument document;
    EditView view;
    view.setEditDocument(&document);
    document.setText(u"one\r\ntwo");
    view.setCaretOffset(6, true);  // on "two", the last line without a break
    view.SendScintilla(QsciScintillaBase::SCI_SETEOLMODE, static_cast<unsigned long>(QsciScintillaBase::SC_EOL_CRLF));
    view.duplicateLines();
    EXPECT_EQ(document.text(), u"one\r\ntwo\r\ntwo");
    EXPECT_EQ(view.caretOffset(), 11);  // the caret stays on the lower copy
    view.setSelectionOffsets(0, 8);     // two lines
    view.duplicateLines();
    EXPECT_EQ(document.text(), u"one\r\ntwo\r\none\r\ntwo\r\ntwo");
    document.undo();
    EXPECT_EQ(document.text(), u"one\r\ntwo\r\ntwo");
}

TEST(EditViewCommands, WordDeletionsStopAtTheDocumentsSeparators) {
    EditDocument document;
    EditView view;
    view.setEditDocument(&document);
    document.setText(u"font-size: 12px");
    view.setCaretOffset(9, true);  // after "font-size"
    view.deleteWordLeft();
    EXPECT_EQ(document.text(), u"font-: 12px");  // "-" ends a word by default
    document.undo();
    document.setWordSeparators(u" :;");  // a style sheet's: "-" is part of a word
    view.setCaretOffset(9, true);
    view.deleteWordLeft();
    EXPECT_EQ(document.text(), u": 12px");
    view.setCaretOffset(0, true);
    view.deleteWordRight();  // the separator and the blanks after it
    EXPECT_EQ(document.text(), u"12px");
    document.setWordSeparators(u"");
    document.setText(u"a-b");
    view.setCaretOffset(3, true);
    view.deleteWordLeft();
    EXPECT_EQ(document.text(), u"a-");
}

TEST(NamedBookmarks, SetOnceFollowEditsAndSurviveDeletedLines) {
    EditDocument document;
    document.setText(u"a\nb\nc\nd");
    NamedBookmarks& marks = document.bookmarks();
    EXPECT_TRUE(marks.set(3, 2, 1));
    EXPECT_FALSE(marks.set(3, 1, 0));   // the older one must go first
    EXPECT_FALSE(marks.set(10, 1, 0));  // digits 0 to 9 only
    EXPECT_FALSE(marks.set(4, 9, 0));   // a line outside
    document.insertText(0, u"new\n");
    EXPECT_EQ(marks.line(3), 3);
    EXPECT_EQ(marks.column(3), 1);
    document.deleteText(document.lineStart(2), 4);  // lines "b" and "c" go
    EXPECT_EQ(marks.line(3), 2);
    EXPECT_TRUE(marks.remove(3));
    EXPECT_EQ(marks.line(3), NamedBookmarks::kNoLine);
    EXPECT_FALSE(marks.remove(3));
}

TEST(EditViewCommands, FoldingFollowsTheLexersLevelsAndShows) {
    EditDocument document;
    document.setActiveSyntaxScheme(u"HTML");
    std::u16string text = u"<html>\n<body>\n";
    for (int block = 0; block < 3; ++block)
        text += u"<div>\n  <p>\n    text\n  </p>\n</div>\n";
    text += u"</body>\n</html>\n";
    document.setText(text);
    EditView view;
    view.setEditDocument(&document);
    GutterBars bars;
    bars.lineNumbers = bars.fold = bars.bookmarks = true;
    view.setGutterBars(bars);
    view.resize(500, 300);
    view.show();
    EXPECT_EQ(view.foldParent(3), 2);
    EXPECT_EQ(view.foldParent(0), -1);
    view.foldAllIn(1, /*fold=*/true, /*topOnly=*/true);  // the three divs inside body
    EXPECT_TRUE(view.isFolded(2));
    EXPECT_FALSE(view.isFolded(3));
    EXPECT_FALSE(view.isFolded(1));
    EXPECT_FALSE(view.foldHeaderLine(4));  // "text" heads no fold
    document.bookmarks().set(1, 1, 0);
    view.toggleBookmark(0);
    waitForEvents(50);
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER));
    QDir().mkpath(shots.path());
    const QImage image = view.grab().toImage();
    EXPECT_TRUE(image.save(shots.filePath(QStringLiteral("editor-bookmarks-and-folds.png"))));
    view.foldAllIn(-1, /*fold=*/false, /*topOnly=*/false);
    EXPECT_FALSE(view.isFolded(2));
}

// Fold all and unfold all set every header and hide or show each line once, as folding each header in turn would;
// a page of unclosed tags nests every line in the one before (each header's fold runs to the end).
TEST(EditViewCommands, FoldAllFoldsEveryHeaderAndUnfoldAllShowsEveryLine) {
    EditDocument document;
    document.setActiveSyntaxScheme(u"HTML");
    std::u16string text = u"<html>\n<body>\n<div>\n  <p>\n    text\n  </p>\n</div>\n";
    for (int line = 0; line < 2000; ++line) text += u"<div><td>cell\n";
    text += u"</body>\n</html>\n";
    document.setText(text);
    EditView view;
    view.setEditDocument(&document);
    view.setGutterBars({.fold = true});
    const auto visible = [&view](std::int32_t line) {
        return view.SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, static_cast<unsigned long>(line)) != 0;
    };
    const auto header = [&view](std::int32_t line) {
        return (view.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)) &
                QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) != 0;
    };
    view.foldAllIn(1, /*fold=*/true, /*topOnly=*/false);   // inside body
    EXPECT_FALSE(view.isFolded(1));
    EXPECT_TRUE(view.isFolded(2));
    EXPECT_TRUE(view.isFolded(3));   // nested in the div: folded too
    EXPECT_TRUE(visible(1) && visible(2));
    EXPECT_FALSE(visible(3));
    const std::int32_t lines = document.lineCount();
    view.foldAllIn(-1, /*fold=*/true, /*topOnly=*/false);
    std::int32_t headers = 0;
    for (std::int32_t line = 0; line < lines; ++line) {
        SCOPED_TRACE(line);
        if (header(line)) {
            ++headers;
            EXPECT_TRUE(view.isFolded(line));
        }
        EXPECT_EQ(visible(line), line == 0);
    }
    EXPECT_GT(headers, 2000);
    view.foldAllIn(-1, /*fold=*/false, /*topOnly=*/false);
    for (std::int32_t line = 0; line < lines; ++line) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(view.isFolded(line));
        EXPECT_TRUE(visible(line));
    }
}

}  // namespace
