// htmlcheck_test.cpp - the HTML check through the exports: messages with their places, filters, counts, links,
// outline, tag counts and the exports of the message list.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/include/zolengine_ids.h"

#include "tests/engine/threadwithstack.h"
#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

// Known faults; line 7 has a character outside the BMP before the unknown element, line 9 starts with a tab.
const std::vector<std::u16string> kFaultyPage = {
    u"<!DOCTYPE html>",
    u"<html>",
    u"<head>",
    u"<title>Faults</title>",
    u"</head>",
    u"<body>",
    u"<p>\U0001F600 <foo>x</foo>",
    u"<img src=\"a.png\">",
    u"\t<b><i>y</b></i>",
    u"</body>",
    u"</html>",
};

/// The tests' build of the engine, with the exports that reach inside a run, loaded once.
const EngineLibrary& scriptedEngine() {
    static const EngineLibrary scripted(ZOL_TEST_ENGINE_SCRIPTED);
    return scripted;
}

/// One of the test exports of scriptedEngine(), by name; null when it has none of that name.
template <class Function>
Function scriptedTestExport(const char* name) {
    if (scriptedEngine().status() != EngineLibrary::kLoaded) return nullptr;
    void* library = dlopen(ZOL_TEST_ENGINE_SCRIPTED, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library) return nullptr;
    const auto function = reinterpret_cast<Function>(dlsym(library, name));
    dlclose(library);
    return function;
}

class HtmlCheckTest : public ::testing::Test {
protected:
    explicit HtmlCheckTest(const EngineExports& exports = boundEngine()) : e(exports) {}

    void SetUp() override {
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GT(configuration, 0);
    }
    void TearDown() override {
        for (const std::int32_t handle : handles) e.ZOLFreeHandle(handle, 0);
        e.ZOLFreeHandle(configuration, 0);
    }

    /// Runs a check of lines (job kind 6, links wanted, validation type) and answers the result handle.
    std::int32_t check(const std::vector<std::u16string>& lines, std::int32_t validationType = 0,
                       const char16_t* name = u"[Untitled]", std::int32_t kind = 6) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        handles.push_back(job);
        EXPECT_EQ(e.ZOLSetInteger(job, 5001, kind), 0);
        EXPECT_EQ(e.ZOLSetInteger(job, 5004, validationType), 0);
        EXPECT_EQ(e.ZOLSetFlag(job, 2000, 0x4000, 1), 0);
        for (const std::u16string& line : lines) EXPECT_EQ(e.ZOLSetStringW(job, 8002, line.c_str()), 0);
        EXPECT_EQ(e.ZOLSetFlag(job, 2000, 0x2000, 1), 0);
        EXPECT_EQ(e.ZOLSetStringW(job, 8000, name), 0);
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        EXPECT_GT(result, 0);
        handles.push_back(result);
        return result;
    }

    struct Message {
        std::u16string type;
        std::u16string text;
        std::int32_t line;
        std::int32_t character;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messagesOf(std::int32_t result) {
        std::vector<Message> out;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, 6003); ++i) {
            out.push_back({textOf(e.ZOLGetString6W(27000, e.ZOLGetInteger2EZ(result, 15000, i))),
                           textOf(e.ZOLGetString2W(result, 12001, i)), e.ZOLGetInteger2EZ(result, 15001, i),
                           e.ZOLGetInteger2EZ(result, 15002, i)});
        }
        return out;
    }

    const EngineExports& e;
    std::int32_t configuration = -1;
    std::vector<std::int32_t> handles;
};

TEST_F(HtmlCheckTest, EveryMessageHasItsTypeTextAndUtf16Place) {
    const std::int32_t result = check(kFaultyPage);
    const std::vector<Message> expected = {
        {u"Error", u"<foo> is not recognized!", 7, 7},  // the emoji before it counts two units
        {u"Warning", u"discarding unexpected <foo>", 7, 7},
        {u"Warning", u"discarding unexpected </foo>", 7, 13},
        {u"Warning", u"replacing unexpected b with </b>", 9, 5},  // the tab counts one
        {u"Warning", u"inserting implicit <i>", 9, 13},
        {u"Warning", u"<img> lacks \"alt\" attribute", 8, 1},
        {u"Warning", u"trimming empty <i>", 9, 13},
        {u"Comment", u"Document content looks like HTML5", 0, 0},
    };
    const std::vector<Message> actual = messagesOf(result);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(utf16ToUtf8(actual[i].text), utf16ToUtf8(expected[i].text));
        EXPECT_EQ(actual[i].line, expected[i].line);
        EXPECT_EQ(actual[i].character, expected[i].character);
    }
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6000), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6001), 6);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6007), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6008), 1);

    // Ordinary errors and warnings have no category or group; the note on the document does.
    EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12004, 1)), u"");
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15013, 1), 0);
    EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12004, 8)), u"Document information");
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15000, 8), 3);
    // Stable IDs from the engine's table; every message may be disabled; spans run from "<" to ">".
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15015, 1), 1106);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15015, 6), 1053);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15017, 1), 1);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15003, 1), 5);   // "<foo>"
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15003, 6), 17);  // "<img src="a.png">"
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15003, 8), 0);
    EXPECT_EQ(e.ZOLGetString2W(result, 12006, 1), nullptr);
    EXPECT_EQ(e.ZOLGetString2W(result, 12001, 9), nullptr);
    EXPECT_EQ(e.ZOLGetString2W(result, 12001, 0), nullptr);

    // The editor writes a corrected line back.
    EXPECT_EQ(e.ZOLSetInteger2(result, 15001, 2, 12), 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15001, 2), 12);
    EXPECT_EQ(e.ZOLSetInteger2(result, 15001, 9, 1), -1);
}

TEST_F(HtmlCheckTest, TypeNamesAreExact) {
    const char16_t* names[] = {u"Error", u"Warning", u"Comment", u"Message"};
    for (std::int32_t type = 1; type <= 4; ++type) EXPECT_EQ(textOf(e.ZOLGetString6W(27000, type)), names[type - 1]);
    EXPECT_EQ(e.ZOLGetString6W(27000, 0), nullptr);
    EXPECT_EQ(e.ZOLGetString6W(27000, 5), nullptr);
}

