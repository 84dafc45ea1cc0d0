// daynumber_test.cpp - the day number that the update reminder (16027) keeps.
#include "engine/daynumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace {

struct DayCase {
    int year, month, day;
    std::int32_t number;
};
// It grows by one a day within a month, but 29 February and 1 March 2016 are two numbers apart.
constexpr DayCase kDays[] = {{2016, 3, 4, 736419}, {2016, 2, 29, 736414}, {2016, 3, 1, 736416}};

TEST(DayNumber, FollowsTheEditorsFormula) {
    for (std::size_t i = 0; i < std::size(kDays); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(engine::dayNumber(kDays[i].year, kDays[i].month, kDays[i].day), kDays[i].number);
    }
}

}  // namespace
