// browserfinddialog.h - the browser's find dialog: a window beside the page, open while the user goes on
// browsing, that finds its text on the control's page each time Find Next is pressed, downward or upward, with
// or without letter case.
//
// One dialog per control and owner: opening it again brings the same window forward with the text it had. It
// closes when its control goes (the browser switched off), so it never searches a control that is gone.
#pragma once

#include <QDialog>
#include <QPointer>

class BrowserControl;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class BrowserFindDialog : public QDialog {
public:
    /// Shows the find dialog of control over owner (made on first use, a child of owner), brings it forward
    /// and puts the focus in its text. Returns the dialog.
    static BrowserFindDialog* open(BrowserControl& control, QWidget* owner);

    BrowserFindDialog(BrowserControl& control, QWidget* owner);

    /// Finds the text on the page from the selection on; nothing for an empty text or without the control.
    void findNext();

    QLineEdit* findText() const noexcept { return findText_; }
    QCheckBox* matchCase() const noexcept { return matchCase_; }
    QRadioButton* up() const noexcept { return up_; }
    QRadioButton* down() const noexcept { return down_; }
    QPushButton* findNextButton() const noexcept { return findNext_; }
    QPushButton* cancelButton() const noexcept { return cancel_; }

private:
    QPointer<BrowserControl> control_;
    QLineEdit* findText_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QRadioButton* up_ = nullptr;
    QRadioButton* down_ = nullptr;
    QPushButton* findNext_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
