// optionsfile_test.cpp - engine options files: loading one (operation 1 with 7115), importing one (7114), the
// lines skipped with the first named, the user's own file paths refused, and a file that is none refused whole.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace {

std::u16string textOrNull(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

class OptionsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        handle = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    }
    void TearDown() override { EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0); }

    std::u16string write(const char* name, const std::string& contents) {
        std::ofstream(folder.file(name), std::ios::binary) << contents;
        return utf8ToUtf16(folder.file(name).string());
    }

    const EngineExports& e = boundEngine();
    TempFolder folder;
    std::int32_t handle = -1;
};

}  // namespace

TEST_F(OptionsFileTest, ALoadedFileSetsItsOptionsFileAndName) {
    const std::u16string path = write("intranet.zeo",
                                      "\xEF\xBB\xBF; saved by hand\r\n"
                                      "[Zolvane engine options]\r\n"
                                      "\n"
                                      "# network and logging\n"
                                      "Name=Intranet checks\n"
                                      "logoptions = 8\n"
                                      "SpellingOptions=0x0\n"
                                      "LinkTimeFast=-5\n"
                                      "ProxyHost= proxy.example:8080 \n"
                                      "ProgramFlags=3,12\n");
    ASSERT_EQ(e.ZOLSetStringW(handle, 7115, path.c_str()), 0);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, handle, 1), 0);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7000)), path);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7001)), u"Intranet checks");
    EXPECT_EQ(e.ZOLGetStringW(handle, 7116), nullptr);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1006, 0), 8);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1035, 0), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4017), -5);
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4018), 2000);  // not in the file: unchanged
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7002)), u" proxy.example:8080 ");  // as it stands
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 3), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 12), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 4), 1);

    // Without a name the file's own name names the configuration.
    const std::u16string unnamed = write("plain.zeo", "[Zolvane engine options]\nLogOptions=0\n");
    ASSERT_EQ(e.ZOLSetStringW(handle, 7115, unnamed.c_str()), 0);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, handle, 1), 0);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7001)), u"plain.zeo");

    // Loading without a file loads the built-in configuration again; the options taken stay.
    ASSERT_EQ(e.ZOLSetStringW(handle, 7115, u""), 0);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, handle, 1), 0);
    EXPECT_EQ(e.ZOLGetStringW(handle, 7000), nullptr);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7001)), u"Built-in");
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4017), -5);
}

TEST_F(OptionsFileTest, AnImportTakesTheOptionsAtOnceAndKeepsTheConfigurationsName) {
    const std::u16string path = write("import.zeo", "[Zolvane engine options]\nNetworkOptions=131072\n");
    EXPECT_EQ(e.ZOLSetStringW(handle, 7114, path.c_str()), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1004, 0x20000), 1);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7001)), u"Built-in");
    EXPECT_EQ(e.ZOLGetStringW(handle, 7000), nullptr);
}

TEST_F(OptionsFileTest, AFileWithoutItsHeaderIsRefusedWhole) {
    struct Case {
        const char* name;
        std::string contents;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"empty", "", u"not an engine options file (it is empty)"},
        {"comments only", "; nothing\n\n", u"not an engine options file (it is empty)"},
        {"no header", "LogOptions=8\n",
         u"line 1: not an engine options file (the first line must be \"[Zolvane engine options]\")"},
        {"not UTF-8 before the header", "\xC0\xAF\n[Zolvane engine options]\nLogOptions=8\n",
         u"line 1: not an engine options file (the first line must be \"[Zolvane engine options]\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = write("bad.zeo", c.contents);
        ASSERT_EQ(e.ZOLSetStringW(handle, 7115, path.c_str()), 0);
        EXPECT_LT(e.ZOLHTMLConfiguration(0, handle, 1), 0);
        EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7116)), u"\"" + path + u"\": " + c.reason);
        EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7000)), path);  // named for the error report
        EXPECT_EQ(e.ZOLGetFlag(handle, 1006, 0), 0);
        EXPECT_EQ(e.ZOLSetStringW(handle, 7114, path.c_str()), -1);
        EXPECT_EQ(e.ZOLGetFlag(handle, 1006, 0), 0);
    }
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7001)), u"Built-in");
    EXPECT_EQ(e.ZOLSetStringW(handle, 7116, u"mine"), -1);  // the engine's own
}

