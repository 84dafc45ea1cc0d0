// editsearchdialog.h - the find and replace dialog over an edit view: it edits the options record, and on its
// Find, Replace or Replace All button runs that operation on the view.
#pragma once

#include "platform/edit/editsearch.h"

#include <QDialog>

#include <memory>
#include <string>
#include <string_view>

class EditView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

/// The dialog's controls, behind its one ui pointer.
struct EditSearchDialogUi {
    QComboBox* findText = nullptr;
    QLabel* replaceLabel = nullptr;
    QComboBox* replaceText = nullptr;
    QCheckBox* caseSensitive = nullptr;
    QCheckBox* regularExpression = nullptr;
    QCheckBox* substitution = nullptr;
    QCheckBox* wholeWords = nullptr;
    QCheckBox* confirm = nullptr;
    QRadioButton* forward = nullptr;
    QRadioButton* backward = nullptr;
    QRadioButton* fromCaret = nullptr;
    QRadioButton* fromStart = nullptr;
    QWidget* boundsBox = nullptr;
    QRadioButton* wholeText = nullptr;
    QRadioButton* selection = nullptr;
    QLabel* error = nullptr;
    QPushButton* find = nullptr;
    QPushButton* replace = nullptr;
    QPushButton* replaceAll = nullptr;
    QPushButton* cancel = nullptr;
};

class EditSearchDialog : public QDialog {
public:
    /// The dialog's results besides QDialog::Rejected (cancel).
    static constexpr int kChoseFind = 10;
    static constexpr int kChoseReplace = 11;
    static constexpr int kChoseReplaceAll = 12;

    /// replace: the replacement field, its options and the Replace buttons are shown.
    EditSearchDialog(QWidget* parent, std::u16string_view caption, bool replace);
    ~EditSearchDialog() override;

    /// Fills the controls from the record; text (when not empty) becomes the search text.
    void setOptions(const TLMDEditSearchDlgOptions& options, std::u16string_view text);
    /// The arguments the controls describe.
    EditSearchArgs args() const;
    /// Writes the controls back into the record: the option bytes, and the texts first in the histories.
    void readOptions(TLMDEditSearchDlgOptions& options) const;
    /// Why the arguments cannot run (a pattern that does not compile, a substitution naming a missing group);
    /// empty when they can.
    std::u16string validate() const;
    /// Closes with result when the arguments can run; otherwise shows why and stays open.
    void choose(int result);

    std::unique_ptr<EditSearchDialogUi> ui;

private:
    bool replace_;
};

/// Results of runEditSearchDialog.
inline constexpr int kSearchDialogDone = 0;
inline constexpr int kSearchDialogNotFound = 1;
inline constexpr int kSearchDialogCancelled = 2;
inline constexpr int kSearchDialogStopped = 3;   ///< the operation ran and was cancelled before it changed anything

/// Shows the find (replace false) or replace dialog over view, filled from options and with the view's selected
/// text or else the word at the caret, through the modal-reply layer. On a button it writes the record back,
/// gives the view the arguments and runs the operation; LastNumberOfReplacements gets the count of Replace and
/// Replace All (0 for Find) and WasReplaceAllChosen the choice. Returns kSearchDialogNotFound when nothing
/// matched, kSearchDialogCancelled when the dialog was cancelled or the operation failed (then error, when given,
/// says why: a bad pattern, a limit reached, a read-only view), kSearchDialogStopped when the operation ran and
/// was cancelled (Cancel in the search's progress window or at a confirmation) before it replaced anything, else
/// kSearchDialogDone. Confirmations go through the task dialog.
int runEditSearchDialog(EditView& view, std::u16string_view caption, TLMDEditSearchDlgOptions& options, bool replace,
                        std::u16string* error = nullptr);

/// The question of confirm-each-replacement as a task dialog: Yes, No, Cancel and "Replace All".
ReplaceConfirm confirmReplacement(EditView& view);

/// The search text the dialog starts with: the selection when it holds no line break, else the word at the caret.
std::u16string initialSearchText(const EditView& view);
