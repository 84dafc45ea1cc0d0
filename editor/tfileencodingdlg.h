// tfileencodingdlg.h - TFileEncodingDlg, the dialog that chooses the encoding a file is opened or saved with.
//
// One dialog serves both uses. Opening lists "Unicode (autodetect)" first and hides the signature check box;
// saving lists only the editor's encodings and shows "&Use encoding signature", enabled for Unicode encodings.
// The encodings come from the editor's list (editorEncodings, filled at start-up). Shown through the modal-reply
// layer. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TFileEncodingDlg : public QDialog {
public:
    /// Code page of the "Unicode (autodetect)" item of the opening list.
    static constexpr std::int32_t kAutodetect = -1;
    /// Code page of an item that cannot be chosen.
    static constexpr std::int32_t kNotChoosable = -2;
    /// Modes.
    static constexpr int kModeOpen = 0;
    static constexpr int kModeSave = 1;
    /// Values of the list state.
    static constexpr std::int32_t kListUnfilled = -1;
    static constexpr std::int32_t kListForSaving = 0;
    static constexpr std::int32_t kListForOpening = 1;

    /// The form with its controls, in opening mode, the list empty; centred on owner when given. A new dialog
    /// starts the list state over (its own list is empty whatever an earlier dialog left).
    explicit TFileEncodingDlg(QWidget* owner);
    TFileEncodingDlg(const TFileEncodingDlg&) = delete;
    TFileEncodingDlg& operator=(const TFileEncodingDlg&) = delete;

    QLabel* Label1 = nullptr;
    QLineEdit* edPath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbEncodings = nullptr;
    QCheckBox* cbPreamble = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* TipLabel = nullptr;

    /// Shows the dialog for opening with openDialog for browsing: the list for opening, the entry of codePage
    /// selected, edPath filled from openDialog's selected files. True when OK was pressed: then path = edPath's
    /// text, codePage = the chosen entry's (0 for the autodetect entry and for 0), autodetect = whether the
    /// autodetect entry was chosen. Cancel leaves the outputs as they were.
    bool ExecuteOpen(QFileDialog* openDialog, std::u16string& path, std::int32_t& codePage, bool& autodetect);
    /// Shows the dialog for saving with saveDialog for browsing: the list for saving, the entry of codePage
    /// selected, the signature box shown and ticked by signature. edPath is filled by the caller. True when OK
    /// was pressed: then codePage = the chosen entry's and signature = the box. Cancel leaves both as they were.
    bool ExecuteSave(QFileDialog* saveDialog, std::int32_t& codePage, bool& signature);

    /// The browse button and the double click on edPath: shows the file dialog of the mode; on OK the open
    /// dialog's files or the save dialog's file name go into edPath. Nothing without a dialog.
    void btnBrowseClick();
    /// A choice of an item that cannot be chosen moves to the item before it; then the signature box follows.
    void cbEncodingsChange();

    /// Fills cbEncodings for the mode unless the list state says it holds that list already; returns true when
    /// it was filled.
    bool fillEncodingList();
    /// Selects the first item of codePage (the first item when none has it), then updates the signature box.
    void selectCodePage(std::int32_t codePage);
    /// The code page of the selected item; kNotChoosable when nothing is selected.
    std::int32_t selectedCodePage() const;
    /// Centres the dialog on the window that owns it; nothing without an owner.
    void centreOnOwner();
    /// The mode of the last Execute (kModeOpen, kModeSave).
    int mode() const noexcept { return mode_; }
    /// What cbEncodings holds, process-wide: kListForOpening, kListForSaving or kListUnfilled.
    static std::int32_t listState() noexcept;

protected:
    /// A writable path box starts focused with its path selected, as an edit field does when a dialog opens: a
    /// typed name replaces the path offered instead of being appended to it.
    void showEvent(QShowEvent* event) override;

private:
    /// Enables the signature box exactly for a Unicode encoding; its tick stays.
    void updatePreamble();
    /// edPath from the open dialog's selected files: several read-only with a note, one writable, none empty.
    void fillPathFromOpenDialog();

    /// Parallel to the items of cbEncodings.
    std::vector<std::int32_t> codePages_;
    int mode_ = kModeOpen;
    QFileDialog* openDialog_ = nullptr;
    QFileDialog* saveDialog_ = nullptr;
};
