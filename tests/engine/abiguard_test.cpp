// abiguard_test.cpp - the barrier that keeps exceptions inside the engine's exports.
#include "engine/abiguard.h"

#include "core/exception.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// Checks that abiGuard() returns the lambda's value when nothing is thrown and the given fallback
// otherwise, even for a thrown plain int, and that it writes a report to stderr.
TEST(AbiGuard, AnswersTheFallbackForWhateverIsThrown) {
    constexpr const char16_t* kNoText = nullptr;
    EXPECT_EQ(engine::abiGuard(-1, []() -> int { throw EOutOfMemoryError(u"StrStoreW::append(): 12 bytes"); }), -1);
    EXPECT_EQ(engine::abiGuard(kNoText, []() -> const char16_t* { throw std::bad_alloc(); }), nullptr);
    EXPECT_EQ(engine::abiGuard(-1, []() -> int { throw 42; }), -1);
    EXPECT_EQ(engine::abiGuard(-1, [] { return 7; }), 7);
}

// A named function of its own, because the report is searched for the name of the function around
// abiGuard(), not of the lambda that throws.
int exportThatThrows() {
    return engine::abiGuard(-1, []() -> int { throw std::bad_alloc(); });
}

TEST(AbiGuard, TheReportNamesTheExportTheExceptionWasStoppedIn) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(exportThatThrows(), -1);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("checking engine: "), std::string::npos) << report;
    EXPECT_NE(report.find("exportThatThrows"), std::string::npos) << report;
}

}  // namespace
