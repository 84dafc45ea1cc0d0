// tkxtipform.h - TKXTipForm, the small window of tips: the start-up tips the user pages through and the one-time
// notes a feature shows until the user ticks "&Do not show this again"; and the place it keeps in the settings.
//
// The window is a dialog that stays on top and takes the focus when it shows; given an owner it is modal,
// through the modal-reply layer. While another modal window of the program blocks it, it is not kept above that
// window. Its texts are plain text. Main thread only.
#pragma once

#include <cstdint>

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QCloseEvent;
class QPlainTextEdit;
class QPushButton;
class StrStoreExW;

/// Bits of showTip's flags.
inline constexpr std::uint32_t kShowTipAlways = 0x1;  ///< show even when the bit is clear (or start-up is not over)
inline constexpr std::uint32_t kShowTipModal = 0x2;


class TKXTipForm : public QDialog {
public:
    /// The dialog font, a height of 300 pixels at 96 dpi, the stored placement ("TipFormPosition"); no list,
    /// index 0, count 0, show-at-start-up 1, no centring owner, no flag word.
    explicit TKXTipForm(QWidget* owner);
    /// Stores the state as FormClose does, and forgets itself as the open one-time tip.
    ~TKXTipForm() override;
    TKXTipForm(const TKXTipForm&) = delete;
    TKXTipForm& operator=(const TKXTipForm&) = delete;

    /// The start-up list (ended by an empty text) or null for one-time mode.
    const char16_t* const* tips = nullptr;
    std::int32_t currentIndex = 0;
    std::int32_t count = 0;
    std::int32_t showAtStartup = 1;
    /// The window the dialog is centred over; null: none.
    QWidget* centringOwner = nullptr;
    /// Where a one-time tip records whether it may show again: the word and its bit; null: none.
    std::uint32_t* flagWord = nullptr;
    std::uint32_t flagBit = 0;

    QPlainTextEdit* TipTextBox = nullptr;
    QCheckBox* NotAgainCheckBox = nullptr;
    QPushButton* PreviousTipButton = nullptr;
    QPushButton* NextTipButton = nullptr;
    QPushButton* OKBtn = nullptr;

    /// With a list: counts it, brings the index below the count, steps to the next tip and shows the page
    /// buttons and "&Show tips at startup" ticked by showAtStartup. Without: no page buttons and an unticked
    /// "&Do not show this again". Then centres the dialog over its centring owner.
    void SetupTips();
    /// Loads tip index of the list and sets the caption "Tip #<index + 1> of <count>"; nothing outside.
    void showTipAt(std::int32_t index);
    /// Puts text in the box below one empty line (unless it starts with a line feed), a line per piece.
    void loadTipText(const char16_t* text);
    /// Shows the window in front with the focus on OK, so that Enter or Escape closes it; the window that was
    /// active before gets the activation back when this one closes.
    void showAndFocus();
    void NextTipButtonClick();
    void PreviousTipButtonClick();
    void OKBtnClick();
    /// Stores the state: the flag bit (cleared when ticked), the placement, and with a list the tick, the index
    /// and TipFlags' start-up bit.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool event(QEvent* event) override;

private:
    /// Sets or clears the stays-on-top hint without hiding the window.
    void keepOnTop(bool onTop);
    /// Gives the activation back to the window that was active when this one showed, unless another took it.
    void returnActivation();
    QPointer<QWidget> activeBefore_;
};

/// The 34 start-up tips, ended by an empty text; the last names the maker's home page and is left out while no
/// host is set. The list stays valid for the program's life (main thread).
const char16_t* const* startupTips();

/// Offers a one-time tip: without a flag word nothing; shown when bit is set in *tipFlags and start-up has
/// finished, or with kShowTipAlways. The tip open before is freed. With an owner it is modal (freed after it
/// closed); without, it stays open until the next one. Returns 1 when shown, else 0.
int showTip(QWidget* owner, const char16_t* text, std::uint32_t* tipFlags, std::uint32_t bit, std::uint32_t flags);

/// The one-time tip dialog open now; null when none.
TKXTipForm* openOneTimeTip();
/// The tip window on screen (the one-time tip or the start-up tips); null when none shows (a minimised tip does
/// not). While one shows, no key reaches an editor showing a document, unless a modal window other than the tip is
/// active: such a key brings the tip forward instead.
TKXTipForm* tipOnScreen();
/// The tip window open (the one-time tip or the start-up tips), on screen or minimised; null when none. The
/// start-up windows that follow a tip wait until it is closed: one shown over a minimised tip would take the
/// keys meant for the page.
TKXTipForm* openTip();
/// The start-up tips window (made by showTipsWindow, owned by the main window); null when none.
TKXTipForm*& startupTipsForm();

/// The tips window's place ("TipFormPosition" under the Interface key), read and written by the settings
/// reader and writer.
StrStoreExW& TipFormPosition();
