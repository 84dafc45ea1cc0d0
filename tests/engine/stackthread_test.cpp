// stackthread_test.cpp - work run on a stack of a chosen size: a recursion deeper than a thread's usual stack
// completes, what the work throws reaches the caller, and a stack that cannot be had is said, not run.
#include "engine/stackthread.h"

#include "core/exception.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

namespace {

/// Recurses levels deep with a frame of at least 1 KiB each; the sum of the bytes keeps the frames alive.
std::size_t deepSum(int levels) {
    volatile unsigned char frame[1024];
    for (std::size_t i = 0; i < sizeof frame; ++i) frame[i] = static_cast<unsigned char>(i + levels);
    return levels == 0 ? frame[7] : frame[levels % sizeof frame] + deepSum(levels - 1);
}

TEST(StackThread, RunsARecursionDeeperThanAThreadsUsualStack) {
    // 32 MiB and more of frames, past the usual 8 MiB; the stack is given room for the sanitizers' redzones.
    constexpr int kLevels = 32 * 1024;
    std::size_t sum = 0;
    EXPECT_TRUE(engine::runWithStack(std::size_t{256} << 20, [&] { sum = deepSum(kLevels); }));
    EXPECT_GT(sum, 0u);
}

TEST(StackThread, PassesOnWhatTheWorkThrows) {
    EXPECT_THROW(engine::runWithStack(1 << 20, [] { throw Exception(u"from the work"); }), Exception);
    try {
        engine::runWithStack(1 << 20, [] { throw EOutOfMemoryError(u"no room"); });
        ADD_FAILURE() << "nothing thrown";
    } catch (const EOutOfMemoryError& error) {
        EXPECT_EQ(std::u16string(error.message()), u"no room");
    }
}

TEST(StackThread, AStackThatCannotBeHadRunsNothing) {
    bool ran = false;
    EXPECT_FALSE(engine::runWithStack(std::numeric_limits<std::size_t>::max(), [&] { ran = true; }));
    EXPECT_FALSE(ran);
}

}  // namespace
