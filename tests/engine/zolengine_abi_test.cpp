// zolengine_abi_test.cpp - the conventions every export keeps: handles, kinds, lists and the unused exports.
#include "tests/engine/engineloader.h"


#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// One export called with a handle in the place the test fills; its answer widened so texts compare with 0.
struct HandleCall {
    // Used as the trace text, so a failure names the export although all rows share one
    // expectation.
    const char* name;
    // A plain function pointer, which a lambda converts to only when it captures nothing. Whatever
    // a row needs must therefore arrive through its two parameters.
    std::intptr_t (*call)(const EngineExports& e, std::int32_t handle);
    // Kept per row because exports that answer a text signal failure with a null pointer, which
    // asNumber turns into 0, while the others use -1.
    std::intptr_t failure;       // -1, or 0 for a null text
    bool needsConfiguration;     // a job or result handle in its place is refused too
};

// Lets exports that return a text share a table with those that return a number. The value is good
// for telling null from non-null; the address itself means nothing to a test.
std::intptr_t asNumber(const void* text) { return reinterpret_cast<std::intptr_t>(text); }

// Building a u16string from a null pointer is undefined behaviour, so null is swapped for a marker
// first. An unexpected null then shows up as a readable mismatch instead of a crash.
std::u16string textOrNullForTest(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

// Everything but the handle is fixed in a row, so the handle is what varies between its calls.
// Rows marked false are not tried with a job or result handle. For ZOLFreeHandle this is
// essential: it accepts a live job, and freeing it there would spoil the wrong-kind checks of the
// later rows.
const HandleCall kHandleCalls[] = {
    {"ZOLFreeHandle", [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLFreeHandle(h, 0); },
     -1, false},
    {"ZOLGetFlag", [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLGetFlag(h, 1004, 0); },
     -1, false},
    {"ZOLSetFlag",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLSetFlag(h, 1004, 0x20000, 1); }, -1,
     false},
    {"ZOLGetIntegerEZ",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLGetIntegerEZ(h, 4017); }, -1, false},
    {"ZOLSetInteger",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLSetInteger(h, 4017, 1); }, -1, false},
    {"ZOLGetInteger2EZ",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLGetInteger2EZ(h, 13000, 650); }, -1,
     false},
    {"ZOLSetInteger2",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLSetInteger2(h, 13000, 650, 2); }, -1,
     false},
    {"ZOLGetInteger4EZW",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLGetInteger4EZW(h, 21004, u"x"); }, -1,
     false},
    {"ZOLSetInteger4W",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLSetInteger4W(h, 21004, u"x", 0); },
     -1, false},
    {"ZOLGetStringW",
     [](const EngineExports& e, std::int32_t h) { return asNumber(e.ZOLGetStringW(h, 7013)); }, 0, false},
    {"ZOLSetStringW",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLSetStringW(h, 7002, u"x"); }, -1,
     false},
    {"ZOLGetString2W",
     [](const EngineExports& e, std::int32_t h) { return asNumber(e.ZOLGetString2W(h, 11000, 0)); }, 0, false},
    {"ZOLHTMLConfiguration",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLHTMLConfiguration(0, h, 1); }, -1,
     true},
    {"ZOLReadFromRegistry",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLReadFromRegistry(h, 0); }, -1, true},
    {"ZOLWriteToRegistry",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLWriteToRegistry(0, h, 0); }, -1,
     true},
    {"ZOLOpenValidatorOptions",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t { return e.ZOLOpenValidatorOptions(0, h, 0); }, -1,
     true},
    {"ZOLRunJob (configuration)",
     [](const EngineExports& e, std::int32_t h) -> std::intptr_t {
         // A fresh, valid job for each call leaves the configuration as the one bad argument. The
         // answer is stored before the job is freed, so the clean-up cannot disturb what the row
         // reports.
         const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
         const std::int32_t result = e.ZOLRunJob(0, h, job, 0);
         e.ZOLFreeHandle(job, 0);
         return result;
     },
     -1, true},
};

