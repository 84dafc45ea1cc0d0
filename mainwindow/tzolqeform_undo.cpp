// tzolqeform_undo.cpp - TZOLQEForm: Undo and Redo, through the editor's own undo list first, then the last
// major change: a tool's change replaced the document by a new one that keeps the old one whole as its undo
// copy; undoing swaps the copy back into the document array and the tabs, keeping the undone one as a redo copy.
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "mainwindow/mainwindowstate_p.h"

#include "core/exception.h"
#include "document/fileinfoclass.h"
#include "document/tabinfoclass.h"
#include "editor/editorfunctions.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/windowcontrol.h"
#include "program/errorreports.h"
#include "program/kxtdinfo.h"
#include "program/taskdialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace {

/// Flags of the tab swap: the open-documents rows follow, nothing is selected (the caller selects).
constexpr std::uint32_t kSwapTabFlags = tabinfoclass::kRepointOpenedList | tabinfoclass::kNoSelect;
constexpr std::uint32_t kResultsRefill = 2;

/// The words of one direction.
struct MajorChangeWords {
    const char16_t* verb;          // "undo" / "redo"
    const char16_t* caption;       // "Zolvane: Undo?"
    const char16_t* loseInstruction;
    const char16_t* loseText;
    const char16_t* loseFooter;
    const char16_t* functionName;
};

constexpr MajorChangeWords kUndoWords = {
    u"undo", u"Zolvane: Undo?", u"Undo and lose changes?",
    u"You will lose your changes if you undo. Do you still want to undo?", u"You will lose your changes if you undo.",
    u"TZOLQEForm::EditUndoLastMajorChangeClick()"};
constexpr MajorChangeWords kRedoWords = {
    u"redo", u"Zolvane: Redo?", u"Redo and lose changes?",
    u"You will lose your changes if you redo. Do you still want to redo?", u"You will lose your changes if you redo.",
    u"TZOLQEForm::EditRedoLastMajorChangeClick()"};

}  // namespace

void TZOLQEForm::EditUndoClick() {
    if (Destroying || !startupFinished()) return;
    QWidget* control = focusWidget();
    if (!control) return;
    if (auto* focused = qobject_cast<EditView*>(control)) {
        EditView* view = focused;
        if (!getWritableEditView(focused, view, 0)) return;
        if (canUndo(view)) {
            // The editor's undo may fail (an allocation); the user hears of it, the window goes on.
            try {
                runEditStep(view, /*redo=*/false);
            } catch (const Exception& error) {
                reportUndoFailure(error.message());
            } catch (const std::exception& error) {
                reportUndoFailure(fromQString(QString::fromLocal8Bit(error.what())));
            } catch (...) {
                reportUndoFailure({});
            }
            return;
        }
        fileinfoclass* document = getCurrentFileInfo();
        if (!document || !document->undoCopy) return;
        const StrStoreW& name = document->undoCopy->majorChangeName;
        const std::u16string text = u"Are you sure you want to undo " +
                                    (name.isEmpty() ? std::u16string(u"the last major change or tool?")
                                                    : u"\"" + name.toU16String() + u"\"?");
        if (showTaskDialog(this, text.c_str(), u"Zolvane: Undo?", kMbButtonsYesNo | kMbIconQuestion,
                           u"Undo the last major change or tool?", nullptr) == kIdYes)
            EditUndoLastMajorChangeClick();
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) combo->lineEdit()->undo();
}

void TZOLQEForm::reportUndoFailure(std::u16string_view message) {
    const std::u16string text = message.empty() ? std::u16string(u"Undo failed.")
                                                : u"Undo failed: " + std::u16string(message);
    showStatusMessage(text.c_str(), kStatusError | kStatusBeep);
}

void TZOLQEForm::EditRedoClick() {
    if (Destroying || !startupFinished()) return;
    auto* focused = qobject_cast<EditView*>(focusWidget());
    if (!focused) return;
    EditView* view = focused;
    if (!getWritableEditView(focused, view, 0)) return;
    if (canRedo(view)) {
        runEditStep(view, /*redo=*/true);
        return;
    }
    fileinfoclass* document = getCurrentFileInfo();
    if (!document || !document->redoCopy) return;
    const StrStoreW& name = document->redoCopy->majorChangeName;
    const std::u16string text = u"Are you sure you want to redo " +
                                (name.isEmpty() ? std::u16string(u"the major change or tool?")
                                                : u"\"" + name.toU16String() + u"\"?");
    if (showTaskDialog(this, text.c_str(), u"Zolvane: Redo?", kMbButtonsYesNo | kMbIconQuestion,
                       u"Redo the major change or tool?", nullptr) == kIdYes)
        EditRedoLastMajorChangeClick();
}

