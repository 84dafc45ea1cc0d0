// tzolqeform_texttools.cpp - TZOLQEForm: the text tools of the editor popup's Selection submenu (case, character
// references, tags, enclosing, line breaks, blank and duplicate lines, white space, sorting) and the Tools menu's
// quick engine tools with Convert Text File Format.
//
// The tools themselves are the plain functions of core/selectiontools.h; a command takes the whole selection,
// runs its tool on a copy and puts the result in as one undo step, so a tool that fails has changed nothing.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/char16.h"
#include "core/exception.h"
#include "core/selectiontools.h"
#include "core/textsearch.h"
#include "document/enginejobs.h"
#include "document/fileinfoclass.h"
#include "editor/selectedtext.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/taskdialog.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/kxtdinfo.h"
#include "program/prgclass.h"
#include "program/prgconfigclass.h"
#include "program/taskdialogs.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

#include <memory>

namespace {

/// count, word with "s" unless count is 1, then tail: "3 characters changed to lowercase.".
std::u16string countedText(std::size_t count, const char16_t* word, std::u16string_view tail) {
    // The word and the tail bring their own leading spaces, since joinText puts nothing between
    // its parts; a word passed without one would run into the number.
    const StrStoreW counted = pluralString(word, static_cast<std::int64_t>(count));
    return joinText({decimalText(count), counted.view(), tail});
}

constexpr const char16_t* kCustomElementText =
    u"Please enter the element name. Each selected line will be enclosed with this element's start and end tags.\n\n"
    u"Do not enter the '<' and '>' characters. For example, for the \"span\" element, enter only \"span\" without "
    u"the quotes.\n";

}  // namespace

// ---- the command frame ----------------------------------------------------------------------------------------

void TZOLQEForm::runTextTool(QObject* sender, TextTool tool) {
    // With no active view or nothing selected the command returns before recordRepeatLast, so one
    // that had nothing to work on doesn't replace the command to be repeated. The sort and enclose
    // handlers differ: they record first and look at the selection later.
    EditView* view = ui->ActiveEditView;
    if (!view) return;
    const std::u16string selected = plainSelectedText(*view);
    if (selected.empty()) return;
    recordRepeatLast(sender, kRepeatMenuItem);
    // What the tools need from the view is read before the text is replaced. lineBreak is only a
    // view of characters held elsewhere, so selected must stay alive and unchanged until the tool
    // has run.
    const bool endsLine = selectionEndsLine(*view);
    const std::u16string_view lineBreak = lineBreakOf(selected, view->lineBreak());
    const auto transform = [&]() -> SelectionToolResult {
        // There is no default, so a compiler can warn when a TextTool value has no case here. A
        // value outside the list falls through to the return below, which hands back the selection
        // unchanged with zero counts and so edits nothing.
        switch (tool) {
        case TextTool::Lowercase: return lowerCaseText(selected);
        case TextTool::Uppercase: return upperCaseText(selected);
        case TextTool::InvertCase: return invertCaseText(selected);
        case TextTool::Capitalize: return capitalizeWordsText(selected);
        case TextTool::Entities: return markupToEntitiesText(selected);
        case TextTool::NonAsciiReferences: return toNumericReferencesText(selected, /*nonAsciiOnly=*/true);
        case TextTool::AllReferences: return toNumericReferencesText(selected, /*nonAsciiOnly=*/false);
        case TextTool::ReferencesToChars: return referencesToCharsText(selected);
        case TextTool::RemoveTags: return removeTagsText(selected);
        case TextTool::JoinLines: return joinLinesText(selected);
        case TextTool::ExtraBlankLines: return removeExtraBlankLinesText(selected, lineBreak);
        case TextTool::AllBlankLines: return removeAllBlankLinesText(selected, lineBreak);
        case TextTool::DoubleLineBreaks: return removeDoubleLineBreaksText(selected, lineBreak);
        case TextTool::DuplicateLines: return removeDuplicateLinesText(selected, lineBreak);
        // The only tool here that takes endsLine. Whether the selection stops at the end of a line
        // is a fact about the document; the copied text alone can't show it.
        case TextTool::WhiteSpaceAtLineEnds: return trimLineEndsText(selected, endsLine);
        case TextTool::WhiteSpaceChars: return removeWhiteSpaceText(selected);
        }
        return {selected, 0, 0};
    };
    // Both arguments are functions: the second does the work, and the first builds the message
    // with the character count only if it is called. They capture by reference, so they must not
    // outlive this call.
    const SelectionToolResult result = guardAllocation(
        [&] { return joinText({u"TZOLQEForm::runTextTool(): can't allocate memory, characters: ",
                               decimalText(selected.size())}); },
        transform);
    // The texts are compared and the tool's count is not consulted. An equal result is not written
    // back, so it adds no undo step, and a read-only document gets the ordinary message, such as
    // "No tags removed.", and not the error.
    const bool changed = result.text != selected;
    if (changed && !replaceSelectedText(*view, result.text)) {
        showStatusMessage(kSelectionReadOnlyText, kStatusError | kStatusBeep);
        return;
    }
    showStatusMessage(textToolMessage(tool, result, changed).c_str(), kStatusResult);
}