TEST_F(OptionsFileTest, LinesThatCannotBeTakenAreSkippedAndTheFirstIsNamed) {
    struct Case {
        const char* name;
        std::string line;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"no equals", "LinkTimeFast", u"\"key=value\" expected"},
        {"unknown", "LogOption=8", u"unknown option \"LogOption\""},
        {"read-only", "4005=9", u"unknown option \"4005\""},
        {"twice", "logoptions=0", u"\"logoptions\" is given twice"},
        {"bad integer", "LinkTimeFast=0x10", u"\"0x10\" is not a valid value for \"LinkTimeFast\""},
        {"too big", "LinkTimeFast=2147483648", u"\"2147483648\" is not a valid value for \"LinkTimeFast\""},
        {"bad flags", "NetworkOptions=-1", u"\"-1\" is not a valid value for \"NetworkOptions\""},
        {"bad numbers", "ProgramFlags=3,,4", u"\"3,,4\" is not a valid value for \"ProgramFlags\""},
        {"flag zero", "ProgramFlags=0", u"\"0\" is not a valid value for \"ProgramFlags\""},
        {"no such flag", "ProgramFlags=3,18", u"\"3,18\" is not a valid value for \"ProgramFlags\""},
        {"not UTF-8", "ProxyHost=\xED\xA0\x80", u"not UTF-8 text"},
        // The user's own files: an options file that comes with someone else's target list may not move them.
        {"log file", "LogFile=/tmp/elsewhere.log",
         u"\"LogFile\" is a file path of the user's own, which an options file may not set"},
        {"link checker file", "LinkCheckerConfigFile=/tmp/l.cfg",
         u"\"LinkCheckerConfigFile\" is a file path of the user's own, which an options file may not set"},
        {"tidy profiles file", "tidyprofilesfile=/tmp/t.cfg",
         u"\"TidyProfilesFile\" is a file path of the user's own, which an options file may not set"},
        {"message-ID file", "MessageIDConfigFile=/tmp/m.cfg",
         u"\"MessageIDConfigFile\" is a file path of the user's own, which an options file may not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(e.ZOLSetFlag(handle, 1006, 8, 0), 0);
        ASSERT_EQ(e.ZOLSetFlag(handle, 1004, 0x20000, 0), 0);
        const std::u16string path =
            write("skip.zeo", "[Zolvane engine options]\nLogOptions=8\n" + c.line + "\nNetworkOptions=0x20000\n");
        ASSERT_EQ(e.ZOLSetStringW(handle, 7115, path.c_str()), 0);
        EXPECT_EQ(e.ZOLHTMLConfiguration(0, handle, 1), 0);
        EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7116)), u"\"" + path + u"\": line 3: " + c.reason);
        // The lines around the skipped one are taken.
        EXPECT_EQ(e.ZOLGetFlag(handle, 1006, 8), 1);
        EXPECT_EQ(e.ZOLGetFlag(handle, 1004, 0x20000), 1);
        ASSERT_EQ(e.ZOLSetFlag(handle, 1006, 8, 0), 0);
        EXPECT_EQ(e.ZOLSetStringW(handle, 7114, path.c_str()), 0);
        EXPECT_EQ(e.ZOLGetFlag(handle, 1006, 8), 1);
    }
    // The user's own paths keep their values, whatever the files said.
    const std::int32_t fresh = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    for (const std::int32_t id : {7008, 7073, 7080, 7090}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, id)), textOrNull(e.ZOLGetStringW(fresh, id)));
    }
    EXPECT_EQ(e.ZOLFreeHandle(fresh, 0), 0);

    // A clean file leaves no note; a file of 100,000 lines is read to its end.
    const std::u16string clean = write("clean.zeo", "[Zolvane engine options]\nLogOptions=0\n");
    EXPECT_EQ(e.ZOLSetStringW(handle, 7114, clean.c_str()), 0);
    EXPECT_EQ(e.ZOLGetStringW(handle, 7116), nullptr);
    std::string many = "[Zolvane engine options]\n";
    for (int i = 0; i < 100000; ++i) many += "; filler\n";
    many += "LogOptions=8\nLogOptions=0\n";
    const std::u16string manyPath = write("many.zeo", many);
    EXPECT_EQ(e.ZOLSetStringW(handle, 7114, manyPath.c_str()), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1006, 8), 1);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7116)),
              u"\"" + manyPath + u"\": line 100003: \"LogOptions\" is given twice");
}

TEST_F(OptionsFileTest, AFileThatCannotBeReadIsNamedWithTheSystemsReason) {
    const std::u16string missing = utf8ToUtf16(folder.file("missing.zeo").string());
    const std::u16string folderPath = utf8ToUtf16(folder.path().string());
    for (const std::u16string& path : {missing, folderPath}) {
        ASSERT_EQ(e.ZOLSetStringW(handle, 7115, path.c_str()), 0);
        EXPECT_LT(e.ZOLHTMLConfiguration(0, handle, 1), 0);
        const std::u16string error = textOrNull(e.ZOLGetStringW(handle, 7116));
        EXPECT_EQ(error.rfind(u"\"" + path + u"\": ", 0), 0u) << utf16ToUtf8(error);
    }
    EXPECT_NE(textOrNull(e.ZOLGetStringW(handle, 7116)).find(u"directory"), std::u16string::npos);

    std::string big = "[Zolvane engine options]\n";
    big.append((1u << 20), ';');
    const std::u16string bigPath = write("big.zeo", big);
    EXPECT_EQ(e.ZOLSetStringW(handle, 7114, bigPath.c_str()), -1);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7116)),
              u"\"" + bigPath + u"\": larger than 1 MiB, not an engine options file");
}