TEST_F(HtmlCheckTest, ValidationTypesFilterAndCountsFollow) {
    struct Case {
        std::int32_t type;
        std::int32_t messages, errors, warnings, comments;
    };
    const Case cases[] = {{0, 8, 1, 6, 1}, {1, 7, 1, 6, 0}, {2, 1, 1, 0, 0}, {3, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::int32_t result = check(kFaultyPage, c.type);
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6003), c.messages);
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6000), c.errors);
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6001), c.warnings);
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6008), c.comments);
    }
    // Link extraction (kind 8) gives links and no messages.
    const std::int32_t links = check(kFaultyPage, 0, u"[Untitled]", 8);
    EXPECT_EQ(e.ZOLGetIntegerEZ(links, 6003), 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(links, 15008, e.ZOLGetInteger4EZW(links, 23000, u"links")), 1);
}

TEST_F(HtmlCheckTest, MessageIdsCanBeRetypedAndDisabled) {
    ASSERT_EQ(e.ZOLSetInteger2(configuration, 13000, 1106, 4), 0);  // the unknown element becomes a "message"
    ASSERT_EQ(e.ZOLSetInteger2(configuration, 13001, 1053, 0), 0);  // the missing alt is not reported
    const std::int32_t result = check(kFaultyPage);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6003), 7);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6000), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6007), 1);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15000, 1), 4);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6001), 5);
}

// A run keeps the settings it started with: a message disabled while the run goes on still shows in that run's
// result and is left out of the next one. The tests' build of the library calls a hook once the run holds them.
TEST(HtmlCheckRun, ASettingChangedDuringARunWaitsForTheNextJob) {
    ASSERT_EQ(scriptedEngine().status(), EngineLibrary::kLoaded);
    const EngineExports& e = scriptedEngine().exports();
    using RunHook = void (*)(void*);
    using SetRunHook = std::int32_t (*)(RunHook, void*);
    const auto setRunHook = scriptedTestExport<SetRunHook>("ZOLTestSetRunHook");
    ASSERT_NE(setRunHook, nullptr);

    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_GT(configuration, 0);
    struct Context {
        const EngineExports* e;
        std::int32_t configuration;
        int calls = 0;
    } context{&e, configuration};
    const RunHook hideMissingAlt = [](void* data) {
        auto* c = static_cast<Context*>(data);
        ++c->calls;
        c->e->ZOLSetInteger2(c->configuration, 13001, 1053, 0);  // the missing alt of kFaultyPage
    };
    // The result of a check of kFaultyPage: whether it reports the missing alt.
    const auto reportsMissingAlt = [&] {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        e.ZOLSetInteger(job, 5001, 6);
        for (const std::u16string& line : kFaultyPage) e.ZOLSetStringW(job, 8002, line.c_str());
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        e.ZOLFreeHandle(job, 0);
        bool found = false;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, 6003); ++i)
            found = found || e.ZOLGetInteger2EZ(result, 15015, i) == 1053;
        e.ZOLFreeHandle(result, 0);
        return found;
    };
    ASSERT_EQ(setRunHook(hideMissingAlt, &context), 0);
    EXPECT_TRUE(reportsMissingAlt());
    ASSERT_EQ(setRunHook(nullptr, nullptr), 0);
    EXPECT_EQ(context.calls, 1);
    EXPECT_FALSE(reportsMissingAlt());
    e.ZOLFreeHandle(configuration, 0);
}

TEST_F(HtmlCheckTest, AccessibilityChecksAreCategorisedWithTheirGroupBit) {
    ASSERT_EQ(e.ZOLSetFlag(configuration, 1021, 0x100000, 1), 0);
    const std::int32_t result = check(kFaultyPage, 3);
    ASSERT_GT(e.ZOLGetIntegerEZ(result, 6003), 0);
    bool sawMissingAlt = false;
    for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, 6003); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15013, i), 2);
        EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12004, i)).rfind(u"WCAG 1.0 checkpoint ", 0), 0u);
        if (e.ZOLGetInteger2EZ(result, 15015, i) == 2001) {
            sawMissingAlt = true;
            EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12004, i)), u"WCAG 1.0 checkpoint 1.1");
            EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12001, i)), u"[1.1.1.1]: <img> missing 'alt' text.");
        }
    }
    EXPECT_TRUE(sawMissingAlt);
}

