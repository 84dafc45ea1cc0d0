// tzolqeform_editing.cpp - TZOLQEForm: the Edit menu's plain editing commands (clipboard with retries, select
// all, indent, line and word deletions, duplicate line), the opening handlers of the Edit menu and of the two
// editor popups, and the items they show.
//
// The clipboard goes through platform/ui/clipboard.h: a clipboard another program holds is tried 11 times,
// 100 ms apart (the waits come from the layer, so tests do not sleep), then reported.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"
#include "mainwindow/commandenabling.h"

#include "document/fileinfoclass.h"
#include "editor/tkxtipform.h"
#include "engine/include/zolengine_ids.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/qtstrings.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>

#include <initializer_list>

namespace {

// Editing commands are carried out here on one of two targets. The clipboard commands and Select
// All act on the window's focus widget, either an EditView or a single-line edit, while the
// indent, line and word commands act on ActiveEditView wherever the focus is. buildEditItems
// creates the actions for the Edit menu, the toolbar and the two popups, and ties the menus'
// opening signals to handlers that enable or disable items just before they are shown. The generic
// popup first moves the focus to its own view, so that the same focus-based commands can serve it.
constexpr int kClipboardAttempts = 11;
constexpr int kClipboardRetryMs = 100;

constexpr const char16_t* kClipboardFailedText =
    u"Failed. The clipboard may be locked or temporarily unavailable. Please try again later.";
constexpr const char16_t* kClipboardFailedInstruction = u"There's a problem with the clipboard.";
// The tip keeps its advice without naming any product or sending the user to an outside address.
constexpr const char16_t* kPasteNoTextTip =
    u"You've tried to paste from the clipboard but the clipboard contains no text.\n\nIf you're having clipboard "
    u"problems then it may be due to the security software you are using. Some security programs have been known "
    u"to break copy & paste in some applications.";
constexpr const char16_t* kSelectionHelpTopic = u"selected_text_processing.htm";

/// The line edit a clipboard command acts on: a combo box's own, or the focused single-line edit.
QLineEdit* lineEditOf(QWidget* control) {
    // A combo box that is not editable has no line edit, and the cast gives null for other kinds
    // of widget, so callers have to test the result.
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

QString shortcutText(const char* caption, const char* keys) {
    // Qt's menus draw what follows the tab in the shortcut column; the text registers no key.
    return QString::fromLatin1(caption) + QLatin1Char('\t') + QString::fromLatin1(keys);
}

}  // namespace

// ---- clipboard -------------------------------------------------------------------------------------------------

bool TZOLQEForm::runClipboardCommand(const std::function<bool()>& attempt) {
    // The attempt returns false to ask for another try. A false result here means that the user
    // has already been told, so callers just stop.
    if (clipboard::withRetries(kClipboardAttempts, kClipboardRetryMs, attempt)) return true;
    showMessageDialog(this, kClipboardFailedText, u"Error", kMessageError, kClipboardFailedInstruction, nullptr);
    return false;
}

void TZOLQEForm::EditCutClick() { cutOrCopy(/*cut=*/true); }

void TZOLQEForm::EditCopyClick() { cutOrCopy(/*cut=*/false); }

void TZOLQEForm::cutOrCopy(bool cut) {
    if (Destroying || !startupFinished()) return;
    QWidget* control = focusWidget();
    if (auto* view = qobject_cast<EditView*>(control)) {
        // Without a selection the command ends before the clipboard is touched, which keeps what
        // it held.
        if (!view->hasSelectedText()) return;
        // The text is taken once, before the first attempt, so that retries write the same text.
        const std::u16string text = view->selectedText16();
        if (!runClipboardCommand([&] { return clipboard::writeText(text); })) return;
        EditDocument* document = view->editDocument();
        // The deletion comes after the successful write: if the clipboard fails, the text stays in
        // the document. In a read-only document a cut therefore ends as a copy.
        if (cut && document && !document->isReadOnly()) view->replaceSelection(u"");
        return;
    }
    if (QLineEdit* edit = lineEditOf(control)) {
        if (!edit->hasSelectedText()) return;
        const std::u16string text = fromQString(edit->selectedText());
        if (!runClipboardCommand([&] { return clipboard::writeText(text); })) return;
        // As in the editor view, the selection is removed only once it is on the clipboard; del
        // removes the selected text when there is a selection.
        if (cut && !edit->isReadOnly()) edit->del();
    }
}

void TZOLQEForm::EditPasteClick() {
    // Unlike cut and copy, a paste also requires this window to be the active one.
    if (Destroying || !startupFinished() || !isActiveWindow()) return;
    QWidget* control = focusWidget();
    if (!control) return;
    // The look for the tip is a separate, single read without retries. The counter goes up whether
    // or not the tip was due, so only the first kPasteNoticeLimit pastes make this extra read.
    if (PasteNoticeCount < kPasteNoticeLimit) {
        const ClipboardRead now = clipboard::read();
        if ((now.status != ClipboardRead::Text || now.text.empty()) && prg && prg->interfaceSettings)
            showTip(nullptr, kPasteNoTextTip, &prg->interfaceSettings->TipFlags, interfaceclass::kTipEmptyPaste, 0);
        ++PasteNoticeCount;
    }
    ClipboardRead read;
    if (!runClipboardCommand([&] {
            // Anything but Locked ends the retries: a clipboard that can be read but holds no text
            // is a finished read, not a failure, and the check after this call drops it without a
            // message.
            read = clipboard::read();
            return read.status != ClipboardRead::Locked;
        }))
        return;
    if (read.status != ClipboardRead::Text || read.text.empty()) return;
    if (auto* view = qobject_cast<EditView*>(control)) {
        EditDocument* document = view->editDocument();
        if (document && !document->isReadOnly()) view->replaceSelection(read.text);
        return;
    }
    if (QLineEdit* edit = lineEditOf(control); edit && !edit->isReadOnly()) {
        // A single-line box takes the first line only, as the platform's own paste does.
        QString text = toQString(read.text);
        // For "one\r\ntwo" the first break is at index 3 and "one" is inserted. Without a break
        // indexOf gives -1 and the text stays whole.
        if (const auto cut = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]"))); cut >= 0) text.truncate(cut);
        edit->insert(text);
    }
}

void TZOLQEForm::EditSelectAllClick() {
    if (Destroying || !startupFinished()) return;
    QWidget* control = focusWidget();
    // The editor view is tried first, then a line edit; with another kind of widget, or none, in
    // focus nothing happens.
    if (auto* view = qobject_cast<EditView*>(control))
        view->selectAll(true);
    else if (QLineEdit* edit = lineEditOf(control))
        edit->selectAll();
}

// ---- indent and the line and word commands ------------------------------------------------------------------------

void TZOLQEForm::IndentBtnClick() { indentActiveView(1); }

void TZOLQEForm::UnindentBtnClick() { indentActiveView(-1); }

// The direction is 1 to indent and -1 to unindent. The target is ActiveEditView and not the focus
// widget, so the toolbar's buttons and the hidden keys reach the same view.
void TZOLQEForm::indentActiveView(int direction) {
    if (Destroying || !ui->ActiveEditView) return;
    // Without loaded settings the indent is the plain one.
    const bool smart = prg && prg->interfaceSettings &&
                       (prg->interfaceSettings->Flags4 & interfaceclass::kFlags4SmartIndent);
    ui->ActiveEditView->indentLines(direction, smart);
}

void TZOLQEForm::EditDeleteLineClick() {
    if (!Destroying && ui->ActiveEditView) ui->ActiveEditView->deleteLine();
}

void TZOLQEForm::EditDeleteToEndOfLineClick() {
    if (!Destroying && ui->ActiveEditView) ui->ActiveEditView->deleteToLineEnd();
}

void TZOLQEForm::EditDeleteWordToLeftClick() {
    if (!Destroying && ui->ActiveEditView) ui->ActiveEditView->deleteWordLeft();
}

void TZOLQEForm::EditDeleteWordToRightClick() {
    if (!Destroying && ui->ActiveEditView) ui->ActiveEditView->deleteWordRight();
}

void TZOLQEForm::EditDuplicateLineClick() {
    if (!Destroying && ui->ActiveEditView && ui->ActiveEditView->editDocument()) ui->ActiveEditView->duplicateLines();
}

void TZOLQEForm::EditorPopupHelpClick() {
    // The entry point is looked up at each call, and without it the command does nothing.
    if (const auto help = engineEntryPoints().ZOLDisplayHelpW)
        help(engineWindowHandle(this), ZOLENGINE_SHOW_HELP_TOPIC, kSelectionHelpTopic, 0);
}

// ---- the opening handlers ---------------------------------------------------------------------------------------

EditView* TZOLQEForm::getPopupEditView() const { return EditView::popupComponent(); }

void TZOLQEForm::Edit1Popup() {
    if (Destroying) return;
    fileinfoclass* document = getCurrentFileInfo();
    // This update comes before the focus test, so it takes place even when no widget has the
    // focus.
    updateMajorChangeItems(document);
    QWidget* focused = focusWidget();
    if (!focused) return;
    EditView* view = qobject_cast<EditView*>(focused);
    // Folding is judged by the focused view, with ActiveEditView standing in when the focus is
    // elsewhere, in a line edit for instance. The selection test further down looks at
    // ActiveEditView alone.
    if (!view) view = ui->ActiveEditView;
    const bool notBlank = view && !isDocumentBlankCached(view->editDocument());
    enable(ui->FoldSubmenu ? ui->FoldSubmenu->menuAction() : nullptr, notBlank);
    const bool selection = ui->ActiveEditView && ui->ActiveEditView->hasSelectedText();
    enable(ui->EditSelection ? ui->EditSelection->menuAction() : nullptr, selection);
}

void TZOLQEForm::EditorPopupMenuPopup() {
    EditView* view = ui->ActiveEditView;
    if (Destroying || !view) return;
    fileinfoclass* current = getCurrentFileInfo();
    const EditDocument* document = view->editDocument();
    // Cut needs both a selection and a writable document, Copy just the selection, and Paste a
    // writable document and text on the clipboard. The clipboard part comes from the
    // ClipboardHasText flag, so opening the menu does not read the clipboard here.
    const bool writable = document && !document->isReadOnly();
    const bool notBlank = !isDocumentBlankCached(document);
    enable(ui->EditorPopupSave, current && current->isEditable());
    enable(ui->EditorPopupPaste, ClipboardHasText && writable);
    enable(ui->EditorPopupCut, view->hasSelectedText() && writable);
    enable(ui->EditorPopupCopy, view->hasSelectedText());
    for (QAction* item : {ui->EditorPopupSelectAll, ui->EditorPopupToggleBookmarkLink,
                          ui->EditorPopupGotoBookmarkLink, ui->EditorPopupFoldLink})
        enable(item, notBlank);
    enable(ui->EditorPopupReload, current && current->canReload());
}

void TZOLQEForm::GenericEditViewPopupPopup() {
    // The view is the one the popup was opened on, which may differ from ActiveEditView.
    EditView* view = getPopupEditView();
    if (Destroying || !view) return;
    const EditDocument* document = view->editDocument();
    // The view's own read-only state is tested as well as the document's: either one is enough to
    // rule out Cut and Paste.
    const bool writable = document && !document->isReadOnly() && !view->isReadOnly();
    enable(ui->GenericMemoPopupPaste, ClipboardHasText && writable);
    enable(ui->GenericMemoPopupCut, view->hasSelectedText() && writable);
    enable(ui->GenericMemoPopupCopy, view->hasSelectedText());
    enable(ui->GenericMemoPopupSelectAll, !isDocumentBlankCached(document));
}

/// The generic popup's commands act on the view it was opened on, which need not hold the focus.
void TZOLQEForm::genericPopupCommand(void (TZOLQEForm::*command)()) {
    // The focus has to move first, because the commands passed in find their target through
    // focusWidget(). Without this step a Copy from the popup would act on whichever widget had the
    // focus before.
    if (EditView* view = getPopupEditView()) view->setFocus();
    (this->*command)();
}

// ---- the items ----------------------------------------------------------------------------------------------------

void TZOLQEForm::buildEditItems(QMenu& editMenu) {
    // EditorPopupMenu and GenericEditViewPopup must exist before this method is called, since both
    // are used below without a test. The toolbar may be missing: item then creates the action
    // without adding it anywhere.
    ui->Edit1 = &editMenu;
    auto item = [this](QWidget* owner, const QString& caption, const char* hint, void (TZOLQEForm::*handler)()) {
        // The window is the action's parent and so owns it; the owner argument is just the widget
        // that shows it. With a null owner the caller places the action itself, which is how items
        // get to a chosen position in a menu.
        auto* action = new QAction(caption, this);
        if (hint) action->setStatusTip(QString::fromLatin1(hint));
        if (owner) owner->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!Destroying) (this->*handler)();
        });
        return action;
    };
    // Items seen only in a popup show their key after a tab; the key itself belongs to the Edit menu's item,
    // since two items of one window with the same key would both be dead.
    auto hidden = [&](const QKeySequence& keys, void (TZOLQEForm::*handler)()) {
        // The action is added to the window itself because Qt acts on a shortcut only when its
        // action belongs to a widget. The key thus works although no menu shows the item.
        QAction* action = item(this, QString(), nullptr, handler);
        action->setShortcut(keys);
        return action;
    };
    QToolBar* bar = ui->EditorToolbarSPX;

    // Items are inserted before what was the menu's first action, so they come out in the order of
    // the calls, ahead of the older ones: with X in the menu, adding Undo and then Redo gives
    // Undo, Redo, X. In an empty menu first is null and Qt appends.
    QAction* first = editMenu.actions().isEmpty() ? nullptr : editMenu.actions().first();
    auto put = [&](QAction* action) { editMenu.insertAction(first, action); };
    ui->EditUndo = item(nullptr, QStringLiteral("&Undo"), "Undo. (Ctrl+Z)", &TZOLQEForm::EditUndoClick);
    ui->EditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    put(ui->EditUndo);
    ui->EditRedo = item(nullptr, QStringLiteral("&Redo"), "Redo. (Ctrl+Y)", &TZOLQEForm::EditRedoClick);
    ui->EditRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    put(ui->EditRedo);
    // A second key for the same command is given to an action of its own, which calls the same
    // handler as the visible item.
    ui->EditRedoHidden = hidden(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TZOLQEForm::EditRedoClick);
    ui->EditRedoHidden->setText(QStringLiteral("Redo"));
    ui->EditRedoHidden->setStatusTip(QStringLiteral("Redo. (Shift+Ctrl+Z)"));
    editMenu.insertSeparator(first);
    ui->EditCut = item(nullptr, QStringLiteral("Cu&t (Ctrl+X)"), nullptr, &TZOLQEForm::EditCutClick);
    ui->EditCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    put(ui->EditCut);
    ui->EditCopy = item(nullptr, QStringLiteral("&Copy (Ctrl+C)"), nullptr, &TZOLQEForm::EditCopyClick);
    ui->EditCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    put(ui->EditCopy);
    ui->EditPaste = item(nullptr, QStringLiteral("&Paste (Ctrl+V)"), nullptr, &TZOLQEForm::EditPasteClick);
    ui->EditPaste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    put(ui->EditPaste);
    ui->EditSelectAll = item(nullptr, QStringLiteral("Se&lect All"), nullptr, &TZOLQEForm::EditSelectAllClick);
    ui->EditSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    put(ui->EditSelectAll);
    // Shift+Delete is a second key for Cut, next to Ctrl+X on the menu's item.
    ui->EditHiddenCut = hidden(QKeySequence(Qt::SHIFT | Qt::Key_Delete), &TZOLQEForm::EditCutClick);

    ui->EditAdvanced = new QMenu(QStringLiteral("&Advanced"), this);
    editMenu.insertMenu(first, ui->EditAdvanced);
    // A row joins the field of ui that will hold the action with its caption, key and handler, so
    // a new line command needs one more row and a field, and no change to the loop.
    struct LineCommand {
        QAction* TZOLQEFormUi::*member;
        const char* caption;
        QKeyCombination keys;
        void (TZOLQEForm::*handler)();
    };
    const LineCommand lineCommands[] = {
        {&TZOLQEFormUi::EditDeleteLine, "Delete Entire Line", Qt::CTRL | Qt::SHIFT | Qt::Key_Y,
         &TZOLQEForm::EditDeleteLineClick},
        {&TZOLQEFormUi::EditDeleteToEndOfLine, "Delete to End of Line", Qt::CTRL | Qt::SHIFT | Qt::Key_Delete,
         &TZOLQEForm::EditDeleteToEndOfLineClick},
        {&TZOLQEFormUi::EditDeleteWordToLeft, "Delete Word to Left", Qt::CTRL | Qt::Key_Backspace,
         &TZOLQEForm::EditDeleteWordToLeftClick},
        {&TZOLQEFormUi::EditDeleteWordToRight, "Delete Word to Right", Qt::CTRL | Qt::Key_Delete,
         &TZOLQEForm::EditDeleteWordToRightClick},
        {&TZOLQEFormUi::EditDuplicateLine, "Duplicate Line", Qt::CTRL | Qt::Key_D, &TZOLQEForm::EditDuplicateLineClick},
    };
    for (const LineCommand& command : lineCommands) {
        QAction* action = item(ui->EditAdvanced, QString::fromLatin1(command.caption), nullptr, command.handler);
        action->setShortcut(QKeySequence(command.keys));
        (*ui).*command.member = action;
    }
    ui->SpTBXItem2 = hidden(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), &TZOLQEForm::IndentBtnClick);
    ui->SpTBXItem1 = hidden(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), &TZOLQEForm::UnindentBtnClick);
    // Qt reports Shift+Tab as the key Backtab, so that is the key to register for it.
    ui->SpTBXItem8 = hidden(QKeySequence(Qt::SHIFT | Qt::Key_Backtab), &TZOLQEForm::UnindentBtnClick);
    editMenu.insertSeparator(first);

    // The toolbar's buttons.
    ui->EditUndoBtn = item(bar, QStringLiteral("Undo"), "Undo. (Ctrl+Z)", &TZOLQEForm::EditUndoClick);
    // The toolbar's actions are separate from the menu's and are given no shortcut, because the
    // key already belongs to the menu's action.
    ui->EditRedoBtn = item(bar, QStringLiteral("Redo"), "Redo. (Ctrl+Y)", &TZOLQEForm::EditRedoClick);
    ui->EditCutBtn = item(bar, QStringLiteral("Cut"), nullptr, &TZOLQEForm::EditCutClick);
    ui->EditCopyBtn = item(bar, QStringLiteral("Copy"), nullptr, &TZOLQEForm::EditCopyClick);
    ui->EditPasteBtn = item(bar, QStringLiteral("Paste"), nullptr, &TZOLQEForm::EditPasteClick);
    ui->IndentBtn = item(bar, QStringLiteral("Indent Block"), nullptr, &TZOLQEForm::IndentBtnClick);
    ui->UnindentBtn = item(bar, QStringLiteral("Unindent Block"), nullptr, &TZOLQEForm::UnindentBtnClick);

    // The desktop theme's images of the standard editing actions, shared by the items of one command.
    const struct {
        const char* name;
        // The rows hold copies of the pointers, so the table has to come after the menu items and
        // buttons have been created; a pointer set later would not be seen here.
        std::initializer_list<QAction*> items;
    } themed[] = {
        {"edit-undo", {ui->EditUndo, ui->EditUndoBtn}},         {"edit-redo", {ui->EditRedo, ui->EditRedoBtn}},
        {"edit-cut", {ui->EditCut, ui->EditCutBtn}},            {"edit-copy", {ui->EditCopy, ui->EditCopyBtn}},
        {"edit-paste", {ui->EditPaste, ui->EditPasteBtn}},      {"edit-select-all", {ui->EditSelectAll}},
        {"format-indent-more", {ui->IndentBtn}},                {"format-indent-less", {ui->UnindentBtn}},
    };
    for (const auto& entry : themed) {
        // If the desktop theme lacks the name, fromTheme gives a null icon and the action is left
        // with its text.
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(entry.name));
        for (QAction* action : entry.items) action->setIcon(icon);
    }

    // The document editors' popup.
    QMenu* popup = ui->EditorPopupMenu;
    // The same scheme as in the Edit menu: the new items go in front of what the popup already
    // holds, in the order of the calls.
    QAction* popupFirst = popup->actions().isEmpty() ? nullptr : popup->actions().first();
    auto putPopup = [&](QAction* action) { popup->insertAction(popupFirst, action); };
    ui->EditorPopupCut = item(nullptr, shortcutText("Cu&t", "Ctrl+X"), nullptr, &TZOLQEForm::EditCutClick);
    putPopup(ui->EditorPopupCut);
    ui->EditorPopupCopy = item(nullptr, shortcutText("&Copy", "Ctrl+C"), nullptr, &TZOLQEForm::EditCopyClick);
    putPopup(ui->EditorPopupCopy);
    ui->EditorPopupPaste = item(nullptr, shortcutText("&Paste", "Ctrl+V"), nullptr, &TZOLQEForm::EditPasteClick);
    putPopup(ui->EditorPopupPaste);
    ui->EditorPopupSelectAll =
        item(nullptr, shortcutText("Select &All", "Ctrl+A"), nullptr, &TZOLQEForm::EditSelectAllClick);
    putPopup(ui->EditorPopupSelectAll);
    popup->insertSeparator(popupFirst);
    ui->EditorPopupIndent = item(nullptr, QStringLiteral("&Indent"), nullptr, &TZOLQEForm::IndentBtnClick);
    putPopup(ui->EditorPopupIndent);
    ui->EditorPopupUnindent = item(nullptr, QStringLiteral("U&nindent"), nullptr, &TZOLQEForm::UnindentBtnClick);
    putPopup(ui->EditorPopupUnindent);
    // The submenu is created once, with the window as its parent, since two menus are going to
    // show it.
    ui->EditorPopupSelection = new QMenu(QStringLiteral("&Selection"), this);
    ui->EditorPopupHelp = item(ui->EditorPopupSelection, QStringLiteral("&Help"), nullptr,
                               &TZOLQEForm::EditorPopupHelpClick);
    popup->insertMenu(popupFirst, ui->EditorPopupSelection);
    popup->insertSeparator(popupFirst);
    // The Edit menu shows the popup's selection submenu itself, not a copy.
    ui->EditSelection = ui->EditorPopupSelection;
    // Both menus share the submenu's one menuAction, so the enabled state that Edit1Popup sets on
    // it shows in the editor popup too.
    editMenu.insertMenu(first, ui->EditSelection);
    editMenu.insertSeparator(first);
    // The reload and close items of the file commands, offered where the user right-clicks the document.
    popup->addSeparator();
    // Given the popup as owner, item appends the action, so Reload and Close end up after the
    // older items and not among those inserted before popupFirst.
    ui->EditorPopupReload = item(popup, QStringLiteral("&Reload"), nullptr, &TZOLQEForm::editorPopupReload);
    ui->EditorPopupClose = item(popup, QStringLiteral("&Close"), nullptr, &TZOLQEForm::editorPopupClose);
    // aboutToShow is sent before the menu appears, so the items are brought up to date at each
    // opening rather than at every change of selection or document.
    connect(popup, &QMenu::aboutToShow, this, [this] {
        if (!Destroying) EditorPopupMenuPopup();
    });

    // The results and scratch-pad views' popup: its commands act on the view it was opened on.
    QMenu* generic = ui->GenericEditViewPopup;
    auto genericItem = [&](const QString& caption, void (TZOLQEForm::*handler)()) {
        // These actions do not go through item, which would call the handler directly; they need
        // the detour through genericPopupCommand to set the focus.
        auto* action = new QAction(caption, this);
        generic->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!Destroying) genericPopupCommand(handler);
        });
        return action;
    };
    ui->GenericMemoPopupCut = genericItem(shortcutText("Cu&t", "Ctrl+X"), &TZOLQEForm::EditCutClick);
    ui->GenericMemoPopupCopy = genericItem(shortcutText("&Copy", "Ctrl+C"), &TZOLQEForm::EditCopyClick);
    ui->GenericMemoPopupPaste = genericItem(shortcutText("&Paste", "Ctrl+V"), &TZOLQEForm::EditPasteClick);
    generic->addSeparator();
    ui->GenericMemoPopupSelectAll =
        genericItem(shortcutText("Select &All", "Ctrl+A"), &TZOLQEForm::EditSelectAllClick);
    connect(generic, &QMenu::aboutToShow, this, [this] {
        if (!Destroying) GenericEditViewPopupPopup();
    });
    connect(&editMenu, &QMenu::aboutToShow, this, [this] {
        if (!Destroying) Edit1Popup();
    });
}

/// The popup's Reload and Close are the File menu's, for the document right-clicked (the current one).
void TZOLQEForm::editorPopupReload() { FileReloadClick(); }

void TZOLQEForm::editorPopupClose() { FileCloseClick(); }
