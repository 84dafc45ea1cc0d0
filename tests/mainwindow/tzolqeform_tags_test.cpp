// tzolqeform_tags_test.cpp - tag insertion on a real edit document: the Tags items against text, caret and
// selection in HTML and XHTML documents, the keys of the Tags menu from the editor, one undo step per insertion,
// read-only documents, Repeat Last with its tip, Insert Color, and the date and time items with their captions.
#include "tests/mainwindow/documentwindowtest.h"

#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/eventwaits.h"
#include "platform/ui/statuslabel.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/menushot.h"
#include "tests/testsupport/tzolqeformtestaccess.h"

#include <QAction>
#include <QColorDialog>
#include <QDir>
#include <QMenu>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/// Text with "^" for the anchor and "|" for the caret (the anchor is the caret when there is no "^").
struct Marked {
    std::u16string text;
    std::int32_t anchor = 0;
    std::int32_t caret = 0;
};

Marked parseMarked(std::u16string_view marked) {
    Marked out;
    std::int32_t anchor = -1;
    for (char16_t c : marked) {
        if (c == u'^') anchor = static_cast<std::int32_t>(out.text.size());
        else if (c == u'|') out.caret = static_cast<std::int32_t>(out.text.size());
        else out.text.push_back(c);
    }
    out.anchor = anchor < 0 ? out.caret : anchor;
    return out;
}

std::string shown(const std::u16string& text, std::int32_t anchor, std::int32_t caret) {
    std::u16string out;
    for (std::int32_t i = 0; i <= static_cast<std::int32_t>(text.size()); ++i) {
        if (i == anchor && anchor != caret) out.push_back(u'^');
        if (i == caret) out.push_back(u'|');
        if (i < static_cast<std::int32_t>(text.size())) out.push_back(text[static_cast<std::size_t>(i)]);
    }
    std::string bytes;
    for (char16_t c : out) {
        if (c == u'\r') bytes += "\\r";
        else if (c == u'\n') bytes += "\\n";
        else if (c < 0x80) bytes.push_back(static_cast<char>(c));
        else bytes += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return bytes;
}

constexpr const char16_t* kXhtmlHead = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n";

class TagsTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        prg->editorConfig->SaveFileFormat = 2;  // LF: new lines in the texts below are "\n"
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipRepeatLast;
        ASSERT_EQ(open({}, 0, &doc), 0);
        ASSERT_NE(doc, nullptr);
        view = form().ui->LMDEdit1;
        ASSERT_EQ(view->editDocument(), doc->editDocument);
        form().ui->ActiveEditView = view;
    }
    void setMarked(std::u16string_view marked) {
        const Marked m = parseMarked(marked);
        doc->editDocument->setText(m.text);
        view->setSelectionOffsets(m.anchor, m.caret);
    }
    std::string state() { return shown(doc->editDocument->text(), view->anchorOffset(), view->caretOffset()); }
    void upperCase(bool on) {
        if (on) prg->editorConfig->Flags40 |= prgconfigclass::kFlags40InsertHtmlUppercase;
        else prg->editorConfig->Flags40 &= ~prgconfigclass::kFlags40InsertHtmlUppercase;
    }
    fileinfoclass* doc = nullptr;
    EditView* view = nullptr;
};

std::string narrow(std::u16string_view text) { return shown(std::u16string(text), -1, -1); }

struct InsertCase {
    const char16_t* before;  ///< marked text
    bool upper;              ///< the upper-case option
    QAction* TZOLQEFormUi::*item;
    const char16_t* after;   ///< marked text
};