TEST_F(HtmlCheckTest, LinksTitleDescriptionAndLocalStatusComeFromTheTree) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::ofstream(folder.file("page.htm")) << "<p>";
    std::filesystem::create_directory(folder.file("sub"));
    std::ofstream(folder.file("sub/in.htm")) << "<p>";
    const std::u16string document = utf8ToUtf16(folder.file("links.htm").string());
    const std::int32_t result = check(
        {u"<!DOCTYPE html>", u"<html><head><title>Links &amp; more</title>",
         u"<meta name=\"description\" content=\"A test page\">",
         u"<link rel=\"stylesheet\" href=\"style.css\" type=\"text/css\">",
         u"<script src=\"app.js\"></script></head>",
         u"<body><a href=\"page.htm\">p</a> <a href=\"mailto:x@example.com\">m</a> <a href=\"page.htm?q#part\">s</a>",
         u"<img src=\"pic.png\" alt=\"x\"><a href=\"https://example.com/a?b#c\">e</a>",
         u"<a href=\"sub/in.htm\">i</a> <a href=\"sub/out.htm\">o</a> <a href=\"page.htm/x\">x</a>", u"</body></html>"},
        0, document.c_str());
    const auto array = [&](const char16_t* name) { return e.ZOLGetInteger4EZW(result, 23000, name); };
    const std::int32_t links = array(u"links");
    ASSERT_GE(links, 0);
    EXPECT_EQ(array(u"nosucharray"), -1);
    struct Link {
        std::u16string link, type;
        std::int32_t line, flags, status;
        std::u16string statusText, mediaType;
    };
    const Link expected[] = {
        {u"style.css", u"link href", 4, 0x80 | 1, 3, u"File not found", u"text/css"},
        {u"app.js", u"script src", 5, 0x40 | 1, 3, u"File not found", u""},
        {u"page.htm", u"a href", 6, 1, 2, u"OK", u""},
        {u"mailto:x@example.com", u"a href", 6, 0x100, 0, u"", u""},
        {u"page.htm?q#part", u"a href", 6, 1, 2, u"OK", u""},  // the same file
        {u"pic.png", u"img src", 7, 0x200 | 1, 3, u"File not found", u""},
        {u"https://example.com/a?b#c", u"a href", 7, 0, 0, u"", u""},
        {u"sub/in.htm", u"a href", 8, 1, 2, u"OK", u""},  // looked up below the page's folder
        {u"sub/out.htm", u"a href", 8, 1, 3, u"File not found", u""},
        {u"page.htm/x", u"a href", 8, 1, 3, u"File not found", u""},  // a file is no folder
    };
    ASSERT_EQ(e.ZOLGetInteger2EZ(result, 15008, links), static_cast<std::int32_t>(std::size(expected)));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        const Link& x = expected[i];
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, links, i)), x.link);
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"linkstypes"), i)), x.type);
        EXPECT_EQ(e.ZOLGetInteger7EZ(result, 45000, array(u"links_line"), i), x.line);
        EXPECT_GT(e.ZOLGetInteger7EZ(result, 45000, array(u"links_char"), i), 0);
        EXPECT_EQ(e.ZOLGetInteger7EZ(result, 45000, array(u"links_flags"), i), x.flags);
        EXPECT_EQ(e.ZOLGetInteger7EZ(result, 45000, array(u"links_islocal"), i), x.flags & 1);
        EXPECT_EQ(e.ZOLGetInteger7EZ(result, 45000, array(u"links_statusint_loc"), i), x.status);
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"links_statusstring_loc"), i)), x.statusText);
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"links_expmediatype"), i)), x.mediaType);
        EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"linkscomments"), i)), u"");
    }
    EXPECT_EQ(e.ZOLGetString4W(result, 20000, links, 10), nullptr);
    EXPECT_EQ(e.ZOLGetString4W(result, 20000, array(u"links_flags"), 0), nullptr);  // an array of integers

    EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"documenttitletext"), 0)), u"Links & more");
    EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, array(u"metadesctext"), 0)), u"A test page");
    EXPECT_LT(array(u"basehref"), 0);  // the page has no base element

    // Absolute forms against the document's location, then against a base the editor sets.
    const std::u16string pageUrl = textOf(e.ZOLGetString8W(result, 42001, u"page.htm"));
    EXPECT_EQ(pageUrl.rfind(u"file:///", 0), 0u);
    EXPECT_EQ(pageUrl.substr(pageUrl.size() - 9), u"/page.htm");
    ASSERT_EQ(e.ZOLSetStringW(result, 9004, u"http://example.org/dir/"), 0);
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"../x.htm?q")), u"http://example.org/x.htm?q");
}

TEST_F(HtmlCheckTest, AnUntitledDocumentHasNoAbsoluteFormsButSaysWhy) {
    const std::int32_t result = check({u"<base href=\"sub/\"><a href=\"x.htm\">x</a>"});
    EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, e.ZOLGetInteger4EZW(result, 23000, u"basehref"), 0)), u"sub/");
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"x.htm")), u"");
    EXPECT_FALSE(textOf(e.ZOLGetStringW(result, 9006)).empty());
    EXPECT_EQ(textOf(e.ZOLGetString8W(result, 42001, u"https://example.com/")), u"https://example.com/");
}

TEST_F(HtmlCheckTest, TheSingleTextArraysExistOnlyForWhatThePageHas) {
    struct Case {
        std::vector<std::u16string> page;
        const char16_t* title;  // null: no title array
        const char16_t* description;
        const char16_t* base;
    };
    const Case cases[] = {
        {{u"<!DOCTYPE html>", u"<html lang=\"en\"><head></head><body><p>x</p></body></html>"}, nullptr, nullptr,
         nullptr},
        {{u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title></title></head><body><p>x</p></body></html>"}, u"",
         nullptr, nullptr},
        {{u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>T</title><base href=\"b/\">",
          u"<meta name=\"description\" content=\"D\"></head><body><p>x</p></body></html>"},
         u"T", u"D", u"b/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(utf16ToUtf8(c.page.back())));
        const std::int32_t result = check(c.page);
        const auto expectArray = [&](const char16_t* name, const char16_t* text) {
            const std::int32_t index = e.ZOLGetInteger4EZW(result, 23000, name);
            if (!text) {
                EXPECT_LT(index, 0) << utf16ToUtf8(name);
                return;
            }
            ASSERT_GE(index, 0) << utf16ToUtf8(name);
            EXPECT_EQ(textOf(e.ZOLGetString4W(result, 20000, index, 0)), text);
        };
        expectArray(u"documenttitletext", c.title);
        expectArray(u"metadesctext", c.description);
        expectArray(u"basehref", c.base);
    }
}

TEST_F(HtmlCheckTest, OutlineAndTagCounts) {
    const std::int32_t result = check({u"<!DOCTYPE html>", u"<html><head><title>t</title></head>",
                                       u"<body><ul><li>a<li>b</li></ul>", u"<!-- <p> --><script>if (a<b) {}</script>",
                                       u"</body></html>"});
    struct Outline {
        std::u16string text;
        std::int32_t line, character;
    };
    const Outline expected[] = {
        {u"<html>", 2, 1},       {u"  <head>", 2, 7},    {u"    <title>", 2, 13}, {u"  <body>", 3, 1},
        {u"    <ul>", 3, 7},     {u"      <li>", 3, 11}, {u"      <li>", 3, 16}, {u"    <script>", 4, 13},
    };
    ASSERT_EQ(e.ZOLGetIntegerEZ(result, 6004), static_cast<std::int32_t>(std::size(expected)));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12002, i)), expected[i].text);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15010, i), expected[i].line);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15011, i), expected[i].character);
    }
    EXPECT_EQ(e.ZOLGetString2W(result, 12002, static_cast<std::int32_t>(std::size(expected))), nullptr);

    ASSERT_EQ(e.ZOLSetInteger(result, 6005, 1), 0);
    struct Count {
        std::u16string name;
        std::int32_t starts, ends, uses;
    };
    // Written tags as written (the comment and the script's text are not markup); uses from the tree.
    const Count counts[] = {{u"body", 1, 1, 1}, {u"head", 1, 1, 1},   {u"html", 1, 1, 1}, {u"li", 2, 1, 2},
                            {u"script", 1, 1, 1}, {u"title", 1, 1, 1}, {u"ul", 1, 1, 1}};
    ASSERT_EQ(e.ZOLGetIntegerEZ(result, 6006), static_cast<std::int32_t>(std::size(counts)));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(counts)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12003, i)), counts[i].name);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15006, i), counts[i].starts);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15007, i), counts[i].ends);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15009, i), counts[i].uses);
    }
}