// Where a tool has two forms of its sentence, changed picks between them, not a zero count.
// Lowercase with n = 1 gives "1 character changed to lowercase."; RemoveTags with n = 4 gives "4
// tags removed." A new TextTool value needs a case here as well as in runTextTool.
std::u16string TZOLQEForm::textToolMessage(TextTool tool, const SelectionToolResult& result, bool changed) {
    const std::size_t n = result.count;
    switch (tool) {
    case TextTool::Lowercase:
        return changed ? countedText(n, u" character", u" changed to lowercase.")
                       : u"No characters were changed to lowercase.";
    case TextTool::Uppercase:
        return changed ? countedText(n, u" character", u" changed to uppercase.")
                       : u"No characters were changed to uppercase.";
    case TextTool::InvertCase:
        return changed ? countedText(n, u" character", u" inverted.") : u"No characters were inverted.";
    case TextTool::Capitalize:
        return changed ? u"Each word of the selected text was capitalized." : u"No characters were changed.";
    case TextTool::Entities:
        return changed ? countedText(n, u" character", u" changed to entities.")
                       : u"No characters were changed to entities.";
    case TextTool::NonAsciiReferences:
    case TextTool::AllReferences:
        // These sentences are written out because noun, verb and article all change with the
        // number: "1 character was changed to a character reference." but "5 characters were
        // changed to character references." countedText only varies the noun.
        if (!changed) return u"No characters were changed to character references.";
        if (n == 1) return u"1 character was changed to a character reference.";
        return joinText({decimalText(n), u" characters were changed to character references."});
    case TextTool::ReferencesToChars:
        if (!changed) return u"No character references were changed to characters.";
        if (n == 1) return u"1 character reference was changed to a character.";
        return joinText({decimalText(n), u" character references were changed to characters."});
    case TextTool::RemoveTags:
        return changed ? countedText(n, u" tag", u" removed.") : u"No tags removed.";
    case TextTool::JoinLines:
        return changed ? countedText(n, u" line break", u" removed (changed to spaces).") : u"No line breaks removed.";
    case TextTool::ExtraBlankLines:
    case TextTool::AllBlankLines:
    case TextTool::DoubleLineBreaks:
        // The three tools share one wording, so a double line break that was reduced is reported
        // as a blank line removed.
        return changed ? countedText(n, u" blank line", u" removed.") : u"No blank lines removed.";
    case TextTool::DuplicateLines:
        return countedText(n, u" duplicate line", u" removed.");
    case TextTool::WhiteSpaceAtLineEnds:
        return changed ? u"Whitespace characters removed." : u"No lines changed.";
    case TextTool::WhiteSpaceChars:
        return u"Whitespace characters removed.";
    }
    return {};
}

// ---- case and characters ----------------------------------------------------------------------------------------

void TZOLQEForm::EditorPopupLowercaseClick(QObject* sender) { runTextTool(sender, TextTool::Lowercase); }

void TZOLQEForm::EditorPopupUppercaseClick(QObject* sender) { runTextTool(sender, TextTool::Uppercase); }

void TZOLQEForm::EditorPopupInvertCaseClick(QObject* sender) { runTextTool(sender, TextTool::InvertCase); }

void TZOLQEForm::EditorPopupCapitalizeClick(QObject* sender) { runTextTool(sender, TextTool::Capitalize); }

