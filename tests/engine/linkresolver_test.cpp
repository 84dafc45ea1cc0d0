// linkresolver_test.cpp - link texts made absolute without a parse give the URL parser's answer, and a page's
// local links get the same absolute forms and statuses through the exports, in the page's own folder tree.
#include "engine/linkresolver.h"
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"
#include "platform/base/fileurl.h"
#include "support/kxurl.h"

#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

/// What the parser makes of link against base: the serialized URL, or "(fails)".
std::u16string parsed(const KXURL& base, std::u16string_view link) {
    KXURL url;
    if (!url.parse(std::u16string(link).c_str(), &base)) return u"(fails)";
    StrStoreW out;
    url.serialize(out, 0);
    return std::u16string(out.view());
}

struct Base {
    KXURL url;
    engine::LinkResolver resolver;
    explicit Base(const char16_t* text) {
        EXPECT_TRUE(url.parse(text, nullptr)) << utf16ToUtf8(text);
        resolver = engine::LinkResolver(url);
    }
};

constexpr const char16_t* kBases[] = {
    u"file:///usr/share/doc/a%20b/html/page.html?x=1#top",
    u"http://example.com:8080/a/b/c.html?q#f",
    u"file:///page.html",      // the root folder: "../" has nothing to drop
    u"file:///C:/dir/page.htm",  // a drive as the first segment
    u"https://example.com",    // an empty path
    u"file://server/share//x/page.htm",  // a host, and an empty segment in the folder
};

struct FormCase {
    const char16_t* link;
    bool resolved;  // by the resolver; otherwise it declines and the parser is asked
};
constexpr FormCase kForms[] = {
    {u"", true},
    {u"#", true},
    {u"#part-2.1", true},
    {u"?", true},
    {u"?q=1&r=a/b:c;d", true},
    {u"?q#f", true},
    {u"x.html", true},
    {u"sub/x_y-z.html", true},
    {u"x.html?v=1#s", true},
    {u"...", true},
    {u"..x/.y", true},
    {u"./x.html", true},
    {u"././x.html#f", true},
    {u"../x.html", true},
    {u"../../sub/x.html?q", true},
    {u"../../../../../../../x.html", true},  // past the root
    {u"./../x", true},
    {u"#a#b", false},          // a second "#" is noted by the parser
    {u"x.html#a b", false},    // the space is escaped
    {u"?a\"b", false},
    {u"../", false},
    {u"..", false},
    {u".", false},
    {u"./", false},
    {u"sub/../x.html", false},
    {u"a//b", false},
    {u"x%20y.html", false},
    {u"x y.html", false},
    {u"x.html ", false},
    {u"\tx.html", false},
    {u"/abs.html", false},
    {u"//host/x", false},
    {u"mailto:a@b", false},
    {u"http://other/x", false},
    {u"C|/x", false},
    {u"x\\y", false},
    {u"\u00e9.html", false},
    {u"%2e%2e/x", false},
};

TEST(LinkResolver, CommonFormsGiveTheParsersAnswerOthersAreDeclined) {
    for (const char16_t* baseText : kBases) {
        Base base(baseText);
        for (const FormCase& form : kForms) {
            SCOPED_TRACE(utf16ToUtf8(baseText) + " + \"" + utf16ToUtf8(form.link) + "\"");
            std::u16string out;
            ASSERT_EQ(base.resolver.resolve(form.link, out), form.resolved);
            if (form.resolved) {
                EXPECT_EQ(out, parsed(base.url, form.link));
            }
        }
    }
    // A few answers written out, so that both sides agreeing on a wrong form would show.
    Base page(u"file:///usr/share/doc/a%20b/html/page.html?x=1#top");
    std::u16string out;
    ASSERT_TRUE(page.resolver.resolve(u"../x.html#s", out));
    EXPECT_EQ(out, u"file:///usr/share/doc/a%20b/x.html#s");
    ASSERT_TRUE(page.resolver.resolve(u"#part", out));
    EXPECT_EQ(out, u"file:///usr/share/doc/a%20b/html/page.html?x=1#part");
    ASSERT_TRUE(page.resolver.resolve(u"?y", out));
    EXPECT_EQ(out, u"file:///usr/share/doc/a%20b/html/page.html?y");
    ASSERT_TRUE(page.resolver.resolve(u"../../../../../../x", out));
    EXPECT_EQ(out, u"file:///x");
}

