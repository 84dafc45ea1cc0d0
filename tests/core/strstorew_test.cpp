// strstorew_test.cpp - tests of the growable UTF-16 string.
#include "core/strstorew.h"

#include "core/kxalloc.h"
#include "tests/testsupport/cirun.h"
#include "tests/testsupport/exceptiontest.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

TEST(StrStoreW, ConstructorCapacities) {
    struct Case {
        const char* name;
        // Each row constructs this member in place, without a copy or a move, so its capacity is
        // the one the tested constructor chose.
        StrStoreW s;
        std::u16string text;
        // The capacity counts the terminating zero: "abc" at exact size takes 4, and an empty text
        // still takes 1.
        std::uint32_t capacity;
    };
    // The end of a range is its last character, not the one after it: abcd up to offset 2 gives
    // abc. A range whose end lies before its start gives an empty string, not an error.
    const Case cases[] = {
        {"default", StrStoreW(), u"", 32},
        {"text", StrStoreW(u"abc"), u"abc", 32},
        {"exact", StrStoreW(u"abc", kStrExactSize), u"abc", 4},
        {"range cut at zero", StrStoreW(u"ab\0cd", u"ab\0cd" + 4, flags_t{0}), u"ab", 32},
        {"range exact", StrStoreW(u"abcd", u"abcd" + 2, kStrExactSize), u"abc", 4},
        {"range reversed", StrStoreW(u"abcd" + 2, u"abcd", kStrExactSize), u"", 1},
        {"capacity 0 taken as 1", StrStoreW(0, std::size_t{0}), u"", 1},
        {"large capacity, short text", StrStoreW(std::size_t{4096}, u"abc"), u"abc", 1024},
        {"large capacity, no text", StrStoreW(std::size_t{4096}, nullptr), u"", 4096},
        {"char", StrStoreW(u'x'), u"x", 32},
        {"int", StrStoreW(std::int32_t{-2147483647 - 1}), u"-2147483648", 32},
        {"unsigned", StrStoreW(std::uint32_t{4294967295u}), u"4294967295", 32},
        {"double", StrStoreW(2.5), u"2.500000", 32},
        {"view", StrStoreW(std::u16string_view(u"hello")), u"hello", 6},
        {"null pointer source", StrStoreW(static_cast<const StrStoreW*>(nullptr), flags_t{0}), u"", 32},
        {"8-bit Windows-1252", StrStoreW("caf\xe9 \x80"), u"café €", 32},
    };
    // The rows are taken by reference because copying a StrStoreW can trim its block, and then the
    // copy's capacity would be checked instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectInvariant(c.s);
        EXPECT_EQ(text(c.s), c.text);
        EXPECT_EQ(c.s.capacity, c.capacity);
    }
}

TEST(StrStoreW, CopiesKeepOrTrimCapacity) {
    StrStoreW ten(u"0123456789");          // capacity 32 > 2 * 10
    StrStoreW twenty(u"01234567890123456789");  // capacity 32 <= 2 * 20
    // A plain copy keeps the capacity unless it is more than twice the length. For ten, 32 > 20,
    // so the copy gets 10 + 1 = 11; for twenty, 32 <= 40, so it keeps 32. kStrExactSize forces
    // length + 1 in both cases.
    EXPECT_EQ(StrStoreW(ten).capacity, 11u);
    EXPECT_EQ(StrStoreW(twenty).capacity, 32u);
    EXPECT_EQ(StrStoreW(twenty, kStrExactSize).capacity, 21u);
    EXPECT_EQ(StrStoreW(&twenty, flags_t{0}).capacity, 32u);
    EXPECT_EQ(StrStoreW(&ten, kStrExactSize).capacity, 11u);

    // A string without a block is a valid state with a null buffer. Its copy takes no block
    // either, and c_str() still returns a zero-terminated empty text, so readers should use
    // c_str() rather than buffer.
    StrStoreW_NoPreAlloc none;
    EXPECT_EQ(none.buffer, nullptr);
    StrStoreW copy(none);
    EXPECT_EQ(copy.buffer, nullptr);
    EXPECT_EQ(copy.capacity, 0u);
    EXPECT_EQ(copy.c_str()[0], 0);
}