/// The body of a page that declares doctype: elements and attributes that HTML 4 and XHTML 1.0 Strict lack on lines
/// 5 and 6, one that only HTML5 has on line 7, and a <br> inside <p> that all of them allow.
std::vector<std::u16string> pageDeclaring(const std::u16string& doctype) {
    return {doctype,
            u"<html>",
            u"<head><title>Declared</title></head>",
            u"<body>",
            u"<center><p>Centred<br> text</p></center>",
            u"<p><font color=\"red\">red</font></p>",
            u"<section><p>new</p></section>",
            u"</body>",
            u"</html>"};
}

TEST_F(HtmlCheckTest, APageIsHeldToTheStrictOrTransitionalDoctypeItDeclares) {
    struct Mismatch {
        const char16_t* type;
        std::int32_t id;
        std::u16string text;
        std::int32_t line, character;
    };
    const auto strict = [](const std::u16string& version) {
        return std::vector<Mismatch>{
            {u"Error", 1023, u"<center> element not available in " + version, 5, 1},
            {u"Error", 1023, u"<font> element not available in " + version, 6, 4},
            {u"Error", 1050, u"<font> attribute \"color\" not allowed for " + version, 6, 4},
            {u"Error", 1023, u"<section> element not available in " + version, 7, 1},
        };
    };
    const struct {
        std::u16string doctype;
        std::vector<Mismatch> mismatches;
    } cases[] = {
        {u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         strict(u"XHTML 1.0 Strict")},
        {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
         strict(u"HTML 4.01 Strict")},
        {u"<!doctype html public \"-//w3c//dtd html 4.01//en\">", strict(u"HTML 4.01 Strict")},  // any case
        // Transitional has <center> and <font color>; what it lacks is a warning.
        {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
         {{u"Warning", 1024, u"<section> element not available in HTML 4.01 Transitional", 7, 1}}},
        {u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
         {{u"Warning", 1024, u"<section> element not available in XHTML 1.0 Transitional", 7, 1}}},
        // Pages that declare no strict or transitional doctype are checked as libtidy infers their version.
        {u"<!DOCTYPE html>", {}},
        {u"", {}},
        {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.doctype));
        const std::int32_t result = check(pageDeclaring(c.doctype));
        std::vector<Mismatch> reported;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, 6003); ++i) {
            const std::u16string text = textOf(e.ZOLGetString2W(result, 12001, i));
            if (text.find(u" not available in ") == std::u16string::npos &&
                text.find(u" not allowed for ") == std::u16string::npos) {
                continue;
            }
            reported.push_back({e.ZOLGetString6W(27000, e.ZOLGetInteger2EZ(result, 15000, i)),
                                e.ZOLGetInteger2EZ(result, 15015, i), text, e.ZOLGetInteger2EZ(result, 15001, i),
                                e.ZOLGetInteger2EZ(result, 15002, i)});
            // Each belongs to the family of markup the declared version does not allow, which can switch it off.
            EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15005, i), 6) << utf16ToUtf8(text);
        }
        ASSERT_EQ(reported.size(), c.mismatches.size());
        for (std::size_t i = 0; i < reported.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(textOf(reported[i].type), c.mismatches[i].type);
            EXPECT_EQ(reported[i].id, c.mismatches[i].id);
            EXPECT_EQ(utf16ToUtf8(reported[i].text), utf16ToUtf8(c.mismatches[i].text));
            EXPECT_EQ(reported[i].line, c.mismatches[i].line);
            EXPECT_EQ(reported[i].character, c.mismatches[i].character);
        }
    }
}

TEST_F(HtmlCheckTest, AnXhtmlPageIsCheckedForWhatXmlForbidsAndAnHtmlPageIsNot) {
    const std::u16string strict = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                                  u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
    const auto page = [](const std::u16string& doctype, const std::u16string& html, const std::u16string& body) {
        return std::vector<std::u16string>{u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                           doctype,
                                           html,
                                           u"<head><title>Page</title></head>",
                                           u"<body>",
                                           body,
                                           u"</body>",
                                           u"</html>"};
    };
    const std::u16string xhtmlRoot = u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">";
    const auto faults = [&](const std::vector<std::u16string>& lines) {
        std::vector<Message> found;
        for (const Message& m : messagesOf(check(lines)))
            if (m.type == u"Error" || m.type == u"Warning") found.push_back(m);
        return found;
    };

    // The unclosed <br> of an XHTML page: its paragraph's end tag comes while the <br> is still open. Only that
    // first fault is told, not the later end tags it leaves "unexpected".
    const std::vector<Message> unclosed = faults(page(strict, xhtmlRoot, u"<p>one<br>two</p>"));
    ASSERT_EQ(unclosed.size(), 1u);
    EXPECT_EQ(unclosed[0].type, u"Error");
    EXPECT_EQ(unclosed[0].text, u"unexpected </p> in <br>");
    EXPECT_EQ(unclosed[0].line, 6);
    EXPECT_EQ(unclosed[0].character, 14);
    // An unclosed paragraph, which HTML allows and XML does not: found where its parent ends.
    const std::vector<Message> paragraph = faults(page(strict, xhtmlRoot, u"<p>one<p>two</p>"));
    ASSERT_EQ(paragraph.size(), 1u);
    EXPECT_EQ(paragraph[0].text, u"unexpected </body> in <p>");
    EXPECT_EQ(paragraph[0].line, 7);

    // Well-formed XHTML with entities, a CDATA script and empty elements closed says nothing more.
    EXPECT_TRUE(faults(page(strict, xhtmlRoot,
                            u"<p>one<br />&nbsp;&copy;&#169; <img src=\"a.png\" alt=\"a\" /></p>"
                            u"<script type=\"text/javascript\">//<![CDATA[\nif (a < b && c > d) {}\n//]]></script>"))
                    .empty());
    // An HTML5 page written with the XHTML namespace is still HTML: its <br> is fine.
    EXPECT_TRUE(faults(page(u"<!DOCTYPE html>", xhtmlRoot, u"<p>one<br>two</p>")).empty());
    // The same markup in an HTML page (without the XML declaration, which HTML has not) is fine.
    std::vector<std::u16string> html = page(u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                                            u"\"http://www.w3.org/TR/html4/strict.dtd\">",
                                            u"<html lang=\"en\">", u"<p>one<br>two</p>");
    html.erase(html.begin());
    const std::vector<Message> htmlFaults = faults(html);
    EXPECT_TRUE(htmlFaults.empty()) << (htmlFaults.empty() ? std::string() : utf16ToUtf8(htmlFaults[0].text));
    // A misnesting both parsers see is told once, in the HTML parser's words.
    const std::vector<Message> misnested = faults(page(strict, xhtmlRoot, u"<p><b><i>y</b></i></p>"));
    ASSERT_FALSE(misnested.empty());
    for (const Message& m : misnested) EXPECT_EQ(m.text.find(u" in <"), std::u16string::npos);  // "... </b> in <i>"
}

