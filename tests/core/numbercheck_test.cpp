// numbercheck_test.cpp - tests of the number, hexadecimal, percentage and XML-name checks.
#include "core/numbercheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

// Runs text checks for numbers, hexadecimal digits, percentages and XML name characters against
// tables of input and expected result. Flags are bit masks that switch on tolerance or extra
// demands, and optional out parameters report where parsing ended, how many digits were found or
// what was seen on the way. Some out variables are preloaded with an odd value such as 99, which
// proves that a call writes them even when it fails. SCOPED_TRACE adds the row to a failure
// message, since the rows have no names.
TEST(NumberCheck, ParseUnsignedIntWithoutOuts) {
    struct Case {
        const char16_t* text;
        int result;
    };
    const Case cases[] = {
        {u"42", 1},      {u" \t\r\n\f42", 1}, {u"42 ", 0}, {u"+42", 0}, {u"", 0},
        {u"  ", 0},      {nullptr, 0},        {u"x1", 0},  {u"\v42", 0},  // vertical tab is not HTML space
        {u"\u066342", 0},  // a digit of another script is not a digit here
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parseUnsignedInt(nullptr, cases[i].text, nullptr, nullptr), cases[i].result);
    }
}

TEST(NumberCheck, ParseUnsignedIntOutsAndSaturation) {
    std::uint32_t value = 7, flags = 9;
    const char16_t* end = nullptr;
    const char16_t* text = u" +12px";
    EXPECT_EQ(parseUnsignedInt(&value, text, &flags, &end), 1);
    EXPECT_EQ(value, 12u);
    EXPECT_EQ(flags, kParsedPlusSign | kParsedTextFollows);
    EXPECT_EQ(end, text + 4);

    // End out alone: text after the digits is accepted, but "+" is still refused.
    EXPECT_EQ(parseUnsignedInt(&value, u"5 ", nullptr, &end), 1);
    EXPECT_EQ(value, 5u);
    // A refused parse must leave the value alone, hence the 3 set beforehand; the flags out
    // behaves differently and is cleared to 0 in the case below.
    value = 3;
    EXPECT_EQ(parseUnsignedInt(&value, u"+5", nullptr, &end), 0);
    EXPECT_EQ(value, 3u);

    // Flags out is reset even when nothing is parsed.
    flags = 9;
    EXPECT_EQ(parseUnsignedInt(&value, u"-1", &flags, nullptr), 0);
    EXPECT_EQ(flags, 0u);

    EXPECT_EQ(parseUnsignedInt(&value, u"4294967295", nullptr, nullptr), 1);
    EXPECT_EQ(value, UINT32_MAX);
    // One past the largest 32-bit value saturates and still counts as success; plain wrapping
    // would give 0. The long run of zeros ending in 1 shows that the value decides, not the number
    // of digits.
    EXPECT_EQ(parseUnsignedInt(&value, u"4294967296", nullptr, nullptr), 1);
    EXPECT_EQ(value, UINT32_MAX);
    EXPECT_EQ(parseUnsignedInt(&value, u"000000000000000000000000000000001", nullptr, nullptr), 1);
    EXPECT_EQ(value, 1u);
}

