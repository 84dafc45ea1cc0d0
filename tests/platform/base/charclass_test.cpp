// charclass_test.cpp - character classes and case mapping of UTF-16 units.
#include "platform/base/charclass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace {

constexpr std::uint16_t U = kCharTypeUpper;
constexpr std::uint16_t L = kCharTypeLower;
constexpr std::uint16_t D = kCharTypeDigit;
constexpr std::uint16_t S = kCharTypeSpace;
constexpr std::uint16_t P = kCharTypePunct;
constexpr std::uint16_t C = kCharTypeControl;
constexpr std::uint16_t B = kCharTypeBlank;
constexpr std::uint16_t X = kCharTypeHexDigit;
constexpr std::uint16_t A = kCharTypeAlpha;
constexpr std::uint16_t Def = kCharTypeDefined;
// The union of all ten classes. It serves as a request mask and, inverted, to find bits that
// belong to no class.
constexpr std::uint16_t kAllTypes = U | L | D | S | P | C | B | X | A | Def;

// The field types lists the complete set of classes, not a minimum. Printability is stated
// separately because it does not follow from the classes: U+3000 and U+2028 are both white space,
// but only the first is printable.
struct TypeCase {
    char16_t c;
    std::uint16_t types;
    bool printable;
};

constexpr TypeCase kTypes[] = {
    {u'\0', Def | C, false},
    {u'\t', Def | C | S | B, false},
    {u'\n', Def | C | S, false},
    {u'\r', Def | C | S, false},
    {0x001C, Def | C, false},  // the information separators are not white space here
    {u' ', Def | S | B, true},
    {u'0', Def | D | X, true},
    {u'9', Def | D | X, true},
    {u'A', Def | U | A | X, true},
    {u'F', Def | U | A | X, true},
    {u'G', Def | U | A, true},
    {u'g', Def | L | A, true},
    {u'!', Def | P, true},
    {u'+', Def | P, true},
    {0x007F, Def | C, false},
    {0x0085, Def | C | S, false},
    {0x00A0, Def | S | B, true},
    {0x00AD, Def | P, true},  // soft hyphen: punctuation, not a control
    {0x00AA, Def | A, true},  // feminine ordinal: a letter without case
    {0x00B2, Def, true},      // superscript two: a number, not a digit
    {0x00C9, Def | U | A, true},
    {0x00DF, Def | L | A, true},
    {0x00E9, Def | L | A, true},
    {0x00FF, Def | L | A, true},
    {0x01C5, Def | A, true},  // title-case digraph: neither upper nor lower
    {0x0301, Def, true},      // combining accent
    {0x0378, 0, false},       // unassigned
    {0x03A3, Def | U | A, true},
    {0x03C2, Def | L | A, true},
    {0x0416, Def | U | A, true},
    {0x0436, Def | L | A, true},
    {0x0660, Def | D, true},
    {0x200B, Def | C, false},
    {0x2028, Def | S, false},
    {0x2029, Def | S, false},
    {0x3000, Def | S | B, true},
    {0x4E2D, Def | A, true},
    {0xD800, Def, false},
    {0xDFFF, Def, false},
    {0xE000, Def, true},  // private use
    {0xFEFF, Def | C, false},
    {0xFF10, Def | D, true},
    {0xFF21, Def | U | A, true},
    {0xFFFD, Def | P, true},
    {0xFFFF, 0, false},
};

TEST(CharHasType, SampleUnitsAndTheirPredicates) {
    for (const TypeCase& t : kTypes) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(t.c));
        // Compared for equality, so one class too many fails just like a missing one.
        EXPECT_EQ(charHasType(t.c, kAllTypes), t.types);
        // Only requested classes may come back: '0' is defined, digit and hex digit, but this mask
        // leaves just the digit bit.
        EXPECT_EQ(charHasType(t.c, kCharTypeSpace | kCharTypeDigit), t.types & (S | D));
        EXPECT_EQ(isSpaceChar(t.c), (t.types & S) != 0);
        EXPECT_EQ(isCharAlpha(t.c), (t.types & A) != 0);
        EXPECT_EQ(isCharUpper(t.c), (t.types & U) != 0);
        EXPECT_EQ(isCharLower(t.c), (t.types & L) != 0);
        EXPECT_EQ(isCharPrintable(t.c), t.printable);
    }
}

