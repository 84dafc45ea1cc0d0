// editruler_test.cpp - the marks of the edit views' rulers: where they stand, their lengths and numbers.
#include "platform/edit/editruler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct MarksCase {
    int origin;
    double unit;
    int length;
    std::vector<RulerMark> marks;
};

TEST(EditRuler, MarksStandAtEachUnitWithLongerOnesAtFivesAndNumberedTens) {
    const MarksCase cases[] = {
        {0, 0, 100, {}},   // a unit of no width draws nothing rather than looping
        {0, 10, 0, {}},
        {5, 10, 30, {{5, 2, 0}, {15, 0, 0}, {25, 0, 0}}},   // the text's start is a long mark without a number
        {0, 3, 34, {{0, 2, 0}, {3, 0, 0}, {6, 0, 0}, {9, 0, 0}, {12, 0, 0}, {15, 1, 0}, {18, 0, 0}, {21, 0, 0},
                    {24, 0, 0}, {27, 0, 0}, {30, 2, 10}, {33, 0, 0}}},
        // Scrolled right: units left of the strip are skipped, the first shown keeps its own number.
        {-95, 10, 30, {{5, 2, 10}, {15, 0, 0}, {25, 0, 0}}},
        {-101, 10, 20, {{9, 0, 0}, {19, 0, 0}}},
        {200, 10, 100, {}},   // the text starts right of the strip
        // A character 8.5 pixels wide: the tenth column ends at 85, not at 80 as whole pixels would put it.
        {0, 8.5, 90, {{0, 2, 0}, {8, 0, 0}, {17, 0, 0}, {25, 0, 0}, {34, 0, 0}, {42, 1, 0}, {51, 0, 0}, {59, 0, 0},
                      {68, 0, 0}, {76, 0, 0}, {85, 2, 10}}},
        {-20, 8.5, 10, {{5, 0, 0}}},  // scrolled by a fraction: unit 3 at -20 + 25
    };
    for (const MarksCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << "/" << c.unit << "/" << c.length);
        EXPECT_EQ(rulerMarks(c.origin, c.unit, c.length), c.marks);
    }
}

}  // namespace
