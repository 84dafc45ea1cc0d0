// strstorew_escape_test.cpp - tests of the wide string's escaping, character references, URL encoding and
// scrambling.
#include "core/strstorew.h"

#include "core/base64.h"
#include "core/char16.h"
#include "core/entities.h"
#include "core/kxalloc.h"
#include "tests/testsupport/plainentitydecoding.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/stringtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

// ---- HTML ----------------------------------------------------------------------------------------------------

TEST(StrStoreW, EscapeHtmlFlags) {
    struct Case {
        const char16_t* source;
        flags_t flags;
        const char16_t* result;
        int count;
    };
    // The count is the number of characters replaced: the tag example has two "<", two ">" and two
    // quotes, which makes 6, and its apostrophe stays. kHtmlEscapeLt matters only beside
    // kHtmlKeepAngles, where it brings "<" back into the escaping while ">" stays.
    constexpr Case kCases[] = {
        {u"a&b", 0, u"a&amp;b", 1},
        {u"<p class=\"x\">it's</p>", 0, u"&lt;p class=&quot;x&quot;&gt;it's&lt;/p&gt;", 6},
        {u"<>\"&", StrStoreW::kHtmlKeepAngles | StrStoreW::kHtmlEscapeLt, u"&lt;>&quot;&amp;", 3},
        {u"<>\"&", StrStoreW::kHtmlKeepAngles, u"<>&quot;&amp;", 2},
        {u"<>\"&", StrStoreW::kHtmlKeepQuotes, u"&lt;&gt;\"&amp;", 3},
        {u"<>\"&", StrStoreW::kHtmlEscapeLt, u"&lt;&gt;&quot;&amp;", 4},
        {u"&amp;", 0, u"&amp;amp;", 1},
        {u"plain", 0, u"plain", 0},
        {u"", 0, u"", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.source));
        StrStoreW target(u"old");
        // Starting at -1 shows that the count is written even when nothing is replaced.
        int count = -1;
        EXPECT_EQ(&StrStoreW::escapeHtml(target, StrStoreW(c.source), &count, c.flags), &target);
        EXPECT_EQ(target.toU16String(), c.result);
        EXPECT_EQ(count, c.count);
    }
    // Source and target are the same string and the result grows from three to six characters, so
    // the source must be read to its end before its text is replaced.
    StrStoreW same(u"a<b");
    StrStoreW::escapeHtml(same, same, nullptr, 0);
    EXPECT_EQ(same.toU16String(), u"a&lt;b");
}

// The set matches what escapeHtml() replaces without flags: the two angle brackets, the double
// quote and the ampersand. An apostrophe is not among them.
TEST(StrStoreW, HasHtmlSpecialChars) {
    for (const char16_t* yes : {u"a\"", u"&", u"x<", u">"}) EXPECT_TRUE(StrStoreW(yes).hasHtmlSpecialChars());
    for (const char16_t* no : {u"", u"it's;#"}) EXPECT_FALSE(StrStoreW(no).hasHtmlSpecialChars());
}

// ---- character references ----------------------------------------------------------------------------------

