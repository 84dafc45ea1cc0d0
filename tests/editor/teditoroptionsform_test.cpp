// teditoroptionsform_test.cpp - the editor options dialog and the file-type dialog: every option box against the
// default program object, the numeric edits' rules, OK and Cancel, the page requests, the file-type rows, the
// colour questions, Live Spelling, the placement, and a screenshot of every page.
#include "editor/teditoroptionsform.h"

#include "core/strstoreexw.h"
#include "editor/parserclass.h"
#include "editor/teditparserform.h"
#include "editor/tkxtipform.h"
#include "platform/spell/spellchecker.h"
#include "platform/ui/qtstrings.h"
#include "program/enginebinding.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgconfigclass.h"
#include "program/spellcallbacks.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/programtest.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using W = EditorOptionWord;

/// Every option box as the dialog must show it: its page, name, word, bit and default.
struct Row {
    // The path in the form selectNode takes: a top node alone, or parent and child joined by " >
    // ".
    const char16_t* page;
    // The control's Qt object name, used with findChild; renaming a control in the dialog breaks
    // the lookup.
    const char* box;
    // Tells which of the seven option words holds the bit. The same bit value can occur in several
    // words: 0x400 is one option in Options40 and another in Flags3.
    W word;
    std::uint32_t bit;
    bool on;
};
// The bits are written as numbers rather than taken from the program's constants, so a constant
// changed by mistake fails here. A new option box needs a row too, because the first test compares
// the counts. The order is free, since boxes are found by name.
const Row kRows[] = {
    {u"Clipboard", "ClipboardWatchCheckBox", W::Options40, 0x1000, false},
    {u"Clipboard", "ClipboardAutoValidateCheckBox", W::Options40, 0x2000, false},
    {u"Clipboard", "ClipboardSetFocusCheckBox", W::Options40, 0x4000, false},
    {u"Editor > Document Tabs", "ColorTabsErrorsWarningsCheckBox", W::Flags5, 0x20000, true},
    {u"Editor > Document Tabs", "MultilineTabsCheckBox", W::Flags5, 0x4000, true},
    {u"Editor > HTML/Autotype", "InsertHTMLUppercase", W::Options40, 0x400, false},
    {u"Editor > HTML/Autotype", "EndTagCompletionCheckBox", W::Flags3, 0x400, false},
    {u"Editor > HTML/Autotype", "UseStrongAndEmCheckBox", W::Flags3, 0x4000000, true},
    {u"Editor > HTML/Autotype", "EndTagCompletion2CheckBox", W::Flags4, 0x10000000, true},
    {u"Editor > Line Highlighting", "HighlightCurrentLineCheckBox", W::Flags4, 0x100000, true},
    {u"Editor > Line Highlighting", "HighlightFocusLineCheckBox", W::Flags4, 0x400000, true},
    {u"Editor > Line Highlighting", "HighlightMessageLinesCheckBox", W::Options40, 0x100000, true},
    {u"Editor > Line Highlighting", "HighlightWarningLinesCheckBox", W::Options40, 0x2000000, true},
    {u"Editor > Line Highlighting", "HighlightErrorLinesCheckBox", W::Options40, 0x1000000, true},
    {u"Editor > Line Highlighting", "HighlightLinesWithResultsWindowCheckBox", W::Flags5, 0x10000, true},
    {u"Editor > Other Editor", "AutoIndentCheckBox", W::Interface40, 0x800000, true},
    {u"Editor > Other Editor", "SmartIndentCheckBox", W::Flags4, 0x4000000, true},
    {u"Editor > Other Editor", "BackUnindentsCheckBox", W::Interface40, 0x4000000, true},
    {u"Editor > Other Editor", "UseTabCharacterCheckBox", W::Interface40, 0x20000000, false},
    {u"Editor > Other Editor", "LeaveTrailingSpacesCheckBox", W::Flags3, 0x1, true},
    {u"Editor > Other Editor", "CursorBountToCharsCheckBox", W::Interface40, 0x20000, true},
    {u"Editor > Other Editor", "WrapAtMarginCheckBox", W::Interface40, 0x200000, false},
    {u"Editor > Spell Checking", "LiveSpellingCheckBox", W::Flags3, 0x80, true},
    {u"Files > File Options", "AutoSaveBeforeViewingCheckBox", W::Options40, 0x800, false},
    {u"Files > File Options", "AutoValidateWhenOpenedCheckBox", W::Flags2V45, 0x2, false},
    {u"Files > File Options", "AutoValidateOnReload", W::Flags2V45, 0x20000000, true},
    {u"Files > File Options", "OnFocusCheckAllCheckBox", W::Flags5, 0x8000, true},
    {u"Link Checking", "SendUPDomainMatchOnlyCheckBox", W::Flags2V45, 0x1, false},
    {u"Link Checking", "AutoLinkCheckCheckBox", W::Flags2V45, 0x800000, true},
    {u"Miscellaneous", "EnableDynamicRefreshCheckBox", W::Flags2V45, 0x100, false},
    {u"Miscellaneous", "EnablePasswordSecurityCheckBox", W::Flags3, 0x40, true},
    {u"Miscellaneous", "EnableOneClickStructureCheckBox", W::Flags5, 0x200, true},
    {u"Miscellaneous", "AutoUpdateCheckBox", W::Flags5, 0x400000, true},
    {u"Results Window", "IncludeGroupedMessagesCheckBox", W::Flags2V45, 0x10, false},
    {u"Results Window", "SortByTypeCheckBox", W::Flags2V45, 0x20, false},
    {u"Results Window", "AutoJumpCheckBox", W::Flags2V45, 0x2000000, true},
    {u"Results Window", "IncludeStyleMessagesCheckBox", W::Flags2V45, 0x40, false},
    {u"Results Window", "IncludeAccessibilityCheckBox", W::Flags2V45, 0x1000, false},
    {u"Results Window", "UseLargerFontSizeCheckBox", W::Flags4, 0x40, false},
    {u"Startup", "OpenLastCheckBox", W::Options40, 0x400000, true},
    {u"Startup", "LoadScratchPadsCheckBox", W::Options40, 0x800000, true},
    {u"Startup", "NewVersionCheckBox", W::Options40, 0x8000000, true},
    {u"Startup", "NewInstanceQueryCheckBox", W::Flags2V45, 0x10000000, true},
    {u"Startup", "SplashScreenCheckBox", W::Flags5, 0x100, true},
    {u"Startup", "StartUpTipsCheckBox", W::TipFlags, 0x2, true},
    {u"Web Browser", "WBAutoRefreshCheckBox", W::Flags2V45, 0x80000, false},
    {u"Web Browser", "WBRefreshWhenSavedCheckBox", W::Flags2V45, 0x200000, true},
    {u"Web Browser", "WBAutoValidateCheckBox", W::Flags2V45, 0x100000, true},
    {u"Web Browser", "WBHideWBSourceTabCheckBox", W::Flags4, 0x20, false},
};

