// batchcalls_test.cpp - the engine as the batch engine calls it: combined messages with their count, prefix and
// note, every occurrence listed again, compaction of jobs and results, every identifier the batch reads on every
// handle kind, and the main thread changing options while worker threads check, run tools and check links.
#include "tests/engine/engineloader.h"

#include "core/char16.h"
#include "tests/testsupport/loopbackserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string textOf(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

/// A batch check of lines (kind 6, job flags as the batch sets them) under configuration; the job and the result.
struct BatchRun {
    std::int32_t job = -1;
    std::int32_t result = -1;
};

BatchRun batchCheck(const EngineExports& e, std::int32_t configuration, const std::vector<std::u16string>& lines,
                    bool combine) {
    BatchRun run;
    run.job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetFlag(run.job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_SINGLE_CHECK, 0);
    e.ZOLSetFlag(run.job, ZOLENGINE_JOB_FLAGS2, ZOLENGINE_JOBFLAG2_COMBINE_SIMILAR, combine ? 1 : 0);
    e.ZOLSetFlag(run.job, ZOLENGINE_JOB_FLAGS2, ZOLENGINE_JOBFLAG2_LINK_POSITIONS, 1);
    e.ZOLSetInteger(run.job, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_CHECK_HTML);
    e.ZOLSetFlag(run.job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_GATHER_DOCUMENT_DATA | ZOLENGINE_JOBFLAG_BATCH_RUN, 1);
    e.ZOLSetStringW(run.job, ZOLENGINE_JOB_DOCUMENT_NAME, u"/batch/page.htm");
    e.ZOLSetInteger(run.job, ZOLENGINE_JOB_INPUT_MODE, ZOLENGINE_INPUT_LINES);
    for (const std::u16string& line : lines) e.ZOLSetStringW(run.job, ZOLENGINE_JOB_APPEND_LINE, line.c_str());
    e.ZOLSetFlag(run.job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_NOT_FOR_EDITOR, 1);
    run.result = e.ZOLRunJob(0, configuration, run.job, 0);
    return run;
}

const std::vector<std::u16string> kRepeats = {
    u"<!DOCTYPE html><html><head><title>t</title></head><body>",
    u"<img src=\"a.png\">",
    u"<img src=\"b.png\"> <img src=\"c.png\">",
    u"<a href=\"x.htm\">x</a> <a href=\"y.htm\">y</a>",
    u"</body></html>",
};

/// The messages as the report reads them: line, text, the further occurrences and the code.
std::vector<std::u16string> rows(const EngineExports& e, std::int32_t result) {
    std::vector<std::u16string> out;
    for (std::int32_t i = 1; i <= e.ZOLGetIntegerEZ(result, ZOLENGINE_RESULT_MESSAGES); ++i) {
        out.push_back(decimalText(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_LINE, i)) + u" " +
                      textOf(e.ZOLGetString2W(result, ZOLENGINE_RESULT_MESSAGE_TEXT, i)) + u" +" +
                      decimalText(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_COMBINED, i)) + u" code " +
                      decimalText(e.ZOLGetInteger2EZ(result, ZOLENGINE_RESULT_MESSAGE_GROUP, i)));
    }
    return out;
}

TEST(BatchCalls, SimilarMessagesCombineIntoTheirFirstWithACountAndTheNote) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const BatchRun apart = batchCheck(e, configuration, kRepeats, /*combine=*/false);
    const BatchRun together = batchCheck(e, configuration, kRepeats, /*combine=*/true);
    ASSERT_GT(apart.result, 0);
    ASSERT_GT(together.result, 0);

    const std::vector<std::u16string> separate = rows(e, apart.result);
    ASSERT_EQ(separate.size(), 4u);
    EXPECT_EQ(e.ZOLGetStringW(apart.result, ZOLENGINE_RESULT_NOTE), nullptr);
    const std::vector<std::u16string> combined = rows(e, together.result);
    ASSERT_EQ(combined.size(), 2u) << "the three images' messages become one";
    EXPECT_EQ(combined[0], u"2 <img> lacks \"alt\" attribute +2 code " + decimalText(ZOLENGINE_CODE_NOTE));
    EXPECT_EQ(combined[1], u"0 Document content looks like HTML5 +0 code 0");
    // The counts stay those of every occurrence, so the summary and the report heading agree with a plain run.
    EXPECT_EQ(e.ZOLGetIntegerEZ(together.result, ZOLENGINE_RESULT_WARNINGS),
              e.ZOLGetIntegerEZ(apart.result, ZOLENGINE_RESULT_WARNINGS));
    EXPECT_NE(textOf(e.ZOLGetStringW(together.result, ZOLENGINE_RESULT_NOTE)).find(u"combined"), std::u16string::npos);
    for (const std::int32_t h : {apart.job, apart.result, together.job, together.result, configuration}) {
        EXPECT_EQ(e.ZOLFreeHandle(h, 0), 0);
    }
}

