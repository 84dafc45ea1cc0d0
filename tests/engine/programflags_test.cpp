// programflags_test.cpp - the program-flag table and its export file, the WCAG priority table and the names the
// log writes, tested on the engine's own functions.
#include "core/char16.h"
#include "engine/checklog.h"
#include "engine/include/zolengine_ids.h"
#include "engine/programflags.h"
#include "engine/wcagpriority.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::kProgramFlagCount;

TEST(ProgramFlags, KeysNameTheirFamiliesAndEveryFlagIsDescribed) {
    struct Case {
        const char* key;
        std::int32_t first, second;
    };
    const Case cases[] = {
        {"UNKNOWN_ELEMENT", 1, 0},
        {"UNKNOWN_ELEMENT_LOOKS_CUSTOM", 1, 16},  // two families: the first listed comes first
        {"PROPRIETARY_ATTR_VALUE", 3, 11},
        {"MISSING_DOCTYPE", 4, 0},
        {"MISSING_ATTRIBUTE", 17, 0},
        {"DISCARDING_UNEXPECTED", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const engine::ProgramFlagPair pair = engine::programFlagsOfKey(c.key);
        EXPECT_EQ(pair.first, c.first);
        EXPECT_EQ(pair.second, c.second);
    }
    for (std::int32_t n = 1; n <= kProgramFlagCount; ++n) {
        EXPECT_NE(engine::programFlagDescription(n), nullptr) << n;
        EXPECT_NE(engine::programFlagExplanation(n), nullptr) << n;
    }
    EXPECT_EQ(engine::programFlagDescription(0), nullptr);
    EXPECT_EQ(engine::programFlagExplanation(kProgramFlagCount + 1), nullptr);
}

TEST(ProgramFlags, TheExportFileReadsBackAndBadLinesAreSkipped) {
    std::vector<bool> states(kProgramFlagCount, true);
    states[2] = false;   // flag 3
    states[16] = false;  // flag 17
    const std::string text = utf16ToUtf8(engine::programFlagsFileText(states));
    EXPECT_EQ(text.rfind("[Zolvane program flags]\n; Unknown elements\n1=on\n", 0), 0u);
    std::u16string error;
    const auto read = engine::parseProgramFlagsFile(text, error);
    ASSERT_TRUE(read);
    EXPECT_EQ(error, u"");
    ASSERT_EQ(read->size(), static_cast<std::size_t>(kProgramFlagCount));
    for (const auto& [number, on] : *read) EXPECT_EQ(on, states[static_cast<std::size_t>(number - 1)]) << number;

    struct Case {
        const char* name;
        std::string body;
        const char16_t* error;
        std::size_t taken;
    };
    const Case cases[] = {
        {"out of range", "0=on\n18=off\n2=off\n", u"line 2: \"0\" is not a program flag number", 1},
        {"neither on nor off", "2=maybe\n3=off\n", u"line 2: \"maybe\" is neither on nor off", 1},
        {"twice", "2=off\n2=on\n", u"line 3: flag 2 is given twice", 1},
        {"not UTF-8", "2=o\xFF\n", u"line 2: not UTF-8 text", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto states = engine::parseProgramFlagsFile("[Zolvane program flags]\n" + c.body, error);
        ASSERT_TRUE(states);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(states->size(), c.taken);
    }
    EXPECT_FALSE(engine::parseProgramFlagsFile("1=on\n", error));
    EXPECT_EQ(error, u"line 1: not a program flags file (the first line must be \"[Zolvane program flags]\")");
}

TEST(WcagPriority, CheckpointsGiveTheirPriorityAndTheTypeFollows) {
    struct Case {
        const char16_t* checkpoint;
        std::int32_t priority;
    };
    const Case cases[] = {{u"1.1", 1},  {u"1.5", 3},  {u"2.2", 2},  {u"3.5", 2}, {u"5.5", 3}, {u"11.4", 1},
                          {u"13.10", 3}, {u"14.1", 1}, {u"14.4", 0}, {u"15.1", 0}, {u"0.1", 0}, {u"1", 0},
                          {u"1.1.1", 0}, {u"", 0},     {u"a.b", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.checkpoint));
        EXPECT_EQ(engine::wcagPriority(c.checkpoint), c.priority);
    }
    EXPECT_EQ(engine::accessibilityMessageType(1), ZOLENGINE_MESSAGE_ERROR);
    EXPECT_EQ(engine::accessibilityMessageType(2), ZOLENGINE_MESSAGE_WARNING);
    EXPECT_EQ(engine::accessibilityMessageType(3), ZOLENGINE_MESSAGE_MESSAGE);
    EXPECT_EQ(engine::accessibilityMessageType(0), ZOLENGINE_MESSAGE_WARNING);
}

TEST(CheckLog, NamesLoseTheirCredentialsAndStayOnOneLine) {
    struct Case {
        const char16_t* document;
        const char16_t* logged;
    };
    const Case cases[] = {
        {u"https://anna:s3cret@example.org/a.htm", u"https://example.org/a.htm"},
        {u"ftp://anna@example.org", u"ftp://example.org"},
        {u"http://a:b@c@example.org:8080/p?mail=x@y#f@g", u"http://example.org:8080/p?mail=x@y#f@g"},
        {u"https://example.org/p?who=a@b", u"https://example.org/p?who=a@b"},
        {u"/home/anna/page@2.htm", u"/home/anna/page@2.htm"},
        {u"tab\tand\r\nbreaks", u"tab and  breaks"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.document));
        EXPECT_EQ(utf16ToUtf8(engine::logDocumentName(c.document)), utf16ToUtf8(c.logged));
    }
    EXPECT_EQ(engine::checkLogLine(0, u"a.htm", {1, 2, 3, 4}),
              "1970-01-01T00:00:00Z\ta.htm\terrors 1, warnings 2, messages 3, comments 4");
}

}  // namespace
