// fileinfoclass_messages_test.cpp - tests of a document's messages on scripted engine results: the import with
// its counts, categories and prefixed texts, the rows of the message and Line lists, the line markers and line
// colours, the lines read back after edits, and showing a message in the editor and the message pane.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "document/msginfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/scriptedengine.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {

using scriptedengine::message;

/// Binds the scripted engine as the editor binds the real one, and gives documents its results.
class ScriptedEngine {
public:
    // A fatal assertion returns only from this function, but since bind runs inside SetUp,
    // GoogleTest then skips the test body, so no test goes on to call a null script_.
    void bind() {
        script_ = scriptedengine::bind();
        ASSERT_NE(script_, nullptr);
    }
    // Puts a value-initialised table over the whole set of entry points, so no pointer to the
    // scripted engine is left in place for the next test.
    static void unbind() { engineEntryPoints() = EngineEntryPoints{}; }

    /// Gives document the result of script; the document owns the handle from here on.
    void giveResult(fileinfoclass& document, const std::u16string& script) {
        // The script is tab-separated text with one item on each line. The engine parses it and
        // answers with a handle above 0, or with -1 when it refuses the script, so a mistyped
        // script fails here and not later as a puzzling import result.
        const std::int32_t handle = script_(script.c_str());
        ASSERT_GT(handle, 0);
        // A document given a second result this way counts as not yet imported, so the next
        // importResults reads the new result. Several tests rely on this to reuse one document.
        document.setResultHandle(handle, 0);
    }
    // Copies the pointers in list order, which is the order of the message() calls in the script,
    // so tests can index the result by script position. The document still owns the messages: the
    // pointers must not be used after its list has been cleared or imported again.
    static std::vector<msginfoclass*> messagesOf(const fileinfoclass& document) {
        std::vector<msginfoclass*> list;
        for (msginfoclass* m : document.messages) list.push_back(m);
        return list;
    }
    // Dereferences numbers without a check, so the message list must already have its array of
    // counts. Tests call this only after an import.
    static std::int32_t count(const fileinfoclass& document, std::uint32_t entry) {
        return (*document.messages.numbers)[entry];
    }

    // Null until bind has run. It is kept apart from the entry point table, so unbind does not
    // reset it.
    scriptedengine::ScriptFunction script_ = nullptr;
};

/// Documents with scripted results and no program object: every option at its default.
class ScriptedResults : public ::testing::Test, protected ScriptedEngine {
protected:
    void SetUp() override { bind(); }
    void TearDown() override { unbind(); }
};

/// The same with the program object, whose settings the tests change.
class ScriptedResultsWithSettings : public ProgramTest, protected ScriptedEngine {
protected:
    // The base fixture and the program object come first and the engine is bound last. TearDown
    // goes the other way and clears the entry points before the base is taken down.
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        bind();
    }
    void TearDown() override {
        unbind();
        ProgramTest::TearDown();
    }
    // Valid only after SetUp has started the program, as it dereferences prg. Changes made through
    // it apply to the running test's program object.
    interfaceclass& ui() { return *prg->interfaceSettings; }
};

// Starts from an empty string, so the result is the message's own prefix and text and nothing
// else. Passing true instead would keep what the string already holds, as the end of the next test
// shows.
std::u16string prefixed(const msginfoclass& m) {
    StrStoreW out(u"");
    m.getPrefixedText(out, false);
    return out.toU16String();
}

}  // namespace