/// The help calls the dialog made: id and topic.
std::vector<std::pair<std::int32_t, std::u16string>>& helpCalls() {
    // A static inside a function, because the recorder is installed as a plain function pointer
    // and cannot carry a test's own variable. It outlives a test, so it must be cleared before
    // use.
    static std::vector<std::pair<std::int32_t, std::u16string>> calls;
    return calls;
}
std::int32_t recordHelp(std::intptr_t, std::int32_t id, const char16_t* topic, std::int32_t) {
    // Building a u16string from a null pointer is undefined, so a missing topic is recorded as an
    // empty text.
    helpCalls().emplace_back(id, topic ? topic : u"");
    return 0;
}

/// The program object's words, as the dialog copies them.
EditorOptionWords programWords() {
    EditorOptionWords words;
    // This word comes from editorConfig and the other six from interfaceSettings. Both objects
    // have a member called Flags40, so swapping the two sources would compile and compare the
    // wrong bits.
    words.options40 = prg->editorConfig->Flags40;
    words.interface40 = prg->interfaceSettings->Flags40;
    words.flags2V45 = prg->interfaceSettings->Flags2V45;
    words.flags3 = prg->interfaceSettings->Flags3;
    words.flags4 = prg->interfaceSettings->Flags4;
    words.flags5 = prg->interfaceSettings->Flags5;
    words.tipFlags = prg->interfaceSettings->TipFlags;
    return words;
}

class EditorOptionsDialog : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        // The built-in types are added before the dialog is created, so the file-type rows and the
        // no-extension list have records to show.
        addDefaultFileTypes(state().fileTypes.get());
        form_ = std::make_unique<TEditorOptionsForm>(nullptr);
    }
    void TearDown() override {
        // Destroying the dialog writes its placement into interfaceSettings, so it has to go while
        // the program object still exists.
        form_.reset();
        ProgramTest::TearDown();
    }
    TEditorOptionsForm& form() { return *form_; }
    // Gives null when no child has that name or when the child is of another type, so a wrong T
    // looks the same as a missing control.
    template <typename T> T* control(const char* name) { return form().findChild<T*>(QLatin1String(name)); }
    /// Shows the dialog through execute() with one reply: fill sets the controls, then OK or Cancel.
    int run(bool ok, std::function<void(TEditorOptionsForm&)> fill = {}) {
        ModalReply reply;
        reply.result = ok ? QDialog::Accepted : QDialog::Rejected;
        // fill is captured by value because the reply is handed on to the script and used later,
        // when execute() shows the dialog. The cast holds because the dialog being shown is the
        // form itself.
        reply.fill = [fill](QDialog& dialog) {
            if (fill) fill(static_cast<TEditorOptionsForm&>(dialog));
        };
        script.reply(std::move(reply));
        return form().execute();
    }
    // Looks the type up by number, such as 1 for HTML or 11 for CSS; null when no record has it.
    // The pointer refers to the program's own record, so changes made through the dialog can be
    // seen in it.
    parserclass* fileType(std::int32_t id) { return findFileType(state().fileTypes.get(), 2, id, nullptr); }

    ModalReplyScript script;
    std::unique_ptr<TEditorOptionsForm> form_;
};