TEST(StrStoreW, MoveHandsBufferOver) {
    StrStoreW a(u"moved");
    // The address is kept to show that the move passes on the same block instead of copying the
    // characters.
    const char16_t* block = a.buffer;
    StrStoreW b(std::move(a));
    EXPECT_EQ(b.buffer, block);
    // The source ends with no block, capacity 0 and length 0, so its destructor has nothing left
    // to free that b now owns.
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(a.length, 0u);
}

// When the text no longer fits, the new capacity is the new length plus 1 for the zero plus a
// slack that increases with the length.
TEST(StrStoreW, AppendGrowsBySlackTable) {
    StrStoreW s;
    s.append(u"0123456789");
    EXPECT_EQ(s.capacity, 32u);  // fits, no reallocation
    StrStoreW e;
    e.append(std::u16string(40, u'a').c_str());
    // 40 characters, 1 for the zero and 64 of slack make 105.
    EXPECT_EQ(e.capacity, 0u + 40 + 65);

    struct Case {
        std::uint32_t length;
        // The slack follows from the length before the append. A string of 100 characters gets 64
        // although it ends at 103; one of 101 gets 200, so its capacity becomes 101 + 3 + 1 + 200
        // = 305.
        std::uint32_t slack;
    };
    const Case cases[] = {{100, 64}, {101, 200}, {1000, 200}, {1001, 1000}, {10001, 10000}, {100001, 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string base(c.length, u'x');
        // The block has no spare room, so even three characters force it to grow.
        StrStoreW full(base.c_str(), kStrExactSize);  // capacity length + 1: full
        full.append(u"abc");
        EXPECT_EQ(full.capacity, c.length + 3 + 1 + c.slack);
        EXPECT_EQ(full.length, c.length + 3);
        expectInvariant(full);
    }
}

TEST(StrStoreW, AppendEdgeCases) {
    StrStoreW s(u"x");
    // A null text, an empty text and a count of 0 append nothing, even where the count says 5.
    s.append(nullptr, 5);
    s.append(u"", 5);
    s.append(u"abc", 0);
    EXPECT_EQ(text(s), u"x");
    // With flag 1 the zeros at the end are not counted: two of the four characters arrive and the
    // length becomes 3.
    s.append(u"ab\0\0", 4, 1);
    EXPECT_EQ(text(s), u"xab");
    EXPECT_EQ(s.length, 3u);
    s.append(u"a\0b", 3);  // without the flag the zero is appended as a character
    EXPECT_EQ(s.length, 6u);
    s.appendRepeated(u'-', 3);
    // Counts of zero and below are ignored, so the length stays at 6 + 3 = 9.
    s.appendRepeated(u'-', 0);
    s.appendRepeated(u'-', -2);
    EXPECT_EQ(s.length, 9u);
    s.appendA("\xe9t\xe9");
    // The string now holds a zero at index 4, so the new part is read through view(), which goes
    // by the length. Each byte E9 has become one character.
    EXPECT_EQ(s.view().substr(9), u"été");
}

TEST(StrStoreW, AppendFromOwnText) {
    // The block has room for 32 including the zero. 5 + 3 + 1 fits; 29 + 3 + 1 = 33 does not.
    for (int fill : {5, 29}) {  // without and with growth
        SCOPED_TRACE(fill);
        StrStoreW s(std::u16string(static_cast<std::size_t>(fill), u'.').c_str());
        s.buffer[0] = u'a';
        s.buffer[1] = u'b';
        s.buffer[2] = u'c';
        s.buffer[3] = u'd';
        const std::u16string before = text(s);
        // The source lies in the block that may be replaced by growing, so the old block has to
        // stay alive until the characters are copied.
        s.append(s.buffer + 1, 3);
        EXPECT_EQ(text(s), before + u"bcd");
        expectInvariant(s);
    }
    StrStoreW self(u"abc");
    // The length to copy must be the one from before the append, or the copy would chase its own
    // end.
    self.append(self);
    EXPECT_EQ(text(self), u"abcabc");
}

TEST(StrStoreW, SetStringRules) {
    StrStoreW s(u"hello");
    s.setString(nullptr);
    EXPECT_EQ(text(s), u"");
    s.setString(u"hello");
    // Setting the string to its own buffer must leave the text as it is, not clear it first.
    s.setString(s.buffer);
    EXPECT_EQ(text(s), u"hello");
    // Source and target overlap, since the last three characters move two places to the front.
    s.setString(s.buffer + 2);
    EXPECT_EQ(text(s), u"llo");
    expectInvariant(s);

    StrStoreW big(0, std::size_t{5000});
    big.setString(std::u16string(100, u'a').c_str());
    // A short text makes a large block shrink to 1,024 characters. 100 characters do so, while 127
    // keep the 5,000, so a change of the limit shows up here.
    EXPECT_EQ(big.capacity, 1024u);
    StrStoreW big2(0, std::size_t{5000});
    big2.setString(std::u16string(127, u'a').c_str());
    EXPECT_EQ(big2.capacity, 5000u);

    StrStoreW small(u"ab");
    small.setStringAndStringLength(u"abcdefgh", 5);
    EXPECT_EQ(text(small), u"abcde");
    // A length of -1 means up to the terminating zero.
    small.setStringAndStringLength(std::u16string(40, u'z').c_str(), -1);
    EXPECT_EQ(small.capacity, 41u);  // exact on growth
    // Offset 38 of 40 leaves two characters, again read from the string's own block.
    small.setStringAndStringLength(small.buffer + 38, -1);
    EXPECT_EQ(text(small), u"zz");
}

TEST(StrStoreW, AssignmentNeverShrinks) {
    StrStoreW big(0, std::size_t{5000});
    StrStoreW hundred(std::u16string(100, u'q').c_str());
    // Unlike setString() with the same 100 characters, assignment keeps the large block.
    big = hundred;
    EXPECT_EQ(big.capacity, 5000u);
    EXPECT_EQ(text(big), text(hundred));
    // Self-assignment must not clear or free the text before reading it.
    big = big;
    EXPECT_EQ(big.length, 100u);

    StrStoreW tiny(u"a", kStrExactSize);
    tiny = hundred;
    // Growth by assignment adds no slack: 100 characters and the zero.
    EXPECT_EQ(tiny.capacity, 101u);
    EXPECT_EQ(text(tiny), text(hundred));
}

TEST(StrStoreW, RangesAndLength) {
    const char16_t* t = u"abcdef";
    StrStoreW s;
    // Both ends of the range belong to it: offsets 1 to 3 give three characters.
    s.setStringRange(t + 1, t + 3);
    EXPECT_EQ(text(s), u"bcd");
    s.setStringRange(t + 3, t + 1);
    EXPECT_EQ(text(s), u"");
    s.setStringRange(nullptr, t);
    EXPECT_EQ(text(s), u"");
    // The range covers four characters, but the text ends at the first zero, so the length is 2.
    s.setStringRange(u"ab\0\0", u"ab\0\0" + 3);
    EXPECT_EQ(s.length, 2u);

    StrStoreW big(0, std::size_t{8000});
    big.setStringRange(t, t + 5);
    // Setting a range gives a large block back just as setString() does.
    EXPECT_EQ(big.capacity, 1024u);
    EXPECT_EQ(text(big), u"abcdef");

    StrStoreW own(u"0123456789");
    own.setStringRange(own.buffer + 2, own.buffer + 4);
    EXPECT_EQ(text(own), u"234");

    // A null end takes the 8-bit text up to its zero.
    s.setStringRangeA("xyz", nullptr);
    EXPECT_EQ(text(s), u"xyz");
    const char* a = "12345";
    s.setStringRangeA(a + 1, a + 2);
    EXPECT_EQ(text(s), u"23");

    StrStoreW f(u"abc");
    const char16_t star = u'*';
    // The count includes the terminating zero, so 6 gives five characters. A fill character
    // overwrites the old text too, not just the added part.
    f.setStringLength(6, &star);
    EXPECT_EQ(text(f), u"*****");
    // Without a fill character the text that still fits is kept: 3 leaves two of the five stars.
    f.setStringLength(3, nullptr);
    EXPECT_EQ(text(f), u"**");
    // 0 changes nothing; it does not empty the string.
    f.setStringLength(0, nullptr);
    EXPECT_EQ(text(f), u"**");
    StrStoreW g(u"ab", kStrExactSize);
    g.setStringLength(6, nullptr);  // grows: new characters are zero, not stale memory
    EXPECT_EQ(g.length, 5u);
    EXPECT_EQ(g.capacity, 6u);
    EXPECT_EQ(g.buffer[0], u'a');
    // Index 5 is the terminating zero; indexes 2 to 4 count as text although they are zero.
    for (int i = 2; i < 6; ++i) EXPECT_EQ(g.buffer[i], 0);
}

TEST(StrStoreW, RemoveShrinkAttach) {
    StrStoreW s(u"abcdef");
    // Counts of zero and below remove nothing, and the call returns the string itself so that
    // calls can be chained.
    s.removeLastChars(0).removeLastChars(-3);
    EXPECT_EQ(text(s), u"abcdef");
    s.removeLastChars(2);
    EXPECT_EQ(text(s), u"abcd");
    s.removeLastChars(4);
    EXPECT_EQ(text(s), u"");
    s.setString(u"abc");
    s.shrinkToFit();
    EXPECT_EQ(s.capacity, 4u);

    StrStoreW big(0, std::size_t{3000});
    big.setString(std::u16string(200, u'x').c_str());
    // The 200 characters are dropped along with the large block, so this call is for strings whose
    // text is no longer needed. With 128 on the string below, both block and text stay.
    big.unAllocate(127);
    EXPECT_EQ(big.capacity, 1024u);
    EXPECT_EQ(big.length, 0u);
    StrStoreW kept(0, std::size_t{3000});
    kept.append(u"keep");
    kept.unAllocate(128);
    EXPECT_EQ(kept.capacity, 3000u);
    EXPECT_EQ(text(kept), u"keep");

    // The string takes the block over and releases it later, so it must come from kxMalloc and not
    // from new or the stack.
    auto* block = static_cast<char16_t*>(kxMalloc(4 * sizeof(char16_t)));
    block[0] = u'x';
    block[1] = u'y';
    block[2] = u'z';
    block[3] = 0;
    // The length is given without the zero, and the capacity is taken as 3 + 1.
    s.attachBuffer(block, 3);
    EXPECT_EQ(s.buffer, block);
    EXPECT_EQ(s.capacity, 4u);
    EXPECT_EQ(text(s), u"xyz");
    // Attaching null keeps the string's present block and only empties the text.
    s.attachBuffer(nullptr, 0);
    EXPECT_EQ(s.buffer, block);
    EXPECT_EQ(text(s), u"");
}

TEST(StrStoreW, UpperCaseNumbersIgnoreTheLocalesCaseRules) {
    // A Turkish locale upper-cases "i" to itself in one byte: "INF" must not come out as "iNF".
    const LocaleGuard turkish("tr_TR.UTF-8");
    // Without the locale installed the test would prove nothing, so it does not go on.
    if (!turkish.ok()) ZOL_SKIP_OR_FAIL_IN_CI("tr_TR.UTF-8 locale not installed");
    StrStoreW f;
    f.setFormatted(std::numeric_limits<double>::infinity(), u"%E");
    EXPECT_EQ(text(f), u"INF");
    f.setFormatted(std::numeric_limits<double>::quiet_NaN(), u"%G");
    EXPECT_EQ(text(f), u"NAN");
    f.setFormatted(255.0, u"%A");
    // 255 is 1.9921875 times 2 to the 7th, and the fraction is FE in hexadecimal. The prefix,
    // digits and exponent letter are all upper case.
    EXPECT_EQ(text(f), u"0X1.FEP+7");
}

TEST(StrStoreW, NumbersIgnoreProcessLocale) {
    // German writes a decimal comma, so a conversion that followed the process locale would print
    // 2,500000.
    const LocaleGuard german("de_DE.UTF-8");
    if (!german.ok()) ZOL_SKIP_OR_FAIL_IN_CI("de_DE.UTF-8 locale not installed");
    EXPECT_EQ(text(StrStoreW(2.5)), u"2.500000");
    StrStoreW f;
    struct Case {
        double value;
        const char16_t* format;
        const char16_t* expected;
    };
    const Case cases[] = {
        {2.5, u"%.2lf", u"2.50"},
        {-1234.5678, u"%.1f", u"-1234.6"},
        {3.0, u"x=%6.2f%%", u"x=  3.00%"},
        {3.0, u"%-6.1f|", u"3.0   |"},
        {3.0, u"%06.1f", u"0003.0"},
        {12345.678, u"%e", u"1.234568e+04"},
        {0.0001, u"%g", u"0.0001"},
        {1e308, u"%.0f", nullptr},  // only that it fits
    };
    for (const auto& c : cases) {
        // Narrowing each char16_t to char is enough for the trace, as the formats are plain ASCII.
        SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)));
        f.setFormatted(c.value, c.format);
        // A null expectation skips the comparison of the text, but the invariant is still checked.
        if (c.expected) {
            EXPECT_EQ(text(f), c.expected);
        }
        expectInvariant(f);
    }
    // f is shared by the rows and still holds the last one: 1e308 without decimals has 309 digits,
    // so the result cannot be held in a small fixed buffer.
    EXPECT_EQ(f.length, 309u);
}

