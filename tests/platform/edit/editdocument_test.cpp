// editdocument_test.cpp - tests of EditDocument and EditView: shared views, UTF-16 offsets, markers that follow
// edits, undo, files, line classes.
#include "platform/edit/editdocument.h"

#include "core/exception.h"
#include "platform/edit/editview.h"
#include "platform/edit/markerset.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>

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
    for (const std::u16string text : {u"", u"\n", u"a\r\n", u"\U0001F600", u"x\n\U0001F600\ny\n", u"\u00E9\r"}) {
        document.setText(text);
        EXPECT_EQ(document.charCount(), static_cast<std::int32_t>(text.size())) << text.size();
    }
    document.setText(u"a\U0001F600b\n\u00E9x");
    {
        // While the UTF-16 line index is released (as around a batch of edits), the count still holds.
        EditView holder;
        holder.setEditDocument(&document);
        const auto indexHeld = [&holder] {
            return (holder.SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX) &
                    QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16) != 0;
        };
        unsigned long released = 0;
        for (; indexHeld(); ++released)
            holder.SendScintilla(QsciScintillaBase::SCI_RELEASELINECHARACTERINDEX,
                                 static_cast<unsigned long>(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
        ASSERT_GT(released, 0u);
        EXPECT_EQ(document.charCount(), 7);
        for (; released > 0; --released)
            holder.SendScintilla(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX,
                                 static_cast<unsigned long>(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
    }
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

namespace {

// What a page shows that edits move: its text, its lines as the UTF-16 line index gives them, a named marker on
// every offset, the highlight range and a line mark on every line.
struct PageState {
    std::u16string text;
    std::vector<std::int32_t> lineStarts;
    std::vector<std::int32_t> lineOfOffset;
    std::vector<std::int32_t> markers;
    std::int32_t highlightOffset = 0;
    std::int32_t highlightLength = 0;
    std::vector<int> lineMarks;
    bool operator==(const PageState&) const = default;
};

std::u16string markerName(std::int32_t at) { return u"m" + std::u16string(1, static_cast<char16_t>(u'0' + at)); }

PageState stateOf(const EditDocument& document, std::int32_t markers) {
    PageState state;
    state.text = document.text();
    for (std::int32_t line = 0; line < document.lineCount(); ++line) {
        state.lineStarts.push_back(document.lineStart(line));
        state.lineMarks.push_back(document.lineMarks().kindAt(line));
    }
    for (std::int32_t at = 0; at <= document.charCount(); ++at) state.lineOfOffset.push_back(document.lineFromOffset(at));
    for (std::int32_t at = 0; at < markers; ++at) state.markers.push_back(document.markerOffset(markerName(at)));
    state.highlightOffset = document.highlightOffset();
    state.highlightLength = document.highlightLength();
    return state;
}

/// The state of model, but for the lines, which come from its text (a line ends after LF, CR LF or a lone CR), and
/// the markers, which come from markers: the editor component's own UTF-16 line index goes wrong when a single
/// edit splits a CR LF, and markers measured by it with it.
PageState expectedState(const EditDocument& model, const NamedMarkerSet& markers, std::int32_t count) {
    PageState state = stateOf(model, 0);
    const std::u16string& text = state.text;
    state.lineStarts = {0};
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == u'\n' || (text[at] == u'\r' && (at + 1 == text.size() || text[at + 1] != u'\n')))
            state.lineStarts.push_back(static_cast<std::int32_t>(at + 1));
    state.lineOfOffset.clear();
    for (std::size_t at = 0; at <= text.size(); ++at)
        state.lineOfOffset.push_back(static_cast<std::int32_t>(
            std::upper_bound(state.lineStarts.begin(), state.lineStarts.end(), static_cast<std::int32_t>(at)) -
            state.lineStarts.begin() - 1));
    for (std::int32_t at = 0; at < count; ++at) state.markers.push_back(markers.offset(markerName(at)));
    return state;
}

void markPage(EditDocument& document, std::u16string_view text) {
    document.setText(text);
    document.clearUndo();
    for (std::int32_t at = 0; at <= static_cast<std::int32_t>(text.size()); ++at)
        ASSERT_TRUE(document.setMarker(markerName(at), at));
    for (std::int32_t line = 0; line < document.lineCount(); ++line)
        ASSERT_TRUE(document.lineMarks().add(markerName(line) + u"line", line, 1 + line % 3));
    document.setHighlightRange(2, static_cast<std::int32_t>(text.size()) - 4);
}

void pressKey(EditView& view, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&view, &press);
}

/// One edit of an undo step: units inserted or deleted at offset.
struct StepEdit {
    bool insert;
    std::int32_t offset;
    std::int32_t units;
};

/// Moves markers as the step's edits do (undone: the last first, each the other way round).
void moveMarkers(NamedMarkerSet& markers, const std::vector<StepEdit>& edits, bool undone) {
    const auto apply = [&markers](bool insert, std::int32_t offset, std::int32_t units) {
        if (insert) markers.textInserted(offset, units);
        else markers.textDeleted(offset, units);
    };
    if (!undone)
        for (const StepEdit& edit : edits) apply(edit.insert, edit.offset, edit.units);
    else
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) apply(!edit->insert, edit->offset, edit->units);
}

}  // namespace

