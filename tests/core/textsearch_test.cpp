// textsearch_test.cpp - tests of the search, comparison, case and word helpers on plain texts.
#include "core/textsearch.h"

#include "core/char16.h"
#include "core/strstorew.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// The helpers that take this table get no entry count, so the empty string has to stay last. The
// order matters too: "HTMLfoo" begins with both "htm" and "HTML" and is reported as entry 0.
constexpr const char16_t* kTable[] = {u"htm", u"HTML", u"x", u""};

}  // namespace

TEST(TextSearch, CharacterSearches) {
    const char16_t* text = u"a/b/c";
    EXPECT_EQ(findChar(text, u'/'), text + 1);
    EXPECT_EQ(findChar(text, u'z'), nullptr);
    EXPECT_EQ(findChar(static_cast<const char16_t*>(nullptr), u'a'), nullptr);
    // The terminator is not a character to be found here, unlike with strchr, which returns a
    // pointer to it.
    EXPECT_EQ(findChar(text, u'\0'), nullptr);
    EXPECT_EQ(findLastCharPtr(text, u'/'), text + 3);
    EXPECT_EQ(findLastCharPtr(text, u'z'), nullptr);
    // A bare nullptr would not tell the const form from the writable one used below, so the cast
    // picks it.
    EXPECT_EQ(findLastCharPtr(static_cast<const char16_t*>(nullptr), u'/'), nullptr);
    std::u16string writable = u"a\\b";
    char16_t* slash = findLastCharPtr(writable.data(), u'\\');
    ASSERT_NE(slash, nullptr);
    *slash = u'/';   // the pointer into a writable text is writable
    EXPECT_EQ(writable, u"a/b");
    EXPECT_EQ(countChar(text, u'/'), 2);
    EXPECT_EQ(countChar(nullptr, u'/'), 0);

    // The result is an index into the whole text, not a distance from start: start 2 gives 3. The
    // character at start is itself searched, so start 1 gives 1.
    struct Case { int start; int result; };
    // Starts below 0 are taken as 0; starts past the end read nothing and find nothing.
    const Case cases[] = {{0, 1}, {1, 1}, {2, 3}, {4, -1}, {5, -1}, {6, -1}, {1000, -1}, {-7, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(findCharFrom(text, u'/', c.start), c.result);
    }
    EXPECT_EQ(findCharFrom(nullptr, u'/', 0), -1);
}

TEST(TextSearch, FindTextExFlags) {
    // Flag 2 ties the match to the end of the text and flag 4 ignores case; 6 is both. In
    // "abcABC", flag 4 finds "ABC" at 0, the first place that fits, while flag 6 passes over that
    // place and finds "abc" at 3. An empty pattern is found where the search would place it: at 0,
    // or with flag 2 at the text's length, 3.
    struct Case { const char16_t* text; const char16_t* pattern; std::uint32_t flags; int result; };
    const Case cases[] = {
        {u"abcABC", u"ABC", 0, 3},
        {u"abcABC", u"ABC", 4, 0},
        {u"abcABC", u"abc", 2, -1},   // ends with ABC, not abc
        {u"abcABC", u"abc", 6, 3},    // at the end, ignoring case
        {u"ab", u"abc", 2, -1},
        {u"Élan", u"éL", 4, 0},       // the one case rule covers letters beyond ASCII
        {u"abc", nullptr, 4, -1},
        {u"abc", u"", 0, 0},
        {u"abc", u"", 2, 3},
        {nullptr, u"a", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " result " << c.result);
        EXPECT_EQ(findTextEx(c.text, c.pattern, c.flags), c.result);
    }
}

TEST(TextSearch, FindStringFromAndNoCase) {
    // The indexes expected below: "one" starts at 0, the line breaks are at 3 and 8, "two" starts
    // at 5 and "three" at 10, with its first e at 13.
    const char16_t* text = u"one\r\ntwo\r\nthree";
    EXPECT_EQ(findStringFrom(text, u"\r\n", 0, 0), 3);
    EXPECT_EQ(findStringFrom(text, u"\r\n", 4, 0), 8);
    // Index 9 is the \n of the second break. Its \r at 8 lies before the start, so the pair is not
    // found.
    EXPECT_EQ(findStringFrom(text, u"\r\n", 9, 0), -1);
    // Only the first n characters of the pattern are compared; n beyond the pattern is its whole length.
    EXPECT_EQ(findStringFrom(text, u"twX", 0, 2), 5);
    // A count of 0 stands for the whole pattern, so the X has to match as well and nothing is
    // found.
    EXPECT_EQ(findStringFrom(text, u"twX", 0, 0), -1);
    EXPECT_EQ(findStringFrom(text, u"two", 0, 99), 5);
    EXPECT_EQ(findStringFrom(text, u"TWO", 0, 0), -1);
    EXPECT_EQ(findStringFrom(text, u"one", -5, 0), 0);
    EXPECT_EQ(findStringFrom(text, u"e", 1000, 0), -1);
    // An empty pattern is not found here, although findTextEx finds one at 0.
    EXPECT_EQ(findStringFrom(text, u"", 0, 0), -1);

    EXPECT_EQ(findStringNoCaseFrom(text, u"TWX", 0, 2), 5);
    EXPECT_EQ(findStringNoCaseFrom(text, u"E", 3, 0), 13);
    EXPECT_EQ(findStringNoCaseFrom(text, u"E", 1000, 0), -1);

    EXPECT_EQ(findStringNoCase(u"File->Open", u"->"), 4);
    EXPECT_EQ(findStringNoCase(u"Temporary Internet Files", u"INTERNET"), 10);
    // The try at 0 matches two characters and fails on the third. The next try has to begin at 1,
    // inside that partial match, or the result is missed.
    EXPECT_EQ(findStringNoCase(u"aaab", u"AAB"), 1);
    EXPECT_EQ(findStringNoCase(u"ab", u"abc"), -1);
    EXPECT_EQ(findStringNoCase(u"ab", nullptr), -1);
    EXPECT_EQ(findStringNoCase(nullptr, u"a"), -1);

    StrStoreW pattern(u"TWO");
    EXPECT_EQ(findStrStoreNoCaseFrom(text, pattern, 0), 5);
    EXPECT_EQ(findStrStoreNoCaseFrom(text, pattern, 6), -1);
    EXPECT_EQ(findStrStoreNoCaseFrom(text, pattern, 500), -1);
    EXPECT_EQ(findStrStoreNoCaseFrom(text, StrStoreW(u""), 0), -1);
    // A zero inside the pattern string never matches the text's terminator.
    StrStoreW withZero(u"ee");
    withZero.buffer[1] = 0;
    EXPECT_EQ(findStrStoreNoCaseFrom(u"abe", withZero, 0), 2);
}

TEST(TextSearch, FindStringNoCaseAUsesWindows1252) {
    // Bytes e9 and c9 are small and capital e acute, so the first word matches at 0. Folding ASCII
    // letters alone would skip it and give 5.
    EXPECT_EQ(findStringNoCaseA("Caf\xe9 CAF\xc9", "caf\xc9"), 0);
    EXPECT_EQ(findStringNoCaseA("xx\x8a", "\x9a"), 2);   // S with caron, both cases
    EXPECT_EQ(findStringNoCaseA("abc", "BCD"), -1);
    EXPECT_EQ(findStringNoCaseA("abc", ""), -1);
    EXPECT_EQ(findStringNoCaseA(nullptr, "a"), -1);
}

TEST(TextSearch, FindLastString) {
    // With 0 the small "ab" at 4 counts as "AB", so case is ignored. With 2 the answer is the
    // exact "AB" at 2.
    EXPECT_EQ(findLastString(u"abABab", u"AB", 0), 4);
    EXPECT_EQ(findLastString(u"abABab", u"AB", 2), 2);
    EXPECT_EQ(findLastString(u"abABab", u"abABab", 2), 0);
    EXPECT_EQ(findLastString(u"ab", u"abc", 0), -1);
    EXPECT_EQ(findLastString(u"", u"a", 0), -1);
    EXPECT_EQ(findLastString(u"a", u"", 0), -1);
    EXPECT_EQ(findLastString(nullptr, u"a", 0), -1);
}

TEST(TextSearch, TablesIgnoringCase) {
    // The starting 7 is no valid result, so the values checked below must have been written by the
    // calls. A failed search writes -1 rather than leaving the earlier index.
    int index = 7;
    EXPECT_TRUE(findPrefixNoCase(u"HTMLfoo", kTable, &index));
    EXPECT_EQ(index, 0);   // the first matching entry counts
    EXPECT_TRUE(findPrefixNoCase(u"xyz", kTable, &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(findPrefixNoCase(u"ht", kTable, &index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(findPrefixNoCase(nullptr, kTable, &index));
    EXPECT_TRUE(findPrefixNoCase(u"X", kTable, nullptr));

    EXPECT_TRUE(isInTableNoCase(u"html", kTable));
    EXPECT_FALSE(isInTableNoCase(u"htmlx", kTable));
    EXPECT_FALSE(isInTableNoCase(u"", kTable));   // the closing empty entry is no entry
    EXPECT_FALSE(isInTableNoCase(nullptr, kTable));
    EXPECT_FALSE(isInTableNoCase(u"x", nullptr));

    EXPECT_TRUE(startsWithAnyNoCase(u"Htm.", kTable));
    // The empty string is a prefix of every text, so this would be true if the closing entry were
    // compared.
    EXPECT_FALSE(startsWithAnyNoCase(u"ab", kTable));

    EXPECT_TRUE(endsWithAnyNoCase(u"page.HTML", kTable, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(endsWithAnyNoCase(u"box", kTable, &index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(endsWithAnyNoCase(u"tm", kTable, &index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(endsWithAnyNoCase(nullptr, kTable, &index));
}

TEST(TextSearch, ContainsWordNoCase) {
    // In these cases the word counts when each of its neighbours is white space, a double quote or
    // an end of the text. "-minimized" fails because a d follows the word.
    struct Case { const char16_t* text; const char16_t* word; bool result; };
    const Case cases[] = {
        {u"class=\"big\"", u"big", true},   // only as a quoted value
        {u"xbig big", u"big", false},       // only the first occurrence is tested between white space
        {u"a -QuietStart b", u"-quietstart", true},
        {u"-quietstart", u"-QUIETSTART", true},
        {u"a\t-minimize\n", u"-minimize", true},
        {u"a -minimized", u"-minimize", false},
        {u"big\" x", u"big", true},          // at the very start, before a quote
        {u"\"big", u"big", true},            // after a quote, at the end
        {u"x\"bigx\"", u"big", false},
        {nullptr, u"a", false},
        {u"a", u"", false},
        {u"a", nullptr, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(containsWordNoCase(cases[i].text, cases[i].word), cases[i].result);
    }
}

TEST(TextSearch, EndsWithNoCase) {
    EXPECT_TRUE(endsWithNoCase(u"index.HTM", u".htm"));
    EXPECT_TRUE(endsWithNoCase(u"abc", u""));
    EXPECT_FALSE(endsWithNoCase(u"tm", u".htm"));
    EXPECT_FALSE(endsWithNoCase(nullptr, u""));
    EXPECT_FALSE(endsWithNoCase(u"abc", nullptr));
}

TEST(TextSearch, CaseChanges) {
    // The first character after white space is raised and the rest of the word is lowered. An
    // apostrophe or a digit starts no new word, hence "O'neil" and "X2y", and in "1world" the
    // digit takes the first place, so the w stays small.
    struct Case { std::u16string text; std::u16string result; };
    const Case cases[] = {
        {u"hELLO 1world", u"Hello 1world"},
        {u"\tÉCOLE  de\nPARIS", u"\tÉcole  De\nParis"},
        {u"o'NEIL x2Y", u"O'neil X2y"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        std::u16string t = c.text;
        EXPECT_EQ(capitalizeWords(t.data()), t.data());
        EXPECT_EQ(t, c.result);
    }
    EXPECT_EQ(capitalizeWords(nullptr), nullptr);

    std::u16string mixed = u"AbÇd 1!";
    // The count is of characters changed, not of letters seen: A and Ç make 2. The text is now all
    // small, so raising it changes four letters; the space, digit and mark never count.
    EXPECT_EQ(makeLowerCaseCount(mixed.data()), 2);
    EXPECT_EQ(mixed, u"abçd 1!");
    EXPECT_EQ(makeUpperCaseCount(mixed.data()), 4);
    EXPECT_EQ(mixed, u"ABÇD 1!");
    EXPECT_EQ(makeUpperCaseCount(nullptr), 0);
}

TEST(TextSearch, CountWords) {
    EXPECT_EQ(countWords(u"  one two\tthree\n"), 3);
    EXPECT_EQ(countWords(u"one"), 1);
    EXPECT_EQ(countWords(u" \t "), 0);
    EXPECT_EQ(countWords(nullptr), 0);
}

TEST(TextSearch, GetNextToken) {
    // The end is the token's last character, not one past it: "abc" at 2 ends at 4 and next is 5.
    // For a quoted token start and end lie inside the quotes and next lies past the closing one.
    // An empty token cannot be told by its length, since end equals start and end - start + 1
    // gives 1.
    struct Case {
        const char16_t* text;
        int result;
        int start;    // index of the token's first character
        int end;      // index of *tokenEnd
        int next;     // index of *next
    };
    const Case cases[] = {
        {u"  abc def", kTokenPlain, 2, 4, 5},
        {u"abc", kTokenPlain, 0, 2, 3},
        {u" \"a b\" c", kTokenQuoted, 2, 4, 6},
        {u"'x y'", kTokenQuoted, 1, 3, 5},
        {u"\"a b", kTokenUnclosed, 1, 3, 4},
        {u"\"\" z", kTokenQuoted, 1, 1, 2},   // empty quoted token
        {u" '", kTokenUnclosed, 2, 2, 2},     // empty and unclosed
        {u" \t ", kTokenNone, 3, 3, 3},
        {u"", kTokenNone, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // The call moves this pointer to the token's start, past white space and an opening quote.
        const char16_t* position = c.text;
        const char16_t* tokenEnd = nullptr;
        const char16_t* next = nullptr;
        EXPECT_EQ(getNextToken(&position, &tokenEnd, &next), c.result);
        EXPECT_EQ(position - c.text, c.start);
        EXPECT_EQ(tokenEnd - c.text, c.end);
        EXPECT_EQ(next - c.text, c.next);
    }
    const char16_t* none = nullptr;
    EXPECT_EQ(getNextToken(&none, nullptr, nullptr), kTokenNone);
    EXPECT_EQ(getNextToken(nullptr, nullptr, nullptr), kTokenNone);
}

/// The words getFirstWord takes from text one after another, with flags (1 added: each leaves the rest), up to
/// the first empty one.
std::vector<std::u16string> firstWordsOneByOne(const char16_t* text, std::uint32_t flags) {
    std::vector<std::u16string> words;
    StrStoreW rest(text);
    for (;;) {
        StrStoreW word;
        // Without the added 1 the rest would never get shorter, and the loop would take the same
        // first word for ever.
        word.getFirstWord(rest, flags | 1);
        if (word.isEmpty()) return words;
        words.emplace_back(word.view());
    }
}

/// The same from a FirstWordReader.
std::vector<std::u16string> readWords(std::u16string_view text, std::uint32_t flags) {
    std::vector<std::u16string> words;
    FirstWordReader reader(text, flags);
    for (StrStoreW word = reader.next(); !word.isEmpty(); word = reader.next()) words.emplace_back(word.view());
    return words;
}

TEST(TextSearch, FirstWordReaderTakesTheWordsGetFirstWordTakes) {
    const struct {
        const char16_t* text;
        std::vector<std::u16string> words;  ///< with flags 6
    } cases[] = {
        {u"a.htm \"b c.htm\"  d", {u"a.htm", u"b c.htm", u"d"}},
        {u"  -b1\t\"x y\"\r\n", {u"-b1", u"x y"}},
        {u"\"a\tb\" c", {u"\"a", u"b\" c"}},  // a tab ends a word even inside quotes
        {u"pre\"fix x\"post z", {u"pre\"fix x\"", u"post", u"z"}},
        {u"\"open ended  ", {u"\"open ended"}},  // unclosed: kept with its quote, trailing space trimmed
        {u"\"\" e", {}},  // an empty word ends the words, as it ends a command's files
        {u"   ", {}},
        {u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(readWords(c.text, 6), c.words);
        // The fixed lists hold for flags 6; for the other flags the test asks that both ways of
        // reading agree.
        for (const std::uint32_t flags : {0u, 2u, 4u, 6u}) {
            SCOPED_TRACE(flags);
            EXPECT_EQ(readWords(c.text, flags), firstWordsOneByOne(c.text, flags));
        }
    }
    // A command line of megabytes: every word, in order.
    std::u16string line;
    // The line comes to 2,888,890 characters: nine for each word besides the digits of its number.
    // Copying the rest of the line after each word would make the time grow with the square of the
    // length.
    const int count = 200000;
    for (int i = 0; i < count; ++i) line += u"\"f " + decimalText(i) + u".htm\" ";
    const std::vector<std::u16string> words = readWords(line, 6);
    // This has to stop the test on a wrong count, because front() and back() are undefined on an
    // empty vector.
    ASSERT_EQ(words.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(words.front(), u"f 0.htm");
    EXPECT_EQ(words.back(), u"f " + decimalText(count - 1) + u".htm");
}

TEST(TextSearch, CutAtLastBackslashText) {
    std::u16string keep = u"C:\\dir\\file.htm";
    EXPECT_TRUE(cutAtLastBackslashText(keep.data(), 0));
    // The cut writes a terminator into the buffer, but the string object keeps its old size.
    // Building a new string from c_str() stops at that terminator, so the cut text can be
    // compared.
    EXPECT_EQ(std::u16string(keep.c_str()), u"C:\\dir\\");
    std::u16string drop = u"C:\\dir\\file.htm";
    EXPECT_TRUE(cutAtLastBackslashText(drop.data(), 1));
    EXPECT_EQ(std::u16string(drop.c_str()), u"C:\\dir");
    std::u16string none = u"file.htm";
    EXPECT_FALSE(cutAtLastBackslashText(none.data(), 1));
    EXPECT_EQ(none, u"file.htm");
    EXPECT_FALSE(cutAtLastBackslashText(nullptr, 0));
}

TEST(TextSearch, PluralString) {
    StrStoreW result(u"old");
    pluralString(result, u"word", 0);
    EXPECT_EQ(result.toU16String(), u"words");
    pluralString(result, u"word", 1);
    EXPECT_EQ(result.toU16String(), u"word");
    // A null word empties the result instead of leaving the earlier "word" in it.
    pluralString(result, nullptr, 2);
    EXPECT_EQ(result.toU16String(), u"");
    // This count does not fit a signed 32-bit integer, where it would turn into -1.
    EXPECT_EQ(pluralString(u" document", 4294967295LL).toU16String(), u" documents");
    EXPECT_EQ(pluralString(u" document", 1).toU16String(), u" document");
}
