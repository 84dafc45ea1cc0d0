// fileinfoclass_messages_test.cpp - tests of a document's messages on scripted engine results: the import with
// its counts, categories and prefixed texts, the line markers and line colours, the lines read back after edits,
// and showing a message in the editor and the message pane.
#include "document/fileinfoclass.h"

#include "core/char16.h"
#include "document/msginfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/modalreply.h"
#include "program/enginebinding.h"
#include "tests/testsupport/scriptedengine.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace {

using scriptedengine::message;

/// Documents get their results from the scripted engine, bound as the editor binds the real one.
class ScriptedResults : public ::testing::Test {
protected:
    void SetUp() override {
        script_ = scriptedengine::bind();
        ASSERT_NE(script_, nullptr);
    }
    void TearDown() override { engineEntryPoints() = EngineEntryPoints{}; }

    /// Gives document the result of script; the document owns the handle from here on.
    void giveResult(fileinfoclass& document, const std::u16string& script) {
        const std::int32_t handle = script_(script.c_str());
        ASSERT_GT(handle, 0);
        document.setResultHandle(handle, 0);
    }
    static std::vector<msginfoclass*> messagesOf(const fileinfoclass& document) {
        std::vector<msginfoclass*> list;
        for (msginfoclass* m : document.messages) list.push_back(m);
        return list;
    }
    static std::int32_t count(const fileinfoclass& document, std::uint32_t entry) {
        return (*document.messages.numbers)[entry];
    }

    scriptedengine::ScriptFunction script_ = nullptr;
};

std::u16string prefixed(const msginfoclass& m) {
    StrStoreW out(u"");
    m.getPrefixedText(out, false);
    return out.toU16String();
}

}  // namespace

TEST(MsgInfoClass, PrefixedTextsAndTreeMasks) {
    struct Case {
        std::int32_t group;
        const char16_t* category;
        const char16_t* text;
        std::int32_t mask;
    };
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
    msginfoclass m;
    m.text.setString(u"b");
    StrStoreW out(u"a ");
    m.getPrefixedText(out, true);
    EXPECT_EQ(out.toU16String(), u"a b");
}

TEST_F(ScriptedResults, ImportFillsMessagesCategoriesAndCounts) {
    fileinfoclass document;
    document.editDocument->setText(u"one\ntwo\nthree\n");
    giveResult(document, message(1, 1, 1, 3, 0, 7, u"", u"plain error", u"-", 4, 9, 0) +
                             message(2, 2, 1, 0, 0, 8, u"links", u"grouped warning", u"exact") +
                             message(4, 0, 0, 0, 1, 9, u"", u"style message") +
                             message(1, 3, 2, 1, 3, 10, u"Links", u"both bits error") +
                             message(3, 3, 1, 0, 2, 11, u"Colors", u"accessibility comment") +
                             message(5, 2, 1, 0, 0, 12, u"", u"odd type") + u"flags\t0x4\n");
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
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
        EXPECT_EQ(m.number, static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(m.owner, &document);
        EXPECT_EQ(m.imageIndex, expected[i].imageIndex);
        EXPECT_EQ(m.inMainTab, expected[i].inMainTab);
        EXPECT_EQ(m.category.toU16String(), expected[i].category);
        EXPECT_EQ(m.typeName.toU16String(), expected[i].typeName);
        EXPECT_EQ(m.lineText.toU16String(), expected[i].lineText);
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
    const Category categories[] = {{u"Colors", 2}, {u"links", 1 | 4}, {u"No Category", 4}};
    ASSERT_EQ(document.categories.inarray, std::size(categories));
    for (std::uint32_t i = 0; i < document.categories.inarray; ++i) {
        SCOPED_TRACE(i);
        const StrStoreExW& entry = *document.categories.getPointer(i);
        EXPECT_EQ(entry.toU16String(), categories[i].text);
        EXPECT_EQ((*entry.numbers)[3], categories[i].mask);
        EXPECT_EQ(entry.extraLines->getPointer(0)->toU16String(), u"<b>" + std::u16string(categories[i].text) + u"</b>");
    }
}

TEST_F(ScriptedResults, CategoryLabelsEscapeMarkupAndAResultlessImportIsCleanAndEmpty) {
    fileinfoclass document;
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), fileinfoclass::kImportCurrent);
    document.clearResults(1);
    EXPECT_EQ(document.importResults(fileinfoclass::kImportMessages), fileinfoclass::kImportNoResult);
    EXPECT_EQ(document.messages.inarray, 0u);
    EXPECT_TRUE(document.messages.clean);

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
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i]->markerIndex, expected[i].markerIndex);
        EXPECT_EQ(list[i]->character, expected[i].character);
        if (expected[i].markerIndex >= 0) {
            EXPECT_EQ(text.markerOffset(u"mark" + decimalText(expected[i].markerIndex)), expected[i].offset);
        }
    }

    // Two lines inserted above: the lines, their texts and the engine's lines grow by 2.
    document.editDocument->insertText(0, u"new\nnew\n");
    document.refreshMessageLines();
    EXPECT_EQ(list[0]->line, 4);
    EXPECT_EQ(list[0]->lineText.toU16String(), u"4");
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
        EXPECT_EQ(document.getLineClass(2), 0);
    }
}

