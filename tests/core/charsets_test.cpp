// charsets_test.cpp - tests of the table between charset names and code pages.
#include "core/charsets.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <string>

// Checks both directions of the charset table: a name to a code page number, then a number back to
// one name. Each test walks a table of cases and makes one lookup per row. The directions are not
// inverses, because several labels share a number: "sjis" and "Shift_JIS" both give 932, which
// answers "shift-jis". Input with no match gives -1 one way and a null pointer the other.
TEST(Charsets, NameToCodePageIgnoringCase) {
    struct Case {
        const char16_t* name;
        int codePage;
    };
    // Near synonyms must stay apart: "iso-8859-1" is 28591 but "latin1" is 1252, and "US-ASCII" is
    // 20127 but "ascii" is 1252. The row with a leading space shows that names are not trimmed
    // before the lookup.
    constexpr Case kCases[] = {
        {u"UTF-8", 65001},       {u"utf-16", 1201},     {u"UTF-16BE", 1201},   {u"utf-16le", 1200},
        {u"US-ASCII", 20127},    {u"iso-8859-15", 28605}, {u"Shift_JIS", 932}, {u"shift-jis", 932},
        {u"utf-32le", 12000},    {u"utf-7", 65000},     {u"windows-874", 874}, {u"Windows-1258", 1258},
        {u"iso-8859-1", 28591},  {u"iso-8859-9", 28599}, {u"Windows-1252", 1252},
        // Labels browsers read, for the encodings the editor offers.
        {u"windows-1254", 1254}, {u"windows-1255", 1255}, {u"windows-1256", 1256}, {u"utf8", 65001},
        {u"EUC-JP", 51932},      {u"x-euc-jp", 51932},  {u"euc-kr", 949},      {u"ks_c_5601-1987", 949},
        {u"gb2312", 936},        {u"GBK", 936},         {u"big5", 950},        {u"koi8-r", 20866},
        {u"sjis", 932},          {u"latin1", 1252},     {u"ascii", 1252},      {u"latin5", 1254},
        {u"l9", 28605},          {u"latin2", 28592},    {u"tis-620", 874},     {u"cp1251", 1251},
        {u"unicode", 1200},      {u"unicodefffe", 1201},
        // Not names of an encoding offered, or not names at all.
        {u"gb18030", -1},        {u"iso-2022-jp", -1},  {u"x-user-defined", -1},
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
        {20127, u"us-ascii"}, {28599, u"iso-8859-9"}, {28605, u"iso-8859-15"},
        {1254, u"windows-1254"}, {1255, u"windows-1255"}, {1256, u"windows-1256"}, {20866, u"koi8-r"},
        {51932, u"euc-jp"},   {936, u"gbk"},          {950, u"big5"},          {949, u"euc-kr"},
        {0, nullptr},         {-1, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.codePage);
        const char16_t* name = getCharsetFromCodePage(c.codePage);
        // The expected null is handled first, since building a string from a null pointer is
        // undefined.
        if (!c.name) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        // ASSERT leaves the test here on an unexpected null, before the string below would be
        // built from it.
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::u16string(name), c.name);
    }
}
