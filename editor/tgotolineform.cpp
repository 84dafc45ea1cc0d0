// tgotolineform.cpp - the Go To Line dialog and the reading of its boxes.
#include "editor/tgotolineform.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <charconv>
#include <string>

namespace {

/// The box's text as a 32-bit integer (an optional sign, then digits only); nothing for any other text.
std::optional<std::int32_t> readInteger(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t c : text) {
        // The check precedes the narrowing cast, which would drop the high bits: U+0131 would turn
        // into 0x31, the digit 1.
        if (c > 0x7F) return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    std::size_t start = 0;
    if (!ascii.empty() && ascii[0] == '+') start = 1;  // from_chars takes a minus sign only
    // Refuses an empty text and a lone plus; testing the size first keeps ascii[start] on a real
    // character.
    if (start == ascii.size() || ascii[start] == '+') return std::nullopt;
    std::int32_t value = 0;
    const char* first = ascii.data() + start;
    const char* last = ascii.data() + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so "12a" is refused because end falls
    // short of last, and "2147483648" because it does not fit a signed 32-bit integer.
    if (error != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

GoToLineTarget readGoToLineBoxes(std::u16string_view lineText, std::u16string_view charText,
                                 const GoToLineDocument& document) {
    GoToLineTarget target;
    std::optional<std::int32_t> line;  // from 0
    if (!lineText.empty()) {
        const auto number = readInteger(lineText);
        if (number && *number >= 1 && *number <= document.lineCount) {
            line = *number - 1;
            target.offset = document.lineStart(*line);
        } else {
            target.error = GoToLineTarget::InvalidLine;
        }
    }
    if (!charText.empty()) {
        const auto position = readInteger(charText);
        if (!position || *position <= 0) {
            // A line error already recorded takes precedence. After a valid line, offset keeps
            // that line's start even though the error is set.
            if (target.error == GoToLineTarget::None) target.error = GoToLineTarget::InvalidPosition;
        } else {
            const std::int32_t inLine = line ? *line : document.caretLine;
            const std::int32_t length = document.lineLength(inLine);
            // Clamping before the addition keeps a huge position from overflowing. For a line
            // starting at 100 with length 20, position 5 gives 100 + 5 - 1 = 104, and position 50
            // becomes column 21 and gives 120, the line's end.
            const std::int32_t column = *position > length ? length + 1 : *position;
            target.offset = document.lineStart(inLine) + column - 1;
        }
    }
    return target;
}

TGoToLineForm::TGoToLineForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Go To Line"));
    // A dialog border with the system menu only: no minimise, maximise or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Limits typing to digits or nothing, but not their number, so readInteger still has to refuse
    // values beyond 32 bits. One validator serves both boxes and belongs to the dialog.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    GoToLineLabel = new QLabel(this);
    GoToLineLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GoToLineEdit = new QLineEdit(this);
    GoToLineEdit->setValidator(digits);
    GoToLineLabel->setBuddy(GoToLineEdit);
    GoToCharLabel = new QLabel(QStringLiteral("Go to &char position:"), this);
    GoToCharLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GoToCharEdit = new QLineEdit(this);
    GoToCharEdit->setValidator(digits);
    GoToCharLabel->setBuddy(GoToCharEdit);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    // OK closes the dialog without judging the boxes; readGoToLineBoxes does that from their
    // texts.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QFormLayout;
    fields->addRow(GoToLineLabel, GoToLineEdit);
    fields->addRow(GoToCharLabel, GoToCharEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    GoToLineEdit->setFocus();
}
