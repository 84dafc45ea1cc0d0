// entities_test.cpp - tests of the character reference tables, one reference, and the basic five.
#include "core/entities.h"

#include "core/char16.h"
#include "core/entitytables_p.h"
#include "core/kxalloc.h"
#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Checks the path from an entity name to its character, at three levels: the name tables with
// their lookup, the decoding of one reference after its "&", and the replacement of the basic
// entities in a whole string. The tables themselves serve as test data, so a new row is covered
// without a new case. decodeEntityAt is tested by hand-written cases first and then acts as the
// reference answer for decodeEntityTo.
TEST(EntityTables, SizesAndEveryRowFoundByItsName) {
    // The generator's counts: 93 HTML5 names stand for two code points.
    int twoCodePoints = 0;
    // Code points are stored as text with five hex digits, like "U+02233", so index 7 holds the
    // terminator for one code point or the space before a second.
    for (const Html5Entity& e : kHtml5Entities) twoCodePoints += e.codePoints[7] == u' ';
    EXPECT_EQ(twoCodePoints, 93);

    // Every HTML 4 row is found with its own character: the sorted index covers each row once.
    for (const Html4Entity& e : kHtml4Entities) {
        SCOPED_TRACE(dump(e.name));
        char16_t c = 0;
        ASSERT_TRUE(lookupEntityName(e.name, &c));
        EXPECT_EQ(c, e.character);
    }
    // Every HTML5 row is found by the halving search, or refused for its value, never missed.
    int found = 0;
    for (const Html5Entity& e : kHtml5Entities) {
        char16_t c = 0;
        // The digits have a fixed width, so comparing the text orders it like the numbers. A row
        // counts as single when it has one code point below U+10000, which fits in one char16_t.
        const bool single = e.codePoints[7] == 0 && std::u16string(e.codePoints) < u"U+10000";
        // The character is not compared here, because an HTML 4 row of the same name may win with
        // another value, as "lang" does.
        EXPECT_EQ(lookupEntityName(e.name, &c), single) << dump(e.name);
        found += single;
    }
    // Keeps the loop from passing with hardly any successful lookups, which would happen if most
    // rows were taken as refused.
    EXPECT_GT(found, 1600);
}

TEST(EntityTables, LookupIsCaseSensitiveAndPrefersHtml4) {
    struct Case {
        const char16_t* name;
        bool found;
        char16_t c;
    };
    constexpr Case kCases[] = {
        {u"eacute", true, 0xE9},  {u"Eacute", true, 0xC9},   {u"EACUTE", false, 0},
        {u"apos", true, u'\''},   {u"lang", true, 0x2329},   {u"rang", true, 0x232A},   // HTML 4 values win
        {u"langle", true, 0x27E8}, {u"DD", true, 0x2145},    {u"dd", true, 0x2146},     // HTML5 only
        {u"ngE", false, 0},       {u"Afr", false, 0},        {u"", false, 0},           // two code points; above U+FFFF
        {u"CounterClockwiseContourIntegral", true, 0x2233}, {u"CounterClockwiseContourIntegralX", false, 0},
        {nullptr, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.name));
        // A marker that no expected character equals, so an unwanted write on a miss shows up.
        char16_t out = u'?';
        EXPECT_EQ(lookupEntityName(c.name, &out), c.found);
        EXPECT_EQ(out, c.found ? c.c : u'?');  // left alone when not found
    }
}

