// tzolqeform_navigation.cpp - TZOLQEForm: Go To Line, the ten numbered bookmarks, the fold commands and the
// View menu's fold bar, bookmark bar and wrap symbol toggles. All act on ActiveEditView and its document.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "document/fileinfoclass.h"
#include "editor/editorfunctions.h"
#include "editor/tgotolineform.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/colorref.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <string>

namespace {

std::u16string decimal(std::int32_t value) { return fromQString(QString::number(value)); }

}  // namespace

// ---- go to line ---------------------------------------------------------------------------------------------------

void TZOLQEForm::EditGoToLineClick() {
    EditView* view = ui->ActiveEditView;
    if (Destroying || !startupFinished() || !view || !view->editDocument()) return;
    EditDocument& document = *view->editDocument();
    const std::int32_t lines = document.lineCount();
    if (lines <= 0) {
        showMessageDialog(this, u"This document is empty. Can't go to a line.", u"Zolvane: Document Empty",
                          kMessageInformation, u"This document is empty.", nullptr);
        return;
    }
    TGoToLineForm form(this);
    form.GoToLineLabel->setText(QStringLiteral("Go to &line (1-%1):").arg(lines));
    form.adjustSize();
    keepFormOnScreen(&form);
    if (ModalReplyLayer::exec(form, ModalKind::Form) != QDialog::Accepted) return;
    goToLineBoxes(fromQString(form.GoToLineEdit->text()), fromQString(form.GoToCharEdit->text()));
}

void TZOLQEForm::goToLineBoxes(std::u16string_view lineText, std::u16string_view charText) {
    EditView* view = ui->ActiveEditView;
    if (!view || !view->editDocument()) return;
    EditDocument& document = *view->editDocument();
    GoToLineDocument facts;
    facts.lineCount = document.lineCount();
    facts.caretLine = document.lineFromOffset(view->caretOffset());
    facts.lineStart = [&](std::int32_t line) { return document.lineStart(line); };
    facts.lineLength = [&](std::int32_t line) { return document.lineLength(line); };
    const GoToLineTarget target = readGoToLineBoxes(lineText, charText, facts);
    if (target.offset) {
        goToOffset(view, *target.offset, kGoFlash);
        view->scrollCaretIntoView();
        safeSetFocus(view);
    }
    if (target.error == GoToLineTarget::InvalidLine) {
        const std::u16string text = u"Valid line numbers are 1 to " + decimal(facts.lineCount) + u".";
        showMessageDialog(this, text.c_str(), u"Zolvane: Invalid Line Number", kMessageError,
                          u"The line number entered is invalid.", nullptr);
    } else if (target.error == GoToLineTarget::InvalidPosition) {
        showMessageDialog(this, u"You've entered an invalid character position.",
                          u"Zolvane: Invalid Character Position", kMessageError, u"The character position is invalid.",
                          nullptr);
    }
}

// ---- bookmarks ----------------------------------------------------------------------------------------------------

void TZOLQEForm::setBookmark(int digit) {
    EditView* view = ui->ActiveEditView;
    if (Destroying || !view || !view->editDocument()) return;
    EditDocument& document = *view->editDocument();
    NamedBookmarks& marks = document.bookmarks();
    if (marks.remove(digit)) showStatusMessage(u"Deleted old bookmark.", 0);
    const std::int32_t caret = view->caretOffset();
    const std::int32_t line = document.lineFromOffset(caret);
    marks.set(digit, line, caret - document.lineStart(line));
}

void TZOLQEForm::goToBookmark(int digit) {
    EditView* view = ui->ActiveEditView;
    if (Destroying || !view || !view->editDocument()) return;
    const NamedBookmarks& marks = view->editDocument()->bookmarks();
    const std::int32_t line = marks.line(digit);
    if (line == NamedBookmarks::kNoLine) return;
    // The remembered column is cut to the line as it is now.
    goToLine(view, line, marks.column(digit), 0);
}

void TZOLQEForm::EditToggleBookmarkPopup() { updateBookmarkItems(ui->EditToggleBookmark, /*toggle=*/true); }

void TZOLQEForm::EditGotoBookmarkPopup() { updateBookmarkItems(ui->EditGotoBookmark, /*toggle=*/false); }

void TZOLQEForm::updateBookmarkItems(QMenu* submenu, bool toggle) {
    if (Destroying || !submenu) return;
    const EditDocument* document = ui->ActiveEditView ? ui->ActiveEditView->editDocument() : nullptr;
    for (QAction* item : submenu->actions()) {
        const int digit = item->data().toInt();
        const bool marked = document && document->bookmarks().contains(digit);
        if (toggle) {
            item->setCheckable(true);
            item->setChecked(marked);
        } else {
            enable(item, marked);
        }
    }
}