TEST_F(EditorOptionsDialog, EveryBoxShowsItsDefaultOnItsPageAndSetsOnlyItsBitInTheCopy) {
    // An ASSERT on the counts, so a box added without a row stops the test instead of going
    // unchecked.
    ASSERT_EQ(editorOptionBoxes().size(), std::size(kRows));
    form().FormShow();
    // Taken before the first click, as the reference for both the defaults and the final check
    // that the program was left alone.
    const EditorOptionWords program = programWords();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.box);
        auto* box = control<QCheckBox>(row.box);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(form().selectNode(row.page));
        EXPECT_TRUE(form().currentPageWidget()->isAncestorOf(box));
        // Three things must agree on the default: the bit in the program object, the state of the
        // box and the text in its caption. Changing a default therefore means changing all three
        // and the row.
        EXPECT_EQ((program.word(row.word) & row.bit) != 0, row.on);
        EXPECT_EQ(box->isChecked(), row.on);
        EXPECT_TRUE(box->text().endsWith(row.on ? QStringLiteral("(default: checked)")
                                                : QStringLiteral("(default: unchecked)")));
        const EditorOptionWords before = form().words;
        box->click();
        EXPECT_EQ(box->isChecked(), !row.on);
        EditorOptionWords expected = before;
        // The exclusive-or flips just this row's bit in a copy of the words. Comparing all the
        // words then catches a box that also changes a neighbour, or that works on the wrong word.
        expected.word(row.word) ^= row.bit;
        EXPECT_EQ(form().words, expected);
    }
    // Nothing but Live Spelling reached the program object.
    EditorOptionWords reached = program;
    // The loop clicked each box once, so Live Spelling, which goes straight to the program, is
    // flipped exactly once there.
    reached.flags3 ^= interfaceclass::kFlags3LiveSpelling;
    EXPECT_EQ(programWords(), reached);
}

TEST_F(EditorOptionsDialog, ClipboardBoxesFollowTheWatchBoxWithoutLosingTheirBits) {
    form().FormShow();
    auto* validate = control<QCheckBox>("ClipboardAutoValidateCheckBox");
    EXPECT_FALSE(validate->isEnabled());
    form().clickCheckBox("ClipboardWatchCheckBox", true);
    EXPECT_TRUE(validate->isEnabled());
    // The box is clicked while enabled, so its bit is set before the watch box is switched off
    // again. Disabling must then touch the look alone: the check mark and the bit stay, and
    // switching the watch on later brings the choice back.
    validate->click();
    form().clickCheckBox("ClipboardWatchCheckBox", false);
    EXPECT_FALSE(validate->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("ClipboardSetFocusCheckBox")->isEnabled());
    EXPECT_TRUE(validate->isChecked());
    EXPECT_TRUE(form().words.options40 & prgconfigclass::kFlags40ClipboardAutoValidate);
}

struct NumberCase {
    const char* edit;
    const char16_t* text;
    // A pointer to member lets one loop read a different setting for each case.
    std::int32_t prgconfigclass::*field;
    std::int32_t expected;
};

TEST_F(EditorOptionsDialog, NumericEditsFollowTheirRulesOnOk) {
    // The whole text must be a number: outer spaces and a plus sign are accepted, but 8x is not.
    // Bad or out-of-range input gives the edit's fallback, not the nearest limit. For the right
    // margin 1 becomes 80 while 2 is kept; for the indent 1000 is kept while 1001 becomes 1. The
    // focus time accepts the largest 32-bit value, which the tab width refuses.
    const NumberCase cases[] = {
        {"RightMarginEdit", u"1", &prgconfigclass::RightMargin, 80},
        {"RightMarginEdit", u"abc", &prgconfigclass::RightMargin, 80},
        {"RightMarginEdit", u"2", &prgconfigclass::RightMargin, 2},
        {"RightMarginEdit", u" 120 ", &prgconfigclass::RightMargin, 120},
        {"RightMarginEdit", u"12345678901234567890", &prgconfigclass::RightMargin, 80},
        {"RightMarginEdit", u"-90", &prgconfigclass::RightMargin, 80},
        {"TabWidthEdit", u"0", &prgconfigclass::TabWidth, 4},
        {"TabWidthEdit", u"+8", &prgconfigclass::TabWidth, 8},
        {"TabWidthEdit", u"8x", &prgconfigclass::TabWidth, 4},
        {"TabWidthEdit", u"2147483647", &prgconfigclass::TabWidth, 4},
        {"IndentWidthEdit", u"1000", &prgconfigclass::IndentWidth, 1000},
        {"IndentWidthEdit", u"1001", &prgconfigclass::IndentWidth, 1},
        {"FocusTimeEdit", u"0", &prgconfigclass::EditorFocusTime, 500},
        {"FocusTimeEdit", u"2147483647", &prgconfigclass::EditorFocusTime, 2147483647},
        {"FocusTimeEdit", u"", &prgconfigclass::EditorFocusTime, 500},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + utf16ToUtf8(c.text));
        // Runs before each case, so that a value stored by the case before, such as the 120, is
        // not what the next one starts from.
        start();
        const std::string name = c.edit;
        const std::u16string text = c.text;
        EXPECT_EQ(run(true, [&](TEditorOptionsForm& f) {
                      f.findChild<QLineEdit*>(QString::fromStdString(name))->setText(toQString(text));
                  }),
                  QDialog::Accepted);
        EXPECT_EQ((*prg->editorConfig).*c.field, c.expected);
    }
    // This edit treats a small number differently from an unreadable one. 100 and -5 are raised to
    // the minimum of 256, while lots and the twenty digits, which do not fit the number type, give
    // 2000.
    const std::pair<const char16_t*, std::uint32_t> lengths[] = {
        {u"100", 256}, {u"300", 300}, {u"-5", 256}, {u"lots", 2000}, {u"99999999999999999999", 2000}};
    for (const auto& [text, expected] : lengths) {
        start();
        run(true, [&](TEditorOptionsForm& f) {
            f.findChild<QLineEdit*>(QStringLiteral("MaxLineLengthEdit"))->setText(toQString(text));
        });
        EXPECT_EQ(prg->interfaceSettings->EditorMaxLineLengthToParse, expected) << utf16ToUtf8(text);
    }
}