// The XHTML head is put in front of both texts of the cases that start with "X:".
const InsertCase kInsertCases[] = {
    {u"a|b", false, &TZOLQEFormUi::TagsParagraph, u"a<p>|</p>b"},
    {u"|", true, &TZOLQEFormUi::TagsParagraph, u"<P>|</P>"},
    {u"X:|", true, &TZOLQEFormUi::TagsParagraph, u"X:<p>|</p>"},
    {u"x |text^ y", false, &TZOLQEFormUi::TagsParagraph, u"x <p>|text^</p> y"},
    {u"x ^text| y", false, &TZOLQEFormUi::TagsParagraph, u"x <p>^text|</p> y"},
    {u"^one\ntwo\n|three", false, &TZOLQEFormUi::TagsHeadingsH1, u"<h1>^one\ntwo\n|</h1>three"},
    {u"a^sel|b", false, &TZOLQEFormUi::TagsBreak, u"a<br>|b"},
    {u"X:a^sel|b", false, &TZOLQEFormUi::TagsBreak, u"X:a<br />|b"},
    {u"|", true, &TZOLQEFormUi::TagsEntitiesSpace, u"&nbsp;|"},
    {u"end|", false, &TZOLQEFormUi::TagsEntitiesTrademark, u"end&#8482;|"},
    {u"a|", false, &TZOLQEFormUi::TagsBreakAndNewline, u"a<br>\n|"},
    {u"|", true, &TZOLQEFormUi::TagsA, u"<A HREF=\"|\"></A>"},
    {u"X:|", false, &TZOLQEFormUi::TagsMediaIMG, u"X:<img src=\"|\" alt=\"\" />"},
    // The new line after a meta tag runs with nothing selected: the wrapped text stays and is selected again.
    {u"^desc|", false, &TZOLQEFormUi::TagsMetaDescription, u"<meta name=\"description\" content=\"\n^desc|\">"},
    {u"^\U0001F600|", false, &TZOLQEFormUi::TagsTextEM, u"<em>^\U0001F600|</em>"},
    // A selection ending between CR and LF takes the LF too, so no line break is split.
    {u"^a\r|\nb", false, &TZOLQEFormUi::TagsParagraph, u"<p>^a\r\n|</p>b"},
    {u"^a|", false, &TZOLQEFormUi::TagsComment, u"<!-- ^a| -->"},
};

TEST_F(TagsTest, ItemsWrapReplaceOrInsertAtTheCaret) {
    for (const InsertCase& c : kInsertCases) {
        std::u16string before = c.before, after = c.after;
        for (std::u16string* text : {&before, &after})
            if (text->starts_with(u"X:")) text->replace(0, 2, kXhtmlHead);
        SCOPED_TRACE(narrow(before));
        setMarked(before);
        upperCase(c.upper);
        (form().ui.get()->*c.item)->trigger();
        const Marked expected = parseMarked(after);
        EXPECT_EQ(state(), shown(expected.text, expected.anchor, expected.caret));
        // One undo step gives the text back.
        doc->editDocument->undo();
        EXPECT_EQ(narrow(doc->editDocument->text()), narrow(parseMarked(before).text));
    }
}

