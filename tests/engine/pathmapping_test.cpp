// pathmapping_test.cpp - path mapping through the engine's exports: the rules of an editor configuration, the
// address of a path (24006), the root of a location (24010), and the mapping of a page's links (job kind 16).
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kRules =
    u"/home/ann/site=>http://localhost/\t/home/ann/site/docs => https://example.org/docs/\t"
    u"relative/folder=>http://bad/\t=>http://empty/\t/home/ann/noaddress=>\tno arrow at all\t/srv/www/=>http://www";

class PathMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_EQ(e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_PATH_MAPPING_RULES, kRules), 0);
    }
    void TearDown() override {
        // A fresh editor configuration without rules leaves the handle-less answers without rules again.
        e.ZOLFreeHandle(configuration, 0);
        e.ZOLFreeHandle(e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION), 0);
    }

    std::u16string text(std::int32_t id, const char16_t* argument) {
        const char16_t* answer = e.ZOLGetString5W(id, argument);
        return answer ? answer : u"<null>";
    }

    std::vector<std::u16string> mapLinks(std::int32_t config, const char16_t* page,
                                         std::initializer_list<const char16_t*> lines) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_MAP_PATHS);
        for (const char16_t* line : lines) e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line);
        e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, page);
        const std::int32_t result = e.ZOLRunJob(0, config, job, 0);
        std::vector<std::u16string> out;
        const std::int32_t n = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_TEXT_LINE_COUNT);
        for (std::int32_t i = 0; i < n; ++i) out.emplace_back(e.ZOLGetString2W(result, ZOLENGINE_RESULT_TEXT_LINES, i));
        EXPECT_EQ(e.ZOLGetString2W(result, ZOLENGINE_RESULT_TEXT_LINES, n), nullptr);
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(job, 0);
        return out;
    }

    const EngineExports& e = boundEngine();
    std::int32_t configuration = -1;
};

TEST_F(PathMappingTest, APathMapsToTheAddressOfTheFileItNames) {
    struct Case {
        const char16_t* path;
        const char16_t* address;
    };
    const Case cases[] = {
        {u"/home/ann/site/index.htm", u"http://localhost/index.htm"},
        {u"/home/ann/site", u"http://localhost/"},
        {u"/home/ann/site/docs/a b.htm", u"https://example.org/docs/a%20b.htm"},  // the longest folder wins
        {u"/home/ann/siteold/a.htm", u"/home/ann/siteold/a.htm"},                 // whole components only
        {u"/home/ann/Site/a.htm", u"/home/ann/Site/a.htm"},                       // case counts
        {u"/home/ann/site/docs/../img/./x.png", u"http://localhost/img/x.png"},
        {u"/home/ann/site/../../../etc/passwd", u"/home/ann/site/../../../etc/passwd"},  // never above the root
        {u"/home/ann/site/100%.htm", u"http://localhost/100%25.htm"},
        {u"/home/ann/site/caf\u00e9/\u65e5.htm", u"http://localhost/caf%C3%A9/%E6%97%A5.htm"},
        {u"/home/ann/site/dir/", u"http://localhost/dir/"},
        {u"file:///home/ann/site/a%20b.htm", u"http://localhost/a%20b.htm"},
        {u"/srv/www/x", u"http://www/x"},
        {u"relative/folder/x", u"relative/folder/x"},
        {u"/home/ann/noaddress/x", u"/home/ann/noaddress/x"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.path));
        EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, c.path), c.address);
    }
    std::u16string lone = u"/home/ann/site/x";
    lone += static_cast<char16_t>(0xDC00);
    EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, lone.c_str()), u"http://localhost/x%EF%BF%BD");
}

