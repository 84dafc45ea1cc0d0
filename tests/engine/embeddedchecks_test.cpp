// embeddedchecks_test.cpp - the CSS and JavaScript inside pages, found and placed in the page; and the CSS and
// script jobs and the toggles through the engine's exports, with counts and filters as for page messages.
#include "engine/embeddedchecks.h"

#include "core/char16.h"
#include "engine/messageids.h"
#include "tests/engine/engineloader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace engine {
namespace {

// The numeric part of a message, enough to compare its identity, place and group.
struct Found {
    std::int32_t id;
    std::int32_t line;
    std::int32_t character;
    std::int32_t group;
};

// Checks a page without the engine's exports, so no configuration, filter or sorting by the job
// comes into play. The messages keep the order in which checkEmbeddedCode added them.
std::vector<Found> checkPage(std::u16string_view page, bool css = true, bool javaScript = true) {
    std::deque<CheckMessage> out;
    checkEmbeddedCode(page, {css, javaScript}, out);
    std::vector<Found> found;
    for (const CheckMessage& m : out) found.push_back({m.id, m.line, m.character, m.group});
    return found;
}

TEST(EmbeddedChecks, StyleSheetsAttributesAndScriptsAreCheckedWhereTheyStand) {
    const std::u16string page =
        u"<html><head>\n"
        u"<style>\n  p { colr: red }\n</style>\n"                      // line 3: unknown property
        u"<style type=\"text/less\">p { colr: red }</style>\n"          // not CSS: left alone
        u"<script>\n  f(1;)\n</script>\n"                                 // line 7: ";" inside "("
        u"<script type=\"text/template\">f(1;</script>\n"               // not a script: left alone
        u"<script type=\"module\">x = a + * b;</script>\n"              // line 10
        u"</head><body>\n"
        u"<!-- <style>p { colr: red }</style> -->\n"                     // a comment: nothing in it
        u"<p style=\"font-family: &quot;A&quot;; colr: 1\">x</p>\n"     // line 13: after the references
        u"<textarea><script>f(1;</script></textarea>\n"                  // text, not a script
        u"</body></html>";
    const std::vector<Found> found = checkPage(page);
    std::string listed;
    for (const Found& f : found) {
        listed += std::to_string(f.line) + ":" + std::to_string(f.character) + " " + std::to_string(f.id) + "\n";
    }
    // Fatal because the four elements are read by index below.
    ASSERT_EQ(found.size(), 4u) << listed;
    EXPECT_EQ(found[0].id, messageIdForKey("CSS_UNKNOWN_PROPERTY"));
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[0].character, 7);
    EXPECT_EQ(found[0].group, ZOLENGINE_GROUP_STYLE);
    EXPECT_EQ(found[1].id, messageIdForKey("JS_SEMICOLON_IN_BRACKETS"));
    EXPECT_EQ(found[1].line, 7);
    EXPECT_EQ(found[1].character, 6);
    EXPECT_EQ(found[1].group, 0);
    EXPECT_EQ(found[2].id, messageIdForKey("JS_UNEXPECTED_OPERATOR"));
    EXPECT_EQ(found[2].line, 10);
    EXPECT_EQ(found[2].character, 31);
    EXPECT_EQ(found[3].id, messageIdForKey("CSS_UNKNOWN_PROPERTY"));
    EXPECT_EQ(found[3].line, 13);
    // Each "&quot;" takes six characters in the page but is one in the decoded value. Counted in
    // decoded text the name would be at 29; the place has to be 39. The ";" that ends a reference
    // must not end the declaration either.
    EXPECT_EQ(found[3].character, 39);  // the "&quot;"s count as written

    // Each language only when asked for.
    EXPECT_EQ(checkPage(page, /*css=*/false, /*javaScript=*/true).size(), 2u);
    EXPECT_EQ(checkPage(page, /*css=*/true, /*javaScript=*/false).size(), 2u);
}

