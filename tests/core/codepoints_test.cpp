// codepoints_test.cpp - tests of character validity, byte swapping, the space probe and the byte converters.
#include "core/codepoints.h"

#include "core/kxalloc.h"
#include "core/strstorew.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Exercises the checks on single characters, the in-place repairs of UTF-16 text and the two
// converters to bytes. The converter tests hand one buffer and its size from call to call, so an
// expectation often depends on the capacity the previous call left. A converter may replace the
// buffer and update the size, which is why the buffers come from kxMalloc and go back through
// kxFree.
TEST(IsAssignedCodePoint, RangeEdges) {
    struct Case {
        std::uint32_t cp;
        bool assigned;
    };
    // Neighbouring rows sit on the two sides of an edge, such as 0x377 assigned and 0x378 not. The
    // surrogate 0xD800 counts as assigned here, so this check alone cannot tell a lone surrogate
    // from half of a pair.
    constexpr Case kCases[] = {
        {0x09, true},     {0x0B, false},    {0x0D, true},     {0x1F, false},   {0x20, true},
        {0x7F, false},    {0x9F, false},    {0xA0, true},     {0x377, true},   {0x378, false},
        {0x20BD, true},   {0x20BE, false},  {0xD800, true},   {0xE000, true},  {0xFA6D, true},
        {0xFA6E, false},  {0xFFFD, true},   {0xFFFE, false},  {0x1F600, true}, {0xE01EF, true},
        {0xE01F0, false}, {0xF0000, false}, {0x10FFFF, false},
    };
    initCharacterTables();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(isAssignedCodePoint(c.cp), c.assigned);
    }
}

TEST(ReplaceInvalidCharacters, ReplacesInvalidUnitsAndCounts) {
    std::u16string t = u"a\U0001F600b";
    t += u'\x0001';
    t += u'\x0085';
    t += u"\t\n\r";
    t += char16_t(0xFFFE);
    t += char16_t(0xFDD0);
    t += char16_t(0xD800);  // lone high surrogate at the end
    StrStoreW s(std::u16string_view(std::u16string(1, char16_t(0xDC00)) + t));  // lone low at the start
    int count = -1;
    replaceInvalidCharacters(s, &count);
    // The six replaced units are the lone low surrogate, U+0001, U+0085, U+FFFE, U+FDD0 and the
    // lone high surrogate. Each becomes one "?", so the length does not change. The proper pair of
    // U+1F600 and the tab, line feed and carriage return stay.
    EXPECT_EQ(s.toU16String(), u"?a\U0001F600b??\t\n\r???");
    EXPECT_EQ(count, 6);

    StrStoreW clean(u"valid text é");
    replaceInvalidCharacters(clean, &count);
    // The count still held 6 from the call above, so 0 shows that it is set afresh and not added
    // to.
    EXPECT_EQ(count, 0);
    StrStoreW_NoPreAlloc none;
    replaceInvalidCharacters(none, nullptr);
}

TEST(SwapByteOrder16, SwapsInPlace) {
    char16_t t[] = {0x1234, 0x00FF, 0};
    // The length is in 16-bit units, not bytes: 2 covers the first two elements and leaves out the
    // terminator.
    swapByteOrder16(t, 2);
    EXPECT_EQ(t[0], 0x3412);
    EXPECT_EQ(t[1], 0xFF00);
    // A null pointer must be tolerated even with a length that is not zero.
    swapByteOrder16(nullptr, 5);
}

TEST(HasSpaceInFirst1024Chars, LooksOnlyAtTheFirst1024Units) {
    std::u16string t(2000, u'x');
    std::size_t index = 99;
    EXPECT_FALSE(hasSpaceInFirst1024Chars(t.c_str(), t.size(), &index));
    // Without a hit the index is the number of units looked at, the smaller of the length and
    // 1024: 1024 here, and 10 for the short length below.
    EXPECT_EQ(index, 1024u);
    t[1024] = u' ';
    EXPECT_FALSE(hasSpaceInFirst1024Chars(t.c_str(), t.size(), &index));
    // Unit 1023 is the last one inside the window, while the space put at 1024 above lies just
    // outside it.
    t[1023] = u' ';
    EXPECT_TRUE(hasSpaceInFirst1024Chars(t.c_str(), t.size(), &index));
    EXPECT_EQ(index, 1023u);
    EXPECT_FALSE(hasSpaceInFirst1024Chars(t.c_str(), 10, &index));
    EXPECT_EQ(index, 10u);
    EXPECT_FALSE(hasSpaceInFirst1024Chars(nullptr, 10, &index));
    EXPECT_TRUE(checkFileForCodePage(u"x.htm", 12345));
}

