// pathreference_test.cpp - tests of reference resolution, path classification, file URLs and extensions.
#include "support/pathreference.h"

#include "core/char16.h"
#include "tests/testsupport/stringtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// One row of the tables that expectResolved runs. The flags go to the call unchanged, result is
// the exact text the output must hold afterwards, and status is the returned value. Rows that
// expect a negative status carry an empty result, so a failed call has to clear its output as well
// as report the failure.
struct ResolveCase {
    const char* name;
    const char16_t* base;
    const char16_t* reference;
    std::uint32_t flags;
    std::u16string result;
    int status;
};

// The output starts as "old", so a call that returns the right status but neither writes nor
// clears its result still fails the row. EXPECT instead of ASSERT lets the remaining rows run
// after a mismatch, and the trace puts the row's name into the message.
void expectResolved(const ResolveCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const ResolveCase& c = cases[i];
        SCOPED_TRACE(c.name);
        StrStoreW result(u"old");
        EXPECT_EQ(resolveRelativeReference(result, c.base, c.reference, c.flags), c.status);
        EXPECT_EQ(text(result), c.result);
    }
}

}  // namespace

TEST(PathReference, ResolveUrlsAgainstADocument) {
    const ResolveCase cases[] = {
        {"sibling", u"http://h/a/b.htm", u"c.htm", 6, u"http://h/a/c.htm", 0},
        {"up one", u"http://h/a/b.htm", u"../x/y.htm", 6, u"http://h/x/y.htm", 0},
        {"up above the host", u"http://h/a/b.htm", u"../../x.htm", 6, u"", -1},
        {"fragment loses the query with the segment", u"http://h/a/b.htm?q=1", u"#top", 6, u"http://h/a/#top", 0},
        {"fragment keeps the document", u"http://h/a/b.htm?q=1", u"#top", 0x26, u"http://h/a/b.htm?q=1#top", 0},
        {"fragment on a folder base", u"http://h/a/", u"#top", 0x26, u"http://h/a/#top", 0},
        {"other reference drops the base query", u"http://h/a/b.htm?q=1", u"c.htm?z", 6, u"http://h/a/c.htm?z", 0},
        {"from the root", u"http://h/a/", u"/r.htm", 6, u"http://h/r.htm", 0},
        {"trimmed reference", u"http://h/a/b.htm", u" \t./c.htm \n", 6, u"http://h/a/c.htm", 0},
        {"network reference", u"http://h/a/b.htm", u"//other/p", 6, u"http://other/p", 0},
        {"own scheme", u"http://h/a/b.htm", u"http://other/z/../y", 6, u"http://other/y", 0},
        {"own scheme, mode by base", u"C:\\d\\p.htm", u"http://other/z/../y", 0x84, u"http://other/z/../y", 0},
        {"other scheme", u"http://h/a/b.htm", u"mailto:x@y", 6, u"mailto:x@y", 0},
        {"dot segments in the base", u"http://h/a/./b/../c.htm", u"d.htm", 6, u"http://h/a/d.htm", 0},
        {"base climbs above the root", u"http://h/../a/b.htm", u"c", 6, u"", -3},
        {"result climbs above the root", u"http://h/a/b.htm", u"x/../../../y", 6, u"", -3},
        {"base only", u"http://h/a/b.htm?q", u"x.htm", 0x16, u"http://h/a/b.htm", 0},
        {"base only ignores a scheme reference", u"http://h/a/b.htm", u"http://o/x", 0x16, u"http://o/x", 0},
        {"host without path", u"http://h", u"x.htm", 6, u"http://h/x.htm", 0},
    };
    expectResolved(cases, std::size(cases));
}

TEST(PathReference, ResolveWindowsPaths) {
    const ResolveCase cases[] = {
        {"against a document", u"C:\\dir\\page.htm", u"img\\p.png", 5, u"C:\\dir\\img\\p.png", 0},
        {"drive reference", u"C:\\dir\\page.htm", u"D:\\x.png", 5, u"D:\\x.png", 0},
        {"network reference by base", u"C:\\dir\\page.htm", u"//server/x", 0x84, u"file://server/x", 0},
        {"slashes turned", u"C:\\dir\\page.htm", u"img/p.png", 0x0D, u"C:\\dir\\img\\p.png", 0},
        {"slashes turned without a mode", u"C:\\dir\\page.htm", u"img/p.png", 0x0C, u"C:\\dir\\img\\p.png", 0},
        {"against a folder", u"C:\\dir\\sub", u"..\\x", 1, u"C:\\dir\\x", 0},
        {"folder with separator", u"C:\\dir\\sub\\", u"x", 1, u"C:\\dir\\sub\\x", 0},
        {"to the drive root", u"C:\\dir\\page.htm", u"\\root.htm", 5, u"C:\\root.htm", 0},
        {"network root", u"\\\\srv\\share\\d\\p.htm", u"\\x", 5, u"\\\\srv\\x", 0},
        {"above the server", u"\\\\srv\\share\\p.htm", u"..\\..\\x", 5, u"", -1},
        {"mode by base", u"C:\\d/e\\p.htm", u"x", 0x84, u"C:\\d/e\\x", 0},
    };
    expectResolved(cases, std::size(cases));
}