TEST_F(EditorOptionsDialog, CancelLeavesTheProgramAloneAndTheNextShowingShowsItsValues) {
    // A copy, not a reference, so it still holds the old words after the dialog has closed.
    const EditorOptionWords program = programWords();
    EXPECT_EQ(run(false,
                  [](TEditorOptionsForm& f) {
                      f.clickCheckBox("AutoIndentCheckBox", false);
                      f.clickCheckBox("WBAutoRefreshCheckBox", true);
                      f.findChild<QLineEdit*>(QStringLiteral("RightMarginEdit"))->setText(QStringLiteral("100"));
                  }),
              QDialog::Rejected);
    EXPECT_EQ(programWords(), program);
    EXPECT_EQ(prg->editorConfig->RightMargin, 80);

    // FormShow loads the controls from the program again. The unsaved clicks and the 100 from the
    // cancelled showing must be gone, though the form object is the same.
    form().FormShow();
    EXPECT_TRUE(control<QCheckBox>("AutoIndentCheckBox")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("WBAutoRefreshCheckBox")->isChecked());
    EXPECT_EQ(control<QLineEdit>("RightMarginEdit")->text(), QStringLiteral("80"));
}

TEST_F(EditorOptionsDialog, OkCopiesTheWordsTextsAndRadioGroupsAndForgetsPasswordsWhenAsked) {
    int forgotten = 0;
    // The hook replaces the real deletion, so the test counts calls and no stored password is
    // touched. The owner must be the dialog, for any window shown on top of it.
    form().deleteStoredPasswords = [&](QWidget* owner) {
        EXPECT_EQ(owner, &form());
        ++forgotten;
    };
    prg->editorConfig->SaveFileFormat = 7;  // no item: the group shows none and the value stays
    run(true, [](TEditorOptionsForm& f) {
        f.clickCheckBox("AutoIndentCheckBox", false);
        f.clickCheckBox("StartUpTipsCheckBox", false);
        f.clickCheckBox("InsertHTMLUppercase", true);
        // The list is stored exactly as typed: the spaces, the empty entry, the repeated htm and
        // the ampersand all come back in the check below.
        f.findChild<QLineEdit*>(QStringLiteral("PreviewExtensionsEdit"))->setText(QStringLiteral(" htm,,htm ,&x "));
        // setCurrentText takes a name missing from the list only when the combo box is editable,
        // so this also holds the dialog to an editable font box.
        f.findChild<QComboBox*>(QStringLiteral("ResultsFontComboBox"))->setCurrentText(QStringLiteral("No Such Font"));
        auto* changes = f.findChild<QGroupBox*>(QStringLiteral("DocumentChangesRadioGroup"));
        // The buttons count from 0 and the stored action from 1, so index 2 is saved as 3.
        changes->findChildren<QRadioButton*>()[2]->setChecked(true);
    });
    EXPECT_FALSE(prg->interfaceSettings->Flags40 & interfaceclass::kFlags40AutoIndent);
    EXPECT_FALSE(prg->interfaceSettings->TipFlags & interfaceclass::kTipStartupTips);
    EXPECT_TRUE(prg->editorConfig->Flags40 & prgconfigclass::kFlags40InsertHtmlUppercase);
    EXPECT_EQ(prg->editorConfig->BrowserPreviewExtensions.view(), u" htm,,htm ,&x ");
    EXPECT_EQ(prg->interfaceSettings->ResultsWindowFontName.view(), u"No Such Font");
    EXPECT_EQ(prg->editorConfig->DocChangeAction, 3);
    EXPECT_EQ(prg->editorConfig->SaveFileFormat, 7);
    // Password security is on by default, and this OK ran with it on, so the hook was called once.
    // The next OK has it switched off and the count must stay at 1.
    EXPECT_EQ(forgotten, 1);

    // Without password security nothing is deleted; the save-format items map 0, 1, 2 to 1, 3, 2.
    run(true, [](TEditorOptionsForm& f) {
        f.clickCheckBox("EnablePasswordSecurityCheckBox", false);
        auto* format = f.findChild<QGroupBox*>(QStringLiteral("SaveFileFormatRadioGroup"));
        format->findChildren<QRadioButton*>()[1]->setChecked(true);
    });
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(prg->editorConfig->SaveFileFormat, 3);
}

TEST_F(EditorOptionsDialog, ANewConfigurationSavesWithLfAndTheCaptionNamesThatDefault) {
    // The dialog is shown just to look at it, and the Cancel keeps the run from writing anything.
    // An ASSERT that fails here leaves the lambda alone; the run and the test go on.
    run(false, [](TEditorOptionsForm& f) {
        auto* format = f.findChild<QGroupBox*>(QStringLiteral("SaveFileFormatRadioGroup"));
        ASSERT_TRUE(format);
        EXPECT_EQ(format->title(), QStringLiteral("Save File Format (default: UNIX)"));
        const auto items = format->findChildren<QRadioButton*>();
        ASSERT_EQ(items.size(), 3);
        // The ampersand marks the keyboard mnemonic and is part of the button's text, so it
        // belongs in the comparison.
        EXPECT_EQ(items[2]->text(), QStringLiteral("UNI&X (LF)"));
        EXPECT_TRUE(items[2]->isChecked());
    });
}