TEST(StrStoreW, FromCodePage) {
    StrStoreW s;
    const char utf8[] = "gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80";
    // The result is the length in UTF-16 units: five characters and a surrogate pair for the emoji
    // make 7. The size leaves out the literal's zero.
    EXPECT_EQ(s.setStringFromCodePage(utf8, sizeof utf8 - 1, 65001, 0), 7);
    EXPECT_EQ(text(s), u"grüß \U0001F600");
    EXPECT_EQ(s.capacity, 8u);  // the converted block is attached
    // With a last argument of 1 the text is appended, and the result is the total length, 7 + 1,
    // not the number of added units.
    EXPECT_EQ(s.setStringFromCodePage("!", 1, 1252, 1), 8);
    EXPECT_EQ(text(s), u"grüß \U0001F600!");
    EXPECT_EQ(s.setStringFromCodePage(nullptr, 4, 65001, 0), 0);
    EXPECT_EQ(text(s), u"");
    // A refused page (UTF-16) takes the bytes as ANSI text.
    EXPECT_EQ(s.setStringFromCodePage("a\xe9", 2, 1200, 0), -1);
    // -1 reports the refused page, yet the string has been set, so a caller must not take it to
    // mean that the old text is still there.
    EXPECT_EQ(text(s), u"aé");
    // Each byte that is not valid UTF-8 becomes one U+FFFD; the conversion does not fail.
    EXPECT_EQ(s.setStringFromCodePage("\xff\xfe", 2, 65001, 0), 2);
    EXPECT_EQ(text(s), u"\uFFFD\uFFFD");
}