TEST(StrStoreW, DecodeEntitiesForms) {
    // What is returned depends on the flags: with neither counting flag it is 1 even if nothing
    // changed, otherwise it is the number of references decoded or the number left unresolved.
    struct Case {
        const char16_t* text;
        flags_t flags;
        const char16_t* result;
        int returned;
    };
    using S = StrStoreW;
    // In "&#65;&bogus;&lt;&x" two references decode, so the decoded count is 2. With "&#;" added,
    // the unresolved ones are "&bogus;", "&x" and "&#;", which makes 3. An "&" before a space, a
    // ";", another "&" or the end of the text is not counted as a reference.
    constexpr Case kCases[] = {
        {u"&amp; &#65; &eacute;", S::kEntitiesXmlOnly, u"& A &eacute;", 1},
        {u"&amp; &#65; &eacute;", 0, u"& A \u00E9", 1},
        {u"&ngE;&#x1F600;&#0;&#65 &Afr;", 0, u"&ngE;&#x1F600;&#0;&#65 &Afr;", 1},  // stay as written
        {u"&amp;lt; &#x26;#65;", 0, u"&lt; &#65;", 1},                             // decoded text is not read again
        {u"a&nbsp;b\u00A0", S::kEntitiesNbspAsSpace, u"a b\u00A0", 1},           // only a decoded one
        {u"a&nbsp;b", 0, u"a\u00A0b", 1},
        {u"&&amp;&a&lt;", 0, u"&&&a<", 1},
        {u"&#65;&bogus;&lt;&x", S::kEntitiesCountDecoded, u"A&bogus;<&x", 2},
        {u"&#65;&bogus;&lt;&x&#;", S::kEntitiesCountUnresolved, u"A&bogus;<&x&#;", 3},
        {u"a & b &; &&", S::kEntitiesCountUnresolved, u"a & b &; &&", 0},  // no reference at all
        {u"a & b", S::kEntitiesCountDecoded, u"a & b", 0},
        {u"a & b", 0, u"a & b", 1},
        {u"&bogus;", S::kEntitiesCountDecoded, u"&bogus;", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text));
        StrStoreW s(c.text);
        EXPECT_EQ(s.decodeEntities(nullptr, nullptr, c.flags), c.returned);
        EXPECT_EQ(s.toU16String(), c.result);
    }
    StrStoreW s(u"&quot;x&quot;");
    EXPECT_EQ(s.decodeEntities(), 1);
    EXPECT_EQ(s.toU16String(), u"\"x\"");
}

TEST(StrStoreW, DecodeEntitiesOffersUndecodedNamesToTheCallback) {
    struct Seen {
        std::vector<std::u16string> names;
    } seen;
    // Returning 1 accepts a name, which takes it out of the unresolved count but leaves its text
    // as written. The name is copied by its length, so the record does not depend on a terminator
    // or on the pointer staying valid after the call.
    auto callback = [](const char16_t* name, int length, void* user) {
        auto* s = static_cast<Seen*>(user);
        s->names.emplace_back(name, static_cast<std::size_t>(length));
        return std::u16string_view(name, static_cast<std::size_t>(length)) == u"known" ? 1 : 0;
    };
    StrStoreW s(u"&known; &other &amp; &x;y &#9999999; &tail");
    // The four unresolved ones are "&other", "&x;", "&#9999999;" and "&tail"; "&known;" was
    // accepted. "&amp;" is still decoded although it was part of the name offered for "&other", so
    // offering a name does not skip the text it covers.
    EXPECT_EQ(s.decodeEntities(callback, &seen, StrStoreW::kEntitiesCountUnresolved), 4);
    EXPECT_EQ(s.toU16String(), u"&known; &other & &x;y &#9999999; &tail");
    // The name is the text up to the next ";", whatever it holds; "&tail" has none and is not offered.
    const std::vector<std::u16string> expected = {u"known", u"other &amp", u"x", u"#9999999"};
    EXPECT_EQ(seen.names, expected);
}

TEST(StrStoreW, DecodeEntitiesOnLongTextsWithoutSemicolons) {
    // Many "&" and a single ";" at the very end: each undecoded reference is offered the same far ";".
    std::u16string text;
    // The text is 60,001 units long. Searching for the ";" afresh from each "&" would read about
    // 600 million units, so the position found once has to be reused.
    for (int i = 0; i < 20000; ++i) text += u"&a ";
    text += u";";
    int calls = 0;
    auto callback = [](const char16_t*, int length, void* user) {
        ++*static_cast<int*>(user);
        // An empty name would be accepted here and lower the unresolved count below 20000, so the
        // result also checks the lengths passed in.
        return length > 0 ? 0 : 1;
    };
    StrStoreW s{std::u16string_view(text)};
    EXPECT_EQ(s.decodeEntities(callback, &calls, StrStoreW::kEntitiesCountUnresolved), 20000);
    EXPECT_EQ(calls, 20000);
    EXPECT_EQ(s.toU16String(), text);
}