TEST(StrStoreW, ConvertUnicodeToUtf8SizesBuffers) {
    const std::u16string thirty(30, u'é');
    char* buffer = static_cast<char*>(kxMalloc(100));
    int size = 100;
    // Thirty two-byte characters make 60 bytes, and the result counts the terminator too. Those 61
    // bytes would have fitted in the 100 given, yet the buffer grows: the decision rests on an
    // upper bound of 121, which is 30 * 4 + 1, not on the real output. With flags 0 a new buffer
    // also gets 1024 bytes to spare.
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(thirty.c_str(), &buffer, &size, -1, 0), 61);
    EXPECT_EQ(size, 121 + 1024);
    EXPECT_EQ(std::strlen(buffer), 60u);
    char* kept = buffer;
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"abc", &buffer, &size, -1, 0), 4);
    // The spare room from the first call is enough, so the same pointer must come back.
    EXPECT_EQ(buffer, kept);
    EXPECT_STREQ(buffer, "abc");
    kxFree(buffer);

    buffer = static_cast<char*>(kxMalloc(100));
    size = 100;
    StrStoreW::convertUnicodeToUtf8(thirty.c_str(), &buffer, &size, 30, 1);
    // With flag 1 the new buffer has just the bound of 121, without the spare 1024.
    EXPECT_EQ(size, 121);
    kxFree(buffer);

    buffer = static_cast<char*>(kxMalloc(200));
    size = 200;
    kept = buffer;
    StrStoreW s(thirty.c_str());
    EXPECT_EQ(s.convertUnicodeToUtf8(&buffer, &size, 0), 61);
    // A capacity of 200 already covers the bound of 121, so the buffer is used as it is.
    EXPECT_EQ(buffer, kept);
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(nullptr, &buffer, &size, -1, 0), -1);
    StrStoreW empty;
    EXPECT_EQ(empty.convertUnicodeToUtf8(&buffer, &size, 0), 1);
    EXPECT_EQ(buffer[0], 0);

    // Without a size a new buffer is always made and the old one is left to the caller.
    char* fresh = kept;
    EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"x", &fresh, nullptr, -1, 1), 2);
    EXPECT_NE(fresh, kept);
    // The old and the new buffer are separate allocations by now, so each needs its own kxFree.
    kxFree(fresh);
    kxFree(buffer);

    char* none = nullptr;
    int noneSize = 0;
    {
        KXAllocFailure fail(1);
        try {
            StrStoreW::convertUnicodeToUtf8(u"x", &none, &noneSize, -1, 0);
            ADD_FAILURE() << "nothing raised";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), u"StrStoreW::convertUnicodeToUtf8(): new char[] failed");
        }
    }
    // The failed call must leave the caller's pointer null, so there is nothing to free.
    EXPECT_EQ(none, nullptr);
}

TEST(StrStoreW, ConvertWideCharToMultiByte) {
    char* buffer = nullptr;
    int size = 0;
    // A code page of -1 is refused with -4 before a buffer is made, while null text gives -1.
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"x", &buffer, -1, &size, -1, 0), -4);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(nullptr, &buffer, 1252, &size, -1, 0), -1);
    // The result is 5 for five characters, so the terminator is not counted here, unlike in
    // convertUnicodeToUtf8, where "abc" gives 4.
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"caf\u00e9\u20ac", &buffer, 1252, &size, -1, 0), 5);
    EXPECT_EQ(size, 5 + 2 + 1024);
    EXPECT_EQ(std::string(buffer, 5), "caf\xe9\x80");
    char* kept = buffer;
    EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"\r\n", &buffer, 65001, &size, 2, 1), 2);
    EXPECT_EQ(buffer, kept);
    kxFree(buffer);
}