TEST(EmbeddedChecks, EndTagsInsideStringsEndTheElementAsInABrowser) {
    // The page's markup ends the script at "</script>", wherever it stands: what is left is an open string.
    const std::vector<Found> script = checkPage(u"<script>\nx = \"</script>\";\n</script>");
    ASSERT_EQ(script.size(), 1u);
    EXPECT_EQ(script[0].id, messageIdForKey("JS_UNCLOSED_STRING"));
    EXPECT_EQ(script[0].line, 2);
    EXPECT_EQ(script[0].character, 5);
    const std::vector<Found> style = checkPage(u"<style>a { content: \"</style>\" }</style>");
    // At least one, since the cut also leaves the rule's block open; only the first message is
    // fixed.
    ASSERT_GE(style.size(), 1u);
    EXPECT_EQ(style[0].id, messageIdForKey("CSS_UNCLOSED_STRING"));
    // Unclosed elements and CDATA sections.
    EXPECT_EQ(checkPage(u"<script>//<![CDATA[\nf(1);\n//]]></script><style><![CDATA[ p { } ]]></style>").size(), 0u);
    // An unclosed style element runs to the end of the page and is still checked; its one message
    // is for the open block. A start tag that never ends, as on the next line, has no content to
    // check.
    EXPECT_EQ(checkPage(u"<style>p { color: red").size(), 1u);
    EXPECT_EQ(checkPage(u"<script").size(), 0u);
}

// ---- through the exports ----

class SyntaxJobsTest : public ::testing::Test {
protected:
    // Each test gets its own configuration, so options changed in one test do not reach the next.
    // If this fails fatally, GoogleTest skips the test body.
    void SetUp() override {
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GT(configuration, 0);
    }
    // Runs after a fatal failure in the test body as well, which is why run() collects handles
    // here instead of leaving each test to free them. Jobs and results go before the configuration
    // they were run with.
    void TearDown() override {
        for (const std::int32_t handle : handles) e.ZOLFreeHandle(handle, 0);
        e.ZOLFreeHandle(configuration, 0);
    }

    std::int32_t run(std::int32_t kind, const std::vector<std::u16string>& lines, std::int32_t validationType = 0) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        handles.push_back(job);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, kind), 0);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_VALIDATION_TYPE, validationType), 0);
        for (const std::u16string& line : lines) {
            EXPECT_EQ(e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str()), 0);
        }
        EXPECT_EQ(e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1), 0);
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        // Not fatal, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_GT(result, 0);
        handles.push_back(result);
        return result;
    }

    std::int32_t count(std::int32_t result) const { return e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES); }
    // Messages are numbered from 1 in the exports, so the loop includes count itself. The ids come
    // back in the result's order, which lets callers compare order as well as content.
    std::vector<std::int32_t> ids(std::int32_t result) const {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 1; i <= count(result); ++i) {
            out.push_back(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_ID, i));
        }
        return out;
    }

    const EngineExports& e = boundEngine();
    std::int32_t configuration = -1;
    std::vector<std::int32_t> handles;
};