// Runs every row with handles that name nothing, then the flagged rows with live handles of the
// wrong kind, and last tries wrong handles in ZOLRunJob's job place.
TEST(EngineConventions, UnknownAndWrongKindHandlesAreRefused) {
    const EngineExports& e = boundEngine();
    const std::int32_t freed = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    // An assertion, since a handle that was not really freed would make the list below test a live
    // one.
    ASSERT_EQ(e.ZOLFreeHandle(freed, 0), 0);
    // Covers zero, a number that was valid once, one far above what a few calls hand out, and both
    // ends of the range. -1 is left out on purpose: it stands for the defaults and is accepted, as
    // the run just below shows.
    const std::int32_t unknown[] = {0, freed, 7777777, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()};

    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    // A job without any source lines still gives a result handle when run with the defaults. The
    // test needs that handle as a live one of a third kind.
    const std::int32_t result = e.ZOLRunJob(0, -1, job, 0);
    ASSERT_GT(result, 0);

    for (const HandleCall& row : kHandleCalls) {
        SCOPED_TRACE(row.name);
        for (const std::int32_t handle : unknown) {
            SCOPED_TRACE(handle);
            // For the ZOLFreeHandle row, zero is refused because the second argument is 0; the
            // same zero with 1 would free every handle.
            EXPECT_EQ(row.call(e, handle), row.failure);
        }
        // Both handles are still alive here, so a refusal must come from their kind and not from a
        // stale number.
        if (row.needsConfiguration) {
            EXPECT_EQ(row.call(e, job), row.failure);
            EXPECT_EQ(row.call(e, result), row.failure);
        }
    }

    // A job handle is the only thing ZOLRunJob runs.
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    // The configuration argument is valid in these three calls, so -1 can be blamed on the job
    // place, which gets a configuration, a result and zero in turn.
    EXPECT_EQ(e.ZOLRunJob(0, configuration, configuration, 0), -1);
    EXPECT_EQ(e.ZOLRunJob(0, configuration, result, 0), -1);
    EXPECT_EQ(e.ZOLRunJob(0, configuration, 0, 0), -1);

    // Success for each handle shows that the refused calls above freed none of them. The result
    // goes last, after the configuration and the job, so it must stay valid without them.
    for (const std::int32_t handle : {configuration, job, result}) {
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0);
    }
}

// The refused kinds include 3, 32 and 34, direct neighbours of accepted ones, which would catch a
// range check used in place of an exact match.
TEST(EngineConventions, OnlyKindsOneTwoAndThirtyThreeMakeHandles) {
    const EngineExports& e = boundEngine();
    std::vector<std::int32_t> made;
    for (const std::int32_t kind : {ZOLENGINE_KIND_EDITOR_CONFIGURATION, ZOLENGINE_KIND_JOB,
                                     ZOLENGINE_KIND_BATCH_CONFIGURATION}) {
        const std::int32_t handle = e.ZOLGetNewHandle(kind);
        EXPECT_GT(handle, 0) << "kind " << kind;
        // The earlier handles are all still live, so this compares numbers that exist at the same
        // time, across kinds as well.
        for (const std::int32_t earlier : made) {
            EXPECT_NE(handle, earlier);
        }
        made.push_back(handle);
    }
    // 1000 is the engine's own number for results, which only a run makes.
    for (const std::int32_t kind : {0, -1, 3, 32, 34, 1000, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(e.ZOLGetNewHandle(kind), -1) << "kind " << kind;
    }
    // Freed only after the comparisons, so no number could have become available again while
    // uniqueness was checked.
    for (const std::int32_t handle : made) {
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0);
    }
}

// The call tested here reaches past this test's own handles to whatever the engine holds. Tests
// that share the engine must therefore create their handles themselves and not keep one from
// another test.
TEST(EngineConventions, FreeingZeroWithOneInvalidatesEveryHandle) {
    const EngineExports& e = boundEngine();
    const std::int32_t editor = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    const std::int32_t batch = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    // Made last so that its number can serve as the highest one for the comparison near the end.
    const std::int32_t result = e.ZOLRunJob(0, editor, job, 0);
    ASSERT_GT(result, 0);

    // Other combinations with the all-flag are refused and free nothing.
    EXPECT_EQ(e.ZOLFreeHandle(editor, 1), -1);
    EXPECT_EQ(e.ZOLFreeHandle(0, 2), -1);
    // Answering 0 instead of -1 says two things: the editor handle survived the refused calls, and
    // the asked flag is not set in a new configuration.
    EXPECT_EQ(e.ZOLGetFlag(editor, 1004, 0x20000), 0);

    EXPECT_EQ(e.ZOLFreeHandle(0, 1), 0);
    for (const std::int32_t handle : {editor, batch, job, result}) {
        SCOPED_TRACE(handle);
        // Read first and freed second: a handle that had survived would be caught by the read,
        // before the next line could remove it.
        EXPECT_EQ(e.ZOLGetFlag(handle, 1004, 0x20000), -1);
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), -1);
    }
    // The engine keeps working afterwards, and new handles do not take the old numbers.
    const std::int32_t next = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    // result was the newest handle before everything was freed, so a larger number shows that
    // counting went on and did not start over. A caller still holding an old number cannot hit a
    // new object by accident.
    EXPECT_GT(next, result);
    EXPECT_EQ(e.ZOLFreeHandle(next, 0), 0);
    EXPECT_EQ(e.ZOLFreeHandle(0, 1), 0);  // with nothing left to free
}

