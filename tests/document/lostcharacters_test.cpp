// lostcharacters_test.cpp - tests of what a save in a code page loses of a text: the pieces, their read-backs,
// the replacements that make the text what the file reads back as, and the text the save writes.
#include "document/lostcharacters.h"

#include "core/char16.h"
#include "platform/base/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Lost {
    std::size_t offset;
    std::uint32_t units;
    std::u16string readBack;
    bool operator==(const Lost&) const = default;
};

std::vector<Lost> lostOf(int page, std::u16string_view text) {
    const LostCharacters lost(page, text);
    std::vector<Lost> out;
    for (const LostCharacters::Piece& piece : lost.pieces())
        out.push_back({piece.offset, piece.units, std::u16string(lost.readBack(piece))});
    return out;
}

std::string encode(int page, const std::string& utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    const auto n = kxWideToMultiByte(page, text.data(), static_cast<std::int64_t>(text.size()), nullptr, 0);
    std::string out(static_cast<std::size_t>(n), '\0');
    if (n > 0) kxWideToMultiByte(page, text.data(), static_cast<std::int64_t>(text.size()), out.data(), n);
    return out;
}

}  // namespace

// A character is lost when its bytes read back as other text in canonical terms; what the reader joins is one piece
// with the marks joined, lost only when the join is another text (1258 reads "o" with acute and a tilde back as
// "o" with tilde and acute). A lone surrogate is lost in UTF-8 too.
TEST(LostCharacters, ArePiecesThatReadBackAsOtherText) {
    const std::u16string lone(1, char16_t(0xD800));
    const struct {
        const char* name;
        int page;
        std::u16string text;
        std::vector<Lost> lost;
    } cases[] = {
        {"refused", 28591, u"caf\u00E9 \u65E5\U0001F600", {{5, 1, u"?"}, {6, 2, u"?"}}},
        {"written as another", 932, u"\u00A5\u65E5", {{0, 1, u"\\"}}},
        {"dropped", 932, u"a\U000E0067", {{1, 2, u""}}},
        {"1258 joins o acute and a tilde as another letter", 1258, u"\u00F3\u0303 \u00DA\u0303",
         {{0, 2, u"\u1E4D"}, {3, 2, u"\u1E78"}}},
        {"1258 joins a letter and its accent: the same text", 1258, u"a\u0301 e\u0340 \u0340\u0341", {}},
        {"1255 joins shin and its dots: the same text", 1255, u"\u05E9\u05C1 \u05E9\u05BC\u05C1", {}},
        {"UTF-8: a lone surrogate", kCodePageUtf8, u"a" + lone + u"\U0001F600", {{1, 1, u"\uFFFD"}}},
        {"UTF-8 holds every character", kCodePageUtf8, u"\u65E5\U0001F600", {}},
        {"an unknown page", 42, u"\u65E5", {}},
        {"empty", 28591, u"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lostOf(c.page, c.text), c.lost);
    }
}

// The replacements make the text what the file reads back as, pieces side by side being one replacement; the text
// written has what the page refuses made "?" and gives the bytes the text itself gives.
TEST(LostCharacters, GiveTheRepairAndTheWrittenText) {
    const struct {
        const char* name;
        int page;
        std::u16string text;
        std::vector<std::u16string> replaced;  // each replacement as "offset count text"
        std::u16string written;
    } cases[] = {
        {"refused side by side", 28591, u"a\u65E5\U0001F600b\u20AC",
         {u"1 3 ??", u"5 1 ?"}, u"a??b?"},
        {"refused and written as another", 932, u"\u00E9\u00A5\n\u00A3", {u"0 2 ?\\", u"3 1 \uFFE1"},
         u"?\u00A5\n\u00A3"},
        {"a join", 1258, u"x\u00F3\u0303\u20AD", {u"1 3 \u1E4D?"}, u"x\u00F3\u0303?"},
        {"nothing lost", 28591, u"caf\u00E9", {}, u"caf\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LostCharacters lost(c.page, c.text);
        std::vector<std::u16string> replaced;
        for (const TextReplacement& r : lost.replacements())
            replaced.push_back(decimalText(r.offset) + u" " + decimalText(r.count) + u" " + r.text);
        EXPECT_EQ(replaced, c.replaced);
        const std::string written = lost.writtenText(c.text);
        EXPECT_EQ(written, utf16ToUtf8(c.written));
        EXPECT_EQ(encode(c.page, written), encode(c.page, utf16ToUtf8(c.text)));
    }
}
