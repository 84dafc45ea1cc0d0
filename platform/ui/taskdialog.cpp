// taskdialog.cpp - the task dialog: a modal window over a plain description that answers with the pressed
// button.
#include "platform/ui/taskdialog.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/opendocument.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/widgethelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kIconSize = 32;
constexpr int kFooterIconSize = 16;

std::uint32_t footerIconBits(int footerIcon) {
    switch (footerIcon) {
    case kFooterIconWarning: return kMbIconWarning;
    case kFooterIconError: return kMbIconError;
    case kFooterIconInformation: return kMbIconInformation;
    default: return 0;
    }
}

bool hasButtonWithId(const std::vector<ModalButton>& buttons, int id) {
    for (const ModalButton& b : buttons)
        if (b.id == id) return true;
    return false;
}

/// The button Return presses: the one given, else the first one shown (without any default, Return and keypad
/// Enter would do nothing at all).
int effectiveDefaultButton(const TaskDialogModel& model) {
    // A default id counts only if one of the buttons carries it. With custom buttons 100 and 101,
    // a default of 101 is kept, while -1 falls through to 100, the first one shown.
    if (hasButtonWithId(model.customButtons, model.defaultButton) ||
        hasButtonWithId(model.standardButtons, model.defaultButton))
        return model.defaultButton;
    if (!model.customButtons.empty()) return model.customButtons.front().id;
    if (!model.standardButtons.empty()) return model.standardButtons.front().id;
    return -1;
}

QLabel* plainLabel(const std::u16string& text, QWidget* parent) {
    auto* label = new QLabel(toQString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/// Whether text laid out in font at width breaks its lines only after a space or at its own line breaks, never
/// inside a word (the line breaking of labels also breaks after "/" and "-", which would split a path).
bool breaksOnlyBetweenWords(QString text, const QFont& font, int width) {
    // QTextLayout breaks at a line separator but not at a plain newline. The swap is one character
    // for one, so the line positions below still fit text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    bool clean = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        // Judges each line that ends before the whole text does by its last character: a line
        // ending in "/home/" makes the width unclean, one ending in "my " does not. A line
        // separator counts as a space, so the text's own breaks pass.
        if (end > 0 && end < text.size() && !text.at(end - 1).isSpace()) clean = false;
    }
    layout.endLayout();
    return clean;
}

/// Gives a wrapping label the width its text reads best at; a wrapping label alone makes the dialog narrow and
/// breaks a path after any "/". Up to about half the screen the label is as wide as its longest line; a text
/// that would then break inside a word (a path, an address) gets the least width up to nearly the whole screen
/// at which it breaks only between words.
void setReadableWidth(QLabel* label) {
    const QScreen* screen = label->screen() ? label->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : scaleForDpi(800);
    // On a screen 1920 wide, with 500, 120 and 1000 left unscaled, soft is min(960, 500) = 500 and
    // hard is max(500, min(1800, 1000)) = 1000. The max keeps hard from falling below soft on a
    // very narrow screen.
    const int soft = std::min(screenWidth / 2, scaleForDpi(500));
    const int hard = std::max(soft, std::min(screenWidth - scaleForDpi(120), scaleForDpi(1000)));
    const QString text = label->text();
    const QFont font = label->font();
    const QFontMetrics metrics(font);
    int longestLine = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longestLine = std::max(longestLine, metrics.horizontalAdvance(line));
    // The label lays out as the metrics measure, give or take a pixel of rounding.
    constexpr int kSlack = 2;
    int width = std::min(longestLine, soft) + kSlack;
    int widest = std::min(longestLine + kSlack, hard);
    // With soft 500 and hard 1000, a longest line of 400 gives 402 for both widths and nothing is
    // searched. A line of 700 gives 502 and 702, and widening is considered only if 502 breaks a
    // word.
    if (width < widest && !breaksOnlyBetweenWords(text, font, width)) {
        if (breaksOnlyBetweenWords(text, font, widest)) {
            // The least clean width: width breaks a word, widest does not.
            while (widest - width > 1) {
                // Halves the gap while width stays unclean and widest stays clean. From 502 and
                // 702 the first middle is 602, which replaces widest if it is clean, else width.
                // The loop ends with the two one pixel apart.
                const int middle = width + (widest - width) / 2;
                (breaksOnlyBetweenWords(text, font, middle) ? widest : width) = middle;
            }
        }
        // After a search this is its clean end. If even the widest layout breaks a word, no search
        // ran and the label takes that width all the same.
        width = widest;
    }
    label->setMinimumWidth(width);
}

}  // namespace