TEST_F(ScriptedResults, AtMost10001MarkersAndTheExplanationOnce) {
    TZOLQEForm form;
    ModalReplyScript replies;
    replies.reply(0);
    fileinfoclass document;
    document.editDocument->setText(u"x\ny\nz");
    std::u16string script;
    for (int i = 0; i < 10002; ++i) script += message(2, 1 + i % 3, 1, 0, 0, 1, u"", u"m");
    giveResult(document, script);
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    EXPECT_EQ(document.editDocument->markerCount(), 10001u);
    EXPECT_GE(document.editDocument->markerOffset(u"mark10000"), 0);
    EXPECT_EQ(messagesOf(document).back()->markerIndex, -1);
    ASSERT_EQ(replies.shown().size(), 1u);
    EXPECT_EQ(replies.shown()[0].caption, u"Zolvane: Maximum Number of Bookmarks Exceeded");
    EXPECT_EQ(replies.shown()[0].instruction, u"Too many bookmarks.");

    // Once per run: a second import of as many messages says nothing.
    document.clearResults(1);
    giveResult(document, script);
    ASSERT_EQ(document.importResults(fileinfoclass::kImportMessages), 0);
    EXPECT_EQ(replies.shown().size(), 1u);
}

TEST_F(ScriptedResults, GotoMessageSelectsTheSpanAndFillsThePane) {
    TZOLQEForm form;
    fileinfoclass document;
    document.editDocument->setText(u"first\n\U0001F600ab cdef\nthird");
    form.ActiveEditView->setEditDocument(document.editDocument);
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
    const Expect expected[] = {{line2 + 2, line2 + 2, 2}, {line2 + 5, line2 + 5, 4}, {document.editDocument->lineStart(2) + 1, 0, 0}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        document.gotoMessage(list[i], 0);
        EXPECT_EQ(document.currentMessage, list[i]);
        EXPECT_EQ(form.ActiveEditView->caretOffset(), expected[i].caret);
        EXPECT_EQ(document.editDocument->highlightOffset(), expected[i].highlight);
        EXPECT_EQ(document.editDocument->highlightLength(), expected[i].length);
        EXPECT_EQ(form.LMDResultsMessageEditDoc->text(), list[i]->text.toU16String() + u"\n---");
    }
    fileinfoclass::showResultsMessageText(nullptr, 0);
    EXPECT_EQ(form.LMDResultsMessageEditDoc->text(), u"---");
    fileinfoclass::showResultsMessageText(u"note", 1);
    EXPECT_EQ(form.LMDResultsMessageEditDoc->text(), u"note\n---");
    form.ActiveEditView->setEditDocument(form.MasterEditDocument.get());
}

TEST_F(ScriptedResults, TheScriptedResultAnswersNamedArraysAndTextsAndRefusesBadScripts) {
    const EngineEntryPoints& e = engineEntryPoints();
    const std::int32_t h = script_(u"texts\tlinks\ta.html\tb.html\nintegers\tlinks_line\t3\t-1\ntext\t9005\tnote\n");
    ASSERT_GT(h, 0);
    const std::int32_t links = e.ZOLGetInteger4EZW(h, 23000, u"links");
    const std::int32_t lines = e.ZOLGetInteger4EZW(h, 23000, u"links_line");
    EXPECT_EQ(e.ZOLGetInteger2EZ(h, 15008, links), 2);
    EXPECT_EQ(std::u16string(e.ZOLGetString4W(h, 20000, links, 1)), u"b.html");
    EXPECT_EQ(e.ZOLGetString4W(h, 20000, links, 2), nullptr);
    EXPECT_EQ(e.ZOLGetInteger7EZ(h, 45000, lines, 1), -1);
    EXPECT_EQ(e.ZOLGetInteger7EZ(h, 45000, lines, 0), 3);
    EXPECT_EQ(std::u16string(e.ZOLGetStringW(h, 9005)), u"note");
    // Arrays the script does not name answer as a result without them.
    EXPECT_EQ(e.ZOLGetInteger2EZ(h, 15008, e.ZOLGetInteger4EZW(h, 23000, u"basehref")), 0);
    EXPECT_EQ(e.ZOLFreeHandle(h, 0), 0);

    for (const char16_t* bad : {u"message\t1\t2\n", u"flags\tx\n", u"unknown\n", u"integers\tn\t1.5\n"}) {
        SCOPED_TRACE(QString::fromStdU16String(bad).toStdString());
        EXPECT_EQ(script_(bad), -1);
    }
}
