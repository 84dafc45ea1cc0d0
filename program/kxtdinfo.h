// kxtdinfo.h - KXTDInfo, the description of a task dialog beyond the message-box arguments: instruction,
// footer, expanded text, verification box, custom buttons, input text and flags.
//
// The description owns all its texts and its button list. The footer is markup (links in it can be followed):
// the footer setters escape the text they are given unless option kTextIsMarkup says it is the system's own
// markup, so text from documents, the engine or the web never turns into markup. Every other text is plain.
#pragma once

#include "core/strstorew.h"

#include <cstdint>
#include <memory>

class QWidget;
class StringArrayStoreW;

class KXTDInfo {
public:
    /// Bits of flags.
    static constexpr std::int32_t kLinks = 0x1;               ///< links in the footer are live (the default)
    static constexpr std::int32_t kMarquee = 0x2;             ///< a marquee progress bar; the dialog is kept
    static constexpr std::int32_t kCommandLinks = 0x4;        ///< custom buttons shown as command links
    static constexpr std::int32_t kCancel = 0x8;              ///< a Cancel button is added
    static constexpr std::int32_t kNoOk = 0x10;               ///< the OK button is removed
    static constexpr std::int32_t kInstructionOnce = 0x20;    ///< the instruction is emptied after showing
    static constexpr std::int32_t kFooterOnce = 0x40;         ///< the footer is emptied after showing
    static constexpr std::int32_t kExpandedOnce = 0x80;       ///< the expanded text is emptied after showing
    static constexpr std::int32_t kVerificationChecked = 0x100;  ///< the box starts ticked; afterwards its state
    static constexpr std::int32_t kSaveButtons = 0x200;       ///< "&Save" (100) and "Do&n't Save" (101)
    static constexpr std::int32_t kNoCancel = 0x400;          ///< with kSaveButtons or kReloadButtons: no Cancel
    static constexpr std::int32_t kReloadButtons = 0x800;     ///< "&Reload" (100) and "Do&n't Reload" (101)
    static constexpr std::int32_t kReloadAll = 0x1000;        ///< with kReloadButtons: also "Reload &All" (102)

    /// Kind of a plain task dialog; any other kind is the input type of an input dialog (TaskDialogInputKind).
    static constexpr std::int32_t kKindTaskDialog = 6;

    /// Options of the text setters.
    static constexpr std::uint32_t kTextOnce = 0x1;      ///< empty the text after showing
    static constexpr std::uint32_t kTextIsMarkup = 0x2;  ///< links on; a footer text is the system's own markup

    StrStoreW mainInstruction;                          ///< replaces the instruction argument when not empty
    std::unique_ptr<StrStoreW> verificationText;        ///< null: no verification box
    std::unique_ptr<StrStoreW> collapseControlText;     ///< null: "More..."
    std::unique_ptr<StrStoreW> expandControlText;       ///< null: "Less..."
    std::unique_ptr<StrStoreW> expandedText;            ///< plain text; null: none
    std::unique_ptr<StrStoreW> footerText;              ///< markup; null: none
    std::unique_ptr<StrStoreW> inputText;               ///< the input dialog's text, in and out
    std::unique_ptr<StringArrayStoreW> customButtons;   ///< created by the first addButton
    std::int32_t flags = kLinks;
    std::int32_t defaultButton = -1;                    ///< -1 none; 0 the first custom button; else a button id
    std::int32_t footerIcon = 0;                        ///< 0 none, 1 warning, 3 error, 4 information
    std::int32_t verificationState = 0;                 ///< bit 1 follows the box while the dialog is open
    std::int32_t kind = kKindTaskDialog;
    QWidget* ownerWindow = nullptr;                     ///< borrowed
    bool useOwnerWindow = false;                        ///< the owner window is the dialog's parent

    explicit KXTDInfo(QWidget* ownerWindow = nullptr);
    /// The owner window with the flag that makes it the dialog's parent.
    KXTDInfo(QWidget* ownerWindow, bool useOwnerWindow);
    ~KXTDInfo();
    KXTDInfo(const KXTDInfo&) = delete;
    KXTDInfo& operator=(const KXTDInfo&) = delete;

    /// Appends a custom button; they answer 100, 101, ... in order. A null caption is ignored.
    void addButton(const char16_t* caption);
    /// Sets the expanded text (plain). Option kTextOnce sets kExpandedOnce, kTextIsMarkup sets kLinks.
    void setExpandedText(const char16_t* text, std::uint32_t options);
    /// Sets the footer with the information icon (4); the text is escaped unless kTextIsMarkup. Option
    /// kTextOnce sets kFooterOnce, kTextIsMarkup sets kLinks.
    void setFooterInformation(const char16_t* text, std::uint32_t options);
    /// The same with the warning icon (1).
    void setFooterWarning(const char16_t* text, std::uint32_t options);

private:
    void setFooter(const char16_t* text, std::uint32_t options, std::int32_t icon);
};

/// Kind of warnUnsavedChanges that sets the footer.
inline constexpr int kUnsavedChangesFooter = 1;
/// For kind 1 sets the warning footer "Changes will be lost if not saved."; other kinds and a null info do
/// nothing.
void warnUnsavedChanges(KXTDInfo* info, int kind);
