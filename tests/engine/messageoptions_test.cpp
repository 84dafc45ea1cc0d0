// messageoptions_test.cpp - the message options of a configuration through the exports: texts disabled without
// case, program flags, accessibility messages typed by priority, the log, the message-ID file, the round trip
// through the registry, and the answers to bad input of every identifier they brought.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

// No doctype (flag 4), an unknown entity (flag 7), an unknown element (flag 1), an image without alt (flag 17).
const std::vector<std::u16string> kPage = {
    u"<html><head><title>Options</title></head><body>",
    u"<p>&zork; <foo>x</foo></p>",
    u"<img src=\"a.png\">",
    u"</body></html>",
};
constexpr std::int32_t kMissingDoctype = 1054;
constexpr std::int32_t kUnknownElement = 1106;
constexpr std::int32_t kUnknownEntity = 1107;
constexpr std::int32_t kMissingAttribute = 1053;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class MessageOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
        ASSERT_GT(configuration, 0);
    }
    void TearDown() override {
        for (const std::int32_t handle : handles) e.ZOLFreeHandle(handle, 0);
        e.ZOLFreeHandle(configuration, 0);
    }

    std::u16string path(const char* name) const { return utf8ToUtf16(folder.file(name).string()); }
    std::u16string write(const char* name, const std::string& contents) const {
        std::ofstream(folder.file(name), std::ios::binary) << contents;
        return path(name);
    }

    /// Runs a check of lines with configuration and answers the result handle.
    std::int32_t check(const std::vector<std::u16string>& lines = kPage, const char16_t* address = nullptr,
                       std::int32_t validationType = 0) {
        const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        handles.push_back(job);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML), 0);
        EXPECT_EQ(e.ZOLSetInteger(job, ZOLENGINE_JOB_VALIDATION_TYPE, validationType), 0);
        for (const std::u16string& line : lines) EXPECT_EQ(e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, line.c_str()), 0);
        EXPECT_EQ(e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1), 0);
        EXPECT_EQ(e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_NAME, u"page.htm"), 0);
        if (address) {
            EXPECT_EQ(e.ZOLSetStringW(job, ZOLENGINE_JOB_DOCUMENT_ADDRESS, address), 0);
        }
        const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
        EXPECT_GT(result, 0);
        handles.push_back(result);
        return result;
    }

    std::vector<std::int32_t> idsOf(std::int32_t result) const {
        std::vector<std::int32_t> ids;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES); ++i) {
            ids.push_back(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_ID, i));
        }
        return ids;
    }
    /// The number (1-based) of the first message with id, or 0.
    std::int32_t messageWithId(std::int32_t result, std::int32_t id) const {
        const std::vector<std::int32_t> ids = idsOf(result);
        const auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? 0 : static_cast<std::int32_t>(it - ids.begin()) + 1;
    }

    const EngineExports& e = boundEngine();
    TempFolder folder;
    std::int32_t configuration = -1;
    std::vector<std::int32_t> handles;
};

TEST_F(MessageOptionsTest, ADisabledTextMatchesWithoutCaseThroughTheUnicodeTables) {
    const std::int32_t before = check();
    ASSERT_GT(messageWithId(before, kUnknownElement), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(before, ZOLENGINE_RESULT_ERRORS), 1);

    ASSERT_EQ(e.ZOLSetInteger4W(configuration, 21004, u"<FOO> IS NOT Recognized!", 0), 0);
    EXPECT_EQ(e.ZOLGetInteger4EZW(configuration, 21004, u"<foo> is not recognized!"), 0);
    const std::int32_t after = check();
    EXPECT_EQ(messageWithId(after, kUnknownElement), 0);
    // The counts are the user's: taken after the filter.
    EXPECT_EQ(e.ZOLGetIntegerEZ(after, ZOLENGINE_RESULT_ERRORS), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(after, ZOLENGINE_RESULT_MESSAGES), e.ZOLGetIntegerEZ(before, ZOLENGINE_RESULT_MESSAGES) - 1);

    // Letters outside ASCII fold through the program's own tables, whatever the process locale.
    ASSERT_EQ(e.ZOLSetInteger4W(configuration, 21004, u"\u00C4RGER \u0394", 0), 0);
    EXPECT_EQ(e.ZOLGetInteger4EZW(configuration, 21004, u"\u00E4rger \u03B4"), 0);
    EXPECT_EQ(e.ZOLGetInteger4EZW(configuration, 21004, u"arger \u03B4"), -1);
    // Enabled again, the text shows again.
    ASSERT_EQ(e.ZOLSetInteger4W(configuration, 21004, u"<foo> IS NOT RECOGNIZED!", 1), 0);
    EXPECT_GT(messageWithId(check(), kUnknownElement), 0);
}

