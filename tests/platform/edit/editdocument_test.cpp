// editdocument_test.cpp - tests of EditDocument and EditView: shared views, UTF-16 offsets, markers that follow
// edits, undo, files, line classes.
#include "platform/edit/editdocument.h"

#include "core/exception.h"
#include "platform/edit/editview.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QApplication>
#include <QKeyEvent>

using namespace std::string_literals;

namespace {

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

StrStoreW nameOf(const std::filesystem::path& path) { return StrStoreW(path.string().c_str()); }

}  // namespace

TEST(EditDocument, TwoViewsSeeEachOthersEdits) {
    EditDocument document;
    document.setText(u"abc\ndef");
    EditView first, second;
    first.setEditDocument(&document);
    second.setEditDocument(&document);
    first.setCaretOffset(3, /*cancelSelection=*/true);
    first.insert(QStringLiteral("X"));
    EXPECT_EQ(second.text().toStdU16String(), u"abcX\ndef");
    second.setCaretOffset(0, true);
    second.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, 1L);
    EXPECT_EQ(document.text(), u"bcX\ndef");
    EXPECT_EQ(first.text().toStdU16String(), u"bcX\ndef");
    EXPECT_EQ(document.views().size(), 2u);
}

TEST(EditDocument, OffsetsCountUtf16UnitsPastNonBmpCharacters) {
    EditDocument document;
    document.setText(u"a\U0001F600b\n\u00E9x");  // the emoji is 2 units and 4 bytes, é 1 unit and 2 bytes
    EXPECT_EQ(document.charCount(), 7);
    EXPECT_EQ(document.lineCount(), 2);
    EXPECT_EQ(document.lineStart(1), 5);
    EXPECT_EQ(document.lineLength(0), 4);
    EXPECT_EQ(document.lineStart(2), EditDocument::kNotValid);
    EXPECT_EQ(document.lineFromOffset(6), 1);
    EXPECT_EQ(document.bytePosition(3), 5);
    EXPECT_EQ(document.bytePosition(2), 1);  // between the emoji's halves: its start
    EXPECT_EQ(document.textRange(0, 2), u"a");
    EXPECT_EQ(document.utf16Offset(5), 3);
    EditView view;
    view.setEditDocument(&document);
    view.setCaretOffset(6, true);
    EXPECT_EQ(view.caretOffset(), 6);
    EXPECT_EQ(document.lineText(1), u"\u00E9x");
}

TEST(EditDocument, MarkerMovesWithAnInsertionBeforeItAndBecomesNotValid) {
    EditDocument document;
    document.setText(u"hello world");
    ASSERT_TRUE(document.setMarker(u"w", 6));
    EXPECT_FALSE(document.setMarker(u"past", 12));
    document.insertText(0, u"\U0001F600 ");  // 3 units before the marker
    EXPECT_EQ(document.markerOffset(u"w"), 9);
    document.insertText(20, u"!");            // after it: no move
    EXPECT_EQ(document.markerOffset(u"w"), 9);
    document.undo();
    document.undo();
    EXPECT_EQ(document.markerOffset(u"w"), 6);  // undo is an edit like any other
    document.deleteText(5, 3);                  // " wo": the marked character goes
    EXPECT_EQ(document.markerOffset(u"w"), EditDocument::kNotValid);
    EXPECT_EQ(document.markerOffset(u"unknown"), EditDocument::kNotValid);
}