// An indexed list on a handle: every index before count answers a text, count and -1 answer null.
struct ListCase {
    const char* name;
    std::int32_t id;
    // Lists differ in their base: validation types start at 0, program flag descriptions at 1.
    std::int32_t first;  // first index of the list
    // The number of entries, not the last index. With first 1 and count 17 the valid indexes are 1
    // to 17, and 18 must answer null.
    std::int32_t count;
};

// Callers can walk a list until null comes back, without asking for its length first. The test
// holds both halves of that: no null before the end, and null right at it.
TEST(EngineConventions, NullEndsEveryIndexedList) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    // Each call with 8002 adds a line instead of replacing the text, so the job ends up with three
    // source lines. The empty one in the middle must come back as an empty text, because a null
    // there would end the list early.
    for (const char16_t* line : {u"<p>", u"", u"</p>"}) {
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, line), 0);
    }
    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);

    struct HandleList {
        std::int32_t handle;
        ListCase list;
    };
    // The handles are copied into the rows here, so the run has to come before the table. The row
    // with -1 reads a list of the defaults without any configuration handle. The three lists of
    // the result are empty after this run.
    const HandleList cases[] = {
        {configuration, {"validation types", 11000, 0, 4}},
        {-1, {"validation types of the defaults", 11000, 0, 4}},
        {configuration, {"tidy profiles (the built-in ones)", 11002, 0, 3}},
        {configuration, {"tidy profile hints", 11003, 0, 3}},
        {configuration, {"program flag descriptions", 11004, 1, 17}},
        {job, {"source lines", 10000, 0, 3}},
        {result, {"result text", 12000, 0, 0}},
        {result, {"messages", 12001, 1, 0}},
        {result, {"structure", 12002, 0, 0}},
    };
    for (const HandleList& c : cases) {
        SCOPED_TRACE(c.list.name);
        // With a count of 0 the body never runs, and the check after the loop then demands null at
        // the very first index.
        for (std::int32_t i = c.list.first; i < c.list.first + c.list.count; ++i) {
            EXPECT_NE(e.ZOLGetString2W(c.handle, c.list.id, i), nullptr) << "index " << i;
        }
        EXPECT_EQ(e.ZOLGetString2W(c.handle, c.list.id, c.list.first + c.list.count), nullptr);
        // -1 lies below the base of both kinds of list and must not be taken for a request for the
        // last entry.
        EXPECT_EQ(e.ZOLGetString2W(c.handle, c.list.id, -1), nullptr);
    }
    // Wrapped in u16string so that the characters are compared; two raw pointers would be compared
    // by address.
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(configuration, 11000, 0)), u"Full");
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(job, 10000, 2)), u"</p>");
    // This list takes two indexes, so it does not fit the table and is checked by itself.
    EXPECT_EQ(e.ZOLGetString4W(result, 20000, 0, 0), nullptr);

    for (const std::int32_t handle : {configuration, job, result}) {
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0);
    }
}

