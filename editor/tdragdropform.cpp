// tdragdropform.cpp - TDragDropForm, the small window for files dropped from the desktop.
#include "editor/tdragdropform.h"

TDragDropForm* DragDropForm = nullptr;

TDragDropForm::TDragDropForm(QWidget* owner) : QWidget(owner) {
    setWindowTitle(QStringLiteral("Zolvane Drag and Drop Window"));
    DragDropForm = this;
}

TDragDropForm::~TDragDropForm() {
    if (DragDropForm == this) DragDropForm = nullptr;
}