// Builds the window from top to bottom: the icon beside the texts, input field and progress bar,
// then command links, the expand control, the button row and the footer. Qt's parent links own the
// widgets, so the destructor has nothing to free. The body reads model_, because the parameter has
// been moved from.
TaskDialog::TaskDialog(TaskDialogModel model, QWidget* parent) : QDialog(parent), model_(std::move(model)) {
    // Must come before any button is made: makeButton compares each id with this value, and
    // record() reports it.
    model_.defaultButton = effectiveDefaultButton(model_);
    setWindowTitle(toQString(model_.caption));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    const QPixmap icon = dialogIconPixmap(model_.icon, kIconSize);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon);
        iconLabel->setAlignment(Qt::AlignTop);
        top->addWidget(iconLabel);
    }
    auto* texts = new QVBoxLayout;
    if (!model_.instruction.empty()) {
        QLabel* instruction = plainLabel(model_.instruction, this);
        QFont font = instruction->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.25);
        instruction->setFont(font);
        // Has to follow setFont, since the width is measured with the label's current font, here
        // bold and a quarter larger.
        setReadableWidth(instruction);
        texts->addWidget(instruction);
    }
    if (!model_.content.empty()) {
        QLabel* content = plainLabel(model_.content, this);
        setReadableWidth(content);
        texts->addWidget(content);
    }
    buildInput(this, texts);
    if (model_.marquee) {
        auto* progress = new QProgressBar(this);
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        texts->addWidget(progress);
    }
    if (!model_.expandedText.empty()) {
        expandedLabel_ = plainLabel(model_.expandedText, this);
        // Hidden explicitly, so showing the dialog does not reveal it; this matches expanded_,
        // which starts as false.
        expandedLabel_->setVisible(false);
        texts->addWidget(expandedLabel_);
    }
    top->addLayout(texts, 1);
    layout->addLayout(top);

    if (model_.commandLinks) {
        for (const ModalButton& b : model_.customButtons) layout->addWidget(makeButton(b, /*commandLink=*/true));
    }
    // The control exists exactly when the expandable label does. setExpanded relies on that: it
    // tests the label and then uses both.
    if (expandedLabel_) {
        expandControl_ = new QPushButton(toQString(model_.collapseControlText), this);
        expandControl_->setFlat(true);
        // An auto-default button becomes the dialog's default while it has the focus, which would
        // take Return away from the chosen button.
        expandControl_->setAutoDefault(false);
        connect(expandControl_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
        auto* row = new QHBoxLayout;
        row->addWidget(expandControl_);
        row->addStretch(1);
        layout->addLayout(row);
    }
    addButtonRow(layout);
    addFooter(layout);
}

TaskDialog::~TaskDialog() = default;

