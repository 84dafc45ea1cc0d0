// toolparameters_test.cpp - tests of the parameter template of an inserter item's program: the argument vector or
// the error each template, document and selection give.
#include "mainwindow/toolparameters.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row of the table: a template, the state it is expanded against, and either the arguments or
// the error expected.
struct TemplateCase {
    const char16_t* templateText;
    bool document;
    const char16_t* selection;  ///< null: no editor to read one from
    // Compared only when error is null, so the empty lists in the failing rows claim nothing about
    // what comes back beside an error.
    std::vector<std::u16string> arguments;
    const char16_t* error;      ///< null: none
};

const std::u16string kLocation = u"/site/docs/page.htm";

// Quotes group words only in the template itself: the selection q" "z brings its own quotes and
// space and still ends up inside one argument. In "%1 %2" without a document the later failure
// replaces the earlier one, while with %x between them the error for %1 is the one that stays.
const TemplateCase kCases[] = {
    {u"%1", true, u"", {kLocation}, nullptr},
    {u"%%1", true, u"", {u"%1"}, nullptr},
    {u"50% off%", true, u"", {u"50%", u"off%"}, nullptr},
    {u"-o \"%1\" --x", true, u"", {u"-o", kLocation, u"--x"}, nullptr},
    {u"\"%1 unbalanced", true, u"", {kLocation + u" unbalanced"}, nullptr},
    {u"%2", true, u"img/a b.png", {u"/site/docs/img/a b.png"}, nullptr},
    {u"%2", true, u"/img/x.png", {u"/srv/www/img/x.png"}, nullptr},
    {u"%2", true, u"https://example.org/a b", {u"https://example.org/a b"}, nullptr},
    {u"%2", true, u"sub\\a.htm\r\nsecond line", {u"/site/docs/sub/a.htm"}, nullptr},
    {u"%2", true, u"-rf", {u"/site/docs/-rf"}, nullptr},
    {u"x=%2", true, u"q\" \"z", {u"x=/site/docs/q\" \"z"}, nullptr},
    {u"%1", false, nullptr, {}, u"used %1 but no current document"},
    {u"%2", true, nullptr, {}, u"used %2 but no current document to get selected text from"},
    {u"%1 %2", false, nullptr, {}, u"used %2 but no current document to get selected text from"},
    {u"%1 %x %2", false, nullptr, {}, u"used %1 but no current document"},
};

ToolParameterSource sourceFor(const TemplateCase& c) {
    ToolParameterSource source;
    source.hasDocument = c.document;
    if (c.document) source.location = kLocation;
    source.hasSelection = c.selection != nullptr;
    // The guard matters because a u16string must not be built from a null pointer; an empty
    // selection still counts as having one.
    if (c.selection) source.selection = c.selection;
    // Gives root-relative selections their base: /img/x.png chosen in /site/docs/page.htm becomes
    // /srv/www/img/x.png, with the root's trailing slash not doubled.
    source.mappedRoot = [](const std::u16string& location) {
        return location.starts_with(u"/site/") ? std::u16string(u"/srv/www/") : std::u16string();
    };
    return source;
}

TEST(ToolParameters, TemplatesGiveTheirArgumentsOrTheLastError) {
    for (const TemplateCase& c : kCases) {
        SCOPED_TRACE(utf16ToUtf8(c.templateText));
        const ToolParameters result = expandToolParameters(c.templateText, sourceFor(c));
        EXPECT_EQ(result.error, c.error ? c.error : u"");
        if (!c.error) {
            EXPECT_EQ(result.arguments, c.arguments);
        }
    }
}

TEST(ToolParameters, FilesPutInMustExistWhenAskedAndLongTemplatesStayWhole) {
    ToolParameterSource source;
    source.hasDocument = true;
    source.location = u"/" + std::u16string(100, u'd') + u"/page.htm";
    source.hasSelection = true;
    source.selection = u"missing.css";
    // Only the document itself exists, so %1 passes the check and %2, resolved beside it to
    // missing.css, fails.
    source.fileExists = [](const std::u16string& path) { return path.ends_with(u"page.htm"); };
    EXPECT_TRUE(expandToolParameters(u"%1 %2", source).error.empty());  // not checked without the flag
    source.checkFiles = true;
    // The full path has 1 + 100 + 12 = 113 characters; the message keeps the last 60, which are 48
    // d's and "/missing.css", after the dots.
    const std::u16string expected =
        u"file does not exist: ..." + (u"/" + std::u16string(100, u'd') + u"/missing.css").substr(113 - 60);
    EXPECT_EQ(expandToolParameters(u"%1 %2", source).error, expected);
    EXPECT_TRUE(expandToolParameters(u"%1", source).error.empty());

    // A document without a location cannot place a selection.
    source.location.clear();
    // hasDocument is still true here, so the error differs from the one for having no document.
    EXPECT_EQ(expandToolParameters(u"%2", source).error, u"used %2 but can't calculate full path");

    const std::u16string huge(10000, u'a');
    const ToolParameters whole = expandToolParameters(huge, source);
    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(whole.arguments.size(), 1u);
    EXPECT_EQ(whole.arguments[0], huge);
}

}  // namespace
