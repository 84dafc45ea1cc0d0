// zolengine_abi_test.cpp - the conventions every export keeps: handles, kinds, lists and the unused exports.
#include "tests/engine/engineloader.h"

#include "tests/testsupport/fakexdgopen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// One export called with a handle in the place the test fills; its answer widened so texts compare with 0.
struct HandleCall {
    const char* name;
    std::intptr_t (*call)(const EngineExports& e, std::int32_t handle);
    std::intptr_t failure;       // -1, or 0 for a null text
    bool needsConfiguration;     // a job or result handle in its place is refused too
};

std::intptr_t asNumber(const void* text) { return reinterpret_cast<std::intptr_t>(text); }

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
         const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
         const std::int32_t result = e.ZOLRunJob(0, h, job, 0);
         e.ZOLFreeHandle(job, 0);
         return result;
     },
     -1, true},
};

TEST(EngineConventions, UnknownAndWrongKindHandlesAreRefused) {
    const EngineExports& e = boundEngine();
    const std::int32_t freed = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_EQ(e.ZOLFreeHandle(freed, 0), 0);
    const std::int32_t unknown[] = {0, freed, 7777777, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()};

    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    const std::int32_t result = e.ZOLRunJob(0, -1, job, 0);
    ASSERT_GT(result, 0);

    for (const HandleCall& row : kHandleCalls) {
        SCOPED_TRACE(row.name);
        for (const std::int32_t handle : unknown) {
            SCOPED_TRACE(handle);
            EXPECT_EQ(row.call(e, handle), row.failure);
        }
        if (row.needsConfiguration) {
            EXPECT_EQ(row.call(e, job), row.failure);
            EXPECT_EQ(row.call(e, result), row.failure);
        }
    }

    // A job handle is the only thing ZOLRunJob runs.
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    EXPECT_EQ(e.ZOLRunJob(0, configuration, configuration, 0), -1);
    EXPECT_EQ(e.ZOLRunJob(0, configuration, result, 0), -1);
    EXPECT_EQ(e.ZOLRunJob(0, configuration, 0, 0), -1);

    for (const std::int32_t handle : {configuration, job, result}) {
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0);
    }
}

TEST(EngineConventions, OnlyKindsOneTwoAndThirtyThreeMakeHandles) {
    const EngineExports& e = boundEngine();
    std::vector<std::int32_t> made;
    for (const std::int32_t kind : {ZOLENGINE_KIND_EDITOR_CONFIGURATION, ZOLENGINE_KIND_JOB,
                                     ZOLENGINE_KIND_BATCH_CONFIGURATION}) {
        const std::int32_t handle = e.ZOLGetNewHandle(kind);
        EXPECT_GT(handle, 0) << "kind " << kind;
        for (const std::int32_t earlier : made) {
            EXPECT_NE(handle, earlier);
        }
        made.push_back(handle);
    }
    // 1000 is the engine's own number for results, which only a run makes.
    for (const std::int32_t kind : {0, -1, 3, 32, 34, 1000, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(e.ZOLGetNewHandle(kind), -1) << "kind " << kind;
    }
    for (const std::int32_t handle : made) {
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0);
    }
}

TEST(EngineConventions, FreeingZeroWithOneInvalidatesEveryHandle) {
    const EngineExports& e = boundEngine();
    const std::int32_t editor = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    const std::int32_t batch = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    const std::int32_t result = e.ZOLRunJob(0, editor, job, 0);
    ASSERT_GT(result, 0);

    // Other combinations with the all-flag are refused and free nothing.
    EXPECT_EQ(e.ZOLFreeHandle(editor, 1), -1);
    EXPECT_EQ(e.ZOLFreeHandle(0, 2), -1);
    EXPECT_EQ(e.ZOLGetFlag(editor, 1004, 0x20000), 0);

    EXPECT_EQ(e.ZOLFreeHandle(0, 1), 0);
    for (const std::int32_t handle : {editor, batch, job, result}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(e.ZOLGetFlag(handle, 1004, 0x20000), -1);
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), -1);
    }
    // The engine keeps working afterwards, and new handles do not take the old numbers.
    const std::int32_t next = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    EXPECT_GT(next, result);
    EXPECT_EQ(e.ZOLFreeHandle(next, 0), 0);
    EXPECT_EQ(e.ZOLFreeHandle(0, 1), 0);  // with nothing left to free
}

