// tzolqeform_matchingtags_test.cpp - the editor commands on tags through the window: Find Matching Tag, Insert Auto
// End Tag, keystroke replays through the document view's command hooks (the typed "</" and ">" completions, Tab
// and Shift+Tab over selections), dynamic help's word at the caret with the engine's tables, and two pictures.
#include "tests/mainwindow/documentwindowtest.h"

#include "editor/editorfunctions.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/widgethelpers.h"
#include "platform/ui/zoltimer.h"
#include "program/interfaceclass.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

// Makes UTF-16 text comparable with the ordinary strings in the tables. A line break becomes a
// backslash and an "n", so a two-line text "a", "b" reads a\nb on one line. Every other character
// is cut to a single byte, so test texts must stay within plain one-byte characters or different
// texts could compare equal.
std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c == u'\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
    return out;
}

// Tests write a document and its caret as one string: openMarked() turns "ab|c" into the text
// "abc" with the caret at 2, and marked() turns the view's state back into the same form. The bar
// is therefore reserved, and a test text cannot contain one of its own.
class MatchingTagsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->runtimeState->startupFinished = 1;
        form().show();
        form().activateWindow();
    }
    void TearDown() override {
        // A test may leave Shift forced up or down; the empty value withdraws that before the base
        // fixture tears down.
        forceShiftDown(std::nullopt);
        DocumentWindowTest::TearDown();
    }
    EditView& view() { return *form().ui->LMDEdit1; }
    interfaceclass& settings() { return *prg->interfaceSettings; }
    QString status() { return form().ui->StatusTextStatusBarLabel->text(); }
    /// A new document with text ("|" marks the caret), current and focused.
    void openMarked(std::u16string_view marked) {
        std::u16string text;
        std::int32_t caret = 0;
        for (char16_t c : marked) {
            // The caret is the number of characters kept so far, so the bar itself is not counted.
            // With no bar the caret stays at 0; with several the last one counts.
            if (c == u'|') caret = static_cast<std::int32_t>(text.size());
            else text.push_back(c);
        }
        openWith(text);
        QApplication::setActiveWindow(&form());
        view().setFocus();
        // Comes last because the offset refers to the text just loaded.
        view().setCaretOffset(caret, /*cancelSelection=*/true);
    }
    /// The document's text with "|" at the caret.
    std::string marked() {
        // Works on a copy, so putting in the bar does not change the document under test.
        std::u16string text = view().editDocument()->text();
        text.insert(static_cast<std::size_t>(view().caretOffset()), 1, u'|');
        return narrow(text);
    }
    /// Types keys: characters as typed text, "\b" as Backspace.
    void type(const char* keys) {
        // Sends one key event per character, so the view's hooks meet the keystrokes one at a time
        // and in order, as with real typing.
        for (const char* k = keys; *k; ++k) {
            if (*k == '\b')
                QTest::keyClick(&view(), Qt::Key_Backspace);
            else
                QTest::keyClicks(&view(), QString(QLatin1Char(*k)));
        }
    }
};

