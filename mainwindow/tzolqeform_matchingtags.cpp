// tzolqeform_matchingtags.cpp - TZOLQEForm: Find Matching Tag, Insert Auto End Tag and the document views'
// command hooks (the typed "</" and ">" completions, Tab and Shift+Tab over selections, typedChars).
//
// The tag walks are the scanner's (editor/kxfindtagclass.h), which reads the document in windows by UTF-16
// offsets; this file turns their results into status messages, caret moves and insertions.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/kxfindtagclass.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/widgethelpers.h"
#include "program/enginebinding.h"
#include "program/etcclass.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <string>

namespace {

constexpr std::uint32_t kStatusErrorBeep = MainWindowServices::kStatusError | MainWindowServices::kStatusBeep;

bool interfaceFlag(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    return prg && prg->interfaceSettings && (prg->interfaceSettings->*word & bit);
}

/// The engine's answer whether element may have an end tag; an engine that cannot answer says yes.
bool elementMayEnd(std::u16string_view element) {
    const auto ask = engineEntryPoints().ZOLGetInteger4EZW;
    if (!ask) return true;
    const std::u16string name(element);
    return ask(heldConfigurationHandle(), ZOLENGINE_TABLE_END_TAG_ALLOWED, name.c_str()) != 0;
}

}  // namespace

void TZOLQEForm::buildMatchingTagItems() {
    if (ui->SearchMenu) {
        ui->SearchMenu->addSeparator();
        ui->SearchFindMatchingTag = addCommandItem(ui->SearchMenu, "Find &Matching Tag",
                                                   QKeySequence(Qt::CTRL | Qt::Key_M),
                                                   [this] { SearchFindMatchingTagClick(); });
        ui->SearchFindMatchingTag->setStatusTip(
            QStringLiteral("Try to find the matching start or end tag and move the cursor to it."));
    }
    if (ui->TagsMenu) {
        ui->TagsInsertAutoEndTag = addCommandItem(ui->TagsMenu, "Insert Aut&o End Tag",
                                                  QKeySequence(Qt::CTRL | Qt::Key_Period),
                                                  [this] { TagsInsertAutoEndTagClick(); });
    }
    // Hidden: in no menu, so its key works without showing anywhere. Its key belongs to the document views alone
    // (the constructor gives it to them): in a line edit of the window Shift+Enter stays that box's own key.
    ui->EditHiddenShiftPlusEnter =
        addCommandItem(nullptr, "Hidden Shift+Enter", QKeySequence(Qt::SHIFT | Qt::Key_Return),
                       [this] { EditHiddenShiftPlusEnterClick(); });
    ui->EditHiddenShiftPlusEnter->setShortcutContext(Qt::WidgetShortcut);
}

// ---- Find Matching Tag ------------------------------------------------------------------------------------------

void TZOLQEForm::SearchFindMatchingTagClick() {
    if (Destroying || programClosing()) return;
    auto* view = qobject_cast<EditView*>(focusWidget());
    if (!view || !view->editDocument()) return;
    const EditDocumentTagScanText text(*view->editDocument());
    const MatchingTagSearch search = findMatchingTag(text, view->caretOffset());
    showStatusMessage(search.message.c_str(), search.found ? kStatusResult : kStatusErrorBeep);
    if (!search.found) return;
    goToOffset(view, search.offset, kGoFlash);
    view->scrollCaretIntoView();
}

// ---- automatic end tags -----------------------------------------------------------------------------------------

void TZOLQEForm::TagsInsertAutoEndTagClick() { AutoInsertEndTag(ui->TagsInsertAutoEndTag, 0); }

