// spelltextscanner.cpp - SpellTextScanner, which finds the words of an editor's text for the smart check and for
// live spelling.
#include "platform/spell/spelltextscanner.h"

#include "platform/base/charclass.h"

#include <algorithm>

namespace {

// Finds words in UTF-16 text with a small state machine that can pass over comments, tags, script
// and style content, and entities. Both scan and stateAfter run through scanFrom: scan starts in
// plain text and reports words to a callback, while stateAfter takes a starting state and returns
// the one reached at the end, so markup left open in one piece of text can be carried into the
// next. Words are reported in the Text state alone, as offsets into the whole text. The optional
// skip test is asked before a word is read and can jump over a stretch.
constexpr std::u16string_view kCommentOpen = u"<!--";
constexpr std::u16string_view kCommentClose = u"-->";
// The limit counts the "&" and the ";", and bounds how far a stray "&" makes the scanner look
// ahead.
constexpr std::size_t kMaxEntityLength = 32;

bool isDigit(char16_t c) noexcept { return charHasType(c, kCharTypeDigit) != 0; }

// A "<" opens a tag when a letter, "/", "!" or "?" follows it; "a < b" is text.
bool opensTag(std::u16string_view text, std::size_t position, std::size_t end) noexcept {
    // A "<" that ends the range counts as text, as there is no next character to judge by.
    if (position + 1 >= end) return false;
    const char16_t next = text[position + 1];
    return isCharAlpha(next) || next == u'/' || next == u'!' || next == u'?';
}

// The length of the entity at position ("&amp;", "&#233;"), 0 when none stands there.
std::size_t entityLength(std::u16string_view text, std::size_t position, std::size_t end) noexcept {
    const std::size_t limit = std::min(end, position + kMaxEntityLength);
    std::size_t i = position + 1;
    if (i < limit && text[i] == u'#') ++i;
    const std::size_t nameStart = i;
    while (i < limit && (isCharAlpha(text[i]) || isDigit(text[i]))) ++i;
    // An empty name ("&;", "&#;"), a missing ";" or reaching the limit means no entity. For
    // "&amp;" at 0, i stops at 4 and the length is 5.
    if (i == nameStart || i >= limit || text[i] != u';') return 0;
    return i + 1 - position;
}

/// Whether the tag opening at position ("<" already seen) is a start tag named name, compared without case.
bool startTagNamed(std::u16string_view text, std::size_t position, std::size_t end, std::u16string_view name) noexcept {
    const std::size_t nameStart = position + 1;
    if (nameStart + name.size() > end) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t c = text[nameStart + i];
        // Only A to Z are folded, and name is compared as it stands, so callers must pass it in
        // lower case.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != name[i]) return false;
    }
    const std::size_t after = nameStart + name.size();
    // The name must end here: "<scripts>" and "<script-x>" are not script tags, while a name cut
    // off by the end of the range is accepted.
    return after == end || !(isCharAlpha(text[after]) || isDigit(text[after]) || text[after] == u'-');
}

/// Where the end tag "</name" starts at or after position, compared without case; npos when none before end.
std::size_t findEndTag(std::u16string_view text, std::size_t position, std::size_t end, std::u16string_view name) {
    for (std::size_t at = text.substr(0, end).find(u"</", position); at != std::u16string_view::npos;
         at = text.substr(0, end).find(u"</", at + 1)) {
        // Passing at + 1 puts the "/" where the "<" of a start tag would be, so the same name test
        // serves end tags.
        if (startTagNamed(text, at + 1, end, name)) return at;
    }
    return std::u16string_view::npos;
}

constexpr std::u16string_view kScript = u"script";
constexpr std::u16string_view kStyle = u"style";

}  // namespace

SpellTextScanner::State SpellTextScanner::stateAfter(std::u16string_view text, State startState) const {
    State state = startState;
    // The callback accepts each word, so the scan runs to the end of the text and state receives
    // what is still open there.
    scanFrom(text, 0, text.size(), startState, state, [](const Word&) { return true; });
    return state;
}

SpellTextScanner::SpellTextScanner(bool skipMarkup, std::u16string inWord)
    : skipMarkup_(skipMarkup), inWord_(std::move(inWord)) {}

bool SpellTextScanner::isWordCharacter(char16_t c) noexcept { return isCharAlpha(c) || isDigit(c); }