// The typed keys, not just the text they leave, decide the result: "</" completes to "</b>", while
// "<x", Backspace, "/" leaves the same "</" before the caret and completes nothing.
TEST_F(MatchingTagsTest, TypedEndTagsCompleteThroughTheHooks) {
    struct Case {
        const char16_t* text;
        bool complete, autoType;
        const char* keys;
        const char* result;
    };
    // No row turns both options on, so a completion can be put down to the one that is set.
    const Case cases[] = {
        {u"<b>bold|", true, false, "</", "<b>bold</b>|"},
        {u"<b>bold|", true, false, "<x\b/", "<b>bold</|"},        // the Backspace key is a command of its own
        {u"<b>bold|", false, false, "</", "<b>bold</|"},           // the option off
        {u"<ul><li>a|", true, false, "</", "<ul><li>a</li>|"},
        {u"<p class=\"x\"|", false, true, ">", "<p class=\"x\">|</p>"},
        {u"<br/|", false, true, ">", "<br/>|"},
        {u"<!--x--|", false, true, ">", "<!--x-->|"},
        {u"</p|", false, true, ">", "</p>|"},
        {u"<blink|", false, false, ">", "<blink>|"},                // auto-type off
        {u"<p>\n<div|", false, true, ">", "<p>\\n<div>|</div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text) + " + " + c.keys);
        // Both flags are set or cleared for every row, because the settings outlive the document
        // and a row would otherwise inherit the choice of the row before.
        settings().Flags4 = c.complete ? settings().Flags4 | interfaceclass::kFlags4AutoCompleteEndTags
                                       : settings().Flags4 & ~interfaceclass::kFlags4AutoCompleteEndTags;
        settings().Flags3 = c.autoType ? settings().Flags3 | interfaceclass::kFlags3AutoTypeEndTags
                                       : settings().Flags3 & ~interfaceclass::kFlags3AutoTypeEndTags;
        openMarked(c.text);
        type(c.keys);
        EXPECT_EQ(marked(), c.result);
    }
    // A completion is one undo step of its own and is not what F4 repeats.
    EXPECT_NE(form().repeatLastItem.data(), static_cast<QObject*>(&view()));
}

TEST_F(MatchingTagsTest, TabAndShiftTabIndentSelectedLines) {
    // With smart indent off, Tab adds one fixed step: two spaces here, from the width set below.
    settings().Flags4 &= ~interfaceclass::kFlags4SmartIndent;
    openMarked(u"one\ntwo\nthree|");
    view().setIndentationsUseTabs(false);
    view().setIndentationWidth(2);
    view().setSelectionOffsets(0, view().editDocument()->charCount());
    QTest::keyClick(&view(), Qt::Key_Tab);
    EXPECT_EQ(narrow(view().editDocument()->text()), "  one\\n  two\\n  three");
    // Keeps the forced Shift state in step with the modifier sent with the key on the next line.
    forceShiftDown(true);
    // Qt reports Shift+Tab as Key_Backtab, not as Key_Tab with Shift, so the test sends that key.
    QTest::keyClick(&view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(narrow(view().editDocument()->text()), "one\\ntwo\\nthree");
    // Smart: to the next indentation column of the line above.
    forceShiftDown(false);
    settings().Flags4 |= interfaceclass::kFlags4SmartIndent;
    openMarked(u"      deep\nflat|");
    view().setIndentationsUseTabs(false);
    view().setIndentationWidth(2);
    // Selects only the second line. The line above starts at column 6, so "flat" must get six
    // spaces; a plain step of the width would give two.
    view().setSelectionOffsets(view().editDocument()->lineStart(1), view().editDocument()->charCount());
    QTest::keyClick(&view(), Qt::Key_Tab);
    EXPECT_EQ(narrow(view().editDocument()->text()), "      deep\\n      flat");
    // Without a selection Tab inserts at the caret.
    openMarked(u"ab|");
    QTest::keyClick(&view(), Qt::Key_Tab);
    // Smart indent is still on and the inserted amount is left open: it is enough that something
    // changed and that "ab" still comes first.
    EXPECT_NE(marked(), "ab|");
    EXPECT_EQ(marked().substr(0, 2), "ab");
}

// In both directions the caret lands at the start of the partner's name, just after "<" or "</",
// wherever in the tag it started. When no tag is found only the status text changes.
TEST_F(MatchingTagsTest, FindMatchingTagMovesTheCaretOrReports) {
    openMarked(u"<div>\n  <|p>a</p>\n</div>");
    form().SearchFindMatchingTagClick();
    EXPECT_EQ(status(), "Found possible matching end tag - </p>");
    EXPECT_EQ(marked(), "<div>\\n  <p>a</|p>\\n</div>");
    openMarked(u"<div>\n  <p>a</p>\n</div|>");
    form().SearchFindMatchingTagClick();
    EXPECT_EQ(status(), "Found possible matching start tag - <div>");
    EXPECT_EQ(marked(), "<|div>\\n  <p>a</p>\\n</div>");
    openMarked(u"plain| text");
    form().SearchFindMatchingTagClick();
    EXPECT_EQ(status(), "Can't find tag to search for.");
    EXPECT_EQ(marked(), "plain| text");
    // With the focus elsewhere nothing happens.
    openMarked(u"<p|>x</p>");
    QLineEdit other(&form());
    other.show();
    other.setFocus();
    // Asks the window, not the application, for its focus widget, so the check does not depend on
    // the window being active.
    ASSERT_EQ(form().focusWidget(), &other);
    const QString before = status();
    form().SearchFindMatchingTagClick();
    EXPECT_EQ(status(), before);
    EXPECT_EQ(marked(), "<p|>x</p>");
}

TEST_F(MatchingTagsTest, InsertAutoEndTagWithTheEnginesAnswers) {
    struct Case {
        const char16_t* text;
        const char* result;
        const char* status;
    };
    // The first two rows show which element is closed: "p" is already closed, so "div" is next,
    // and "br" is passed over in favour of "p". The last two must leave text and caret alone and
    // explain why; a null status means the message is not checked.
    const Case cases[] = {
        {u"<div><p>text</p>|", "<div><p>text</p></div>|", nullptr},
        {u"<p>text<br>|", "<p>text<br></p>|", nullptr},   // the engine says br has no end tag
        {u"<a href=\"x|", "<a href=\"x|", "The caret cannot be in a tag when auto-inserting end tags."},
        {u"text|", "text|", "Unable to auto-insert end tag. Can a valid end tag be here?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        openMarked(c.text);
        form().ui->TagsInsertAutoEndTag->trigger();
        EXPECT_EQ(marked(), c.result);
        if (c.status) {
            EXPECT_EQ(status().toStdString(), c.status);
        }
    }
    // Checked after the final row, which inserts nothing: a refused insertion still leaves this
    // command as the one to repeat.
    EXPECT_EQ(form().repeatLastItem.data(), static_cast<QObject*>(form().ui->TagsInsertAutoEndTag));
}

class DynamicHelpTest : public MatchingTagsTest {
protected:
    void SetUp() override {
        MatchingTagsTest::SetUp();
        // The menu bar owns the new item, so the fixture only keeps a pointer and never deletes
        // it.
        item = form().ui->EditorMainMenuSPX->addAction(QStringLiteral("Dynamic Help"));
        prg->runtimeState->dynamicHelpMenuItem = item;
        settings().Flags5 |= interfaceclass::kFlags5DynamicHelp;
        // Called once the item is registered and the flag is set, since it applies both:
        // afterwards the item shows and the timer runs.
        form().applyDynamicHelpSetting();
    }
    /// One tick with the caret at "|" of text, after forgetting the last word and caret.
    void tickAt(std::u16string_view text) {
        openMarked(text);
        form().DynamicHelp.HelpWord.setString(u"");
        form().DynamicHelp.HelpWordKind = TZOLQEFormTestAccess::kHelpNone;
        // No real caret is at -1, so the tick below cannot take the caret for unmoved and skip its
        // work, even when two texts put it at the same place.
        form().DynamicHelp.HelpCaretColumn = form().DynamicHelp.HelpCaretLine = -1;
        item->setText(QStringLiteral("Dynamic Help"));
        // Runs the timer's handler directly, so no test has to wait for the interval.
        form().dynamicHelpTimerTick();
    }
    QAction* item = nullptr;
};

TEST_F(DynamicHelpTest, WordAtTheCaretAndItsKind) {
    struct Case {
        const char16_t* text;
        const char* word;
        std::int32_t kind;
        const char* caption;
    };
    // The caption is not always the bare word: a function gets brackets, so the word "alert" shows
    // as "alert() (F1)". Where nothing is recognised the word is empty and the caption stays at
    // its default.
    const Case cases[] = {
        {u"p { background-co|lor: red; }", "background-color", TZOLQEFormTestAccess::kHelpCssProperty,
         "background-color (F1)"},
        {u"<table></ta|ble>", "table", TZOLQEFormTestAccess::kHelpElement, "table (F1)"},
        {u"<p>|Hello", "p", TZOLQEFormTestAccess::kHelpElement, "p (F1)"},          // left past the tag's ">"
        {u"<|!-- note", "!--", TZOLQEFormTestAccess::kHelpElement, "!-- (F1)"},
        {u"<!doctype html>|", "!doctype", TZOLQEFormTestAccess::kHelpElement, "!doctype (F1)"},
        {u"x = alert|(\"hi\");", "alert", TZOLQEFormTestAccess::kHelpFunction, "alert() (F1)"},
        {u"color: red; |x", "", TZOLQEFormTestAccess::kHelpNone, "Dynamic Help"},    // a ";" between caret and ":"
        {u"color: red |x", "color", TZOLQEFormTestAccess::kHelpCssProperty, "color (F1)"},
        {u"<b>text</b> and more|", "b", TZOLQEFormTestAccess::kHelpElement, "b (F1)"},   // at the line's end
        {u"|", "", TZOLQEFormTestAccess::kHelpNone, "Dynamic Help"},
        {u"nothing here|", "", TZOLQEFormTestAccess::kHelpNone, "Dynamic Help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        tickAt(c.text);
        EXPECT_EQ(narrow(form().DynamicHelp.HelpWord.view()), c.word);
        EXPECT_EQ(form().DynamicHelp.HelpWordKind, c.kind);
        EXPECT_EQ(item->text().toStdString(), c.caption);
    }
    // The status bar gets the engine's description after the word.
    tickAt(u"<tab|le>");
    EXPECT_TRUE(status().startsWith(QStringLiteral("table: "))) << status().toStdString();
    // "table: " is seven characters long, so a length above 8 means that at least two characters
    // of description follow.
    EXPECT_GT(status().size(), 8);
}

TEST_F(DynamicHelpTest, AnotherDocumentForgetsTheWordOfTheLastOne) {
    tickAt(u"<tab|le>");
    ASSERT_EQ(item->text(), QStringLiteral("table (F1)"));
    openMarked(u"nothing he|re");  // no reset by hand: showing the document does it
    EXPECT_TRUE(form().DynamicHelp.HelpWord.isEmpty());
    EXPECT_EQ(item->text(), QStringLiteral("Dynamic Help"));
    // A tick in the new document finds no word either, so the old caption must not come back.
    form().dynamicHelpTimerTick();
    EXPECT_EQ(item->text(), QStringLiteral("Dynamic Help"));
}

TEST_F(DynamicHelpTest, UnchangedCaretAsksNothingAndTheSwitchHidesTheItem) {
    ASSERT_NE(form().ui->DynamicHelpTimer, nullptr);
    EXPECT_TRUE(form().ui->DynamicHelpTimer->isEnabled());
    EXPECT_TRUE(item->isVisible());
    tickAt(u"<p|>");
    // "kept" cannot be recognised from this text, so if it survives the next tick, that tick
    // looked nothing up.
    form().DynamicHelp.HelpWord.setString(u"kept");
    form().dynamicHelpTimerTick();   // the caret has not moved: nothing is recognised again
    EXPECT_EQ(narrow(form().DynamicHelp.HelpWord.view()), "kept");
    // Moving from offset 2 to 0, in front of the "<", is enough for the next tick to look again,
    // and it finds "p" there too.
    view().setCaretOffset(0, true);
    form().dynamicHelpTimerTick();
    EXPECT_EQ(narrow(form().DynamicHelp.HelpWord.view()), "p");

    // The command is a toggle. Switching off must clear the word and its kind as well as hide the
    // item and stop the timer; the second call below brings the item and timer back.
    form().ViewMenusDynamicHelpClick();
    EXPECT_FALSE(settings().Flags5 & interfaceclass::kFlags5DynamicHelp);
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(form().ui->DynamicHelpTimer->isEnabled());
    EXPECT_TRUE(form().DynamicHelp.HelpWord.isEmpty());
    EXPECT_EQ(form().DynamicHelp.HelpWordKind, TZOLQEFormTestAccess::kHelpNone);
    form().ViewMenusDynamicHelpClick();
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(form().ui->DynamicHelpTimer->isEnabled());
}

// The pictures are compared with nothing: the test fails only if one cannot be saved or the final
// caption is wrong.
TEST_F(DynamicHelpTest, PicturesOfFindMatchingTagAndTheHelpCaption) {
    const QDir shots{QStringLiteral(ZOL_TEST_OUTPUT_FOLDER)};
    form().resize(800, 500);
    openMarked(u"<html>\n<body>\n<div class=\"a\">\n  <p>One</p>\n  <p>Two</p>\n</div|>\n</body>\n</html>");
    form().SearchFindMatchingTagClick();
    // The start tag's name is selected... by the caret; the flash paints its line.
    QApplication::processEvents();
    const QString matchShot = shots.filePath(QStringLiteral("find-matching-tag.png"));
    ASSERT_TRUE(form().grab().save(matchShot));
    std::printf("saving screenshot: %s\n", matchShot.toUtf8().constData());

    tickAt(u"<div class=\"a\">\n  <ta|ble>\n</div>");
    // Lets pending events, repaints among them, run before the window is grabbed.
    QApplication::processEvents();
    const QString helpShot = shots.filePath(QStringLiteral("dynamic-help-caption.png"));
    ASSERT_TRUE(form().grab().save(helpShot));
    std::printf("saving screenshot: %s\n", helpShot.toUtf8().constData());
    EXPECT_EQ(item->text(), QStringLiteral("table (F1)"));
}

}  // namespace