TEST_F(HtmlCheckTest, APageHeldToItsDoctypeKeepsTheOutlineAsWritten) {
    // libtidy's repairs turn the outer list, whose only item it inferred, into a <div>: the outline and the tag
    // counts are the page's own.
    const std::int32_t result =
        check({u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
               u"<html><head><title>Lists</title></head>", u"<body><ul><ul><li>x</li></ul></ul></body></html>"});
    std::vector<std::u16string> outline;
    for (std::int32_t i = 0; i < e.ZOLGetIntegerEZ(result, 6004); ++i) {
        outline.push_back(textOf(e.ZOLGetString2W(result, 12002, i)));
    }
    const std::vector<std::u16string> expected = {u"<html>",   u"  <head>",     u"    <title>",     u"  <body>",
                                                  u"    <ul>", u"      <li>", u"        <ul>", u"          <li>"};
    EXPECT_EQ(outline, expected);
}

TEST_F(HtmlCheckTest, PagesNestedPastTheLimitGetOneErrorInsteadOfACheck) {
    // 200,000 levels overflow libtidy's stack; the check stops at the first start tag past 5,000 levels. The
    // character before the elements lies outside the BMP, so the place counts it as two units.
    const struct {
        int levels;
        bool refused;
    } cases[] = {{5000, false}, {5001, true}, {200000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        std::u16string deep = u"\U0001F600";
        for (int i = 0; i < c.levels; ++i) deep += u"<div>";
        const std::int32_t result = check({u"<!DOCTYPE html><title>deep</title>", deep + u"x"});
        const std::vector<Message> messages = messagesOf(result);
        const Message refusal{u"Error", u"<div> is nested more than 5000 levels deep; the document was not checked", 2,
                              25003};
        if (!c.refused) {
            EXPECT_EQ(std::count(messages.begin(), messages.end(), refusal), 0);
            EXPECT_GT(e.ZOLGetIntegerEZ(result, 6004), 5000);  // the outline of libtidy's tree
            EXPECT_EQ(e.ZOLGetFlag(result, ZOLENGINE_RESULT_DOCUMENT_FLAGS, ZOLENGINE_DOCUMENT_NOT_GATHERED), 0);
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], refusal);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15003, 1), 5);  // "<div>"
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15015, 1), 1113);
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6000), 1);
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6004), 0);
        // The empty outline and link list are said to be ungathered, not those of a clean page.
        EXPECT_NE(e.ZOLGetFlag(result, ZOLENGINE_RESULT_DOCUMENT_FLAGS, ZOLENGINE_DOCUMENT_NOT_GATHERED), 0);
    }
}

/// An XHTML 1.0 Transitional page (one line each for the XML declaration, the doctype, the root, the head and
/// "<body>") with the body's lines, then "</body>" and "</html>".
std::vector<std::u16string> xhtmlPage(const std::vector<std::u16string>& body) {
    std::vector<std::u16string> lines = {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                         u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                         u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
                                         u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">",
                                         u"<head><title>Page</title></head>",
                                         u"<body>"};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back(u"</body>");
    lines.push_back(u"</html>");
    return lines;
}

/// The lines before, times copies of line, then the lines after.
std::vector<std::u16string> withRepeated(std::vector<std::u16string> before, const std::u16string& line, int times,
                                         const std::vector<std::u16string>& after = {}) {
    before.insert(before.end(), static_cast<std::size_t>(times), line);
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// XHTML pages written in HTML's style leave <br>, <td> or <p> open, which XML nests: thousands of levels deep, where
// HTML nests a few. Each keeps its whole check: the HTML messages (here an <img> without "alt" on the first body
// line), its links and its outline, and the first fault of the XML parse, which runs on a stack of its own.
TEST_F(HtmlCheckTest, XhtmlPagesWrittenInHtmlsStyleKeepTheirWholeCheck) {
    const std::u16string image = u"<p><img src=\"a.png\" /></p>";
    const struct {
        const char* what;
        std::vector<std::u16string> body;
        std::int32_t links;
        std::u16string xmlFault;
        std::int32_t faultLine;
    } cases[] = {
        {"2,000 rows without </td>",
         withRepeated({image, u"<table>"}, u"<tr><td><a href=\"r.htm\">r</a><td>x</tr>", 2000, {u"</table>"}), 2001,
         u"unexpected </tr> in <td>", 8},
        {"6,000 <br> not written <br />",
         withRepeated({image, u"<p>"}, u"<a href=\"b.htm\">b</a><br>", 6000, {u"</p>"}), 6001,
         u"unexpected </p> in <br>", 6008},
        {"5,200 paragraphs without </p>", withRepeated({image}, u"<p><a href=\"p.htm\">p</a>", 5200), 5201,
         u"unexpected </body> in <p>", 5207},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int32_t result = check(xhtmlPage(c.body));
        const std::vector<Message> messages = messagesOf(result);
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [](const Message& m) { return m.text == u"<img> lacks \"alt\" attribute"; }),
                  1);
        std::vector<Message> xml;
        for (const Message& m : messages)
            if (m.text.starts_with(u"unexpected </") || m.text.find(u"not checked") != std::u16string::npos)
                xml.push_back(m);
        ASSERT_EQ(xml.size(), 1u);
        EXPECT_EQ(xml[0].text, c.xmlFault);
        EXPECT_EQ(xml[0].line, c.faultLine);
        EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15008, e.ZOLGetInteger4EZW(result, 23000, u"links")), c.links);
        EXPECT_GT(e.ZOLGetIntegerEZ(result, 6004), c.links);  // the outline
    }
}