// Creates the field for inputKind and keeps it in input_. inputText() and setInputText() later go
// by that widget's real type, not by inputKind; without a field input_ stays null.
void TaskDialog::buildInput(QWidget* parent, QVBoxLayout* layout) {
    const QString text = toQString(model_.inputText);
    switch (model_.inputKind) {
    case kInputNone:
        return;
    case kInputMemo: {
        auto* memo = new QPlainTextEdit(text, parent);
        input_ = memo;
        break;
    }
    case kInputEditableCombo:
    case kInputComboList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(model_.inputKind == kInputEditableCombo);
        // A combo that is not editable can show only its own items, so the text has to be added
        // before it can be made current. An empty text adds no blank entry.
        if (!text.isEmpty()) combo->addItem(text);
        combo->setCurrentText(text);
        input_ = combo;
        break;
    }
    case kInputDate: {
        // An empty text or one not in ISO form starts the field at today's date; the time field
        // below falls back to the current time in the same way.
        QDate date = QDate::fromString(text, Qt::ISODate);
        auto* edit = new QDateEdit(date.isValid() ? date : QDate::currentDate(), parent);
        edit->setCalendarPopup(true);
        input_ = edit;
        break;
    }
    case kInputTime: {
        QTime time = QTime::fromString(text, Qt::ISODate);
        input_ = new QTimeEdit(time.isValid() ? time : QTime::currentTime(), parent);
        break;
    }
    default: {
        auto* edit = new QLineEdit(text, parent);
        if (model_.inputKind == kInputPassword) edit->setEchoMode(QLineEdit::Password);
        input_ = edit;
        break;
    }
    }
    layout->addWidget(input_);
}

void TaskDialog::addButtonRow(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    if (!model_.verificationText.empty()) {
        verification_ = new QCheckBox(toQString(model_.verificationText), this);
        // Set before the connection is made, so the starting state does not count as a change.
        verification_->setChecked(model_.verificationChecked);
        connect(verification_, &QCheckBox::toggled, this, [this](bool checked) {
            if (verificationHandler_) verificationHandler_(checked);
        });
        row->addWidget(verification_);
    }
    row->addStretch(1);
    // Custom buttons come before the standard ones, the order effectiveDefaultButton follows when
    // it picks the first. As command links they are already in the layout from the constructor, so
    // adding them here would show them twice.
    if (!model_.commandLinks) {
        for (const ModalButton& b : model_.customButtons) row->addWidget(makeButton(b, /*commandLink=*/false));
    }
    for (const ModalButton& b : model_.standardButtons) row->addWidget(makeButton(b, /*commandLink=*/false));
    layout->addLayout(row);
}

void TaskDialog::addFooter(QVBoxLayout* layout) {
    if (model_.footer.empty()) return;
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    const QPixmap icon = dialogIconPixmap(footerIconBits(model_.footerIcon), kFooterIconSize);
    if (!icon.isNull()) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon);
        iconLabel->setAlignment(Qt::AlignTop);
        row->addWidget(iconLabel);
    }
    auto* footer = new QLabel(toQString(model_.footer), this);
    footer->setTextFormat(Qt::RichText);
    footer->setWordWrap(true);
    if (model_.linksLive) {
        footer->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // Links open through the desktop, never by the label itself.
        footer->setOpenExternalLinks(false);
        connect(footer, &QLabel::linkActivated, this,
                [this](const QString& link) { openDocument(this, fromQString(link).c_str(), 0); });
    } else {
        footer->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    row->addWidget(footer, 1);
    layout->addLayout(row);
}

QPushButton* TaskDialog::makeButton(const ModalButton& button, bool commandLink) {
    QPushButton* widget = commandLink ? new QCommandLinkButton(toQString(button.caption), this)
                                      : new QPushButton(toQString(button.caption), this);
    widget->setAutoDefault(false);
    widget->setDefault(button.id == model_.defaultButton);
    widget->setProperty("taskDialogButton", button.id);
    const int id = button.id;
    connect(widget, &QPushButton::clicked, this, [this, id] { pressButton(id); });
    return widget;
}

