// spellcheckdialog.h - SpellCheckDialog, the modal spelling dialog: the misspelled word, its context, the
// suggestions and the answers Change, Change All, Ignore, Ignore All, Add and Cancel; and runSpellCheck, which
// drives a session with it and shows the end message.
#pragma once

#include "platform/spell/spellchecksession.h"

#include <QDialog>

#include <cstddef>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

class SpellCheckDialog : public QDialog {
    Q_OBJECT
public:
    /// Object names of the fields, for tests and scripted replies.
    static constexpr const char* kWordName = "misspelledWord";
    static constexpr const char* kContextName = "wordContext";
    static constexpr const char* kSuggestionsName = "suggestionList";
    static constexpr const char* kChangeToName = "changeToEdit";
    /// The dialog's results: kResultBase plus the SpellAction; closing it any other way cancels.
    static constexpr int kResultBase = 100;
    static constexpr int resultFor(SpellAction action) noexcept { return kResultBase + static_cast<int>(action); }

    /// Shows query: word and context as plain text, the first suggestion (else the word) in the change field.
    SpellCheckDialog(const SpellQuery& query, QWidget* owner);

    /// The answer the dialog was closed with (result is exec's).
    SpellDecision decision(int result) const;

private:
    QLabel* word_ = nullptr;
    QPlainTextEdit* context_ = nullptr;
    QListWidget* suggestions_ = nullptr;
    QLineEdit* changeTo_ = nullptr;
};

/// How runSpellCheck reports.
struct SpellCheckRunOptions {
    QWidget* owner = nullptr;
    bool endMessage = true;  ///< the end message with the word count when the check ends
    /// Asked for the texts of the check's language strings (kEndOfCheckString) with their own text filled in;
    /// may change it. cancelled: whether the check was cancelled.
    std::function<void(int id, bool cancelled, std::u16string& text)> getString;
    /// Called when the check has ended, cancelled or not (before the end message).
    std::function<void()> completed;
};

/// The identifier of the end-of-check text among the check's language strings.
inline constexpr int kEndOfCheckString = 61;
/// The caption of the spelling dialog and of the end message.
inline constexpr const char16_t* kSpellCheckCaption = u"Spell Check";

/// The end message's text: the end-of-check string (through getString) and the number of words checked.
std::u16string spellCheckEndText(const SpellCheckSession::Outcome& outcome, const SpellCheckRunOptions& options);

/// Runs session over begin..end with the spelling dialog (through the modal-reply layer) for each misspelled
/// word, then calls completed and shows the end message when asked. Main thread.
SpellCheckSession::Outcome runSpellCheck(SpellCheckSession& session, std::size_t begin, std::size_t end,
                                         const SpellCheckRunOptions& options);
