// messagebox.cpp - the system's message box, answering with the platform's message-box result numbers.
#include "platform/ui/messagebox.h"

#include "platform/ui/qtstrings.h"
#include "platform/ui/zolapplication.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

/// The buttons of a message box for the low nibble of its type.
std::vector<ModalButton> messageBoxButtons(std::uint32_t type) {
    // The order matters: the buttons are laid out in it, and the default-button bits count along
    // it.
    switch (type & kMbButtonsMask) {
    case kMbButtonsOkCancel: return {{kIdOk, u"OK"}, {kIdCancel, u"Cancel"}};
    case kMbButtonsAbortRetryIgnore: return {{kIdAbort, u"&Abort"}, {kIdRetry, u"&Retry"}, {kIdIgnore, u"&Ignore"}};
    case kMbButtonsYesNoCancel: return {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}, {kIdCancel, u"Cancel"}};
    case kMbButtonsYesNo: return {{kIdYes, u"&Yes"}, {kIdNo, u"&No"}};
    case kMbButtonsRetryCancel: return {{kIdRetry, u"&Retry"}, {kIdCancel, u"Cancel"}};
    case kMbButtonsCancelTryContinue:
        return {{kIdCancel, u"Cancel"}, {kIdTryAgain, u"&Try Again"}, {kIdContinue, u"&Continue"}};
    default: return {{kIdOk, u"OK"}};
    }
}

/// Esc's answer on these buttons: Cancel where there is one, OK where it is the only button, else none.
int dismissedResult(const std::vector<ModalButton>& buttons) {
    // Yes, No and Cancel give kIdCancel; Yes and No alone give kIdNone, as neither is a neutral
    // way out.
    for (const ModalButton& b : buttons)
        if (b.id == kIdCancel) return kIdCancel;
    return buttons.size() == 1 && buttons[0].id == kIdOk ? kIdOk : kIdNone;
}

}  // namespace

int dismissedMessageBoxResult(std::uint32_t type) { return dismissedResult(messageBoxButtons(type)); }

QPixmap dialogIconPixmap(std::uint32_t iconBits, int size) {
    QStyle::StandardPixmap which;
    // The mask lets callers pass a whole type word, as the dialog's constructor does.
    switch (iconBits & kMbIconMask) {
    case kMbIconError: which = QStyle::SP_MessageBoxCritical; break;
    case kMbIconQuestion: which = QStyle::SP_MessageBoxQuestion; break;
    case kMbIconWarning: which = QStyle::SP_MessageBoxWarning; break;
    case kMbIconInformation: which = QStyle::SP_MessageBoxInformation; break;
    default: return {};
    }
    return QApplication::style()->standardIcon(which).pixmap(size, size);
}

// Fills the record first and builds the widgets from the same values, so a script reads the same
// buttons and default that the window would show.
MessageBoxDialog::MessageBoxDialog(QWidget* parent, const std::u16string& text, const std::u16string& caption,
                                   std::uint32_t type)
    : QDialog(parent) {
    record_.kind = ModalKind::MessageBox;
    record_.caption = caption;
    record_.text = text;
    record_.buttons = messageBoxButtons(type);
    record_.icon = static_cast<int>(type & kMbIconMask);
    // The default bits become a zero-based position. Type 0x104 is Yes and No with position 1, so
    // No is the default; 0x204 asks for position 2, which two buttons don't have, and falls back
    // to the first, Yes.
    const std::size_t defaultIndex = (type & kMbDefaultButtonMask) >> 8;
    record_.defaultButton =
        record_.buttons[defaultIndex < record_.buttons.size() ? defaultIndex : 0].id;

    const int dismissed = dismissedResult(record_.buttons);
    // With no dismissing answer escapeResult_ stays -1, which reject takes as a sign to keep the
    // box open.
    if (dismissed != kIdNone) escapeResult_ = dismissed;

    foreground_ = (type & kMbSetForeground) != 0;
    setWindowTitle(toQString(caption));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    const QPixmap icon = dialogIconPixmap(type, 32);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon);
        iconLabel->setAlignment(Qt::AlignTop);
        body->addWidget(iconLabel);
    }
    auto* textLabel = new QLabel(toQString(text), this);
    // Without this the label could guess that a text with tags is rich text and render it.
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(textLabel, 1);
    layout->addLayout(body);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const ModalButton& b : record_.buttons) {
        auto* button = new QPushButton(toQString(b.caption), this);
        // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press
        // the focused one instead of the default chosen here.
        button->setAutoDefault(false);
        button->setDefault(b.id == record_.defaultButton);
        const int id = b.id;
        // The id is captured by value, and done closes the box with it as the result, without
        // passing through reject.
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        row->addWidget(button);
    }
    layout->addLayout(row);
}

void MessageBoxDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (foreground_) {
        raise();
        activateWindow();
    }
}

void MessageBoxDialog::reject() {
    // QDialog sends both Esc and the close box here, so doing nothing leaves the box open until a
    // button is pressed.
    if (escapeResult_ >= 0) done(escapeResult_);
}

int showMessageBox(QWidget* parent, const char16_t* text, const char16_t* caption, std::uint32_t type) {
    if (!isMainThread()) {
        int result = kIdNone;
        // The call runs itself again on the main thread and writes into this frame's result; the
        // references and the raw text pointers hold because the caller waits.
        if (!tryHandOverToMainThread([&] { result = showMessageBox(parent, text, caption, type); }))
            return dismissedMessageBoxResult(type);
        return result;
    }
    // A null pointer must not reach the std::u16string constructor, so it becomes an empty string
    // first.
    MessageBoxDialog box(parent, text ? std::u16string(text) : std::u16string(),
                         caption ? std::u16string(caption) : std::u16string(), type);
    // Going through the layer instead of calling box.exec() is what lets a script record and
    // answer the box.
    return ModalReplyLayer::exec(box, box.record());
}