// Checks a message by itself, with no document and no engine. Both the prefix and the mask are
// derived from groupFlags and category at the time of the call, so setting the fields by hand is
// enough.
TEST(MsgInfoClass, PrefixedTextsAndTreeMasks) {
    struct Case {
        std::int32_t group;
        const char16_t* category;
        const char16_t* text;
        std::int32_t mask;
    };
    // Bit 1 of groupFlags selects Styles and bit 2 Accessibility. With both set (3) the two
    // methods differ: the prefix says Accessibility, while the mask is 4, the one for styles.
    // Without either bit, a category alone gives the Grouped prefix, and a message with neither
    // has no prefix and mask 1. The value 8 shows that other bits change nothing.
    const Case cases[] = {{0, u"", u"plain", 1},
                          {0, u"Links", u"(Grouped->Links) plain", 1},
                          {1, u"Colors", u"(Styles->Colors) plain", 4},
                          {2, u"", u"(Accessibility) plain", 2},
                          {3, u"Tables", u"(Accessibility->Tables) plain", 4},
                          {8, u"", u"plain", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        msginfoclass m;
        m.groupFlags = c.group;
        m.category.setString(c.category);
        m.text.setString(u"plain");
        EXPECT_EQ(prefixed(m), c.text);
        EXPECT_EQ(m.getTreeMask(), c.mask);
    }
    // No group and no category means no prefix, so appending adds just "b" after the "a " already
    // there.
    msginfoclass m;
    m.text.setString(u"b");
    StrStoreW out(u"a ");
    m.getPrefixedText(out, true);
    EXPECT_EQ(out.toU16String(), u"a b");
}

// Follows one import from the script to all that it fills. The six messages are picked so that
// each group, each known type, an unknown type and two spellings of one category occur.
TEST_F(ScriptedResults, ImportFillsMessagesCategoriesAndCounts) {
    fileinfoclass document;
    document.editDocument->setText(u"one\ntwo\nthree\n");
    // The arguments of message() are type, line, character, span length, group bits, id, category
    // and text, then the optional match text, the two program flags and whether the message can be
    // disabled. A match text of "-" stands for none and becomes a null matchText, checked further
    // down.
    giveResult(document, message(1, 1, 1, 3, 0, 7, u"", u"plain error", u"-", 4, 9, 0) +
                             message(2, 2, 1, 0, 0, 8, u"links", u"grouped warning", u"exact") +
                             message(4, 0, 0, 0, 1, 9, u"", u"style message") +
                             message(1, 3, 2, 1, 3, 10, u"Links", u"both bits error") +
                             message(3, 3, 1, 0, 2, 11, u"Colors", u"accessibility comment") +
                             message(5, 2, 1, 0, 0, 12, u"", u"odd type") + u"flags\t0x4\n");
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    // Asking again without a new result does no work and answers kImportCurrent, so callers may
    // request the messages as often as they like.
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), fileinfoclass::kImportCurrent);
    EXPECT_EQ(document.resultFlags, 4u);

    struct Expect {
        std::int32_t imageIndex, inMainTab;
        const char16_t* category;
        const char16_t* typeName;
        const char16_t* lineText;
        const char16_t* prefixed;
    };
    const Expect expected[] = {{0, 1, u"", u"Error", u"1", u"plain error"},
                               {1, 0, u"links", u"Warning", u"2", u"(Grouped->links) grouped warning"},
                               {2, 0, u"No Category", u"Message", u"", u"(Styles->No Category) style message"},
                               {0, 0, u"Links", u"Error", u"3", u"(Accessibility->Links) both bits error"},
                               {3, 0, u"Colors", u"Comment", u"3", u"(Accessibility->Colors) accessibility comment"},
                               {-1, 1, u"", u"", u"2", u"odd type"}};
    const auto list = messagesOf(document);
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const msginfoclass& m = *list[i];
        // Message numbers start at 1 while the list index starts at 0.
        EXPECT_EQ(m.number, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(m.owner, &document);
        EXPECT_EQ(m.imageIndex, expected[i].imageIndex);
        EXPECT_EQ(m.inMainTab, expected[i].inMainTab);
        EXPECT_EQ(m.category.toU16String(), expected[i].category);
        EXPECT_EQ(std::u16string(m.typeName()), expected[i].typeName);
        EXPECT_EQ(m.lineText(), expected[i].lineText);
        EXPECT_EQ(prefixed(m), expected[i].prefixed);
    }
    // The fields read one by one, on the first two messages.
    EXPECT_EQ(list[0]->spanLength, 3);
    EXPECT_EQ(list[0]->messageId, 7);
    EXPECT_EQ(list[0]->programFlag, 4);
    EXPECT_EQ(list[0]->secondProgramFlag, 9);
    EXPECT_FALSE(list[0]->canDisable);
    EXPECT_EQ(list[0]->matchText, nullptr);
    ASSERT_NE(list[1]->matchText, nullptr);
    EXPECT_EQ(list[1]->matchText->toU16String(), u"exact");
    EXPECT_TRUE(list[1]->canDisable);

    // Counts: entry 0 is the engine's; then Main, grouped, styles, accessibility by type, their sums and totals.
    const std::int32_t counts[fileinfoclass::kCountEntries] = {6, 1, 0, 0, 0,  0, 1, 0, 0,  1, 0, 1, 0,
                                                               0, 0, 0, 1,  1, 1, 2, 1,  2, 1};
    for (std::uint32_t i = 0; i < fileinfoclass::kCountEntries; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(count(document, i), counts[i]);
    }

    // Categories: sorted ignoring case, "links" and "Links" share the entry spelt as first met.
    struct Category {
        const char16_t* text;
        std::int32_t mask;
    };
    // The mask gathers the tree masks of the messages that use the category. "links" is used by an
    // ungrouped warning (1) and by the error with both group bits (4), giving 5.
    const Category categories[] = {{u"Colors", 2}, {u"links", 1 | 4}, {u"No Category", 4}};
    ASSERT_EQ(document.categories.inarray, std::size(categories));
    for (std::uint32_t i = 0; i < document.categories.inarray; ++i) {
        SCOPED_TRACE(i);
        const StrStoreExW& entry = *document.categories.getPointer(i);
        EXPECT_EQ(entry.toU16String(), categories[i].text);
        EXPECT_EQ((*entry.numbers)[3], categories[i].mask);
        // The first extra line of an entry is its label in bold markup, ready for display, while
        // the entry itself keeps the plain text.
        EXPECT_EQ(entry.extraLines->getPointer(0)->toU16String(), u"<b>" + std::u16string(categories[i].text) + u"</b>");
    }
}