bool SpellTextScanner::staysInWord(std::u16string_view text, std::size_t position, std::size_t end) const noexcept {
    // The character after must be a word character, so "don't" is one word but the closing
    // apostrophe in "dogs' " is left out.
    return inWord_.find(text[position]) != std::u16string::npos && position + 1 < end &&
           isWordCharacter(text[position + 1]);
}

bool SpellTextScanner::scan(std::u16string_view text, std::size_t begin, std::size_t end,
                            const std::function<bool(const Word& word)>& found) const {
    State ignored = State::Text;
    // A begin inside a tag or comment is therefore read as text. Restarting behind a reported word
    // is sound, since words are found in the Text state.
    return scanFrom(text, begin, end, State::Text, ignored, found);
}

bool SpellTextScanner::scanFrom(std::u16string_view text, std::size_t begin, std::size_t end, State startState,
                                State& endState, const std::function<bool(const Word& word)>& found) const {
    end = std::min(end, text.size());
    // Without markup skipping the state stays Text throughout, whatever startState says.
    State state = skipMarkup_ ? startState : State::Text;
    std::size_t i = std::min(begin, end);
    while (i < end) {
        const char16_t c = text[i];
        if (state == State::Comment) {
            const std::size_t close = text.substr(0, end).find(kCommentClose, i);
            if (close == std::u16string_view::npos) {
                // Leaving the loop with state unchanged is what reports the unclosed comment
                // through endState; the tag and script branches below do the same.
                i = end;
                break;
            }
            i = close + kCommentClose.size();
            state = State::Text;
            continue;
        }
        if (state == State::Tag || state == State::ScriptTag || state == State::StyleTag) {
            const std::size_t close = text.substr(0, end).find(u'>', i);
            if (close == std::u16string_view::npos) {
                i = end;
                break;
            }
            i = close + 1;
            // A script or style start tag opens the element's content, unless it closes itself ("<script/>").
            const bool selfClosing = close > 0 && text[close - 1] == u'/';
            if (state == State::ScriptTag && !selfClosing) state = State::Script;
            else if (state == State::StyleTag && !selfClosing) state = State::Style;
            else state = State::Text;
            continue;
        }
        if (state == State::Script || state == State::Style) {
            // Other tags inside the content are not looked at; only the matching end tag leaves
            // this state.
            const std::size_t close = findEndTag(text, i, end, state == State::Script ? kScript : kStyle);
            if (close == std::u16string_view::npos) {
                i = end;
                break;
            }
            // Continues at the "/" in the plain Tag state, so the "</script>" is passed as a tag
            // and its ">" leads back to Text.
            i = close + 1;
            state = State::Tag;
            continue;
        }
        if (skipMarkup_ && c == u'<' && opensTag(text, i, end)) {
            // Must be tested before the tag names, because "<!--" also satisfies opensTag and a
            // ">" inside the comment would end it as a tag.
            if (text.substr(i, kCommentOpen.size()) == kCommentOpen) {
                state = State::Comment;
                i += kCommentOpen.size();
                continue;
            }
            state = startTagNamed(text, i, end, kScript)  ? State::ScriptTag
                    : startTagNamed(text, i, end, kStyle) ? State::StyleTag
                                                          : State::Tag;
            ++i;
            continue;
        }
        if (skipMarkup_ && c == u'&') {
            // The minimum of 1 keeps the loop moving when no entity is there: in "AT&T" just the
            // "&" is passed and the "T" is read as a word.
            i += std::max<std::size_t>(1, entityLength(text, i, end));
            continue;
        }
        if (!isWordCharacter(c)) {
            ++i;
            continue;
        }
        if (skip_) {
            if (const std::size_t skip = skip_(text.substr(0, end), i); skip > 0) {
                // Comparing with the remaining length avoids adding a very large skip to i, which
                // could wrap.
                i = skip >= end - i ? end : i + skip;
                continue;
            }
        }
        const std::size_t start = i;
        bool letter = false;
        // The run starts on a word character, so an in-word character can join two parts but not
        // begin a word.
        while (i < end && (isWordCharacter(text[i]) || staysInWord(text, i, end))) {
            letter = letter || isCharAlpha(text[i]);
            ++i;
        }
        // Numbers and over-long runs are no words to check.
        if (!letter || i - start > kMaxWordLength) continue;
        // After false the text is not read again, which lets the check session edit its text
        // inside the callback.
        if (!found(Word{start, i - start})) {
            endState = state;
            return false;
        }
    }
    endState = state;
    return true;
}
