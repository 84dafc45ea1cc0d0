// exception_test.cpp - tests of turning the standard library's allocation failures into EOutOfMemoryError.
#include "core/exception.h"

#include "core/char16.h"
#include "tests/testsupport/exceptiontest.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

TEST(GuardAllocation, BadAllocBecomesOutOfMemoryWithTheText) {
    EXPECT_EQ(guardAllocation(u"unused", [] { return 42; }), 42) << "the result passes through";
    EXPECT_EQ(classAndMessageOf([] { guardAllocation(u"Store::grow()", []() -> int { throw std::bad_alloc(); }); }),
              u"EOutOfMemoryError: Store::grow()");

    // A callable message is built after the failure, so it can tell how far the work got.
    std::vector<int> made;
    const auto failure = [&made] { return u"Store::fill(): items: " + decimalText(made.size()); };
    EXPECT_EQ(messageOf<EOutOfMemoryError>([&] {
                  guardAllocation(failure, [&] {
                      made.assign(3, 0);
                      throw std::bad_alloc();
                  });
              }),
              u"Store::fill(): items: 3");
}

TEST(GuardAllocation, OtherExceptionsPassUnchanged) {
    EXPECT_EQ(classAndMessageOf([] { guardAllocation(u"x", [] { throw EConvertError(u"not a number"); }); }),
              u"EConvertError: not a number");
    EXPECT_THROW(guardAllocation(u"x", [] { throw std::length_error("too long"); }), std::length_error);
}