// The sixteen exports no caller uses are bound but answer -1 (or null) and write nothing.
TEST(EngineConventions, UnusedExportsAnswerMinusOne) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    // A recognisable start value, shared by every call that takes an output pointer. Any write,
    // even of 0 or -1, would replace it.
    std::int32_t out = 12345;
    struct Unused {
        const char* name;
        // Holds the finished answer, not a function: the export has already been called when the
        // row exists.
        std::intptr_t answer;
        // The default suits the exports that return a number. The one that returns a text
        // overrides it with 0, the value asNumber gives for null.
        std::intptr_t expected = -1;
    };
    // Building this array makes all the calls, in the order of the rows. The arguments are
    // ordinary ones, such as a live configuration and valid pointers, so -1 here is the export's
    // fixed answer and not a complaint about input.
    const Unused calls[] = {
        {"ZOLHandle", e.ZOLHandle(configuration, 4017)},
        {"ZOLGetInteger4W", e.ZOLGetInteger4W(configuration, 21004, u"x", &out)},
        {"ZOLGetInteger", e.ZOLGetInteger(configuration, 4017, &out)},
        {"ZOLGetInteger2", e.ZOLGetInteger2(configuration, 13000, 1, &out)},
        {"ZOLGetInteger6", e.ZOLGetInteger6(16000, 0, &out)},
        {"ZOLGetInteger6EZ", e.ZOLGetInteger6EZ(16000, 0)},
        {"ZOLGetInteger7", e.ZOLGetInteger7(configuration, 45000, 0, 0, &out)},
        {"ZOLGetNumberOfHandles", e.ZOLGetNumberOfHandles(ZOLENGINE_KIND_EDITOR_CONFIGURATION)},
        {"ZOLGetString9W", asNumber(e.ZOLGetString9W(configuration, 7013, 0, u"x")), 0},
        {"ZOLSetInteger6", e.ZOLSetInteger6(16000, 0, 1)},
        {"ZOLSetString2W", e.ZOLSetString2W(configuration, 7002, 0, u"x")},
        {"ZOLSetString8W", e.ZOLSetString8W(configuration, 7002, u"x", u"y")},
        {"ZOLSpellCheck", e.ZOLSpellCheck(31000)},
        {"ZOLSpellCheck2", e.ZOLSpellCheck2(31000, 0)},
        {"ZOLSpellCheck2W", e.ZOLSpellCheck2W(31000, u"x")},
        {"ZOLSpellCheck3W", e.ZOLSpellCheck3W(configuration, 31000, u"x")},
    };
    for (const Unused& call : calls) {
        EXPECT_EQ(call.answer, call.expected) << call.name;
    }
    // Checked once after all the calls, which is enough because a write by any of them would still
    // show.
    EXPECT_EQ(out, 12345);
    // None of them changed what the configuration holds.
    EXPECT_EQ(e.ZOLGetStringW(configuration, 7002), nullptr);
    EXPECT_EQ(e.ZOLFreeHandle(configuration, 0), 0);
}

}  // namespace

