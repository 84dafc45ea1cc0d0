// livespelling.h - LiveSpelling, the misspellings of an editor's visible lines for the squiggles shown while
// typing.
//
// Two caches keep typing cheap: per line, the text last checked and its misspellings (a line whose text is
// unchanged is not scanned again; an edit changes the text and so invalidates the entry); and per word, the
// checker's verdict. Nothing here walks the whole document. Offsets are UTF-16 units within a line.
#pragma once

#include "platform/spell/spelltextscanner.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class SpellChecker;

class LiveSpelling {
public:
    /// A misspelling: (offset within the line, length).
    using Range = std::pair<std::int32_t, std::int32_t>;

    /// Lines and words kept at most; past these the cache starts over.
    static constexpr std::size_t kMaxCachedLines = 20000;
    static constexpr std::size_t kMaxCachedWords = 200000;

    /// Shares checker: the squiggles outlive no checker they were computed with.
    explicit LiveSpelling(std::shared_ptr<SpellChecker> checker);
    const SpellChecker* checker() const noexcept { return checker_.get(); }

    /// The misspellings of line, whose text is text and which starts in startState (inside a tag, a comment, a
    /// script or style element, or in text; see SpellTextScanner::State): only text content is checked. From the
    /// cache when the line's text and start state are unchanged. changed: set to whether the line was scanned
    /// again.
    const std::vector<Range>& lineMisspellings(std::int32_t line, std::u16string_view text, bool* changed = nullptr,
                                               SpellTextScanner::State startState = SpellTextScanner::State::Text);
    /// The state at the end of text when it starts in startState, by the checker's markup option: the start
    /// state of the line after text.
    SpellTextScanner::State stateAfter(std::u16string_view text, SpellTextScanner::State startState);
    /// Forgets every line and verdict: the checker's configuration or word lists changed.
    void clear();
    /// Forgets the lines from line on (lines were inserted or deleted above them).
    void forgetLinesFrom(std::int32_t line);
    std::size_t cachedLineCount() const noexcept { return lines_.size(); }

private:
    struct LineEntry {
        std::u16string text;
        SpellTextScanner::State startState = SpellTextScanner::State::Text;
        std::vector<Range> misspellings;
    };
    bool isMisspelled(std::u16string_view word);
    SpellTextScanner& scanner();

    std::shared_ptr<SpellChecker> checker_;
    std::unique_ptr<SpellTextScanner> scanner_;
    std::unordered_map<std::int32_t, LineEntry> lines_;
    std::unordered_map<std::u16string, bool> verdicts_;  // word -> misspelled
};