TEST(StrStoreW, DecodeEntitiesOfALongTextAsOfItsPieces) {
    // A long text is decoded in its own block, a short one built aside: pieces of every kind decoded one by
    // one must join to what the long text gives, with the same counts.
    using S = StrStoreW;
    const std::u16string pieces[] = {u"&amp;",  u"&eacute;", u"&#65;", u"&#x20AC;", u"&NotEqualTilde;",
                                     u"&bogus;", u"&#0;",    u"&nbsp;", u"plain",   u"&",
                                     u"&&lt;",   u"&#x;",    u"&a",     u"\u00E9&rarr;x", u"&amp;lt;"};
    // Both sets hold a counting flag. Without one each decode returns 1, and the sum over the
    // pieces could not be compared with the result for the long text.
    for (const flags_t flags : {S::kEntitiesCountDecoded | S::kEntitiesNbspAsSpace, S::kEntitiesCountUnresolved}) {
        SCOPED_TRACE(flags);
        // The fixed seed gives the same pieces in each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::u16string text, expected;
        int count = 0;
        while (text.size() < 100'000) {
            const std::u16string& piece = pieces[random() % std::size(pieces)];
            StrStoreW one{std::u16string_view(piece)};
            count += one.decodeEntities(flags);
            // The space keeps neighbours apart. Without it "&" followed by "plain" would read as
            // the reference "&plain", and decoding the pieces singly would no longer match
            // decoding the whole.
            text += piece + u' ';
            expected += one.toU16String() + u' ';
        }
        StrStoreW s{std::u16string_view(text)};
        EXPECT_EQ(s.decodeEntities(flags), count);
        EXPECT_EQ(s.toU16String(), expected);
    }
}