TEST_F(MessageOptionsTest, EachProgramFlagSwitchesItsFamilyAndMessagesNameIt) {
    struct Family {
        std::int32_t messageId;
        std::int32_t flag;
    };
    const Family families[] = {
        {kMissingDoctype, 4}, {kUnknownElement, 1}, {kUnknownEntity, 7}, {kMissingAttribute, 17}};
    const std::int32_t all = check();
    for (const Family& f : families) {
        SCOPED_TRACE(f.messageId);
        const std::int32_t message = messageWithId(all, f.messageId);
        ASSERT_GT(message, 0);
        EXPECT_EQ(e.ZOLGetInteger2EZ(all, ZOLENGINE_RESULT_PROGRAM_FLAG, message), f.flag);
        EXPECT_EQ(e.ZOLGetInteger2EZ(all, ZOLENGINE_RESULT_SECOND_PROGRAM_FLAG, message), 0);
        EXPECT_NE(textOf(e.ZOLGetString2W(configuration, 11004, f.flag)), u"(null)");

        ASSERT_EQ(e.ZOLSetFlag(configuration, 1007, static_cast<std::uint32_t>(f.flag), 0), 0);
        const std::int32_t muted = check();
        EXPECT_EQ(messageWithId(muted, f.messageId), 0);
        EXPECT_EQ(idsOf(muted).size() + 1, idsOf(all).size());  // the rest of the page is reported as before
        ASSERT_EQ(e.ZOLSetFlag(configuration, 1007, static_cast<std::uint32_t>(f.flag), 1), 0);
    }
    // Messages of no family name none; every flag has its description.
    EXPECT_EQ(e.ZOLGetInteger2EZ(all, ZOLENGINE_RESULT_PROGRAM_FLAG, messageWithId(all, 1019)), 0);
    for (std::int32_t n = 1; n <= 17; ++n) EXPECT_FALSE(textOf(e.ZOLGetString2W(configuration, 11004, n)).empty());
    EXPECT_EQ(textOf(e.ZOLGetString2W(-1, 11004, 1)), u"Unknown elements");
}

TEST_F(MessageOptionsTest, AccessibilityMessagesAreTypedByTheirCheckpointsPriority) {
    const std::vector<std::u16string> page = {
        u"<html><head><title>t</title></head><body>",
        u"<img src=\"a.png\"><h1>a</h1><h3>b</h3>",
        u"<table><tr><td>a</td></tr></table>",
        u"</body></html>",
    };
    ASSERT_EQ(e.ZOLSetFlag(configuration, 1021, 0x100000, 1), 0);
    const std::int32_t result = check(page, nullptr, /*validationType=*/3);
    // Checkpoints of each priority that the page fails, with the type their priority gives.
    struct Expected {
        const char16_t* category;
        std::int32_t type;
    };
    const Expected expected[] = {
        {u"WCAG 1.0 checkpoint 1.1", ZOLENGINE_MESSAGE_ERROR},
        {u"WCAG 1.0 checkpoint 3.5", ZOLENGINE_MESSAGE_WARNING},
        {u"WCAG 1.0 checkpoint 5.5", ZOLENGINE_MESSAGE_MESSAGE},
    };
    for (const Expected& x : expected) {
        SCOPED_TRACE(utf16ToUtf8(x.category));
        bool seen = false;
        for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES); ++i) {
            if (textOf(e.ZOLGetString2W(result, ZOLENGINE_RESULT_CATEGORY, i)) != x.category) continue;
            seen = true;
            EXPECT_EQ(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE, i), x.type);
            EXPECT_EQ(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_GROUP, i), ZOLENGINE_GROUP_ACCESSIBILITY);
        }
        EXPECT_TRUE(seen);
    }
    EXPECT_GT(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS), 0);
    EXPECT_GT(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_WARNINGS), 0);
    const std::int32_t priority3 = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES);
    EXPECT_GT(priority3, 0);
    // Switching off libtidy's own notes keeps the accessibility messages typed as messages.
    ASSERT_EQ(e.ZOLSetFlag(configuration, 1029, 1, 0), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(check(page, nullptr, 3), ZOLENGINE_RESULT_MESSAGE_TYPE_MESSAGES), priority3);
}

