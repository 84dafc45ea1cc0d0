// charsets_test.cpp - tests of the table between charset names and code pages.
#include "core/charsets.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <string>

TEST(Charsets, NameToCodePageIgnoringCase) {
    struct Case {
        const char16_t* name;
        int codePage;
    };
    constexpr Case kCases[] = {
        {u"UTF-8", 65001},       {u"utf-16", 1201},     {u"UTF-16BE", 1201},   {u"utf-16le", 1200},
        {u"US-ASCII", 20127},    {u"iso-8859-15", 28605}, {u"Shift_JIS", 932}, {u"shift-jis", 932},
        {u"utf-32le", 12000},    {u"utf-7", 65000},     {u"windows-874", 874}, {u"Windows-1258", 1258},
        {u"windows-1254", -1},   {u"windows-1255", -1}, {u"windows-1256", -1}, {u"utf8", -1},
        {u" utf-8", -1},         {u"", -1},             {nullptr, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name ? utf16ToUtf8(c.name) : "(null)");
        EXPECT_EQ(getCodePageFromCharset(c.name), c.codePage);
    }
}

TEST(Charsets, CodePageToFirstName) {
    struct Case {
        int codePage;
        const char16_t* name;
    };
    constexpr Case kCases[] = {
        {1200, u"utf-16le"}, {1201, u"utf-16"},     {932, u"shift-jis"},     {12001, u"utf-32"},
        {12000, u"utf-32le"}, {28591, u"iso-8859-1"}, {1252, u"windows-1252"}, {65001, u"utf-8"},
        {1254, nullptr},     {0, nullptr},          {-1, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.codePage);
        const char16_t* name = getCharsetFromCodePage(c.codePage);
        if (!c.name) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::u16string(name), c.name);
    }
}