// Checks that equal strings share one storage, which matters when a document repeats the same
// message many times. sharesWith compares the storage and not the characters, so the text is also
// read back at the end through the second message.
TEST_F(ScriptedResults, ATextOrCategoryReportedAgainIsHeldOnce) {
    fileinfoclass document;
    document.editDocument->setText(u"one\ntwo\nthree\n");
    giveResult(document, message(1, 1, 1, 0, 0, 7, u"Links", u"same text") +
                             message(2, 2, 1, 0, 0, 7, u"Links", u"same text") +
                             message(2, 3, 1, 0, 0, 8, u"", u"other text"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const auto list = messagesOf(document);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0]->text.sharesWith(list[1]->text));
    EXPECT_TRUE(list[0]->category.sharesWith(list[1]->category));
    EXPECT_FALSE(list[0]->text.sharesWith(list[2]->text));
    EXPECT_EQ(list[1]->text.view(), u"same text");
}

TEST_F(ScriptedResults, CategoryLabelsEscapeMarkupAndAResultlessImportIsCleanAndEmpty) {
    fileinfoclass document;
    // A new document has nothing waiting to be imported and so reports itself as current. Only
    // after clearResults does the import look for a result, find no handle and return
    // kImportNoResult, leaving an empty list that is marked as complete.
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), fileinfoclass::kImportCurrent);
    document.clearResults(1);
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), fileinfoclass::kImportNoResult);
    EXPECT_EQ(document.messages.inarray, 0u);
    EXPECT_TRUE(document.messages.clean);

    // The ampersand and the angle brackets must be escaped because the label is markup, otherwise
    // a category text could open a tag of its own. The quotes stay as they are.
    giveResult(document, message(2, 1, 1, 0, 0, 1, u"a&b <\"c\">", u"x"));
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    EXPECT_EQ(document.categories.getPointer(0)->extraLines->getPointer(0)->toU16String(),
              u"<b>a&amp;b &lt;\"c\"&gt;</b>");
    // A result whose count is not positive imports nothing and keeps the count as given.
    giveResult(document, u"integer\t6003\t-2\n");
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    EXPECT_EQ(document.messages.inarray, 0u);
    EXPECT_EQ(count(document, fileinfoclass::kCountMessages), -2);
}

namespace {

/// A row as the row tests expect it; message is an index into the document's messages, -1 for a row without one.
struct RowExpect {
    const char16_t* caption;
    std::vector<std::u16string> columns;
    int image;
    int message;
};

// Compares rows field by field. The data pointer must be the very message object, not an equal
// one. A row expected with -1 never indexes messages, so callers may pass an empty list for it. A
// wrong row count ends only this helper, and the calling test carries on.
void expectRows(const std::vector<ResultRow>& rows, const std::vector<RowExpect>& expected,
                const std::vector<msginfoclass*>& messages) {
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].caption, expected[i].caption);
        EXPECT_EQ(rows[i].columns, expected[i].columns);
        EXPECT_EQ(rows[i].image, expected[i].image);
        EXPECT_EQ(rows[i].data, expected[i].message < 0 ? nullptr : messages[expected[i].message]);
    }
}

}  // namespace