TEST(LinkResolver, EveryAsciiUnitAnywhereGivesTheParsersAnswerOrIsDeclined) {
    Base base(u"http://example.com/a/b/page.html?q");
    std::u16string out;
    for (char16_t c = 1; c < 0x80; ++c) {
        const std::u16string unit(1, c);
        for (const std::u16string& link :
             {u"a" + unit + u"b.html", unit + u"x.html", u"x.html" + unit, u"../" + unit, u"#a" + unit + u"b",
              u"?a" + unit + u"b", u"x.html?" + unit + u"#" + unit, u"./" + unit + u"/y"}) {
            SCOPED_TRACE(static_cast<int>(c));
            if (base.resolver.resolve(link, out)) {
                EXPECT_EQ(out, parsed(base.url, link));
            }
        }
    }
}

TEST(LinkResolver, DeclinesEveryLinkForABaseTheParserWouldNotUse) {
    // A base with a noted error counts as none for the parser; a base without a hierarchical path has no folder.
    // A relative link takes neither the user name nor the password from its base.
    for (const char16_t* baseText : {u"http://example.com/a b/page.html", u"mailto:someone@example.com",
                                     u"http://user:pw@example.com/a/page.html", u"http://user@example.com/"}) {
        SCOPED_TRACE(utf16ToUtf8(baseText));
        KXURL url;
        ASSERT_TRUE(url.parse(baseText, nullptr));
        const engine::LinkResolver resolver(url);
        std::u16string out;
        for (const FormCase& form : kForms) EXPECT_FALSE(resolver.resolve(form.link, out));
    }
    std::u16string out;
    EXPECT_FALSE(engine::LinkResolver().resolve(u"x.html", out));
}

/// A page in site/dir of a private folder tree, checked through the exports with its links read back.
class LocalLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        std::filesystem::create_directories(folder.file("site/dir/sub"));
        for (const char* name : {"site/top.htm", "site/dir/page.htm", "site/dir/a b.htm", "site/dir/sub/in.htm"})
            std::ofstream(folder.file(name)) << "<p>";
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GT(configuration, 0);
    }
    void TearDown() override {
        for (const std::int32_t handle : handles) e.ZOLFreeHandle(handle, 0);
        e.ZOLFreeHandle(configuration, 0);
    }

    /// Checks a page of one anchor per link, named as site/dir/<name>; the result handle.
    std::int32_t checkLinks(const std::vector<std::u16string>& links, const char* name = "page.htm") {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        handles.push_back(job);
        EXPECT_EQ(e.ZOLSetInteger(job, 5001, 6), 0);
        EXPECT_EQ(e.ZOLSetFlag(job, 2000, 0x4000, 1), 0);
        std::vector<std::u16string> lines = {u"<!DOCTYPE html>", u"<html><head><title>T</title></head><body>"};
        for (const std::u16string& link : links) lines.push_back(u"<a href=\"" + link + u"\">x</a>");
        lines.push_back(u"</body></html>");
        for (const std::u16string& line : lines) EXPECT_EQ(e.ZOLSetStringW(job, 8002, line.c_str()), 0);
        EXPECT_EQ(e.ZOLSetFlag(job, 2000, 0x2000, 1), 0);
        const std::u16string document = utf8ToUtf16(folder.file((std::string("site/dir/") + name).c_str()).string());
        EXPECT_EQ(e.ZOLSetStringW(job, 8000, document.c_str()), 0);
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        EXPECT_GT(result, 0);
        handles.push_back(result);
        return result;
    }

    const EngineExports& e = boundEngine();
    TempFolder folder{"zollinks"};
    std::int32_t configuration = -1;
    std::vector<std::int32_t> handles;
};

