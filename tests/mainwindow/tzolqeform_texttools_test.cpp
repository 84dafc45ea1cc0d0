// tzolqeform_texttools_test.cpp - the Selection submenu's text tools on a real edit document: each item against
// the selected text before and after and the status message; one undo step, read-only documents, selections
// that end inside a line break or a surrogate pair, Repeat Last, the custom element question, and the Tools menu's
// quick engine tools with Convert Text File Format.
#include "tests/mainwindow/documentwindowtest.h"

#include "core/selectiontools.h"
#include "editor/tfileencodingdlg.h"
#include "engine/include/zolengine_ids.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/statuslabel.h"
#include "platform/ui/taskdialog.h"
#include "program/interfaceclass.h"
#include "program/toolsclass.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/menushot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/// "^" marks the anchor and "|" the caret (the anchor is the caret without a "^").
struct Marked {
    // The text without its marks. Both offsets below count UTF-16 units in this text, so a
    // surrogate pair counts as two.
    std::u16string text;
    std::int32_t anchor = 0;
    std::int32_t caret = 0;
};

// Takes each offset from the length of the text gathered so far, so the marks themselves do not
// count: "x^ab|" gives the text "xab" with anchor 1 and caret 3. The marks may come in either
// order; "|aB^" gives caret 0 and anchor 2, a backwards selection. Without a "|" the caret stays
// 0. A text under test cannot hold "^" or "|" itself.
Marked parseMarked(std::u16string_view marked) {
    Marked out;
    // -1 stands for no "^" seen, as 0 is a real anchor at the start of the text.
    std::int32_t anchor = -1;
    for (const char16_t c : marked) {
        if (c == u'^') anchor = static_cast<std::int32_t>(out.text.size());
        else if (c == u'|') out.caret = static_cast<std::int32_t>(out.text.size());
        else out.text.push_back(c);
    }
    out.anchor = anchor < 0 ? out.caret : anchor;
    return out;
}

