// urlfile_test.cpp - tests of links to texts that may be file paths.
#include "support/urlfile.h"

#include <gtest/gtest.h>

// Pins down how makeLinkHtml turns a text into an HTML link or leaves it plain, and how the result
// reaches the target. The tests cover the link and append switches, drive paths rewritten as file
// URLs in the href only, one object serving as both text and target, and the addresses that may
// become links. Tables drive the first and last tests, and each case gets its own target.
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
        // Starting from "old " makes the append switch visible: the text x gives "old x" when
        // appending, while a call without it must leave no trace of the old content.
        StrStoreW target(u"old ");
        makeLinkHtml(StrStoreW(c.text), target, c.link, c.append);
        EXPECT_EQ(target.toU16String(), c.expected);
    }
}

TEST(MakeLinkHtml, TextMayBeTheTarget) {
    StrStoreW s(u"D:\\x y");
    // Text and target are the same object, so the source must still be readable while the result
    // is built: the path is needed twice, for the href and for the caption.
    makeLinkHtml(s, s, /*link=*/true, /*append=*/false);
    EXPECT_EQ(s.toU16String(), u"<a href=\"file:///D:/x%20y\">D:\\x y</a>");
    StrStoreW t(u"ab");
    // Appending a text to itself must add the original content exactly once, so "ab" becomes
    // "abab".
    makeLinkHtml(t, t, /*link=*/false, /*append=*/true);
    EXPECT_EQ(t.toU16String(), u"abab");
}

TEST(MakeLinkHtml, LinksOnlyAddressesAReportMayFollow) {
    struct Case {
        const char16_t* text;
        bool linked;
    };
    // Refusal must survive disguises of the scheme: mixed case, leading blanks or control
    // characters, an embedded tab, and a colon written as a character reference.
    constexpr Case kCases[] = {
        {u"http://a.example/x", true},
        {u"HTTPS://a.example/", true},
        {u"ftp://a.example/f", true},
        {u"file:///tmp/a.htm", true},
        {u"page.html", true},
        {u"../up/page.html?q=a:b#c:d", true},  // colons after the path start belong to no scheme
        {u"/root/a:b", true},
        {u"", true},
        {u"javascript:alert(1)", false},
        {u"JavaScript:alert(1)", false},
        {u"  java\tscript:alert(1)", false},   // blanks and tabs a browser drops
        {u"\x01javascript:x", false},
        {u"javascript&#58;alert(1)", false},   // a character reference for the colon
        {u"javascript&colon;alert(1)", false},
        {u"data:text/html;base64,PHNjcmlwdD4=", false},
        {u"vbscript:msgbox", false},
        {u"mailto:a@b.example", false},
        {u"a b:c", false},                     // no valid scheme before the colon
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        StrStoreW target;
        makeLinkHtml(StrStoreW(c.text), target, /*link=*/true, /*append=*/false);
        // A refused address is not dropped but stays as plain, unchanged text. An accepted one
        // appears unchanged in both href and caption, so a drive path such as C:\x does not belong
        // in this table: its href would be the converted file URL.
        const std::u16string expected =
            c.linked ? u"<a href=\"" + std::u16string(c.text) + u"\">" + c.text + u"</a>" : std::u16string(c.text);
        EXPECT_EQ(target.toU16String(), expected);
    }
}