TEST_F(LocalLinksTest, EachLinkFormGetsTheParsersAddressAndItsFilesStatus) {
    // As many "../" as lead from the page's folder past the root, then the way back down to site/.
    std::u16string pastRoot;
    for (const auto& part : folder.file("site/dir")) {
        if (part != "/") pastRoot += u"../";
    }
    pastRoot += u"../../" + utf8ToUtf16(folder.file("site").relative_path().string()) + u"/top.htm";
    std::u16string pageUrl;
    ASSERT_EQ(fileUrlFromPath(pageUrl, utf8ToUtf16(folder.file("site/dir/page.htm").string())),
              FileUrlStatus::kConverted);
    struct Case {
        std::u16string link;
        bool found;
        std::u16string written = {};  // the link as the result gives it, when not as in the page
    };
    const std::vector<Case> cases = {
        {u"#part", true},            // the page itself
        {u"?q=1", true},
        {u"#", true},
        {u"./a%20b.htm", true},      // escapes decoded for the file's name
        {u"a b.htm", true, u"a%20b.htm"},  // a space is escaped in the link as read
        {u"../top.htm#x", true},
        {u"../missing.htm", false},
        {u"missing.htm?v=2", false},
        {u"sub", true},              // a folder is there
        {u"sub/", true},
        {u"sub/./in.htm", true},
        {u"../dir/sub/../page.htm?x#y", true},
        {u"page.htm/x", false},      // a file is no folder
        {pastRoot, true},            // leaves the root, which keeps it there
        {pageUrl, true},
        {pageUrl + u"x", false},
    };
    std::vector<std::u16string> links;
    for (const Case& c : cases) links.push_back(c.link);
    const std::int32_t result = checkLinks(links);
    const auto array = [&](const char16_t* name) { return e.ZOLGetInteger4EZW(result, 23000, name); };
    ASSERT_EQ(e.ZOLGetInteger2EZ(result, 15008, array(u"links")), static_cast<std::int32_t>(cases.size()));
    KXURL base;
    ASSERT_TRUE(base.parse(pageUrl.c_str(), nullptr));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto index = static_cast<std::int32_t>(i);
        SCOPED_TRACE(utf16ToUtf8(c.link));
        const std::u16string link = c.written.empty() ? c.link : c.written;
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"links"), index)), link);
        EXPECT_EQ(e.ZOLGetInteger7EZ(result, 45000, array(u"links_islocal"), index), 1);
        EXPECT_EQ(e.ZOLGetInteger7EZ(result, 45000, array(u"links_statusint_loc"), index), c.found ? 2 : 3);
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"links_statusstring_loc"), index)),
                  c.found ? u"OK" : u"File not found");
        EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, link.c_str())), parsed(base, link));
    }
    // Written out for two forms the resolver takes.
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"#part")), pageUrl + u"#part");
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"../top.htm#x")),
              pageUrl.substr(0, pageUrl.size() - 12) + u"top.htm#x");

    // A base the editor sets afterwards is used from then on, and a link resolves against each in turn.
    ASSERT_EQ(e.ZOLSetStringW(result, 9004, u"http://example.org/dir/page.htm"), 0);
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"../x.htm?q")), u"http://example.org/x.htm?q");
    ASSERT_EQ(e.ZOLSetStringW(result, 9004, u"http://example.org/other/"), 0);
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"#f")), u"http://example.org/other/#f");
    ASSERT_EQ(e.ZOLSetStringW(result, 9004, u"not a base"), 0);
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"#f")), u"");
    EXPECT_EQ(textOf(e.ZOLGetStringW(result, 9006)), u"The base address \"not a base\" is not a valid address.");
}

TEST_F(LocalLinksTest, LinksToAPageNotOnDiskAreNotFoundAndOtherFilesStillAre) {
    // The page's own links ("#part", "?q") share one status; a file beside it has its own.
    const auto statuses = [&](std::int32_t result) {
        const std::int32_t array = e.ZOLGetInteger4EZW(result, 23000, u"links_statusint_loc");
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < e.ZOLGetInteger2EZ(result, 15008, array); ++i)
            out.push_back(e.ZOLGetInteger7EZ(result, 45000, array, i));
        return out;
    };
    EXPECT_EQ(statuses(checkLinks({u"#a", u"page.htm", u"?q", u"#b", u"unsaved.htm#c"}, "unsaved.htm")),
              (std::vector<std::int32_t>{3, 2, 3, 3, 3}));
    EXPECT_EQ(statuses(checkLinks({u"missing.htm", u"#a", u"?q"})), (std::vector<std::int32_t>{3, 2, 2}));
}

}  // namespace
