// char16_test.cpp - tests of the zero-terminated UTF-16 helpers.
#include "core/char16.h"

#include <gtest/gtest.h>

TEST(Char16, LengthAndCompare) {
    EXPECT_EQ(char16Length(nullptr), 0u);
    EXPECT_EQ(char16Length(u"\U0001F600"), 2u);
    EXPECT_EQ(char16Compare(u"abc", u"abc"), 0);
    EXPECT_LT(char16Compare(u"ab", u"abc"), 0);
    EXPECT_GT(char16Compare(u"b", nullptr), 0);
    EXPECT_EQ(char16Compare(nullptr, u""), 0);
    EXPECT_EQ(char16CompareN(u"abcx", u"abcy", 3), 0);
    EXPECT_NE(char16CompareN(u"abcx", u"abcy", 4), 0);
    EXPECT_EQ(char16CompareN(u"ab", u"ab", 10), 0);
}

TEST(Char16, CompareIgnoringCase) {
    EXPECT_EQ(char16CompareNoCase(u"ÉTÉ", u"été"), 0);
    EXPECT_EQ(char16CompareNoCase(u"Hello", u"hELLO"), 0);
    EXPECT_LT(char16CompareNoCase(u"apple", u"Banana"), 0);
    EXPECT_EQ(char16CompareNoCaseN(u"ABCx", u"abcY", 3), 0);
    EXPECT_NE(char16CompareNoCaseN(u"ABCx", u"abcY", 4), 0);
}

TEST(Char16, FindAndCopy) {
    const char16_t* t = u"hello world";
    EXPECT_EQ(char16Find(t, u'o'), t + 4);
    EXPECT_EQ(char16Find(t, u'z'), nullptr);
    EXPECT_EQ(char16Find(t, 0), t + 11);
    EXPECT_EQ(char16Find(nullptr, u'a'), nullptr);
    EXPECT_EQ(char16FindText(t, u"wor"), t + 6);
    EXPECT_EQ(char16FindText(t, u""), t);
    EXPECT_EQ(char16FindText(t, u"worlds"), nullptr);
    char16_t buf[6];
    EXPECT_EQ(char16Compare(char16Copy(buf, u"abc"), u"abc"), 0);
}

TEST(Char16, Utf8RoundTrip) {
    EXPECT_EQ(utf16ToUtf8(u"é\U0001F600"), "\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(utf8ToUtf16("\xc3\xa9\xf0\x9f\x98\x80"), u"é\U0001F600");
    EXPECT_EQ(utf8ToUtf16("\xc3"), u"\uFFFD");
    EXPECT_EQ(utf16ToUtf8(u""), "");
}
