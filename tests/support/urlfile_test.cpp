// urlfile_test.cpp - tests of links to texts that may be file paths.
#include "support/urlfile.h"

#include <gtest/gtest.h>

TEST(MakeLinkHtml, LinksDrivePathsThroughTheirFileUrl) {
    struct Case {
        const char16_t* text;
        bool link, append;
        const char16_t* expected;
    };
    constexpr Case kCases[] = {
        {u"C:\\My Docs\\a b.htm", true, false, u"<a href=\"file:///C:/My%20Docs/a%20b.htm\">C:\\My Docs\\a b.htm</a>"},
        {u"http://x/a b&c", true, false, u"<a href=\"http://x/a b&c\">http://x/a b&c</a>"},  // nothing escaped
        {u"C:relative", true, false, u"<a href=\"C:relative\">C:relative</a>"},
        {u"a<b", false, false, u"a<b"},
        {u"x", false, true, u"old x"},
        {u"x", true, true, u"old <a href=\"x\">x</a>"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        StrStoreW target(u"old ");
        makeLinkHtml(StrStoreW(c.text), target, c.link, c.append);
        EXPECT_EQ(target.toU16String(), c.expected);
    }
}

TEST(MakeLinkHtml, TextMayBeTheTarget) {
    StrStoreW s(u"D:\\x y");
    makeLinkHtml(s, s, /*link=*/true, /*append=*/false);
    EXPECT_EQ(s.toU16String(), u"<a href=\"file:///D:/x%20y\">D:\\x y</a>");
    StrStoreW t(u"ab");
    makeLinkHtml(t, t, /*link=*/false, /*append=*/true);
    EXPECT_EQ(t.toU16String(), u"abab");
}