// A result handed back to an open document lists every occurrence again, as a run without folding does; after
// compaction the occurrences are gone and the folded list stays.
TEST(BatchCalls, EveryMessageListsTheFoldedRepeatsAgainUntilCompaction) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const BatchRun apart = batchCheck(e, configuration, kRepeats, /*combine=*/false);
    const BatchRun together = batchCheck(e, configuration, kRepeats, /*combine=*/true);
    const BatchRun compacted = batchCheck(e, configuration, kRepeats, /*combine=*/true);
    ASSERT_GT(apart.result, 0);
    ASSERT_GT(together.result, 0);
    ASSERT_GT(compacted.result, 0);
    const std::vector<std::u16string> separate = rows(e, apart.result);
    const std::vector<std::u16string> folded = rows(e, compacted.result);
    ASSERT_NE(separate, folded);

    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_EQ(e.ZOLSetInteger(together.result, ZOLENGINE_RESULT_EVERY_MESSAGE, 1), 0);
        EXPECT_EQ(rows(e, together.result), separate);
        EXPECT_EQ(e.ZOLGetStringW(together.result, ZOLENGINE_RESULT_NOTE), nullptr);
        for (const std::int32_t id : {ZOLENGINE_RESULT_ERRORS, ZOLENGINE_RESULT_WARNINGS, ZOLENGINE_RESULT_MESSAGES}) {
            EXPECT_EQ(e.ZOLGetIntegerEZ(together.result, id), e.ZOLGetIntegerEZ(apart.result, id)) << id;
        }
    }
    EXPECT_EQ(e.ZOLSetInteger(apart.result, ZOLENGINE_RESULT_EVERY_MESSAGE, 1), 0);
    EXPECT_EQ(rows(e, apart.result), separate);

    EXPECT_EQ(e.ZOLSetInteger(compacted.result, ZOLENGINE_RESULT_COMPACT, 1), 0);
    EXPECT_EQ(e.ZOLSetInteger(compacted.result, ZOLENGINE_RESULT_EVERY_MESSAGE, 1), 0);
    EXPECT_EQ(rows(e, compacted.result), folded);
    EXPECT_NE(e.ZOLGetStringW(compacted.result, ZOLENGINE_RESULT_NOTE), nullptr);
    for (const BatchRun& run : {apart, together, compacted}) {
        EXPECT_EQ(e.ZOLFreeHandle(run.job, 0), 0);
        EXPECT_EQ(e.ZOLFreeHandle(run.result, 0), 0);
    }
    EXPECT_EQ(e.ZOLFreeHandle(configuration, 0), 0);
}

TEST(BatchCalls, MessageCodesNameTheirPrefixAndTypes) {
    const EngineExports& e = boundEngine();
    struct Case {
        std::int32_t id;
        std::int32_t number;
        const char16_t* text;  // null: none
    };
    const Case cases[] = {
        {ZOLENGINE_MESSAGE_TYPE_NAMES, ZOLENGINE_MESSAGE_ERROR, u"Error"},
        {ZOLENGINE_MESSAGE_TYPE_NAMES, ZOLENGINE_MESSAGE_MESSAGE, u"Message"},
        {ZOLENGINE_MESSAGE_TYPE_NAMES, 0, nullptr},
        {ZOLENGINE_MESSAGE_TYPE_NAMES, 5, nullptr},
        {ZOLENGINE_MESSAGE_CODE_PREFIXES, 0, u""},
        {ZOLENGINE_MESSAGE_CODE_PREFIXES, ZOLENGINE_CODE_NOTE, u""},
        {ZOLENGINE_MESSAGE_CODE_PREFIXES, ZOLENGINE_GROUP_STYLE, u"Style"},
        {ZOLENGINE_MESSAGE_CODE_PREFIXES, ZOLENGINE_GROUP_ACCESSIBILITY | ZOLENGINE_CODE_NOTE, u"Accessibility"},
        {ZOLENGINE_MESSAGE_CODE_PREFIXES, ZOLENGINE_GROUP_STYLE | ZOLENGINE_GROUP_ACCESSIBILITY, u"Accessibility"},
        {ZOLENGINE_MESSAGE_CODE_PREFIXES, -1, nullptr},
        {27004, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.number));
        EXPECT_EQ(textOf(e.ZOLGetString6W(c.id, c.number)), textOf(c.text));
    }
}