void TZOLQEForm::EditorPopupConvertToEntitiesClick(QObject* sender) { runTextTool(sender, TextTool::Entities); }

// One handler serves two menu items and tells them apart by pointer, so it depends on
// buildTextToolItems having stored the action in ui. The first test keeps a null sender from
// matching a ui member that is still null; a null or different sender selects AllReferences.
void TZOLQEForm::ConvertToReferencesClick(QObject* sender) {
    const bool nonAscii = sender && sender == ui->ConvertNonASCIIToReferences;
    runTextTool(sender, nonAscii ? TextTool::NonAsciiReferences : TextTool::AllReferences);
}

void TZOLQEForm::EditorPopupChangeReferencesToCharsClick(QObject* sender) {
    runTextTool(sender, TextTool::ReferencesToChars);
}

void TZOLQEForm::EditorPopupRemoveTagsClick(QObject* sender) { runTextTool(sender, TextTool::RemoveTags); }

// ---- lines and white space ----------------------------------------------------------------------------------------

void TZOLQEForm::EditorPopupRemoveLineBreaksClick(QObject* sender) { runTextTool(sender, TextTool::JoinLines); }

void TZOLQEForm::EditorPopupRemoveExtraBlankLinesClick(QObject* sender) {
    runTextTool(sender, TextTool::ExtraBlankLines);
}

void TZOLQEForm::EditorPopupRemoveAllBlankLinesClick(QObject* sender) { runTextTool(sender, TextTool::AllBlankLines); }

void TZOLQEForm::EditorPopupRemoveEveryOtherLineBreakClick(QObject* sender) {
    runTextTool(sender, TextTool::DoubleLineBreaks);
}

void TZOLQEForm::EditorPopupRemoveDuplicateLinesClick(QObject* sender) {
    runTextTool(sender, TextTool::DuplicateLines);
}

void TZOLQEForm::EditorPopupWhitespaceAtLineEndsClick(QObject* sender) {
    runTextTool(sender, TextTool::WhiteSpaceAtLineEnds);
}

void TZOLQEForm::EditorPopupWhitespaceCharsClick(QObject* sender) { runTextTool(sender, TextTool::WhiteSpaceChars); }

// The four sort handlers pass their choice as bits: without kSortCaseSensitive case is ignored,
// without kSortDescending the order is A to Z. They don't go through runTextTool, so they record
// the command before the view or the selection has been looked at, and report nothing themselves.
void TZOLQEForm::EditPopupSortLinesCaseAscendingClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    sortSelectedLines(ui->ActiveEditView, kSortCaseSensitive);
}

void TZOLQEForm::EditPopupSortLinesCaseDescendingClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    sortSelectedLines(ui->ActiveEditView, kSortCaseSensitive | kSortDescending);
}

void TZOLQEForm::EditPopupSortLinesNoCaseAscendingClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    sortSelectedLines(ui->ActiveEditView, 0);
}

void TZOLQEForm::EditPopupSortLinesNoCaseDescendingClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    sortSelectedLines(ui->ActiveEditView, kSortDescending);
}

// ---- enclosing lines ----------------------------------------------------------------------------------------------

void TZOLQEForm::EncloseSelectedLines(std::u16string_view tagName, std::uint32_t flags) {
    EditView* view = ui->ActiveEditView;
    if (!view) return;
    // Only the kEncloseAtLineEnd bit is taken from the caller. The XHTML bit is decided here from
    // the document, and only in line-end mode: there it matters for the form of the br tag, while
    // a pair of start and end tags is written the same way in both.
    flags &= kEncloseAtLineEnd;
    if ((flags & kEncloseAtLineEnd) && fileinfoclass::isXhtmlDocument(view->editDocument())) flags |= kEncloseXhtml;
    const std::u16string selected = plainSelectedText(*view);
    if (selected.empty()) return;
    const SelectionToolResult result = guardAllocation(
        [&] { return joinText({u"TZOLQEForm::EncloseSelectedLines(): can't allocate memory, characters: ",
                               decimalText(selected.size())}); },
        [&] { return encloseLinesText(selected, tagName, flags, lineBreakOf(selected, view->lineBreak())); });
    if (result.text != selected && !replaceSelectedText(*view, result.text)) {
        showStatusMessage(kSelectionReadOnlyText, kStatusError | kStatusBeep);
        return;
    }
    const StrStoreW lines = pluralString(u" line", static_cast<std::int64_t>(result.lines));
    const std::u16string text =
        joinText({decimalText(result.count), u" out of ", decimalText(result.lines), lines.view(),
                  (flags & kEncloseAtLineEnd) ? u" affected." : u" enclosed."});
    showStatusMessage(text.c_str(), kStatusResult);
}

