// spellcheckdialog.cpp - SpellCheckDialog, the modal spelling dialog, and runSpellCheck.
#include "platform/spell/spellcheckdialog.h"

#include "core/char16.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/qtstrings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Shows one misspelled word at a time in a modal dialog and turns the way it was closed into a
// SpellDecision for the session. Each button closes the dialog with a number that encodes its
// action, and decision maps that number back and adds the text of the change field. runSpellCheck
// makes a new dialog for each query the session raises, then reports the outcome through the
// options' callbacks and a message box.
struct ActionButton {
    const char* caption;
    SpellAction action;
};

// Buttons appear in this order from top to bottom. The letter after & is the keyboard shortcut, so
// those letters must differ from each other and from the t of "Change &to:".
constexpr ActionButton kButtons[] = {
    {"&Change", SpellAction::Change},   {"Change A&ll", SpellAction::ChangeAll}, {"&Ignore", SpellAction::Ignore},
    {"I&gnore All", SpellAction::IgnoreAll}, {"&Add", SpellAction::Add},     {"Cancel", SpellAction::Cancel},
};

// Only 1 takes the singular: 0 gives "0 words checked."
std::u16string wordCount(std::size_t words) {
    return joinText({decimalText(words), words == 1 ? u" word checked." : u" words checked."});
}

}  // namespace

SpellCheckDialog::SpellCheckDialog(const SpellQuery& query, QWidget* owner) : QDialog(owner) {
    setWindowTitle(toQString(kSpellCheckCaption));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    // Outside text: plain text only, never markup.
    word_ = new QLabel(toQString(query.word), this);
    word_->setObjectName(QString::fromLatin1(kWordName));
    word_->setTextFormat(Qt::PlainText);
    word_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(word_, 0, 1);

    context_ = new QPlainTextEdit(this);
    context_->setObjectName(QString::fromLatin1(kContextName));
    context_->setReadOnly(true);
    context_->setPlainText(toQString(query.context));
    context_->setMaximumHeight(context_->fontMetrics().lineSpacing() * 4);
    QTextCursor mark(context_->document());
    // The first call places the anchor, the second moves only the position. With contextOffset 4
    // and a word of 5 units, 4 to 9 is marked.
    mark.setPosition(static_cast<int>(query.contextOffset));
    mark.setPosition(static_cast<int>(query.contextOffset + query.word.size()), QTextCursor::KeepAnchor);
    // An extra selection is painted over the text, leaving the document and the user's own
    // selection as they are.
    QTextEdit::ExtraSelection selection;
    selection.cursor = mark;
    selection.format.setFontWeight(QFont::Bold);
    selection.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    selection.format.setUnderlineColor(Qt::red);
    context_->setExtraSelections({selection});
    grid->addWidget(context_, 1, 0, 1, 2);

    auto* changeLabel = new QLabel(QStringLiteral("Change &to:"), this);
    grid->addWidget(changeLabel, 2, 0);
    changeTo_ = new QLineEdit(this);
    changeLabel->setBuddy(changeTo_);
    changeTo_->setObjectName(QString::fromLatin1(kChangeToName));
    changeTo_->setText(toQString(query.suggestions.empty() ? query.word : query.suggestions.front()));
    grid->addWidget(changeTo_, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Suggestions:"), this), 3, 0, Qt::AlignTop);
    suggestions_ = new QListWidget(this);
    suggestions_->setObjectName(QString::fromLatin1(kSuggestionsName));
    for (const std::u16string& each : query.suggestions) suggestions_->addItem(toQString(each));
    // Done before the connections below, since the change field already holds the first
    // suggestion.
    if (suggestions_->count() > 0) suggestions_->setCurrentRow(0);
    connect(suggestions_, &QListWidget::currentTextChanged, changeTo_, &QLineEdit::setText);
    // The first click of the pair has made the item current, so its text is already in the change
    // field when Change is reported.
    connect(suggestions_, &QListWidget::itemDoubleClicked, this,
            [this] { done(resultFor(SpellAction::Change)); });
    grid->addWidget(suggestions_, 3, 1);

    auto* buttons = new QVBoxLayout;
    for (const ActionButton& each : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(each.caption), this);
        const int result = resultFor(each.action);
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
        // Enter in the change field therefore answers Change.
        if (each.action == SpellAction::Change) button->setDefault(true);
    }
    buttons->addStretch();
    // Third column, spanning the four rows of fields.
    grid->addLayout(buttons, 0, 2, 4, 1);
}

SpellDecision SpellCheckDialog::decision(int result) const {
    SpellDecision decision;
    // Escape or the window's close button gives QDialog::Rejected, which is 0 and so below
    // kResultBase. The upper bound needs Cancel to stay the largest value of SpellAction; an
    // action placed after it would be read as a cancel.
    if (result < kResultBase || result > resultFor(SpellAction::Cancel)) return decision;  // closed: cancel
    decision.action = static_cast<SpellAction>(result - kResultBase);
    // Filled in for each action, so the replacement means something only with the two Change
    // answers.
    decision.replacement = fromQString(changeTo_->text());
    return decision;
}

std::u16string spellCheckEndText(const SpellCheckSession::Outcome& outcome, const SpellCheckRunOptions& options) {
    std::u16string text = outcome.cancelled ? u"The spell check was canceled." : u"The spell check is complete.";
    // getString can reword the first sentence only; the word count is appended afterwards.
    if (options.getString) options.getString(kEndOfCheckString, outcome.cancelled, text);
    return joinText({text, u"\n\n", wordCount(outcome.wordsChecked)});
}

SpellCheckSession::Outcome runSpellCheck(SpellCheckSession& session, std::size_t begin, std::size_t end,
                                         const SpellCheckRunOptions& options) {
    const SpellCheckSession::Outcome outcome = session.run(begin, end, [&](const SpellQuery& query) {
        // The dialog lives for one query. Its answer must be read before the lambda returns,
        // because decision takes the replacement from the change field.
        SpellCheckDialog dialog(query, options.owner);
        ModalDialogRecord record;
        record.kind = ModalKind::Form;
        record.caption = kSpellCheckCaption;
        record.instruction = query.word;
        record.text = query.context;
        return dialog.decision(ModalReplyLayer::exec(dialog, record));
    });
    if (options.completed) options.completed();
    if (options.endMessage) {
        // Kept in a variable so that the pointer passed on stays valid while the box is open.
        const std::u16string text = spellCheckEndText(outcome, options);
        showMessageBox(options.owner, text.c_str(), kSpellCheckCaption, kMbIconInformation);
    }
    return outcome;
}