TEST(BatchCalls, CompactionKeepsWhatTheReportReads) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const BatchRun run = batchCheck(e, configuration, kRepeats, /*combine=*/true);
    ASSERT_GT(run.result, 0);
    e.ZOLSetInteger(run.result, ZOLENGINE_RESULT_WANT_TAG_COUNTS, 1);
    const std::int32_t links = e.ZOLGetInteger4EZW(run.result, ZOLENGINE_RESULT_ARRAY_BY_NAME, u"links");
    const std::int32_t title = e.ZOLGetInteger4EZW(run.result, ZOLENGINE_RESULT_ARRAY_BY_NAME, u"documenttitletext");
    ASSERT_EQ(e.ZOLGetInteger2EZ(run.result, ZOLENGINE_RESULT_ARRAY_LENGTH, links), 5);  // three images, two anchors
    ASSERT_GT(e.ZOLGetIntegerEZ(run.result, ZOLENGINE_RESULT_TAG_ROWS), 0);
    const std::vector<std::u16string> before = rows(e, run.result);
    const std::u16string note = textOf(e.ZOLGetStringW(run.result, ZOLENGINE_RESULT_NOTE));
    const std::int32_t warnings = e.ZOLGetIntegerEZ(run.result, ZOLENGINE_RESULT_WARNINGS);

    EXPECT_EQ(e.ZOLSetInteger(run.job, ZOLENGINE_JOB_COMPACT, 1), 0);
    EXPECT_EQ(e.ZOLSetInteger(run.result, ZOLENGINE_RESULT_COMPACT, 1), 0);
    EXPECT_EQ(rows(e, run.result), before);
    EXPECT_EQ(textOf(e.ZOLGetStringW(run.result, ZOLENGINE_RESULT_NOTE)), note);
    EXPECT_EQ(e.ZOLGetIntegerEZ(run.result, ZOLENGINE_RESULT_WARNINGS), warnings);
    EXPECT_EQ(textOf(e.ZOLGetString4W(run.result, ZOLENGINE_RESULT_ARRAY_TEXT, title, 0)), u"t");
    for (std::int32_t line = 0; line < static_cast<std::int32_t>(kRepeats.size()); ++line) {
        EXPECT_EQ(textOf(e.ZOLGetString2W(run.job, ZOLENGINE_JOB_SOURCE_LINES, line)),
                  kRepeats[static_cast<std::size_t>(line)]);
    }
    // What the report no longer reads is gone, and reading it answers as past the end.
    EXPECT_EQ(e.ZOLGetInteger2EZ(run.result, ZOLENGINE_RESULT_ARRAY_LENGTH, links), 0);
    EXPECT_EQ(e.ZOLGetString4W(run.result, ZOLENGINE_RESULT_ARRAY_TEXT, links, 0), nullptr);
    EXPECT_EQ(e.ZOLGetString2W(run.result, ZOLENGINE_RESULT_TAG_NAME, 0), nullptr);
    EXPECT_EQ(e.ZOLGetString2W(run.result, ZOLENGINE_RESULT_STRUCTURE_TEXT, 0), nullptr);
    // The exports are made again from the messages kept.
    EXPECT_NE(e.ZOLGetString2W(run.result, ZOLENGINE_RESULT_CSV_LINES, 1), nullptr);
    for (const std::int32_t h : {run.job, run.result, configuration}) EXPECT_EQ(e.ZOLFreeHandle(h, 0), 0);
}

