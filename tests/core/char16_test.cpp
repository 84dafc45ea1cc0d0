// char16_test.cpp - tests of the zero-terminated UTF-16 helpers.
#include "core/char16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

TEST(Char16, LengthAndCompare) {
    EXPECT_EQ(char16Length(nullptr), 0u);
    // Lengths count UTF-16 units, so one character outside the basic plane counts as two.
    EXPECT_EQ(char16Length(u"\U0001F600"), 2u);
    EXPECT_EQ(char16Compare(u"abc", u"abc"), 0);
    EXPECT_LT(char16Compare(u"ab", u"abc"), 0);
    EXPECT_GT(char16Compare(u"b", nullptr), 0);
    // Null compares as an empty text.
    EXPECT_EQ(char16Compare(nullptr, u""), 0);
    EXPECT_EQ(char16CompareN(u"abcx", u"abcy", 3), 0);
    EXPECT_NE(char16CompareN(u"abcx", u"abcy", 4), 0);
    // The comparison ends at the terminator, so a limit beyond the text does not read past it.
    EXPECT_EQ(char16CompareN(u"ab", u"ab", 10), 0);
}

TEST(Char16, CompareIgnoringCase) {
    EXPECT_EQ(char16CompareNoCase(u"ÉTÉ", u"été"), 0);
    EXPECT_EQ(char16CompareNoCase(u"Hello", u"hELLO"), 0);
    // Compared by raw units the order would be the reverse, since "B" (0x42) comes before "a"
    // (0x61).
    EXPECT_LT(char16CompareNoCase(u"apple", u"Banana"), 0);
    EXPECT_EQ(char16CompareNoCaseN(u"ABCx", u"abcY", 3), 0);
    EXPECT_NE(char16CompareNoCaseN(u"ABCx", u"abcY", 4), 0);
}

TEST(Char16, FindAndCopy) {
    const char16_t* t = u"hello world";
    EXPECT_EQ(char16Find(t, u'o'), t + 4);
    EXPECT_EQ(char16Find(t, u'z'), nullptr);
    // Searching for zero finds the terminator itself, at index 11, and not null.
    EXPECT_EQ(char16Find(t, 0), t + 11);
    EXPECT_EQ(char16Find(nullptr, u'a'), nullptr);
    EXPECT_EQ(char16FindText(t, u"wor"), t + 6);
    EXPECT_EQ(char16FindText(t, u""), t);
    EXPECT_EQ(char16FindText(t, u"worlds"), nullptr);
    char16_t buf[6];
    // The copy returns its destination, which must have room for the text and the terminator: four
    // units here.
    EXPECT_EQ(char16Compare(char16Copy(buf, u"abc"), u"abc"), 0);
}

