// spellwordparser.h - SpellWordParser, the word iterator that walks the words of a text for the spell checker.
//
// A word starts at a letter or digit and runs over letters and digits; an in-word character (an apostrophe or
// "&") stays inside the word when a letter or digit follows it, unless it was put into the set of characters
// not allowed inside a word. Everything else separates words. Positions are UTF-16 units; a surrogate unit
// is neither a letter nor a digit here, as in the letter test of the text operations.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class SpellWordParser {
public:
    /// Hears each character the parser scans, once, in text order: separators, skipped spans and word
    /// characters alike, up to the end of the word it returns (the character after a word is scanned while the
    /// next word is looked for).
    using CharacterObserver = std::function<void(char16_t c)>;
    /// Asked at each place where a word could start: how many units from position on to skip unchecked
    /// (0: none). A length past the end of the text skips to the end.
    using PreCheckIgnore = std::function<std::size_t(std::u16string_view text, std::size_t position)>;

    /// The in-word characters: apostrophe, right single quotation mark and "&".
    static constexpr std::u16string_view kInWordCharacters = u"'\u2019&";

    SpellWordParser() = default;

    /// The characters that end a word even where they could stay inside one.
    const std::u16string& notAllowedInWord() const noexcept { return notAllowed_; }
    /// Adds c to the characters not allowed inside a word when it is not there yet.
    void addNotAllowedInWord(char16_t c);

    /// The pre-check ignore handler; an empty function checks every word.
    void setPreCheckIgnore(PreCheckIgnore handler) { preCheckIgnore_ = std::move(handler); }
    /// The character observer; an empty function removes it.
    void setCharacterObserver(CharacterObserver observer) { observer_ = std::move(observer); }

    /// Starts over on a copy of text.
    void start(std::u16string_view text);
    /// The next word of the text, or an empty view at the end. The view points into the parser's copy of the
    /// text and stays valid until the next start() or the parser's end.
    std::u16string_view nextWord();

private:
    bool isWordChar(char16_t c) const noexcept;
    bool staysInWord(std::size_t position) const noexcept;
    void scan(std::size_t end);

    std::u16string text_;
    std::size_t position_ = 0;
    std::u16string notAllowed_;
    PreCheckIgnore preCheckIgnore_;
    CharacterObserver observer_;
};
