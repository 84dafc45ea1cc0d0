// htmlcheck_test.cpp - the HTML check through the exports: messages with their places, filters, counts, links,
// outline, tag counts and the exports of the message list.
#include "tests/engine/engineloader.h"

#include "core/char16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

class HtmlCheckTest : public ::testing::Test {
protected:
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

    const EngineExports& e = boundEngine();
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

}  // namespace
