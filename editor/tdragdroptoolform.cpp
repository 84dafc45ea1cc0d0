// tdragdroptoolform.cpp - TDragDropToolForm, the dialog in which the user picks the default tool for dropped files.
#include "editor/tdragdroptoolform.h"

#include "platform/ui/modalreply.h"
#include "program/prgclass.h"
#include "program/volatileclass.h"

namespace {

QWidget* dialogParent(QWidget* owner) {
    if (prg && prg->runtimeState && prg->runtimeState->dialogOwner) return prg->runtimeState->dialogOwner;
    return owner;
}

}  // namespace

TDragDropToolForm::TDragDropToolForm(QWidget* owner) : QDialog(dialogParent(owner)) {
    setWindowTitle(QStringLiteral("Drag and Drop Default Tool Select"));
}

TDragDropToolForm::~TDragDropToolForm() = default;

int TDragDropToolForm::ShowModal() { return ModalReplyLayer::exec(*this, ModalKind::Form); }