TEST_F(TagsTest, LineTextsWrapEachSelectedLineAndBreaksInTheTextsRunCommands) {
    struct LineCase {
        const char16_t* before;
        const char16_t* start;
        const char16_t* end;
        TZOLQEFormTestAccess::LineTexts lines;
        const char16_t* after;
    };
    const LineCase cases[] = {
        {u"^a\nb\n|", u"<ul>\r", u"</ul>", {u"<li>", u"</li>"}, u"<ul>\n<li>a</li>\n<li>b</li>\n|</ul>"},
        {u"^a\n\nb|", u"", u"", {u"[", u"]"}, u"[a]\n\n[b]|"},
        // An end text with a line break keeps the selection's final break outside.
        {u"^x\r\n|y", u"<div>", u"\r</div>", {}, u"<div>^x|\n</div>\r\ny"},
        {u"ab|", u"c\b", u"", {}, u"ab|"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(narrow(c.before));
        setMarked(c.before);
        const bool lineMode = c.lines.lineMode();
        form().insertTextAtCaret(c.start, c.end, 0, lineMode ? &c.lines : nullptr);
        const Marked expected = parseMarked(c.after);
        EXPECT_EQ(state(), shown(expected.text, expected.anchor, expected.caret));
    }
    // With auto-indent the new-line command itself runs: the next line takes the indentation before it.
    view->setAutoIndent(true);
    setMarked(u"^a\nb|");
    const TZOLQEFormTestAccess::LineTexts indent{u"  ", u""};
    form().insertTextAtCaret(u"", u"", 0, &indent);
    EXPECT_EQ(state(), "  a\\n    b|");
}

// The selected lines go in as one insertion, their auto-indentation worked out beforehand: the result must be the
// one the new-line command gives line by line, text, caret and selection, and one undo must give the text back.
TEST_F(TagsTest, WrappedLinesInOneInsertionMatchTheNewLineCommandLineByLine) {
    struct WrapCase {
        const char16_t* before;
        const char16_t* start;
        TZOLQEFormTestAccess::LineTexts lines;
        bool crlf = false;
        bool tabs = false;
    };
    const WrapCase cases[] = {
        {u"^a\nb\n|", u"<ul>\r", {u"<li>", u"</li>"}},
        {u"  ^a\n\n  b|\n", u"<ul>\r", {u"<li>", u"</li>"}},   // a blank line, indented lines
        {u"  x^a\nb|", u"", {u"", u";"}},                          // last line without a break
        {u"^one\r\n  two\r\n|  three", u"<ol>\r", {u"<li>", u"</li>"}, true},   // blanks behind the caret
        {u"x^a\nb|   ", u"<p>\r", {u"  ", u""}},                   // only blanks behind the caret
        {u"\t^x\n\ty|", u"<div>\r", {u"\t", u""}, false, true},   // a tab text runs the tab command
        {u"\t^x\n\ty\n|", u"<div>\r", {u"", u"  "}, false, true}, // tab indentation
        {u"^a\rb\n|c", u"", {u"\r<li>", u"</li>"}},                // a lone CR, a new line in a line text
        {u"  first\n\n^a\n|", u"", {u"[", u"]"}},                  // the nearest line with text is above
        {u"^\n\n|", u"", {u"  <", u">"}},                          // empty lines only
    };
    for (const bool autoIndent : {false, true}) {
        for (const WrapCase& c : cases) {
            SCOPED_TRACE(narrow(c.before) + (autoIndent ? " auto-indent" : ""));
            view->setAutoIndent(autoIndent);
            view->setIndentationsUseTabs(c.tabs);
            view->setEolMode(c.crlf ? QsciScintilla::EolWindows : QsciScintilla::EolUnix);
            std::string results[2];
            for (const bool byCommands : {true, false}) {
                form().wrapLinesByCommands = byCommands;
                setMarked(c.before);
                doc->editDocument->clearUndo();
                ASSERT_TRUE(form().insertTextAtCaret(c.start, u"</end>", 0, &c.lines));
                results[byCommands ? 0 : 1] = state();
                doc->editDocument->undo();
                EXPECT_EQ(narrow(doc->editDocument->text()), narrow(parseMarked(c.before).text));
                EXPECT_FALSE(doc->editDocument->canUndo());
            }
            EXPECT_EQ(results[1], results[0]);
        }
    }
    form().wrapLinesByCommands = false;
    view->setEolMode(QsciScintilla::EolUnix);
}

TEST_F(TagsTest, SpaceRuleAddsABlankAfterAWordOnly) {
    const struct {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {{u"word|", u"word <b>|"}, {u"word |", u"word <b>|"}, {u"|", u"<b>|"}, {u"a\n|", u"a\n<b>|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.before));
        setMarked(c.before);
        form().insertTextAtCaret(u"<b>", u"", TZOLQEFormTestAccess::kInsertSpaceBefore);
        const Marked expected = parseMarked(c.after);
        EXPECT_EQ(state(), shown(expected.text, expected.anchor, expected.caret));
    }
}

TEST_F(TagsTest, ColumnSelectionsAndLargeSelectionsLoseNothing) {
    doc->editDocument->setText(u"abc\ndef\nghi\n");
    // A column from "b" to "h": the main range runs from the anchor to the caret.
    view->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, 1UL);
    view->SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, 10UL);
    form().ui->TagsParagraph->trigger();
    EXPECT_EQ(narrow(doc->editDocument->text()), "a<p>bc\\ndef\\ngh</p>i\\n");

    // Unwrapped views: wrapping would lay out every line of the big text, which is not what is tested.
    for (EditView* shown : {form().ui->LMDEdit1, form().ui->LMDEdit2}) {
        EditViewSettings settings = shown->viewSettings();
        settings.wrap = EditWrap::None;
        shown->setViewSettings(settings);
    }
    std::u16string big(10 * 1024 * 1024, u'x');
    for (std::size_t i = 100; i < big.size(); i += 100) big[i] = u'\n';
    doc->editDocument->setText(big);
    view->setSelectionOffsets(static_cast<std::int32_t>(big.size()), 0);
    form().ui->TagsBold->trigger();
    EXPECT_EQ(doc->editDocument->charCount(), static_cast<std::int32_t>(big.size() + 7));
    EXPECT_EQ(doc->editDocument->textRange(0, 4), u"<b>x");
    EXPECT_EQ(view->caretOffset(), 3);
    EXPECT_EQ(view->anchorOffset(), static_cast<std::int32_t>(big.size() + 3));
}

TEST_F(TagsTest, ReadOnlyDocumentShowsTheErrorAndStaysUnchanged) {
    setMarked(u"a|b");
    doc->editDocument->clearUndo();
    doc->editDocument->setReadOnly(true);
    script.reply(0);
    form().ui->TagsParagraph->trigger();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Read Only");
    EXPECT_EQ(script.shown()[0].instruction, u"Can't insert text.");
    EXPECT_EQ(script.shown()[0].text, u"Document is read only. Cannot insert text.");
    EXPECT_EQ(narrow(doc->editDocument->text()), "ab");
    EXPECT_FALSE(doc->editDocument->canUndo());
    // Repeat Last is recorded all the same; a declaration of three texts asks once.
    EXPECT_EQ(form().repeatLastItem, form().ui->TagsParagraph);
    script.reply(0);
    form().ui->TagsXHTML10Strict->trigger();
    EXPECT_EQ(script.shown().size(), 2u);
}

TEST_F(TagsTest, DeclarationsGoOnLinesOfTheirOwnInOneUndoStep) {
    upperCase(true);
    setMarked(u"|");
    form().ui->XHTML111->trigger();
    EXPECT_EQ(narrow(doc->editDocument->text()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
              "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
              "xml:lang=\"en\">\\n");
    doc->editDocument->undo();
    EXPECT_EQ(doc->editDocument->text(), u"");
}

TEST_F(TagsTest, RepeatLastAndItsTip) {
    prg->interfaceSettings->TipFlags |= interfaceclass::kTipRepeatLast;
    form().TagsRepeatLastClick();
    EXPECT_EQ(form().ui->StatusTextStatusBarLabel->text(),
              "The repeat last text insertion command is not currently available.");
    setMarked(u"|");
    form().ui->TagsXHTML10Strict->trigger();
    EXPECT_EQ(openOneTimeTip(), nullptr);  // three texts, one choice: no tip
    form().ui->TagsHeadingsH2->trigger();
    EXPECT_EQ(openOneTimeTip(), nullptr);
    setMarked(u"|");
    form().TagsRepeatLastClick();
    EXPECT_EQ(narrow(doc->editDocument->text()), "<h2></h2>");
    EXPECT_FALSE(prg->interfaceSettings->TipFlags & interfaceclass::kTipRepeatLast);  // F4 is known now
    prg->interfaceSettings->TipFlags |= interfaceclass::kTipRepeatLast;
    form().ui->TagsHeadingsH2->trigger();  // the same item twice by hand
    EXPECT_NE(openOneTimeTip(), nullptr);
    delete openOneTimeTip();
    form().ui->TagsHeadingsH2->trigger();
    EXPECT_EQ(openOneTimeTip(), nullptr);  // once per run
    // An end tag completed while typing passes the view: not recorded.
    form().InsertTagItem(view, u"b>", u"", 0);
    EXPECT_EQ(form().repeatLastItem, form().ui->TagsHeadingsH2);
}

TEST_F(TagsTest, InsertColorFormatsTheChosenColour) {
    upperCase(true);
    setMarked(u"<html>|");  // an XHTML test would not matter: flags 0 upper-case whatever the document
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [](QDialog& dialog) { static_cast<QColorDialog&>(dialog).setCurrentColor(QColor(0xFF, 0x80, 0x00)); };
    script.reply(std::move(reply));
    form().TagsColorClick();
    EXPECT_EQ(narrow(doc->editDocument->text()), "<html>#FF8000");
    upperCase(false);
    script.reply(QDialog::Rejected);
    form().TagsColorClick();
    EXPECT_EQ(narrow(doc->editDocument->text()), "<html>#FF8000");
    EXPECT_EQ(form().repeatLastItem, form().ui->TagsColor);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].kind, ModalKind::ColourDialog);
}