TEST(PathReference, ResolveLocalPathsInSlashMode) {
    // Without a host the limit is the leading "/". For "../../x" the base /home/u/index.htm
    // shrinks to /home/u/, then /home/, then /, which gives /x; from /index.htm a single ".."
    // already has nothing to remove. Flag 2 without 4 takes the whole base as a folder, so
    // /home/u/site keeps "site" and gains a separator.
    const ResolveCase cases[] = {
        {"up one", u"/home/u/site/index.htm", u"../img/a.png", 6, u"/home/u/img/a.png", 0},
        {"sibling by base", u"/home/u/site/index.htm", u"a.png", 0x84, u"/home/u/site/a.png", 0},
        {"dot and space", u"/home/u/site/index.htm", u"./a b.htm", 6, u"/home/u/site/a b.htm", 0},
        {"absolute", u"/home/u/site/index.htm", u"/etc/x", 6, u"/etc/x", 0},
        {"folder", u"/home/u/site", u"a.htm", 2, u"/home/u/site/a.htm", 0},
        {"folder with separator", u"/home/u/site/", u"a.htm", 6, u"/home/u/site/a.htm", 0},
        {"to the top", u"/home/u/index.htm", u"../../x", 6, u"/x", 0},
        {"above the top", u"/index.htm", u"../x", 6, u"", -1},
        {"fragment", u"/home/u/index.htm", u"#f", 0x26, u"/home/u/index.htm#f", 0},
        {"dot segments inside", u"/home/u/index.htm", u"a/./b/../c", 6, u"/home/u/a/c", 0},
        {"case is kept", u"/Home/U/index.htm", u"Img/A.PNG", 6, u"/Home/U/Img/A.PNG", 0},
    };
    expectResolved(cases, std::size(cases));
}

TEST(PathReference, ResolveNeedsAMode) {
    // These values have neither mode bit, and also neither 8 nor 0x80, which other tests show can
    // stand in for one. EXPECT_THROW would check just the type, so the catch block is what pins
    // the message and class name, and ADD_FAILURE covers a call that returns normally.
    for (std::uint32_t flags : {0u, 4u, 0x24u}) {
        SCOPED_TRACE(flags);
        StrStoreW result(u"old");
        try {
            resolveRelativeReference(result, u"http://h/a", u"b", flags);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), u"2012121100: flag 1 or 2 is required");
            EXPECT_EQ(std::u16string(e.className()), u"Exception");
        }
    }
    // The answers that come before the mode is needed stand without one.
    StrStoreW result;
    // A network reference takes nothing but the scheme from the base, and 0x10 returns the base
    // itself, so neither has to know which separator splits segments. A mode check moved to the
    // start of the function would break both calls.
    EXPECT_EQ(resolveRelativeReference(result, u"http://h/a", u"//o/x", 0), 0);
    EXPECT_EQ(text(result), u"http://o/x");
    EXPECT_EQ(resolveRelativeReference(result, u"http://h/a", u"b", 0x10), 0);
    EXPECT_EQ(text(result), u"http://h/a");
}

TEST(PathReference, ResolveIntoTheBaseItself) {
    StrStoreW s(u"http://h/a/b.htm");
    EXPECT_EQ(resolveRelativeReference(s, s.buffer, u"../c.htm", 6), 0);
    EXPECT_EQ(text(s), u"http://h/c.htm");
    StrStoreW ref(u"x/y.htm");
    EXPECT_EQ(resolveRelativeReference(ref, u"http://h/a/", ref.buffer, 6), 0);
    EXPECT_EQ(text(ref), u"http://h/a/x/y.htm");
    // Null pointers count as empty texts. An empty folder base still gets its separator, so the
    // answer is "/" with status 0 and not an empty string.
    EXPECT_EQ(resolveRelativeReference(ref, nullptr, nullptr, 2), 0);
    EXPECT_EQ(text(ref), u"/");
}