// ---- folding ------------------------------------------------------------------------------------------------------

void TZOLQEForm::EditFoldFoldAllTopFoldsClick() { foldActiveView(FoldScope::Document, true, true); }

void TZOLQEForm::EditFoldUnfoldAllTopFoldsClick() { foldActiveView(FoldScope::Document, false, true); }

void TZOLQEForm::EditFoldFoldAllClick() { foldActiveView(FoldScope::Document, true, false); }

void TZOLQEForm::EditFoldUnfoldAllClick() { foldActiveView(FoldScope::Document, false, false); }

void TZOLQEForm::EditFoldFoldCurrentTopClick() {
    EditView* view = ui->ActiveEditView;
    if (Destroying || !view || !view->editDocument()) return;
    const std::int32_t caretLine = view->editDocument()->lineFromOffset(view->caretOffset());
    const std::int32_t parent = view->foldParent(caretLine);
    if (parent < 0) {
        beep();
        return;
    }
    view->foldHeaderLine(parent);
}

void TZOLQEForm::EditFoldFoldTopsHereClick(QAction* sender) {
    const bool fold = sender == ui->EditFoldFoldAllHere || sender == ui->EditFoldFoldTopsHere;
    const bool topOnly = sender == ui->EditFoldFoldTopsHere || sender == ui->EditFoldUnfoldTopsHere;
    foldActiveView(FoldScope::Here, fold, topOnly);
}

void TZOLQEForm::foldActiveView(FoldScope scope, bool fold, bool topOnly) {
    EditView* view = ui->ActiveEditView;
    if (Destroying || !view || !view->editDocument()) return;
    std::int32_t parent = -1;
    if (scope == FoldScope::Here)
        parent = view->foldParent(view->editDocument()->lineFromOffset(view->caretOffset()));
    view->foldAllIn(parent, fold, topOnly);
}

// ---- the view toggles ---------------------------------------------------------------------------------------------

void TZOLQEForm::ViewFoldBarClick() { toggleViewBit(&interfaceclass::Flags4, interfaceclass::kFlags4FoldBar); }

void TZOLQEForm::ViewBookmarkGutterClick() {
    toggleViewBit(&interfaceclass::Flags4, interfaceclass::kFlags4BookmarkBar);
}

void TZOLQEForm::ViewWrapBookmarkClick() { toggleViewBit(&interfaceclass::Flags3, interfaceclass::kFlags3WrapSymbol); }

void TZOLQEForm::toggleViewBit(std::uint32_t interfaceclass::*word, std::uint32_t bit) {
    if (Destroying || !prg || !prg->interfaceSettings) return;
    prg->interfaceSettings->*word ^= bit;
    applySettings(kApplyEditViewsOnly);
    updateViewToggleChecks();
}

