// strstorew_paths_test.cpp - tests of the string's file-name, fragment, query, network-reference and
// dot-segment operations.
#include "core/strstorew.h"

#include "tests/testsupport/stringtest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

// A colon ends the search as well as the chosen separator. C:\dir\file.htm holds no slash, so the
// slash form starts after the colon and sets \dir\file.htm.
TEST(StrStoreW, SetFileNamePart) {
    struct Case {
        const char16_t* text;
        std::u16string slash, backslash, any;  // the part set by each form
        // The result reports that a separator was found, not that a name was. For "dir/" the part
        // is empty and the result is true; for "name" the whole text is set and the result is
        // false.
        bool slashFound, backslashFound, anyFound;
    };
    const Case cases[] = {
        {u"C:\\dir\\file.htm", u"\\dir\\file.htm", u"file.htm", u"file.htm", true, true, true},
        {u"http://h/d/f.htm", u"f.htm", u"//h/d/f.htm", u"f.htm", true, true, true},
        {u"a/b\\c", u"b\\c", u"c", u"c", true, true, true},
        {u"a\\b/c", u"c", u"b/c", u"c", true, true, true},
        {u"C:x", u"x", u"x", u"x", true, true, true},
        {u"name", u"name", u"name", u"name", false, false, false},
        {u"dir/", u"", u"dir/", u"", true, false, true},
        {u"", u"", u"", u"", false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // The four calls of a row share this string, so a call that left some of the earlier text
        // behind would fail the comparison after it.
        StrStoreW s(u"old");
        EXPECT_EQ(s.setFileNamePart(c.text, true), c.slashFound);
        EXPECT_EQ(text(s), c.slash);
        EXPECT_EQ(s.setFileNamePart(c.text, false), c.backslashFound);
        EXPECT_EQ(text(s), c.backslash);
        EXPECT_EQ(s.setFileNamePart(c.text, StrStoreW::kFileNameAnySeparator), c.anyFound);
        EXPECT_EQ(text(s), c.any);
        // The backslash flag has to agree with the bool form given false, so both are held to the
        // same two columns.
        EXPECT_EQ(s.setFileNamePart(c.text, StrStoreW::kFileNameBackslash), c.backslashFound);
        EXPECT_EQ(text(s), c.backslash);
    }
    StrStoreW s(u"old");
    // A null text clears the string instead of leaving "old" in place.
    EXPECT_FALSE(s.setFileNamePart(nullptr, true));
    EXPECT_EQ(text(s), u"");

    // The text may be the string's own.
    s.setString(u"/home/u/page.htm");
    // The part starts at index 8 of the buffer that is being overwritten, so the characters have
    // to survive the move to the front.
    EXPECT_TRUE(s.setFileNamePart(s.buffer, true));
    EXPECT_EQ(text(s), u"page.htm");
}

TEST(StrStoreW, SetFileNameFromUrl) {
    struct Case {
        const char16_t* url;
        // Flag 2 also drops the fragment, from the first "#" on: f.htm#a#b gives f.htm. With 0 the
        // fragment stays in the name, and 3 gives the same as 2 here.
        flags_t flags;
        std::u16string name;
    };
    // A "/" counts as the start of the name only if a character follows it. So "/" alone stays
    // whole, while in a/b/?q the last slash is followed by the query and the name is empty.
    const Case cases[] = {
        {u"http://h/d/f.htm?x=1", 0, u"f.htm"},
        {u"http://h/d/f.htm?x=1#top", 2, u"f.htm"},
        {u"http://h/d/f.htm?a?b", 0, u"f.htm?a"},  // the last "?" after the last "/"
        {u"http://h/d/f.htm?x=a/b", 0, u"b"},      // a "/" in the query moves the last "/"
        {u"http://h/d/f.htm#top", 0, u"f.htm#top"},
        {u"http://h/d/f.htm#top", 2, u"f.htm"},
        {u"http://h/d/f.htm#a#b", 2, u"f.htm"},
        {u"http://h/d/f.htm#top", 3, u"f.htm"},
        {u"a/b/", 0, u"b/"},  // without a query the last character stays, even a "/"
        {u"a/b/?q", 0, u""},
        {u"a/b/#x", 2, u""},
        {u"f.htm", 0, u"f.htm"},
        {u"/", 0, u"/"},
        {u"", 2, u""},
        {u"/home/u/site/index.htm", 2, u"index.htm"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(u"old");
        s.setFileNameFromUrl(cases[i].url, cases[i].flags);
        EXPECT_EQ(text(s), cases[i].name);
    }
    StrStoreW s(u"old");
    // Null clears the string whatever the flags.
    s.setFileNameFromUrl(nullptr, 2);
    EXPECT_EQ(text(s), u"");
    s.setString(u"http://h/x/y.png?v=2");
    s.setFileNameFromUrl(s.buffer, 0);
    EXPECT_EQ(text(s), u"y.png");
}

TEST(StrStoreW, SetStringWithoutFragmentOrQuery) {
    StrStoreW s;
    s.setStringWithoutFragment(u"a/b?q=1#x#y");
    EXPECT_EQ(text(s), u"a/b?q=1#x");  // cut at the last "#"
    s.setStringWithoutFragment(u"plain");
    EXPECT_EQ(text(s), u"plain");
    // The slash after the query does not matter here, and the fragment goes with the query.
    // setFileNameFromUrl differs: it looks for the last "?" behind the last "/".
    s.setStringWithoutQuery(u"a?b/c?d#e");
    EXPECT_EQ(text(s), u"a");  // cut at the first "?"
    s.setStringWithoutQuery(nullptr);
    EXPECT_EQ(text(s), u"");

    s.setString(u"xx/page.htm#frag");
    // The source begins three characters into the string's own text, so the result is both moved
    // to the front and cut at the "#".
    s.setStringWithoutFragment(s.buffer + 3);
    EXPECT_EQ(text(s), u"page.htm");
    s.setString(u"p?q");
    s.setStringWithoutQuery(s.buffer);
    EXPECT_EQ(text(s), u"p");
}

TEST(StrStoreW, ResolveNetworkReference) {
    struct Case {
        const char16_t* base;
        const char16_t* reference;
        std::u16string result;
        // Status 0 does not mean that there is a result: a base without a usable scheme gives an
        // empty string and 0. Only a path that climbs above the host gives -2.
        int status;
    };
    const Case cases[] = {
        {u"C:\\dir\\page.htm", u"//server/x", u"file://server/x", 0},
        {u"http://h/a/b.htm", u"//other/y/./z", u"http://other/y/z", 0},
        {u"https://h/", u"//other", u"https://other/", 0},  // "/" added when the host stands alone
        {u"ftp://h", u"//", u"ftp:///", 0},
        {u"http://h/", u"//other/../x", u"", -2},
        {u"mailto:a@b", u"//other/x", u"", 0},  // no "//" after the first ":"
        {u"/home/u/index.htm", u"//host/x", u"", 0},
        {u"", u"//host/x", u"", 0},
        {u"\u00c9:\\x", u"//s/y", u"file://s/y", 0},  // any letter counts as a drive letter
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(u"old");
        // 99 is none of the expected values, so a call that forgets to write the status is
        // noticed.
        int status = 99;
        s.resolveNetworkReference(cases[i].base, cases[i].reference, &status);
        EXPECT_EQ(text(s), cases[i].result);
        EXPECT_EQ(status, cases[i].status);
    }
    StrStoreW s(u"http://h/page");
    // The base is the string's own text, so its scheme must be read before the result replaces it.
    // The status pointer may be null.
    s.resolveNetworkReference(s.buffer, u"//x/y", nullptr);
    EXPECT_EQ(text(s), u"http://x/y");
}

// A "." segment is dropped, and ".." takes the segment before it along: in a/b/./c/../d first "./"
// and then "c/../" go, which leaves a/b/d.
TEST(StrStoreW, RemoveDotSegments) {
    struct Case {
        const char16_t* text;
        int mode;
        std::u16string result;
        // -2 comes with an empty string. In \\srv\share\..\..\x the first ".." uses up the share,
        // and the second would remove the server, which is the root.
        int status;
    };
    const Case cases[] = {
        {u"a/b/./c/../d", StrStoreW::kPathModeSlash, u"a/b/d", 0},
        {u"a/b/..", StrStoreW::kPathModeSlash, u"a/b/..", 0},  // a trailing "/.." stays
        {u"a/b/.", StrStoreW::kPathModeSlash, u"a/b/.", 0},
        {u"../a/b", StrStoreW::kPathModeSlash, u"../a/b", 0},   // so does a leading ".."
        {u"a/././b", StrStoreW::kPathModeSlash, u"a/b", 0},
        {u"http://h/a/b/../../c", StrStoreW::kPathModeSlash, u"http://h/c", 0},
        {u"http://h/a/../../c", StrStoreW::kPathModeSlash, u"", -2},  // the host is the root
        {u"/home/u/../x", StrStoreW::kPathModeSlash, u"/home/x", 0},
        {u"/home/../../x", StrStoreW::kPathModeSlash, u"", -2},
        {u"C:\\a\\.\\b\\..\\c", StrStoreW::kPathModeBackslash, u"C:\\a\\c", 0},
        {u"C:\\..\\c", StrStoreW::kPathModeBackslash, u"", -2},
        {u"\\\\srv\\share\\..\\..\\x", StrStoreW::kPathModeBackslash, u"", -2},
        {u"C:/a/../b", StrStoreW::kPathModeBackslash, u"C:/a/../b", 0},  // other separators are text
        {u"", StrStoreW::kPathModeSlash, u"", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        int status = 99;
        s.removeDotSegments(cases[i].mode, &status);
        EXPECT_EQ(text(s), cases[i].result);
        EXPECT_EQ(status, cases[i].status);
    }
}

// The mode is checked before the text is touched, so the string keeps its "./" after the
// exception.
TEST(StrStoreW, RemoveDotSegmentsRejectsOtherModes) {
    for (int mode : {0, 3, -1}) {
        SCOPED_TRACE(mode);
        StrStoreW s(u"a/./b");
        try {
            s.removeDotSegments(mode, nullptr);
            // Reached only if the call returns normally; without this line a missing exception
            // would pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), u"2012121102");
            // Wrapping the name in a string compares the characters rather than two pointers.
            EXPECT_EQ(std::u16string(e.className()), u"Exception");
        }
        EXPECT_EQ(text(s), u"a/./b");
    }
}