TEST(Char16, Utf8RoundTrip) {
    EXPECT_EQ(utf16ToUtf8(u"é\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8ToUtf16("\xc3\xa9\xf0\x9f\x98\x80"), u"é\U0001F600");
    // A lead byte with nothing after it becomes the replacement character and is not dropped.
    EXPECT_EQ(utf8ToUtf16("\xc3"), u"\uFFFD");
    EXPECT_EQ(utf16ToUtf8(u""), "");
}

// The surrogate rules every layer takes from here: a pair only as a high unit before a low one, and the code
// points at both ends of the supplementary planes through the pair arithmetic and back.
TEST(Char16, SurrogatePairs) {
    const std::u16string text = std::u16string(u"a\U00010000\U0010FFFF") + char16_t(0xDC00) + char16_t(0xD800);
    // One entry for each index, and one past the end. The units are "a", D800 DC00, DBFF DFFF,
    // then a lone DC00 and a lone D800, so pairs start only at 1 and 3. Index 5 is a low unit
    // before a high one, 6 has nothing after it, and 7 is the size of the text.
    const bool pairAt[] = {false, true, false, true, false, false, false, false};
    for (std::size_t at = 0; at < std::size(pairAt); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(isSurrogatePairAt(text, at), pairAt[at]);
    }
    for (const char32_t point : {U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<std::uint32_t>(point));
        const char16_t high = highSurrogateOf(point), low = lowSurrogateOf(point);
        EXPECT_TRUE(isHighSurrogate(high) && isLowSurrogate(low));
        EXPECT_EQ(surrogatePairCodePoint(high, low), point);
    }
    // The values next to each border: DC00 is the first low unit, DBFF the last high one, and D7FF
    // and E000 lie just outside the whole range.
    EXPECT_FALSE(isHighSurrogate(0xDC00) || isLowSurrogate(0xDBFF) || isSurrogate(0xD7FF) || isSurrogate(0xE000));
    EXPECT_TRUE(isSurrogate(0xD800) && isSurrogate(U'\xDFFF'));
}

TEST(Char16, AsciiClassesAndHexDigits) {
    // The units just outside each range are the ones a hand-written test gets wrong.
    for (const char16_t c : {u'/', u':', u'@', u'[', u'`', u'{', u'G', u'g', u'\u00e9', u'\uff10'}) {
        SCOPED_TRACE(static_cast<int>(c));
        // The last two are é and the full-width zero: a letter and a digit to Unicode, but not to
        // these ASCII tests.
        EXPECT_FALSE(isAsciiDigit(c));
        EXPECT_EQ(hexDigitValue(c), -1);
        EXPECT_FALSE(isAsciiHexDigit(c));
    }
    EXPECT_TRUE(isAsciiDigit(u'0') && isAsciiDigit(u'9'));
    EXPECT_TRUE(isAsciiLetter(u'A') && isAsciiLetter(u'z') && isAsciiLetter(u'G'));
    EXPECT_FALSE(isAsciiLetter(u'@') || isAsciiLetter(u'[') || isAsciiLetter(u'`') || isAsciiLetter(u'{'));
    EXPECT_FALSE(isAsciiLetter(u'\u00e9'));
    EXPECT_TRUE(isAsciiAlnum(u'7') && isAsciiAlnum(u'q'));
    EXPECT_FALSE(isAsciiAlnum(u'-'));
    EXPECT_EQ(asciiToLower(u'A'), u'a');
    EXPECT_EQ(asciiToLower(u'Z'), u'z');
    EXPECT_EQ(asciiToLower(u'['), u'[');
    EXPECT_EQ(asciiToLower(u'\u00c9'), u'\u00c9') << "only ASCII is folded";
    EXPECT_EQ(hexDigitValue(u'0'), 0);
    EXPECT_EQ(hexDigitValue(u'9'), 9);
    EXPECT_EQ(hexDigitValue(u'a'), 10);
    EXPECT_EQ(hexDigitValue(u'F'), 15);
    EXPECT_EQ(upperHexDigit(0), u'0');
    EXPECT_EQ(upperHexDigit(10), u'A');
    EXPECT_EQ(upperHexDigit(0x1F), u'F') << "the low four bits";
    EXPECT_EQ(lowerHexDigit(0xAB), u'b');
}

TEST(Char16, DecimalText) {
    EXPECT_EQ(decimalText(0), u"0");
    EXPECT_EQ(decimalText(-7), u"-7");
    // The magnitude 2147483648 does not fit in a signed 32-bit number, so simply negating the
    // value before writing the digits would overflow.
    EXPECT_EQ(decimalText(std::numeric_limits<std::int32_t>::min()), u"-2147483648");
    EXPECT_EQ(decimalText(std::numeric_limits<std::uint32_t>::max()), u"4294967295");
    EXPECT_EQ(decimalText(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808");
    EXPECT_EQ(decimalText(std::numeric_limits<std::uint64_t>::max()), u"18446744073709551615");
    EXPECT_EQ(decimalText(char16_t{0xFFFF}), u"65535") << "a unit is a number, not a character";
    // The second argument is the least number of digits. The sign is not counted, so -7 with 3
    // gives four units.
    EXPECT_EQ(decimalText(7, 4), u"0007");
    EXPECT_EQ(decimalText(-7, 3), u"-007") << "zeros go after the sign";
    EXPECT_EQ(decimalText(12345, 2), u"12345") << "never cut";

    // The longest texts fill the documented room exactly.
    char16_t room[kDecimalUnitsMax];
    // Both extremes take 20 units: a minus with 19 digits, and 20 digits without a sign. The
    // result points just past the last unit written, and no terminator is added, so the text must
    // be read with its length.
    EXPECT_EQ(writeDecimal(room, std::numeric_limits<std::int64_t>::min()), room + kDecimalUnitsMax);
    EXPECT_EQ(writeDecimal(room, std::numeric_limits<std::uint64_t>::max()), room + kDecimalUnitsMax);
    EXPECT_EQ(std::u16string_view(room, kDecimalUnitsMax), u"18446744073709551615");
}
