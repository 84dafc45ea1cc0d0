// runtimestate_test.cpp - tests of the application layer's part of the run-time state: the built-in inserters.
#include "app/runtimestate.h"

#include "editor/inserterclass.h"
#include "program/volatileclass.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

namespace {

using RuntimeStateTest = ProgramTest;

}  // namespace

// Compares the inserter list that exists after start() with a fixed table, slot by slot, so a
// changed order, name or default position fails here.
TEST_F(RuntimeStateTest, BuiltInInsertersSitInTheirSlots) {
    start();
    struct Row {
        std::int32_t kind;
        const char16_t* caption;
        const char16_t* toolbar;
        const char16_t* prefix;
        std::int32_t top, left;
    };
    // A row's index is the slot it is checked against, so row order matters. The kinds do not rise
    // with it: slot 2 holds 8192, slot 4 holds 4096. Positions step by 50 and 10, so slot 3
    // expects top 100 + 3 * 50 = 250 and left 10 + 3 * 10 = 40.
    const Row rows[] = {
        {1, u"HTML Inserter", u"TagInserterMenuSPX", u"TagInserter", 100, 10},
        {2, u"CSS Inserter", u"CSSInserterMenuSPX", u"CSSInserter", 150, 20},
        {8192, u"User Inserter", u"UserInserterMenuSPX", u"UserInserter", 200, 30},
        {16384, u"JavaScript Inserter", u"JavaScriptInserterMenuSPX", u"JavaScriptInserter", 250, 40},
        {4096, u"PHP Inserter", u"PHPInserterMenuSPX", u"PHPInserter", 300, 50},
    };
    const auto& list = *state().inserters;
    EXPECT_EQ(list.sparse, 1);
    for (std::uint32_t slot = 0; slot < std::size(rows); ++slot) {
        SCOPED_TRACE(slot);
        const inserterclass* ins = list.getPointer(slot);
        // Ends the test at an empty slot, because the checks below read through the pointer.
        ASSERT_NE(ins, nullptr);
        EXPECT_EQ(ins->kind, rows[slot].kind);
        EXPECT_EQ(ins->caption.toU16String(), rows[slot].caption);
        EXPECT_EQ(ins->toolbarName.toU16String(), rows[slot].toolbar);
        EXPECT_EQ(ins->registryKeyName.toU16String(), rows[slot].prefix);
        EXPECT_EQ(ins->top, rows[slot].top);
        EXPECT_EQ(ins->left, rows[slot].left);
        // From here on the expected values are the same for all five inserters, so they have no
        // column in the table.
        EXPECT_EQ(ins->width, 300);
        EXPECT_TRUE(ins->configFile.isEmpty());
        EXPECT_EQ(ins->items, nullptr);
    }
}
