// nestingdepth_test.cpp - the nesting measure: ordinary pages stay shallow whatever they leave unclosed, and
// every way of nesting deeply is counted, including those that hide behind quotes, ignored end tags and the
// elements libtidy reopens; the attributes of each start tag are counted in the same pass.
#include "engine/nestingdepth.h"

#include "tests/engine/repeattext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::int32_t kLimit = 20;

TEST(NestingDepth, OrdinaryPagesStayWithinTheLimit) {
    // Each page repeats a piece thousands of times; none of them nests, as libtidy closes what they leave open.
    const struct {
        const char* what;
        std::string page;
    } cases[] = {
        {"paragraphs without end tags", repeat("<p>text", 10000)},
        {"list items holding paragraphs", "<ul>" + repeat("<li><p>a<p>b", 5000) + "</ul>"},
        {"definitions", "<dl>" + repeat("<dt>term<dd><p>text", 5000) + "</dl>"},
        {"cells and rows without end tags", "<table>" + repeat("<tr><td>a<th><p>b<td><b>c", 5000) + "</table>"},
        {"row groups", "<table>" + repeat("<tbody><tr><td>x", 5000) + "</table>"},
        {"options", "<select>" + repeat("<option>x", 5000) + "</select>"},
        {"void and self-closed elements",
         repeat("<br><img src=\"a.png\"><hr/><input><div/><div class=\"clear\"/><span />", 5000)},
        {"misnested inline elements", repeat("<b><i>x</b></i><p><em>y</p></em>", 5000)},
        {"inline elements left open in blocks", repeat("<div><span>x</div><p><b>y</p><h2><i>z</h2>", 5000)},
        {"anchors left open", repeat("<a name=\"n\">x<a href=\"y\"><b>link</a>", 5000)},
        {"font elements left open in cells", "<table>" + repeat("<tr><td><font size=2>x</td></tr>", 5000) + "</table>"},
        {"end tags that close several levels", repeat("<div><p><b>x<i>y</div><ul><li><p>z<li>w</ul>", 5000)},
        {"tags inside comments and scripts",
         repeat("<!-- <div> --><script>s = '<div>';</SCRIPT ><style>b{}</style>", 5000)},
        {"end tags of elements never opened", repeat("</div></td></p></font>", 5000) + "<div>x</div>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(engine::findNestingExcess(c.page, kLimit).has_value());
    }
}

TEST(NestingDepth, TheFirstStartTagPastTheLimitIsNamed) {
    // Twenty levels are allowed; the twenty-first start tag is the one reported.
    std::string page = "<!DOCTYPE html>\n<html><body>" + repeat("<DIV class=\"d\">", 18);
    EXPECT_FALSE(engine::findNestingExcess(page, kLimit).has_value());
    const std::size_t offset = page.size();
    page += "<Section>" + repeat("<div>", 100000);
    const auto excess = engine::findNestingExcess(page, kLimit);
    ASSERT_TRUE(excess.has_value());
    EXPECT_EQ(excess->offset, offset);
    EXPECT_EQ(excess->name, "section");

    EXPECT_FALSE(engine::findNestingExcess(page, 0).has_value());  // no limit below 1
    EXPECT_FALSE(engine::findNestingExcess("", kLimit).has_value());
}

TEST(NestingDepth, EveryWayOfNestingIsCounted) {
    // Pages that libtidy nests about once per piece (or more): each must pass a limit of 20 within 40 pieces.
    const struct {
        const char* what;
        std::string piece;
        std::string before;
    } cases[] = {
        {"plain nesting", "<div>x", ""},
        {"a slash inside a quoted value", "<div title=\"/>\">x", ""},
        {"a slash apart from its >", "<div / >x", ""},
        {"a slash after an unquoted value", "<div class=a/>x", ""},
        {"a tag cut short by the next one", "<div x<span y>x", ""},
        {"an end tag across a table", "<div><table></div>x", ""},
        {"an inline end tag across a block", "<b>x<div>x</b>", ""},
        {"inline elements reopened after an inline end tag", "<b>x<span>x</b>", ""},
        {"cells inside blocks inside cells", "<td><div>x", "<table><tr>"},
        {"list items inside blocks inside list items", "<li><div>x", "<ul>"},
        {"rows inside blocks inside cells", "<tr><td><div>x", "<table>"},
        {"option groups", "<optgroup label=g><option>x", "<select>"},
        {"an option end tag inside an option group", "</option><option>x<optgroup>x", "<select>"},
        {"a row end inside a list", "<ol>x<u>x</tr><td>x", ""},
        {"an unterminated comment", "<div>x", "<!-- "},
        {"an unterminated script", "<div>x", "<script>"},
        {"unknown elements", "<my-element>x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(engine::findNestingExcess(c.before + repeat(c.piece, 40), kLimit).has_value());
    }
}

TEST(NestingDepth, FontElementsLeftOpenCountOncePerBlock) {
    // libtidy reopens each font element left open at the start of every block: blocks nested among them grow
    // with the square of their number, while sibling blocks only carry the open ones.
    EXPECT_TRUE(engine::findNestingExcess(repeat("<iframe>x<font>x", 7), kLimit).has_value());
    EXPECT_FALSE(engine::findNestingExcess(repeat("<p><font face=Arial>text</p>", 15), kLimit).has_value());
    EXPECT_TRUE(engine::findNestingExcess(repeat("<p><font face=Arial>text</p>", 25), kLimit).has_value());
    // Ended font elements and those inside table cells are not reopened.
    EXPECT_FALSE(engine::findNestingExcess(repeat("<p><font>x</font>text</p>", 5000), kLimit).has_value());
    EXPECT_FALSE(engine::findNestingExcess(repeat("<p><font>x</p></font>", 5000), kLimit).has_value());
}

// Below the depth limit, sibling blocks after many open fonts still make libtidy's tree grow with the square of
// their number: past a bound linear in the page, the block that passes it is named.
TEST(NestingDepth, FontElementsReopenedOverThePageAreBounded) {
    constexpr std::int32_t kDeep = 5000;
    const std::string page = repeat("<div>x<font>x</div>", 2000);
    const auto excess = engine::findNestingExcess(page, kDeep);
    ASSERT_TRUE(excess.has_value());
    EXPECT_EQ(excess->kind, engine::ExcessKind::ReopenedFonts);
    EXPECT_EQ(excess->name, "div");
    // The block whose reopened fonts pass the bound: k blocks reopen k (k - 1) / 2 font elements.
    std::size_t blocks = 1;
    while (blocks * (blocks - 1) / 2 <= engine::kMinReopenedFontBound) ++blocks;
    EXPECT_EQ(excess->offset, (blocks - 1) * std::string("<div>x<font>x</div>").size());

    // A few fonts left open over many blocks stay within the bound; so does a large page of such blocks.
    EXPECT_FALSE(engine::findNestingExcess("<font>" + repeat("<p>text</p>", 50000), kDeep).has_value());
    EXPECT_FALSE(engine::findNestingExcess(repeat("<font>", 3) + repeat("<div>x</div>", 100000), kDeep).has_value());
    // A depth beyond the limit is still told as such.
    const auto deep = engine::findNestingExcess(repeat("<div>", 30), kLimit);
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep->kind, engine::ExcessKind::Depth);
}

// The attributes of one start tag are counted wherever a name begins, quoted and unquoted values passed over; the
// first tag past the limit is named, whatever kind of element it is.
TEST(NestingDepth, AttributesOfOneElementAreCountedAgainstTheirLimit) {
    constexpr std::int32_t kAttributes = 3;
    const struct {
        const char* tag;
        bool refused;
    } cases[] = {
        {"<div a b c>", false},
        {"<div a b c d>", true},
        {"<div a=1 b = '2' c=\"x y=z w\">", false},      // values are no names, quoted or not
        {"<div a=1 b=2 c=3 d=4>", true},
        {"<div a=\"1\"b=\"2\"c=\"3\"d>", true},          // a name right after a quoted value
        {"<div a b c />", false},                          // the closing slash is no attribute
        {"<img a b c d>", true},                           // void elements count as well
        {"<script a b c d></script>", true},
        {"<div a b c></div d e f g>", false},              // end tags are not counted
        {"<!-- <div a b c d> -->", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto excess = engine::findNestingExcess(c.tag, kLimit, kAttributes);
        EXPECT_EQ(excess.has_value(), c.refused);
        if (excess) {
            EXPECT_EQ(excess->kind, engine::ExcessKind::Attributes);
        }
    }

    // The first tag past the limit is the one named; with the depth unmeasured the attributes are still counted.
    const std::string before = "<p a b>x</p>" + repeat("<br a b c>", 1000);
    const auto excess = engine::findNestingExcess(before + "<Span a b c d>", 0, kAttributes);
    ASSERT_TRUE(excess.has_value());
    EXPECT_EQ(excess->offset, before.size());
    EXPECT_EQ(excess->name, "span");
    EXPECT_FALSE(engine::findNestingExcess("<div a b c d>", kLimit, 0).has_value());  // no limit below 1
}

}  // namespace
