// tdragdroptoolform.h - TDragDropToolForm, the dialog in which the user picks the default tool for dropped files.
#pragma once

#include <QDialog>

#include <cstdint>

/// Least form: the dialog exists with its caption, takes its owner window from the run-time state's dialogOwner
/// while it is created, and is shown modally through the modal-reply layer. TODO(drag-and-drop windows): the
/// tool choice, the check box and the tool settings come with the editor dialogs.
class TDragDropToolForm : public QDialog {
    Q_OBJECT

public:
    /// Caption "Drag and Drop Default Tool Select"; parented to the run-time state's dialogOwner when one is set,
    /// else to owner.
    explicit TDragDropToolForm(QWidget* owner);
    ~TDragDropToolForm() override;

    /// Shows the dialog modally and returns its modal result (QDialog::Accepted for OK).
    int ShowModal();
};