TEST(StrStoreW, DecodeEntitiesAsDecodedOneReferenceAtATime) {
    // Random texts of reference-like pieces, decoded in place (long) and aside (short), against the plain steps.
    // The pieces cover names of every length around the word boundaries, units beyond ASCII (and ones that
    // narrow to a letter's low byte), zero units, numbers, and references cut by the end of the text.
    const std::u16string pieces[] = {
        u"&",  u";",  u"#",  u"x",  u"X",  u"0",  u"9",  u"a",  u"Q",  u" ",  u"\u00E9", u"\u0161", u"\u0141",
        u"\u8061", u"\u00FF", std::u16string(1, u'\0'), u"amp", u"lt", u"eacute", u"nbsp", u"rarr", u"langle",
        u"ngE", u"Afr", u"#65", u"#x20AC", u"#0000000000000000065", u"#65536", u"NotEqualTilde",
        u"ContourIntegral", u"DoubleLongLeftArrow", u"CounterClockwiseContourIntegral", u"bogus", u"quot", u"apos",
    };
    using S = StrStoreW;
    std::mt19937 random(11);
    // Rounds 0 to 2 go through these sets without a callback and rounds 3 to 5 with one, so each
    // set is tried both ways.
    const flags_t flagSets[] = {0, S::kEntitiesNbspAsSpace, S::kEntitiesXmlOnly};
    auto accept = [](const char16_t* name, int length, void* offered) {
        static_cast<std::vector<std::u16string>*>(offered)->emplace_back(name, static_cast<std::size_t>(length));
        // Names of odd length are accepted. The plain decoder has to apply the same rule, or the
        // unresolved counts would differ.
        return length % 2;
    };
    for (const std::size_t size : {std::size_t{40}, std::size_t{300}, std::size_t{70'000}}) {
        for (int round = 0; round < 6; ++round) {
            // The pieces are joined without separators, so references also form across them, as
            // "&", "amp" and ";" do.
            std::u16string text;
            while (text.size() < size) text += pieces[random() % std::size(pieces)];
            const flags_t flags = flagSets[round % 3];
            const bool withCallback = round >= 3;
            SCOPED_TRACE(testing::Message() << "size " << size << " round " << round);
            const PlainDecoding expected = decodePlainly(text, flags, withCallback);

            // Decoding changes the text, so each of the two counts needs a fresh string built from
            // the same input.
            StrStoreW decoded{std::u16string_view(text)};
            EXPECT_EQ(decoded.decodeEntities(S::kEntitiesCountDecoded | flags), expected.decoded);
            EXPECT_EQ(decoded.toU16String(), expected.text);
            StrStoreW counted{std::u16string_view(text)};
            std::vector<std::u16string> offered;
            // The plus sign turns the lambda into a function pointer; a lambda and nullptr have no
            // common type for the conditional.
            EXPECT_EQ(counted.decodeEntities(withCallback ? +accept : nullptr, &offered,
                                             S::kEntitiesCountUnresolved | flags),
                      expected.unresolved);
            EXPECT_EQ(counted.toU16String(), expected.text);
            EXPECT_EQ(offered, expected.offered);
        }
    }
}

TEST(StrStoreW, EncodeNumericEntities) {
    // The length of 4 keeps the zero character and what follows it; built from the literal alone,
    // the string would end after "a".
    const std::u16string withZero(u"a\0\u00E9\uFFFF", 4);
    struct Case {
        std::u16string source;
        flags_t flags;
        const char16_t* result;
        int count;
    };
    // Without flags each unit becomes a decimal reference, the zero included. With
    // kNumericEntitiesNonAscii the references begin at 128, so 127 stays as it is, and the zero
    // character is dropped from the result without being counted.
    const Case cases[] = {
        {u"A\u00E9", 0, u"&#65;&#233;", 2},
        {withZero, 0, u"&#97;&#0;&#233;&#65535;", 4},
        {withZero, StrStoreW::kNumericEntitiesNonAscii, u"a&#233;&#65535;", 2},
        {u"\x7F\x80 x", StrStoreW::kNumericEntitiesNonAscii, u"\x7F&#128; x", 1},
        {u"", 0, u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(dump(c.source));
        StrStoreW s(u"old");
        int count = -1;
        s.encodeNumericEntities(StrStoreW(std::u16string_view(c.source)), &count, c.flags);
        EXPECT_EQ(s.toU16String(), c.result);
        EXPECT_EQ(count, c.count);
    }
    StrStoreW self(u"\u20AC1");
    self.encodeNumericEntities(self, nullptr, StrStoreW::kNumericEntitiesNonAscii);
    EXPECT_EQ(self.toU16String(), u"&#8364;1");
    int count = -1;
    // The string now holds "&#8364;1", so the source is "8364;1" within the very buffer that is
    // being replaced. Its six characters give six references, beginning with 56 for "8".
    self.encodeNumericEntities(self.c_str() + 2, &count, 0);  // a zero-terminated text inside the string
    EXPECT_EQ(self.toU16String(), u"&#56;&#51;&#54;&#52;&#59;&#49;");
    EXPECT_EQ(count, 6);
    // The cast selects the overload that takes a pointer. Null counts as an empty text and still
    // sets the count.
    self.encodeNumericEntities(static_cast<const char16_t*>(nullptr), &count, 0);
    EXPECT_EQ(self.toU16String(), u"");
    EXPECT_EQ(count, 0);
}

// The result is the returned pointer, not necessarily the target: null for null, the source itself
// when it has no quotes, and the target otherwise. In the first two cases the target keeps its old
// text, so callers must use what is returned.
TEST(StrStoreW, DoubleQuoteChars) {
    StrStoreW target(u"old");
    EXPECT_EQ(target.doubleQuoteChars(nullptr), nullptr);
    const StrStoreW plain(u"no quotes");
    EXPECT_EQ(target.doubleQuoteChars(&plain), &plain);
    EXPECT_EQ(target.toU16String(), u"old");
    const StrStoreW quoted(u"say \"hi\"\"");
    EXPECT_EQ(target.doubleQuoteChars(&quoted), &target);
    EXPECT_EQ(target.toU16String(), u"say \"\"hi\"\"\"\"");
    // The target serves as its own source here, and its six quotes become twelve.
    EXPECT_EQ(target.doubleQuoteChars(&target), &target);
    EXPECT_EQ(target.toU16String(), u"say \"\"\"\"hi\"\"\"\"\"\"\"\"");
}

// ---- backslash escapes -------------------------------------------------------------------------------------

TEST(StrStoreW, AddEscapesJsonAndBellForms) {
    // The text holds each character that either form escapes, plus an apostrophe and a letter that
    // both leave alone. The JSON form escapes the quote and the slash but not the bell; the other
    // form does the reverse.
    const std::u16string all = u"\\\b\f\n\r\t\"/\a'x";
    StrStoreW json{std::u16string_view(all)};
    json.addEscapes(0);
    EXPECT_EQ(json.toU16String(), u"\\\\\\b\\f\\n\\r\\t\\\"\\/\a'x");
    StrStoreW bell{std::u16string_view(all)};
    bell.addEscapes(StrStoreW::kEscapesWithBell);
    EXPECT_EQ(bell.toU16String(), u"\\\\\\b\\f\\n\\r\\t\"/\\a'x");
    // processEscapes reads back what the bell form writes.
    bell.processEscapes(false);
    EXPECT_EQ(bell.toU16String(), all);
}

TEST(StrStoreW, ProcessEscapes) {
    struct Case {
        const char16_t* text;
        bool singleQuoted;
        const char16_t* result;
    };
    // Three backslashes give two: the first pair becomes one and the last has no partner. In
    // single-quoted mode the backslash pair and the escaped apostrophe are decoded, while "\n" and
    // an escaped double quote keep their backslash.
    constexpr Case kCases[] = {
        {u"a\\nb\\t\\\"\\'\\a", false, u"a\nb\t\"'\a"},
        {u"\\q\\/ \\\\n", false, u"\\q\\/ \\n"},  // unknown pairs stay; "\\" then a plain n
        {u"\\\\\\", false, u"\\\\"},              // a final backslash stays
        {u"\\n\\'\\\\\\\"", true, u"\\n'\\\\\""},
        {u"no escapes", false, u"no escapes"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text));
        StrStoreW s(c.text);
        s.processEscapes(c.singleQuoted);
        EXPECT_EQ(s.toU16String(), c.result);
    }
}

// ---- URLs ----------------------------------------------------------------------------------------------------

TEST(StrStoreW, UrlEncode) {
    struct Case {
        const char16_t* text;
        flags_t flags;
        const char16_t* result;
    };
    // Characters are encoded through UTF-8, so U+00E9 becomes the two bytes C3 A9 and a surrogate
    // pair becomes four bytes. Letters, digits and the four marks "-._~" pass unchanged. Null is
    // treated as an empty text and replaces the old contents.
    constexpr Case kCases[] = {
        {u" ", 0, u"+"},
        {u" ", StrStoreW::kUrlEncodeSpaceAsPercent, u"%20"},
        {u"\u00E9", 0, u"%C3%A9"},
        {u"AZaz09-._~", 0, u"AZaz09-._~"},
        {u"a/b?c=d&e+f", 0, u"a%2Fb%3Fc%3Dd%26e%2Bf"},
        {u"\U0001F600", 0, u"%F0%9F%98%80"},
        {u"\xD800x", 0, u"%EF%BF%BDx"},  // a lone surrogate as U+FFFD
        {u"", 0, u""},
        {nullptr, 0, u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? dump(c.text) : "(null)");
        StrStoreW s(u"old");
        EXPECT_EQ(&s.urlEncode(c.text, c.flags), &s);
        EXPECT_EQ(s.toU16String(), c.result);
    }
    StrStoreW self(u"a b");
    // The argument points into the string's own buffer, so the encoded text must be complete
    // before that buffer is overwritten or released.
    self.urlEncode(self.c_str(), 0);
    EXPECT_EQ(self.toU16String(), u"a+b");
}

TEST(StrStoreW, UrlDecode) {
    using S = StrStoreW;
    // The return value is a success flag unless kUrlDecodeCount is given, which makes it the
    // number of replacements. Under kUrlDecodeStrict, 0 means the text was refused and left
    // unchanged.
    struct Case {
        const char16_t* text;
        flags_t flags;
        const char16_t* result;
        int returned;
    };
    // "a+b%41" counts 2, one for the plus and one for the escape. In "%4%41" the first "%" is not
    // followed by two hex digits and stays, then "%41" gives "A". "%00" is left as written, and
    // strict mode refuses a text that has it.
    constexpr Case kCases[] = {
        {u"a+b%41", 0, u"a bA", 1},
        {u"a+b%41", S::kUrlDecodeKeepPlus, u"a+bA", 1},
        {u"a+b%41", S::kUrlDecodeCount, u"a bA", 2},
        {u"%4%41", 0, u"%4A", 1},
        {u"%zz%41", 0, u"%zzA", 1},
        {u"%00%41", 0, u"%00A", 1},
        {u"%C3%a9", 0, u"\u00E9", 1},
        {u"\u20AC%41", 0, u"A", 1},                       // characters above U+00FF are left out
        {u"\u00E9%41", 0, u"\uFFFDA", 1},                 // a Latin-1 character is one byte of UTF-8
        {u"%4", 0, u"%4", 1},                             // nothing decoded: no change
        {u"%4", S::kUrlDecodeCount, u"%4", 0},
        {u"a+b", S::kUrlDecodeKeepPlus | S::kUrlDecodeCount, u"a+b", 0},
        {u"plain \u20AC", S::kUrlDecodeStrict, u"plain \u20AC", 1},  // no escapes: no change, success
        {u"%41\u20AC", S::kUrlDecodeStrict, u"%41\u20AC", 0},
        {u"%41%4", S::kUrlDecodeStrict, u"%41%4", 0},
        {u"%41%00", S::kUrlDecodeStrict, u"%41%00", 0},
        {u"%41+", S::kUrlDecodeStrict, u"A ", 1},
        {u"%41+", S::kUrlDecodeStrict | S::kUrlDecodeCount, u"A ", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text) + " flags " + std::to_string(c.flags));
        StrStoreW s(c.text);
        EXPECT_EQ(s.urlDecode(c.flags), c.returned);
        EXPECT_EQ(s.toU16String(), c.result);
    }
}

TEST(StrStoreW, CountBadPercentEscapes) {
    // "%41" is well formed; "%4" before another "%", "%zz" and the final lone "%" are the three
    // bad ones.
    EXPECT_EQ(StrStoreW(u"%41%4%zz%").countBadPercentEscapes(), 3);
    // A zero escape is well formed for this count, although urlDecode() leaves it undecoded. A
    // count of 0 therefore does not promise that each escape will be decoded.
    EXPECT_EQ(StrStoreW(u"%00%fF").countBadPercentEscapes(), 0);
    EXPECT_EQ(StrStoreW(u"").countBadPercentEscapes(), 0);
}

TEST(StrStoreW, MakeFileUrl) {
    // The path gets the prefix and its backslashes become slashes. Nothing is percent-encoded: the
    // space stays a space, and an existing "%20" is not escaped again.
    StrStoreW s(u"C:\\My Docs\\a%20.htm");
    s.makeFileUrl();
    EXPECT_EQ(s.toU16String(), u"file:///C:/My Docs/a%20.htm");
    StrStoreW empty(u"");
    empty.makeFileUrl();
    EXPECT_EQ(empty.toU16String(), u"file:///");
}

TEST(StrStoreW, GetCharsetFromContentType) {
    struct Case {
        const char16_t* contentType;
        const char16_t* charset;
    };
    // The parameter name is found in either case. Its value ends at the first character that
    // cannot belong to it, so "shift_jis" is cut at the underscore, and a quote or space directly
    // after the "=" gives an empty result.
    constexpr Case kCases[] = {
        {u"text/html; Charset=UTF-8", u"UTF-8"},
        {u"text/html;charset=iso-8859-1;x=y", u"iso-8859-1"},
        {u"text/html; charset=\"utf-8\"", u""},
        {u"text/html; charset= utf-8", u""},
        {u"text/html; charset=shift_jis", u"shift"},
        {u"text/html", u""},
        {nullptr, u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.contentType ? dump(c.contentType) : "(null)");
        StrStoreW s(u"old");
        EXPECT_EQ(std::u16string(s.getCharsetFromContentType(c.contentType)), c.charset);
        EXPECT_EQ(s.toU16String(), c.charset);
    }
    StrStoreW self(u"text/xml; charset=windows-1252");
    // The input is the string's own text, which must be searched before the result replaces it.
    self.getCharsetFromContentType(self.c_str());
    EXPECT_EQ(self.toU16String(), u"windows-1252");
}

// ---- failed allocations -------------------------------------------------------------------------------------

TEST(StrStoreW, EscapingLeavesTheStringWhenMemoryRunsOut) {
    const std::vector<std::pair<const char*, std::function<void(StrStoreW&)>>> operations = {
        {"escapeHtml", [](StrStoreW& s) { StrStoreW::escapeHtml(s, s, nullptr, 0); }},
        {"decodeEntities", [](StrStoreW& s) { s.decodeEntities(); }},
        {"encodeNumericEntities", [](StrStoreW& s) { s.encodeNumericEntities(s, nullptr, 0); }},
        {"doubleQuoteChars", [](StrStoreW& s) { s.doubleQuoteChars(&s); }},
        {"addEscapes", [](StrStoreW& s) { s.addEscapes(0); }},
        {"processEscapes", [](StrStoreW& s) { s.processEscapes(false); }},
        {"urlEncode", [](StrStoreW& s) { s.urlEncode(u"a b", 0); }},
        {"urlDecode", [](StrStoreW& s) { s.urlDecode(0); }},
        {"makeFileUrl", [](StrStoreW& s) { s.makeFileUrl(); }},
    };
    // The text gives the operations that work on it something to change: angle brackets, quotes, a
    // character reference, a backslash pair, a percent escape and a plus. One that found nothing
    // to do might finish without allocating and raise no exception.
    const std::u16string text = u"<a href=\"x\">&amp;\\n%41+</a>";
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        StrStoreW s{std::u16string_view(text)};
        // The block's address is kept so that the check covers the buffer itself: equal text alone
        // would not show that the old block was left in place.
        const char16_t* block = s.buffer;
        {
            KXAllocFailure fail(1);
            EXPECT_THROW(operation(s), EOutOfMemoryError);
        }
        EXPECT_EQ(s.buffer, block);
        EXPECT_EQ(s.toU16String(), text);
    }
}