TEST_F(EditorOptionsDialog, PageRequestsOpenTheirPageOnceAndTheBandShowsThePath) {
    form().FormShow();
    EXPECT_EQ(form().bandText(), u"Please select an options page");
    EXPECT_EQ(form().currentPage(), EditorOptionsPage::Blank);
    // A top node shows its own name in the band; a child shows the parent in front, as the
    // file-type page does below.
    form().selectNode(u"Files");
    EXPECT_EQ(form().bandText(), u"Files");

    form().pageRequest = TEditorOptionsForm::kRequestFileTypes;
    form().FormShow();
    EXPECT_EQ(form().bandText(), u"Files > File Types");
    // Showing the form consumes the request. Were it left in place, each later showing would jump
    // back to this page and lose the node the user had chosen.
    EXPECT_EQ(form().pageRequest, TEditorOptionsForm::kRequestUsed);
    // The flag records that the file-type page has been filled. Filling happens once, so later
    // showings keep the rows and whatever was typed there.
    EXPECT_TRUE(form().pageFlags & TEditorOptionsForm::kFileTypesFilled);

    form().selectNode(u"Startup");
    form().FormShow();  // the request was used: the last node stays
    EXPECT_EQ(form().currentPage(), EditorOptionsPage::Startup);
    form().pageRequest = TEditorOptionsForm::kRequestResultsWindow;
    form().FormShow();
    EXPECT_EQ(form().bandText(), u"Results Window");

    // Help by page, through the engine's help call.
    helpCalls().clear();
    // The entry point is shared by the whole process and is set back to null after the three
    // calls, so later tests do not reach this recorder.
    engineEntryPoints().ZOLDisplayHelpW = &recordHelp;
    form().HelpBtnClick();
    form().selectNode(u"Internet Explorer");
    form().HelpBtnClick();
    form().selectNode(u"Editor");
    form().HelpBtnClick();
    engineEntryPoints().ZOLDisplayHelpW = nullptr;
    // The help id is the same for the three pages and the topic file makes the difference. The
    // first call belongs to the Results Window page, which was still open from the last request.
    const std::vector<std::pair<std::int32_t, std::u16string>> expected = {
        {35002, u"editor_results_window_node.htm"}, {35002, u"editor_ie_node.htm"}, {35002, u"editor_options.htm"}};
    EXPECT_EQ(helpCalls(), expected);
}

TEST_F(EditorOptionsDialog, FileTypeRowsAreEditedInPlaceWhateverClosesTheDialog) {
    form().pageRequest = TEditorOptionsForm::kRequestFileTypes;
    form().FormShow();
    // Rows without the colour-scheme and hidden types, sorted by caption.
    int expectedRows = 0;
    // The expected count is worked out from the list, so adding a built-in type needs no change
    // here. Colour schemes and hidden types share the list with the document types but are not
    // offered for editing.
    for (const parserclass* record : *state().fileTypes)
        if (!(record->ParserFlags & (parserclass::kColorScheme | parserclass::kHidden))) ++expectedRows;
    ASSERT_EQ(form().fileTypeRowCount(), expectedRows);
    // At most 0 allows two types with the same caption next to each other.
    for (int i = 1; i < expectedRows; ++i)
        EXPECT_LE(form().fileTypeRow(i - 1)->text(0).compare(form().fileTypeRow(i)->text(0)), 0);

    // Nothing is selected yet, so the click must end in a message and open no edit dialog. The
    // reply answers that message.
    script.reply(1);
    form().EditSelectedRowClick();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Select Row");
    EXPECT_EQ(script.shown()[0].text, u"Please select a row to edit.");

    parserclass* css = fileType(11);
    ASSERT_NE(css, nullptr);
    // The row is searched by caption because sorting gives the rows another order than the records
    // have in the list.
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < form().fileTypeRowCount(); ++i)
        if (form().fileTypeRow(i)->text(0) == toQString(css->Description)) row = form().fileTypeRow(i);
    ASSERT_NE(row, nullptr);
    // The reply is prepared first because EditSelectedRowClick does not return until the file-type
    // dialog has closed.
    ModalReply edit;
    edit.result = QDialog::Accepted;
    edit.fill = [](QDialog& dialog) {
        auto& parser = static_cast<TEditParserForm&>(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Options for CSS Documents"));
        parser.FileExtEdit()->setText(QStringLiteral("css, less,css"));
        parser.EnableParserCheckBox()->setChecked(false);
    };
    script.reply(std::move(edit));
    // The click works on the tree's current item, so the row must be made current before it.
    row->treeWidget()->setCurrentItem(row);
    form().EditSelectedRowClick();
    EXPECT_EQ(row->text(1), QStringLiteral("Off"));
    EXPECT_EQ(row->text(2), QStringLiteral("css, less,css"));
    // The record has changed although the options dialog itself has not been confirmed. Its Cancel
    // does not undo a finished edit of a file type.
    EXPECT_EQ(css->FileExtensions.view(), u"css, less,css");
    EXPECT_FALSE(css->ParserFlags & parserclass::kHighlighting);
    EXPECT_TRUE(css->ParserFlags & 0x7FFF0000);  // the other bits stay

    // The no-extension type and the default extension: chosen, then "Unrecognized" stores an empty key.
    auto* types = control<QComboBox>("NoExtensionFileTypeComboBox");
    EXPECT_EQ(types->currentText(), QStringLiteral("Unrecognized"));
    run(true, [&](TEditorOptionsForm& f) {
        f.findChild<QComboBox*>(QStringLiteral("NoExtensionFileTypeComboBox"))
            ->setCurrentText(toQString(css->Description));
        f.findChild<QLineEdit*>(QStringLiteral("DefaultExtEdit"))->setText(QStringLiteral("xhtml"));
    });
    // The setting holds the type's key, not the caption the user picked in the list.
    EXPECT_EQ(prg->editorConfig->NoExtensionFileTypeID.view(), css->key.view());
    EXPECT_EQ(prg->editorConfig->DefaultFileExtension.view(), u"xhtml");
    // Both controls are changed and then cancelled. The program keeps its values, but the page is
    // filled once only, so the controls keep the new ones for the next showing.
    run(false, [](TEditorOptionsForm& f) {
        f.findChild<QComboBox*>(QStringLiteral("NoExtensionFileTypeComboBox"))->setCurrentIndex(0);
        f.findChild<QLineEdit*>(QStringLiteral("DefaultExtEdit"))->setText(QStringLiteral("typed"));
    });
    // Filled once: the typed text stays for the next showing, the program keeps its value after Cancel.
    form().FormShow();
    EXPECT_EQ(control<QLineEdit>("DefaultExtEdit")->text(), QStringLiteral("typed"));
    EXPECT_EQ(prg->editorConfig->DefaultFileExtension.view(), u"xhtml");
    // No control is touched in this run. The index 0 left over from the cancelled showing is what
    // OK stores now, and it becomes an empty key.
    run(true);
    EXPECT_TRUE(prg->editorConfig->NoExtensionFileTypeID.isEmpty());
    EXPECT_FALSE(css->ParserFlags & parserclass::kHighlighting);
}