TEST_F(SyntaxJobsTest, CssAndScriptDocumentsGetPlacedCountedMessages) {
    // Three mistakes: the unknown "colr" is a warning, the empty value and the block left open are
    // errors.
    const std::int32_t css =
        run(ZOLENGINE_JOBKIND_CHECK_CSS, {u"/* \U0001F600 */ a {", u"  colr: red;", u"  color: ;"});
    ASSERT_EQ(count(css), 3);
    EXPECT_EQ(e.ZOLGetIntegerEZ(css, ZOLENGINE_RESULT_ERRORS), 2);
    EXPECT_EQ(e.ZOLGetIntegerEZ(css, ZOLENGINE_RESULT_WARNINGS), 1);
    // In the order found: the unknown name and the empty value at their declarations' ends, the open block last.
    EXPECT_EQ(e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_LINE, 1), 2);
    EXPECT_EQ(e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_CHARACTER, 1), 3);
    EXPECT_EQ(e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_TYPE, 1), ZOLENGINE_MESSAGE_WARNING);
    EXPECT_EQ(e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_GROUP, 1), ZOLENGINE_GROUP_STYLE);
    EXPECT_EQ(e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_LINE, 3), 1);
    // The comment takes units 1 to 8 with the emoji as two, then a space, "a" at 10, a space and
    // the brace at 12.
    EXPECT_EQ(e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_CHARACTER, 3), 12);  // after a surrogate pair
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(css, ZOLENGINE_RESULT_CATEGORY, 3)), u"CSS syntax");
    EXPECT_EQ(std::u16string(e.ZOLGetString6W(ZOLENGINE_MESSAGE_TYPE_NAMES,
                                              e.ZOLGetInteger2EZ(css, ZOLENGINE_RESULT_MESSAGE_TYPE, 3))),
              u"Error");

    // In "  return (1;" the bracket opens at 10, so the semicolon inside it is at 12. Script
    // messages carry group 0, not the style group.
    const std::int32_t script = run(ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT, {u"function f() {", u"  return (1;", u"}"});
    ASSERT_EQ(count(script), 2);
    EXPECT_EQ(e.ZOLGetInteger2EZ(script, ZOLENGINE_RESULT_MESSAGE_LINE, 1), 2);
    EXPECT_EQ(e.ZOLGetInteger2EZ(script, ZOLENGINE_RESULT_MESSAGE_CHARACTER, 1), 12);
    EXPECT_EQ(e.ZOLGetInteger2EZ(script, ZOLENGINE_RESULT_MESSAGE_GROUP, 1), 0);

    // Message settings and validation types filter them as they do a page's.
    const std::int32_t unknown = messageIdForKey("CSS_UNKNOWN_PROPERTY");
    // The setting belongs to the configuration and outlasts the job, so it is switched back on
    // before the next step.
    ASSERT_EQ(e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, unknown, 0), 0);
    EXPECT_EQ(count(run(ZOLENGINE_JOBKIND_CHECK_CSS, {u"a { colr: red }"})), 0);
    ASSERT_EQ(e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, unknown, 1), 0);
    constexpr std::int32_t kOverride = ZOLENGINE_OPTION_MESSAGE_TYPE_OVERRIDE;
    // The override turns the warning into an error, so it now shows in the error count.
    ASSERT_EQ(e.ZOLSetInteger2(configuration, kOverride, unknown, ZOLENGINE_MESSAGE_ERROR), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(run(ZOLENGINE_JOBKIND_CHECK_CSS, {u"a { colr: red }"}), ZOLENGINE_RESULT_ERRORS), 1);
    // Needed for the next step: with the override still in place "colr" would count as an error
    // and two messages would pass the errors-only filter instead of one.
    ASSERT_EQ(e.ZOLSetInteger2(configuration, kOverride, unknown, ZOLENGINE_NO_TYPE_OVERRIDE), 0);
    // The text has one warning, for "colr", and one error, for the empty "color"; validation type
    // 2 keeps the error.
    EXPECT_EQ(count(run(ZOLENGINE_JOBKIND_CHECK_CSS, {u"a { colr: red; color: }"}, /*errors only*/ 2)), 1);
}