// The document follows the reports the editor makes before each change: an insertion is measured once it is in,
// at the next change or read. Edits typed in a view, several in a row without a read between them, and an undo of
// all of them at once must leave markers and the highlight range where the text puts them.
TEST(EditDocument, MarkersFollowARunOfEditsTypedInAView) {
    EditDocument document;
    document.setText(u"ab\ncd");
    EditView view;
    view.setEditDocument(&document);
    view.setGutterBars({.lineNumbers = true});
    const long narrow = view.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL);
    ASSERT_TRUE(document.setMarker(u"c", 3));
    document.setHighlightRange(3, 2);
    {
        UndoGroup group(document);
        view.setCaretOffset(0, /*cancelSelection=*/true);
        view.typeText(u"\U0001F600");                // 2 units in front
        view.typeText(u"x");
        view.setCaretOffset(4, /*cancelSelection=*/true);
        view.SendScintilla(QsciScintillaBase::SCI_DELETEBACK);  // the "b"
        view.typeText(std::u16string(1000, u'\n'));  // lines in front of the marker: four digits
    }
    EXPECT_EQ(document.markerOffset(u"c"), 1005);
    EXPECT_EQ(document.highlightOffset(), 1005);
    EXPECT_EQ(document.highlightLength(), 2);
    // The line-number bar widens for the new digits although the views hear of no insertion.
    EXPECT_GT(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL), narrow);
    document.undo();
    EXPECT_EQ(document.text(), u"ab\ncd");
    EXPECT_EQ(document.markerOffset(u"c"), 3);
    EXPECT_EQ(document.highlightOffset(), 3);
    EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL), narrow);
    view.detachEditDocument();
}

// Setting the whole text deletes the old one and inserts the new: a marker at the end of the old text stays
// at the end, counted in UTF-16 units, and undo and redo move it back and forth again.
TEST(EditDocument, MarkerAtTheEndFollowsAWholeTextSet) {
    EditDocument document;
    document.setText(u"ab");
    ASSERT_TRUE(document.setMarker(u"end", 2));
    ASSERT_TRUE(document.setMarker(u"inside", 1));
    document.setText(u"x\U0001F600y\n");
    EXPECT_EQ(document.markerOffset(u"end"), 5);
    EXPECT_EQ(document.markerOffset(u"inside"), EditDocument::kNotValid);
    document.undo();
    EXPECT_EQ(document.text(), u"ab");
    EXPECT_EQ(document.markerOffset(u"end"), 2);
    document.redo();
    EXPECT_EQ(document.markerOffset(u"end"), 5);
}

TEST(EditDocument, AMarkedModifiedDocumentStaysModifiedUntilTheNextSavePoint) {
    EditDocument document;
    std::vector<bool> reported;
    document.onModifiedChange = [&](EditDocument&, bool modified) { reported.push_back(modified); };
    document.setText(u"copy");
    document.setSavePoint();
    reported.clear();
    document.setModified();
    EXPECT_TRUE(document.isModified());
    document.insertText(0, u"x");
    document.undo();  // back at the editor's save point, still modified
    EXPECT_TRUE(document.isModified());
    document.setSavePoint();
    EXPECT_FALSE(document.isModified());
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(reported.front());
    EXPECT_FALSE(reported.back());
}

TEST(EditDocument, CompoundEditUndoesAsOneAndSavePointTracksModification) {
    EditDocument document;
    bool lastState = false;
    int changes = 0;
    document.onModifiedChange = [&](EditDocument&, bool modified) { lastState = modified; ++changes; };
    document.setText(u"one");
    document.clearUndo();
    document.setSavePoint();
    EXPECT_FALSE(document.isModified());
    {
        UndoGroup group(document);
        document.insertText(3, u" two");
        document.insertText(0, u"zero ");
    }
    EXPECT_TRUE(document.isModified());
    EXPECT_TRUE(lastState);
    document.undo();
    EXPECT_EQ(document.text(), u"one");
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(lastState);
    EXPECT_GE(changes, 2);
    document.clearUndo();
    EXPECT_FALSE(document.canUndo());
}

TEST(EditDocument, ReadOnlyStopsTypingNotTheProgram) {
    EditDocument document;
    document.setText(u"fixed");
    document.setReadOnly(true);
    EditView view;
    view.setEditDocument(&document);
    EXPECT_TRUE(view.isReadOnly());
    view.setCaretOffset(0, true);
    view.SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, "x");
    EXPECT_EQ(document.text(), u"fixed");
    document.insertText(0, u">");
    EXPECT_EQ(document.text(), u">fixed");
    EXPECT_TRUE(document.isReadOnly());
}

