// spellwordparser_test.cpp - tests of SpellWordParser: where words start and end, the in-word characters, the
// pre-check skip and the character observer.
#include "platform/spell/spellwordparser.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty word is the parser's only sign of the end, so the loop stops at the first one. The
// words are copied because nextWord() returns mere views.
std::vector<std::u16string> allWords(SpellWordParser& parser, std::u16string_view text) {
    parser.start(text);
    std::vector<std::u16string> words;
    for (std::u16string_view word = parser.nextWord(); !word.empty(); word = parser.nextWord())
        words.emplace_back(word);
    return words;
}

struct WordsCase {
    const char16_t* text;
    bool ampersandNotAllowed;
    std::vector<std::u16string> words;
};

}  // namespace

TEST(SpellWordParser, SplitsTextIntoWords) {
    // Joining characters count only inside a word: both the straight and the curly apostrophe are
    // dropped at its edges, and so is the "&" in "end&". This parser knows no markup and takes
    // numbers as words, so "42", "amp" and tag names are returned.
    const WordsCase cases[] = {
        {u"", false, {}},
        {u" \t\r\n,.;", false, {}},
        {u"Hello, world!", false, {u"Hello", u"world"}},
        {u"don't say \u2018it\u2019s\u2019", false, {u"don't", u"say", u"it\u2019s"}},
        {u"'quoted' tail' end&", false, {u"quoted", u"tail", u"end"}},
        {u"AT&T and &amp;", false, {u"AT&T", u"and", u"amp"}},
        {u"AT&T", true, {u"AT", u"T"}},
        {u"self-made snake_case", false, {u"self", u"made", u"snake", u"case"}},
        {u"html5 3rd 42", false, {u"html5", u"3rd", u"42"}},
        {u"na\u00efve \u00e9t\u00e9\u2014caf\u00e9", false, {u"na\u00efve", u"\u00e9t\u00e9", u"caf\u00e9"}},
        {u"<p class=\"x\">Text</p>", false, {u"p", u"class", u"x", u"Text", u"p"}},
    };
    for (const WordsCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        // A new parser for each case, since a character that is not allowed in words would stay so
        // for the cases after it.
        SpellWordParser parser;
        if (c.ampersandNotAllowed) parser.addNotAllowedInWord(u'&');
        EXPECT_EQ(allWords(parser, c.text), c.words);
    }
}

TEST(SpellWordParser, NotAllowedSetTakesEachCharacterOnce) {
    SpellWordParser parser;
    parser.addNotAllowedInWord(u'&');
    parser.addNotAllowedInWord(u'&');
    parser.addNotAllowedInWord(u'\'');
    // The second "&" adds nothing, and the characters keep the order in which they were added.
    EXPECT_EQ(parser.notAllowedInWord(), u"&'");
    EXPECT_EQ(allWords(parser, u"don't"), (std::vector<std::u16string>{u"don", u"t"}));
}

TEST(SpellWordParser, EndStaysEmptyAndStartBeginsAgain) {
    SpellWordParser parser;
    EXPECT_TRUE(parser.nextWord().empty());  // nothing started
    parser.start(u"one two");
    EXPECT_EQ(parser.nextWord(), u"one");
    // Starting again in the middle of a text drops what was left of it, so "two" is never
    // returned.
    parser.start(u"three");
    EXPECT_EQ(parser.nextWord(), u"three");
    EXPECT_TRUE(parser.nextWord().empty());
    EXPECT_TRUE(parser.nextWord().empty());
}

// The text is the parser's own copy: the caller's buffer may change or go once start() returns.
TEST(SpellWordParser, KeepsItsOwnCopyOfTheText) {
    SpellWordParser parser;
    std::u16string text = u"alpha beta";
    parser.start(text);
    // The new content is longer than the old, so a view of the caller's string would now show
    // other characters or point to freed memory.
    text.assign(u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    EXPECT_EQ(parser.nextWord(), u"alpha");
    EXPECT_EQ(parser.nextWord(), u"beta");
}

TEST(SpellWordParser, PreCheckSkipsSpansAtWordStarts) {
    SpellWordParser parser;
    std::vector<std::size_t> askedAt;
    // The function gets the whole text and the position of a possible word start, and returns the
    // number of characters to skip, 0 to take the word.
    parser.setPreCheckIgnore([&](std::u16string_view text, std::size_t position) -> std::size_t {
        askedAt.push_back(position);
        if (text.substr(position).starts_with(u"skip")) return 9;  // "skip this"
        // A length beyond the end must be cut to what is left. It ends the parse here, so "of" and
        // "it" are not returned.
        if (text.substr(position).starts_with(u"rest")) return 1000;  // past the end
        return 0;
    });
    EXPECT_EQ(allWords(parser, u"a skip this b, rest of it"), (std::vector<std::u16string>{u"a", u"b"}));
    // The skip at 2 covers 9 characters, up to 11, so "this" at 7 is not asked about and the next
    // question comes at 12, for "b".
    EXPECT_EQ(askedAt, (std::vector<std::size_t>{0, 2, 12, 15}));
}

// Every character reaches the observer once, in order, skipped spans included; the character after a word is
// scanned only while the next word is looked for.
TEST(SpellWordParser, ObserverSeesEachCharacterOnce) {
    SpellWordParser parser;
    std::u16string seen;
    parser.setCharacterObserver([&](char16_t c) { seen.push_back(c); });
    parser.setPreCheckIgnore([](std::u16string_view text, std::size_t position) -> std::size_t {
        return text.substr(position).starts_with(u"www") ? 7 : 0;
    });
    const std::u16string text = u"  one-two www.x.y three!";
    parser.start(text);
    EXPECT_EQ(parser.nextWord(), u"one");
    EXPECT_EQ(seen, u"  one");
    EXPECT_EQ(parser.nextWord(), u"two");
    // The space after "two" has not been reported yet. It follows with the next call.
    EXPECT_EQ(seen, u"  one-two");
    while (!parser.nextWord().empty()) {
    }
    // The last call finds no word but still runs to the end of the text, so the closing "!" is
    // seen as well.
    EXPECT_EQ(seen, text);

    // An empty function removes the observer. The skip function stays set, and parsing must work
    // without anyone watching.
    parser.setCharacterObserver({});
    seen.clear();
    parser.start(text);
    while (!parser.nextWord().empty()) {
    }
    EXPECT_TRUE(seen.empty());
}