TEST(PathReference, RemoveDotSegmentsFree) {
    StrStoreW result(u"old");
    int status = 99;
    // The 99 set above shows that success writes 0 and does not leave the status alone. The "."
    // vanishes and "c/.." cancels out, so a/b/./c/../d becomes a/b/d.
    removeDotSegments(result, u"a/b/./c/../d", StrStoreW::kPathModeSlash, &status);
    EXPECT_EQ(text(result), u"a/b/d");
    EXPECT_EQ(status, 0);
    removeDotSegments(result, u"C:\\..\\x", StrStoreW::kPathModeBackslash, &status);
    EXPECT_EQ(text(result), u"");
    EXPECT_EQ(status, StrStoreW::kDotSegmentsAboveRoot);
    result.setString(u"/a/b/../c");
    removeDotSegments(result, result.buffer, StrStoreW::kPathModeSlash, nullptr);
    EXPECT_EQ(text(result), u"/a/c");
    // Mode 3 is refused before the result is touched: the text stays /a/c, the value of the
    // previous call.
    EXPECT_THROW(removeDotSegments(result, u"a", 3, &status), Exception);
    EXPECT_EQ(text(result), u"/a/c");
}

TEST(PathReference, Classification) {
    struct Case {
        const char16_t* text;
        bool scheme, backslashEnd, absolute, drive1, drive2;
    };
    const Case cases[] = {
        {u"http://x/y", true, false, false, false, false},
        {u"C:\\x.htm", true, false, true, true, true},
        {u"C:\\dir\\", true, true, false, true, true},
        {u"C:\\dir\\?q=1", true, true, false, true, true},
        {u"C:x", true, false, false, false, true},
        {u"\u00e9:\\x", true, false, true, true, true},  // any letter is a drive letter
        {u"1:\\x", true, false, false, false, false},
        {u"\\\\srv\\s\\x", false, false, true, false, false},
        {u"\\\\srv\\", false, true, false, false, false},
        {u"\\x", false, false, false, false, false},
        {u"/home/u/x.htm", false, false, false, false, false},
        {u"a/b:c", false, false, false, false, false},
        {u"a\\b:c", false, false, false, false, false},
        {u"a\\?b/c", false, false, false, false, false},  // the "?" lies before the last "/": no query
        {u"a\\?b\\?c", false, true, false, false, false},  // the query starts at the last "?"
        {u"abc:", true, false, false, false, false},
        {u"  mailto:x ", true, false, false, false, false},
        {u"h2o:x", true, false, false, false, false},
        {u"C", false, false, false, false, false},
        {u"", false, false, false, false, false},
        {nullptr, false, false, false, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(hasUrlScheme(c.text), c.scheme);
        EXPECT_EQ(endsWithBackslash(c.text), c.backslashEnd);
        EXPECT_EQ(isAbsoluteFilePath(c.text), c.absolute);
        EXPECT_EQ(isDrivePath(c.text, kDriveWithBackslash), c.drive1);
        EXPECT_EQ(isDrivePath(c.text, kDriveLetterColon), c.drive2);
        // Given both flags, the stricter test wins: "C:x" passes with kDriveLetterColon alone but
        // not with the two combined. With no flag set the answer is false even for C:\x.htm.
        EXPECT_EQ(isDrivePath(c.text, kDriveWithBackslash | kDriveLetterColon), c.drive1);
        EXPECT_FALSE(isDrivePath(c.text, 0));
    }
}

TEST(PathReference, AbsoluteLocalPath) {
    struct Case {
        const char16_t* text;
        bool local;
    };
    // One leading slash makes a path local, even when nothing follows it. Two slashes are the
    // network form and are refused, as are drive paths, relative paths, URLs, empty text and null.
    constexpr Case kCases[] = {
        {u"/home/u/x.htm", true}, {u"/", true},         {u"//server/share", false}, {u"C:\\x", false},
        {u"x/y", false},          {u"http://a/", false}, {u"", false},               {nullptr, false},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(isAbsoluteLocalPath(kCases[i].text), kCases[i].local);
    }
}

TEST(PathReference, FileUrlToWindowsPath) {
    struct Case {
        const char16_t* text;
        int result;
        std::u16string path;
    };
    const Case cases[] = {
        {u"file:///C:/dir/x.htm", 1, u"C:\\dir\\x.htm"},
        {u"FILE:/C:/a", 1, u"C:\\a"},
        {u"file://server/share/x", 1, u"server\\share\\x"},
        {u"file:///a%20b.htm", 1, u"a%20b.htm"},  // nothing is decoded
        {u"file:/", 1, u""},
        {u"file:C:/x", 0, u"file:C:/x"},
        {u"http://h/x", 0, u"http://h/x"},
        {u"fil", 0, u"fil"},
        {u"", 0, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW s(cases[i].text);
        EXPECT_EQ(fileUrlToWindowsPath(s), cases[i].result);
        EXPECT_EQ(text(s), cases[i].path);
    }
}

TEST(PathReference, GetFileExtension) {
    struct Case {
        const char16_t* path;
        std::uint32_t flags;
        std::u16string extension;
    };
    // With flags 0 the extension is whatever follows the last dot, even across folders: v2\file.
    // Flag 1 stops at the last backslash, 2 at either separator, and 4 first cuts a URL to its
    // last segment without query and fragment. Flag 8 steps over a language ending if another
    // extension stands before it: index.html.pt-br gives html, but readme.en keeps en, and xx is
    // not taken for a language.
    const Case cases[] = {
        {u"page.htm", 0, u"htm"},
        {u".htaccess", 0, u"htaccess"},
        {u"noext", 0, u""},
        {u"name.", 0, u""},
        {u"C:\\dir.v2\\file", 1, u""},
        {u"C:\\dir.v2\\file", 0, u"v2\\file"},
        {u"/home/u.d/file", 1, u"d/file"},
        {u"/home/u.d/file", 2, u""},
        {u"C:\\dir.v2\\file", 2, u""},
        {u"http://h/d/f.php?x=a.b#c.d", 4, u"php"},
        {u"http://h/d.x/?q=1", 4, u""},
        {u"http://h/d/f.php?x=a.b", 0, u"b"},
        {u"index.html.en", 8, u"html"},
        {u"index.html.EN", 8, u"html"},
        {u"index.html.pt-br", 8, u"html"},
        {u"readme.en", 8, u"en"},
        {u"index.html.xx", 8, u"xx"},
        {u"index.html.En", 8, u"html"},
        {u"index.html.", 8, u""},
        {u"dir.html/readme.en", 2 | 8, u"en"},
        {u"index.html.en", 0, u"en"},
        {u"dir.v\\name.en", 1 | 8, u"en"},
        {u"http://h/index.html.de?x=1", 4 | 8, u"html"},
        {u"", 0, u""},
        {nullptr, 8, u""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW extension(u"old");
        getFileExtension(extension, cases[i].path, cases[i].flags);
        EXPECT_EQ(text(extension), cases[i].extension);
        // The in-place form finds the same part, for every path that need not be cut to a URL's last segment.
        if (!(cases[i].flags & 4)) {
            EXPECT_EQ(fileExtensionView(char16View(cases[i].path), cases[i].flags), cases[i].extension);
        }
    }
    StrStoreW s(u"a/b.txt");
    getFileExtension(s, s.buffer, 0);
    EXPECT_EQ(text(s), u"txt");
}

class AddDefaultExtensionTest : public ::testing::Test {
protected:
    // ASSERT_TRUE ends SetUp at once if the folder could not be made, and GoogleTest then skips
    // the test body. The ofstream is a temporary, so the file is written and closed by the end of
    // its statement.
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        std::ofstream(dir_.file("exists")) << "x";
        std::filesystem::create_directory(dir_.file("folder"));
    }

    std::u16string in(const char* name) const { return utf8ToUtf16(dir_.file(name).string()); }

    TempFolder dir_;
};

TEST_F(AddDefaultExtensionTest, AddsOnlyWithoutExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* extension;
        std::u16string result;
    };
    // A name counts as having an extension when text follows the last dot of its last segment;
    // dots in folder names do not matter. "name." loses its dot before ".lst" is added, while
    // "name.." loses one of two and ends as name..lst. A null or empty extension leaves the path
    // as it is.
    const Case cases[] = {
        {u"name", u"lst", u"name.lst"},
        {u"name.", u"lst", u"name.lst"},
        {u"name..", u"lst", u"name..lst"},  // one trailing dot is dropped
        {u"name.txt", u"lst", u"name.txt"},
        {u"name", u"", u"name"},
        {u"name", nullptr, u"name"},
        {u"C:\\d.x\\name", u"lst", u"C:\\d.x\\name.lst"},
        {u"/home/u/.config/name", u"lst", u"/home/u/.config/name.lst"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        StrStoreW result(u"old");
        addDefaultExtension(result, cases[i].path, cases[i].extension, 0);
        EXPECT_EQ(text(result), cases[i].result);
    }
    StrStoreW s(u"list");
    addDefaultExtension(s, s.buffer, u"lst", 0);
    EXPECT_EQ(text(s), u"list.lst");
}

TEST_F(AddDefaultExtensionTest, FlagOneLooksForAnExistingFile) {
    struct Case {
        const char* name;
        bool added;
    };
    // A folder of the same name does not count as an existing file, so "folder" still gets the
    // extension. "Exists" differs from the created file in case alone and must count as missing.
    const Case cases[] = {{"exists", false}, {"missing", true}, {"folder", true}, {"Exists", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = in(c.name);
        StrStoreW result;
        addDefaultExtension(result, path.c_str(), u"lst", kExtOnlyWhenNoFile);
        EXPECT_EQ(text(result), c.added ? path + u".lst" : path);
        // The second call reuses the filled result and shows that without the flag the disk plays
        // no part: even "exists" becomes exists.lst.
        addDefaultExtension(result, path.c_str(), u"lst", 0);
        EXPECT_EQ(text(result), path + u".lst");
    }
}