TEST(StrStoreW, GetStringACachesInSlot) {
    StrStoreW s(u"café");
    // The slot belongs to the caller, has to start as null and is released with freeStringA().
    char* slot = nullptr;
    const char* first = s.getStringA(&slot, 65001);
    EXPECT_STREQ(first, "caf\xc3\xa9");
    EXPECT_EQ(first, slot);
    EXPECT_EQ(s.getStringA(&slot, 65001), first);  // equal text: the cached block is kept
    // Another code page gives other bytes, so the cached block no longer fits; first is not used
    // from here on.
    EXPECT_STREQ(s.getStringA(&slot, 1252), "caf\xe9");
    StrStoreW empty;
    const char* e = empty.getStringA(&slot, 1252);
    EXPECT_STREQ(e, "");
    // An empty string returns a text that is not the slot's block, so callers should release the
    // slot and not the returned pointer.
    EXPECT_NE(e, slot);
    StrStoreW::freeStringA(&slot);
    EXPECT_EQ(slot, nullptr);
    // A refused code page raises here, while setStringFromCodePage() returns -1 for the same page.
    EXPECT_THROW(s.getStringA(&slot, 1200), Exception);
}

TEST(StrStoreW, AppendExceptionText) {
    StrStoreW s(u"20120817124: ");
    s.appendExceptionText(EOutOfMemoryError(u"StrStoreW::append()"));
    // The appended part is the class name, a colon and a space, then the message.
    EXPECT_EQ(text(s), u"20120817124: EOutOfMemoryError: StrStoreW::append()");
}

