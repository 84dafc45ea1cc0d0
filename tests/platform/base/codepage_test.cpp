// codepage_test.cpp - tests of the code-page converters.
#include "platform/base/codepage.h"
#include "platform/base/unencodable.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::u16string decode(int page, const std::string& bytes, std::uint32_t flags = 0) {
    const auto n = kxMultiByteToWide(page, flags, bytes.data(), static_cast<std::int64_t>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(kxMultiByteToWide(page, flags, bytes.data(), static_cast<std::int64_t>(bytes.size()), out.data(), n), n);
    }
    return out;
}

std::string encode(int page, const std::u16string& text) {
    const auto n = kxWideToMultiByte(page, text.data(), static_cast<std::int64_t>(text.size()), nullptr, 0);
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0) {
        EXPECT_EQ(kxWideToMultiByte(page, text.data(), static_cast<std::int64_t>(text.size()), out.data(), n), n);
    }
    return out;
}

/// One visit of kxVisitLostCharacters, its read-back kept.
struct VisitedPiece {
    std::size_t offset;
    std::size_t units;
    std::u16string readBack;
    bool operator==(const VisitedPiece&) const = default;
};

/// Everything kxVisitLostCharacters visits in text, in order, and the text with each visited piece replaced by its
/// read-back: what the bytes of the whole text read back as.
struct Visits {
    std::vector<VisitedPiece> pieces;
    std::u16string readBack;
};
Visits visitAll(int page, const std::u16string& text) {
    Visits visits;
    std::size_t done = 0;
    kxVisitLostCharacters(page, text, [&](const KxLostCharacter& character) {
        visits.pieces.push_back({character.offset, character.units, std::u16string(character.readBack)});
        visits.readBack += text.substr(done, character.offset - done);
        visits.readBack += character.readBack;
        done = character.offset + character.units;
        return true;
    });
    visits.readBack += text.substr(done);
    return visits;
}

}  // namespace

TEST(CodePage, Utf8DecodingReplacesInvalidSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"ascii", "plain text, long enough for the word path", u"plain text, long enough for the word path"},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", u"é€\U0001F600"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"overlong", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"truncated at end", "ab\xe2\x82", u"ab\uFFFD"},
        {"truncated before ascii", "\xe2\x82x", u"\uFFFDx"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"byte FF", "\xff", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(kCodePageUtf8, c.bytes), c.expected);
    }
}

TEST(CodePage, Utf8WellFormedLengthStopsWhereTheDecoderWouldReplace) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t length;
        bool nonAscii;
    };
    const Case cases[] = {
        {"empty", "", 0, false},
        {"ascii beyond eight bytes", "plain text, long enough", 23, false},
        {"two, three and four bytes", "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z", 11, true},
        {"highest character", "\xf4\x8f\xbf\xbf", 4, true},
        {"lone continuation", "abcdefghij\x80z", 10, false},
        {"overlong", "\xc0\xaf", 0, false},
        {"overlong three bytes", "\xe0\x9f\xbf", 0, false},
        {"encoded surrogate", "x\xed\xa0\x80", 1, false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 0, false},
        {"byte FF after a good one", "\xc3\xa9\xff", 2, true},
        {"ends inside a sequence", "ab\xf0\x9f\x98", 2, false},
        {"bad second byte", "\xe2\x28\xa1", 0, false},
        {"cut before ascii", "\xe2\x82x", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool nonAscii = false;
        EXPECT_EQ(kxUtf8WellFormedLength(c.bytes.data(), c.bytes.size(), &nonAscii), c.length);
        EXPECT_EQ(nonAscii, c.nonAscii);
        EXPECT_EQ(kxUtf8WellFormedLength(c.bytes.data(), c.bytes.size(), nullptr), c.length);
    }
    bool kept = true;  // never cleared
    EXPECT_EQ(kxUtf8WellFormedLength("abc", 3, &kept), 3u);
    EXPECT_TRUE(kept);
    EXPECT_EQ(kxUtf8WellFormedLength(nullptr, 5, &kept), 0u);
}

TEST(CodePage, Windows1252BothWays) {
    EXPECT_EQ(decode(kCodePageAnsi, "\x80\x81\x8d\x8f\x90\x9d\x9f\xe9", kMbPrecomposed),
              u"€\u0081\u008D\u008F\u0090\u009DŸé");
    EXPECT_EQ(decode(1252, "\x80"), u"€");
    EXPECT_EQ(encode(1252, u"€é\u0081Ā\U0001F600"), "\x80\xe9\x81??");
    EXPECT_EQ(encode(kCodePageAnsi, u"ok"), "ok");
}

