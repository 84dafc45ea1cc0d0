// spellwordparser.cpp - SpellWordParser, the word iterator that walks the words of a text for the spell checker.
#include "platform/spell/spellwordparser.h"

#include "platform/base/charclass.h"

void SpellWordParser::addNotAllowedInWord(char16_t c) {
    if (notAllowed_.find(c) == std::u16string::npos) notAllowed_.push_back(c);
}

void SpellWordParser::start(std::u16string_view text) {
    text_.assign(text);
    position_ = 0;
}

bool SpellWordParser::isWordChar(char16_t c) const noexcept {
    return isCharAlpha(c) || charHasType(c, kCharTypeDigit) != 0;
}

// An in-word character joins the word only between two word characters: "don't" and "AT&T" stay whole, a
// closing quote or a trailing "&" does not.
bool SpellWordParser::staysInWord(std::size_t position) const noexcept {
    const char16_t c = text_[position];
    if (kInWordCharacters.find(c) == std::u16string_view::npos) return false;
    if (notAllowed_.find(c) != std::u16string::npos) return false;
    return position + 1 < text_.size() && isWordChar(text_[position + 1]);
}

// Moves the cursor to end, telling the observer of every character passed.
void SpellWordParser::scan(std::size_t end) {
    if (observer_) {
        for (std::size_t i = position_; i < end; ++i) observer_(text_[i]);
    }
    position_ = end;
}

std::u16string_view SpellWordParser::nextWord() {
    const std::size_t size = text_.size();
    while (position_ < size) {
        if (!isWordChar(text_[position_])) {
            scan(position_ + 1);
            continue;
        }
        if (preCheckIgnore_) {
            const std::size_t skip = preCheckIgnore_(text_, position_);
            if (skip > 0) {
                scan(skip >= size - position_ ? size : position_ + skip);
                continue;
            }
        }
        const std::size_t wordStart = position_;
        std::size_t end = position_ + 1;
        while (end < size && (isWordChar(text_[end]) || staysInWord(end))) ++end;
        scan(end);
        return std::u16string_view(text_).substr(wordStart, end - wordStart);
    }
    return {};
}
