// spellchecksession.cpp - SpellCheckSession, one interactive check of a text.
#include "platform/spell/spellchecksession.h"

#include "platform/spell/spellchecker.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Walks the words of a text range in repeated scans: a callback in run filters what the scanner
// finds through the ignored words, a per-run verdict cache and the checker, then asks the caller
// about a word that is left. An edit goes to the target and to the local copy of the text, ends
// the current scan and starts a new one behind it. Ignored words and Change All answers stay with
// the session for later runs. Checker and target are held by reference and must outlive the
// session.
bool isLineBreak(char16_t c) noexcept { return c == u'\n' || c == u'\r'; }

}  // namespace

SpellTextScanner makeSpellTextScanner(SpellChecker& checker) {
    // The markup option and the in-word characters are read once, here; a scanner already made
    // does not follow a later change to them.
    SpellTextScanner scanner((checker.spellOptions() & SpellChecker::kSpellSkipMarkup) != 0,
                             checker.inWordCharacters());
    // The test keeps a reference to the checker and calls it during scans, so the checker must
    // outlive the scanner.
    scanner.setSkipTest([&checker](std::u16string_view text, std::size_t position) {
        return checker.preCheckIgnoreLength(text, position);
    });
    return scanner;
}

SpellCheckSession::SpellCheckSession(SpellChecker& checker, SpellCheckTarget& target)
    : checker_(checker), target_(target) {}

SpellQuery SpellCheckSession::makeQuery(std::u16string_view text, std::size_t offset, std::size_t length) {
    SpellQuery query;
    // Clamping offset first keeps the subtraction on the next line from wrapping; an offset past
    // the end gives an empty word.
    offset = std::min(offset, text.size());
    length = std::min(length, text.size() - offset);
    query.word = std::u16string(text.substr(offset, length));
    // Both walks stop at a line break or after kContextRadius units. A 5-unit word at offset 100
    // of one long line gets the context 40 to 165, with contextOffset 60.
    std::size_t lineStart = offset;
    while (lineStart > 0 && !isLineBreak(text[lineStart - 1]) && offset - lineStart < kContextRadius) --lineStart;
    std::size_t lineEnd = offset + length;
    while (lineEnd < text.size() && !isLineBreak(text[lineEnd]) && lineEnd - offset - length < kContextRadius)
        ++lineEnd;
    query.context = std::u16string(text.substr(lineStart, lineEnd - lineStart));
    query.contextOffset = offset - lineStart;
    return query;
}

SpellCheckSession::Outcome SpellCheckSession::run(std::size_t begin, std::size_t end, const Decide& decide) {
    Outcome outcome;
    // A stop requested before this point is dropped; it takes effect only while the run is going.
    stopRequested_.store(false);
    std::u16string text = target_.text();
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    const SpellTextScanner scanner = makeSpellTextScanner(checker_);
    std::unordered_map<std::u16string, bool> verdicts;  // word -> correct

    // The scan restarts behind each change, since the change moved what follows; a change never moves the
    // end of the range past text the user did not ask to check.
    std::size_t position = begin;
    bool finished = false;
    while (!finished) {
        std::size_t resumeAt = end;
        bool changed = false;
        finished = scanner.scan(text, position, end, [&](const SpellTextScanner::Word& found) {
            if (stopRequested_.load()) {
                outcome.cancelled = true;
                return false;
            }
            ++outcome.wordsChecked;
            const std::u16string_view word = std::u16string_view(text).substr(found.offset, found.length);
            // Counted as checked above, but passed over before the dictionaries are asked.
            if (ignored_.count(word)) return true;
            // A page repeats its words: each distinct word is asked once per run, and an Add below marks it.
            auto [verdict, added] = verdicts.try_emplace(std::u16string(word), true);
            if (added) verdict->second = checker_.isWordCorrect(word);
            if (verdict->second) return true;
            std::u16string replacement;
            if (const auto all = changeAll_.find(word); all != changeAll_.end()) {
                replacement = all->second;
            } else {
                SpellQuery query = makeQuery(text, found.offset, found.length);
                query.suggestions = checker_.suggestions(word);
                target_.showWord(found.offset, found.length);
                const SpellDecision decision = decide(query);
                switch (decision.action) {
                case SpellAction::Cancel:
                    outcome.cancelled = true;
                    return false;
                case SpellAction::Ignore:
                    return true;
                case SpellAction::IgnoreAll:
                    ignored_.emplace(word);
                    return true;
                case SpellAction::Add:
                    // A word the file cannot take is still passed over for this session.
                    if (!checker_.addUserWord(word)) ignored_.emplace(word);
                    // The cached verdict is still false here; without this, the word's next
                    // occurrence in the run would be asked about again.
                    verdict->second = true;
                    return true;
                case SpellAction::ChangeAll:
                    changeAll_.insert_or_assign(std::u16string(word), decision.replacement);
                    break;
                case SpellAction::Change:
                    break;
                }
                replacement = decision.replacement;
            }
            // The comparison must come before the edit, because word is a view into text and
            // text.replace may move its storage. An unchanged word counts as no change.
            if (replacement == word) return true;
            target_.replace(found.offset, found.length, replacement);
            text.replace(found.offset, found.length, replacement);
            // Replacing 3 units at offset 10 with 5 moves an end of 50 to 52 and resumes at 15, so
            // the replacement itself is not checked.
            end = end + replacement.size() - found.length;
            resumeAt = found.offset + replacement.size();
            ++outcome.changes;
            changed = true;
            return false;
        });
        // Changes made before the cancel stay in the target and in the count.
        if (outcome.cancelled) break;
        if (changed) {
            position = resumeAt;
            finished = false;
        } else {
            finished = true;
        }
    }
    return outcome;
}