TEST(CharHasType, WholePlaneKeepsTheRulesBetweenClasses) {
    // The counter is wider than a UTF-16 unit on purpose. A char16_t would wrap from 0xFFFF to 0
    // and the loop would never end.
    for (std::uint32_t i = 0; i <= 0xFFFF; ++i) {
        const auto c = static_cast<char16_t>(i);
        const std::uint16_t all = charHasType(c, 0xFFFF);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << i);
        ASSERT_EQ(all & ~kAllTypes, 0);  // no bit outside the public set ever answers
        // From here on the rules hold in one direction only. A letter without case has A but
        // neither U nor L, and a line break has S without B. The ASSERT forms stop at the first
        // bad unit and avoid thousands of repeated failures.
        if (all & (U | L | D | S | P | C | B | X | A)) { ASSERT_TRUE(all & Def); }
        if (all & (U | L)) { ASSERT_TRUE(all & A); }
        if (all & B) { ASSERT_TRUE(all & S); }
        if (all & X) { ASSERT_TRUE(i < 0x80); }
        // The reverse does not hold: surrogates are defined and no controls, yet not printable.
        if (isCharPrintable(c)) { ASSERT_TRUE((all & Def) && !(all & C)); }
    }
}

// One surrogate is only half of a character, so a function that sees single units cannot classify
// it further. Changing its value in a case mapping would turn the pair into another character or
// break it.
TEST(CharHasType, SurrogatesAreDefinedOnly) {
    for (std::uint32_t i = 0xD800; i <= 0xDFFF; ++i) {
        const auto c = static_cast<char16_t>(i);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << i);
        ASSERT_EQ(charHasType(c, 0xFFFF), kCharTypeDefined);
        ASSERT_FALSE(isCharPrintable(c));
        ASSERT_EQ(charToUpper(c), c);
        ASSERT_EQ(charToLower(c), c);
    }
}

// Both mappings start from c and need not undo each other: U+0130 has the lower case U+0069, whose
// own upper case is U+0049.
struct CaseCase {
    char16_t c;
    char16_t upper;
    char16_t lower;
};

// Where the full upper case needs more than one unit, as for U+00DF or U+FB00, the expected result
// is the unit unchanged, because the functions return a single unit.
constexpr CaseCase kCases[] = {
    {u'a', u'A', u'a'},
    {u'Z', u'Z', u'z'},
    {u'1', u'1', u'1'},
    {0x00C9, 0x00C9, 0x00E9},  // É
    {0x00E9, 0x00C9, 0x00E9},  // é
    {0x00FF, 0x0178, 0x00FF},  // ÿ goes outside Latin-1
    {0x0178, 0x0178, 0x00FF},
    {0x00DF, 0x00DF, 0x00DF},  // ß: the upper case is two letters
    {0x00B5, 0x039C, 0x00B5},  // micro sign to Greek capital mu
    {0x0130, 0x0130, 0x0069},  // İ to a plain i
    {0x0131, 0x0049, 0x0131},  // dotless ı
    {0x0149, 0x0149, 0x0149},  // ŉ: two letters in upper case
    {0x01C5, 0x01C4, 0x01C6},  // title-case digraph
    {0x03A3, 0x03A3, 0x03C3},  // Σ
    {0x03C2, 0x03A3, 0x03C2},  // final ς
    {0x042F, 0x042F, 0x044F},  // Я
    {0x044F, 0x042F, 0x044F},
    {0x24B6, 0x24B6, 0x24D0},  // circled letters are symbols with case
    {0xFB00, 0xFB00, 0xFB00},  // ligature ff
    {0xFF21, 0xFF21, 0xFF41},  // fullwidth A
    {0xFF41, 0xFF21, 0xFF41},
    {0xFFFF, 0xFFFF, 0xFFFF},
};

TEST(CharToUpper, SimpleOneUnitMapping) {
    for (const CaseCase& t : kCases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(t.c));
        // The casts make a failure print the code as a number.
        EXPECT_EQ(static_cast<unsigned>(charToUpper(t.c)), static_cast<unsigned>(t.upper));
    }
}

TEST(CharToLower, SimpleOneUnitMapping) {
    for (const CaseCase& t : kCases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(t.c));
        EXPECT_EQ(static_cast<unsigned>(charToLower(t.c)), static_cast<unsigned>(t.lower));
    }
}

// Runs over all 128 units, so the neighbours of the letter ranges are covered: '@' and '[' next to
// the capitals, the backquote and '{' next to the small letters must stay as they are.
TEST(CharToUpper, AsciiMapsOnlyLetters) {
    for (char16_t c = 0; c < 0x80; ++c) {
        const bool lower = c >= u'a' && c <= u'z';
        const bool upper = c >= u'A' && c <= u'Z';
        SCOPED_TRACE(static_cast<unsigned>(c));
        // The cases lie 32 apart: 'a' is 0x61 and 'A' 0x41. The cast is needed because the
        // subtraction yields an int.
        EXPECT_EQ(charToUpper(c), lower ? static_cast<char16_t>(c - 32) : c);
        EXPECT_EQ(charToLower(c), upper ? static_cast<char16_t>(c + 32) : c);
    }
}

}  // namespace
