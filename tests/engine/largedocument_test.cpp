// largedocument_test.cpp - very large and very deep pages check without a crash and with consistent results.
//
// Each takes tens of seconds under the sanitizers, so they run in CI (CI=true) and are skipped on a developer's
// machine; their speed and memory are measured by the benchmarks.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "tests/testsupport/cirun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class LargeDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!isCiRun()) GTEST_SKIP() << "slow under the sanitizers; runs in CI (CI=true)";
        job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_EQ(e.ZOLSetInteger(job, 5001, 6), 0);
        ASSERT_EQ(e.ZOLSetFlag(job, 2000, 0x4000, 1), 0);
    }
    void TearDown() override {
        if (result > 0) e.ZOLFreeHandle(result, 0);
        if (job > 0) e.ZOLFreeHandle(job, 0);
    }

    /// Every message's place lies in the document, and the counts add up.
    void expectConsistent(std::int32_t lines) {
        const std::int32_t messages = e.ZOLGetIntegerEZ(result, 6003);
        EXPECT_EQ(messages, e.ZOLGetIntegerEZ(result, 6000) + e.ZOLGetIntegerEZ(result, 6001) +
                                e.ZOLGetIntegerEZ(result, 6007) + e.ZOLGetIntegerEZ(result, 6008));
        for (std::int32_t i = 1; i <= messages; ++i) {
            const std::int32_t line = e.ZOLGetInteger2EZ(result, 15001, i);
            ASSERT_GE(line, 0) << i;
            ASSERT_LE(line, lines + 1) << i;
        }
    }

    const EngineExports& e = boundEngine();
    std::int32_t job = -1;
    std::int32_t result = -1;
};

TEST_F(LargeDocumentTest, ElementsNestedAsDeepAsTheLimitAllows) {
    // Deeper pages get one error instead of a check (see HtmlCheckTest).
    std::u16string line = u"<!DOCTYPE html><title>t</title>";
    for (int i = 0; i < 5000; ++i) line += u"<div>";
    line += u"\U0001F600";
    for (int i = 0; i < 5000; ++i) line += u"</div>";
    ASSERT_EQ(e.ZOLSetStringW(job, 8002, line.c_str()), 0);
    result = e.ZOLRunJob(0, -1, job, 0);
    ASSERT_GT(result, 0);
    expectConsistent(1);
    EXPECT_GT(e.ZOLGetIntegerEZ(result, 6004), 0);
    // The outline's indentation stops growing, so deep pages do not make it quadratic.
    for (std::int32_t i = 0; const char16_t* text = e.ZOLGetString2W(result, 12002, i); ++i) {
        ASSERT_LE(std::u16string(text).size(), 200u) << i;
    }
}

TEST_F(LargeDocumentTest, AThirtyMegabytePage) {
    std::int32_t lines = 0;
    std::size_t units = 0;
    ASSERT_EQ(e.ZOLSetStringW(job, 8002, u"<!DOCTYPE html><html><head><title>Big</title></head><body>"), 0);
    for (int i = 0; units < 30u * 1024 * 1024; ++i, ++lines) {
        const std::u16string n = utf8ToUtf16(std::to_string(i));
        const std::u16string text = u"<div class=\"c\"><h2>Section " + n + u"</h2><p>Text \u00E9 with <a href=\"p" + n +
                                    u".htm\">a link</a> and <b>bold <i>text</b></i> &amp; more.</p><img src=\"i" + n +
                                    u".png\"><table><tr><td>1<td>2</table></div>";
        units += text.size();
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, text.c_str()), 0);
    }
    ASSERT_EQ(e.ZOLSetStringW(job, 8002, u"</body></html>"), 0);
    result = e.ZOLRunJob(0, -1, job, 0);
    ASSERT_GT(result, 0);
    expectConsistent(lines + 2);
    EXPECT_GE(e.ZOLGetIntegerEZ(result, 6001), lines);
    const std::int32_t links = e.ZOLGetInteger4EZW(result, 23000, u"links");
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15008, links), 2 * lines);
}

TEST_F(LargeDocumentTest, TenMegabyteStyleSheetAndScriptOnOneLine) {
    // One line each, a mistake at its very end: found, placed at its UTF-16 character, and nothing else.
    struct Case {
        std::int32_t kind;
        std::u16string unit;
        std::u16string last;
    };
    const Case cases[] = {
        {ZOLENGINE_JOBKIND_CHECK_CSS, u".a\U0001F600 > b:hover { margin: 0 1px; color: #fff } ", u"p { colr: 1 }"},
        {ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT, u"f(`\U0001F600${a / 2}`, /x[/]/g, {b: 'c'}); ", u"g(1;)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::u16string line;
        while (line.size() < 10u * 1024 * 1024) line += c.unit;
        const std::size_t at = line.size() + (c.kind == ZOLENGINE_JOBKIND_CHECK_CSS ? 4 : 3);
        line += c.last;
        const std::int32_t one = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_EQ(e.ZOLSetInteger(one, 5001, c.kind), 0);
        ASSERT_EQ(e.ZOLSetFlag(one, 2000, 0x4000, 1), 0);
        ASSERT_EQ(e.ZOLSetStringW(one, 8002, line.c_str()), 0);
        const std::int32_t checked = e.ZOLRunJob(0, -1, one, 0);
        ASSERT_GT(checked, 0);
        EXPECT_EQ(e.ZOLGetIntegerEZ(checked, 6003), 1);
        EXPECT_EQ(e.ZOLGetInteger2EZ(checked, 15001, 1), 1);
        EXPECT_EQ(e.ZOLGetInteger2EZ(checked, 15002, 1), static_cast<std::int32_t>(at) + 1);
        e.ZOLFreeHandle(checked, 0);
        e.ZOLFreeHandle(one, 0);
    }
}

}  // namespace
