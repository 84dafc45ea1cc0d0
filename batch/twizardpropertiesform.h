// twizardpropertiesform.h - TWizardPropertiesForm, the modal dialog that edits one target of the batch window's
// target list: its text and flags, a folder's subfolder rules and age limit, a URL's request, and the
// follow-links settings.
//
// There is one dialog, made on first use with the batch window as owner; every showing starts from the target's
// current values, so Cancel needs no undo. OK stores only what changed. The password is always masked and never
// goes into a caption or hint. Main thread only.
#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/strstorew.h"

class BatchWizTargetClass;
class ImageList;
class TKXListEditorForm;

/// The age-limit text as a number of days: any decimal form with "." (white space around it allowed); 0 for
/// text that is no finite number.
double readDaysLimit(std::u16string_view text);
/// The shortest decimal text with "." that reads back as days.
std::u16string daysLimitText(double days);
/// The depth-limit text as a 32-bit decimal integer; nothing for text that is none (letters, out of range).
std::optional<std::int32_t> readDepthLimit(std::u16string_view text);
/// Whether target begins with limitTo, letter case ignored; a limit ending in "/" is tried once without it.
bool targetMatchesLimitTo(std::u16string_view target, std::u16string_view limitTo);

class TWizardPropertiesForm : public QDialog {
public:
    /// Bits of showFlags, each cleared when used.
    static constexpr std::uint32_t kShowFollowLinksPage = 0x1;
    static constexpr std::uint32_t kShowCheckFollowLinks = 0x2;

    /// Pages, in order.
    static constexpr int kPageGeneral = 0;
    static constexpr int kPageFile = 1;
    static constexpr int kPageFolder = 2;
    static constexpr int kPageUrl = 3;
    static constexpr int kPageFollowLinks = 4;
    static constexpr int kPageAge = 5;

    explicit TWizardPropertiesForm(QWidget* owner);
    ~TWizardPropertiesForm() override;
    TWizardPropertiesForm(const TWizardPropertiesForm&) = delete;
    TWizardPropertiesForm& operator=(const TWizardPropertiesForm&) = delete;

    /// OK stored at least one changed value; cleared by each showing.
    std::uint8_t propertiesChanged = 0;
    /// The target being edited, not owned; set before showing.
    BatchWizTargetClass* target = nullptr;
    /// kShow bits for the next showing.
    std::uint32_t showFlags = 0;

    /// Fills the dialog from target (nothing without one) and shows it modally; true when OK stored.
    bool execute();
    /// Fills the controls from target and chooses the tabs and the page.
    void FormShow();
    /// The limit-to question, then storeProperties; false when the user chose to go back (nothing stored).
    bool OKBtnClick();
    void HelpBtnClick();
    void updateFollowLinksControls();
    void updateCredentialControls();
    /// Stores every control whose value differs from the target's (loose or exact, as each field wants).
    void storeProperties();
    /// Sets or clears bit of word by checked; a change sets propertiesChanged.
    void setFlagBit(bool checked, std::atomic<std::uint32_t>& word, std::uint32_t bit);
    void MIMETypesEditButtonClick();
    void PostDataEditButtonClick();

    /// Indexes of the dialog's images (in both lists).
    static constexpr int kImageEdit = 0;      ///< the POST data's Edit button
    static constexpr int kImageEditList = 1;  ///< the MIME types' Edit list button
    /// The image list the buttons show: the 32-pixel one above 167 dpi, else the 16-pixel one.
    const ImageList* images() const;
    /// Chooses the image list for dpi and gives the buttons their images from it.
    void takeImagesForDpi(int dpi);

    /// The help topic of the active page.
    const char16_t* helpTopic() const;
    int activePage() const;
    /// Whether the tab of page is shown.
    bool pageShown(int page) const;

    struct Ui;
    /// The controls; for the window code and tests.
    Ui& controls() const { return *ui; }

protected:
    void accept() override;

private:
    std::unique_ptr<Ui> ui;
    StrStoreW editBuffer;
    std::unique_ptr<TKXListEditorForm> mimeListEditor;
    std::unique_ptr<TKXListEditorForm> postDataEditor;
};

/// The one properties dialog; null until made.
extern TWizardPropertiesForm* WizardPropertiesForm;
/// The one properties dialog, made on first use with owner (the batch window) as its owner.
TWizardPropertiesForm& wizardPropertiesForm(QWidget* owner);
/// The batch window's properties of a new target that is not in the list yet (its EditTargetProperties for a new
/// target, asking first whether to follow its links): 1 cancelled, 0 otherwise, -2 when the dialog cannot be
/// made; 0 without a batch window, where nothing is shown.
std::int32_t showNewTargetProperties(BatchWizTargetClass& target);