namespace {

// Bad input for one export: unknown or wrong-kind handles, null texts and pointers, indexes out of range.
struct BadInputHandles {
    // Live throughout the table, for rows whose fault lies in another argument, and for ZOLRunJob,
    // where it stands in the job's place.
    std::int32_t configuration;
    // Also live, and mostly passed where a configuration is expected, to test the check of the
    // kind.
    std::int32_t job;
    // A job handle freed before the first row runs, so it looks plausible but names nothing.
    std::int32_t unknown;
};

struct BadInputCall {
    // Must match the exported name letter for letter, since the test compares these names with the
    // export list.
    const char* name;
    std::intptr_t (*call)(const EngineExports& e, const BadInputHandles& h);
    std::intptr_t expected;  // as the ABI header says: -1, 0, or 0 for a null text or object
};

using H = BadInputHandles;
using E = EngineExports;
// Passed as an identifier, kind or index. It is the value whose negation overflows, and it lies
// below every valid range.
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

// One row for each export, in the order of ZOLENGINE_EXPORT_LIST; a new export needs its row at
// the same position. The expected answer cannot be guessed from the kind of call: ZOLGetFlag2,
// ZOLSetFlag2, ZOLSetFlag6 and ZOLSetString7W answer 0 to bad input where most others answer -1.
// Rows share the same handles, so none may change or free the live ones.
const BadInputCall kBadInput[] = {
    {"ZOLFreeHandle", [](const E& e, const H& h) -> std::intptr_t { return e.ZOLFreeHandle(h.unknown, 0); }, -1},
    {"ZOLFreeObject", [](const E& e, const H&) -> std::intptr_t { return e.ZOLFreeObject(nullptr); }, -1},
    {"ZOLHandle", [](const E& e, const H& h) -> std::intptr_t { return e.ZOLHandle(h.unknown, 0); }, -1},
    {"ZOLDisplayMessage", [](const E& e, const H&) -> std::intptr_t { return e.ZOLDisplayMessage(0, kMinInt, 0); },
     -1},
    {"ZOLDisplayHelpW",
     [](const E& e, const H&) -> std::intptr_t { return e.ZOLDisplayHelpW(0, 35001, nullptr, 0); }, -1},
    {"ZOLDisplayHelp", [](const E& e, const H&) -> std::intptr_t { return e.ZOLDisplayHelp(0, 35000, -1, 0); }, -1},
    {"ZOLGetCookies", [](const E& e, const H&) { return asNumber(e.ZOLGetCookies(nullptr)); }, 0},
    {"ZOLGetFlag", [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetFlag(h.unknown, 1004, 1); }, -1},
    {"ZOLGetFlag2", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetFlag2(kMinInt, 1); }, 0},
    {"ZOLGetInteger4W",
     [](const E& e, const H& h) -> std::intptr_t {
         // This export gives -1 to ordinary arguments as well, so the answer proves little; what
         // the row adds is that two null pointers do no harm.
         return e.ZOLGetInteger4W(h.configuration, 21004, nullptr, nullptr);
     },
     -1},
    {"ZOLGetInteger4EZW",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetInteger4EZW(h.job, 23000, nullptr); }, -1},
    {"ZOLGetInteger5W",
     [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetInteger5W(1, nullptr, nullptr); }, -1},
    {"ZOLGetInteger5EZW", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetInteger5EZW(1, nullptr); }, -1},
    {"ZOLGetLinkStatuses",
     [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetLinkStatuses(nullptr, 1, nullptr); }, -1},
    {"ZOLGetInteger",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetInteger(h.configuration, 4017, nullptr); }, -1},
    {"ZOLGetIntegerEZ", [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetIntegerEZ(h.unknown, 4017); },
     -1},
    {"ZOLGetInteger2",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetInteger2(h.configuration, 13000, -1, nullptr); },
     -1},
    {"ZOLGetInteger2EZ",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetInteger2EZ(h.configuration, 13000, kMinInt); },
     -1},
    {"ZOLGetInteger3", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetInteger3(16000, nullptr); }, -1},
    {"ZOLGetInteger3EZ", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetInteger3EZ(kMinInt); }, -1},
    {"ZOLGetInteger6", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetInteger6(1, -1, nullptr); }, -1},
    {"ZOLGetInteger6EZ", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetInteger6EZ(1, -1); }, -1},
    {"ZOLGetInteger7",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetInteger7(h.unknown, 45000, -1, -1, nullptr); },
     -1},
    {"ZOLGetInteger7EZ",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLGetInteger7EZ(h.configuration, 45000, -1, -1); }, -1},
    {"ZOLGetNewHandle", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetNewHandle(kMinInt); }, -1},
    {"ZOLGetNumberOfHandles", [](const E& e, const H&) -> std::intptr_t { return e.ZOLGetNumberOfHandles(-1); }, -1},
    {"ZOLGetStringW", [](const E& e, const H& h) { return asNumber(e.ZOLGetStringW(h.unknown, 7013)); }, 0},
    {"ZOLGetString2W",
     [](const E& e, const H& h) { return asNumber(e.ZOLGetString2W(h.configuration, 11000, 4)); }, 0},
    {"ZOLGetString3W", [](const E& e, const H&) { return asNumber(e.ZOLGetString3W(kMinInt)); }, 0},
    {"ZOLGetString4W", [](const E& e, const H& h) { return asNumber(e.ZOLGetString4W(h.job, 20000, -1, -1)); }, 0},
    {"ZOLGetString5W", [](const E& e, const H&) { return asNumber(e.ZOLGetString5W(1, nullptr)); }, 0},
    {"ZOLGetString6W", [](const E& e, const H&) { return asNumber(e.ZOLGetString6W(27000, kMinInt)); }, 0},
    {"ZOLGetString8W", [](const E& e, const H& h) { return asNumber(e.ZOLGetString8W(h.unknown, 42001, nullptr)); },
     0},
    {"ZOLGetString9W",
     [](const E& e, const H& h) { return asNumber(e.ZOLGetString9W(h.configuration, 7013, -1, nullptr)); }, 0},
    {"ZOLHTMLConfiguration",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLHTMLConfiguration(0, h.job, 1); }, -1},
    {"ZOLOpenConfigurationEditor",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLOpenConfigurationEditor(0, h.unknown, -1); }, -1},
    {"ZOLOpenValidatorOptions",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLOpenValidatorOptions(0, h.job, 0); }, -1},
    {"ZOLReadFromRegistry",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLReadFromRegistry(h.job, 0); }, -1},
    {"ZOLRunJob",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLRunJob(0, h.job, h.configuration, 0); }, -1},
    {"ZOLSetCookie", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetCookie(nullptr, nullptr); }, -1},
    {"ZOLSetFlag",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetFlag(h.configuration, 1007, 0, 1); }, -1},
    {"ZOLSetFlag2", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetFlag2(kMinInt, 0, 1); }, 0},
    {"ZOLSetFlag6", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetFlag6(39000, kMinInt, 1, 1); }, 0},
    {"ZOLSetInteger",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetInteger(h.configuration, 4005, 9); }, -1},
    {"ZOLSetInteger2",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetInteger2(h.unknown, 13000, -1, 1); }, -1},
    {"ZOLSetInteger3",
     [](const E& e, const H&) -> std::intptr_t {
         return e.ZOLSetInteger3(16000, 1);  // read-only
     },
     -1},
    {"ZOLSetInteger4W",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetInteger4W(h.unknown, 21004, nullptr, 0); }, -1},
    {"ZOLSetInteger6", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetInteger6(1, -1, 0); }, -1},
    {"ZOLSetPointer", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetPointer(kMinInt, nullptr); }, -1},
    {"ZOLSetStringW",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetStringW(h.configuration, 7001, nullptr); }, -1},
    {"ZOLSetString2W",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetString2W(h.unknown, 7002, -1, nullptr); }, -1},
    {"ZOLSetString3W", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetString3W(17000, nullptr); }, -1},
    {"ZOLSetString7W", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSetString7W(28000, -1, nullptr); },
     0},
    {"ZOLSetString8W",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSetString8W(h.unknown, 7002, nullptr, nullptr); },
     -1},
    {"ZOLSpellCheck", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSpellCheck(kMinInt); }, -1},
    {"ZOLSpellCheck2", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSpellCheck2(kMinInt, -1); }, -1},
    {"ZOLSpellCheckW", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSpellCheckW(kMinInt); }, -1},
    {"ZOLSpellCheck2W", [](const E& e, const H&) -> std::intptr_t { return e.ZOLSpellCheck2W(31000, nullptr); }, -1},
    {"ZOLSpellCheck3W",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLSpellCheck3W(h.unknown, 31000, nullptr); }, -1},
    {"ZOLWriteToRegistry",
     [](const E& e, const H& h) -> std::intptr_t { return e.ZOLWriteToRegistry(0, h.job, 0); }, -1},
};

}  // namespace