// ---- scrambling ----------------------------------------------------------------------------------------------

namespace {

// Points the scrambler at a key file of this test's own and removes it afterwards.
class ScrambleTest : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion in SetUp() skips the test body, so no key file is used without the
        // temporary folder.
        ASSERT_TRUE(folder_.ok());
        useKey("first.key");
    }
    // The last argument replaces an existing value, which lets a test switch between keys. The
    // setting holds for the whole process, hence the guard member below.
    void useKey(const char* name) { setenv("ZOLVANE_SCRAMBLE_KEY", folder_.file(name).c_str(), 1); }

    static std::u16string scrambled(const std::u16string& text) {
        StrStoreW target;
        StrStoreW(std::u16string_view(text)).scrambleString(target);
        return target.toU16String();
    }
    static std::u16string unscrambled(const std::u16string& text) {
        StrStoreW target(u"old");
        StrStoreW(std::u16string_view(text)).unscrambleString(target);
        return target.toU16String();
    }

    TempFolder folder_;
    // The guard is constructed before SetUp() changes the variable. Being declared after the
    // folder, it is also destroyed first, while the folder still exists.
    EnvGuard keyFile_{"ZOLVANE_SCRAMBLE_KEY"};
};

}  // namespace

TEST_F(ScrambleTest, RoundTripsAndDiffersEachTime) {
    // The empty text must also come back from its scrambled form, the zero character checks that
    // the length is honoured, and the long text goes well beyond a single block.
    const std::u16string texts[] = {u"p@ss w\u00F6rd \U0001F511", u"", std::u16string(u"a\0b", 3),
                                    std::u16string(3000, u'x')};
    for (const auto& text : texts) {
        SCOPED_TRACE(dump(text));
        const std::u16string once = scrambled(text), twice = scrambled(text);
        // Equal texts must not give equal results, so scrambled values cannot be compared to find
        // out whether their texts match.
        EXPECT_NE(once, twice);
        EXPECT_EQ(once.substr(0, 3), u"{zs");
        EXPECT_EQ(once.back(), u'}');
        EXPECT_EQ(unscrambled(once), text);
        EXPECT_EQ(unscrambled(twice), text);
    }
    StrStoreW self(u"secret");
    self.scrambleString(self);
    self.unscrambleString(self);
    EXPECT_EQ(self.toU16String(), u"secret");
}