TEST_F(EditorOptionsDialog, ColourQuestionsOfferToEnableTheirLineAndKeepTheColourEitherWay) {
    // Both options are on by default, and the dialog asks its question only while the option is
    // off.
    prg->interfaceSettings->Flags4 &= ~(interfaceclass::kFlags4HighlightCaretLine | interfaceclass::kFlags4FocusLine);
    form().FormShow();
    // Queues the answer to one colour dialog. Replies are used in the order they are queued, so a
    // question that follows the colour must be scripted after this call.
    const auto pick = [this](QColor colour) {
        ModalReply reply;
        reply.result = QDialog::Accepted;
        reply.fill = [colour](QDialog& dialog) { static_cast<QColorDialog&>(dialog).setCurrentColor(colour); };
        script.reply(std::move(reply));
    };
    pick(QColor(0x10, 0x20, 0x30));
    script.reply(7);  // No
    form().ColourButtonClick(TEditorOptionsForm::ColourButton::Highlight);
    // The stored number has red in the lowest byte and blue in the highest: 0x10, 0x20, 0x30
    // becomes 0x302010. Answering No leaves the option off but keeps the colour.
    EXPECT_EQ(form().config.EditorSelectedLineBgColor, 0x302010);
    EXPECT_FALSE(form().words.flags4 & interfaceclass::kFlags4HighlightCaretLine);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].caption, u"Zolvane: Enable Current Line Highlighting?");

    pick(QColor(0, 0x80, 0));
    script.reply(6);  // Yes
    form().ColourButtonClick(TEditorOptionsForm::ColourButton::Focus);
    // The list of shown dialogs keeps growing. The first button gave entries 0 and 1, so this
    // colour dialog is 2 and its question is 3.
    EXPECT_EQ(script.shown()[3].caption, u"Zolvane: Enable Focus Line Highlighting?");
    EXPECT_TRUE(form().words.flags4 & interfaceclass::kFlags4FocusLine);
    // Yes has to update the box as well as the bit; otherwise the page would show a state
    // different from the one OK writes.
    EXPECT_TRUE(control<QCheckBox>("HighlightFocusLineCheckBox")->isChecked());

    // With the option on nothing is asked; a cancelled dialog changes nothing.
    pick(QColor(0xFF, 0xFF, 0xFF));
    form().ColourButtonClick(TEditorOptionsForm::ColourButton::Focus);
    // Just one entry is added to the four before it, the colour dialog itself, because the focus
    // line is now enabled.
    EXPECT_EQ(script.shown().size(), 5u);
    script.reply(QDialog::Rejected);
    form().ColourButtonClick(TEditorOptionsForm::ColourButton::Background);
    EXPECT_EQ(form().config.EditorBackgroundColor, 0xFFFFFF);
    EXPECT_EQ(prg->editorConfig->EditorFocusLineBgColor, 0x008000);  // the copy only, until OK
}

TEST_F(EditorOptionsDialog, TheFontColourTipDismissedInTheDialogStaysDismissedAfterOk) {
    state().startupFinished = 1;
    // The options dialog's own reply has been used by the time this fill runs, so the two queued
    // here go to the colour dialog and then to the tip that follows it.
    run(true, [this](TEditorOptionsForm& f) {
        ModalReply colour;
        colour.result = QDialog::Accepted;
        colour.fill = [](QDialog& d) { static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x80, 0, 0)); };
        script.reply(std::move(colour));
        ModalReply tip;
        tip.result = 1;
        tip.fill = [](QDialog& d) { static_cast<TKXTipForm&>(d).NotAgainCheckBox->setChecked(true); };
        script.reply(std::move(tip));
        f.ColourButtonClick(TEditorOptionsForm::ColourButton::Font);
    });
    // The three are the options dialog, the colour dialog and the tip, in the order they opened.
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[2].text.substr(0, 25), u"Please note that the font");
    // Red alone fills the lowest byte, so 0x80, 0, 0 is stored as 0x000080.
    EXPECT_EQ(prg->editorConfig->EditorFontColor, 0x000080);
    // The tip is dismissed while the dialog holds its own copy of the tip flags. If OK wrote that
    // copy back as it was when the dialog opened, the bit would return and the tip with it.
    EXPECT_FALSE(prg->interfaceSettings->TipFlags & interfaceclass::kTipFontColor);
}