void TZOLQEForm::updateViewToggleChecks() {
    const interfaceclass* settings = prg ? prg->interfaceSettings : nullptr;
    if (!settings) return;
    if (ui->ViewFoldBar) ui->ViewFoldBar->setChecked(settings->Flags4 & interfaceclass::kFlags4FoldBar);
    if (ui->ViewBookmarkGutter)
        ui->ViewBookmarkGutter->setChecked(settings->Flags4 & interfaceclass::kFlags4BookmarkBar);
    if (ui->ViewWrapBookmark) ui->ViewWrapBookmark->setChecked(settings->Flags3 & interfaceclass::kFlags3WrapSymbol);
}

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildNavigationItems(QMenu& editMenu) {
    auto item = [this](QWidget* owner, const char* caption, void (TZOLQEForm::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        if (owner) owner->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!Destroying) (this->*handler)();
        });
        return action;
    };
    // Go to Line comes before the bookmark submenus.
    QAction* bookmarks = ui->EditToggleBookmark ? ui->EditToggleBookmark->menuAction() : nullptr;
    ui->EditGoToLine = item(nullptr, "Go to Line/Char...", &TZOLQEForm::EditGoToLineClick);
    ui->EditGoToLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    editMenu.insertAction(bookmarks, ui->EditGoToLine);
    for (QAction* set : ui->EditToggleBookmark->actions())
        connect(set, &QAction::triggered, this, [this, set] {
            if (!Destroying) setBookmark(set->data().toInt());
        });
    for (QAction* go : ui->EditGotoBookmark->actions())
        connect(go, &QAction::triggered, this, [this, go] {
            if (!Destroying) goToBookmark(go->data().toInt());
        });
    connect(ui->EditToggleBookmark, &QMenu::aboutToShow, this, [this] { EditToggleBookmarkPopup(); });
    connect(ui->EditGotoBookmark, &QMenu::aboutToShow, this, [this] { EditGotoBookmarkPopup(); });
    // Disabled for the look of the open submenu only: once it closes, Ctrl+digit goes to the mark set since (and
    // without one does nothing) instead of leaving the key to the editor.
    connect(ui->EditGotoBookmark, &QMenu::aboutToHide, this, [this] {
        for (QAction* go : ui->EditGotoBookmark->actions()) go->setEnabled(true);
    });

    ui->FoldSubmenu = editMenu.addMenu(QStringLiteral("Fol&d"));
    ui->EditFoldFoldAllTopFolds =
        item(ui->FoldSubmenu, "Fold All Top Folds", &TZOLQEForm::EditFoldFoldAllTopFoldsClick);
    ui->EditFoldFoldAll = item(ui->FoldSubmenu, "Fold All", &TZOLQEForm::EditFoldFoldAllClick);
    ui->EditFoldFoldCurrentTop = item(ui->FoldSubmenu, "Fold Current Top", &TZOLQEForm::EditFoldFoldCurrentTopClick);
    ui->FoldSubmenu->addSeparator();
    ui->EditFoldUnfoldAllTopFolds =
        item(ui->FoldSubmenu, "Unfold All Top Folds", &TZOLQEForm::EditFoldUnfoldAllTopFoldsClick);
    ui->EditFoldUnfoldAll = item(ui->FoldSubmenu, "Unfold All", &TZOLQEForm::EditFoldUnfoldAllClick);
    ui->FoldSubmenu->addSeparator();
    for (auto [member, caption] : {std::pair{&TZOLQEFormUi::EditFoldFoldAllHere, "Fold All Here"},
                                   std::pair{&TZOLQEFormUi::EditFoldFoldTopsHere, "Fold Tops Here"},
                                   std::pair{&TZOLQEFormUi::EditFoldUnfoldAllHere, "Unfold All Here"},
                                   std::pair{&TZOLQEFormUi::EditFoldUnfoldTopsHere, "Unfold Tops Here"}}) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        ui->FoldSubmenu->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] {
            if (!Destroying) EditFoldFoldTopsHereClick(action);
        });
        (*ui).*member = action;
    }

    ui->EditUndoLastMajorChange =
        item(&editMenu, "Undo Last Major Change/Last Tool", &TZOLQEForm::EditUndoLastMajorChangeClick);
    ui->EditUndoLastMajorChange->setStatusTip(
        QStringLiteral("Undo the last major change; usually a change by a tool."));
    ui->EditRedoLastMajorChange =
        item(&editMenu, "Redo Last Major Change/Last Tool", &TZOLQEForm::EditRedoLastMajorChangeClick);
    ui->EditRedoLastMajorChange->setStatusTip(
        QStringLiteral("Redo the last major change; usually a change by a tool."));

    // The editor popup links to the same submenus; its Go to Line shows the key the Edit menu's item holds.
    QMenu* popup = ui->EditorPopupMenu;
    ui->TBXItem5 = item(popup, "Go to Line/Char...\tCtrl+G", &TZOLQEForm::EditGoToLineClick);
    auto link = [&](const char* caption, QMenu* submenu) {
        // An item of its own that opens the submenu: its caption and state are the popup's alone.
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setMenu(submenu);
        popup->addAction(action);
        return action;
    };
    ui->EditorPopupToggleBookmarkLink = link("&Toggle Bookmark", ui->EditToggleBookmark);
    ui->EditorPopupGotoBookmarkLink = link("Goto &Bookmark", ui->EditGotoBookmark);
    ui->EditorPopupFoldLink = link("Fol&d", ui->FoldSubmenu);

    // The View menu's bar toggles.
    auto toggle = [&](const char* caption, void (TZOLQEForm::*handler)()) {
        QAction* action = item(ui->ViewMenu, caption, handler);
        action->setCheckable(true);
        return action;
    };
    ui->ViewFoldBar = toggle("Code &Folding", &TZOLQEForm::ViewFoldBarClick);
    ui->ViewBookmarkGutter = toggle("&Bookmark", &TZOLQEForm::ViewBookmarkGutterClick);
    ui->ViewWrapBookmark = toggle("Wrap S&ymbol", &TZOLQEForm::ViewWrapBookmarkClick);
    updateViewToggleChecks();
}