TEST_F(PathMappingTest, TheRootOfALocationEndsInASlash) {
    EXPECT_EQ(text(ZOLENGINE_MAPPING_ROOT, u"/home/ann/site/a/b.htm"), u"/home/ann/site/");
    EXPECT_EQ(text(ZOLENGINE_MAPPING_ROOT, u"/home/ann/site/docs/x.htm"), u"/home/ann/site/docs/");
    EXPECT_EQ(text(ZOLENGINE_MAPPING_ROOT, u"/home/ann/other.htm"), u"<null>");
    EXPECT_EQ(text(ZOLENGINE_MAPPING_ROOT, u"http://localhost/a.htm"), u"<null>");
    // Only an editor configuration's rules answer the handle-less questions.
    const std::int32_t batch = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    e.ZOLSetStringW(batch, ZOLENGINE_OPTION_PATH_MAPPING_RULES, u"/batch=>http://batch/");
    EXPECT_EQ(text(ZOLENGINE_MAPPING_ROOT, u"/batch/a.htm"), u"<null>");
    e.ZOLFreeHandle(batch, 0);
    // Changed rules answer at once.
    e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_PATH_MAPPING_RULES, u"");
    EXPECT_EQ(text(ZOLENGINE_MAPPING_ROOT, u"/home/ann/site/a/b.htm"), u"<null>");
    EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, u"/home/ann/site/a.htm"), u"/home/ann/site/a.htm");
}

TEST_F(PathMappingTest, TheLinksOfAPageMapAndEverythingElseStays) {
    const std::vector<std::u16string> lines = mapLinks(configuration, u"/home/ann/site/docs/page.htm", {
        u"<a href=\"x.htm#top\">x</a> <img src='../img/a b.png?v=2'>",
        u"<link rel=stylesheet href=/css/s.css><a HREF=\"http://other/\">o</a><a href=\"#here\">h</a>",
        u"<a href=\"/../../etc/passwd\">p</a><a href=\"../../../../etc/x\">q</a>",
        u"<script>var s = '<a href=\"x.htm\">';</script><!-- <a href=\"x.htm\"> --> href=\"x.htm\"",
        u"<a href=\"file:///home/ann/site/%C3%A9.htm\">e</a><a href=mailto:ann@example.org>m</a>",
    });
    const std::vector<std::u16string> expected = {
        u"<a href=\"https://example.org/docs/x.htm#top\">x</a> <img src='http://localhost/img/a%20b.png?v=2'>",
        u"<link rel=stylesheet href=https://example.org/docs/css/s.css><a HREF=\"http://other/\">o</a>"
        u"<a href=\"#here\">h</a>",
        u"<a href=\"https://example.org/docs/etc/passwd\">p</a><a href=\"../../../../etc/x\">q</a>",
        u"<script>var s = '<a href=\"x.htm\">';</script><!-- <a href=\"x.htm\"> --> href=\"x.htm\"",
        u"<a href=\"http://localhost/%C3%A9.htm\">e</a><a href=mailto:ann@example.org>m</a>",
    };
    EXPECT_EQ(lines, expected);
    // A page outside every folder keeps its root-relative links, and a configuration without rules maps nothing.
    EXPECT_EQ(mapLinks(configuration, u"/tmp/p.htm", {u"<a href=\"/a.htm\">"}),
              std::vector<std::u16string>{u"<a href=\"/a.htm\">"});
    EXPECT_EQ(mapLinks(-1, u"/home/ann/site/p.htm", {u"<a href=\"a.htm\">", u""}),
              (std::vector<std::u16string>{u"<a href=\"a.htm\">", u""}));
}

TEST_F(PathMappingTest, RulesKeptInTheRegistryOrAnOptionsFileAnswerOnceLoaded) {
    ASSERT_EQ(e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_CLIENT_NAME, u"PathMappingTest"), 0);
    ASSERT_EQ(e.ZOLWriteToRegistry(0, configuration, 0), 0);
    e.ZOLFreeHandle(configuration, 0);
    configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, u"/home/ann/site/a.htm"), u"/home/ann/site/a.htm");  // no rules yet
    ASSERT_EQ(e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_CLIENT_NAME, u"PathMappingTest"), 0);
    ASSERT_EQ(e.ZOLReadFromRegistry(configuration, 0), 0);
    EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, u"/home/ann/site/a.htm"), u"http://localhost/a.htm");

    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::filesystem::path file = folder.path() / "mapping.veo";
    std::ofstream(file) << "[Zolvane engine options]\nPathMappingRules=/w=>http://w/\t/x=>http://x/\n";
    ASSERT_EQ(e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_IMPORT_OPTIONS_FILE, utf8ToUtf16(file.string()).c_str()), 0);
    EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, u"/x/y"), u"http://x/y");
    EXPECT_EQ(text(ZOLENGINE_MAPPED_ADDRESS, u"/home/ann/site/a.htm"), u"/home/ann/site/a.htm");
}

}  // namespace