TEST(DecodeEntityAt, NumericNamedAndXmlForms) {
    struct Case {
        const char16_t* text;  // after the "&"
        flags_t flags;
        char16_t c;
        int length;
    };
    // The length runs from the unit after "&" through the ";", so "#65;" gives 4, and leading
    // zeros count too. A refused reference gives 0 for both character and length. The XML flag
    // narrows the names but still lets numeric forms through.
    constexpr Case kCases[] = {
        {u"#65;rest", 0, u'A', 4},      {u"#x41;", 0, u'A', 5},       {u"#X4a;", 0, u'J', 5},
        {u"#0000000065;", 0, u'A', 12}, {u"#65535;", 0, 0xFFFF, 7},   {u"#65536;", 0, 0, 0},
        {u"#0;", 0, 0, 0},              {u"#65", 0, 0, 0},            {u"#x;", 0, 0, 0},
        {u"#;", 0, 0, 0},               {u"#x1F600;", 0, 0, 0},       {u"#6 5;", 0, 0, 0},
        // 2^32 + 65 and 2^64 + 65: a wrapping parser would give "A".
        {u"#4294967361;", 0, 0, 0},     {u"#18446744073709551681;", 0, 0, 0},
        {u"#x100000041;", 0, 0, 0},
        {u"amp;", 0, u'&', 4},          {u"eacute;x", 0, 0xE9, 7},    {u"eacute", 0, 0, 0},
        {u"eacute ;", 0, 0, 0},         {u"ngE;", 0, 0, 0},           {u";", 0, 0, 0},
        {u"", 0, 0, 0},
        {u"amp;", kEntityXmlNamesOnly, u'&', 4},   {u"quot;", kEntityXmlNamesOnly, u'"', 5},
        {u"apos;", kEntityXmlNamesOnly, u'\'', 5}, {u"gt;", kEntityXmlNamesOnly, u'>', 3},
        {u"#60;", kEntityXmlNamesOnly, u'<', 4},   {u"eacute;", kEntityXmlNamesOnly, 0, 0},
        {u"ampx;", kEntityXmlNamesOnly, 0, 0},     {u"am", kEntityXmlNamesOnly, 0, 0},
        {u"l", kEntityXmlNamesOnly, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.text) + " flags " + std::to_string(c.flags));
        // Starting at -1 proves that a refused reference writes its 0.
        int length = -1;
        EXPECT_EQ(decodeEntityAt(c.text, &length, c.flags), c.c);
        EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(decodeEntityAt(nullptr, nullptr, 0), 0);
    EXPECT_EQ(decodeEntityAt(u"lt;", nullptr, 0), u'<');
}

// A value kept in a fixed-size integer would overflow on 100000 nines, so the parser has to give
// up or cap it. The number of digits alone is no ground for refusal: the same run of zeros before
// 66 still gives "B".
TEST(DecodeEntityAt, LongDigitRunNeitherOverflowsNorDecodes) {
    std::u16string digits = u"#" + std::u16string(100000, u'9') + u";";
    EXPECT_EQ(decodeEntityAt(digits.c_str(), nullptr, 0), 0);
    std::u16string zeros = u"#" + std::u16string(100000, u'0') + u"66;";
    int length = 0;
    EXPECT_EQ(decodeEntityAt(zeros.c_str(), &length, 0), u'B');
    EXPECT_EQ(length, static_cast<int>(zeros.size()));
}

// Compares two decoders that differ in how they find the end: decodeEntityAt looks for the ";"
// itself, while decodeEntityTo is told its position. Both must agree on hits and misses, with and
// without the XML flag.
TEST(DecodeEntityTo, AnswersAsDecodeEntityAtForEveryNameAndItsNeighbours) {
    // Each table name, with a character changed, cut short or added, and numbers, behind and before what
    // fills the window: the reference's ";" given, the answer is decodeEntityAt's.
    std::vector<std::u16string> texts = {u"#65;", u"#x20AC;", u"#X41;", u"#;", u"#x;", u"#00000000000065;",
                                         u"#65536;", u";", u"\u0161mp;", u"\u8061mp;", u"am p;"};
    // The explicit length keeps the embedded null unit, where a plain literal would end. It must
    // not pass for "amp", nor may the two rows above whose first unit has the low byte 0x61, the
    // code of "a".
    texts.emplace_back(u"a\u0000p;", 4);
    // From "eacute" this makes "eacute;", "acute;", "eacutex;" and "eacutE;". The name is taken by
    // value because its last unit is changed; flipping 0x20 switches the case of a letter and
    // turns a digit into a control character.
    const auto addName = [&](std::u16string name) {
        texts.push_back(name + u';');
        texts.push_back(name.substr(1) + u';');
        texts.push_back(name + u"x;");
        name.back() ^= 0x20;
        texts.push_back(name + u';');
    };
    for (const Html4Entity& e : kHtml4Entities) addName(e.name);
    for (const Html5Entity& e : kHtml5Entities) addName(e.name);
    for (const std::u16string& text : texts) {
        // The padding puts kEntityWindow more units behind the ";", so a read of a whole window
        // stays inside the string.
        const std::u16string padded = text + std::u16string(kEntityWindow, u'y');
        for (const flags_t flags : {flags_t{0}, kEntityXmlNamesOnly}) {
            int length = 0;
            const char16_t expected = decodeEntityAt(padded.c_str(), &length, flags);
            // The second argument is the index of the ";", which is the last unit of the text
            // before padding.
            const char16_t c = decodeEntityTo(padded.c_str(), text.size() - 1, flags);
            // The failure text is built just on a mismatch, which spares a dump for each of the
            // thousands of texts.
            if (c != expected) ADD_FAILURE() << dump(text) << " flags " << flags;
            if (c && length != static_cast<int>(text.size())) ADD_FAILURE() << dump(text) << " length " << length;
        }
    }
}