TEST_F(ScriptedResults, MessageRowsListTheMainTabOrOneTypeWithLineTextAndImage) {
    fileinfoclass document;
    document.editDocument->setText(u"one\ntwo\nthree\n");
    // The warning comes before the error, so a list sorted by type or by line would fail. The last
    // two messages are outside Main, one through its style bit and one through its category.
    giveResult(document, message(2, 3, 1, 0, 0, 1, u"", u"a warning") + message(1, 1, 1, 3, 0, 2, u"", u"an error") +
                             message(4, 0, 0, 0, 1, 3, u"", u"a style message") +
                             message(1, 2, 1, 0, 0, 4, u"Links", u"a grouped error"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const auto messages = messagesOf(document);
    constexpr int kError = fileinfoclass::kImageError;
    constexpr int kWarning = fileinfoclass::kImageWarning;
    // Main: its messages in the engine's order; the grouped and style ones are not in it.
    expectRows(document.messageRows(0),
               {{u"Warning", {u"3", u"a warning"}, kWarning, 0}, {u"Error", {u"1", u"an error"}, kError, 1}}, messages);
    // Errors and Warnings: one type from every tab, the text without its tree prefix.
    expectRows(document.messageRows(fileinfoclass::kFillErrorsOnly),
               {{u"Error", {u"1", u"an error"}, kError, 1}, {u"Error", {u"2", u"a grouped error"}, kError, 3}},
               messages);
    expectRows(document.messageRows(fileinfoclass::kFillWarningsOnly),
               {{u"Warning", {u"3", u"a warning"}, kWarning, 0}}, messages);

    // On demand the rows hold the image and the message alone; their texts are made from the message.
    const std::vector<ResultRow> onDemand = document.messageRows(fileinfoclass::kFillTextsOnDemand);
    ASSERT_EQ(onDemand.size(), 2u);
    EXPECT_TRUE(onDemand[1].caption.empty() && onDemand[1].columns.empty());
    EXPECT_EQ(onDemand[1].image, kError);
    ASSERT_EQ(onDemand[1].data, messages[1]);
    // Column 0 is the type name, 1 the line, 2 the text. A column past these gives an empty text
    // and does not fail.
    const std::u16string texts[] = {u"Error", u"1", u"an error", u""};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(fileinfoclass::messageColumnText(*messages[1], column), texts[column]) << column;

    // Nothing to list: one row without a message says so.
    giveResult(document, message(4, 0, 0, 0, 1, 1, u"", u"a style message"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const struct {
        std::uint32_t flags;
        const char16_t* text;
    } empty[] = {{0, u"No errors or warnings were found."},
                 {fileinfoclass::kFillErrorsOnly, u"No errors were found."},
                 {fileinfoclass::kFillWarningsOnly, u"No warnings were found."}};
    for (const auto& e : empty) {
        SCOPED_TRACE(e.flags);
        expectRows(document.messageRows(e.flags), {{u"Message", {u"", e.text}, fileinfoclass::kImageComment, -1}}, {});
    }
}

// Line rows take their messages from every group, not just from Main, which is why the style
// warning appears here and why the texts keep their prefix. The lines passed to lineRows count
// from 1.
TEST_F(ScriptedResults, LineRowsHoldTheLinesMessagesWithPrefixedTextsOrSayThereAreNone) {
    fileinfoclass document;
    document.editDocument->setText(u"one\ntwo\nthree\n");
    giveResult(document, message(1, 2, 1, 0, 0, 1, u"", u"plain error") + message(4, 3, 1, 0, 0, 2, u"", u"elsewhere") +
                             message(2, 2, 1, 0, 1, 3, u"Colors", u"style warning"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const auto messages = messagesOf(document);
    expectRows(document.lineRows(2),
               {{u"Error", {u"2", u"plain error"}, fileinfoclass::kImageError, 0},
                {u"Warning", {u"2", u"(Styles->Colors) style warning"}, fileinfoclass::kImageWarning, 2}},
               messages);
    // The empty row names the line that was asked for and has the message image, unlike the empty
    // row of messageRows, which has an empty line column and the comment image.
    expectRows(document.lineRows(1),
               {{u"Message", {u"1", u"No messages for this line."}, fileinfoclass::kImageMessage, -1}}, messages);
}

TEST_F(ScriptedResults, MarkersSitWhereTheMessagesPointAndFollowEdits) {
    fileinfoclass document;
    // Ten lines; line 2 holds a surrogate pair, so its characters count UTF-16 units.
    document.editDocument->setText(u"l1\n\U0001F600xyz\nl3\nl4\nl5\nl6\nl7\nl8\nl9\nlast");
    giveResult(document, message(1, 2, 3, 0, 0, 1, u"", u"after the pair") +
                             message(2, 12, 5, 0, 0, 2, u"", u"beyond the end") +
                             message(2, 3, 40, 0, 0, 3, u"", u"beyond the line") +
                             message(4, 0, 1, 0, 0, 4, u"", u"no line") + message(4, 4, 0, 0, 0, 5, u"", u"no char"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const auto list = messagesOf(document);
    const EditDocument& text = *document.editDocument;
    struct Expect {
        std::int32_t markerIndex, offset, character;
    };
    const Expect expected[] = {{0, text.lineStart(1) + 2, 3},
                               {1, text.lineStart(9), -1},
                               {2, text.lineStart(2) + 2, 40},
                               {-1, -1, 1},
                               {3, text.lineStart(3), 0}};
    // The expected offsets were computed from the text before any edit, so this check can be used
    // only until the lines are inserted below.
    const auto expectMarkers = [&] {
        EXPECT_EQ(text.markerCount(), 4u);
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i]->markerIndex, expected[i].markerIndex);
            EXPECT_EQ(list[i]->character, expected[i].character);
            if (expected[i].markerIndex >= 0) {
                EXPECT_EQ(text.markerOffset(u"mark" + decimalText(expected[i].markerIndex)), expected[i].offset);
            }
        }
    };
    expectMarkers();
    // Placed again in steps of two messages (as a check's hand-over does between events): the same markers.
    fileinfoclass::MarkerPlacing placing;
    // The call returns true while messages remain. Five messages in steps of two make 2, 2 and 1,
    // so it returns true twice and then false. Starting at 1 counts that last call too. The marker
    // count must still be 4, so placing again replaces the old markers and does not add to them.
    int steps = 1;
    while (document.placeMessageMarkers(placing, 2)) ++steps;
    EXPECT_EQ(steps, 3);
    expectMarkers();

    // Two lines inserted above: the lines, their texts and the engine's lines grow by 2.
    document.editDocument->insertText(0, u"new\nnew\n");
    // The markers move with the text by themselves, but the messages keep their old lines until
    // this call reads the marker positions back. It also writes the new lines to the engine, so
    // that both sides agree.
    document.refreshMessageLines();
    EXPECT_EQ(list[0]->line, 4);
    EXPECT_EQ(list[0]->lineText(), u"4");
    EXPECT_EQ(list[3]->line, 0);  // no marker, not followed
    EXPECT_EQ(engineEntryPoints().ZOLGetInteger2EZ(document.resultHandle, 15001, 1), 4);
    EXPECT_EQ(engineEntryPoints().ZOLGetInteger2EZ(document.resultHandle, 15001, 3), 5);
    EXPECT_EQ(document.getLineClass(3), 1);  // coloured again on its new line
    EXPECT_EQ(document.getLineClass(1), 0);

    // Deleting the messages removes their markers.
    document.clearResults(1);
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), fileinfoclass::kImportNoResult);
    EXPECT_EQ(document.editDocument->markerCount(), 0u);
}

TEST_F(ScriptedResults, LineColoursRankErrorsOverWarningsOverMessages) {
    // Each row: the types of the messages on line 2, in order, and the class the line gets.
    struct Case {
        std::vector<int> types;
        int lineClass;
    };
    // Class 1 is for errors, 2 for warnings, 3 for messages and 0 for no colour. The orders are
    // varied because the class must not depend on which message comes last: {1, 4, 2} stays 1
    // although a warning follows the error. Type 3 never colours a line, and beside a type 4 it
    // leaves the 3 alone.
    const Case cases[] = {{{4}, 3},       {{2, 4}, 2},    {{4, 2}, 2},    {{4, 2, 1}, 1},
                          {{1, 4, 2}, 1}, {{2, 1, 4}, 1}, {{3}, 0},       {{3, 4}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lineClass);
        fileinfoclass document;
        document.editDocument->setText(u"a\nb\nc");
        std::u16string script;
        for (int type : c.types) script += message(type, 2, 1, 0, 0, 1, u"", u"m");
        script += message(1, 9, 1, 0, 0, 1, u"", u"beyond the end: marked on the last line, never coloured");
        giveResult(document, script);
        ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
        EXPECT_EQ(document.getLineClass(1), c.lineClass);
        EXPECT_EQ(document.getLineClass(0), 0);
        // The last line has the marker of the out-of-range error and still must have class 0,
        // since that message does not really belong to it.
        EXPECT_EQ(document.getLineClass(2), 0);
    }
}

TEST_F(ScriptedResults, AtMost10001MarkersAndTheExplanationOnce) {
    TZOLQEForm form;
    ModalReplyScript replies;
    // Queues an answer for the one dialog that is expected, so the test does not wait for a user.
    replies.reply(0);
    fileinfoclass document;
    document.editDocument->setText(u"x\ny\nz");
    std::u16string script;
    // One message more than the limit. The lines cycle through 1, 2 and 3, so all the messages
    // point into the text and only the limit can keep one from getting a marker. The markers run
    // from mark0 to mark10000, and the last message is left with index -1.
    for (int i = 0; i < 10002; ++i) script += message(2, 1 + i % 3, 1, 0, 0, 1, u"", u"m");
    giveResult(document, script);
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    EXPECT_EQ(document.editDocument->markerCount(), 10001u);
    EXPECT_GE(document.editDocument->markerOffset(u"mark10000"), 0);
    EXPECT_EQ(messagesOf(document).back()->markerIndex, -1);
    // The placing only notes the explanation; the window shows it when it is free to.
    EXPECT_TRUE(replies.shown().empty());
    // Returns true when it has shown a notice that was due, and false when none is. The call is
    // static, so the notice belongs to no single document.
    EXPECT_TRUE(fileinfoclass::showDueMarkerNotice());
    ASSERT_EQ(replies.shown().size(), 1u);
    EXPECT_EQ(replies.shown()[0].caption, u"Zolvane: Maximum Number of Bookmarks Exceeded");
    EXPECT_EQ(replies.shown()[0].instruction, u"Too many bookmarks.");
    EXPECT_FALSE(fileinfoclass::showDueMarkerNotice());

    // Once per run: a second import of as many messages says nothing.
    document.clearResults(1);
    giveResult(document, script);
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    EXPECT_FALSE(fileinfoclass::showDueMarkerNotice());
    EXPECT_EQ(replies.shown().size(), 1u);
}

// The form must exist first, because gotoMessage moves the caret in its active view and writes
// into its message pane. The view has to show this document for the offsets to be comparable.
TEST_F(ScriptedResults, GotoMessageSelectsTheSpanAndFillsThePane) {
    TZOLQEForm form;
    fileinfoclass document;
    document.editDocument->setText(u"first\n\U0001F600ab cdef\nthird");
    form.ui->ActiveEditView->setEditDocument(document.editDocument);
    // Spans: inside the line, running past its end, none.
    giveResult(document, message(1, 2, 3, 2, 0, 1, u"", u"span inside") +
                             message(2, 2, 6, 50, 1, 2, u"", u"span to the end") +
                             message(4, 3, 2, 0, 0, 3, u"", u"no span"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const auto list = messagesOf(document);
    const std::int32_t line2 = document.editDocument->lineStart(1);
    struct Expect {
        std::int32_t caret, highlight, length;
    };
    // Without a span the whole line is marked (its text: "third").
    const std::int32_t line3 = document.editDocument->lineStart(2);
    const Expect expected[] = {{line2 + 2, line2 + 2, 2}, {line2 + 5, line2 + 5, 4}, {line3 + 1, line3, 5}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        document.gotoMessage(list[i], 0);
        EXPECT_EQ(document.currentMessage, list[i]);
        EXPECT_EQ(form.ui->ActiveEditView->caretOffset(), expected[i].caret);
        EXPECT_EQ(document.editDocument->highlightOffset(), expected[i].highlight);
        EXPECT_EQ(document.editDocument->highlightLength(), expected[i].length);
        EXPECT_EQ(form.resultsMessageDocument()->text(), list[i]->text.toU16String() + u"\n---");
    }
    fileinfoclass::showResultsMessageText(nullptr, 0);  // nothing to show: an empty pane, no lone separator
    EXPECT_EQ(form.resultsMessageDocument()->text(), u"");
    fileinfoclass::showResultsMessageText(u"note", 1);
    EXPECT_EQ(form.resultsMessageDocument()->text(), u"note\n---");
    // The document is declared after the form and so is destroyed first. Giving the view back the
    // form's own text keeps it from pointing at one that is gone.
    form.ui->ActiveEditView->setEditDocument(form.masterEditDocument());
}

// Tests the test double itself, since the other tests can be relied on only if its answers and
// refusals hold.
TEST_F(ScriptedResults, TheScriptedResultAnswersNamedArraysAndTextsAndRefusesBadScripts) {
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t h = script_(u"texts\tlinks\ta.html\tb.html\nintegers\tlinks_line\t3\t-1\ntext\t9005\tnote\n");
    ASSERT_GT(h, 0);
    // An array is first looked up by name, and the number received is then passed to the calls
    // that read its size and entries. Entries count from 0, and a text index past the end, here 2
    // of 2, gives null.
    const std::int32_t links = e.ZOLGetInteger4EZW(h, 23000, u"links");
    const std::int32_t lines = e.ZOLGetInteger4EZW(h, 23000, u"links_line");
    EXPECT_EQ(e.ZOLGetInteger2EZ(h, 15008, links), 2);
    EXPECT_EQ(std::u16string(e.ZOLGetString4W(h, 20000, links, 1)), u"b.html");
    EXPECT_EQ(e.ZOLGetString4W(h, 20000, links, 2), nullptr);
    // A -1 is an ordinary stored value here, so a caller cannot take it as a sign that the entry
    // is absent.
    EXPECT_EQ(e.ZOLGetInteger7EZ(h, 45000, lines, 1), -1);
    EXPECT_EQ(e.ZOLGetInteger7EZ(h, 45000, lines, 0), 3);
    EXPECT_EQ(std::u16string(e.ZOLGetStringW(h, 9005)), u"note");
    // Arrays the script does not name answer as a result without them.
    EXPECT_LT(e.ZOLGetInteger4EZW(h, 23000, u"basehref"), 0);
    // No document took over this handle, so the test has to free it itself.
    EXPECT_EQ(e.ZOLFreeHandle(h, 0), 0);

    // One script for each kind of error: too few fields, a flag that is not a number, an unknown
    // keyword, and a fraction where an integer is needed.
    for (const char16_t* bad : {u"message\t1\t2\n", u"flags\tx\n", u"unknown\n", u"integers\tn\t1.5\n"}) {
        SCOPED_TRACE(QString::fromStdU16String(bad).toStdString());
        EXPECT_EQ(script_(bad), -1);
    }
}

TEST_F(ScriptedResultsWithSettings, MainTabChoicesFollowTheIncludeOptions) {
    // Rows: the Flags2V45 bits, then whether a grouped, a style and an accessibility message are in Main.
    struct Case {
        std::uint32_t bits;
        int grouped, style, accessibility;
    };
    const Case cases[] = {{0, 0, 0, 0}, {0x10, 1, 0, 0}, {0x40, 0, 1, 0}, {0x1000, 0, 0, 1}, {0x1050, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Clears the three include bits (0x10, 0x40 and 0x1000 make 0x1050) before setting those
        // of the row, so rows do not add up and the other settings survive. This must come before
        // the import, which decides inMainTab for each message.
        ui().Flags2V45 = (ui().Flags2V45 & ~0x1050u) | c.bits;
        fileinfoclass document;
        giveResult(document, message(1, 1, 1, 0, 0, 1, u"Links", u"grouped") + message(2, 1, 1, 0, 1, 1, u"", u"style") +
                                 message(4, 1, 1, 0, 2, 1, u"", u"accessibility") + message(3, 1, 1, 0, 0, 1, u"", u"plain"));
        ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
        const auto list = messagesOf(document);
        EXPECT_EQ(list[0]->inMainTab, c.grouped);
        EXPECT_EQ(list[1]->inMainTab, c.style);
        EXPECT_EQ(list[2]->inMainTab, c.accessibility);
        EXPECT_EQ(list[3]->inMainTab, 1);
        // The plain message is in Main whatever the options are, hence the 1. With all three bits
        // set the total is 4.
        EXPECT_EQ(count(document, fileinfoclass::kCountMainTotal), 1 + c.grouped + c.style + c.accessibility);
    }
}

TEST_F(ScriptedResultsWithSettings, ThePhpTipIsQueuedOncePerRun) {
    // Each round uses a new document, so a memory kept in the document would queue the tip twice.
    // The flag itself must still reach resultFlags both times.
    for (int run = 0; run < 2; ++run) {
        fileinfoclass document;
        giveResult(document, u"flags\t0x20\n");
        ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
        EXPECT_EQ(document.resultFlags, 0x20u);
    }
    std::vector<std::u16string> queued;
    state().commandQueue.copyToStringArray(queued);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), u"-IFACETIPFLAGPHPSYNTAXCHECK"), 1);
}

TEST_F(ScriptedResultsWithSettings, LineColourOptions) {
    // Rows: the editor option bits switched off, then the classes of the error, warning and message lines.
    struct Case {
        std::uint32_t off;
        int error, warning, message;
    };
    // Switching off 0x20000000 removes all the colours, and each of the other bits removes just
    // one class.
    const Case cases[] = {{0, 1, 2, 3},           {0x20000000, 0, 0, 0}, {0x01000000, 0, 2, 3},
                          {0x02000000, 1, 0, 3},  {0x00100000, 1, 2, 0}};
    fileinfoclass document;
    document.editDocument->setText(u"e\nw\nm");
    giveResult(document, message(1, 1, 1, 0, 0, 1, u"", u"e") + message(2, 2, 1, 0, 0, 1, u"", u"w") +
                             message(4, 3, 1, 0, 0, 1, u"", u"m"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const std::uint32_t defaults = prg->editorConfig->Flags40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        // Each row starts from the saved defaults, so a bit switched off by one row is on again in
        // the next. The options are read when the colours are applied, so no new import is needed.
        prg->editorConfig->Flags40 = defaults & ~c.off;
        EXPECT_EQ(document.applyMessageLineColors(), 0);
        EXPECT_EQ(document.getLineClass(0), c.error);
        EXPECT_EQ(document.getLineClass(1), c.warning);
        EXPECT_EQ(document.getLineClass(2), c.message);
    }
    // A list under import colours nothing.
    document.messages.clean = 0;
    // The last row left the error line with class 1, so the 0 that follows shows that the old
    // colours are removed too and not merely left unchanged.
    EXPECT_EQ(document.applyMessageLineColors(), 3);
    EXPECT_EQ(document.getLineClass(0), 0);

    // The whole array at once, and the longest line to parse from the settings.
    document.messages.clean = 1;
    ui().EditorMaxLineLengthToParse = 777;
    // The array must not own its entries, because the document is a local variable and would
    // otherwise be destroyed twice.
    fileinfoclass::DocumentArray documents(/*owning=*/false);
    documents.addPointer(&document);
    fileinfoclass::applyToAllDocuments(&documents, fileinfoclass::kApplyMaxLineLength | fileinfoclass::kApplyLineColors);
    EXPECT_EQ(document.editDocument->maxLineLengthToParse, 777);
    EXPECT_EQ(document.getLineClass(0), 1);
}

TEST_F(ScriptedResultsWithSettings, ThePaneShowsTheOtherMessagesOfTheLineAndTheSelectOptionSelects) {
    // Has to be set before the form is constructed. The empty u"" in front turns the macro's plain
    // literal into a char16_t one when the two are joined.
    state().primaryLibraryName.setString(u"" ZOL_TEST_SCRIPTED_ENGINE);  // the window loads the engine
    TZOLQEForm form;
    fileinfoclass document;
    document.editDocument->setText(u"abcdef\nsecond");
    form.ui->ActiveEditView->setEditDocument(document.editDocument);
    ui().Flags5 |= 0x2000;
    ui().Flags2V45 |= 0x2000;
    giveResult(document, message(1, 1, 2, 3, 0, 1, u"", u"first") + message(2, 1, 1, 0, 1, 1, u"", u"style one") +
                             message(2, 1, 1, 0, 2, 1, u"", u"access one") + message(4, 2, 1, 0, 0, 1, u"", u"alone") +
                             message(4, 0, 0, 0, 0, 1, u"", u"nowhere"));
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    const auto list = messagesOf(document);
    // The chosen message comes first and without its prefix, as its own text. The others on the
    // line follow in list order with their prefixes, and the closing count includes the chosen
    // one. A message without a line has no neighbours to look for and gets no count.
    const std::u16string pane[] = {
        u"first\n---\n(Styles) style one\n---\n(Accessibility) access one\n---\n3 messages for line 1",
        u"style one\n---\nfirst\n---\n(Accessibility) access one\n---\n3 messages for line 1",
        u"access one\n---\nfirst\n---\n(Styles) style one\n---\n3 messages for line 1",
        u"alone\n---\n1 message for line 2",
        u"nowhere\n---"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        document.showMessageDetails(list[i]);
        EXPECT_EQ(form.resultsMessageDocument()->text(), pane[i]);
    }
    document.gotoMessage(list[0], 0);
    // Character 2 is offset 1, and the span of 3 ends at 4. The span is now selected in the view,
    // so no highlight is set beside it.
    EXPECT_EQ(form.ui->ActiveEditView->anchorOffset(), 1);
    EXPECT_EQ(form.ui->ActiveEditView->caretOffset(), 4);
    EXPECT_EQ(document.editDocument->highlightLength(), 0);
    // Option 1 shows the message without moving the caret.
    document.gotoMessage(list[3], 1);
    EXPECT_EQ(document.currentMessage, list[3]);
    EXPECT_EQ(form.ui->ActiveEditView->caretOffset(), 4);
    form.ui->ActiveEditView->setEditDocument(form.masterEditDocument());
}

TEST_F(ScriptedResults, TheXhtmlTestAndTheLinkBitsWithoutAResult) {
    fileinfoclass document;
    document.editDocument->setText(u"<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">");
    // This part of the import looks at the document's text alone and therefore works without a
    // result. It sets or clears bit 0 of textFlags each time, as the change to the second text
    // shows.
    EXPECT_EQ(document.importResults(fileinfoclass::kImportXhtmlTest), 0);
    EXPECT_EQ(document.textFlags & 1u, 1u);
    document.editDocument->setText(u"<!DOCTYPE html>\n<html>");
    document.importResults(fileinfoclass::kImportXhtmlTest);
    EXPECT_EQ(document.textFlags & 1u, 0u);
    // The links can come only from a result, so without one the import returns 1, also when the
    // messages are requested in the same call.
    EXPECT_EQ(document.importResults(fileinfoclass::kImportLinks), 1);
    EXPECT_EQ(document.importResults(fileinfoclass::kImportSubmitLinks | fileinfoclass::kImportMessages), 1);
}
