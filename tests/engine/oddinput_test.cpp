// oddinput_test.cpp - the check on input that is not plain text: declared encodings the bytes cannot be, bytes
// that are not UTF-8, zero characters inside lines, and deep nesting of every kind within a time bound.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/declareddoctype.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

class OddInputTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::int32_t handle : handles_) e.ZOLFreeHandle(handle, 0);
    }

    /// Writes bytes to a file and checks it in file mode (as the batch does): answers the job; its result is in
    /// result.
    std::int32_t checkFile(const char* name, std::string_view bytes,
                           std::int32_t kind = ZOLENGINE_JOBKIND_CHECK_HTML) {
        const std::filesystem::path path = folder_.file(name);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const std::int32_t job = newHandle(ZOLENGINE_KIND_JOB);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, kind), 0);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_INPUT_MODE, ZOLENGINE_INPUT_FILE), 0);
        EXPECT_EQ(e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, utf8ToUtf16(path.string()).c_str()), 0);
        result = e.ZOLRunJob(0, -1, job, 0);
        EXPECT_GT(result, 0);
        handles_.push_back(result);
        return job;
    }

    /// Checks lines handed over one by one; answers the result.
    std::int32_t checkLines(const std::vector<std::u16string>& lines) {
        const std::int32_t job = newHandle(ZOLENGINE_KIND_JOB);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML), 0);
        for (const std::u16string& line : lines) EXPECT_EQ(e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str()), 0);
        const std::int32_t out = e.ZOLRunJob(0, -1, job, 0);
        EXPECT_GT(out, 0);
        handles_.push_back(out);
        return out;
    }

    /// The job's lines after its run.
    std::vector<std::u16string> linesOf(std::int32_t job) {
        std::vector<std::u16string> lines;
        for (std::int32_t i = 0;; ++i) {
            const char16_t* line = e.ZOLGetString2W(job, ZOLENGINE_JOB_SOURCE_LINES, i);
            if (!line) return lines;
            lines.emplace_back(line);
        }
    }

    /// "line:character text" of every message of a result.
    std::vector<std::u16string> messagesOf(std::int32_t of) {
        std::vector<std::u16string> out;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(of, ZOLENGINE_RESULT_MESSAGES); ++i) {
            const char16_t* text = e.ZOLGetString2W(of, ZOLENGINE_RESULT_MESSAGE_TEXT, i);
            out.push_back(utf8ToUtf16(std::to_string(e.ZOLGetInteger2EZ(of, ZOLENGINE_RESULT_MESSAGE_LINE, i)) + ":" +
                                      std::to_string(e.ZOLGetInteger2EZ(of, ZOLENGINE_RESULT_MESSAGE_CHARACTER, i)) +
                                      " ") +
                          (text ? text : u"(null)"));
        }
        return out;
    }

    std::int32_t newHandle(std::int32_t kind) {
        const std::int32_t handle = e.ZOLGetNewHandle(kind);
        handles_.push_back(handle);
        return handle;
    }

    const EngineExports& e = boundEngine();
    std::int32_t result = -1;

private:
    TempFolder folder_;
    std::vector<std::int32_t> handles_;
};

// A page with known warnings on lines 3 and 4 (a missing alt and an unknown element) and one accented letter.
const std::string kPageHead = "<!DOCTYPE html>\n<html><head><title>t</title>";
const std::string kPageBody = "</head><body>\n<p>caf\xC3\xA9 <img src=\"a.png\">\n<foo>x</foo></p></body></html>\n";

TEST_F(OddInputTest, DeclaredEncodingsTheBytesCannotBeAreIgnored) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string thirdLine;  // as the job holds it after the run
    };
    const std::u16string utf8Line = u"<p>caf\u00E9 <img src=\"a.png\">";
    const Case cases[] = {
        {"utf16declared.htm", kPageHead + "<meta charset=\"utf-16\">" + kPageBody, utf8Line},
        {"utf16httpequiv.htm",
         kPageHead + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-16LE\">" + kPageBody, utf8Line},
        {"undeclared.htm", kPageHead + kPageBody, utf8Line},
        {"bomwins.htm", "\xEF\xBB\xBF" + kPageHead + "<meta charset=\"iso-8859-1\">" + kPageBody, utf8Line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t job = checkFile(c.name, c.bytes);
        const std::vector<std::u16string> lines = linesOf(job);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2], c.thirdLine);
        // The messages are those of the same lines handed over one by one: the real ones, none at 1:1.
        const std::vector<std::u16string> messages = messagesOf(result);
        EXPECT_EQ(messages, messagesOf(checkLines(lines)));
        EXPECT_NE(std::find(messages.begin(), messages.end(), u"4:1 <foo> is not recognized!"), messages.end());
    }
}

