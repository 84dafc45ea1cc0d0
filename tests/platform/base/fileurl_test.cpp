// fileurl_test.cpp - tests of the conversion between file paths and file URLs.
#include "platform/base/fileurl.h"

#include <gtest/gtest.h>

#include <string>

// Checks the conversion of paths to file URLs and back, for Windows and POSIX forms alike. Two
// tables drive one direction each, comparing both the returned result and the string written to
// the output argument. A round trip then joins the two directions, and the last test probes the
// length limit on each of them.
TEST(FileUrl, PathsToUrls) {
    struct PathCase {
        std::u16string path;
        FileUrlStatus status;
        std::u16string url;
    };
    const PathCase cases[] = {
        {u"C:\\dir\\file.htm", FileUrlStatus::kConverted, u"file:///C:/dir/file.htm"},
        {u"c:/a b/#1%.htm", FileUrlStatus::kConverted, u"file:///c:/a%20b/%231%25.htm"},
        {u"C:", FileUrlStatus::kConverted, u"file:///C:"},
        {u"\\\\server\\share\\x y", FileUrlStatus::kConverted, u"file://server/share/x%20y"},
        {u"/a b.htm", FileUrlStatus::kConverted, u"file:///a%20b.htm"},
        {u"/d\u00E9j\u00E0/x?\\", FileUrlStatus::kConverted, u"file:///d%C3%A9j%C3%A0/x%3F%5C"},
        {u"/k-._~!$&'()*+,;=:@", FileUrlStatus::kConverted, u"file:///k-._~!$&'()*+,;=:@"},
        {u"/\"<>[]^`{|}", FileUrlStatus::kConverted, u"file:///%22%3C%3E%5B%5D%5E%60%7B%7C%7D"},
        {u"/a" + std::u16string(1, char16_t{0xDC00}), FileUrlStatus::kConverted, u"file:///a%EF%BF%BD"},
        {u"http://h/x", FileUrlStatus::kAlreadyUrl, u"http://h/x"},
        {u"file:///x", FileUrlStatus::kAlreadyUrl, u"file:///x"},
        {u"", FileUrlStatus::kRefused, u""},
        {u"dir\\x", FileUrlStatus::kRefused, u""},
        {u"1:\\x", FileUrlStatus::kRefused, u""},
        {u"\\\\", FileUrlStatus::kRefused, u""},
        {u"\\\\\\x", FileUrlStatus::kRefused, u""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "path of length " << c.path.size());
        // The old text shows that a refusal empties the output instead of leaving it untouched.
        std::u16string url = u"old";
        EXPECT_EQ(fileUrlFromPath(url, c.path), c.status);
        EXPECT_EQ(url, c.url);
    }
}

TEST(FileUrl, UrlsToPaths) {
    struct UrlCase {
        std::u16string url;
        bool ok;
        std::u16string path;
    };
    // A drive letter gives backslashes, a host other than localhost gives a server path, and the
    // rest stay POSIX paths. The byte %FF is not valid UTF-8 and decodes to U+FFFD, a cut-off %2
    // stays as text, and %00 refuses the whole URL.
    const UrlCase cases[] = {
        {u"file:///C:/dir/x%20y.htm", true, u"C:\\dir\\x y.htm"},
        {u"FILE:///c|/x", true, u"c:\\x"},
        {u"file:C:/x", true, u"C:\\x"},
        {u"file://localhost/C:/x", true, u"C:\\x"},
        {u"file://server/share/a%20b", true, u"\\\\server\\share\\a b"},
        {u"file:///a%20b.htm", true, u"/a b.htm"},
        {u"file://LocalHost/a", true, u"/a"},
        {u"file:/a/b", true, u"/a/b"},
        {u"file:///", true, u"/"},
        {u"file:///d%C3%A9j%C3%A0/x%3F%5C", true, u"/d\u00E9j\u00E0/x?\\"},
        {u"file:///a%FFb", true, u"/a\uFFFDb"},
        {u"file:///a\u00E9%41", true, u"/a\u00E9A"},
        {u"file:///a.htm?q=1#top", true, u"/a.htm"},
        {u"file:///a%2", true, u"/a%2"},
        {u"file:///a%00b", false, u""},
        {u"file:x", false, u""},
        {u"file:", false, u""},
        {u"file://localhost", false, u""},
        {u"http://h/x", false, u""},
        {u"", false, u""},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "url of length " << c.url.size());
        std::u16string path = u"old";
        EXPECT_EQ(pathFromFileUrl(path, c.url), c.ok);
        EXPECT_EQ(path, c.path);
    }
}

TEST(FileUrl, PosixPathsRoundTrip) {
    // The literal "%25" has to travel as "%2525", or it would come back as "%"; an unescaped "#"
    // or "?" would cut the path short.
    for (const std::u16string path : {u"/a b.htm", u"/x/%25/#/?/\u00E9/\u4E2D", u"/"}) {
        std::u16string url;
        ASSERT_EQ(fileUrlFromPath(url, path), FileUrlStatus::kConverted);
        std::u16string back;
        ASSERT_TRUE(pathFromFileUrl(back, url));
        EXPECT_EQ(back, path);
    }
}

TEST(FileUrl, OverLongResultsAreRefused) {
    const std::u16string fits = u"/" + std::u16string(kFileUrlMaxLength - 8, u'a');  // "file://" + path
    std::u16string url;
    EXPECT_EQ(fileUrlFromPath(url, fits), FileUrlStatus::kConverted);
    EXPECT_EQ(url.size(), kFileUrlMaxLength);
    EXPECT_EQ(fileUrlFromPath(url, fits + u"a"), FileUrlStatus::kRefused);
    EXPECT_EQ(url, u"");
    EXPECT_EQ(fileUrlFromPath(url, u"/" + std::u16string(kFileUrlMaxLength, u' ')), FileUrlStatus::kRefused);

    std::u16string path;
    // The limit applies to the resulting path, not to the URL: this input has 8 + (limit - 1)
    // units, 7 over the limit, and is still accepted.
    EXPECT_TRUE(pathFromFileUrl(path, u"file:///" + std::u16string(kFileUrlMaxLength - 1, u'a')));  // "/" + name
    EXPECT_EQ(path.size(), kFileUrlMaxLength);
    EXPECT_FALSE(pathFromFileUrl(path, u"file:///" + std::u16string(kFileUrlMaxLength, u'a')));
}
