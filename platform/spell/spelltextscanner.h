// spelltextscanner.h - SpellTextScanner, which finds the words of an editor's text for the smart check and for
// live spelling: markup, entities, internet addresses and numbers are passed over as the options say.
//
// Positions are UTF-16 offsets into the text given. A word starts at a letter or digit and runs over letters,
// digits and the in-word characters (apostrophes, and what the dictionaries declare, such as "-") that stand
// between two word characters. A surrogate unit is neither a letter nor a digit, as in the letter tests of the
// text operations, so text in other scripts splits at such characters instead of failing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class SpellTextScanner {
public:
    /// A word's place in the text.
    struct Word {
        std::size_t offset = 0;
        std::size_t length = 0;
        bool operator==(const Word&) const = default;
    };
    /// Asked at each place where a word could start: how many units to skip unchecked there (0: none).
    using SkipTest = std::function<std::size_t(std::u16string_view text, std::size_t position)>;

    /// Longest word handed out; a longer run of letters (a data blob, a 1 MB "word") is skipped whole.
    static constexpr std::size_t kMaxWordLength = 100;

    /// skipMarkup: "<...>" tags, "<!-- ... -->" comments, "&...;" entities and the content of script and style
    /// elements are not words. inWord: the characters that stay inside a word between two word characters.
    SpellTextScanner(bool skipMarkup, std::u16string inWord);

    /// Skips what skip says (internet addresses); an empty function skips nothing.
    void setSkipTest(SkipTest skip) { skip_ = std::move(skip); }

    /// Calls found for each word of text between begin and end (offsets into text, end clamped to its size),
    /// in order, until found returns false. A tag open at begin (the scan starts inside markup) is not
    /// recognised: callers start at a line or document start. False when found stopped the scan.
    bool scan(std::u16string_view text, std::size_t begin, std::size_t end,
              const std::function<bool(const Word& word)>& found) const;

    /// Where a place of the text stands with markup skipped: in text content, inside a tag (ScriptTag and
    /// StyleTag: the start tag of a script or style element, whose content follows), inside a comment, or in
    /// the content of a script or style element (code, never words). A scan of one line starts in the state
    /// the text before it left, so that a tag spanning lines or a script block is not read as text.
    enum class State { Text, Tag, ScriptTag, StyleTag, Comment, Script, Style };
    /// scan from a known state; the state at end is stored in endState. Without skipMarkup every state is Text.
    bool scanFrom(std::u16string_view text, std::size_t begin, std::size_t end, State startState, State& endState,
                  const std::function<bool(const Word& word)>& found) const;
    /// The state at the end of text when its start is in startState (a scan that looks at no word).
    State stateAfter(std::u16string_view text, State startState) const;

    /// Whether c is a letter or digit: a character that can start a word.
    static bool isWordCharacter(char16_t c) noexcept;

private:
    bool staysInWord(std::u16string_view text, std::size_t position, std::size_t end) const noexcept;

    bool skipMarkup_;
    std::u16string inWord_;
    SkipTest skip_;
};