TEST(NumberCheck, GetIntAndEnd) {
    struct Case {
        const char16_t* text;
        std::int32_t value;
        int endIndex;
    };
    // endIndex counts from the start of the text, spaces and sign included: in "  -12x" two
    // spaces, the sign and two digits give 5. Digits beyond saturation are still consumed, so a
    // minus and twenty nines end at 21.
    const Case cases[] = {
        {u"  -12x", -12, 5},
        {u"\t+7,", 7, 3},
        {u"-", 0, 1},  // the end passes the sign even without digits
        {u"abc", 0, 0},
        {u"2147483647", INT32_MAX, 10},
        {u"2147483648", INT32_MAX, 10},
        {u"-2147483648", INT32_MIN, 11},
        {u"-99999999999999999999", INT32_MIN, 21},
        {u"12\u0663", 12, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const char16_t* end = nullptr;
        EXPECT_EQ(getIntAndEnd(cases[i].text, &end), cases[i].value);
        EXPECT_EQ(end, cases[i].text + cases[i].endIndex);
    }
    const char16_t* end = u"x";
    EXPECT_EQ(getIntAndEnd(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(getIntAndEnd(u"3", nullptr), 3);
}

TEST(NumberCheck, DigitAndZeroTests) {
    struct Case {
        const char16_t* text;
        bool allDigits, zeroOne, zeroAny, integer;
    };
    // The empty text passes the all-digits check while null fails it. The integer check wants
    // digits with at least one nonzero among them: "007" passes, "00" does not.
    const Case cases[] = {
        {u"", true, false, false, false},    {nullptr, false, false, false, false},
        {u"0", true, true, true, false},     {u"00", true, false, true, false},
        {u"007", true, false, false, true},  {u"12a", false, false, false, false},
        {u"0x", false, false, false, false}, {u"\u0663", false, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(isAllDigits(c.text), c.allDigits);
        EXPECT_EQ(checkNameSyntax(c.text, kNameDigitsOnly), c.allDigits);
        EXPECT_EQ(isZeroNumber(c.text, 0), c.zeroOne);
        EXPECT_EQ(isZeroNumber(c.text, kZeroAnyCount), c.zeroAny);
        EXPECT_EQ(checkIntegerValue(c.text), c.integer);
    }
    EXPECT_FALSE(checkNameSyntax(u"123", 1));
}

TEST(NumberCheck, CheckHexValue) {
    struct Case {
        const char16_t* text;
        std::uint32_t flags;
        int result;
        std::uint32_t count, out;
    };
    // The out value is a bit set: 2 for a "#" in front, 1 for a letter O among the digits, so
    // "#0O0" gives 3. Flag 16 skips the "#", 8 asks for six digits and 128 for three. With flag 1,
    // "0O0" stops after one digit; adding 2 turns the leftover text into a failure.
    const Case cases[] = {
        {u"#A0b0C0", 8 | 16, 1, 6, 2},
        {u"A0B0C0", 8 | 16, 1, 6, 0},
        {u"#abc", 8 | 16, 0, 3, 2},
        {u"#abc", 16 | 128, 1, 3, 2},
        {u"#abc", 128, 0, 0, 0},  // the "#" is not skipped
        {u"#0O0", 16, 1, 3, 3},
        {u"#0O0", 16 | 32, 0, 3, 3},
        {u"0O0", 1, 1, 1, 0},  // flag 1: the letter O ends the digits
        {u"0O0", 1 | 2, 0, 1, 0},
        {u"abc", 512, 0, 0, 0},
        {u"#abc", 512, 1, 3, 2},
        {u"abc", 64, 0, 3, 0},
        {u"##abcdef", 4, 1, 6, 2},
        {u"##abcdef", 4 | 16 | 8, 1, 6, 2},  // 16 is cleared for the rest, which has no "#" left to skip
        {u"#abcdef", 4, 0, 0, 0},
        {u"", 0, 0, 0, 0},
        {u"xyz", 0, 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::uint32_t count = 99, out = 99;
        EXPECT_EQ(checkHexValue(cases[i].text, &count, &out, cases[i].flags), cases[i].result);
        EXPECT_EQ(count, cases[i].count);
        EXPECT_EQ(out, cases[i].out);
    }
    EXPECT_EQ(checkHexValue(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(checkHexValue(u"ff", nullptr, nullptr, 0), 1);
}

TEST(NumberCheck, CheckNumberSyntaxCodes) {
    struct Case {
        const char16_t* text;
        std::uint32_t flags;
        int result;
    };
    // Bit 256 selects detailed codes, where 0 is success and negative numbers tell the failures
    // apart; without it 1 means success. Paired bits allow or demand a part: 4 and 8 the sign, 16
    // and 32 the point, 64 and 128 the percent sign. With 512 a percentage above 100 returns 1, so
    // "100%" gives 0 and "100.5%" gives 1.
    const Case cases[] = {
        {u"-1.5", 4 | 16 | 256, 0},
        {u"1-2", 4 | 16 | 256, -2},
        {u"1.2.3", 4 | 16 | 256, -3},
        {u"-1-", 4 | 256, -2},
        {u"150%", 64 | 128 | 256 | 512, 1},
        {u"50%", 64 | 128 | 256 | 512, 0},
        {u"100%", 64 | 128 | 256 | 512, 0},
        {u"100.5%", 16 | 64 | 256 | 512, 1},
        {u"0150%", 64 | 256 | 512, 1},
        {u"150%", 64 | 256, 0},  // without 512 a large percentage is simply passed
        {u"", 256, -8},
        {nullptr, 256, -8},
        {u"12px", 256, -7},
        {u"12px", 256 | 1024, 0},
        {u"5", 8 | 256, -4},
        {u"5", 32 | 256, -5},
        {u"5", 128 | 256, -6},
        {u".", 16 | 256, -8},
        {u"5", 8 | 32 | 128 | 256, -6},  // later failures overwrite earlier ones
        {u"x", 8 | 256, -7},              // and text left over overwrites them all
        {u"-", 8 | 256, -8},
        {u" 12 ", 1 | 2 | 256, 0},
        {u" 12", 256, -7},
        {u"12 ", 256, -7},
        {u"\v12", 1 | 256, -7},
        {u"1.5", 32, 1},  // flag 32 alone: exactly one point, digits, nothing else
        {u"15", 32, 0},
        {u"1.5", 0, 0},
        {u"15", 0, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(checkNumberSyntax(cases[i].text, cases[i].flags, nullptr), cases[i].result);
    }
}

TEST(NumberCheck, CheckNumberSyntaxEnd) {
    const char16_t* text = u" 12% px";
    const char16_t* end = nullptr;
    // Flag 2 skips the space after the percent sign, which moves the end from index 4 to 5. When
    // the syntax fails, the end becomes null.
    EXPECT_EQ(checkNumberSyntax(text, 1 | 2 | 64 | 1024, &end), 1);
    EXPECT_EQ(end, text + 5);
    EXPECT_EQ(checkNumberSyntax(text, 1 | 64 | 1024, &end), 1);
    EXPECT_EQ(end, text + 4);
    EXPECT_EQ(checkNumberSyntax(text, 1, &end), 0);
    EXPECT_EQ(end, nullptr);
}

TEST(NumberCheck, CheckPercentValue) {
    struct Case {
        const char16_t* text;
        std::uint32_t flags;
        int result;
        std::uint32_t out;
    };
    // The out value reports a point as 1 and a percentage above 100 as 2. Neither alone means
    // failure: "1000%" succeeds with 2, while "1.5%" needs flag 1 to succeed. Leading zeros do not
    // add to the size, so "0100%" gives 0.
    const Case cases[] = {
        {u"100%", 0, 1, 0},   {u"0100%", 0, 1, 0}, {u"1000%", 0, 1, 2}, {u"0%", 0, 1, 0},
        {u"000%", 0, 1, 0},   {u"1.5%", 0, 0, 1},  {u"1.5%", 1, 1, 1},  {u"%", 0, 0, 0},
        {u"abc%", 0, 0, 0},   {u"100", 0, 0, 0},   {u"", 0, 0, 0},      {nullptr, 0, 0, 0},
        {u" 10%", 0, 0, 0},   {u"1.%", 1, 1, 1},   {u".%", 1, 0, 0},    {u"1.2.3%", 1, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::uint32_t out = 99;
        EXPECT_EQ(checkPercentValue(cases[i].text, &out, cases[i].flags), cases[i].result);
        EXPECT_EQ(out, cases[i].out);
    }
}

TEST(NumberCheck, XmlNameCharacters) {
    struct Case {
        char16_t c;
        bool start, name;
    };
    // Many rows sit on either side of a range border: 0x02FF may start a name, 0x0300 may only
    // continue one. A row with start true also has name true.
    const Case cases[] = {
        {u'A', false, true},    {u'z', false, true},    {u':', false, true},    {u'_', false, true},
        {u'-', false, true},    {u'.', false, true},    {u'0', false, true},    {u' ', false, false},
        {u'@', false, false},   {0x007F, false, false}, {0x00B7, false, true},  {0x00BF, false, false},
        {0x00C0, true, true},   {0x00D7, false, false}, {0x00F7, false, false}, {0x02FF, true, true},
        {0x0300, false, true},  {0x036F, false, true},  {0x037E, false, false}, {0x200C, true, true},
        {0x200E, false, false}, {0x203F, false, true},  {0x2040, false, true},  {0x2070, true, true},
        {0x2190, false, false}, {0x3000, false, false}, {0x3001, true, true},   {0xD7FF, true, true},
        {0xD800, false, false}, {0xF8FF, false, false}, {0xF900, true, true},   {0xFDD0, false, false},
        {0xFDF0, true, true},   {0xFFFD, true, true},   {0xFFFE, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        EXPECT_EQ(isXmlNameStartChar(c.c), c.start);
        EXPECT_EQ(isXmlNameChar(c.c), c.name);
    }
}