// Every identifier the batch engine and its report use, read and written on each handle kind, on -1 and on a
// handle that does not exist: the documented answer, and never a crash.
TEST(BatchCalls, BatchIdentifiersAnswerOnEveryHandleKind) {
    const EngineExports& e = boundEngine();
    const std::int32_t editor = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    const std::int32_t batch = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const BatchRun run = batchCheck(e, batch, kRepeats, /*combine=*/true);
    ASSERT_GT(run.result, 0);
    constexpr std::int32_t kNoHandle = 987654;
    const std::int32_t handles[] = {editor, batch, run.job, run.result, -1, kNoHandle, 0};

    const std::int32_t flagIds[] = {ZOLENGINE_OPTION_BATCH_OPTIONS, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOB_FLAGS2,
                                    ZOLENGINE_RESULT_TOOL_FLAGS, ZOLENGINE_RESULT_RUN_FLAGS};
    const std::int32_t integerIds[] = {4004, 4016, 4017, 4018, 5000, 5001, 5003, 5004, 5008, 5009, 6000, 6001,
                                       6003, 6009, 6020, 6021, 6022};
    const std::int32_t textIds[] = {7091, 7115, 8000, 8004, 8006, 8007, 8008, 9005};
    const std::int32_t indexedIds[] = {15000, 15001, 15002, 15003, 15008, 15013, 15015, 15018};
    const std::int32_t listIds[] = {10000, 12001, 12004};
    const std::int32_t indexes[] = {-1, 0, 1, 2, 1000000, INT32_MIN};
    const std::int32_t values[] = {0, 1, -1, INT32_MAX};
    for (const std::int32_t h : handles) {
        SCOPED_TRACE("handle " + std::to_string(h));
        const bool exists = h != kNoHandle && h != 0;
        const bool writable = exists && h != -1;
        for (const std::int32_t id : flagIds) {
            const std::int32_t answer = e.ZOLGetFlag(h, id, 1);
            EXPECT_TRUE(exists ? (answer == 0 || answer == 1) : answer == -1) << id;
        }
        for (const std::int32_t id : integerIds) {
            if (!exists) {
                EXPECT_EQ(e.ZOLGetIntegerEZ(h, id), -1) << id;
            }
        }
        for (const std::int32_t id : textIds) {
            const char16_t* text = e.ZOLGetStringW(h, id);
            if (!exists) {
                EXPECT_EQ(text, nullptr) << id;
            }
        }
        for (const std::int32_t id : indexedIds) {
            for (const std::int32_t index : indexes) {
                const std::int32_t answer = e.ZOLGetInteger2EZ(h, id, index);
                if (!exists || index < 0 || index > 2) {
                    EXPECT_EQ(answer, -1) << id << " " << index;
                }
            }
        }
        for (const std::int32_t id : listIds) {
            for (const std::int32_t index : indexes) {
                const char16_t* text = e.ZOLGetString2W(h, id, index);
                if (!exists || index < 0 || index == 1000000) {
                    EXPECT_EQ(text, nullptr) << id << " " << index;
                }
            }
        }
        if (h != run.result) {
            EXPECT_EQ(e.ZOLGetInteger4EZW(h, ZOLENGINE_RESULT_ARRAY_BY_NAME, u"metadesctext"), -1);
        }
        EXPECT_EQ(e.ZOLGetString4W(h, ZOLENGINE_RESULT_ARRAY_TEXT, -1, 0), nullptr);
        // Writes: refused without a handle and through -1; taken (or kept, for identifiers of another kind)
        // on every handle, read-only counts excepted.
        EXPECT_EQ(e.ZOLSetFlag(h, ZOLENGINE_JOB_FLAGS2, ZOLENGINE_JOBFLAG2_COMBINE_SIMILAR, 1), writable ? 0 : -1);
        EXPECT_EQ(e.ZOLSetFlag(h, ZOLENGINE_OPTION_BATCH_OPTIONS, 2, 0), writable ? 0 : -1);
        for (const std::int32_t value : values) {
            EXPECT_EQ(e.ZOLSetInteger(h, 4004, value), writable ? 0 : -1);
        }
    }
    // The compaction requests on their own kinds, any number of times.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(e.ZOLSetInteger(run.job, ZOLENGINE_JOB_COMPACT, 1), 0);
        EXPECT_EQ(e.ZOLSetInteger(run.result, ZOLENGINE_RESULT_COMPACT, 1), 0);
    }
    EXPECT_EQ(e.ZOLSetInteger(run.result, ZOLENGINE_RESULT_ERRORS, 5), -1) << "a count is read-only";

    // Handle-less values of the batch and the update check.
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_HELP_COOKIE), 0);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_HELP_COOKIE, 1), -1);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_HELP_COOKIE), 0);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_VALIDATE_ALL_ENDED, 1), 0);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_VALIDATE_ALL_ENDED, 0), 0);
    EXPECT_GE(e.ZOLGetInteger3EZ(ZOLENGINE_LINK_CHECK_THREADS), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_TLS_USABLE), 1);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_LINKS_CHECKED_SINCE_MARK, 0), 0);
    EXPECT_EQ(e.ZOLSetInteger3(ZOLENGINE_LINKS_CHECKED_SINCE_MARK, 3), -1);
    std::int32_t out = -7;
    EXPECT_EQ(e.ZOLGetInteger3(ZOLENGINE_HELP_COOKIE, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(e.ZOLGetInteger3(ZOLENGINE_HELP_COOKIE, nullptr), -1);

    for (const std::int32_t h : {run.job, run.result, editor, batch}) EXPECT_EQ(e.ZOLFreeHandle(h, 0), 0);
}

// The main thread changes options and flags while two threads check pages under the same configuration, a third
// runs tools and the link checker works: every check gives one of the answers its options allow, and the
// sanitizers (ASan here, ThreadSanitizer in `make tsan`) see no fault and no race.
TEST(BatchCalls, OptionsChangeWhileThreadsCheckRunToolsAndCheckLinks) {
    // The test build of the library, as the link checker's tests use: the link-check counters of this round
    // stay out of the tests that read those of the editor's library.
    static const EngineLibrary library(ZOL_TEST_ENGINE_SCRIPTED);
    ASSERT_EQ(library.status(), EngineLibrary::kLoaded);
    const EngineExports& e = library.exports();
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.route("/page", LoopbackRoute());
    server.setRecording(false);
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_CONNECT_TIMEOUT, 30000);
    e.ZOLSetInteger(configuration, ZOLENGINE_OPTION_LINK_STALL_TIMEOUT, 30000);
    const BatchRun plain = batchCheck(e, configuration, kRepeats, /*combine=*/false);
    const std::int32_t allMessages = e.ZOLGetIntegerEZ(plain.result, ZOLENGINE_RESULT_MESSAGES);
    const std::int32_t altId = e.ZOLGetInteger2EZ(plain.result, ZOLENGINE_RESULT_MESSAGE_ID, 1);
    ASSERT_EQ(allMessages, 4);
    ASSERT_GT(altId, 0);
    e.ZOLFreeHandle(plain.job, 0);
    e.ZOLFreeHandle(plain.result, 0);

    constexpr int kRuns = 40;
    std::atomic<int> finished{0};
    std::atomic<int> wrongAnswers{0};
    const auto checker = [&](bool combine) {
        for (int i = 0; i < kRuns; ++i) {
            const BatchRun run = batchCheck(e, configuration, kRepeats, combine);
            const std::int32_t messages = e.ZOLGetIntegerEZ(run.result, ZOLENGINE_RESULT_MESSAGES);
            // All four, or without the three hidden by their ID; combined, two or one.
            const bool allowed = combine ? (messages == 2 || messages == 1) : (messages == 4 || messages == 1);
            if (!allowed) ++wrongAnswers;
            for (std::int32_t m = 1; m <= messages; ++m) {
                e.ZOLGetString2W(run.result, ZOLENGINE_RESULT_MESSAGE_TEXT, m);
                e.ZOLGetString6W(ZOLENGINE_MESSAGE_CODE_PREFIXES,
                                 e.ZOLGetInteger2EZ(run.result, ZOLENGINE_RESULT_MESSAGE_GROUP, m));
            }
            e.ZOLGetStringW(run.result, ZOLENGINE_RESULT_NOTE);
            e.ZOLSetInteger(run.job, ZOLENGINE_JOB_COMPACT, 1);
            e.ZOLSetInteger(run.result, ZOLENGINE_RESULT_COMPACT, 1);
            e.ZOLGetString2W(run.job, ZOLENGINE_JOB_SOURCE_LINES, 1);
            e.ZOLFreeHandle(run.result, 0);
            e.ZOLFreeHandle(run.job, 0);
        }
        ++finished;
    };
    const auto tools = [&] {
        for (int i = 0; i < kRuns; ++i) {
            for (const std::int32_t kind : {ZOLENGINE_JOBKIND_TIDY, ZOLENGINE_JOBKIND_LOWER_CASE}) {
                const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
                e.ZOLSetInteger(job, ZOLENGINE_JOB_KIND, kind);
                e.ZOLSetStringW(job, ZOLENGINE_JOB_APPEND_LINE, u"<P>one<P>two");
                e.ZOLSetFlag(job, ZOLENGINE_JOB_FLAGS, ZOLENGINE_JOBFLAG_LINES_GIVEN, 1);
                const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);
                if (result <= 0 || e.ZOLGetFlag(result, ZOLENGINE_RESULT_RUN_FLAGS, ZOLENGINE_RUN_TOOL_FAILED) != 0) {
                    ++wrongAnswers;
                }
                e.ZOLFreeHandle(result, 0);
                e.ZOLFreeHandle(job, 0);
            }
        }
        ++finished;
    };
    std::vector<std::thread> threads;
    threads.emplace_back(checker, false);
    threads.emplace_back(checker, true);
    threads.emplace_back(tools);

    // The link checker runs meanwhile: a round over a few loopback links.
    for (int i = 0; i < 8; ++i) {
        e.ZOLSetString3W(ZOLENGINE_SUBMIT_LINK, utf8ToUtf16(server.url("/page?n=" + std::to_string(i))).c_str());
    }
    const std::int32_t linkJob = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(linkJob, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK);
    e.ZOLSetStringW(linkJob, ZOLENGINE_JOB_APPEND_LINE, u"0");
    e.ZOLSetStringW(linkJob, ZOLENGINE_JOB_APPEND_LINE, u"0");
    EXPECT_EQ(e.ZOLRunJob(0, configuration, linkJob, ZOLENGINE_LINKRUN_DEFAULT), 0);

    // The main thread toggles what the runs read until the workers are done.
    for (int turn = 0; finished.load() < 3; ++turn) {
        const bool on = turn % 2 == 0;
        e.ZOLSetInteger2(configuration, ZOLENGINE_OPTION_MESSAGE_ID_ENABLED, altId, on ? 0 : 1);
        e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_CSS_CHECKING, ZOLENGINE_CHECKER_ON, on ? 1 : 0);
        e.ZOLSetFlag(configuration, ZOLENGINE_OPTION_BATCH_OPTIONS, ZOLENGINE_BATCH_LINK_ROUND_STARTED, 0);
        e.ZOLSetStringW(configuration, ZOLENGINE_OPTION_PATH_MAPPING_RULES, on ? u"/batch=>http://example.com" : u"");
        e.ZOLSetFlag2(ZOLENGINE_FLAGS, ZOLENGINE_FLAG_LINK_OPTIONS_CHANGED, 0);
        e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_CHECKED);
        e.ZOLGetInteger3EZ(ZOLENGINE_LAST_REMINDER_DAY);
        std::this_thread::yield();
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    // The round ends by itself (the links answer at once); a stop would leave links queued for the next test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_CHECKED) < 8 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_CHECKED), 8);
    // An empty round puts the round's counters (16001, 16012) back to 0 for the tests after this one.
    const std::int32_t emptyRound = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    e.ZOLSetInteger(emptyRound, ZOLENGINE_JOB_KIND, ZOLENGINE_JOBKIND_LINK_CHECK);
    EXPECT_EQ(e.ZOLRunJob(0, configuration, emptyRound, ZOLENGINE_LINKRUN_DEFAULT), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(ZOLENGINE_LINKS_TO_CHECK), 0);
    EXPECT_EQ(e.ZOLFreeHandle(configuration, 0), 0);
    e.ZOLFreeHandle(0, ZOLENGINE_FREE_ALL);  // joins the link-check workers
}

}  // namespace
