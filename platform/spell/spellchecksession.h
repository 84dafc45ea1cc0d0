// spellchecksession.h - SpellCheckSession, one interactive check of a text: it walks the words of a range,
// asks for each misspelled one what to do (change, change all, ignore, ignore all, add, cancel) and applies the
// answer to the target.
//
// The session keeps its own copy of the checked range and moves it along with each change it makes, so the
// target is asked for its text once. Offsets are UTF-16 units into the target's text. A stop request from any
// thread ends the check at the next word, as a cancel does.
#pragma once

#include "platform/spell/spelltextscanner.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class SpellChecker;

/// What a check works on: an editor's text or selection.
class SpellCheckTarget {
public:
    virtual ~SpellCheckTarget() = default;
    /// The whole text; offsets in the other members are into it.
    virtual std::u16string text() const = 0;
    /// Shows the word at offset (selects it and scrolls it into view).
    virtual void showWord(std::size_t offset, std::size_t length) = 0;
    /// Replaces length units at offset with replacement.
    virtual void replace(std::size_t offset, std::size_t length, std::u16string_view replacement) = 0;
};

/// The answers to a misspelled word.
enum class SpellAction { Change, ChangeAll, Ignore, IgnoreAll, Add, Cancel };

/// A misspelled word as the dialog shows it.
struct SpellQuery {
    std::u16string word;
    std::u16string context;       ///< the word's line, cut to a readable length around it
    std::size_t contextOffset = 0;  ///< where the word starts in context
    std::vector<std::u16string> suggestions;
};

struct SpellDecision {
    SpellAction action = SpellAction::Cancel;
    std::u16string replacement;  ///< Change and Change All: the new text (empty deletes the word)
};

class SpellCheckSession {
public:
    using Decide = std::function<SpellDecision(const SpellQuery& query)>;

    /// How a check ended.
    struct Outcome {
        bool cancelled = false;
        std::size_t wordsChecked = 0;
        std::size_t changes = 0;
    };

    /// Longest context shown on each side of a word.
    static constexpr std::size_t kContextRadius = 60;

    SpellCheckSession(SpellChecker& checker, SpellCheckTarget& target);

    /// Checks the words between begin and end of the target's text (end clamped), asking decide about each
    /// misspelled one that no earlier answer covers. Words ignored with Ignore All stay ignored for the
    /// session's later runs; Change All changes the word's later occurrences without asking.
    Outcome run(std::size_t begin, std::size_t end, const Decide& decide);

    /// Ends the running check at its next word as cancelled; any thread.
    void stop() noexcept { stopRequested_.store(true); }
    bool isStopRequested() const noexcept { return stopRequested_.load(); }

    /// The query for the word at offset of text (its line as context); for tests and the dialog.
    static SpellQuery makeQuery(std::u16string_view text, std::size_t offset, std::size_t length);

private:
    SpellChecker& checker_;
    SpellCheckTarget& target_;
    std::set<std::u16string, std::less<>> ignored_;
    std::map<std::u16string, std::u16string, std::less<>> changeAll_;
    std::atomic<bool> stopRequested_{false};
};

/// A scanner with the checker's options: markup skipped by kSpellSkipMarkup, the dictionaries' in-word
/// characters, internet addresses by the ignore options.
SpellTextScanner makeSpellTextScanner(SpellChecker& checker);