TEST(CodePage, Utf8Encoding) {
    EXPECT_EQ(encode(kCodePageUtf8, u"é€\U0001F600"), "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(encode(kCodePageUtf8, std::u16string(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
    EXPECT_EQ(encode(kCodePageUtf8, std::u16string(1, char16_t(0xDC00))), "\xef\xbf\xbd");
}

TEST(CodePage, Utf8EncodingOfAsciiRunsAcrossEightUnitBlocks) {
    // Runs of ASCII go eight units at a time: a non-ASCII unit or a pair at every place of a block, and output
    // buffers that end inside a block, must give what one unit at a time gives.
    const std::u16string ascii = u"<p class=\"x\">0123456789abcdef</p>";
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
        for (const char16_t* insert : {u"\u00e9", u"\U0001F600", u""}) {
            SCOPED_TRACE(at);
            const std::u16string text = ascii.substr(0, at) + insert + ascii.substr(at);
            std::string expected = utf16ToUtf8(ascii.substr(0, at)) + utf16ToUtf8(std::u16string(insert)) + utf16ToUtf8(ascii.substr(at));
            EXPECT_EQ(encode(kCodePageUtf8, text), expected);
            std::string out(expected.size(), '\0');
            const auto units = static_cast<std::int64_t>(text.size());
            EXPECT_EQ(kxWideToMultiByte(kCodePageUtf8, text.data(), units, out.data(),
                                        static_cast<std::int64_t>(expected.size()) - 1),
                      0)
                << "one byte short: nothing reported";
        }
    }
}

TEST(CodePage, RefusedPagesAndBadArguments) {
    for (int page : {kCodePageUtf16LE, kCodePageUtf16BE, kCodePageUtf32LE, kCodePageUtf32BE, 42, -1}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(kxIsCodePageSupported(page));
        EXPECT_EQ(kxMultiByteToWide(page, 0, "ab", 2, nullptr, 0), 0);
        EXPECT_EQ(kxWideToMultiByte(page, u"ab", 2, nullptr, 0), 0);
    }
    EXPECT_EQ(kxMultiByteToWide(kCodePageUtf8, kMbPrecomposed, "ab", 2, nullptr, 0), 0);
    EXPECT_EQ(kxMultiByteToWide(kCodePageUtf8, 0, nullptr, 2, nullptr, 0), 0);
    EXPECT_EQ(kxMultiByteToWide(kCodePageUtf8, 0, "ab", 0, nullptr, 0), 0);
    char16_t small[2];
    EXPECT_EQ(kxMultiByteToWide(kCodePageUtf8, 0, "abc", 3, small, 2), 0);  // too small: nothing reported
    // -1 measures up to and including the zero byte.
    char16_t out[4] = {1, 1, 1, 1};
    EXPECT_EQ(kxMultiByteToWide(kCodePageUtf8, 0, "ab", -1, out, 4), 3);
    EXPECT_EQ(out[2], 0);
    char bytes[4] = {1, 1, 1, 1};
    EXPECT_EQ(kxWideToMultiByte(1252, u"ab", -1, bytes, 4), 3);
    EXPECT_EQ(bytes[2], 0);
}

TEST(CodePage, OtherPagesThroughIconv) {
    EXPECT_EQ(decode(1251, "\xcf\xf0\xe8"), u"При");
    EXPECT_EQ(encode(1251, u"При€"), "\xcf\xf0\xe8\x88");
    EXPECT_EQ(decode(932, "\x82\xa0"), u"あ");
    EXPECT_EQ(encode(28591, u"aé€"), "a\xe9?");
    EXPECT_EQ(encode(28591, u"\U0001F600b"), "?b");
    EXPECT_EQ(decode(932, "\x82"), u"\uFFFD");  // incomplete double-byte character
    EXPECT_EQ(decode(20127, "a\xe9"), u"a\uFFFD");
    // A long input crosses the converter's scratch buffer more than once.
    const std::string many(10000, '\xe9');
    EXPECT_EQ(decode(28591, many), std::u16string(10000, u'é'));
}