TEST_F(ScrambleTest, PlainDamagedAndForeignTextsPassThrough) {
    // These either lack the "{zs" and "}" frame or have nothing usable inside it: an empty body, a
    // character beyond ASCII, or marks outside base64. They come back unchanged, so a stored plain
    // password can be read through the same call.
    for (const char16_t* plain : {u"password", u"", u"{zs", u"{zs}", u"{zsYWJj", u"{zs\u00E9abc}", u"{zs!!!!}"}) {
        SCOPED_TRACE(dump(plain));
        EXPECT_EQ(unscrambled(plain), plain);
    }
    std::u16string damaged = scrambled(u"secret");
    // Index 10 lies behind the three-character prefix, within the encoded nonce. The choice
    // between "A" and "B" guarantees a change and keeps the text decodable, so it is the check
    // value that refuses it.
    damaged[10] = damaged[10] == u'A' ? u'B' : u'A';
    EXPECT_EQ(unscrambled(damaged), damaged);

    const std::u16string first = scrambled(u"secret");
    useKey("second.key");  // another user's key: the check fails and the text stays as stored
    EXPECT_EQ(unscrambled(first), first);
    // The first key is still in its file, so pointing back to it makes the text readable again.
    useKey("first.key");
    EXPECT_EQ(unscrambled(first), u"secret");
}

