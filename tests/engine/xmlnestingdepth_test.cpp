// xmlnestingdepth_test.cpp - the measure of libtidy's XML parse: held to the depth of the tree that parser builds
// on quirky input, and the first element an XML reading leaves open.
#include "engine/xmlnestingdepth.h"

#include "tests/engine/repeattext.h"

#include <gtest/gtest.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kLimit = 20;

/// The depth of the tree libtidy's XML parser builds from text, walked with a stack of our own.
int libtidyXmlDepth(const std::string& text) {
    TidyDoc doc = tidyCreate();
    tidyOptSetBool(doc, TidyXmlTags, yes);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetInt(doc, TidyShowErrors, 0);
    tidyOptSetBool(doc, TidyShowWarnings, no);
    tidySetInCharEncoding(doc, "utf8");
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte*>(const_cast<char*>(text.data())), static_cast<uint>(text.size()));
    tidyParseBuffer(doc, &input);
    tidyBufDetach(&input);
    int deepest = 0;
    std::vector<std::pair<TidyNode, int>> pending{{tidyGetRoot(doc), 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (TidyNode child = tidyGetChild(node); child; child = tidyGetNext(child)) {
            pending.emplace_back(child, depth + (tidyNodeGetType(child) == TidyNode_Start ? 1 : 0));
        }
    }
    tidyRelease(doc);
    tidyBufFree(&errors);
    return deepest;
}

TEST(XmlNestingDepth, CountsTheLevelsLibtidysXmlParserBuilds) {
    using namespace std::string_view_literals;
    // Each row's depth is what libtidy's XML parser builds.
    const struct {
        const char* what;
        std::string_view page;
        int depth;
    } cases[] = {
        {"void elements left open nest", "<p>a<br>b<img src=\"a.png\">c</p>", 3},
        {"self-closed elements open nothing", "<p>a<br/>b<br />c<img src=\"a.png\" alt=\"a\"/></p>", 1},
        {"a slash inside a quoted value", "<br title=\"a/>\"><p>x</p>", 2},
        {"a > inside a quoted value hides an end tag", "<a title=\"x></a>\"><b>y</b></a>", 2},
        {"an end tag closes only the innermost element", "<a><b></a></b><c>", 2},
        {"names are matched with their case", "<div><P>x</p></div><span>", 3},
        {"an end tag runs to the next >", "<div></div <p>><p>", 1},
        {"\"</\" without a name is text", "<div></ p><p>", 2},
        {"a tag ends at the next <", "<div x<p>", 2},
        {"a lone - before a quote ends a tag", "<div -\"<p>", 2},
        {"comments", "<div><!-- </div> --><p><!-- <b> --></p>", 2},
        {"a CDATA section ends at the first ]]>", "<div><![CDATA[ </div> ]]]]><p>", 2},
        {"a processing instruction ends at ?>, not at >", "<div><?pi </div> > ?><p>", 2},
        {"server blocks", "<div><% </div> %><p x=<%= y %>>", 2},
        {"a doctype's internal subset", "<!DOCTYPE x [ <!ENTITY e \"</div>\"> ]><div><p>", 2},
        {"an element whose name starts outside ASCII is never closed", "<\xC3\xA9>x</\xC3\xA9><p>", 2},
        {"control characters are dropped as the text is read", "<\0p><\x01" "br>x</\x0c\x1f\x02" "b\0r><a/\x08>"sv, 2},
        {"tab, line feed, carriage return and escape are not", "<\tp><\x1bq><\rr><a></\na>", 1},
        {"an unquoted value ended by /> counts as open", "<br clear=all/><p>", 2},  // libtidy: 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page(c.page);
        EXPECT_EQ(engine::xmlNestingDepth(page), static_cast<std::uint64_t>(c.depth));
        const int built = libtidyXmlDepth(page);
        if (page.find("all/>") != std::string::npos) {
            EXPECT_EQ(built, c.depth - 1);  // the one place the measure counts more, never less
        } else {
            EXPECT_EQ(built, c.depth);
        }
    }
}

TEST(XmlNestingDepth, AnXhtmlPageOfUnclosedEmptyElementsPassesTheLimitWhereHtmlDoesNot) {
    // HTML closes every <br> and <p> here; XML nests each line three levels deeper.
    const std::string head = "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>\n";
    const std::string line = "<p>text<br>more <img src=\"a.png\" alt=\"a\"></p>\n";
    const std::string page = head + repeat(line, 100) + "</body></html>\n";
    EXPECT_FALSE(engine::findNestingExcess(page, kLimit).has_value());
    const auto excess = engine::findXmlNestingExcess(page, kLimit);
    ASSERT_TRUE(excess.has_value());
    // html and body, then six lines of three levels: the seventh line's <p> opens level 21.
    EXPECT_EQ(excess->offset, head.size() + 6 * line.size());
    EXPECT_EQ(excess->name, "p");
    EXPECT_EQ(static_cast<std::uint64_t>(libtidyXmlDepth(page)), engine::xmlNestingDepth(page));

    EXPECT_FALSE(engine::findXmlNestingExcess(page, 0).has_value());  // no limit below 1
    EXPECT_FALSE(engine::findXmlNestingExcess("", kLimit).has_value());
    EXPECT_EQ(engine::xmlNestingDepth(""), 0u);
}

TEST(XmlNestingDepth, FindsTheFirstElementLeftOpen) {
    using namespace std::string_view_literals;
    // The element named is the one opened first inside the element whose end tag was ignored.
    const struct {
        const char* what;
        std::string_view page;
        const char* leftOpen;  // the text from its "<" on; nothing when none is left open
        const char* name;
    } cases[] = {
        {"an empty element not written <br />", "<html><body><p>a<br>b<br>c</p></body></html>", "<br>b<br>c", "br"},
        {"a cell without its end tag", "<table><tr><td>a<td>b</tr><tr><td>c</tr></table>", "<td>a", "td"},
        {"a void element in the head", "<html><head><meta charset=\"utf-8\"><title>t</title></head>",
         "<meta", "meta"},
        {"an end tag further out", "<div><Span><b>x</b><i>y</div>", "<Span>", "Span"},
        {"a well-formed page", "<a><b></b><c/></a>", nullptr, nullptr},
        {"a stray end tag names nothing open", "<a></b></a>", nullptr, nullptr},
        {"names differ in case", "<P>x</p></P>", nullptr, nullptr},
        {"end tags in comments are not read", "<a><br><!-- </a> -->", nullptr, nullptr},
        {"offsets count the characters the reader drops", "<a>\0\x0c<b>x</a>"sv, "<b>", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page(c.page);
        const auto open = engine::findFirstXmlElementLeftOpen(page);
        ASSERT_EQ(open.has_value(), c.leftOpen != nullptr);
        if (!open) continue;
        EXPECT_EQ(open->offset, page.find(c.leftOpen));
        EXPECT_EQ(open->name, c.name);
    }
}

}  // namespace
