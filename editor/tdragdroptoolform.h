// tdragdroptoolform.h - TDragDropToolForm, the dialog in which the user picks the default tool for dropped files.
#pragma once

#include "program/toolsclass.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QAbstractButton;

/// The tool kinds of the dialog's radio items, in their order; any other kind selects no item.
inline constexpr std::int32_t kDragDropToolKinds[] = {1, 2, 11, 3, 4, 5, 12, 13};

/// "Drag and Drop Default Tool Select": a radio item per tool kind and the "show on drop" check box over a copy of
/// the program's tool settings, which only OK writes back. Parented to the run-time state's dialogOwner while it is
/// made (when one is set), else to owner; shown modally through the modal-reply layer.
class TDragDropToolForm : public QDialog {
    Q_OBJECT

public:
    explicit TDragDropToolForm(QWidget* owner);
    ~TDragDropToolForm() override;

    /// FormShow, then the dialog modally; with OK the choice is written back (OKBtnClick). Returns the modal result
    /// (QDialog::Accepted for OK).
    int ShowModal();
    /// Copies the program's tool settings into the form's copy; the check box and the radio item follow it.
    void FormShow();
    /// The check box sets or clears toolsclass::kFlags40ShowDialogOnDrop of the copy.
    void ShowDragDropToolDialogCheckBoxClick(bool checked);
    /// Tool kind of the selected radio item (-1 when none), then the copy goes back to the program's settings.
    void OKBtnClick();
    /// The help topic of the dialog.
    void HelpBtnClick();

    /// The form's copy of the tool settings.
    const toolsclass& tools() const noexcept { return tools_; }
    /// The radio item of index (0 to 7; null outside), the check box, for tests and the layout.
    QAbstractButton* toolItem(int index) const;
    QAbstractButton* showOnDropCheckBox() const;

private:
    struct Ui;
    std::unique_ptr<Ui> ui;
    toolsclass tools_;
};
