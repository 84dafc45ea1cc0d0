// tdragdropform.h - TDragDropForm, the small window on which files dropped from the desktop are checked or
// processed without opening them in the editor.
#pragma once

#include <QWidget>

/// Least form: the window exists as the one drag-and-drop window (DragDropForm) so that dialogs can be owned by
/// it. TODO(drag-and-drop windows): the drop handling, its menu and its place come with the editor dialogs.
class TDragDropForm : public QWidget {
    Q_OBJECT

public:
    /// Makes the window the one drag-and-drop window (DragDropForm); caption "Zolvane Drag and Drop Window".
    explicit TDragDropForm(QWidget* owner = nullptr);
    /// Clears DragDropForm when it points here.
    ~TDragDropForm() override;
};

/// The drag-and-drop window; null while it does not exist.
extern TDragDropForm* DragDropForm;