TEST_F(MessageOptionsTest, TheLogHoldsOneLinePerCheckWithoutCredentials) {
    const std::filesystem::path log = folder.file("logs") / "engine.log";  // its folder is made too
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7008, utf8ToUtf16(log.string()).c_str()), 0);
    check();  // logging is off: nothing written
    EXPECT_FALSE(std::filesystem::exists(log));

    ASSERT_EQ(e.ZOLSetFlag(configuration, 1006, 8, 1), 0);
    check(kPage, u"https://anna:s3cret@example.org/a.htm?x=1");
    check({u"<p>line", u"two"}, nullptr);
    struct stat info{};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string text = fileText(log);
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find("anna"), std::string::npos);
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t([^\t\n]*)\t(errors \d+, warnings \d+, messages \d+, comments \d+)\n)");
    std::vector<std::pair<std::string, std::string>> lines;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        lines.emplace_back((*it)[1], (*it)[2]);
    }
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0].first, "https://example.org/a.htm?x=1");
    EXPECT_EQ(lines[0].second, "errors 1, warnings 5, messages 0, comments 1");
    EXPECT_EQ(lines[1].first, "page.htm");

    // A log that cannot be written fails no check.
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7008, utf8ToUtf16(folder.path().string()).c_str()), 0);
    EXPECT_GT(check(), 0);
}

TEST_F(MessageOptionsTest, TheMessageIdFileIsWrittenOnFirstUseAndReloaded) {
    const std::u16string ids = path("ids.cfg");
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7090, ids.c_str()), 0);
    ASSERT_EQ(e.ZOLSetInteger2(configuration, 13000, 42, 1), 0);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, 0x100000), 0);
    const std::string written = fileText(folder.file("ids.cfg"));
    EXPECT_EQ(written.rfind("[Zolvane message IDs]\n", 0), 0u);
    EXPECT_NE(written.find("\n42=error\n"), std::string::npos);

    write("ids.cfg",
          "\xEF\xBB\xBF[Zolvane message IDs]\r\n"
          "1106 = message\r\n"
          "1053=off\n"
          "bogus=1\n"
          "text=UNESCAPED & or unknown entity \"&zork\"\n"
          "1106=off\n"
          "1054=default,on\n");
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, 0x100000), 0);
    EXPECT_EQ(textOf(e.ZOLGetStringW(configuration, 7116)), u"\"" + ids + u"\": line 4: unknown key \"bogus\"");
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, 4008), 1);
    EXPECT_EQ(e.ZOLGetInteger2EZ(configuration, 13000, 1106), 4);
    EXPECT_EQ(e.ZOLGetInteger2EZ(configuration, 13000, 42), -1);  // replaced by the file's settings
    EXPECT_EQ(e.ZOLGetInteger2EZ(configuration, 13001, 1053), 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(configuration, 13001, 1054), 1);
    const std::int32_t result = check();
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_TYPE, messageWithId(result, kUnknownElement)),
              ZOLENGINE_MESSAGE_MESSAGE);
    EXPECT_EQ(messageWithId(result, kMissingAttribute), 0);
    EXPECT_EQ(messageWithId(result, kUnknownEntity), 0);

    // A file that is not one is refused whole: the settings stay, and 4008 says they cannot be relied on.
    write("ids.cfg", "1106=error\n");
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, 0x100000), -1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, 4008), 0);
    EXPECT_EQ(textOf(e.ZOLGetStringW(configuration, 7116)),
              u"\"" + ids + u"\": line 1: not a message-ID configuration file (the first line must be \"[Zolvane "
                            u"message IDs]\")");
    EXPECT_EQ(e.ZOLGetInteger2EZ(configuration, 13000, 1106), 4);
    write("ids.cfg", "[Zolvane message IDs]\n");
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, configuration, 0x100000), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(configuration, 4008), 1);
    EXPECT_EQ(e.ZOLGetStringW(configuration, 7116), nullptr);
}