// A batch replacement's undo step, undone and redone through the document, through the view (as the Edit menu
// does) or by the view's own keys, leaves text, lines, markers, the highlight range and line marks as the same
// edits made one by one and undone one by one leave them: with line breaks made, taken away and split between CR
// and LF, after a surrogate pair, and with edits before and after the batch in the same step. Meanwhile the views
// hear of no single edit of the batch (each report makes the editor component count the text from the line's
// start).
TEST(EditDocument, ABatchStepUndoesAndRedoesAsItsEditsOneByOne) {
    struct Case {
        const char* what;
        const char16_t* text;
        std::vector<TextReplacement> pieces;
        bool editsAround;   // an insertion before the batch and one after it, in the same undo step
    };
    const Case cases[] = {
        {"<br> to <br /> on one line", u"<p>a<br>b<br>c</p>", {{4, 4, u"<br />"}, {9, 4, u"<br />"}}, false},
        {"line breaks made", u"<a><b></b></a>", {{2, 2, u">\n<"}, {5, 2, u">\n<"}, {9, 2, u">\n<"}}, false},
        {"line breaks taken", u"a\nb\n\nc\n", {{1, 1, u""}, {3, 1, u""}, {4, 1, u""}, {6, 1, u""}}, false},
        {"text between CR and LF", u"a\r\nb\r\nc", {{2, 0, u"x"}, {5, 0, u"yy"}}, false},
        {"after a surrogate pair", u"\U0001F600<i></i>\n<b></b>", {{4, 2, u">\r\n<"}, {12, 2, u">\n<"}}, true},
        {"edits around the batch", u"<p>a<br>b<br>c</p>", {{0, 3, u"<p>\n"}, {8, 1, u"\n\n"}}, true},
        {"several pieces on each line", u"a\u00E9b\u65E5c\nd\u00E9\U0001F600e\nf\u00E9g\u00E9",
         {{1, 1, u"?"}, {3, 1, u""}, {8, 2, u"??"}, {13, 1, u"x"}, {15, 1, u"?"}}, false},
    };
    enum class Way { Document, View, Keys };
    for (const Case& c : cases)
        for (Way way : {Way::Document, Way::View, Way::Keys}) {
            SCOPED_TRACE(std::string(c.what) + " / way " + std::to_string(static_cast<int>(way)));
            EditDocument batch;
            EditDocument single;   // the same edits one by one: text, highlight and line marks to expect
            EditView view;
            view.setEditDocument(&batch);
            const auto markers = static_cast<std::int32_t>(std::u16string_view(c.text).size()) + 1;
            markPage(batch, c.text);
            markPage(single, c.text);
            NamedMarkerSet model;
            for (std::int32_t at = 0; at < markers; ++at) model.set(markerName(at), at);
            const PageState before = expectedState(single, model, markers);
            ASSERT_TRUE(stateOf(batch, markers) == before);

            const std::int32_t shift = c.editsAround ? 1 : 0;
            std::vector<StepEdit> edits;
            {
                UndoGroup group(batch);
                if (c.editsAround) batch.insertText(0, u"<");
                std::vector<TextReplacement> pieces = c.pieces;
                for (TextReplacement& piece : pieces) piece.offset += shift;
                ASSERT_TRUE(batch.replaceRanges(pieces));
                if (c.editsAround) batch.insertText(batch.charCount(), u">");
            }
            {
                UndoGroup group(single);
                if (c.editsAround) {
                    single.insertText(0, u"<");
                    edits.push_back({true, 0, 1});
                }
                for (auto piece = c.pieces.rbegin(); piece != c.pieces.rend(); ++piece) {
                    single.deleteText(piece->offset + shift, piece->count);
                    single.insertText(piece->offset + shift, piece->text);
                    edits.push_back({false, piece->offset + shift, piece->count});
                    edits.push_back({true, piece->offset + shift, static_cast<std::int32_t>(piece->text.size())});
                }
                if (c.editsAround) {
                    edits.push_back({true, single.charCount(), 1});
                    single.insertText(single.charCount(), u">");
                }
            }
            moveMarkers(model, edits, /*undone=*/false);
            const PageState after = expectedState(single, model, markers);
            EXPECT_TRUE(stateOf(batch, markers) == after);

            // The views' reports, as assistive technology has them.
            view.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                               static_cast<unsigned long>(QsciScintillaBase::SC_MOD_INSERTTEXT |
                                                          QsciScintillaBase::SC_MOD_DELETETEXT));
            int reports = 0;
            QObject::connect(&view, &QsciScintillaBase::SCN_MODIFIED, &view,
                             [&reports](int, int type, const char*, int, int, int, int, int, int, int) {
                                 reports += (type & (QsciScintillaBase::SC_MOD_INSERTTEXT |
                                                     QsciScintillaBase::SC_MOD_DELETETEXT)) != 0;
                             });
            const auto undo = [&] {
                switch (way) {
                case Way::Document: batch.undo(); break;
                case Way::View: view.undo(); break;
                case Way::Keys: pressKey(view, Qt::Key_Z, Qt::ControlModifier); break;
                }
            };
            const auto redo = [&] {
                switch (way) {
                case Way::Document: batch.redo(); break;
                case Way::View: view.redo(); break;
                case Way::Keys: pressKey(view, Qt::Key_Y, Qt::ControlModifier); break;
                }
            };
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                undo();
                single.undo();
                moveMarkers(model, edits, /*undone=*/true);
                const PageState undone = expectedState(single, model, markers);
                EXPECT_EQ(undone.text, before.text);
                EXPECT_TRUE(stateOf(batch, markers) == undone);
                EXPECT_FALSE(batch.canUndo());
                redo();
                single.redo();
                moveMarkers(model, edits, /*undone=*/false);
                EXPECT_TRUE(stateOf(batch, markers) == expectedState(single, model, markers));
                EXPECT_EQ(batch.text(), after.text);
            }
            // Only the edits around the batch were reported, once each way per round.
            EXPECT_EQ(reports, c.editsAround ? 8 : 0);

            // A read-only document is not undone from the view, by key or otherwise; the program's own undo is.
            batch.setReadOnly(true);
            if (way == Way::Document) {
                batch.undo();
                EXPECT_EQ(batch.text(), before.text);
            } else {
                undo();
                EXPECT_EQ(batch.text(), after.text);
            }
            view.detachEditDocument();
        }
}