std::string shown(const std::u16string& text, std::int32_t anchor, std::int32_t caret) {
    std::string out;
    // Runs one step past the last character, because a mark may stand behind it; the break further
    // down ends that extra step before the text is read out of range.
    for (std::int32_t i = 0; i <= static_cast<std::int32_t>(text.size()); ++i) {
        // An empty selection gets the "|" alone, the same form in which a caret without a "^" is
        // written in the tests.
        if (i == anchor && anchor != caret) out += '^';
        if (i == caret) out += '|';
        if (i == static_cast<std::int32_t>(text.size())) break;
        const char16_t c = text[static_cast<std::size_t>(i)];
        if (c == u'\r') out += "\\r";
        else if (c == u'\n') out += "\\n";
        else if (c == u'\t') out += "\\t";
        else if (c < 0x80) out += static_cast<char>(c);
        else out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

// Passes an expected string through the same parser and writer as the real state. Both sides are
// then escaped alike, and "AB^|" equals "AB|".
std::string shown(std::u16string_view marked) {
    const Marked m = parseMarked(marked);
    return shown(m.text, m.anchor, m.caret);
}

/// An item run on a marked selection: the text, selection and status message after it.
struct ItemCase {
    // A pointer to a member and not to an action: the tables can name a menu item without a form,
    // and runCases binds it to the form of the running test.
    QAction* TZOLQEFormUi::*item;
    // A view carries its own length, which a text with a zero character inside needs; a plain
    // literal converted to a view would end at that zero.
    std::u16string_view before;
    std::u16string_view after;
    const char* message;
};

// Gives the tests one open document with its edit view, and the means to set and read text,
// selection and status in marked form. A test sets a state with setMarked, triggers an item, and
// compares state() and status(); runCases does this for a whole table.
class TextToolsTest : public DocumentWindowTest {
protected:
    // The base SetUp has to come first, as the lines after it already use the program object and
    // the form. A failed ASSERT in here keeps the test body from running, so the tests can use doc
    // and view without testing them for null.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Menu commands can depend on this: ToolsConvertClick, for one, shows no dialog while it
        // is 0, as the convert test below checks.
        prg->runtimeState->startupFinished = 1;
        prg->interfaceSettings->TipFlags &= ~interfaceclass::kTipRepeatLast;
        // Every status text is seconds after the last: none is held back by the one before.
        form().StatusLine.statusTicks = [ticks = std::uint64_t{0}]() mutable { return ticks += 10'000; };
        ASSERT_EQ(open({}, 0, &doc), 0);
        view = form().ui->LMDEdit1;
        // setMarked writes the text through doc and selects through view, so the two must belong
        // to the same document.
        ASSERT_EQ(view->editDocument(), doc->editDocument);
        form().ui->ActiveEditView = view;
    }
    // The text goes in first, because the offsets belong to the new text and may lie beyond the
    // end of the old one.
    void setMarked(std::u16string_view marked) {
        const Marked m = parseMarked(marked);
        doc->editDocument->setText(m.text);
        view->setSelectionOffsets(m.anchor, m.caret);
    }
    std::string state() { return shown(doc->editDocument->text(), view->anchorOffset(), view->caretOffset()); }
    std::string status() { return form().ui->StatusTextStatusBarLabel->text().toStdString(); }
    // Takes the table by reference to an array so that its length N is deduced and no count has to
    // be kept in step with the rows. The cases run in order on the same document, and the last
    // command recorded for Repeat Last is left over from them.
    template <std::size_t N>
    void runCases(const ItemCase (&cases)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            const ItemCase& c = cases[i];
            SCOPED_TRACE(testing::Message() << "case " << i << ": " << shown(c.before));
            setMarked(c.before);
            // Emptied before the item runs, so that a message from the case before cannot pass for
            // this one's. Neighbouring rows do expect equal texts, such as the two for
            // EditorPopupWhitespaceChars.
            form().ui->StatusTextStatusBarLabel->setCaption(QString());
            (form().ui.get()->*c.item)->trigger();
            // EXPECT and not ASSERT: after a failed row the remaining rows still run, and the
            // trace above names the row.
            EXPECT_EQ(state(), shown(c.after));
            EXPECT_EQ(status(), c.message);
        }
    }

    // Filled by open() in SetUp. The fixture only borrows this pointer and the view below and
    // deletes neither.
    fileinfoclass* doc = nullptr;
    EditView* view = nullptr;
};

using U = TZOLQEFormUi;

TEST_F(TextToolsTest, CaseAndCharacterTools) {
    // References work on UTF-16 units: U+00E9 is one and U+1F600 is two, which makes 3 references,
    // and the two halves turned back count as 2. An unknown name such as "&bogus;" is left
    // standing and not counted. For tags, a ">" inside a quoted attribute value does not end the
    // tag, and a lone "<" at the end of the selection counts as one tag.
    const ItemCase cases[] = {
        {&U::EditorPopupLowercase, u"^ABC def|", u"^abc def|", "3 characters changed to lowercase."},
        {&U::EditorPopupLowercase, u"x^abc|", u"x^abc|", "No characters were changed to lowercase."},
        {&U::EditorPopupUppercase, u"^a|bc", u"^A|bc", "1 character changed to uppercase."},
        {&U::EditorPopupUppercase, u"^stra\u00DFe|", u"^STRA\u00DFE|", "5 characters changed to uppercase."},
        // A selection made backwards stays backwards.
        {&U::EditorPopupInvertCase, u"|aB^", u"|Ab^", "2 characters inverted."},
        {&U::EditorPopupInvertCase, u"^12|", u"^12|", "No characters were inverted."},
        {&U::EditorPopupCapitalize, u"^hELLO 2nd wORLD|", u"^Hello 2nd World|",
         "Each word of the selected text was capitalized."},
        {&U::EditorPopupCapitalize, u"^Hello|", u"^Hello|", "No characters were changed."},
        {&U::EditorPopupConvertToEntities, u"^a<b && c>d|", u"^a&lt;b &amp;&amp; c&gt;d|",
         "4 characters changed to entities."},
        {&U::EditorPopupConvertToEntities, u"^ab|", u"^ab|", "No characters were changed to entities."},
        {&U::ConvertToReferences, u"^A|", u"^&#65;|", "1 character was changed to a character reference."},
        {&U::ConvertNonASCIIToReferences, u"^caf\u00E9 \U0001F600|", u"^caf&#233; &#55357;&#56832;|",
         "3 characters were changed to character references."},
        {&U::ConvertNonASCIIToReferences, u"^abc|", u"^abc|", "No characters were changed to character references."},
        {&U::EditorPopupChangeReferencesToChars, u"^&#65;&#x42;&amp;&bogus;|", u"^AB&&bogus;|",
         "3 character references were changed to characters."},
        {&U::EditorPopupChangeReferencesToChars, u"^&#55357;&#56832;x|", u"^\U0001F600x|",
         "2 character references were changed to characters."},
        {&U::EditorPopupChangeReferencesToChars, u"^&#65;|", u"^A|",
         "1 character reference was changed to a character."},
        {&U::EditorPopupChangeReferencesToChars, u"^&bogus;|", u"^&bogus;|",
         "No character references were changed to characters."},
        {&U::EditorPopupRemoveTags, u"^a<b title='x>y'>c</b>|", u"^ac|", "2 tags removed."},
        {&U::EditorPopupRemoveTags, u"^a<|", u"^a|", "1 tag removed."},
        {&U::EditorPopupRemoveTags, u"^abc|", u"^abc|", "No tags removed."},
        // A zero character is text like any other.
        {&U::EditorPopupLowercase, std::u16string_view(u"^A\0B|", 5), std::u16string_view(u"^a\0b|", 5),
         "2 characters changed to lowercase."},
    };
    runCases(cases);
}

// What counts as a blank line decides the numbers. Six breaks between "a" and "b" are the end of
// "a" plus 5 blank lines: removing the extra ones keeps one and reports 4, removing all reports 5.
// A break at the very end of the selection is not joined, so "a\nb\n" reports 1 break and not 2.
TEST_F(TextToolsTest, LineAndWhiteSpaceTools) {
    // In the duplicate case the lines are a, b, a, two blank ones and b: the second "a" and the
    // second "b" go, while blank lines are not treated as duplicates, and "A" and "a" count as
    // different lines. With "b |c" the selection ends in mid-line, so the blank before "c" is not
    // at a line's end and stays.
    const ItemCase cases[] = {
        {&U::EditorPopupRemoveLineBreaks, u"^a\r\nb\r\nc|", u"^a b c|",
         "2 line breaks removed (changed to spaces)."},
        {&U::EditorPopupRemoveLineBreaks, u"^a\nb\n|", u"^a b\n|", "1 line break removed (changed to spaces)."},
        {&U::EditorPopupRemoveLineBreaks, u"^abc|", u"^abc|", "No line breaks removed."},
        {&U::EditorPopupRemoveExtraBlankLines, u"^a\r\n\r\n\r\n\r\n\r\n\r\nb|", u"^a\r\n\r\nb|",
         "4 blank lines removed."},
        {&U::EditorPopupRemoveAllBlankLines, u"^a\r\n\r\n\r\n\r\n\r\n\r\nb|", u"^a\r\nb|", "5 blank lines removed."},
        // LF breaks are the text's own and stay LF; a line holding a tab is no blank line.
        {&U::EditorPopupRemoveAllBlankLines, u"^a\n\n\t\n\nb|", u"^a\n\t\nb|", "2 blank lines removed."},
        {&U::EditorPopupRemoveAllBlankLines, u"^a\nb|", u"^a\nb|", "No blank lines removed."},
        {&U::EditorPopupRemoveEveryOtherLineBreak, u"^a\r\r\nb\r\n\r\nc|", u"^a\r\nb\r\n\r\nc|",
         "1 blank line removed."},
        {&U::EditorPopupRemoveDuplicateLines, u"^a\r\nb\r\na\r\n\r\n\r\nb|", u"^a\r\nb\r\n\r\n|",
         "2 duplicate lines removed."},
        {&U::EditorPopupRemoveDuplicateLines, u"^A\r\na|", u"^A\r\na|", "0 duplicate lines removed."},
        // Only the blanks at each line's end go: the lines stay lines.
        {&U::EditorPopupWhitespaceAtLineEnds, u"^a  \r\n\r\n \r\nb\t|", u"^a\r\n\r\n\r\nb|",
         "Whitespace characters removed."},
        {&U::EditorPopupWhitespaceAtLineEnds, u"^a \nb |c", u"^a\nb |c", "Whitespace characters removed."},
        {&U::EditorPopupWhitespaceAtLineEnds, u"^a\r\nb|", u"^a\r\nb|", "No lines changed."},
        {&U::EditorPopupWhitespaceChars, u"^a b\r\n\tc|", u"^abc|", "Whitespace characters removed."},
        {&U::EditorPopupWhitespaceChars, u"^abc|", u"^abc|", "Whitespace characters removed."},
    };
    runCases(cases);
}

// With case, capitals sort by their code, so "C" (67) comes before "a" (97) and "b" (98); without
// case "C" comes last. The break that ends a selection adds no empty line to sort: "b\na\n" is 2
// lines, and the "x" behind it is not touched.
TEST_F(TextToolsTest, SortLinesInFourOrders) {
    const ItemCase cases[] = {
        {&U::EditPopupSortLinesNoCaseAscending, u"^C\r\nb\r\na|", u"^a\r\nb\r\nC|", "3 lines sorted."},
        {&U::EditPopupSortLinesCaseAscending, u"^C\r\nb\r\na|", u"^C\r\na\r\nb|", "3 lines sorted."},
        {&U::EditPopupSortLinesCaseDescending, u"^C\r\nb\r\na|", u"^b\r\na\r\nC|", "3 lines sorted."},
        // The order stays and is reported all the same.
        {&U::EditPopupSortLinesNoCaseDescending, u"^C\r\nb\r\na|", u"^C\r\nb\r\na|", "3 lines sorted."},
        {&U::EditPopupSortLinesNoCaseAscending, u"^b\na\n|x", u"^a\nb\n|x", "2 lines sorted."},
        {&U::EditPopupSortLinesNoCaseAscending, u"^one|", u"^one|", "1 line sorted."},
    };
    runCases(cases);
}

// Empty lines are counted but not wrapped: "a", an empty line and "b" give 2 out of 3, and a final
// line break does not add a fourth line. The form of the break tag follows the document type at
// the top of the text, which lies outside the selection: with an XHTML one the tag is written "<br
// />".
TEST_F(TextToolsTest, EncloseLines) {
    const ItemCase cases[] = {
        {&U::EditorPopupEncloseInLI, u"^a\r\n\r\nb\r\n|", u"^<li>a</li>\r\n\r\n<li>b</li>\r\n|",
         "2 out of 3 lines enclosed."},
        {&U::EditorPopupEncloseInLI, u"^a\r\n\r\nb|", u"^<li>a</li>\r\n\r\n<li>b</li>|", "2 out of 3 lines enclosed."},
        // A partial line is wrapped as a whole line.
        {&U::EditorPopupEncloseInP, u"x^y|z", u"x^<p>y</p>|z", "1 out of 1 line enclosed."},
        {&U::EditorPopupEndInBR, u"^a\nb|", u"^a<br>\nb<br>|", "2 out of 2 lines affected."},
        {&U::EditorPopupEndInBR,
         u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n^a\nb|",
         u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">\n^a<br />\nb<br />|",
         "2 out of 2 lines affected."},
    };
    runCases(cases);
    EXPECT_EQ(form().repeatLastItem, form().ui->EditorPopupEncloseInP);  // End Lines in <br> is not recorded
}

// Runs the item three times: cancelled, answered with "span", and cancelled again. The third run
// is there only to record which name the dialog offers after one was accepted.
TEST_F(TextToolsTest, CustomElementAsksForTheNameAndOffersItAgain) {
    setMarked(u"^a\nb|");
    // The answer is queued before the trigger, because the dialog opens and closes inside that
    // call.
    script.reply(kIdCancel);
    form().ui->EditorPopupEncloseInCustomElement->trigger();
    EXPECT_EQ(state(), shown(u"^a\nb|"));
    EXPECT_EQ(status(), "Canceled.");
    ModalReply ok;
    ok.result = kIdOk;
    ok.inputText = u"span";
    script.reply(ok);
    form().ui->EditorPopupEncloseInCustomElement->trigger();
    EXPECT_EQ(state(), shown(u"^<span>a</span>\n<span>b</span>|"));
    EXPECT_EQ(status(), "2 out of 2 lines enclosed.");
    script.reply(kIdCancel);
    form().ui->EditorPopupEncloseInCustomElement->trigger();

    // ASSERT, since the records 0 and 2 are read by index below. Record 2 must already hold
    // "span", the name accepted in the second run.
    ASSERT_EQ(script.shown().size(), 3u);
    const ModalDialogRecord& first = script.shown()[0];
    EXPECT_EQ(first.kind, ModalKind::InputDialog);
    EXPECT_EQ(first.inputKind, kInputEdit);
    EXPECT_EQ(first.caption, u"Zolvane: Specify Element Name");
    EXPECT_EQ(first.instruction, u"What element do you want to enclose each line in?");
    EXPECT_EQ(first.inputText, u"");
    EXPECT_EQ(script.shown()[2].inputText, u"span");
    // The item stays the one to repeat although its latest run was cancelled.
    EXPECT_EQ(form().repeatLastItem, form().ui->EditorPopupEncloseInCustomElement);
}

// The first tool changes two separate places, behind "b" and behind "c". A single undo must bring
// back both, which shows that the edits were put together as one step.
TEST_F(TextToolsTest, OneUndoStepAndNeverAPartialEdit) {
    setMarked(u"^b  \nc \na|");
    form().ui->EditorPopupWhitespaceAtLineEnds->trigger();
    EXPECT_EQ(state(), shown(u"^b\nc\na|"));
    doc->editDocument->undo();
    EXPECT_EQ(doc->editDocument->text(), u"b  \nc \na");

    // A read-only document keeps its text and says why.
    setMarked(u"^B\nA|");
    doc->editDocument->setReadOnly(true);
    form().ui->EditorPopupLowercase->trigger();
    EXPECT_EQ(state(), shown(u"^B\nA|"));
    EXPECT_EQ(status(), "Can't change a read only document.");
    form().ui->EditPopupSortLinesCaseAscending->trigger();
    EXPECT_EQ(status(), "Can't change a read only document.");
    // Lifted again so that the part below meets an editable document and tests the empty selection
    // alone.
    doc->editDocument->setReadOnly(false);

    // No selection: nothing changes and nothing is said.
    setMarked(u"AB|C");
    // A text that none of the tools writes: if it still stands after the three triggers, none of
    // them has reported anything.
    form().ui->StatusTextStatusBarLabel->setCaption(QStringLiteral("before"));
    form().ui->EditorPopupLowercase->trigger();
    form().ui->EditorPopupEndInBR->trigger();
    form().ui->EditPopupSortLinesNoCaseAscending->trigger();
    EXPECT_EQ(state(), shown(u"AB|C"));
    EXPECT_EQ(status(), "before");
}

// The expected numbers follow from the repeated line of 22 units: 9 capitals (P, CLASS, X, L and
// P) and 2 blanks before the break. The loop stops at 454546 lines, or 10000012 units, so 4090914
// characters change to lowercase and 9090920 units are left once the blanks are gone.
TEST_F(TextToolsTest, ATenMegabyteSelectionIsOneStep) {
    std::u16string big;
    while (big.size() < 10'000'000) big += u"<P CLASS=X>Line</P>  \n";
    doc->editDocument->setText(big);
    // Starts from an empty undo list, so that canUndo() at the end can show that the two tools
    // added exactly two steps.
    doc->editDocument->clearUndo();
    view->setSelectionOffsets(0, doc->editDocument->charCount());
    form().ui->EditorPopupLowercase->trigger();
    EXPECT_EQ(status(), std::to_string(big.size() / 22 * 9) + " characters changed to lowercase.");
    form().ui->EditorPopupWhitespaceAtLineEnds->trigger();
    EXPECT_EQ(doc->editDocument->charCount(), static_cast<std::int32_t>(big.size() / 22 * 20));
    doc->editDocument->undo();
    doc->editDocument->undo();
    // Compared with == inside EXPECT_TRUE, as a failing EXPECT_EQ would print both texts of ten
    // million characters.
    EXPECT_TRUE(doc->editDocument->text() == big);
    EXPECT_FALSE(doc->editDocument->canUndo());
}

TEST_F(TextToolsTest, SelectionsEndingInsideALineBreakOrASurrogatePairStayWhole) {
    // The end between CR and LF moves behind the LF: no line break is cut in two.
    setMarked(u"^a \r|\nb");
    form().ui->EditorPopupWhitespaceAtLineEnds->trigger();
    // The caret begins at offset 3, between CR and LF, and moves to 4 behind the LF. Removing the
    // blank after "a" brings it back to 3, which now lies behind the whole break.
    EXPECT_EQ(state(), shown(u"^a\r\n|b"));
    // An end inside a surrogate pair cannot split the character.
    setMarked(u"^ab\xD83D|\xDE00");
    form().ui->EditorPopupUppercase->trigger();
    // The text is read directly and not through state(), which leaves open where the selection
    // ends up; only the letters and the unbroken pair are checked.
    const std::u16string text = doc->editDocument->text();
    EXPECT_EQ(text.substr(0, 2), u"AB");
    EXPECT_EQ(text.substr(2), u"\U0001F600");
}

// Repeat Last runs the recorded item on the selection of the moment, not on the one it was first
// used with: "ABC" is changed first, then "DEF" in another text. Sorting replaces lowercase as the
// recorded item, so the second repeat sorts "d" and "c".
TEST_F(TextToolsTest, RepeatLastRunsTheToolAgain) {
    setMarked(u"^ABC|");
    form().ui->EditorPopupLowercase->trigger();
    EXPECT_EQ(form().repeatLastItem, form().ui->EditorPopupLowercase);
    setMarked(u"x^DEF|");
    form().TagsRepeatLastClick();
    EXPECT_EQ(state(), shown(u"x^def|"));
    setMarked(u"^b\na|");
    form().ui->EditPopupSortLinesCaseAscending->trigger();
    setMarked(u"^d\nc|");
    form().TagsRepeatLastClick();
    EXPECT_EQ(state(), shown(u"^c\nd|"));
    // Run from the editor itself, a tool is no menu command to repeat.
    form().EditorPopupUppercaseClick(view);
    // The uppercase handler was called with the view as its sender and not the menu action, so the
    // sort recorded before must still be there.
    EXPECT_EQ(form().repeatLastItem, form().ui->EditPopupSortLinesCaseAscending);
}

// Unlike the selection tools, these work on the whole page, so no selection is set.
TEST_F(TextToolsTest, QuickToolsRunTheirEngineToolAndRefreshTheTitle) {
    struct ToolCase {
        QAction* TZOLQEFormUi::*item;
        const char16_t* text;
        const char16_t* after;
    };
    const ToolCase cases[] = {
        {&U::ToolsUppercase, u"<p class=a>One</p>\n", u"<P CLASS=a>One</P>\n"},
        {&U::ToolsLowercase, u"<P CLASS=a>One</P>\n", u"<p class=a>One</p>\n"},
        {&U::ToolsQuote, u"<p class=a>One</p>\n", u"<p class=\"a\">One</p>\n"},
        {&U::ToolsStrip, u"<p class=a>One</p>\n", u"One\n"},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE((form().ui.get()->*c.item)->text().toStdString());
        form().getCurrentFileInfo()->editDocument->setText(c.text);
        // A title no tool would set; if it is gone afterwards, the tool has refreshed the title.
        form().setWindowTitle(QStringLiteral("stale"));
        (form().ui.get()->*c.item)->trigger();
        EXPECT_EQ(form().getCurrentFileInfo()->editDocument->text(), c.after);
        EXPECT_NE(form().windowTitle(), QStringLiteral("stale"));
    }
    // The template tool runs too, whatever it makes of a page without template markers.
    form().setWindowTitle(QStringLiteral("stale"));
    form().ui->ToolsTemplate->trigger();
    EXPECT_NE(form().windowTitle(), QStringLiteral("stale"));
    EXPECT_NE(status().find("Template"), std::string::npos) << status();
    // The next but one test presses Ctrl+F8 to run Strip and relies on this key.
    EXPECT_EQ(form().ui->ToolsStrip->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
}

// Undo of a tool's change from the focused editor (its two questions answered Yes) takes the tool's success off the
// status line at once, though a green text otherwise holds for two seconds; so does Redo.
TEST_F(TextToolsTest, UndoingAToolTakesItsSuccessOffTheStatusLine) {
    form().getCurrentFileInfo()->editDocument->setText(u"<P CLASS=a>One</P>\n");
    form().ui->ToolsLowercase->trigger();
    // Kept as a string, because the loop below has to show the same message again before its
    // second step.
    const std::u16string success = form().ui->StatusTextStatusBarLabel->text().toStdU16String();
    ASSERT_TRUE(success.ends_with(u" processing completed successfully.")) << status();
    // No time passes from here on.
    const std::uint64_t now = form().StatusLine.LastColouredStatusTime;
    // The clock stands still at the time of the last coloured text, so the two-second hold can
    // never run out. A status line that is empty after the key was cleared by the undo or redo
    // itself, not by time.
    form().StatusLine.statusTicks = [now] { return now; };
    ASSERT_TRUE(showActive(form()));
    // The keys go to the widget with the focus, which needs an active window first; without it the
    // undo would not come from the editor.
    form().ui->LMDEdit1->setFocus();
    const struct {
        QKeyCombination key;
        const char16_t* text;
    } steps[] = {{Qt::CTRL | Qt::Key_Z, u"<P CLASS=a>One</P>\n"}, {Qt::CTRL | Qt::Key_Y, u"<p class=a>One</p>\n"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        // Each step needs the success text on the status line again, as the undo before has taken
        // it off.
        form().showStatusMessage(success.c_str(), MainWindowServices::kStatusResult);
        ASSERT_EQ(form().ui->StatusTextStatusBarLabel->text().toStdU16String(), success);
        script.reply(kIdYes);
        script.reply(kIdYes);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, step.key.key(), step.key.keyboardModifiers());
        // Nothing left in the queue means that both questions were really asked for this key.
        EXPECT_EQ(script.remaining(), 0u);
        EXPECT_EQ(form().getCurrentFileInfo()->editDocument->text(), step.text);
        EXPECT_EQ(status(), "");
    }
}

// Undo of a tool's change back to the text the file holds leaves the page unchanged, title and status; after the
// tool's text was saved (under the page's name or another) the same undo leaves it changed, as the file the page
// now is holds the tool's text, and asks nothing about that file on disk; redo brings back the saved text,
// unchanged. Each step is a key in the focused editor; each question is answered Yes, the name (with Shift: and
// encoding) question with other.htm.
TEST_F(TextToolsTest, UndoingAToolBackToTheSavedTextLeavesThePageUnchanged) {
    const std::u16string original = u"<p class=a>One</p>\n";
    const std::u16string stripped = u"One\n";
    const std::u16string undo = u"Zolvane: Undo?", redo = u"Zolvane: Redo?", saveAs = u"Save File with Encoding";
    struct Step {
        QKeyCombination key;
        std::vector<std::u16string> questions;  // the captions, in order
        // Points at one of the two strings above, which outlive the table.
        const std::u16string* text;
        bool changed;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* name;  // the file the page is at the end
        const std::u16string* onDisk;
    };
    const Case cases[] = {
        {"undo and redo without a save",
         {{Qt::CTRL | Qt::Key_F8, {}, &stripped, true},
          {Qt::CTRL | Qt::Key_Z, {undo, undo}, &original, false},
          {Qt::CTRL | Qt::Key_Y, {redo}, &stripped, true},
          {Qt::CTRL | Qt::Key_Z, {undo, undo}, &original, false}},
         "saved.htm", &original},
        {"the tool's text saved before the undo",
         {{Qt::CTRL | Qt::Key_F8, {}, &stripped, true},
          {Qt::CTRL | Qt::Key_S, {}, &stripped, false},
          {Qt::CTRL | Qt::Key_Z, {undo}, &original, true},
          {Qt::CTRL | Qt::Key_Y, {redo, redo}, &stripped, false}},
         "saved.htm", &stripped},
        {"the tool's text saved under another name before the undo",
         {{Qt::CTRL | Qt::Key_F8, {}, &stripped, true},
          {Qt::CTRL | Qt::SHIFT | Qt::Key_S, {saveAs}, &stripped, false},
          {Qt::CTRL | Qt::Key_Z, {undo}, &original, true},
          {Qt::CTRL | Qt::Key_Y, {redo, redo}, &stripped, false}},
         "other.htm", &stripped},
    };
    ASSERT_TRUE(showActive(form()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for every case, because the second case saves the stripped text over this
        // file.
        const std::string path = file("saved.htm", "<p class=a>One</p>\n");
        fileinfoclass* page = nullptr;
        ASSERT_EQ(open(path, 0, &page), 0);
        ASSERT_EQ(form().getCurrentFileInfo(), page);
        ASSERT_FALSE(page->editDocument->isModified());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
            // Sets the focus again on each try until the editor has it, as the window system may
            // grant it late and a key sent too early would go elsewhere.
            ASSERT_TRUE(waitUntil([this] {
                form().ui->LMDEdit1->setFocus();
                return QApplication::focusWidget() == form().ui->LMDEdit1;
            }));
            // The script keeps the dialogs of all steps and cases; this index marks where the ones
            // of this step begin.
            const std::size_t before = script.shown().size();
            for (const std::u16string& question : step.questions) {
                ModalReply reply;
                reply.result = kIdYes;
                if (question == saveAs) {
                    // The save question is a file dialog and ends with Qt's Accepted code, while
                    // the undo and redo questions are message boxes answered with Yes. The path is
                    // typed into its field while the dialog is open.
                    reply.result = QDialog::Accepted;
                    reply.fill = [other = folder_ + "/other.htm"](QDialog& dialog) {
                        static_cast<TFileEncodingDlg&>(dialog).edPath->setText(QString::fromStdString(other));
                    };
                }
                script.reply(std::move(reply));
            }
            QTest::keyClick(QApplication::focusWidget(), step.key.key(), step.key.keyboardModifiers());
            EXPECT_EQ(script.remaining(), 0u);
            std::vector<std::u16string> asked;
            // The captions are compared as a list, so a missing, an additional or a wrongly
            // ordered question fails, which the empty queue alone would not show.
            for (std::size_t i = before; i < script.shown().size(); ++i) asked.push_back(script.shown()[i].caption);
            EXPECT_EQ(asked, step.questions);
            // Fetched again after each key and not taken from page, so the checks look at the
            // record that is current now.
            fileinfoclass* current = form().getCurrentFileInfo();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->editDocument->text(), *step.text);
            EXPECT_EQ(current->isModified(), step.changed);
            EXPECT_EQ(form().windowTitle().endsWith(QStringLiteral("**")), step.changed)
                << form().windowTitle().toStdString();
            EXPECT_EQ(form().ui->DocModifiedStatusBarLabel->text(),
                      step.changed ? QStringLiteral("CHANGED") : QStringLiteral("UNCHANGED"));
        }
        const std::string name = folder_ + "/" + c.name;
        EXPECT_EQ(form().getCurrentFileInfo()->path.view(), u16(name));
        EXPECT_TRUE(form().windowTitle().contains(QString::fromStdString(name))) << form().windowTitle().toStdString();
        EXPECT_EQ(u16(contentOf(name)), *c.onDisk);
        // Closes the page, so that the next case opens its rewritten saved.htm with no page of the
        // case before still in the tabs.
        tabinfoclass::DeleteTab(strips(), form().getCurrentFileInfo(), &documents(), tabinfoclass::kDeleteDocument);
    }
}

TEST_F(TextToolsTest, ConvertTextFileFormatAsksForOneFile) {
    // Sits in the test's folder, from which the dialog is expected to start: the folder read below
    // must be that of LastToolFile.
    const std::string last = file("last.txt", "x\n");
    const std::string chosen = file("chosen.txt", "a\r\nb\r\n");
    prg->toolSettings->LastToolFile.setString(u16(last).c_str());
    prg->interfaceSettings->OpenFileFilterIndex = 1;

    // Before start-up has finished nothing shows.
    prg->runtimeState->startupFinished = 0;
    form().ToolsConvertClick();
    EXPECT_TRUE(script.shown().empty());
    prg->runtimeState->startupFinished = 1;

    // Cancel leaves the tool input file and the stored filter as they were, and the dialog as the open commands
    // left it.
    QFileDialog& dialog = *form().sharedOpenDialog();
    // The open dialog is shared with other commands, so the mode it had before must be back after
    // both a cancel and an accept.
    const QFileDialog::FileMode mode = dialog.fileMode();
    QString folder, title;
    QFileDialog::FileMode asked = mode;
    ModalReply cancel;
    cancel.result = QDialog::Rejected;
    // Reads the dialog while it is open; afterwards its file mode is already restored and would
    // tell nothing of what the command had asked for.
    cancel.fill = [&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        folder = files.directory().absolutePath();
        title = files.windowTitle();
        asked = files.fileMode();
    };
    script.reply(std::move(cancel));
    form().ToolsConvertClick();
    EXPECT_EQ(title, QStringLiteral("Select File to Convert"));
    EXPECT_EQ(folder, QString::fromStdString(folder_));
    EXPECT_EQ(asked, QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.fileMode(), mode);
    // Still empty after the cancel, which also makes sure that the path found after the accepted
    // run comes from that run.
    EXPECT_TRUE(prg->runtimeState->toolInputFile.isEmpty());

    ModalReply ok;
    ok.result = QDialog::Accepted;
    ok.fill = [&](QDialog& d) {
        // The name is typed into the dialog's own line edit, found by its Qt object name, so the
        // choice takes the same way as a user's.
        static_cast<QFileDialog&>(d).findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QString::fromStdString(chosen));
    };
    script.reply(std::move(ok));
    form().ToolsConvertClick();
    EXPECT_EQ(prg->runtimeState->toolInputFile.toU16String(), u16(chosen));
    EXPECT_EQ(prg->toolSettings->LastToolFile.toU16String(), u16(chosen));  // the conversion ran in file mode
    EXPECT_EQ(dialog.fileMode(), mode);
    EXPECT_NE(status().find("Convert"), std::string::npos) << status();
}

TEST_F(TextToolsTest, ScreenshotOfTheSelectionMenu) {
    // Gives the pictures a document with two selected lines, the state in which the selection
    // tools have something to work on.
    setMarked(u"^a\nb|");
    const QDir shots{QStringLiteral(ZOL_SCREENSHOT_FOLDER)};
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    // Two pictures are made, one for each submenu, and the name of the file is chosen by comparing
    // the pointer: "remove" for the first and "case" for the second.
    for (QMenu* submenu : {form().ui->EditorPopupRemove, form().ui->EditorPopupChangeCase}) {
        const QImage both = grabMenuWithSubmenu(*form().ui->EditorPopupSelection, *submenu);
        const QString path = shots.filePath(QStringLiteral("selection-menu-%1.png")
                                                .arg(submenu == form().ui->EditorPopupRemove ? "remove" : "case"));
        ASSERT_TRUE(both.save(path));
        std::printf("saving screenshot: %s\n", path.toUtf8().constData());
    }
}

}  // namespace