// libtidy's XML parse recurses once per level: a page of unclosed <br> 60,000 levels deep would overflow a check
// thread's stack (of 1 MiB here) in that parse, ending the program. The parse runs on a stack of its own, sized
// for the depth, so the page is checked whole on any thread. Past 200,000 levels the parse is not run: the
// page gets one message naming the first element left open, and the rest of its check. The checks run in a child,
// so an overflow fails the test, not the run.
TEST_F(HtmlCheckTest, AnXhtmlPageDeepAsXmlIsCheckedOnAnyStackOrToldWhyNot) {
    // html and body, then seven levels a line: 60,000 levels.
    const std::vector<std::u16string> deep =
        xhtmlPage(withRepeated({}, u"<p>a<br>b<br>c<br>d<br>e<br>f <a href=\"a.htm\">a</a></p>", 8600));
    // html, body, p and img, then 100 levels a line: 200,104 levels. The <img> is the first element left open:
    // the </p> after it comes while it is open.
    const std::u16string image = u"<img src=\"a.png\" alt=\"a\">";
    std::u16string brs = u"<a href=\"a.htm\">a</a>";
    for (int i = 0; i < 100; ++i) brs += u"<br>";
    const std::vector<std::u16string> tooDeep = xhtmlPage(withRepeated({u"<p>" + image}, brs, 2001, {u"</p>"}));

    const ChildResult child = runInChild([&] {
        return onThreadWithStack(1024 * 1024, [&] {
            const std::int32_t result = check(deep);
            const std::vector<Message> messages = messagesOf(result);
            // The first fault of the XML parse, and no refusal.
            const auto fault = std::find_if(messages.begin(), messages.end(),
                                            [](const Message& m) { return m.text == u"unexpected </p> in <br>"; });
            if (fault == messages.end() || fault->line != 6) return 1;
            for (const Message& m : messages)
                if (m.text.find(u"not checked") != std::u16string::npos) return 2;
            if (e.ZOLGetInteger2EZ(result, 15008, e.ZOLGetInteger4EZW(result, 23000, u"links")) != 8600) return 3;

            const std::int32_t refused = check(tooDeep);
            const std::vector<Message> told = messagesOf(refused);
            std::vector<std::int32_t> notChecked;
            for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(refused, 6003); ++i)
                if (e.ZOLGetInteger2EZ(refused, 15015, i) == 1116) notChecked.push_back(i);
            if (notChecked.size() != 1) return 4;
            const Message expected{u"Error",
                                   u"Well-formedness was not checked: read as XML, the page nests more than 200000 "
                                   u"levels deep. The first element left open is <img> on line 6: end it with "
                                   u"</img>, or write it <img /> when it has no content.",
                                   6, 4};
            if (!(told[static_cast<std::size_t>(notChecked[0]) - 1] == expected)) return 5;
            if (e.ZOLGetInteger2EZ(refused, 15003, notChecked[0]) != static_cast<std::int32_t>(image.size())) return 6;
            for (const Message& m : told)
                if (m.text.starts_with(u"unexpected </")) return 7;
            if (e.ZOLGetInteger2EZ(refused, 15008, e.ZOLGetInteger4EZW(refused, 23000, u"links")) != 2002) return 8;
            return e.ZOLGetIntegerEZ(refused, 6004) > 2002 ? 0 : 9;
        });
    });
    EXPECT_EQ(child.exitCode, 0) << child;
}

// The XML parse needs a thread with a stack sized for the page's depth, which the system may not give (address space
// or threads running out; the tests' build of the engine refuses them on request). The page keeps the rest of its
// check, its HTML messages, links and outline, and one warning says that its well-formedness was not checked, and
// why; once threads are to be had again, the parse runs.
class HtmlCheckWithoutStackThreadsTest : public HtmlCheckTest {
protected:
    HtmlCheckWithoutStackThreadsTest() : HtmlCheckTest(scriptedEngine().exports()) {}
    void SetUp() override {
        ASSERT_EQ(scriptedEngine().status(), EngineLibrary::kLoaded);
        refuse = scriptedTestExport<RefuseStackThreads>("ZOLTestRefuseStackThreads");
        ASSERT_NE(refuse, nullptr);
        HtmlCheckTest::SetUp();
    }
    void TearDown() override {
        if (refuse) refuse(0);
        HtmlCheckTest::TearDown();
    }

    using RefuseStackThreads = std::int32_t (*)(std::int32_t);
    RefuseStackThreads refuse = nullptr;
};

