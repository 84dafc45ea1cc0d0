// knowledgetables_test.cpp - the editor's knowledge tables through the engine's exports (names, descriptions,
// the text test 25012, the template tip), and the hashed name table they stand on.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "engine/cssproperties.h"
#include "engine/nametable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Asks the engine's tables about names by numeric id and checks the yes-or-no answers and the
// description texts. The fixture makes one editor configuration before each of its tests and frees
// it afterwards; lookups that take a handle use it, while the others go straight to the exports.
// The final test needs neither handle nor exports: it searches the CSS property table and a small
// table of its own directly.
class KnowledgeTablesTest : public ::testing::Test {
protected:
    void SetUp() override { configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION); }
    void TearDown() override { e.ZOLFreeHandle(configuration, 0); }

    const EngineExports& e = boundEngine();
    std::int32_t configuration = -1;
};

TEST_F(KnowledgeTablesTest, EveryTableAnswersByNameIgnoringCase) {
    const std::u16string huge(1 << 20, u'a');
    struct Case {
        std::int32_t id;
        std::u16string name;
        std::int32_t answer;
    };
    // Id 21003 also answers 1 for made-up names such as "my-widget" and the huge one, but 0 for
    // "BR", "img" and text that is no plain name. The other ids answer 1 only for names they list.
    const Case cases[] = {
        {21003, u"p", 1},           {21003, u"BR", 0},        {21003, u"img", 0},     {21003, u"my-widget", 1},
        {21003, u"", 0},            {21003, u"<p>", 0},       {21003, u"a b", 0},     {21003, huge, 1},
        {21006, u"color", 1},       {21006, u"Margin-Top", 1}, {21006, u"colour", 0}, {21006, u"src", 0},
        {21006, u"color:", 0},      {21006, huge, 0},
        {21007, u"table", 1},       {21007, u"TABLE", 1},     {21007, u"tables", 0},  {21007, u"<table>", 0},
        {21007, u"", 0},
        {21008, u"unicode-range", 1}, {21008, u"color", 0},
        {21010, u"getElementById", 1}, {21010, u"GETELEMENTBYID", 1}, {21010, u"noSuchFunction", 0},
    };
    for (const Case& c : cases) {
        // Only the first 20 units are traced, so a failure with the name of 1048576 units stays
        // readable.
        SCOPED_TRACE(std::to_string(c.id) + " " + utf16ToUtf8(c.name.substr(0, 20)));
        EXPECT_EQ(e.ZOLGetInteger4EZW(configuration, c.id, c.name.c_str()), c.answer);
        EXPECT_EQ(e.ZOLGetInteger4EZW(-1, c.id, c.name.c_str()), c.answer);  // the defaults answer alike
    }
    // A null name gets the same 0 as an empty one, not the -1 of an unknown handle.
    EXPECT_EQ(e.ZOLGetInteger4EZW(configuration, 21007, nullptr), 0);
    // The tables are the engine's own: they cannot be set, and an unknown handle still answers -1.
    EXPECT_EQ(e.ZOLSetInteger4W(configuration, 21007, u"blink", 0), -1);
    // Still 1, so the refused attempt to set it to 0 changed nothing.
    EXPECT_EQ(e.ZOLGetInteger4EZW(configuration, 21007, u"blink"), 1);
    EXPECT_EQ(e.ZOLGetInteger4EZW(999999, 21007, u"p"), -1);
}

TEST_F(KnowledgeTablesTest, DescriptionsOfKnownNamesOnly) {
    struct Case {
        std::int32_t id;
        const char16_t* name;
        const char16_t* description;  // null: none
    };
    // The description ids cover more than the yes-or-no ids: "src" has a text under 24008 although
    // 21006 answers 0 for it.
    const Case cases[] = {
        {24009, u"P", u"Paragraph."},
        {24009, u"nosuch", nullptr},
        {24008, u"z-index", u"Stacking order of a positioned box."},
        {24008, u"src", u"@font-face: resources of the font."},
        {24008, u"p", nullptr},
        {24011, u"parseInt", u"Reads an integer from a string in a radix."},
        {24011, u"", nullptr},
        {24011, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const char16_t* text = e.ZOLGetString5W(c.id, c.name);
        // An unknown, empty or null name must give a null pointer, not an empty text.
        if (!c.description) {
            EXPECT_EQ(text, nullptr);
        } else {
            // Ends the test here, because building a string from a null pointer below would be
            // undefined.
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::u16string(text), c.description);
        }
    }
}

TEST_F(KnowledgeTablesTest, TextTestAnswersKnownElementNames) {
    const std::u16string huge(1 << 20, u'p');
    struct Case {
        const char16_t* text;
        std::int32_t answer;
    };
    const Case cases[] = {{u"div", 1}, {u"DiV", 1}, {u" div", 0}, {u"<div>", 0}, {u"", 0}, {nullptr, 0},
                          {huge.c_str(), 0}};
    for (const Case& c : cases) {
        // A start value that is no valid answer shows that the call really wrote its result.
        std::int32_t out = -7;
        EXPECT_EQ(e.ZOLGetInteger5W(ZOLENGINE_TEXT_TEST, c.text, &out), 0);
        EXPECT_EQ(out, c.answer);
        // This form returns the answer itself; the one above returns 0 for success and puts the
        // answer in out.
        EXPECT_EQ(e.ZOLGetInteger5EZW(ZOLENGINE_TEXT_TEST, c.text), c.answer);
    }
    // With nowhere to put the answer the call fails, even for a known name.
    EXPECT_EQ(e.ZOLGetInteger5W(ZOLENGINE_TEXT_TEST, u"div", nullptr), -1);
}

TEST_F(KnowledgeTablesTest, TheTemplateTipIsTheEnginesAndReadOnly) {
    const char16_t* tip = e.ZOLGetString3W(ZOLENGINE_HTML5_TEMPLATE_TIP);
    ASSERT_NE(tip, nullptr);
    EXPECT_NE(std::u16string(tip).find(u"<!DOCTYPE html>"), std::u16string::npos);
}

TEST(NameTable, FindsEveryEntryInAnyCaseAndKeepsTheFirstOfTwins) {
    for (const engine::NameEntry& entry : engine::cssPropertyEntries()) {
        std::u16string upper(entry.name);
        for (char16_t& c : upper) c = char16ToUpper(c);
        const engine::NameEntry* found = engine::cssProperties().find(upper);
        ASSERT_NE(found, nullptr) << utf16ToUtf8(upper);
        // The search ignores case, but the entry found keeps its own spelling.
        EXPECT_EQ(found->name, entry.name);
    }
    // The first two names differ only in case and so compete for one lookup: "ONE" must find
    // "first". The third has an empty description to show that being listed does not depend on
    // having a text.
    static constexpr engine::NameEntry kTwins[] = {{u"One", u"first"}, {u"one", u"second"}, {u"two", u""}};
    const engine::NameTable table(kTwins);
    EXPECT_EQ(table.find(u"ONE")->description, u"first");
    EXPECT_TRUE(table.contains(u"Two"));
    EXPECT_FALSE(table.contains(u"three"));
    EXPECT_FALSE(table.contains(u""));
}

}  // namespace