TEST_F(TagsTest, XhtmlTestReadsOnlyTheStartOfLongLines) {
    // A document of its own: no view lays the long lines out.
    EditDocument document;
    std::u16string text = u"<!DOCTYPE html PUBLIC";
    text.append(1024 * 1024, u' ');
    text += u"XHTML\n";
    text.append(1024 * 1024, u'y');
    document.setText(text);
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(&document), 1);
    document.setText(u"<p>\n<!doctype html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(&document), 0);
    document.setText(u"\n<!doctype x xhtm\nl>");
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(&document), 0);
    document.setText(u"\n<!DocType X XhTmL>");
    EXPECT_EQ(fileinfoclass::isXhtmlDocument(&document), 1);
}

/// The items' keys typed into the focused editor reach them.
class TagsKeysTest : public TagsTest {
protected:
    void SetUp() override {
        TagsTest::SetUp();
        form().resize(1000, 700);
        ASSERT_TRUE(showActive(form()));
        view->setFocus();
        ASSERT_TRUE(waitUntil([this] { return view->hasFocus(); }));
    }
};

TEST_F(TagsKeysTest, EveryTagKeyWorksFromTheEditor) {
    form().updateMenus(TZOLQEFormTestAccess::kMenusBoldItalicKeys);
    std::vector<QAction*> keyed;
    for (QAction* item : form().ui->TagsMenu->findChildren<QAction*>())
        if (!item->shortcut().isEmpty()) keyed.push_back(item);
    keyed.push_back(form().ui->SpTBXItem10);
    ASSERT_GT(keyed.size(), 30u);
    prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipRepeatLast;
    form().ui->TagsParagraph->trigger();  // something to repeat
    for (QAction* item : keyed) {
        SCOPED_TRACE(item->text().toStdString() + " " + item->shortcut().toString().toStdString());
        if (item == form().ui->TagsColor) script.reply(QDialog::Rejected);
        setMarked(u"|");
        const std::size_t dialogs = script.shown().size();
        const QKeyCombination key = item->shortcut()[0];
        QTest::keyClick(view, key.key(), key.keyboardModifiers());
        if (item == form().ui->TagsColor) EXPECT_EQ(script.shown().size(), dialogs + 1);
        else EXPECT_NE(doc->editDocument->text(), u"");
    }
}