TEST_F(OddInputTest, BytesReadAsUtf8ThatAreNotAreReportedAtTheirLineAndCharacter) {
    // Windows-1252 bytes declared as UTF-8; line 4 has a character outside the BMP before its bad bytes, and the
    // truncated sequence at the end of line 5 is one place. The undeclared legacy page has no such place: it is
    // read as Windows-1252.
    const std::string bytes = "\xE9<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>t</title>\r\n"
                              "</head><body><p>caf\xE9 au lait\n<p>\xF0\x9F\x98\x80 \xFF\xFE x\n<p>end \xE2\x82\n"
                              "</body></html>";
    checkFile("declaredutf8.htm", bytes);
    const std::u16string warning = u"replacing invalid UTF-8 bytes (char. code U+00";
    std::vector<std::u16string> found;
    for (const std::u16string& m : messagesOf(result)) {
        if (m.find(warning) != std::u16string::npos) found.push_back(m);
    }
    EXPECT_EQ(found, (std::vector<std::u16string>{u"1:1 " + warning + u"E9)",
                                                  u"3:20 " + warning + u"E9)", u"4:7 " + warning + u"FF)",
                                                  u"4:8 " + warning + u"FE)", u"5:8 " + warning + u"E2)"}));

    checkFile("legacy.htm", "<!DOCTYPE html>\n<title>t</title><p>caf\xE9");
    for (const std::u16string& m : messagesOf(result)) EXPECT_EQ(m.find(warning), std::u16string::npos) << utf16ToUtf8(m);
}

// A robots.txt is UTF-8 by definition: other bytes are reported at their places, never read as a legacy page;
// its line check counts as the result's errors and warnings.
TEST_F(OddInputTest, ARobotsTxtIsCheckedLineByLineAsUtf8) {
    checkFile("robots.txt",
              "Disallow: /early\nUser-agent: *\nDisallow: /caf\xE9\nCrawl-delay: soon\nSitemap: /map.xml\n"
              "Noindex: /x\nAllow: /\n",
              ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT);
    const std::vector<std::u16string> expected = {
        u"1:1 \"Disallow\" before any \"User-agent\" line applies to no crawler",
        u"3:15 replacing invalid UTF-8 bytes (char. code U+00E9)",
        u"4:14 The crawl delay is not a number of seconds: \"soon\"",
        u"5:10 The sitemap address is not an absolute URL: \"/map.xml\"",
        u"6:1 Unknown field \"Noindex\": crawlers skip this line",
    };
    EXPECT_EQ(messagesOf(result), expected);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS), 3);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_WARNINGS), 2);

    checkFile("clean.txt", "# comment\nUser-agent: *\nDisallow:\nSitemap: https://example.com/s.xml\n",
              ZOLENGINE_JOBKIND_CHECK_ROBOTS_TXT);
    EXPECT_TRUE(messagesOf(result).empty());
}