// A batch's record is kept while its step can be undone or redone, and goes once a new step cuts off the redo list,
// however that step is made: edits of the document, reported or quiet, a key typed in a view, a new text, an indent,
// another batch (which keeps its own). Three rounds, as a user repeats Replace All, Undo and an edit.
TEST(EditDocument, ABatchRecordGoesWhenItsStepCanNoLongerBeRedone) {
    const auto replaceBreaks = [](EditDocument& document) {
        std::vector<TextReplacement> pieces;
        const std::u16string text = document.text();
        for (std::size_t at = text.find(u"<br>"); at != std::u16string::npos; at = text.find(u"<br>", at + 4))
            pieces.push_back({static_cast<std::int32_t>(at), 4, u"<br />"});
        ASSERT_TRUE(document.replaceRanges(pieces));
    };
    struct Case {
        const char* what;
        std::function<void(EditDocument&, EditView&)> edit;
        std::size_t keptPerRound;
    };
    const Case cases[] = {
        {"an insertion", [](EditDocument& document, EditView&) { document.insertText(0, u"x"); }, 0},
        {"a deletion", [](EditDocument& document, EditView&) { document.deleteText(0, 1); }, 0},
        {"quiet edits",
         [](EditDocument& document, EditView&) {
             document.beginQuietEdits();
             document.insertText(0, u"x");
             document.endQuietEdits();
         },
         0},
        {"a key typed in a view",
         [](EditDocument&, EditView& view) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
             QApplication::sendEvent(&view, &press);
         },
         0},
        {"a new text", [](EditDocument& document, EditView&) { document.setText(document.text() + u"<hr>\n"); }, 0},
        {"an indent", [](EditDocument& document, EditView&) { document.shiftIndentation(0, 1, 4); }, 0},
        {"another batch", [](EditDocument& document, EditView&) { document.replaceRanges({{0, 0, u"<!-- -->"}}); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditDocument document;
        EditView view;
        view.setEditDocument(&document);
        document.setText(u"<p>a<br>b<br>c</p>\n<p>d<br></p>\n");
        document.clearUndo();
        for (std::size_t round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            const std::u16string before = document.text();
            replaceBreaks(document);
            document.undo();
            ASSERT_EQ(document.text(), before);
            ASSERT_TRUE(document.canRedo());
            c.edit(document, view);
            ASSERT_NE(document.text(), before);
            EXPECT_FALSE(document.canRedo());
            EXPECT_EQ(document.batchRecordCount(), round * c.keptPerRound);
        }
    }
}

// Batches undone and redone across plain edits keep their records, and come back as they were written; a new edit
// then drops only the one undone.
TEST(EditDocument, BatchRecordsFollowTheUndoListAcrossPlainEdits) {
    EditDocument document;
    document.setText(u"<p>a<br>b</p>");
    document.clearUndo();
    ASSERT_TRUE(document.replaceRanges({{4, 4, u"<br />"}}));
    document.insertText(0, u"<div>");
    ASSERT_TRUE(document.replaceRanges({{5, 3, u"<P>"}}));
    const std::u16string written = document.text();
    ASSERT_EQ(written, u"<div><P>a<br />b</p>");
    for (int step = 0; step < 3; ++step) document.undo();
    EXPECT_EQ(document.text(), u"<p>a<br>b</p>");
    EXPECT_EQ(document.batchRecordCount(), 2U);
    for (int step = 0; step < 3; ++step) document.redo();
    EXPECT_EQ(document.text(), written);
    EXPECT_EQ(document.batchRecordCount(), 2U);
    document.undo();
    document.insertText(0, u"x");
    EXPECT_EQ(document.batchRecordCount(), 1U);
    document.undo();
    document.undo();
    document.undo();
    EXPECT_EQ(document.text(), u"<p>a<br>b</p>");
}

// Undoing or redoing a batch's step (seconds on a large page) tells the document's owner when the replay begins,
// through the document, a view (the Edit menu) or the view's own keys, so that the owner can show it is busy; a
// plain edit's step tells nothing. The document sets no cursor of its own at any time: the screen is its owner's.
TEST(EditDocument, ABatchStepTellsItsOwnerAndSetsNoCursorItself) {
    enum class Way { Document, View, Keys };
    for (Way way : {Way::Document, Way::View, Way::Keys})
        for (const bool batch : {true, false}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(way)) + (batch ? " batch" : " plain edit"));
            EditDocument document;
            EditView view;
            view.setEditDocument(&document);
            document.setText(u"<p>a<br>b<br>c</p>");
            document.clearUndo();
            if (batch) ASSERT_TRUE(document.replaceRanges({{4, 4, u"<br />"}, {9, 4, u"<br />"}}));
            else document.insertText(0, u"x");
            document.setSavePoint();
            int replays = 0;
            bool cursorSet = false;
            document.onBatchReplay = [&](EditDocument& told) {
                EXPECT_EQ(&told, &document);
                ++replays;
                cursorSet = cursorSet || QGuiApplication::overrideCursor() != nullptr;
            };
            // The step leaves the save point and comes back to it: each change is told inside the step.
            int changes = 0;
            document.onModifiedChange = [&](EditDocument&, bool) {
                ++changes;
                cursorSet = cursorSet || QGuiApplication::overrideCursor() != nullptr;
            };
            switch (way) {
            case Way::Document: document.undo(); document.redo(); break;
            case Way::View: view.undo(); view.redo(); break;
            case Way::Keys:
                pressKey(view, Qt::Key_Z, Qt::ControlModifier);
                pressKey(view, Qt::Key_Y, Qt::ControlModifier);
                break;
            }
            EXPECT_EQ(replays, batch ? 2 : 0);
            EXPECT_EQ(changes, 2);
            EXPECT_FALSE(cursorSet);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            view.detachEditDocument();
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

// A batch that adds a line per piece once had each view's scroll bar announce a new range per piece, each
// announcement posting its scroll area an event: the range is announced once, and it is the right one.
TEST(EditDocument, ABatchThatAddsLinesAnnouncesTheScrollRangeOnce) {
    std::u16string line;
    std::vector<TextReplacement> breaks;
    for (int piece = 0; piece < 500; ++piece) {
        line += u"<b>x</b>";
        breaks.push_back({static_cast<std::int32_t>(line.size()), 0, u"\n"});
    }
    EditDocument document;
    document.setText(line);
    EditView view;
    view.resize(300, 200);
    view.setEditDocument(&document);
    view.show();
    QApplication::processEvents();
    int announced = 0;
    QObject::connect(view.verticalScrollBar(), &QScrollBar::rangeChanged, [&announced](int, int) { ++announced; });
    ASSERT_TRUE(document.replaceRanges(breaks));
    EXPECT_EQ(announced, 1);

    EditDocument written;
    written.setText(document.text());
    EditView reference;
    reference.resize(300, 200);
    reference.setEditDocument(&written);
    reference.show();
    const auto expectBarAsReference = [&view, &reference] {
        QApplication::processEvents();
        EXPECT_EQ(view.verticalScrollBar()->maximum(), reference.verticalScrollBar()->maximum());
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), reference.verticalScrollBar()->isVisible());
    };
    expectBarAsReference();

    // Undone and redone, the bar follows the text's lines too.
    for (const bool undoing : {true, false}) {
        SCOPED_TRACE(undoing ? "undone" : "redone");
        if (undoing) view.undo();
        else view.redo();
        QApplication::processEvents();
        written.setText(document.text());
        expectBarAsReference();
    }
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