void TZOLQEForm::EditorPopupEncloseInLIClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    EncloseSelectedLines(u"li", 0);
}

void TZOLQEForm::EditorPopupEncloseInPClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    EncloseSelectedLines(u"p", 0);
}

void TZOLQEForm::EditorPopupEncloseInCustomElementClick(QObject* sender) {
    recordRepeatLast(sender, kRepeatMenuItem);
    KXTDInfo info(this);
    info.kind = kInputEdit;
    // inputText works in both directions: it brings the previous name into the dialog and holds
    // the user's entry afterwards. info owns it, so the entry must be copied out before info goes
    // out of scope.
    info.inputText = std::make_unique<StrStoreW>(LastCustomElementName.c_str());
    const int answer = showTaskDialog(this, kCustomElementText, u"Zolvane: Specify Element Name",
                                      kMbButtonsOkCancel | kMbIconQuestion,
                                      u"What element do you want to enclose each line in?", &info);
    // Canceling leaves LastCustomElementName as it was, so the next prompt offers the earlier
    // name. The command itself has already been recorded for repeating.
    if (answer != kIdOk) {
        showStatusMessage(u"Canceled.", kStatusResult);
        return;
    }
    // The name goes in as entered: no trimming and no checks (an empty name gives "<>" and "</>").
    LastCustomElementName = info.inputText ? info.inputText->toU16String() : std::u16string();
    // The name is passed as a view of the member, so the member must not be changed while the
    // lines are being enclosed. It is stored before this call and is thus remembered even when the
    // selection is empty or read-only.
    EncloseSelectedLines(LastCustomElementName, 0);
}

// No sender is taken and nothing is recorded, so Repeat Last does not learn of this command from
// here. The flag makes EncloseSelectedLines work at the line ends and choose the form of the tag
// for the document.
void TZOLQEForm::EditorPopupEndInBRClick() { EncloseSelectedLines(u"br", kEncloseAtLineEnd); }

// ---- quick engine tools ---------------------------------------------------------------------------------------------

void TZOLQEForm::runQuickTool(std::int32_t toolKind) {
    // The five quick commands below differ only in the job kind they pass. ToolsConvertClick
    // doesn't come through here: it works on a file chosen by the user, passes kToolFileMode and
    // leaves the title and status bar alone.
    runToolOnDocument(this, toolKind, kToolReplaceText);
    // The title and the state item follow whatever the tool did (a new document object, or nothing at all).
    updateStatusBar(kStatusBarFromCurrentDocument, false, false);
    updateTitle(nullptr, nullptr);
}

void TZOLQEForm::ToolsLowercaseClick() { runQuickTool(ZOLENGINE_JOBKIND_LOWER_CASE); }

void TZOLQEForm::ToolsUppercaseClick() { runQuickTool(ZOLENGINE_JOBKIND_UPPER_CASE); }

void TZOLQEForm::ToolsStripClick() { runQuickTool(ZOLENGINE_JOBKIND_EXTRACT_TEXT); }

void TZOLQEForm::ToolsTemplateClick() { runQuickTool(ZOLENGINE_JOBKIND_TEMPLATE); }

void TZOLQEForm::ToolsQuoteClick() { runQuickTool(ZOLENGINE_JOBKIND_QUOTE); }

