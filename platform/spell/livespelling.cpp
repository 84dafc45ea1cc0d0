// livespelling.cpp - LiveSpelling, the misspellings of an editor's visible lines.
#include "platform/spell/livespelling.h"

#include "platform/spell/spellchecker.h"
#include "platform/spell/spellchecksession.h"

#include <iterator>
#include <utility>

// Answers which words of a line are misspelled, scanning the line's text and asking the checker
// about the words the scanner reports. lineMisspellings looks in lines_ first, then scans, and
// isMisspelled keeps each word's verdict in verdicts_ so that a repeated word costs one lookup.
// Both caches and the scanner derive from the checker's settings, so clear has to follow a change
// of those.
LiveSpelling::LiveSpelling(std::shared_ptr<SpellChecker> checker) : checker_(std::move(checker)) {}

void LiveSpelling::clear() {
    lines_.clear();
    verdicts_.clear();
    // The scanner was built from the checker's old settings; the next use builds another.
    scanner_.reset();
}

void LiveSpelling::forgetLinesFrom(std::int32_t line) {
    // The map has no order, so each key is tested; erase returns the next valid iterator.
    for (auto it = lines_.begin(); it != lines_.end();) it = it->first >= line ? lines_.erase(it) : std::next(it);
}

bool LiveSpelling::isMisspelled(std::u16string_view word) {
    // Emptied before the insertion, never after it: the iterator used below must stay valid.
    if (verdicts_.size() >= kMaxCachedWords) verdicts_.clear();
    const auto [it, added] = verdicts_.try_emplace(std::u16string(word), false);
    if (added) it->second = !checker_->isWordCorrect(word);
    return it->second;
}

SpellTextScanner& LiveSpelling::scanner() {
    if (!scanner_) scanner_ = std::make_unique<SpellTextScanner>(makeSpellTextScanner(*checker_));
    return *scanner_;
}

SpellTextScanner::State LiveSpelling::stateAfter(std::u16string_view text, SpellTextScanner::State startState) {
    return scanner().stateAfter(text, startState);
}

const std::vector<LiveSpelling::Range>& LiveSpelling::lineMisspellings(std::int32_t line, std::u16string_view text,
                                                                      bool* changed,
                                                                      SpellTextScanner::State startState) {
    if (changed) *changed = false;
    if (const auto found = lines_.find(line);
        found != lines_.end() && found->second.startState == startState && found->second.text == text)
        return found->second.misspellings;
    // Also drops references handed out earlier, so callers should use a result before asking for
    // another line.
    if (lines_.size() >= kMaxCachedLines) lines_.clear();
    std::vector<Range> misspellings;
    SpellTextScanner::State ignored = startState;
    scanner().scanFrom(text, 0, text.size(), startState, ignored, [&](const SpellTextScanner::Word& word) {
        if (isMisspelled(text.substr(word.offset, word.length)))
            misspellings.emplace_back(static_cast<std::int32_t>(word.offset), static_cast<std::int32_t>(word.length));
        return true;
    });
    LineEntry& entry = lines_[line];
    // A rescanned line is always reported: after lines moved, the squiggles drawn there belong to other text.
    if (changed) *changed = true;
    entry.text = std::u16string(text);
    entry.startState = startState;
    entry.misspellings = std::move(misspellings);
    return entry.misspellings;
}
