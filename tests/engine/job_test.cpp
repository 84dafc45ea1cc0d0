// job_test.cpp - job handles: the values the engine refuses, the input lines, files, and a run's result.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace {

// Gives each test a fresh job handle of its own and frees it afterwards. TearDown expects the free
// to answer 0, so a test must not free `job` itself; any other handle it opens is its own to
// release.
class JobTest : public ::testing::Test {
protected:
    void SetUp() override { job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB); }
    void TearDown() override { EXPECT_EQ(e.ZOLFreeHandle(job, 0), 0); }

    const EngineExports& e = boundEngine();
    std::int32_t job = -1;
};

TEST_F(JobTest, RefusesKindsAndValidationTypesItDoesNotHave) {
    struct Case {
        std::int32_t id;
        std::int32_t value;
        std::int32_t answer;
    };
    // The 5001 rows probe both ends and the gaps: 14 and 16 are taken but 15 between them is not,
    // and 20 is taken but 21 is not. For 5004 the edges are 0 and 3, with -1 and 4 refused on
    // either side.
    const Case cases[] = {
        {5001, 1, 0},   {5001, 6, 0},   {5001, 8, 0},  {5001, 14, 0},  {5001, 16, 0}, {5001, 20, 0},
        {5001, 0, -1},  {5001, 15, -1}, {5001, 17, -1}, {5001, 21, -1}, {5001, -1, -1},
        {5004, 0, 0},   {5004, 3, 0},   {5004, 4, -1}, {5004, -1, -1}, {5004, -2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.ZOLSetInteger(job, c.id, c.value), c.answer) << c.id << " = " << c.value;
    }
    // A refused value leaves the one before it.
    ASSERT_EQ(e.ZOLSetInteger(job, 5001, 6), 0);
    EXPECT_EQ(e.ZOLSetInteger(job, 5001, 15), -1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(job, 5001), 6);
}

TEST_F(JobTest, LinesAppendUntilAFreshInputStarts) {
    for (const char16_t* line : {u"<!DOCTYPE html>", u"<title>x</title>"}) {
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, line), 0);
    }
    // Held across the next append on purpose, to show that growing the list leaves the text it
    // points to intact. It must not be read after the 5003 call below, which drops the lines.
    const char16_t* first = e.ZOLGetString2W(job, 10000, 0);
    ASSERT_EQ(e.ZOLSetStringW(job, 8002, u"<p>"), 0);
    EXPECT_EQ(std::u16string(first), u"<!DOCTYPE html>");  // appending does not move earlier lines
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(job, 10000, 2)), u"<p>");

    EXPECT_EQ(e.ZOLSetInteger(job, 5003, 0), 0);
    EXPECT_EQ(e.ZOLGetString2W(job, 10000, 0), nullptr);

    // Other texts are kept as set, as the script's read of 8000 expects.
    EXPECT_EQ(e.ZOLSetStringW(job, 8000, u"[Untitled]"), 0);
    EXPECT_EQ(std::u16string(e.ZOLGetStringW(job, 8000)), u"[Untitled]");
    EXPECT_EQ(e.ZOLGetStringW(job, 8007), nullptr);  // no error text
}