TEST_F(EditorOptionsDialog, AFontThatDoesNotExistIsKeptByNameAndLabelled) {
    // Opening the page is what prepares its font controls, so the node is selected before the font
    // button is used.
    form().selectNode(u"Editor > Fonts and Colors");
    ASSERT_TRUE(form().pageFlags & TEditorOptionsForm::kFontsAndColorsReady);
    ModalReply reply;
    reply.result = QDialog::Accepted;
    reply.fill = [](QDialog& dialog) {
        QFont gone(QStringLiteral("No Such Font Anywhere"));
        gone.setPointSize(13);
        static_cast<QFontDialog&>(dialog).setCurrentFont(gone);
    };
    script.reply(std::move(reply));
    form().ChooseFontClick();
    EXPECT_EQ(form().config.editorFont->pointSize(), 13);
    // The expected label is built from the family the form kept, not from the literal name, so the
    // test does not depend on how the platform's font dialog reports a font it cannot find.
    EXPECT_EQ(form().fontLabel(), u"Font: " + fromQString(form().config.editorFont->family()) + u", 13pt");
}

TEST_F(EditorOptionsDialog, LiveSpellingReachesTheProgramAndTheSpellCheckerAtOnce) {
    auto checker = std::make_shared<SpellChecker>(std::vector<std::u16string>{});
    // Installed for the engine as a whole, so it has to be taken out again at the end. The form
    // looks the checker up through it rather than through a pointer of its own.
    setEngineSpellChecker(checker);
    form().FormShow();
    form().clickCheckBox("LiveSpellingCheckBox", false);
    // No OK has been given: a click on this box reaches the checker and the program straight away,
    // unlike the other options.
    EXPECT_FALSE(checker->spellOptions() & SpellChecker::kSpellLiveSpelling);
    EXPECT_FALSE(prg->interfaceSettings->Flags3 & interfaceclass::kFlags3LiveSpelling);
    // The checker's answer wins when the engine's window changed it meanwhile.
    form().spellingSyncOut();
    // Only the checker changes between the two calls. spellingSyncIn must take the new state from
    // it and carry it to both the box and the program, though the last click had switched spelling
    // off.
    checker->setSpellOptions(checker->spellOptions() | SpellChecker::kSpellLiveSpelling);
    form().spellingSyncIn();
    EXPECT_TRUE(control<QCheckBox>("LiveSpellingCheckBox")->isChecked());
    EXPECT_TRUE(prg->interfaceSettings->Flags3 & interfaceclass::kFlags3LiveSpelling);
    setEngineSpellChecker(nullptr);
}

TEST_F(EditorOptionsDialog, PlacementIsStoredOnceAndAPlaceOffEveryScreenComesBack) {
    // The destructor stores the placement and clears the global pointer, so both can be checked
    // without a dialog in existence.
    form_.reset();
    EXPECT_FALSE(prg->interfaceSettings->EditorOptionsFormPosition.isEmpty());
    EXPECT_EQ(EditorOptionsForm, nullptr);
    // The position is at -30000, 90000, far left of and below any usual desktop, with a normal
    // size of 700 by 420. The next dialog reads this text when it is created and has to move
    // itself back.
    prg->interfaceSettings->EditorOptionsFormPosition.setString(u"1,4,-30000,90000,700,420,");
    form_ = std::make_unique<TEditorOptionsForm>(nullptr);
    EXPECT_EQ(EditorOptionsForm, form_.get());
    const WindowRect desktop = desktopRect();
    // The two checks cover the two directions in which the stored place was off: the left edge
    // must not lie before the desktop and the top must not lie below it.
    EXPECT_GE(form().x(), desktop.left);
    EXPECT_LT(form().y(), desktop.bottom);
}

// Plain functions are tested here, so there is no fixture and no program is started.
TEST(EditorOptionsRules, PlacementSampleLinesAndLabels) {
    // The dialog is centred on the given rectangle: 100 + (800 - 750) / 2 is 125 and 50 + (600 -
    // 442) / 2 is 129. Without a rectangle the position is 50, 50 whatever the size.
    EXPECT_EQ(defaultEditorOptionsPlacement(true, 100, 50, 800, 600, 750, 442), u"1,4,125,129,750,442,");
    EXPECT_EQ(defaultEditorOptionsPlacement(false, 0, 0, 0, 0, 850, 650), u"1,4,50,50,850,650,");
    EXPECT_EQ(sampleLineClass(u"<!-- error line -->"), kSampleErrorLine);
    // The words are matched without regard to case and may stand anywhere in the line, but the
    // word must be followed by a space and then line.
    EXPECT_EQ(sampleLineClass(u"  Warning line"), kSampleWarningLine);
    EXPECT_EQ(sampleLineClass(u"a MESSAGE line"), kSampleMessageLine);
    EXPECT_EQ(sampleLineClass(u"errorline"), 0);  // no " line"
    EXPECT_EQ(sampleLineClass(u"<p>a line</p>"), 0);
    EXPECT_EQ(fontLabelText(u"Consolas", 10), u"Font: Consolas, 10pt");
}