TEST_F(HtmlCheckWithoutStackThreadsTest, AnXhtmlPageWhoseXmlParseGetsNoThreadKeepsItsCheckAndIsToldWhy) {
    // The <img> and the <br> are left open, as XML reads them: html, body, p, img and br nest five levels deep.
    // The XML fault comes on line 7, which the HTML messages leave alone.
    const std::vector<std::u16string> page =
        xhtmlPage({u"<p><img src=\"a.png\">", u"<a href=\"a.htm\">a</a><br>b</p>"});
    const auto has = [](const std::vector<Message>& messages, std::u16string_view start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const Message& m) { return m.text.starts_with(start); });
    };

    ASSERT_EQ(refuse(1), 0);
    const std::int32_t refused = check(page);
    const std::vector<Message> told = messagesOf(refused);
    const Message notChecked{u"Warning",
                             u"Well-formedness was not checked: read as XML, the page nests 5 levels deep, and no "
                             u"thread with a stack of 2098432 bytes could be started to parse it.",
                             1, 1};
    ASSERT_EQ(std::count(told.begin(), told.end(), notChecked), 1);
    for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(refused, 6003); ++i) {
        if (told[static_cast<std::size_t>(i) - 1] == notChecked) {
            EXPECT_EQ(e.ZOLGetInteger2EZ(refused, 15015, i), 1117);
        }
    }
    EXPECT_TRUE(has(told, u"<img> lacks \"alt\" attribute"));
    EXPECT_FALSE(has(told, u"unexpected </"));
    EXPECT_EQ(e.ZOLGetInteger2EZ(refused, 15008, e.ZOLGetInteger4EZW(refused, 23000, u"links")), 2);  // img, a
    EXPECT_GT(e.ZOLGetIntegerEZ(refused, 6004), 0);  // the outline
    EXPECT_EQ(e.ZOLGetFlag(refused, ZOLENGINE_RESULT_DOCUMENT_FLAGS, ZOLENGINE_DOCUMENT_NOT_GATHERED), 0);

    ASSERT_EQ(refuse(0), 0);
    const std::vector<Message> checked = messagesOf(check(page));
    EXPECT_TRUE(has(checked, u"unexpected </p> in <br>"));
    EXPECT_FALSE(has(checked, u"Well-formedness was not checked"));
    EXPECT_TRUE(has(checked, u"<img> lacks \"alt\" attribute"));
}

// A large page repeats a few message texts hundreds of thousands of times: each is stored once, and every message
// still reads its own text when the page has more distinct texts than the check keeps for sharing.
TEST_F(HtmlCheckTest, RepeatedMessageTextsAreStoredOnceAndDistinctOnesStayTheirOwn) {
    constexpr int kDistinct = 5000;
    std::vector<std::u16string> lines = {u"<!DOCTYPE html>", u"<title>texts</title>"};
    for (int i = 0; i < kDistinct; ++i) {
        lines.push_back(u"<img src=\"a.png\"><p>p</p></x" + utf8ToUtf16(std::to_string(i)) + u">");
    }
    const std::int32_t result = check(lines);
    const std::int32_t count = e.ZOLGetIntegerEZ(result, 6003);
    ASSERT_GE(count, 2 * kDistinct);
    const char16_t* missingAlt = nullptr;
    int missingAlts = 0;
    int endTags = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        const char16_t* text = e.ZOLGetString2W(result, 12001, i);
        ASSERT_NE(text, nullptr);
        const std::u16string line = utf8ToUtf16(std::to_string(e.ZOLGetInteger2EZ(result, 15001, i) - 3));
        if (std::u16string(text) == u"<img> lacks \"alt\" attribute") {
            if (!missingAlt) missingAlt = text;
            EXPECT_EQ(text, missingAlt) << "message " << i;  // the same stored text
            ++missingAlts;
        } else if (std::u16string(text).starts_with(u"discarding unexpected </x")) {
            EXPECT_EQ(std::u16string(text), u"discarding unexpected </x" + line + u">") << "message " << i;
            ++endTags;
        }
    }
    EXPECT_EQ(missingAlts, kDistinct);
    EXPECT_EQ(endTags, kDistinct);
}

// Blocks after many font elements left open would make libtidy's tree grow with the square of the page: one
// error instead of a check that takes minutes.
TEST_F(HtmlCheckTest, PagesReopeningTooManyFontsGetOneErrorInsteadOfACheck) {
    std::u16string blocks;
    for (int i = 0; i < 2000; ++i) blocks += u"<div>x<font>x</div>";
    const std::int32_t result = check({u"<!DOCTYPE html><title>fonts</title>", blocks});
    const std::vector<Message> messages = messagesOf(result);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, u"<div> and the blocks before it reopen too many <font> elements left open; the "
                                u"document was not checked");
    EXPECT_EQ(messages[0].type, u"Error");
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15015, 1), 1114);
}

// libtidy's time grows with the square of the attributes of one element: past 5,000 the element gets one error,
// and libtidy never sees the page.
TEST_F(HtmlCheckTest, AnElementWithTooManyAttributesGetsOneErrorInsteadOfACheck) {
    const auto attributes = [](int count) {
        std::u16string text;
        for (int i = 0; i < count; ++i) text += u" a" + utf8ToUtf16(std::to_string(i)) + u"=\"v\"";
        return text;
    };
    const std::int32_t allowed = check({u"<!DOCTYPE html><title>t</title>", u"<p" + attributes(5000) + u">x</p>"});
    for (const Message& m : messagesOf(allowed)) {
        EXPECT_EQ(m.text.find(u"attributes; the document"), std::u16string::npos) << utf16ToUtf8(m.text);
    }

    const std::int32_t result = check({u"<!DOCTYPE html><title>t</title>", u"<p>x</p>",
                                       u"  <img src=x" + attributes(100000) + u">"});
    const std::vector<Message> messages = messagesOf(result);
    ASSERT_EQ(messages.size(), 1u);
    const Message refusal{u"Error", u"<img> has more than 5000 attributes; the document was not checked", 3, 3};
    EXPECT_EQ(messages[0], refusal);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15015, 1), 1115);
}