TEST_F(MessageOptionsTest, TheSettingsSurviveARegistryRoundTrip) {
    const std::u16string ids = path("roundtrip.cfg");
    const std::u16string log = path("roundtrip.log");
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7091, u"MessageOptionsTest"), 0);
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7090, ids.c_str()), 0);
    ASSERT_EQ(e.ZOLSetStringW(configuration, 7008, log.c_str()), 0);
    ASSERT_EQ(e.ZOLSetFlag(configuration, 1006, 8, 1), 0);
    ASSERT_EQ(e.ZOLSetFlag(configuration, 1007, 4, 0), 0);
    ASSERT_EQ(e.ZOLSetInteger2(configuration, 13000, kUnknownElement, 2), 0);
    ASSERT_EQ(e.ZOLSetInteger2(configuration, 13001, kMissingAttribute, 0), 0);
    ASSERT_EQ(e.ZOLSetInteger4W(configuration, 21004, u"Unescaped & or unknown entity \"&zork\"", 0), 0);
    ASSERT_EQ(e.ZOLWriteToRegistry(0, configuration, 0), 0);

    const std::int32_t loaded = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    handles.push_back(std::exchange(configuration, loaded));  // the loaded handle checks from here
    ASSERT_EQ(e.ZOLSetStringW(loaded, 7091, u"MessageOptionsTest"), 0);
    ASSERT_EQ(e.ZOLReadFromRegistry(loaded, 0), 0);
    EXPECT_EQ(textOf(e.ZOLGetStringW(loaded, 7090)), ids);
    EXPECT_EQ(textOf(e.ZOLGetStringW(loaded, 7008)), log);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1006, 8), 1);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1007, 4), 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(loaded, 13000, kUnknownElement), 2);
    EXPECT_EQ(e.ZOLGetInteger2EZ(loaded, 13001, kMissingAttribute), 0);
    EXPECT_EQ(e.ZOLGetInteger4EZW(loaded, 21004, u"unescaped & OR unknown entity \"&ZORK\""), 0);

    const std::int32_t result = check();
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_ERRORS), 0);  // the unknown element is a warning now
    EXPECT_EQ(messageWithId(result, kMissingDoctype), 0);
    EXPECT_EQ(messageWithId(result, kMissingAttribute), 0);
    EXPECT_EQ(messageWithId(result, kUnknownEntity), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.file("roundtrip.log")));
}

