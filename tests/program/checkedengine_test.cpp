// checkedengine_test.cpp - tests of the checked engine calls on the real engine: each failure reported once with
// its own caption, the silent run results, and the job code page.
#include "program/checkedengine.h"

#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "tests/testsupport/guitest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <dlfcn.h>

namespace {

class CheckedEngineTest : public ScriptedDialogTest {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's functions while it loads, so an unresolved one fails
        // here and not in the middle of a test. RTLD_LOCAL keeps its symbols from serving
        // libraries loaded later.
        void* library = dlopen(ZOL_TEST_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        ASSERT_EQ(initDLLPointers(library), 0);
        e = &engineEntryPoints();
    }
    // Emptying the shared table also removes the fakes that some tests put over the real entry
    // points.
    void TearDown() override { engineEntryPoints() = EngineEntryPoints{}; }

    const EngineEntryPoints* e = nullptr;
};

std::vector<std::int32_t> codePagesSet;
std::int32_t recordSetInteger(std::int32_t handle, std::int32_t id, std::int32_t value) {
    // Writes to other handles or settings are accepted without being recorded, so the list holds
    // only what reached setting 5008 of job 42.
    if (handle == 42 && id == 5008) codePagesSet.push_back(value);
    return 0;
}
std::int32_t runResult = 0;
std::int32_t fakeRunJob(std::intptr_t, std::int32_t, std::int32_t, std::int32_t) { return runResult; }

}  // namespace

TEST_F(CheckedEngineTest, EachFailedCallIsReportedWithItsCaptionAndPassedOn) {
    struct Case {
        const char* name;
        std::function<std::int32_t()> call;
        const char16_t* caption;
    };
    // The captions name the engine's function and not the checked wrapper; the one for
    // checkedSetString3W comes without the W.
    const Case cases[] = {
        {"free", [] { return checkedFreeHandle(7777777, 0); }, u"Zolvane: ZOLFreeHandle() Failed"},
        {"get flag", [] { return checkedGetFlag(7777777, 1004, 0); }, u"Zolvane: ZOLGetFlag() Failed"},
        {"new handle", [] { return checkedGetNewHandle(5); }, u"Zolvane: ZOLGetNewHandle() Failed"},
        {"run", [] { return checkedRunJob(0, -1, 7777777, 0); }, u"Zolvane: ZOLRunJob() Failed"},
        {"set integer", [] { return checkedSetInteger(7777777, 4017, 1); }, u"Zolvane: ZOLSetInteger() Failed"},
        {"set text", [] { return checkedSetStringW(7777777, 7002, u"x"); }, u"Zolvane: ZOLSetStringW() Failed"},
        {"set handle-less text", [] { return checkedSetString3W(17000, u"x"); }, u"Zolvane: ZOLSetString3() Failed"},
        {"set flag", [] { return checkedSetFlag(7777777, 1004, 1, 1); }, u"Zolvane: ZOLSetFlag() Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script keeps its records across the cases, so the count is taken before each call;
        // exactly one more afterwards rules out both a missing and a doubled report.
        const std::size_t before = script.shown().size();
        // The reply has to be queued before the call, because the dialog is modal and the call
        // returns only once it is answered.
        script.reply(kIdOk);
        EXPECT_EQ(c.call(), -1);
        ASSERT_EQ(script.shown().size(), before + 1);
        EXPECT_EQ(script.shown().back().caption, c.caption);
    }
}

TEST_F(CheckedEngineTest, SuccessfulCallsShowNothing) {
    const std::int32_t job = checkedGetNewHandle(ZOLENGINE_KIND_JOB);
    ASSERT_GT(job, 0);
    EXPECT_EQ(checkedSetInteger(job, 5001, 1), 0);
    EXPECT_EQ(checkedSetStringW(job, 8002, u"<p>"), 0);
    EXPECT_EQ(checkedSetFlag(job, 1999, 1, 1), 0);
    EXPECT_EQ(checkedGetFlag(job, 1999, 1), 1);
    const std::int32_t result = checkedRunJob(0, -1, job, 0);
    EXPECT_GT(result, 0);
    // The run returns a handle separate from the job's, so both are freed. A copy is passed by
    // address, because the call overwrites it with -1, which makes a second free harmless.
    std::int32_t held = result;
    EXPECT_EQ(checkedFreeHandleAndReset(&held, 0), 0);
    EXPECT_EQ(held, -1);
    EXPECT_EQ(checkedFreeHandleAndReset(&held, 0), 0);  // -1 is left alone and nothing is called
    EXPECT_EQ(held, -1);
    // A negative handle counts as nothing to free and gives 0, unlike the unknown positive handle
    // 7777777 in the test above, which is reported.
    EXPECT_EQ(checkedFreeHandle(-5, 0), 0);
    EXPECT_EQ(checkedFreeHandle(job, 0), 0);
    EXPECT_TRUE(script.shown().empty());
}

TEST_F(CheckedEngineTest, RunResultsMinusTenAndMinusTwentyAreNotReported) {
    engineEntryPoints().ZOLRunJob = &fakeRunJob;
    for (const std::int32_t silent : {-10, -20}) {
        runResult = silent;
        EXPECT_EQ(checkedRunJob(0, -1, 3, 0), silent);
    }
    EXPECT_TRUE(script.shown().empty());
    // -11 lies between the two silent results, so this shows that -10 and -20 are exact exceptions
    // and not the ends of a range.
    runResult = -11;
    script.reply(kIdOk);
    EXPECT_EQ(checkedRunJob(0, -1, 3, 0), -11);
    EXPECT_EQ(script.shown().size(), 1u);
}

TEST_F(CheckedEngineTest, JobCodePageIsSetOnlyOnAJobWithMinusOneForAutomatic) {
    engineEntryPoints().ZOLSetInteger = &recordSetInteger;
    codePagesSet.clear();
    setJobCodePage(-1, 65001);
    setJobCodePage(42, 65001);
    setJobCodePage(42, -7);
    setJobCodePage(42, 0);
    // Of the four calls, the one with handle -1 adds nothing to the list. For job 42, 65001 and 0
    // pass unchanged, and the negative -7 is turned into -1.
    EXPECT_EQ(codePagesSet, (std::vector<std::int32_t>{65001, -1, 0}));
    EXPECT_TRUE(script.shown().empty());
}

TEST(CheckedEngineUnbound, CallsWithoutAnEngineFailInsteadOfCrashing) {
    ModalReplyScript script;
    // This test has no fixture to prepare the table, so it is emptied here instead of relying on
    // what an earlier test left.
    engineEntryPoints() = EngineEntryPoints{};
    script.reply(kIdOk);
    EXPECT_EQ(checkedSetInteger(1, 4017, 1), -1);
    EXPECT_EQ(script.shown().size(), 1u);
    setJobCodePage(1, 0);  // nothing to call, nothing shown
    EXPECT_EQ(script.shown().size(), 1u);
}