TEST_F(JobTest, ALineReadStaysWholeWhileAnotherThreadStartsAFreshInput) {
    // Long enough to need heap storage, so a text released too early would be freed memory and not
    // bytes still sitting inside a string object.
    const std::u16string line = u"<p>a line longer than any short-string buffer holds</p>";
    constexpr int kRounds = 4000;
    // Both threads add to this count, and it is judged once on the main thread after the join,
    // which keeps gtest's checks out of the writer.
    std::atomic<int> faults{0};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; round < kRounds; ++round) {
            // A fresh input frees every line the reader may be holding.
            if (e.ZOLSetInteger(job, 5003, 0) != 0 || e.ZOLSetStringW(job, 8002, line.c_str()) != 0) {
                ++faults;
            }
        }
        done = true;
    });
    while (!done.load()) {
        const char16_t* read = e.ZOLGetString2W(job, 10000, 0);
        // The text stays this thread's until its next ZOLGetString2W, across other calls that let the writer in.
        e.ZOLGetIntegerEZ(job, 5001);
        if (read && std::u16string(read) != line) {
            ++faults;
        }
    }
    // The thread must be joined before `writer` goes out of scope, since destroying a joinable
    // std::thread ends the process.
    writer.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST_F(JobTest, RunGivesAResultOfItsOwn) {
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_EQ(e.ZOLSetInteger(job, 5001, 6), 0);
    for (const char16_t* line : {u"<!DOCTYPE html>", u"<html><head><title>t</title></head><body></body></html>"}) {
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, line), 0);
    }

    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
    // Running the same job a second time shows that a run does not use up its lines, and that each
    // run answers with a separate handle.
    const std::int32_t again = e.ZOLRunJob(0, -1, job, 0);  // -1: the built-in defaults
    ASSERT_GT(result, 0);
    ASSERT_GT(again, 0);
    EXPECT_NE(result, again);
    EXPECT_NE(result, job);

    // A clean page: only the checker's note on the document kind, a comment.
    for (const std::int32_t count : {6000, 6001, 6002, 6007, 6009, 6020, 6024}) {
        EXPECT_EQ(e.ZOLGetIntegerEZ(result, count), 0) << count;
    }
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6003), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6008), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6023), -1);  // the document keeps its code page
    EXPECT_EQ(e.ZOLGetFlag(result, 3002, 0), 0);
    EXPECT_EQ(e.ZOLGetFlag(result, 3001, 2), 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15000, 2), -1);  // past the last message

    // The caller's requests are accepted; the counts are the run's and refuse writes.
    EXPECT_EQ(e.ZOLSetInteger(result, 6005, 1), 0);
    EXPECT_EQ(e.ZOLSetInteger(result, 6000, 5), -1);
    // The refused write of 5 must leave the count at the run's own 0.
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6000), 0);

    // The result outlives the job and the configuration it came from.
    EXPECT_EQ(e.ZOLFreeHandle(configuration, 0), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(result, 6003), 1);
    EXPECT_EQ(e.ZOLFreeHandle(result, 0), 0);
    EXPECT_EQ(e.ZOLFreeHandle(again, 0), 0);
}

}  // namespace

namespace {

// Binary mode keeps CR, LF and zero bytes exactly as given, where text mode on Windows would turn
// LF into CR LF. The stream closes on return, so the bytes are on file before the engine opens it.
void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Building a std::u16string from a null pointer is undefined, so null becomes a visible marker and
// a missing text fails the comparison without crashing the test.
std::u16string textOrNull(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

TEST_F(JobTest, FileModeDecodesTheFileIntoTheJobsLines) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t codePage;  // 5008
        std::u16string secondLine;
        std::int32_t bom;       // 5013 after the run
    };
    // Every row holds two lines, split by CR LF, LF or CR, and the first also ends in a break that
    // must not add a third. The UTF-16 rows pass a length of 12 because the literal would
    // otherwise stop at its first zero byte: 2 bytes of mark plus five 2-byte units. The bytes C3
    // A9 appear both ways: detection (-1) reads them as one é, while code page 1252 reads two
    // characters.
    const Case cases[] = {
        {"utf8bom.htm", "\xEF\xBB\xBF<p>\r\n<b>\xC3\xA9\xF0\x9F\x98\x80</b>\n", -1, u"<b>\u00E9\U0001F600</b>", 1},
        {"utf16le.htm", std::string("\xFF\xFE<\0p\0>\0\n\0\xE9\0", 12), -1, u"\u00E9", 4},
        {"utf16be.htm", std::string("\xFE\xFF\0<\0p\0>\0\r\0\xE9", 12), -1, u"\u00E9", 2},
        {"legacy.htm", "<p>\r<b>caf\xE9</b>", -1, u"<b>caf\u00E9</b>", 8},  // no declaration, not UTF-8
        {"declared.htm", "<p>\n<meta charset=\"iso-8859-7\">\xE1", -1, u"<meta charset=\"iso-8859-7\">\u03B1", 8},
        {"plainutf8.htm", "<p>\n\xC3\xA9", -1, u"\u00E9", 8},
        {"given.htm", "<p>\n\xC3\xA9", 1252, u"\u00C3\u00A9", 8},  // 5008 wins over detection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name).string();
        writeBytes(path, c.bytes);
        // A new job per row keeps one file's lines, code page and 5013 value from reaching the
        // next.
        const std::int32_t fileJob = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_EQ(e.ZOLSetInteger(fileJob, 5001, 6), 0);
        ASSERT_EQ(e.ZOLSetInteger(fileJob, 5008, c.codePage), 0);
        ASSERT_EQ(e.ZOLSetStringW(fileJob, 8000, utf8ToUtf16(path).c_str()), 0);
        ASSERT_EQ(e.ZOLSetFlag(fileJob, 2000, 0x10 | 0x800 | 0x2, 1), 0);
        const std::int32_t result = e.ZOLRunJob(0, -1, fileJob, 0);
        EXPECT_GT(result, 0);
        // The decoded lines are read back from the job, not from the result, through the same
        // 10000 index that serves lines given by 8002.
        EXPECT_EQ(textOrNull(e.ZOLGetString2W(fileJob, 10000, 0)), u"<p>");
        EXPECT_EQ(textOrNull(e.ZOLGetString2W(fileJob, 10000, 1)), c.secondLine);
        EXPECT_EQ(e.ZOLGetString2W(fileJob, 10000, 2), nullptr);
        EXPECT_EQ(e.ZOLGetIntegerEZ(fileJob, 5013), c.bom);
        EXPECT_EQ(e.ZOLGetStringW(fileJob, 8007), nullptr);
        e.ZOLFreeHandle(result, 0);
        e.ZOLFreeHandle(fileJob, 0);
    }
}

