// messagebox.h - the system's message box, answering with the platform's message-box result numbers.
//
// The type word is the original platform's: the low four bits choose the buttons, the next four the icon,
// bits 8 to 11 the default button and 0x10000 brings the box to the foreground.
#pragma once

#include "platform/ui/modalreply.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QPixmap;

/// Results of message boxes and task dialogs.
enum DialogResult : int {
    kIdNone = 0,  ///< no button: the dialog was not answered
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
    kIdTryAgain = 10,
    kIdContinue = 11,
};

/// Bits of the type word.
inline constexpr std::uint32_t kMbButtonsMask = 0x0000F;
inline constexpr std::uint32_t kMbButtonsOk = 0x00000;  ///< OK alone
inline constexpr std::uint32_t kMbButtonsOkCancel = 0x00001;  ///< the OK and Cancel buttons
inline constexpr std::uint32_t kMbButtonsAbortRetryIgnore = 0x00002;
inline constexpr std::uint32_t kMbButtonsYesNoCancel = 0x00003;  ///< the Yes, No and Cancel buttons
inline constexpr std::uint32_t kMbButtonsYesNo = 0x00004;  ///< the Yes and No buttons
inline constexpr std::uint32_t kMbButtonsRetryCancel = 0x00005;
inline constexpr std::uint32_t kMbButtonsCancelTryContinue = 0x00006;  ///< Cancel, Try Again and Continue
inline constexpr std::uint32_t kMbIconMask = 0x000F0;
inline constexpr std::uint32_t kMbIconError = 0x00010;
inline constexpr std::uint32_t kMbIconQuestion = 0x00020;
inline constexpr std::uint32_t kMbIconWarning = 0x00030;
inline constexpr std::uint32_t kMbIconInformation = 0x00040;
inline constexpr std::uint32_t kMbDefaultButtonMask = 0x00F00;  ///< 0x100: the second button, 0x200 the third, ...
inline constexpr std::uint32_t kMbDefaultButton2 = 0x00100;  ///< the second button is the default (No of Yes/No)
inline constexpr std::uint32_t kMbSetForeground = 0x10000;

/// The icon of a dialog for the icon bits (kMbIconError ... kMbIconInformation); a null pixmap for others.
QPixmap dialogIconPixmap(std::uint32_t iconBits, int size);

/// A message box: the icon, the text as plain text and a row of buttons, each closing it with its result.
class MessageBoxDialog : public QDialog {
    Q_OBJECT

public:
    /// Buttons by the low nibble (kMbButtons...); any value without a name gives OK alone.
    MessageBoxDialog(QWidget* parent, const std::u16string& text, const std::u16string& caption, std::uint32_t type);

    /// The record the modal-reply layer keeps of this box.
    const ModalDialogRecord& record() const noexcept { return record_; }

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    /// Esc and the close box give Cancel when there is a Cancel button, OK when OK is the only button, and
    /// are ignored otherwise.
    void reject() override;

private:
    ModalDialogRecord record_;
    int escapeResult_ = -1;
    bool foreground_ = false;
};

/// The answer of a box of type closed without a button (Esc, the close box): Cancel where it has a Cancel
/// button, OK where OK is its only button, else kIdNone (such a box cannot be closed that way).
int dismissedMessageBoxResult(std::uint32_t type);

/// Shows a message box over parent (null: none) through the modal-reply layer and returns the pressed button.
/// A null text or caption is empty. From another thread the box is shown on the main thread while the caller
/// waits; when that thread's hand-overs are refused (the program ending, or the thread's owner stopping it) no
/// box shows and the answer is dismissedMessageBoxResult: nobody chose, so the caller takes its cautious path.
int showMessageBox(QWidget* parent, const char16_t* text, const char16_t* caption, std::uint32_t type);