TEST(CodePage, EveryNamedPageOpensInIconv) {
    for (int page = 0; page < 70000; ++page) {
        const char* name = kxIconvNameForCodePage(page);
        if (!name) continue;
        SCOPED_TRACE(page);
        iconv_t cd = iconv_open("UTF-16LE", name);
        EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << name;
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
}

// The first character a page cannot hold is what its encoder writes as "?": with every such character made "?"
// the text encodes to the same bytes and holds nothing more to find. A surrogate pair is one character. The "?" is
// the page's own, in the character set the page stands in there (a bare "?" byte inside ISO-2022-JP's double-byte
// set would join the next byte; EBCDIC's "?" is another byte).
// A character is lost when its written bytes do not read back as it: refused ("?"), written as another character,
// or dropped. The text the whole written text reads back as is the text with each lost character replaced by its
// read-back, and so are its bytes.
TEST(CodePage, LostCharactersAreThoseWhoseBytesDoNotReadBackAsThem) {
    const std::u16string ascii(20, u'a');  // past the eight-unit runs
    struct Lost {
        std::size_t offset;
        std::u16string readBack;
        bool operator==(const Lost&) const = default;
    };
    struct Case {
        const char* name;
        int page;
        std::u16string text;
        std::vector<Lost> lost;
    };
    const Case cases[] = {
        {"Latin-1 holds it all", 28591, u"caf\u00E9 <p>\r\n", {}},
        {"Latin-1: Japanese", 28591, u"a\n\u65E5\u672C \u20AC", {{2, u"?"}, {3, u"?"}, {5, u"?"}}},
        {"Latin-1: the euro sign", 28591, u"\u00E9\u20AC", {{1, u"?"}}},
        {"Latin-1: an emoji is one character", 28591, u"ab\U0001F600c\u65E5", {{2, u"?"}, {5, u"?"}}},
        {"Latin-1: lone high surrogate at the end", 28591, std::u16string(u"ab") + char16_t(0xD800), {{2, u"?"}}},
        {"Latin-1: lone low surrogate", 28591, std::u16string(u"a") + char16_t(0xDC00) + u"b", {{1, u"?"}}},
        {"1252 holds the euro sign", 1252, u"\u00E9\u20AC\u65E5", {{2, u"?"}}},
        {"the ANSI page is 1252", kCodePageAnsi, u"\u20AC\u0081\U0001F600", {{2, u"?"}}},
        {"1252 after an ASCII run", 1252, ascii + u"\u00E9" + ascii + u"\u0100", {{41, u"?"}}},
        {"1252: a pair after an ASCII run", 1252, ascii + u"\U0001F600", {{20, u"?"}}},
        {"1251 lacks the e acute", 1251, u"\u041F\u0440\u00E9", {{2, u"?"}}},
        {"ISO-2022-JP", 50220, u"a\u00E9\u65E5\u672C", {{1, u"?"}}},
        {"ISO-2022-JP inside its double-byte set", 50220, u"\u65E5\u00E9\u672C", {{1, u"?"}}},
        {"EBCDIC has a \"?\" of its own", 37, u"a\u65E5b", {{1, u"?"}}},
        {"Latin-1 past the scratch buffer", 28591, std::u16string(5000, u'\u00E9') + u"\u20AC", {{5000, u"?"}}},
        {"Shift-JIS writes others in their place", 932,
         ascii + u"\u00A5100 \u2014 \u301C \u203E \u00A2\u00A3\u00AC \u2016 \u2212 \u65E5",
         {{20, u"\\"}, {25, u"\u2015"}, {27, u"\uFF5E"}, {29, u"~"}, {31, u"\uFFE0"}, {32, u"\uFFE1"},
          {33, u"\uFFE2"}, {35, u"\u2225"}, {37, u"\uFF0D"}}},
        {"EUC-JP (20932)", 20932, u"\u00A5\u203E\u65E5", {{0, u"\\"}, {1, u"~"}}},
        {"EUC-JP (51932)", 51932, u"\u00A5\u203E", {{0, u"\\"}, {1, u"~"}}},
        {"EUC-KR: the won sign", 51949, u"\u20A9\uD55C", {{0, u"\uFFE6"}}},
        {"EBCDIC 1140: the overline", 1140, u"a\u203E", {{1, u"\u00AF"}}},
        {"ISO-2022-JP refuses ESC", 50220, u"a\u001B$Bb\u65E5", {{1, u"?"}}},
        {"ISO-2022-KR refuses SO, SI and ESC", 50225, u"a\u000Eb\u000F\u001B$)C\uD55C",
         {{1, u"?"}, {3, u"?"}, {4, u"?"}}},
        {"tag characters are dropped", 932, u"\U0001F3F4\U000E0067\U000E007F!",
         {{0, u"?"}, {2, u""}, {4, u""}}},
        {"tag characters in Latin-1", 28591, u"a\U000E0067", {{1, u""}}},
        {"tag characters in 1252", 1252, u"a\U000E0067", {{1, u"?"}}},
        {"1258 writes a canonical twin", 1258, u"\u0340\u0341", {{0, u"\u0300"}, {1, u"\u0301"}}},
        {"UTF-8", kCodePageUtf8, u"\u65E5\U0001F600", {}},
        {"UTF-7", kCodePageUtf7, u"\u65E5\U0001F600", {}},
        {"UTF-16", kCodePageUtf16LE, u"\u65E5\U0001F600", {}},
        {"UTF-16BE", kCodePageUtf16BE, u"\u65E5", {}},
        {"UTF-32", kCodePageUtf32LE, u"\U0001F600", {}},
        {"an unknown page writes nothing", 42, u"\u65E5", {}},
        {"empty", 28591, u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Visits visited = visitAll(c.page, c.text);
        std::vector<Lost> lost;
        for (const VisitedPiece& piece : visited.pieces) {
            EXPECT_EQ(piece.units, kxCharacterUnits(c.text, piece.offset));
            lost.push_back({piece.offset, piece.readBack});
        }
        const std::u16string& readBack = visited.readBack;
        EXPECT_EQ(lost, c.lost);
        if (lost.empty() || !kxIsCodePageSupported(c.page)) continue;
        const std::string bytes = encode(c.page, c.text);
        EXPECT_EQ(decode(c.page, bytes), readBack);
        EXPECT_EQ(encode(c.page, readBack), bytes);

        // The visit ends when it answers false.
        std::size_t visits = 0;
        kxVisitLostCharacters(c.page, c.text, [&](const KxLostCharacter&) { return ++visits < 2; });
        EXPECT_EQ(visits, std::min<std::size_t>(2, lost.size()));
    }
    // A page that composes as it reads joins the letter and its accent: the same text in canonical terms.
    EXPECT_EQ(decode(1258, encode(1258, u"a\u0301")), u"\u00E1");
}

// A page whose reader composes as it reads may join a letter and the marks after it: they are judged together, and
// visited as one piece when together they read back as other than each alone, whether or not that is the same
// text in canonical terms (the caller judges that); a mark the reader does not join ends the piece. A lone surrogate
// is lost on a page that holds every character too. The whole text's bytes read back as the text with each piece
// replaced by its read-back.
TEST(CodePage, LostCharactersTakeWhatTheReaderJoinsAsOnePiece) {
    const std::u16string ascii(20, u'a');
    const std::u16string lone(1, char16_t(0xD800));
    const struct {
        const char* name;
        int page;
        std::u16string text;
        std::vector<VisitedPiece> lost;
    } cases[] = {
        {"1258: o acute and a tilde read back as o tilde acute", 1258, u"x\u00F3\u0303y", {{1, 2, u"\u1E4D"}}},
        {"1258: capitals, diaeresis, u", 1258, u"\u00D3\u0303 \u00F6\u0303 \u00D6\u0303 \u00FA\u0303 \u00DA\u0303",
         {{0, 2, u"\u1E4C"}, {3, 2, u"\u1E4F"}, {6, 2, u"\u1E4E"}, {9, 2, u"\u1E79"}, {12, 2, u"\u1E78"}}},
        {"1258: a letter and its accent", 1258, u"a\u0301", {{0, 2, u"\u00E1"}}},
        {"1258: the letter ends an ASCII run", 1258, ascii + u"\u0301", {{19, 2, u"\u00E1"}}},
        {"1258: a refused mark is not joined", 1258, u"\u00F3\u0303\u0302", {{0, 2, u"\u1E4D"}, {2, 1, u"?"}}},
        {"1258: a tone mark written as its twin", 1258, u"e\u0340", {{0, 2, u"\u00E8"}}},
        {"1258: marks the reader does not join", 1258, u"\u00F9\u0303 \u0303", {}},
        {"1255: shin and shin dot", 1255, u"\u05E9\u05C1", {{0, 2, u"\uFB2A"}}},
        {"1255: shin, dagesh and shin dot", 1255, u"\u05E9\u05BC\u05C1", {{0, 3, u"\uFB2C"}}},
        {"UTF-8: a lone surrogate", kCodePageUtf8, u"a" + lone + u"b\U0001F600" + lone,
         {{1, 1, u"\uFFFD"}, {5, 1, u"\uFFFD"}}},
        {"UTF-7: a lone surrogate", kCodePageUtf7, u"a" + lone + u"\U0001F600", {{1, 1, u"?"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Visits visits = visitAll(c.page, c.text);
        EXPECT_EQ(visits.pieces, c.lost);
        EXPECT_EQ(decode(c.page, encode(c.page, c.text)), visits.readBack);
    }
}

TEST(CodePage, CharacterUnitsTakeASurrogatePairWhole) {
    const std::u16string text = std::u16string(u"a\U0001F600") + char16_t(0xD800) + u"b" + char16_t(0xDC00);
    const std::size_t expected[] = {1, 2, 1, 1, 1, 1, 0};
    for (std::size_t at = 0; at < std::size(expected); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(kxCharacterUnits(text, at), expected[at]);
    }
}