TEST_F(HtmlCheckTest, MessageExportsInXmlAndCsv) {
    const std::int32_t result = check({u"<!DOCTYPE html><title>t</title>", u"<p a=\"1\">x & \"y\"</q>"});
    std::vector<std::u16string> xml, csv;
    for (std::int32_t i = 0; const char16_t* line = e.ZOLGetString2W(result, 12005, i); ++i) xml.push_back(line);
    for (std::int32_t i = 0; const char16_t* line = e.ZOLGetString2W(result, 12007, i); ++i) csv.push_back(line);
    const auto messages = static_cast<std::size_t>(e.ZOLGetIntegerEZ(result, 6003));
    ASSERT_GT(messages, 0u);
    ASSERT_EQ(xml.size(), messages + 3);
    ASSERT_EQ(csv.size(), messages + 1);
    EXPECT_EQ(xml.front(), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(xml[1], u"<messages>");
    EXPECT_EQ(xml.back(), u"</messages>");
    EXPECT_EQ(csv.front(), u"\"Type\",\"Line\",\"Character\",\"ID\",\"Category\",\"Message\"");
    const std::u16string first = textOf(e.ZOLGetString2W(result, 12001, 1));
    EXPECT_NE(xml[2].find(u"line=\"" + utf8ToUtf16(std::to_string(e.ZOLGetInteger2EZ(result, 15001, 1))) + u"\""),
              std::u16string::npos);
    EXPECT_EQ(csv[1].rfind(u"\"" + textOf(e.ZOLGetString6W(27000, e.ZOLGetInteger2EZ(result, 15000, 1))) + u"\",", 0),
              0u);
    for (const std::u16string& line : xml) EXPECT_EQ(line.find(u"& "), std::u16string::npos);  // escaped

    // A line written back shows in the exports read afterwards.
    ASSERT_EQ(e.ZOLSetInteger2(result, 15001, 1, 77), 0);
    EXPECT_NE(textOf(e.ZOLGetString2W(result, 12005, 2)).find(u"line=\"77\""), std::u16string::npos);
    EXPECT_EQ(textOf(e.ZOLGetString2W(result, 12007, 1)).find(u",77,") != std::u16string::npos, true);
}

TEST_F(HtmlCheckTest, ChecksOnSeveralThreadsAtOnceGiveTheSameResults) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 10;
    // What every run must give, from one run alone.
    const auto summary = [&](std::int32_t result) {
        std::u16string text;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, 6003); ++i) {
            text += textOf(e.ZOLGetString2W(result, 12001, i)) + u'@' +
                    utf8ToUtf16(std::to_string(e.ZOLGetInteger2EZ(result, 15002, i))) + u';';
        }
        for (std::int32_t i = 0; i < e.ZOLGetIntegerEZ(result, 6004); ++i) {
            text += textOf(e.ZOLGetString2W(result, 12002, i)) + u';';
        }
        return text + utf8ToUtf16(std::to_string(e.ZOLGetIntegerEZ(result, 6006)));
    };
    const std::u16string expected = summary(check(kFaultyPage));
    std::atomic<int> faults{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
                e.ZOLSetInteger(job, 5001, 6);
                e.ZOLSetFlag(job, 2000, 0x4000, 1);
                for (const std::u16string& line : kFaultyPage) e.ZOLSetStringW(job, 8002, line.c_str());
                const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
                if (result <= 0 || summary(result) != expected) {
                    ++faults;
                }
                e.ZOLFreeHandle(result, 0);
                e.ZOLFreeHandle(job, 0);
            }
        });
    }
    // Meanwhile the main thread changes options the checks read.
    std::thread options([&] {
        for (int i = 0; !done.load(); ++i) e.ZOLSetFlag(configuration, 1031, 1, i % 2);
    });
    for (std::thread& thread : threads) thread.join();
    done = true;
    options.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST(LinkCheckerAnswers, LinksGetIdsAndStayNotCheckedWhileNoThreadRuns) {
    const EngineExports& e = boundEngine();
    const std::int32_t first = e.ZOLSetString3W(17009, u"https://example.com/");
    const std::int32_t second = e.ZOLSetString3W(17009, u"https://example.com/other");
    EXPECT_GE(first, 0);
    EXPECT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(e.ZOLGetInteger5EZW(25003, u"https://example.com/"), 1);
    std::int32_t status = 0;
    EXPECT_EQ(e.ZOLGetInteger5W(25003, u"https://example.com/", &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16002), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16012), 0);
}

TEST(LinkCheckerAnswers, ManyStatusesInOneCallAreTheSingleAnswersAndBadArgumentsWriteNothing) {
    const EngineExports& e = boundEngine();
    const char16_t* addresses[] = {u"https://example.com/many", nullptr, u""};
    e.ZOLSetString3W(17009, addresses[0]);
    std::int32_t out[3] = {-7, -7, -7};
    EXPECT_EQ(e.ZOLGetLinkStatuses(nullptr, 3, out), -1);
    EXPECT_EQ(e.ZOLGetLinkStatuses(addresses, 3, nullptr), -1);
    EXPECT_EQ(e.ZOLGetLinkStatuses(addresses, -1, out), -1);
    EXPECT_EQ(e.ZOLGetLinkStatuses(addresses, 0, out), 0);
    for (std::int32_t value : out) EXPECT_EQ(value, -7);
    // A null address is the empty text, as for the one-at-a-time call.
    ASSERT_EQ(e.ZOLGetLinkStatuses(addresses, 3, out), 0);
    for (std::size_t i = 0; i < std::size(addresses); ++i)
        EXPECT_EQ(out[i], e.ZOLGetInteger5EZW(ZOLENGINE_LINK_STATUS, addresses[i])) << i;
}

TEST(LinkCheckerAnswers, MediaTypeClassesIgnoreParametersAndCase) {
    const EngineExports& e = boundEngine();
    struct Case {
        const char16_t* type;
        std::int32_t script, image, audio, video;
    };
    const Case cases[] = {
        {u"text/javascript", 1, 0, 0, 0},
        {u" Application/JavaScript ; charset=utf-8", 1, 0, 0, 0},
        {u"text/plain", 0, 0, 0, 0},
        {u"image/svg+xml", 0, 1, 0, 0},
        {u"image/", 0, 0, 0, 0},
        {u"audio/mpeg", 0, 0, 1, 0},
        {u"application/ogg", 0, 0, 1, 1},
        {u"VIDEO/mp4", 0, 0, 0, 1},
        {u"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.type));
        EXPECT_EQ(e.ZOLGetInteger5EZW(25009, c.type), c.script);
        EXPECT_EQ(e.ZOLGetInteger5EZW(25014, c.type), c.image);
        EXPECT_EQ(e.ZOLGetInteger5EZW(25015, c.type), c.audio);
        std::int32_t video = -1;
        EXPECT_EQ(e.ZOLGetInteger5W(25016, c.type, &video), 0);
        EXPECT_EQ(video, c.video);
    }
    EXPECT_EQ(e.ZOLGetInteger5EZW(25010, u"text/css"), -1);
    EXPECT_EQ(e.ZOLGetInteger5EZW(25014, nullptr), 0);
}

}  // namespace