TEST(EditDocument, LoadAndSaveKeepBreaksAndEncoding) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto path = folder.file("page.htm");
    const std::string bytes = "\xFF\xFE" "a\0\r\0\n\0\xE9\0\n\0"s;  // UTF-16 LE with a mark, CR LF and LF
    writeBytes(path, bytes);
    EditDocument document;
    ASSERT_EQ(document.loadFromFile(nameOf(path), -1), 1);
    EXPECT_EQ(document.text(), u"a\r\n\u00E9\n");
    EXPECT_EQ(document.codePage(), 1200);
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.canUndo());
    document.saveToFile(nameOf(path), -1, -1);
    EXPECT_EQ(readBytes(path), bytes);
    document.saveToFile(nameOf(path), 65001, 0);
    EXPECT_EQ(readBytes(path), "a\r\n\xC3\xA9\n");
    EXPECT_FALSE(document.loadReplacedBytes());

    // Bytes that cannot be decoded become U+FFFD, and the document says so until a load without any.
    writeBytes(path, "a\xFF");
    ASSERT_EQ(document.loadFromFile(nameOf(path), 65001), 1);
    EXPECT_EQ(document.text(), u"a\uFFFD");
    EXPECT_TRUE(document.loadReplacedBytes());
    writeBytes(path, "a\xEF\xBF\xBD");
    ASSERT_EQ(document.loadFromFile(nameOf(path), 65001), 1);
    EXPECT_EQ(document.text(), u"a\uFFFD");
    EXPECT_FALSE(document.loadReplacedBytes()) << "a replacement character the file holds replaced nothing";
}

TEST(EditDocument, FailuresReportAndLeaveThingsWhole) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    EditDocument document;
    document.setText(u"kept");
    EXPECT_EQ(document.loadFromFile(nameOf(folder.file("missing.txt")), -1), EditDocument::kLoadFailed);
    EXPECT_NE(document.lastError().find(u"missing.txt"), std::u16string::npos);
    EXPECT_EQ(document.loadFromFile(nameOf(folder.path()), -1), EditDocument::kLoadFailed);
    EXPECT_EQ(document.text(), u"kept");
    EXPECT_THROW(document.saveToFile(nameOf(folder.file("no/such/folder.txt")), 65001, 0), Exception);
}

TEST(EditDocument, LineClassesAndHighlightRange) {
    EditDocument document;
    document.setText(u"one\ntwo\nthree");
    EXPECT_TRUE(document.defineLineClass(1, 0x000080, 0xFFFFFF));
    EXPECT_FALSE(document.defineLineClass(EditDocument::kMaxLineClass + 1, 0, 0));
    EXPECT_TRUE(document.setLineClass(1, 1));
    EXPECT_EQ(document.lineClass(1), 1);
    EXPECT_EQ(document.lineClass(0), 0);
    EXPECT_TRUE(document.setLineClass(1, 0));
    EXPECT_EQ(document.lineClass(1), 0);
    EXPECT_FALSE(document.setLineClass(3, 1));
    document.setHighlightRange(4, 3);
    document.insertText(0, u">>");
    EXPECT_EQ(document.highlightOffset(), 6);
    EXPECT_EQ(document.highlightLength(), 3);
    EditView view;
    view.setEditDocument(&document);
    view.setSelectionOffsets(0, 1);
    EXPECT_EQ(document.highlightOffset(), 6);  // the selection is another thing
}