// ---- the file-type dialog ----------------------------------------------------------------------------------------

TEST_F(EditorOptionsDialog, FileTypeDialogWritesWhatIsTypedOnOkOnlyAndKeepsItsWidth) {
    parserclass record;
    record.Description.setString(u"CSS");
    record.FileExtensions.setString(u"css");
    // Bit 0x1 is already set and 0x4 is not. After OK the value must end in 5, so ticking Live
    // Spelling adds its bit and leaves the others as they were.
    record.ParserFlags = 0x7FFF0001;
    std::u16string many;
    // The pieces have 7 characters for the numbers 0 to 9 and 8 for 10 to 49. Over 10000 turns
    // that is 2000 times 7 plus 8000 times 8, or 78000 characters. The repeats and the spaces must
    // be stored too.
    for (int i = 0; i < 10000; ++i) many += u" ext" + utf8ToUtf16(std::to_string(i % 50)) + u" ,";
    {
        TEditParserForm dialog(nullptr);
        // The dialog edits the record it points to, so this is set before execute(). The record is
        // the test's own and outlives both dialogs.
        dialog.record = &record;
        ModalReply cancel;
        cancel.result = QDialog::Rejected;
        // The edit is emptied before the Cancel, so an early write would show up as a lost css in
        // the record.
        cancel.fill = [](QDialog& d) { static_cast<TEditParserForm&>(d).FileExtEdit()->clear(); };
        script.reply(std::move(cancel));
        EXPECT_EQ(dialog.execute(), QDialog::Rejected);
        EXPECT_EQ(record.FileExtensions.view(), u"css");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Options for CSS Documents"));
        // The dialog is closed by now and isVisible() would be false for all its controls.
        // isVisibleTo() asks whether the box would appear if the dialog were shown, and for this
        // type it would not.
        EXPECT_FALSE(dialog.LiveSpellCheckBox()->isVisibleTo(&dialog));
    }
    {
        TEditParserForm dialog(nullptr);
        dialog.record = &record;
        ModalReply ok;
        ok.result = QDialog::Accepted;
        ok.fill = [&many](QDialog& d) {
            auto& parser = static_cast<TEditParserForm&>(d);
            parser.FileExtEdit()->setText(toQString(many));
            // An empty edit is a valid answer and stores an empty text; it is not taken to mean
            // that the old value should stay.
            parser.DelimitersEdit()->setText(QString());
            parser.LiveSpellCheckBox()->setChecked(true);
        };
        script.reply(std::move(ok));
        EXPECT_EQ(dialog.execute(), QDialog::Accepted);
    }
    EXPECT_EQ(record.FileExtensions.view().size(), many.size());  // past a plain edit's 32,767 characters
    EXPECT_TRUE(record.FileExtensions.view() == many);
    EXPECT_TRUE(record.Delimiters.isEmpty());
    EXPECT_EQ(record.ParserFlags, 0x7FFF0005u);

    // A width given while shown is the next dialog's starting width.
    {
        TEditParserForm dialog(nullptr);
        dialog.show();
        dialog.resize(640, dialog.height());
        // The width is a static member, so it outlives the dialog it came from and carries over to
        // dialogs opened later, in other tests as well.
        EXPECT_EQ(TEditParserForm::rememberedWidth, 640);
    }
    TEditParserForm next(nullptr);
    EXPECT_EQ(next.width(), 640);
}

// ---- screenshots ---------------------------------------------------------------------------------------------------

TEST_F(EditorOptionsDialog, EveryPageIsPictured) {
    const QDir shots(QStringLiteral(ZOL_SCREENSHOT_FOLDER "/editoroptions"));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    form().FormShow();
    form().show();
    int index = 0;
    for (const EditorOptionsNode& node : editorOptionsNodes()) {
        std::u16string path = node.text;
        // A node's parent is an index into the same table and is negative for a top node. The path
        // built here must match the form selectNode expects, for example Files > File Options.
        if (node.parent >= 0) path = std::u16string(editorOptionsNodes()[node.parent].text) + u" > " + path;
        ASSERT_TRUE(form().selectNode(path));
        waitForEvents(20);
        QString page = toQString(node.text);
        // A slash in a file name would be read as a folder, so Editor's HTML/Autotype page becomes
        // HTML-Autotype. Spaces become underscores.
        page.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(' '), QLatin1Char('_'));
        // The number is padded to two digits, 00, 01 and so on, so the pictures sort by name in
        // the order of the tree.
        const QString name = QStringLiteral("%1-%2.png").arg(index++, 2, 10, QLatin1Char('0')).arg(page);
        ASSERT_TRUE(form().grab().save(shots.filePath(name)));
    }
    form().hide();

    parserclass* html = fileType(1);
    ASSERT_NE(html, nullptr);
    TEditParserForm parser(&form());
    parser.record = html;
    // setup() loads the record into the controls without running the dialog modally, so it can be
    // shown and photographed with no reply scripted.
    parser.setup();
    parser.show();
    waitForEvents(20);
    const QString path = shots.filePath(QStringLiteral("file-type-dialog.png"));
    ASSERT_TRUE(parser.grab().save(path));
    std::printf("editor options screenshots: %s\n", shots.path().toUtf8().constData());
}

}  // namespace