TEST_F(SyntaxJobsTest, TheTogglesSwitchTheChecksInsidePages) {
    const std::vector<std::u16string> page = {
        u"<!DOCTYPE html><html><head><title>t</title>",
        u"<style>p { colr: red }</style><script>f(1;)</script>",
        u"</head><body><p style=\"color red\">x</p>",
        u"<foo>y</foo></body></html>",
    };
    // Keeps the ids from 3000 to 4999, where the messages of these checks are expected, and drops
    // the others a page job reports. What is left can be compared as a whole list, order included.
    const auto fromChecks = [&](std::int32_t result) {
        std::vector<std::int32_t> out;
        for (const std::int32_t id : ids(result)) {
            if (id >= 3000 && id < 5000) out.push_back(id);
        }
        return out;
    };
    const std::int32_t cssUnknown = messageIdForKey("CSS_UNKNOWN_PROPERTY");
    const std::int32_t cssColon = messageIdForKey("CSS_MISSING_COLON");
    const std::int32_t jsSemicolon = messageIdForKey("JS_SEMICOLON_IN_BRACKETS");
    // By default: CSS on (1022), every JavaScript toggle off.
    EXPECT_EQ(fromChecks(run(ZOLENGINE_JOBKIND_CHECK_HTML, page)), (std::vector<std::int32_t>{cssUnknown, cssColon}));
    const std::int32_t first = run(ZOLENGINE_JOBKIND_CHECK_HTML, page);
    // The message is searched for by id, since its index depends on how many messages the page
    // itself gets. The comparison above has already shown that it is reported.
    for (std::int32_t i = 1; i <= count(first); ++i) {
        if (e.ZOLGetInteger2EZ(first, ZOLENGINE_RESULT_MESSAGE_ID, i) != cssColon) continue;
        EXPECT_EQ(e.ZOLGetInteger2EZ(first, ZOLENGINE_RESULT_MESSAGE_LINE, i), 3);
        // "</head>" takes 1 to 7, "<body>" 8 to 13 and the tag up to the opening quote 14 to 23,
        // so the value starts at 24.
        EXPECT_EQ(e.ZOLGetInteger2EZ(first, ZOLENGINE_RESULT_MESSAGE_CHARACTER, i), 24);
        EXPECT_EQ(e.ZOLGetInteger2EZ(first, ZOLENGINE_RESULT_MESSAGE_GROUP, i), ZOLENGINE_GROUP_STYLE);
    }
    // They stand among the page's messages in the order of the lines: none before them on a later line.
    std::int32_t lastLine = 0;
    for (std::int32_t i = 1; i <= count(first); ++i) {
        const std::int32_t line = e.ZOLGetInteger2EZ(first, ZOLENGINE_RESULT_MESSAGE_LINE, i);
        if (line == 0) continue;  // document information, last
        EXPECT_GE(line, lastLine) << i;
        lastLine = line;
    }
    // One flag covers both style elements and style attributes: the two CSS messages go together.
    // It stays off for the rest of the test, so the script message stands alone in the loop below.
    ASSERT_EQ(e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_CSS_CHECKING, ZOLENGINE_CHECKER_ON, 0), 0);
    EXPECT_EQ(fromChecks(run(ZOLENGINE_JOBKIND_CHECK_HTML, page)), std::vector<std::int32_t>{});
    // Any one of the three JavaScript toggles turns the script check on.
    const struct {
        std::int32_t option;
        std::uint32_t mask;
    } toggles[] = {{ZOLENGINE_OPTION_JAVASCRIPT_LINT_OPTIONS, ZOLENGINE_JAVASCRIPT_LINT_ON},
                   {ZOLENGINE_OPTION_JSLINT_MESSAGES, ZOLENGINE_CHECKER_ON},
                   {ZOLENGINE_OPTION_JSHINT_MESSAGES, ZOLENGINE_CHECKER_ON}};
    for (const auto& toggle : toggles) {
        SCOPED_TRACE(toggle.option);
        ASSERT_EQ(e.ZOLSetFlag(configuration, toggle.option, toggle.mask, 1), 0);
        EXPECT_EQ(fromChecks(run(ZOLENGINE_JOBKIND_CHECK_HTML, page)), std::vector<std::int32_t>{jsSemicolon});
        // Switched off again so that the next toggle is tried alone; the empty list confirms that
        // nothing stayed on.
        ASSERT_EQ(e.ZOLSetFlag(configuration, toggle.option, toggle.mask, 0), 0);
        EXPECT_EQ(fromChecks(run(ZOLENGINE_JOBKIND_CHECK_HTML, page)), std::vector<std::int32_t>{});
    }
    // Script and CSS documents are checked whatever the toggles say.
    EXPECT_EQ(count(run(ZOLENGINE_JOBKIND_CHECK_CSS, {u"a { colr: red }"})), 1);
    EXPECT_EQ(count(run(ZOLENGINE_JOBKIND_CHECK_JAVASCRIPT, {u"f(1;)"})), 1);
}

}  // namespace
}  // namespace engine