TEST(StrStoreW, OutOfMemoryLeavesStringAsItWas) {
    EXPECT_EQ(messageOf<EOutOfMemoryError>([] {
                  // The first allocation after this fails. The default constructor already takes a
                  // block for 32 characters, so it can raise.
                  KXAllocFailure fail(1);
                  StrStoreW s;
              }),
              u"StrStoreW::StrStoreW(void)");
    EXPECT_EQ(messageOf<EOutOfMemoryError>([] {
                  KXAllocFailure fail(1);
                  StrStoreW s(u"x", kStrExactSize);
              }),
              u"StrStoreW::StrStoreW(const wchar_t *, flags_t)");

    StrStoreW s(u"abc");
    const char16_t* block = s.buffer;
    {
        // 3 + 100 characters do not fit into 32, so the append needs a new block. It must have
        // that block before it gives up the old one, which the three checks below confirm.
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf<EOutOfMemoryError>([&] { s.append(std::u16string(100, u'x').c_str()); }), u"StrStoreW::append()");
    }
    EXPECT_EQ(s.buffer, block);
    EXPECT_EQ(text(s), u"abc");
    EXPECT_EQ(s.capacity, 32u);
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf<EOutOfMemoryError>([&] { s.setString(std::u16string(100, u'x').c_str()); }), u"StrStoreW::setString()");
    }
    EXPECT_EQ(text(s), u"abc");
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf<EOutOfMemoryError>([&] { s.setStringLength(100, nullptr); }), u"StrStoreW::setStringLength()");
    }
    EXPECT_EQ(text(s), u"abc");

    // A failed shrink keeps its block and capacity and only loses the text.
    StrStoreW big(0, std::size_t{4000});
    big.append(u"text");
    {
        KXAllocFailure fail(1);
        EXPECT_EQ(messageOf<EOutOfMemoryError>([&] { big.unAllocate(10); }), u"StrStoreW::unAllocate()");
    }
    EXPECT_EQ(big.capacity, 4000u);
    // Callers that catch this exception must not count on the text, unlike after a failed append
    // or set.
    EXPECT_EQ(big.length, 0u);
    expectInvariant(big);
}