TEST(UnescapeBasicEntities, ReplacesInFlagOrderOnePassEach) {
    struct Case {
        const char16_t* source;
        flags_t flags;
        const char16_t* result;
    };
    // Names without their flag stay as they are, as do names in another case or without the ";". A
    // null source empties the target.
    constexpr Case kCases[] = {
        {u"&amp;lt;", kUnescapeAmp | kUnescapeLt, u"<"},  // "&amp;" first, so a doubly escaped "<" ends as "<"
        {u"&amp;amp;lt;", kUnescapeAmp | kUnescapeLt, u"&amp;lt;"},  // each name in one pass, not repeated
        {u"&lt;&gt;&quot;&amp;", kUnescapeGt | kUnescapeQuot, u"&lt;>\"&amp;"},
        {u"&LT;&Amp;", kUnescapeAmp | kUnescapeLt, u"&LT;&Amp;"},
        {u"a &amp b", kUnescapeAmp, u"a &amp b"},
        {nullptr, kUnescapeAmp, u""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(dump(c.source));
        StrStoreW s(u"previous text");
        StrStoreW* slot = &s;
        // Without kUnescapeNewString the string already in the slot is overwritten and returned.
        EXPECT_EQ(unescapeBasicEntities(&slot, c.source, c.flags), &s);
        EXPECT_EQ(s.toU16String(), c.result);
    }
}

TEST(UnescapeBasicEntities, NewStringSlotAndNullSlots) {
    StrStoreW keep(u"kept");
    StrStoreW* slot = &keep;
    StrStoreW* made = unescapeBasicEntities(&slot, u"x &gt; y", kUnescapeNewString | kUnescapeGt);
    // The new string belongs to the caller, while the slot is just a second pointer to it.
    const std::unique_ptr<StrStoreW> owned(made);
    ASSERT_NE(made, &keep);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(made->toU16String(), u"x > y");
    EXPECT_EQ(keep.toU16String(), u"kept");  // the former string is left to its owner
    const std::unique_ptr<StrStoreW> exact(
        [] { StrStoreW* p = nullptr; return unescapeBasicEntities(&p, u"abc", kUnescapeNewString); }());
    // The capacity is the three characters and the terminator, with no room to spare.
    EXPECT_EQ(exact->capacity, 4u);

    StrStoreW* none = nullptr;
    // An empty slot is not filled unless a new string is asked for.
    EXPECT_EQ(unescapeBasicEntities(&none, u"&amp;", kUnescapeAmp), nullptr);
    EXPECT_EQ(none, nullptr);
    // Without a slot there is nowhere to store the string, so null comes back even with the flag
    // for a new one.
    EXPECT_EQ(unescapeBasicEntities(nullptr, u"&amp;", kUnescapeNewString), nullptr);
}

TEST(UnescapeBasicEntities, FailedAllocationLeavesTheSlot) {
    StrStoreW* slot = nullptr;
    {
        KXAllocFailure fail(1);
        EXPECT_THROW(unescapeBasicEntities(&slot, u"&amp;", kUnescapeNewString | kUnescapeAmp), EOutOfMemoryError);
    }
    // The slot may change only after the work has succeeded, or it would hold a pointer to a
    // string that is gone.
    EXPECT_EQ(slot, nullptr);
}