TEST_F(TagsTest, DateAndTimeItemsAndTheirCaptions) {
    const std::int32_t configuration = heldConfigurationHandle();
    ASSERT_GE(configuration, 0);
    engineEntryPoints().ZOLSetStringW(configuration, ZOLENGINE_OPTION_TIME_PICTURE, u"HH':'mm");
    engineEntryPoints().ZOLSetStringW(configuration, ZOLENGINE_OPTION_DATE_PICTURE, u"dddd',' MMMM d',' yyyy");
    SystemTime now{.year = 2026, .month = 12, .day = 15, .hour = 14, .minute = 5, .second = 9};
    form().dateTimeClock = [&now] { return now; };
    form().TagsInsertTimeDateSubmenuPopup();
    EXPECT_EQ(form().ui->TagsDateTimeDate3->text(), "\"Tuesday, December 15, 2026\" \t(Date with Full Names)");
    EXPECT_EQ(form().ui->TagsDateTimeDateTime3->text(), "\"Tuesday, December 15, 2026 2:05:09 PM\"");
    // An item with a key shows it after its description.
    EXPECT_EQ(form().ui->TagsDateTimeTimeDate->text(),
              "\"14:05 Tuesday, December 15, 2026\" \t(Ti&me then Date)  Ctrl+Shift+T");

    upperCase(true);
    setMarked(u"|");
    form().ui->TagsDateTimeTimeDate->trigger();
    EXPECT_EQ(narrow(doc->editDocument->text()), "14:05 Tuesday, December 15, 2026");
    setMarked(u"|");
    form().ui->TagsDateTimeDate2->trigger();
    now.day = 16;
    form().TagsRepeatLastClick();  // the date of the moment of F4
    EXPECT_EQ(narrow(doc->editDocument->text()), "12/15/202612/16/2026");
    // A picture the engine leaves empty is the locale's default; a bad one gives the routine's error text.
    engineEntryPoints().ZOLSetStringW(configuration, ZOLENGINE_OPTION_DATE_PICTURE, u"'unterminated");
    EXPECT_EQ(form().dateTimeText(TZOLQEFormTestAccess::DateTimeItem::Date, now), u"error getting date or in date format");
}

TEST_F(TagsTest, MenuAndDateTimeScreenshots) {
    form().dateTimeClock = [] { return SystemTime{.year = 2026, .month = 12, .day = 15, .hour = 9, .minute = 30}; };
    const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    QMenu* tags = form().ui->TagsMenu;
    QMenu* dates = form().ui->TagsInsertTimeDateSubmenu;
    const QImage both = grabMenuWithSubmenu(*tags, *dates);
    const QString path = shots.filePath(QStringLiteral("tags-menu-date-time.png"));
    ASSERT_TRUE(both.save(path));
    std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    EXPECT_TRUE(form().ui->TagsDateTimeDate2->text().startsWith(QStringLiteral("\"12/15/2026\"")));
}

}  // namespace