TEST_F(JobTest, AFileThatCannotBeReadFailsTheRunWithItsReason) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(e.ZOLSetInteger(job, 5001, 6), 0);
    ASSERT_EQ(e.ZOLSetInteger(job, 5000, 1), 0);
    // No 8000 text has been set yet, so the run has no file to open. It answers with a negative
    // number in place of a handle, and there is nothing to free.
    EXPECT_LT(e.ZOLRunJob(0, -1, job, 0), 0);
    EXPECT_NE(textOrNull(e.ZOLGetStringW(job, 8007)), u"(null)");  // no file named

    const std::u16string missing = utf8ToUtf16(folder.file("missing.htm").string());
    ASSERT_EQ(e.ZOLSetStringW(job, 8000, missing.c_str()), 0);
    EXPECT_LT(e.ZOLRunJob(0, -1, job, 0), 0);
    EXPECT_NE(textOrNull(e.ZOLGetStringW(job, 8007)).find(u"missing.htm"), std::u16string::npos);

    // A folder exists at this path but has no bytes to read as a file, so the path being present
    // is not enough for the run to succeed.
    const std::u16string folderItself = utf8ToUtf16(folder.path().string());
    ASSERT_EQ(e.ZOLSetStringW(job, 8000, folderItself.c_str()), 0);
    EXPECT_LT(e.ZOLRunJob(0, -1, job, 0), 0);

    // A run that succeeds clears the text of the failed one.
    writeBytes(folder.file("ok.htm"), "<p>");
    // The same job is reused after three failed runs, so a null 8007 below shows that the old
    // reason was cleared and not merely never set.
    ASSERT_EQ(e.ZOLSetStringW(job, 8000, utf8ToUtf16(folder.file("ok.htm").string()).c_str()), 0);
    const std::int32_t result = e.ZOLRunJob(0, -1, job, 0);
    EXPECT_GT(result, 0);
    EXPECT_EQ(e.ZOLGetStringW(job, 8007), nullptr);
    e.ZOLFreeHandle(result, 0);
}

TEST_F(JobTest, ABreakInsideAGivenLineKeepsTheLinesOfLaterMessages) {
    ASSERT_EQ(e.ZOLSetInteger(job, 5001, 6), 0);
    for (const char16_t* line : {u"<!DOCTYPE html><title>t</title><body>", u"<p>a\rb\nc</p>", u"<foo>"}) {
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, line), 0);
    }
    const std::int32_t result = e.ZOLRunJob(0, -1, job, 0);
    ASSERT_GT(result, 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15001, 1), 3);
    EXPECT_EQ(e.ZOLGetInteger2EZ(result, 15002, 1), 1);
    e.ZOLFreeHandle(result, 0);
}

TEST_F(JobTest, ManyLinesAppendAndReadBack) {
    constexpr int kLines = 100000;
    for (int i = 0; i < kLines; ++i) {
        // ASSERT stops at the first refused append, so a failure is reported once and not up to
        // 100000 times.
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, u"<p>line</p>"), 0);
    }
    EXPECT_EQ(textOrNull(e.ZOLGetString2W(job, 10000, kLines - 1)), u"<p>line</p>");
    // Indexes start at 0, so 99999 is the last line and 100000 is the first one past the end,
    // which answers null.
    EXPECT_EQ(e.ZOLGetString2W(job, 10000, kLines), nullptr);
}

}  // namespace