// First proves that the table is complete, then runs it, and finally checks that the live handles
// kept their values.
TEST(EngineConventions, EveryExportAnswersBadInputAsItsContractSaysWithoutACrash) {
    // The table covers every export of the list.
    std::vector<std::string> listed;
// Turns each entry of the export list into its name as text. The list is a macro that applies its
// argument to every export, so the names are never typed a second time here.
#define ZOL_LIST_NAME(name) listed.emplace_back(#name);
    ZOLENGINE_EXPORT_LIST(ZOL_LIST_NAME)
#undef ZOL_LIST_NAME
    std::vector<std::string> covered;
    for (const BadInputCall& row : kBadInput) covered.emplace_back(row.name);
    // Vector equality also compares order and length, so a missing, doubled or misplaced row
    // fails, not just a misspelt one.
    EXPECT_EQ(covered, listed);

    const EngineExports& e = boundEngine();
    // The last member starts as 0 and gets its real value in the next statement, once the two live
    // handles exist.
    BadInputHandles handles{e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION),
                            e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB), 0};
    // Taken after the live handles and freed at once. Numbers are not given out again, and no row
    // creates a handle successfully, so this one stays invalid for the whole loop.
    handles.unknown = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    ASSERT_EQ(e.ZOLFreeHandle(handles.unknown, 0), 0);  // a handle that was once valid
    for (const BadInputCall& row : kBadInput) {
        // An expectation, not an assertion, so one wrong answer does not hide those of the later
        // rows.
        EXPECT_EQ(row.call(e, handles), row.expected) << row.name;
    }
    // Nothing of the bad input reached the configuration or the job.
    EXPECT_EQ(textOrNullForTest(e.ZOLGetStringW(handles.configuration, 7001)), u"Built-in");
    // The table tried to store 9 here and expected a refusal; still reading 4 shows that the value
    // was rejected before it was stored, not merely reported as bad.
    EXPECT_EQ(e.ZOLGetIntegerEZ(handles.configuration, 4005), 4);
    // Success on both handles confirms that no row freed them along the way.
    EXPECT_EQ(e.ZOLFreeHandle(handles.configuration, 0), 0);
    EXPECT_EQ(e.ZOLFreeHandle(handles.job, 0), 0);
}