TEST(StrStoreW, FailedSetOfAShortTextKeepsTheOldText) {
    const std::u16string hundred(100, u'n');
    StrStoreW s(u"keep me");
    {
        KXAllocFailure fail(1);
        // The end is inclusive, so the range has 100 characters and needs a block larger than the
        // 32 the string has.
        EXPECT_THROW(s.setStringRange(hundred.c_str(), hundred.c_str() + 99), EOutOfMemoryError);
    }
    EXPECT_EQ(text(s), u"keep me");

    // Returning a large block to 1,024 characters is optional: when it cannot be had, the text still lands.
    StrStoreW big(std::u16string(5000, u'y').c_str());
    {
        KXAllocFailure fail(1);
        big.setString(u"short");
    }
    EXPECT_EQ(text(big), u"short");
    // The shrink failed without an exception and the block of 5,000 + 1 stays in use; the next set
    // tries again and gets its 1,024.
    EXPECT_EQ(big.capacity, 5001u);
    big.setString(u"again");
    EXPECT_EQ(big.capacity, 1024u);
}

// A text held in the string's own block behaves as any other: it keeps zero units, grows, is handed over and
// replaced, and every way out frees each block once (the address sanitizer checks that).
TEST(StrStoreW, InlineTextBehavesAsAnyOther) {
    // This local hides the text() helper within the test, so the checks go through view(), which
    // also counts the zero inside.
    const std::u16string text(u"ab\0c", 4);
    // newWithInlineText() returns an object that the caller owns; the unique_ptr deletes it at the
    // next assignment to s.
    auto fresh = [&] { return std::unique_ptr<StrStoreW>(StrStoreW::newWithInlineText(text)); };

    auto s = fresh();
    EXPECT_EQ(s->view(), text);
    EXPECT_EQ(s->capacity, 5u);
    // The inline room is 4 + 1 characters, so five more force the text into a separate block.
    s->append(u"defgh");
    EXPECT_EQ(s->view(), text + u"defgh");

    s = fresh();
    // moved lives on after s is replaced below, so its buffer must not point into the old object.
    StrStoreW moved(std::move(*s));
    EXPECT_EQ(moved.view(), text);
    EXPECT_EQ(s->capacity, 0u);
    EXPECT_EQ(s->buffer, nullptr);

    s = fresh();
    // A capacity of 2 cannot hold the four characters, so this assignment has to find another
    // block; the next case has enough room.
    StrStoreW small(u"x", kStrExactSize);
    small = std::move(*s);
    EXPECT_EQ(small.view(), text);
    EXPECT_EQ(s->length, 0u);

    s = fresh();
    StrStoreW roomy;
    roomy = std::move(*s);  // fits the 32 characters roomy has
    EXPECT_EQ(roomy.view(), text);
    EXPECT_EQ(roomy.capacity, 32u);

    s = fresh();
    StrStoreW into;
    // The text goes to into and back again, so *s is used after its inline text has been given up.
    into = std::move(*s);
    *s = std::move(into);  // a string that lost its inline text takes a block of its own again
    EXPECT_EQ(s->view(), text);

    s = fresh();
    s->setString(u"a longer text than the block holds");
    EXPECT_EQ(s->view(), u"a longer text than the block holds");
    s = fresh();
    auto* block = static_cast<char16_t*>(kxMalloc(3 * sizeof(char16_t)));
    block[0] = u'y';
    block[1] = u'z';
    block[2] = 0;
    // The inline text is part of the object's own block and must not be freed by itself, while the
    // attached block must be freed at the end.
    s->attachBuffer(block, 2);
    EXPECT_EQ(s->view(), u"yz");

    const std::u16string longText(StrStoreW::kReuseCapacity, u'q');  // long: a block of its own from the start
    s.reset(StrStoreW::newWithInlineText(longText));
    EXPECT_EQ(s->view(), longText);
    s->unAllocate(0);
    EXPECT_EQ(s->length, 0u);
    // The long text needed more than kReuseCapacity with its zero, so the block is brought down to
    // exactly that size.
    EXPECT_EQ(s->capacity, StrStoreW::kReuseCapacity);

    s = fresh();
    {
        KXAllocFailure fail(1);
        EXPECT_THROW(s->append(u"defgh"), EOutOfMemoryError);
        EXPECT_EQ(s->view(), text);
        // The first failure is used up by the append, so a new one is set for the allocation of
        // the object.
        KXAllocFailure failNew(1);
        EXPECT_THROW(fresh(), EOutOfMemoryError);
    }
}