// The text colour of a line class follows the line's class once the line is painted in it again, whatever an edit
// carried into the line or out of it: a line break typed inside an error line leaves its second half without the
// class and so without white text, text typed at either end of the line takes the white.
TEST(EditDocument, ALinesTextColourFollowsItsClassAfterEdits) {
    struct Edit {
        const char* what;
        std::int32_t offset;
        std::int32_t removed;
        const char16_t* inserted;
    };
    const Edit edits[] = {
        {"a line break inside the error line", 10, 0, u"\n"},
        {"text at its start", 4, 0, u"xx"},
        {"text at its end", 19, 0, u"yy"},
        {"the line above joined to it", 3, 1, u""},
        {"it joined to the line below", 19, 1, u""},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        EditDocument document;
        document.setText(u"one\nerror line text\nthree\n");
        ASSERT_TRUE(document.defineLineClass(1, 0x000080, 0xFFFFFF));
        ASSERT_TRUE(document.setLineClass(1, 1));
        document.deleteText(edit.offset, edit.removed);
        document.insertText(edit.offset, edit.inserted);
        for (std::int32_t line = 0; line < document.lineCount(); ++line)
            ASSERT_TRUE(document.setLineClass(line, document.lineClass(line)));
        for (std::int32_t line = 0; line < document.lineCount(); ++line)
            for (std::int32_t at = document.lineStart(line); at < document.lineStart(line) + document.lineLength(line);
                 ++at)
                EXPECT_EQ(document.lineClassTextColorAt(at),
                          document.lineClass(line) ? std::optional<std::uint32_t>(0xFFFFFF) : std::nullopt)
                    << "line " << line << " offset " << at;
    }
}

TEST(EditDocument, DocumentGoingAwayDetachesItsViewsAndUpdatesNest) {
    EditView view;
    {
        EditDocument document;
        document.setText(u"x");
        view.setEditDocument(&document);
        document.beginUpdate();
        document.beginUpdate();
        EXPECT_FALSE(view.updatesEnabled());
        document.endUpdate();
        EXPECT_FALSE(view.updatesEnabled());
        document.endUpdate();
        EXPECT_TRUE(view.updatesEnabled());
    }
    EXPECT_EQ(view.editDocument(), nullptr);
    EXPECT_TRUE(view.text().isEmpty());
}

TEST(EditView, CommandHooksSeeKeysAsCommandsAndCanChangeThem) {
    EditDocument document;
    EditView view;
    view.setEditDocument(&document);
    view.setIndentationsUseTabs(false);
    std::vector<std::pair<EditCommand, std::u16string>> seen;
    view.beforeCommand = [&](EditView&, EditCommand& command) {
        if (command == EditCommand::Tab) command = EditCommand::Indent;  // Tab becomes Indent
    };
    view.afterCommand = [&](EditView&, EditCommand command, std::u16string_view argument) {
        seen.emplace_back(command, std::u16string(argument));
    };
    const struct { int key; Qt::KeyboardModifiers modifiers; const char* text; } keys[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, ""},   // a modifier alone is no command
        {Qt::Key_A, Qt::NoModifier, "a"},
        {Qt::Key_Return, Qt::NoModifier, "\r"},
        {Qt::Key_Backspace, Qt::NoModifier, ""},
        {Qt::Key_Tab, Qt::NoModifier, "\t"},
        {Qt::Key_Left, Qt::NoModifier, ""},
    };
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
        QApplication::sendEvent(&view, &press);
    }
    view.typeText(u"xy");
    view.backspaceOrUnindent();
    const std::vector<std::pair<EditCommand, std::u16string>> expected = {
        {EditCommand::TypedChar, u"a"}, {EditCommand::NewLine, u""}, {EditCommand::Other, u""},   // plain backspace
        {EditCommand::Indent, u""},     {EditCommand::Other, u""},   {EditCommand::TypeText, u"xy"},
        {EditCommand::BackspaceOrUnindent, u""}};
    EXPECT_EQ(seen, expected);
    // The Tab the hook changed indented the line instead of inserting a tab.
    EXPECT_EQ(document.text().find(u'\t'), std::u16string::npos);
}