TEST_F(OddInputTest, AZeroCharacterInsideALineIsCheckedAsACharacter) {
    // Lines whose length is given (ZOLSetString2W) keep what follows a zero character; the element after it is
    // checked at its place.
    using namespace std::string_view_literals;
    struct Case {
        std::u16string_view line;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"\0<foo>x</foo>"sv, u"3:2 <foo> is not recognized!"},
        {u"<p>a\0b <foo>x</foo>"sv, u"3:8 <foo> is not recognized!"},
        {u"<foo>x</foo>\0"sv, u"3:1 <foo> is not recognized!"},
        // Long ASCII stretches, a zero character right after sixteen of them, and characters of two, three and
        // four UTF-8 bytes between them.
        {u"<p>abcdefghijklm\0nopqrstu <foo>x</foo>"sv, u"3:27 <foo> is not recognized!"},
        {u"<p>\u00e9\u00e9abcdefghijkl\U0001F600mnopqrstu <foo>x</foo>"sv, u"3:30 <foo> is not recognized!"},
        {u"<p>abcdefgh\u20ACijklmnopqrstuvwx\0\0yz <foo>x</foo>"sv, u"3:34 <foo> is not recognized!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(std::u16string(c.expected)));
        const std::int32_t job = newHandle(ZOLENGINE_KIND_JOB);
        ASSERT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML), 0);
        for (const std::u16string_view line : {u"<!DOCTYPE html>"sv, u"<title>t</title>"sv, c.line, u"<bar>y</bar>"sv}) {
            ASSERT_EQ(e.ZOLSetString2W(job, ZOLENGINE_JOB_APPEND_LINE, static_cast<std::int32_t>(line.size()),
                                       line.data()), 0);
        }
        result = e.ZOLRunJob(0, -1, job, 0);
        ASSERT_GT(result, 0);
        std::vector<std::u16string> unknown;
        for (const std::u16string& m : messagesOf(result)) {
            if (m.find(u"is not recognized") != std::u16string::npos) unknown.push_back(m);
        }
        EXPECT_EQ(unknown, (std::vector<std::u16string>{c.expected, u"4:1 <bar> is not recognized!"}));
        e.ZOLFreeHandle(result, 0);
    }
    // Anything but a job's line is refused.
    const std::int32_t job = newHandle(ZOLENGINE_KIND_JOB);
    EXPECT_EQ(e.ZOLSetString2W(job, ZOLENGINE_JOB_DOCUMENT_NAME, 1, u"x"), -1);
    EXPECT_EQ(e.ZOLSetString2W(job, ZOLENGINE_JOB_APPEND_LINE, -1, u"x"), -1);
    EXPECT_EQ(e.ZOLSetString2W(job, ZOLENGINE_JOB_APPEND_LINE, 1, nullptr), -1);
    EXPECT_EQ(e.ZOLSetString2W(job, ZOLENGINE_JOB_APPEND_LINE, 0, nullptr), 0);
    const std::int32_t configuration = newHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    EXPECT_EQ(e.ZOLSetString2W(configuration, ZOLENGINE_JOB_APPEND_LINE, 1, u"x"), -1);
}

/// libtidy's own count of the messages the check keeps, for text checked alone with the check's options.
int libtidyMessages(const std::string& text) {
    struct Counter {
        static Bool TIDY_CALL count(TidyMessage message) {
            switch (tidyGetMessageLevel(message)) {
            case TidyInfo:
            case TidyWarning:
            case TidyAccess:
            case TidyError:
            case TidyBadDocument:
            case TidyFatal:
                ++*static_cast<int*>(tidyGetAppData(tidyGetMessageDoc(message)));
                break;
            default:
                break;
            }
            return no;
        }
    };
    int messages = 0;
    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, &messages);
    tidySetMessageCallback(doc, Counter::count);
    tidyOptSetInt(doc, TidyTabSize, 1);
    tidyOptSetInt(doc, TidyShowErrors, 1000000000);
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetBool(doc, TidyShowInfo, yes);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidySetInCharEncoding(doc, "utf8");
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(text.data())), static_cast<uint>(text.size()));
    if (tidyParseBuffer(doc, &input) >= 0) {
        if (const char* mode = engine::declaredDoctypeMode(doc)) engine::holdToDoctype(doc, mode);
        tidyRunDiagnostics(doc);
    }
    tidyBufDetach(&input);
    tidyRelease(doc);
    return messages;
}

TEST_F(OddInputTest, DeepNestingOfEveryKindGivesLibtidysMessages) {
    // Each level on a line of its own, as deep as the default limit allows in a few seconds under the sanitizers;
    // the benchmark compares the time with libtidy alone.
    struct Case {
        const char* structure;
        std::u16string level;
    };
    const Case cases[] = {
        {"inline", u"<b>x"},
        {"block", u"<div>x"},
        {"tables", u"<table><tr><td>x"},
        {"lists", u"<ul><li>x"},
    };
    constexpr int kDepth = 1000;
    // A page declaring a strict doctype also goes through libtidy's repairs, which walk the tree by recursion too.
    const char16_t* const doctypes[] = {u"<!DOCTYPE html>", u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"};
    for (const char16_t* doctype : doctypes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.structure);
            SCOPED_TRACE(utf16ToUtf8(doctype));
            std::vector<std::u16string> lines = {doctype, u"<title>t</title>"};
            std::string text = utf16ToUtf8(doctype) + "\n<title>t</title>\n";
            for (int i = 0; i < kDepth; ++i) {
                lines.push_back(c.level);
                text += utf16ToUtf8(c.level) + "\n";
            }
            const std::int32_t checked = checkLines(lines);
            EXPECT_EQ(e.ZOLGetIntegerEZ(checked, ZOLENGINE_RESULT_MESSAGES), libtidyMessages(text));
            EXPECT_GE(e.ZOLGetIntegerEZ(checked, ZOLENGINE_RESULT_MESSAGES), kDepth / 2);
        }
    }
}

}  // namespace