// An indexed list on a handle: every index before count answers a text, count and -1 answer null.
struct ListCase {
    const char* name;
    std::int32_t id;
    std::int32_t first;  // first index of the list
    std::int32_t count;
};

TEST(EngineConventions, NullEndsEveryIndexedList) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    const std::int32_t job = e.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    for (const char16_t* line : {u"<p>", u"", u"</p>"}) {
        ASSERT_EQ(e.ZOLSetStringW(job, 8002, line), 0);
    }
    const std::int32_t result = e.ZOLRunJob(0, configuration, job, 0);

    struct HandleList {
        std::int32_t handle;
        ListCase list;
    };
    const HandleList cases[] = {
        {configuration, {"validation types", 11000, 0, 4}},
        {-1, {"validation types of the defaults", 11000, 0, 4}},
        {configuration, {"tidy profiles", 11002, 0, 0}},
        {configuration, {"program flag descriptions", 11004, 1, 0}},
        {job, {"source lines", 10000, 0, 3}},
        {result, {"result text", 12000, 0, 0}},
        {result, {"messages", 12001, 1, 0}},
        {result, {"structure", 12002, 0, 0}},
    };
    for (const HandleList& c : cases) {
        SCOPED_TRACE(c.list.name);
        for (std::int32_t i = c.list.first; i < c.list.first + c.list.count; ++i) {
            EXPECT_NE(e.ZOLGetString2W(c.handle, c.list.id, i), nullptr) << "index " << i;
        }
        EXPECT_EQ(e.ZOLGetString2W(c.handle, c.list.id, c.list.first + c.list.count), nullptr);
        EXPECT_EQ(e.ZOLGetString2W(c.handle, c.list.id, -1), nullptr);
    }
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(configuration, 11000, 0)), u"Full");
    EXPECT_EQ(std::u16string(e.ZOLGetString2W(job, 10000, 2)), u"</p>");
    EXPECT_EQ(e.ZOLGetString4W(result, 20000, 0, 0), nullptr);

    for (const std::int32_t handle : {configuration, job, result}) {
        EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0);
    }
}

// The sixteen exports no caller uses are bound but answer -1 (or null) and write nothing.
TEST(EngineConventions, UnusedExportsAnswerMinusOne) {
    const EngineExports& e = boundEngine();
    const std::int32_t configuration = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    std::int32_t out = 12345;
    struct Unused {
        const char* name;
        std::intptr_t answer;
        std::intptr_t expected = -1;
    };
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
    EXPECT_EQ(out, 12345);
    // None of them changed what the configuration holds.
    EXPECT_EQ(e.ZOLGetStringW(configuration, 7002), nullptr);
    EXPECT_EQ(e.ZOLFreeHandle(configuration, 0), 0);
}

// 35001 hands the address or file to the desktop's program for it; help topics wait for the engine's windows.
TEST(EngineDisplay, OpensThroughTheDesktopsAssociatedProgram) {
    const EngineExports& e = boundEngine();
    FakeXdgOpen xdg;
    xdg.install();
    EXPECT_EQ(e.ZOLDisplayHelpW(0, 35001, u"https://example.com/help?m=1&v=2", 16), 0);
    EXPECT_EQ(xdg.argument(), "https://example.com/help?m=1&v=2");
    xdg.forget();
    for (const char16_t* text : {static_cast<const char16_t*>(nullptr), u""}) {
        EXPECT_EQ(e.ZOLDisplayHelpW(0, 35001, text, 0), -1);
    }
    EXPECT_EQ(e.ZOLDisplayHelpW(0, 35002, u"Validator Options", 0), -1);
    EXPECT_EQ(e.ZOLDisplayHelpW(0, 34999, u"https://example.com/", 0), -1);
    EXPECT_FALSE(xdg.ran());

    FakeXdgOpen failing;
    failing.install(/*status=*/3);
    EXPECT_EQ(e.ZOLDisplayHelpW(0, 35001, u"/no/such/file.htm", 0), -1);
}

}  // namespace
