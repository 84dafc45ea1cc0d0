// tkxlisteditorform.h - TKXListEditorForm, the dialog that edits a one-line list value as one entry per line,
// either a list joined by a separator or URL-encoded "name=value" form data; and the pure conversions between
// the value and the lines, testable without a window.
//
// Each caller keeps its own dialog in a std::unique_ptr holder, made on first use. The dialog is filled before
// it is shown through the modal-reply layer, so a scripted reply sees the lines the user would. Main thread only.
#pragma once

#include "core/strstorew.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QLineEdit;

/// Modes of the list editor.
inline constexpr std::int32_t kListEditorList = 0;      ///< entries joined by the separator (";" by default)
inline constexpr std::int32_t kListEditorPostData = 1;  ///< URL-encoded pairs joined by "&"

/// The memo text for value: the value cut at separator, empty entries skipped (runs of separators count as
/// one), entries not trimmed, one per line joined by "\n". In kListEditorPostData each entry is URL-decoded
/// ("+" a blank) and given backslash escapes, the name and the value (split at the first "=") each on its own.
std::u16string listEditorLines(std::u16string_view value, std::int32_t mode, char16_t separator);
/// The value for a memo text: lines (ended by LF, CR LF or CR) trimmed of white space at both ends, empty ones
/// dropped, joined by separator. In kListEditorPostData each line's escapes are replaced by their characters
/// and the line URL-encoded as UTF-8 with blanks as "%20", name and value each on its own.
std::u16string listEditorValue(std::u16string_view memoText, std::int32_t mode, char16_t separator);

class TKXListEditorForm : public QDialog {
public:
    /// List mode with ";" as separator, no input and no title.
    explicit TKXListEditorForm(QWidget* owner);
    ~TKXListEditorForm() override;
    TKXListEditorForm(const TKXListEditorForm&) = delete;
    TKXListEditorForm& operator=(const TKXListEditorForm&) = delete;

    /// Changes the mode only while it is kListEditorList or kListEditorPostData; the separator follows the
    /// new mode (";" or "&").
    void SetMode(std::int32_t newMode);
    /// Clears the title and sets list mode.
    void Reset();
    /// Fills the dialog from the input: caption, lines, focus.
    void FormShow();
    /// The memo's lines joined back into one value.
    std::u16string GetText() const;
    /// Fills the dialog and shows it modally; true for OK.
    bool execute();
    /// The mode-dependent help, as a task dialog.
    void HelpBtnClick();
    /// Asks, then empties the memo on Yes.
    void ClearButtonClick();

    std::int32_t mode() const noexcept { return mode_; }
    char16_t separator = u';';
    StrStoreW inputText;
    StrStoreW title;

    /// The memo's text and its replacement, as the user sees and types it (scripted replies, tests).
    std::u16string memoText() const;
    void setMemoText(std::u16string_view text);

private:
    struct Ui;
    std::unique_ptr<Ui> ui;
    std::int32_t mode_ = kListEditorList;
};

/// Edits control's text in the holder's dialog (made on first use, owned by owner's holder) with separator as
/// the list separator; on OK the control gets the result when it differs. True when the control changed.
/// Nothing for a null control.
bool editListInControl(QWidget* owner, std::unique_ptr<TKXListEditorForm>& holder, QLineEdit* control,
                       char16_t separator);
/// Edits POST data in the holder's dialog (made in POST mode on first use). "(none)" stands for no data, both
/// ways. True when OK gave a result that differs from text, which then holds it; false for Cancel or no change.
bool editPostData(QWidget* owner, std::unique_ptr<TKXListEditorForm>& holder, StrStoreW& text);