// Describes the dialog from model_, not from its widgets: ticking the box or typing later changes
// neither verificationChecked nor inputText in the record. Any input field turns the kind into
// InputDialog.
ModalDialogRecord TaskDialog::record() const {
    ModalDialogRecord r;
    r.kind = model_.inputKind == kInputNone ? ModalKind::TaskDialog : ModalKind::InputDialog;
    r.caption = model_.caption;
    r.instruction = model_.instruction;
    r.text = model_.content;
    r.buttons = model_.customButtons;
    r.buttons.insert(r.buttons.end(), model_.standardButtons.begin(), model_.standardButtons.end());
    r.icon = static_cast<int>(model_.icon);
    r.defaultButton = model_.defaultButton;
    r.footer = model_.footer;
    r.footerIcon = model_.footerIcon;
    r.expandedText = model_.expandedText;
    r.verificationText = model_.verificationText;
    r.verificationChecked = model_.verificationChecked;
    r.inputKind = model_.inputKind;
    r.inputText = model_.inputText;
    return r;
}

int TaskDialog::execModal() { return ModalReplyLayer::exec(*this, record()); }

// done() hides the dialog and makes id its result. The id is not compared with the buttons, and
// allowCancel plays no part, so a Cancel button still closes a dialog that ignores Esc.
void TaskDialog::pressButton(int id) { done(id); }

bool TaskDialog::verificationChecked() const { return verification_ && verification_->isChecked(); }

void TaskDialog::setVerificationChecked(bool checked) {
    if (verification_) verification_->setChecked(checked);
}

void TaskDialog::setVerificationHandler(std::function<void(bool)> handler) {
    verificationHandler_ = std::move(handler);
}

// qobject_cast of a null input_ gives null, so a dialog without a field falls through to the empty
// text at the end.
std::u16string TaskDialog::inputText() const {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(input_)) return fromQString(memo->toPlainText());
    if (auto* combo = qobject_cast<QComboBox*>(input_)) return fromQString(combo->currentText());
    if (auto* date = qobject_cast<QDateEdit*>(input_)) return fromQString(date->date().toString(Qt::ISODate));
    if (auto* time = qobject_cast<QTimeEdit*>(input_)) return fromQString(time->time().toString(Qt::ISODate));
    if (auto* edit = qobject_cast<QLineEdit*>(input_)) return fromQString(edit->text());
    return {};
}

void TaskDialog::setInputText(const std::u16string& text) {
    const QString value = toQString(text);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(input_)) {
        memo->setPlainText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(input_)) {
        if (combo->isEditable()) {
            combo->setCurrentText(value);
        } else {
            // On a fixed list setCurrentText ignores a text that is not among the items, so a
            // missing one is added first.
            if (combo->findText(value) < 0) combo->addItem(value);
            combo->setCurrentText(value);
        }
    } else if (auto* date = qobject_cast<QDateEdit*>(input_)) {
        // An unreadable text gives an invalid date, which QDateEdit ignores, so the field keeps
        // its value instead of going to today as in buildInput. The time field below behaves
        // alike.
        date->setDate(QDate::fromString(value, Qt::ISODate));
    } else if (auto* time = qobject_cast<QTimeEdit*>(input_)) {
        time->setTime(QTime::fromString(value, Qt::ISODate));
    } else if (auto* edit = qobject_cast<QLineEdit*>(input_)) {
        edit->setText(value);
    }
}

void TaskDialog::setExpanded(bool expanded) {
    if (!expandedLabel_) return;
    // Changed only when there is a text to expand, so isExpanded() stays false in a dialog without
    // one.
    expanded_ = expanded;
    expandedLabel_->setVisible(expanded);
    expandControl_->setText(toQString(expanded ? model_.expandControlText : model_.collapseControlText));
}

// Values the reply does not set leave the dialog as it is. A box that really changes also reaches
// the verification handler, and no button is pressed here.
void TaskDialog::applyReply(const ModalReply& reply) {
    if (reply.verificationChecked) setVerificationChecked(*reply.verificationChecked);
    if (reply.inputText) setInputText(*reply.inputText);
}

// QDialog sends both Esc and the close box here. Without done() the dialog stays visible, and
// QDialog then ignores the close request.
void TaskDialog::reject() {
    if (model_.allowCancel) done(kIdCancel);
}