// Has a file picked and converts it. The path is not an argument of runToolOnDocument; it is left
// in runtimeState->toolInputFile, which must be filled before the tool is started. The guard
// stands first because prg is used right after it without a null test.
void TZOLQEForm::ToolsConvertClick() {
    if (!startupFinished() || programClosing()) return;
    interfaceclass* settings = prg->interfaceSettings;
    QFileDialog& dialog = *sharedOpenDialog();
    const QFileDialog::FileMode mode = dialog.fileMode();
    const QString suffix = dialog.defaultSuffix();
    const char16_t* extension = prg->editorConfig && !prg->editorConfig->DefaultFileExtension.isEmpty()
                                    ? prg->editorConfig->DefaultFileExtension.c_str()
                                    : u"html";
    dialog.setDefaultSuffix(toQString(extension));
    setFileDialogFilter(&dialog, settings ? settings->fileFilterText.c_str() : u"",
                        settings ? settings->OpenFileFilterIndex : 1);
    dialog.setWindowTitle(QStringLiteral("Select File to Convert"));
    if (prg->toolSettings) setFileDialogPath(&dialog, prg->toolSettings->LastToolFile.c_str(), 0);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const int answer = ModalReplyLayer::exec(dialog, ModalKind::FileDialog);
    const QStringList chosen = answer == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    // Filter numbers count from 1, while indexOf counts from 0 and gives -1 for no match. The
    // third filter gives 2 + 1 = 3; no match gives 0, which the test below ignores, so the stored
    // index stays.
    const int filterIndex = dialog.nameFilters().indexOf(dialog.selectedNameFilter()) + 1;
    // The open commands share the dialog: it goes back to how they left it, also after Cancel.
    dialog.setFileMode(mode);
    dialog.setDefaultSuffix(suffix);
    // On Cancel the list is empty, and neither the file nor the filter index is stored.
    // runtimeState is tested after the dialog has closed, because events are processed while a
    // modal dialog is open.
    if (chosen.isEmpty() || !prg->runtimeState) return;
    prg->runtimeState->toolInputFile.setString(fromQString(chosen.first()).c_str());
    if (settings && filterIndex > 0) settings->OpenFileFilterIndex = filterIndex;
    runToolOnDocument(this, ZOLENGINE_JOBKIND_CONVERT, kToolFileMode);
}

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildTextToolItems() {
    using Handler = void (TZOLQEForm::*)(QObject*);
    // Each item passes itself, so Repeat Last knows it and the reference items can be told apart.
    const auto item = [this](QWidget* owner, QAction* TZOLQEFormUi::*member, const char* caption,
                             const char16_t* hint, Handler handler, const QKeySequence& key = {}) {
        // Creates an action, connects it and stores it in the ui member given by pointer. The
        // window is the parent, so the action stays alive even when it is taken out of a menu. A
        // null owner leaves it in no menu; put below uses that to choose the place itself.
        auto* action = new QAction(QString::fromUtf8(caption), this);
        if (hint) action->setStatusTip(toQString(hint));
        if (!key.isEmpty()) action->setShortcut(key);
        if (owner) owner->addAction(action);
        connect(action, &QAction::triggered, this, [this, action, handler] {
            // A trigger that arrives while the window is being torn down is dropped. action and
            // handler are captured by value because the parameters of item are gone by the time
            // the user clicks.
            if (!Destroying) (this->*handler)(action);
        });
        (*ui).*member = action;
        return action;
    };
    const auto submenu = [this](QMenu* TZOLQEFormUi::*member, const char* caption, const char16_t* hint) {
        auto* menu = new QMenu(QString::fromUtf8(caption), this);
        if (hint) menu->menuAction()->setStatusTip(toQString(hint));
        (*ui).*member = menu;
        return menu;
    };
    using U = TZOLQEFormUi;
    using F = TZOLQEForm;

    // The four submenus are filled whether or not the Selection submenu exists, so their ui
    // members are set in either case; placing them comes later.
    QMenu* changeCase =
        submenu(&U::EditorPopupChangeCase, "Ch&ange Case", u"Change the case of the selected characters.");
    item(changeCase, &U::EditorPopupLowercase, "Change to &Lowercase",
         u"Convert selected uppercase characters to lowercase.", &F::EditorPopupLowercaseClick);
    item(changeCase, &U::EditorPopupUppercase, "Change to &Uppercase",
         u"Convert selected lowercase characters to uppercase.", &F::EditorPopupUppercaseClick);
    item(changeCase, &U::EditorPopupInvertCase, "&Invert Case",
         u"Invert the case of the selected uppercase and lowercase characters.", &F::EditorPopupInvertCaseClick);
    item(changeCase, &U::EditorPopupCapitalize, "Capitalize Words",
         u"Capitalize first letter and lower other letters of each selected word.", &F::EditorPopupCapitalizeClick);

    QMenu* enclose = submenu(&U::EditorPopupEncloseLines, "&Enclose Lines",
                             u"Enclose the selected lines in an element's start and end tags.");
    item(enclose, &U::EditorPopupEncloseInLI, "in <&li> ... </li>", u"Enclose each selected line in <li>...</li>.",
         &F::EditorPopupEncloseInLIClick);
    item(enclose, &U::EditorPopupEncloseInP, "in <&p> ... </p>", u"Enclose each selected line in <p>...</p>.",
         &F::EditorPopupEncloseInPClick);
    item(enclose, &U::EditorPopupEncloseInCustomElement, "in a &Custom Element...",
         u"Enclose each selected line in a custom element's start and end tags.",
         &F::EditorPopupEncloseInCustomElementClick);

    QMenu* remove = submenu(&U::EditorPopupRemove, "&Remove", u"Remove items from the selection.");
    item(remove, &U::EditorPopupRemoveAllBlankLines, "&All Blank Lines",
         u"Remove all blank lines from the selected text.", &F::EditorPopupRemoveAllBlankLinesClick);
    item(remove, &U::EditorPopupRemoveEveryOtherLineBreak, "&Double Line Breaks",
         u"Remove double line breaks (change to single line breaks).", &F::EditorPopupRemoveEveryOtherLineBreakClick);
    item(remove, &U::EditorPopupRemoveDuplicateLines, "D&uplicate Nonempty Lines",
         u"Removes all duplicate lines (case sensitive). Empty lines are all preserved.",
         &F::EditorPopupRemoveDuplicateLinesClick);
    item(remove, &U::EditorPopupRemoveExtraBlankLines, "E&xtra Blank Lines",
         u"Combine multiple adjacent blank lines into a single blank line.", &F::EditorPopupRemoveExtraBlankLinesClick);
    item(remove, &U::EditorPopupRemoveLineBreaks, "&Line Breaks (Join Lines)",
         u"Join lines by removing line breaks and replacing them with spaces.", &F::EditorPopupRemoveLineBreaksClick);
    item(remove, &U::EditorPopupRemoveTags, "&Tags", u"Remove tags from the selected text.",
         &F::EditorPopupRemoveTagsClick);
    item(remove, &U::EditorPopupWhitespaceAtLineEnds, "&Whitespace at Line Ends",
         u"Remove whitespace (tabs and spaces) from the end of each selected line.",
         &F::EditorPopupWhitespaceAtLineEndsClick);
    item(remove, &U::EditorPopupWhitespaceChars, "W&hitespace Characters",
         u"Remove all whitespace characters in the selected text.", &F::EditorPopupWhitespaceCharsClick);

    QMenu* sort = submenu(&U::EditorPopupSortLines, "Sort Lines", u"Sort the selected lines.");
    item(sort, &U::EditPopupSortLinesCaseAscending, "Case-Sensitive (A-Z)", nullptr,
         &F::EditPopupSortLinesCaseAscendingClick);
    item(sort, &U::EditPopupSortLinesCaseDescending, "Case-Sensitive (Z-A)", nullptr,
         &F::EditPopupSortLinesCaseDescendingClick);
    item(sort, &U::EditPopupSortLinesNoCaseAscending, "Case-Insensitive (A-Z)", nullptr,
         &F::EditPopupSortLinesNoCaseAscendingClick);
    item(sort, &U::EditPopupSortLinesNoCaseDescending, "Case-Insensitive (Z-A)", nullptr,
         &F::EditPopupSortLinesNoCaseDescendingClick);

    // The Selection submenu: the tools before its Help item.
    if (QMenu* selection = ui->EditorPopupSelection) {
        // Each insert goes before Help, so the entries appear in the order of these calls and Help
        // stays last. With a null Help, Qt appends, and the order is the same.
        QAction* help = ui->EditorPopupHelp;
        selection->insertMenu(help, changeCase);
        const auto put = [&](QAction* TZOLQEFormUi::*member, const char* caption, const char16_t* hint,
                             Handler handler) {
            QAction* action = item(nullptr, member, caption, hint, handler);
            selection->insertAction(help, action);
        };
        put(&U::EditorPopupConvertToEntities, "&Change <>&& to Entities",
            u"Change <, >, and & characters to entities. Good for displaying HTML or XHTML.",
            &F::EditorPopupConvertToEntitiesClick);
        // Both reference items share ConvertToReferencesClick, which compares its sender with the
        // ui member set here. If that member were not set, this item would convert all characters
        // and not just the non-ASCII ones.
        put(&U::ConvertNonASCIIToReferences, "Change All Non-ASCII to References",
            u"Change all selected non-ASCII characters to character references.", &F::ConvertToReferencesClick);
        put(&U::ConvertToReferences, "Change All to References",
            u"Change all selected characters to character references.", &F::ConvertToReferencesClick);
        put(&U::EditorPopupChangeReferencesToChars, "Change References to Chars",
            u"Convert character references to the characters they represent.",
            &F::EditorPopupChangeReferencesToCharsClick);
        selection->insertSeparator(help);
        selection->insertMenu(help, enclose);
        // Built by hand because its handler takes no sender and so doesn't fit the Handler type.
        // Unlike the submenus above it exists only when the Selection submenu does, so code using
        // ui->EditorPopupEndInBR must allow for that.
        QAction* endInBr = new QAction(QStringLiteral("End Lines in <&br>"), this);
        endInBr->setStatusTip(QStringLiteral("End each selected line in <br> or <br />."));
        connect(endInBr, &QAction::triggered, this, [this] {
            if (!Destroying) EditorPopupEndInBRClick();
        });
        ui->EditorPopupEndInBR = endInBr;
        selection->insertAction(help, endInBr);
        selection->insertMenu(help, remove);
        selection->insertMenu(help, sort);
        selection->insertSeparator(help);
    }

    // The Tools menu's quick engine tools.
    QMenu* tools = ui->ToolsMenu;
    if (tools) tools->addSeparator();
    // These handlers take no sender, and the action is made by addCommandItem with its shortcut.
    // The inner lambda copies handler, since it runs long after this function has returned, when
    // captures by reference would dangle.
    const auto tool = [&](QAction* TZOLQEFormUi::*member, const char* caption, const char16_t* hint,
                          void (TZOLQEForm::*handler)(), const QKeySequence& key) {
        QAction* action = addCommandItem(tools, caption, key, [this, handler] { (this->*handler)(); });
        action->setStatusTip(toQString(hint));
        (*ui).*member = action;
    };
    // The shortcut is written into the tip by hand, here and in the entries below, so a changed
    // key needs a changed text.
    tool(&U::ToolsLowercase, "Quick &Lowercase Tags",
         u"Change tag names, attributes, and attribute values to lowercase. May not work properly with documents "
         u"containing scripts! (Ctrl+F6)",
         &F::ToolsLowercaseClick, QKeySequence(Qt::CTRL | Qt::Key_F6));
    // An empty key sequence is passed: this is the one quick tool without a shortcut, and its tip
    // names none.
    tool(&U::ToolsUppercase, "Quick &Uppercase Tags",
         u"Change tag names, attributes, and attribute values to uppercase. May not work properly with documents "
         u"containing scripts!",
         &F::ToolsUppercaseClick, {});
    tool(&U::ToolsStrip, "Quick &Remove Tags/Extract Text",
         u"Removes tags and their attributes from the current document. (Ctrl+F8)", &F::ToolsStripClick,
         QKeySequence(Qt::CTRL | Qt::Key_F8));
    tool(&U::ToolsQuote, "Quick &Quote Attribute Values",
         u"Encloses attribute values in quotation marks. May not work properly with documents containing scripts! "
         u"(Ctrl+F10)",
         &F::ToolsQuoteClick, QKeySequence(Qt::CTRL | Qt::Key_F10));
    tool(&U::ToolsTemplate, "&Template", u"Process the current document with the template tool. (Ctrl+F7)",
         &F::ToolsTemplateClick, QKeySequence(Qt::CTRL | Qt::Key_F7));
    tool(&U::ToolsConvert, "&Convert Text File Format...",
         u"Change the text file format of a text file to DOS, Mac, or Unix, depending on the options. (Ctrl+F9)",
         &F::ToolsConvertClick, QKeySequence(Qt::CTRL | Qt::Key_F9));
}