void TZOLQEForm::AutoInsertEndTag(QObject* sender, std::uint32_t mode) {
    if (Destroying || programClosing()) return;
    if (!qobject_cast<EditView*>(focusWidget())) return;
    // The view every editing command acts on: the one InsertTagItem writes to.
    EditView* view = ui->ActiveEditView;
    if (!view || !view->editDocument()) return;
    const EditDocumentTagScanText text(*view->editDocument());
    const EndTagSearch search =
        findEndTagToInsert(text, view->caretOffset(), (mode & kAutoEndTagTyped) != 0, elementMayEnd);
    if (search.status == EndTagSearch::kCaretInTag) {
        showStatusMessage(u"The caret cannot be in a tag when auto-inserting end tags.", kStatusErrorBeep);
        return;
    }
    if (search.status != EndTagSearch::kFound) {
        showStatusMessage(u"Unable to auto-insert end tag. Can a valid end tag be here?", kStatusErrorBeep);
        return;
    }
    std::u16string tag = search.afterEndTagStart ? std::u16string() : std::u16string(u"</");
    tag += search.name;
    tag += u'>';
    InsertTagItem(sender, tag, {}, 0);
}

// ---- the command hooks ------------------------------------------------------------------------------------------

void TZOLQEForm::LMDEdit1BeforeCommand(EditView& view, EditCommand& command) {
    if (Destroying || !view.hasSelection()) return;
    const bool smart = interfaceFlag(&interfaceclass::Flags4, interfaceclass::kFlags4SmartIndent);
    switch (command) {
    case EditCommand::Tab:
    case EditCommand::TabOrIndent:
    case EditCommand::Indent:
    case EditCommand::IndentToPrevious:
        command = smart ? EditCommand::IndentToPrevious : EditCommand::Indent;
        if (isShiftDown()) command = smart ? EditCommand::UnindentToPrevious : EditCommand::Unindent;
        return;
    case EditCommand::Unindent:
    case EditCommand::UnindentToPrevious:
        command = smart ? EditCommand::UnindentToPrevious : EditCommand::Unindent;
        return;
    default: return;
    }
}

void TZOLQEForm::LMDEdit1AfterCommand(EditView& view, EditCommand command, std::u16string_view argument) {
    if (Destroying) return;
    if (command == EditCommand::BackspaceOrUnindent) {
        typedChars.removeLastChars(1);
        return;
    }
    if (command != EditCommand::TypedChar || argument.empty()) {
        typedChars.removeLastChars(static_cast<int>(typedChars.length));
        return;
    }
    const char16_t typed = argument.back();
    // Read before the completions run: the text they type is a command of its own and empties the list.
    const bool afterLessThan = !typedChars.isEmpty() && typedChars.view().back() == u'<';
    // A key typed into a read-only text changed nothing: nothing is completed (and no read-only box comes up).
    const bool writable = !view.isReadOnly() && view.editDocument() && !view.editDocument()->isReadOnly();
    if (writable && typed == u'/' && afterLessThan &&
        interfaceFlag(&interfaceclass::Flags4, interfaceclass::kFlags4AutoCompleteEndTags) &&
        qobject_cast<EditView*>(focusWidget())) {
        AutoInsertEndTag(&view, kAutoEndTagTyped);
    } else if (writable && typed == u'>' &&
               interfaceFlag(&interfaceclass::Flags3, interfaceclass::kFlags3AutoTypeEndTags)) {
        autoTypeEndTag(view);
    }
    typedChars.append(argument.data(), static_cast<int>(argument.size()));
}

void TZOLQEForm::autoTypeEndTag(EditView& view) {
    EditDocument* document = view.editDocument();
    if (!document || document->isReadOnly() || view.isReadOnly()) return;
    const std::int32_t caret = view.caretOffset();
    const std::int32_t lineStart = document->lineStart(document->lineFromOffset(caret));
    // The caret stands after the ">" just typed; the line up to the character before it is what counts.
    if (caret - 1 < lineStart) return;
    const std::u16string before = document->textRange(lineStart, caret - 1 - lineStart);
    const std::u16string name = endTagToAutoType(before);
    const volatileclass* state = prg ? prg->runtimeState : nullptr;
    if (name.empty() || !state || !state->endTagNames ||
        !findEndTagCompletionElement(*state->endTagNames, name.c_str()))
        return;
    view.typeText(u"</" + name + u">");
    view.setCaretOffset(caret, /*cancelSelection=*/true);
}

void TZOLQEForm::EditHiddenShiftPlusEnterClick() {
    // Only where the focus is in the document view: a new line is nothing any other control asked for.
    if (!Destroying && ui->ActiveEditView && focusWidget() == ui->ActiveEditView) ui->ActiveEditView->newLine();
}