void TZOLQEForm::runEditStep(EditView* view, bool redo) {
    EditDocument* document = view ? view->editDocument() : nullptr;
    std::optional<QScopedValueRollback<std::function<void(EditDocument&)>>> told;
    if (document) told.emplace(document->onBatchReplay, [this](EditDocument&) { showEditStepBusy(); });
    if (redo) redoIfEditView(view);
    else undoIfEditView(view);
}

void TZOLQEForm::showEditStepBusy() {
    if (EditStepBusy) return;
    EditStepBusy = std::make_unique<WindowControl>(WindowControl::kSaveScreenCursor, nullptr);
    EditStepBusy->setScreenCursor(kCursorHourGlass);
}

void TZOLQEForm::EditUndoLastMajorChangeClick() { swapMajorChangeCopy(/*redo=*/false); }

void TZOLQEForm::EditRedoLastMajorChangeClick() { swapMajorChangeCopy(/*redo=*/true); }

void TZOLQEForm::swapMajorChangeCopy(bool redo) {
    if (Destroying) return;
    const MajorChangeWords& words = redo ? kRedoWords : kUndoWords;
    fileinfoclass* document = getCurrentFileInfo();
    if (!document) return;
    fileinfoclass* copy = redo ? document->redoCopy : document->undoCopy;
    if (!copy) return;
    if (document->editDocument && document->editDocument->isModified()) {
        const DocumentRef asked(document);
        KXTDInfo info;
        info.setFooterWarning(words.loseFooter, 0);
        if (showTaskDialog(this, words.loseText, words.caption, kMbButtonsYesNo | kMbIconQuestion,
                           words.loseInstruction, &info) != kIdYes)
            return;
        // The document may have been closed while the question was open: its copies went with it.
        if (!isOpenDocument(asked) || (redo ? document->redoCopy : document->undoCopy) != copy) return;
    }
    fileinfoclass::DocumentArray* owner = document->owner;
    const std::int32_t index = owner ? owner->indexOf(document) : -1;
    if (index < 0) {
        reportFunctionError(0, words.functionName, u"could not get ficindex");
        return;
    }
    if (!owner->setPointer(copy, static_cast<std::uint32_t>(index), /*grow=*/false, PointerArrayBase::kKeepDense)) {
        reportFunctionError(0, words.functionName, u"ficptr->filearray->setPointer() failed");
        return;
    }
    // The copy takes over the slot, the ownership array and the description; the document becomes its copy.
    if (redo)
        copy->setUndoCopy(document, nullptr);
    else
        copy->setRedoCopy(document);
    // The text comes back, the file stays the one the page is now: saved when the copy's text is still the file's.
    copy->takeFileStateOf(*document);
    if (tabinfoclass::UpdateForFileInfoChange(tabStrips(), copy, document, copy->owner, kSwapTabFlags) < 0)
        reportFunctionError(0, words.functionName, u"tabinfoclass::UpdateForFileInfoChange() failed");
    selectTabWithIndex(nullptr, -1, nullptr, 0);
    replaceOpenedListDocument(document, copy, 0);
    copy->applyScheme();
    copy->updateResultsWindow(kResultsRefill);
    // The status line spoke of the change now undone or redone (a tool's "... completed successfully."); held
    // back as a coloured text or not, it goes.
    resetStatusGate();
    showStatusMessage(nullptr, kStatusReset);
    // The same tab shows the copy, so selecting it refreshed neither the state item nor the title.
    updateStatusBar(kStatusBarFromCurrentDocument, false, false);
    updateTitle(nullptr, nullptr);
}

void TZOLQEForm::updateMajorChangeItems(const fileinfoclass* document) {
    const fileinfoclass* undo = document ? document->undoCopy : nullptr;
    const fileinfoclass* redo = document ? document->redoCopy : nullptr;
    auto caption = [](const fileinfoclass* copy, const char16_t* verb, const char16_t* generic) {
        if (!copy || copy->majorChangeName.isEmpty()) return toQString(generic);
        // Data in a caption: "&" would mark an access key.
        return toQString(verb) + toQString(copy->majorChangeName).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    if (ui->EditUndoLastMajorChange) {
        enable(ui->EditUndoLastMajorChange, undo != nullptr);
        ui->EditUndoLastMajorChange->setText(caption(undo, u"Undo ", u"Undo Major Change Or Tool"));
    }
    if (ui->EditRedoLastMajorChange) {
        enable(ui->EditRedoLastMajorChange, redo != nullptr);
        ui->EditRedoLastMajorChange->setText(caption(redo, u"Redo ", u"Redo Major Change Or Tool"));
    }
}