TEST_F(ScrambleTest, CheckedTextWithAnotherLengthGivesEmpty) {
    // The stored length sits in the first transformed bytes after the 8-byte nonce and is not covered by the
    // check value, so changing one of its bits keeps the check but breaks the length.
    const std::u16string text = scrambled(u"secret");
    // The three characters of the prefix and the closing brace are cut off, which leaves the
    // base64 text; it is ASCII, so narrowing the units loses nothing.
    const std::string encoded(text.begin() + 3, text.end() - 1);
    std::size_t count = 0;
    std::uint8_t* bytes = base64Decode(encoded.data(), encoded.size(), &count);
    ASSERT_NE(bytes, nullptr);
    // Bytes 0 to 7 are the nonce, so index 8 is the first transformed byte.
    bytes[8] ^= 1;
    std::size_t length = 0;
    char* again = base64Encode(bytes, count, &length);
    ASSERT_NE(again, nullptr);
    const std::u16string altered = u"{zs" + std::u16string(again, again + length) + u"}";
    // Both base64 functions return blocks that the caller must release with kxFree().
    kxFree(bytes);
    kxFree(again);
    // A failed check returns the stored text, but a passed check with a wrong length returns an
    // empty one. Callers cannot take an empty result as proof that an empty text was stored.
    EXPECT_EQ(unscrambled(altered), u"");
}

TEST_F(ScrambleTest, UnusableKeyFileRaisesException) {
    useKey("bad.key");
    // A folder of that name exists but cannot be read or written as a key file, so getting the key
    // fails even for a user with full rights.
    std::filesystem::create_directory(folder_.file("bad.key"));  // a folder where the key file should be
    StrStoreW target;
    try {
        StrStoreW(u"x").scrambleString(target);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message has to name both the method and the key file, so that whoever reads it can
        // find the path to correct.
        EXPECT_NE(e.message().find(u"StrStoreW::scrambleString(): "), std::u16string::npos);
        EXPECT_NE(e.message().find(u"bad.key"), std::u16string::npos);
    }
    EXPECT_EQ(unscrambled(u"plain"), u"plain");  // plain texts never need the key
}