// Every identifier the message options brought, with input outside what it takes: each gives its documented
// answer and nothing crashes.
TEST_F(MessageOptionsTest, EveryNewIdentifierAnswersBadInputAsDocumented) {
    const std::int32_t result = check();
    const std::int32_t messages = e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES);
    const std::u16string megabyte(1u << 20, u'x');
    const std::u16string badIds = path("bad.cfg");
    std::string hundredThousand = "[Zolvane message IDs]\n";
    for (int i = 1; i <= 100000; ++i) hundredThousand += std::to_string(i % 50000 + 1) + "=off\n";
    const auto reload = [&](const std::string& contents) {
        write("bad.cfg", contents);
        e.ZOLSetStringW(configuration, 7090, badIds.c_str());
        const std::int32_t answer = e.ZOLHTMLConfiguration(0, configuration, 0x100000);
        const std::u16string error = textOf(e.ZOLGetStringW(configuration, 7116));
        const std::u16string prefix = u"\"" + badIds + u"\": ";
        return decimalText(answer) + u" " + (error.starts_with(prefix) ? error.substr(prefix.size()) : error);
    };
    const auto typeAfterOverride = [&](std::int32_t type) {
        e.ZOLSetInteger2(configuration, 13000, kUnknownElement, type);
        const std::int32_t r = check();
        return decimalText(e.ZOLGetInteger2EZ(r, ZOLENGINE_RESULT_MESSAGE_TYPE, messageWithId(r, kUnknownElement)));
    };
    struct Row {
        const char* what;
        std::function<std::u16string()> actual;
        std::u16string expected;
    };
    const auto number = [](std::int32_t n) { return decimalText(n); };
    const Row rows[] = {
        {"11004 flag 0", [&] { return textOf(e.ZOLGetString2W(configuration, 11004, 0)); }, u"(null)"},
        {"11004 flag -1", [&] { return textOf(e.ZOLGetString2W(configuration, 11004, -1)); }, u"(null)"},
        {"11004 past the last flag", [&] { return textOf(e.ZOLGetString2W(configuration, 11004, 18)); }, u"(null)"},
        {"11004 on a result", [&] { return textOf(e.ZOLGetString2W(result, 11004, 1)); }, u"(null)"},
        {"1007 read flag 0", [&] { return number(e.ZOLGetFlag(configuration, 1007, 0)); }, u"0"},
        {"1007 read past the last", [&] { return number(e.ZOLGetFlag(configuration, 1007, 18)); }, u"0"},
        {"1007 read 0xFFFFFFFF", [&] { return number(e.ZOLGetFlag(configuration, 1007, 0xFFFFFFFFu)); }, u"0"},
        {"1007 set past the last", [&] { return number(e.ZOLSetFlag(configuration, 1007, 18, 0)); }, u"-1"},
        {"1007 set 0x80000000", [&] { return number(e.ZOLSetFlag(configuration, 1007, 0x80000000u, 0)); }, u"-1"},
        {"15005 message 0", [&] { return number(e.ZOLGetInteger2EZ(result, 15005, 0)); }, u"-1"},
        {"15014 past the end", [&] { return number(e.ZOLGetInteger2EZ(result, 15014, messages + 1)); }, u"-1"},
        {"13000 type 0", [&] { return typeAfterOverride(0); }, u"1"},
        {"13000 type 6", [&] { return typeAfterOverride(6); }, u"1"},
        {"13000 type -7", [&] { return typeAfterOverride(-7); }, u"1"},
        {"13000 type INT_MAX", [&] { return typeAfterOverride(INT_MAX); }, u"1"},
        {"13000 default", [&] { return typeAfterOverride(5); }, u"1"},
        {"13001 an ID that never occurs",
         [&] {
             e.ZOLSetInteger2(configuration, 13001, 987654321, 0);
             return number(e.ZOLGetIntegerEZ(check(), ZOLENGINE_RESULT_MESSAGES));
         },
         number(messages)},
        {"21004 a 1 MB text",
         [&] {
             e.ZOLSetInteger4W(configuration, 21004, megabyte.c_str(), 0);
             return number(e.ZOLGetInteger4EZW(configuration, 21004, megabyte.c_str())) + u" " +
                    number(e.ZOLGetIntegerEZ(check(), ZOLENGINE_RESULT_MESSAGES));
         },
         u"0 " + number(messages)},
        {"35000 flag 0", [&] { return number(e.ZOLDisplayHelp(0, 35000, 0, 0)); }, u"-1"},
        {"35000 past the last flag", [&] { return number(e.ZOLDisplayHelp(0, 35000, 18, 0)); }, u"-1"},
        {"0x8000 export", [&] { return number(e.ZOLHTMLConfiguration(0, configuration, 0x8000)); }, u"-1"},
        {"0x10000 import", [&] { return number(e.ZOLHTMLConfiguration(0, configuration, 0x10000)); }, u"-1"},
        {"0x100000 an unknown handle", [&] { return number(e.ZOLHTMLConfiguration(0, 99999, 0x100000)); }, u"-1"},
        {"message IDs: unknown keys", [&] { return reload("[Zolvane message IDs]\n1=off\nkey=on\n"); },
         u"0 line 3: unknown key \"key\""},
        {"message IDs: wrong numbers",
         [&] { return reload("[Zolvane message IDs]\n0=off\n-5=off\n99999999999=off\n"); },
         u"0 line 2: unknown key \"0\""},
        {"message IDs: unknown setting", [&] { return reload("[Zolvane message IDs]\n7=loud\n"); },
         u"0 line 2: unknown setting \"loud\" for ID 7"},
        {"message IDs: two types", [&] { return reload("[Zolvane message IDs]\n7=error,warning\n"); },
         u"0 line 2: ID 7 is given two types"},
        {"message IDs: duplicate IDs", [&] { return reload("[Zolvane message IDs]\n7=off\n7=on\n"); },
         u"0 line 3: ID 7 is given twice"},
        {"message IDs: 100,000 lines", [&] { return reload(hundredThousand); }, u"0 line 50002: ID 2 is given twice"},
        {"message IDs: invalid UTF-8", [&] { return reload("[Zolvane message IDs]\n8=off\ntext=\xC3\x28\n"); },
         u"0 line 3: not UTF-8 text"},
        {"message IDs: invalid UTF-8 header", [&] { return reload("\xFF[Zolvane message IDs]\n"); },
         u"-1 line 1: not a message-ID configuration file (the first line must be \"[Zolvane message IDs]\")"},
        {"message IDs: a folder", [&] {
             e.ZOLSetStringW(configuration, 7090, utf8ToUtf16(folder.path().string()).c_str());
             return number(e.ZOLHTMLConfiguration(0, configuration, 0x100000));
         }, u"-1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(utf16ToUtf8(row.actual()), utf16ToUtf8(row.expected));
    }
}

}  // namespace
