// engineglobal_test.cpp - the engine's handle-less values: the editor's introduction, the unknown-identifier
// policy, the update reminder day and the per-thread lifetime of returned texts.
#include "tests/engine/engineloader.h"

#include "engine/daynumber.h"

#include "zolvane_version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

namespace {

std::intptr_t spellCallback(const char16_t*, std::int32_t) { return 0; }
const char16_t* dictionaryNames(std::int32_t, std::int32_t) { return nullptr; }

std::u16string textOrNull(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

TEST(EngineGlobal, AnswersTheEditorsIntroduction) {
    const EngineExports& e = boundEngine();
    // The engine's version is the program's, from the generated version constants.
    const std::int32_t ownVersion = zolversion::kEngineVersion;
    const std::u16string ownVersionText = engineVersionText(ownVersion);
    // In the editor's order: identification, version, editor version; then, once accepted, start flag and
    // callbacks; the application window comes from the main window later.
    EXPECT_EQ(e.ZOLSetInteger3(16025, 0x5A4F4C), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16000), ownVersion);
    EXPECT_EQ(e.ZOLSetString3W(17006, ownVersionText.c_str()), 0);
    EXPECT_EQ(e.ZOLSetFlag2(26000, 8, 1), 0);
    EXPECT_EQ(e.ZOLSetPointer(30002, reinterpret_cast<ZOLGenericFunction>(&spellCallback)), 0);
    EXPECT_EQ(e.ZOLSetPointer(30003, reinterpret_cast<ZOLGenericFunction>(&dictionaryNames)), 0);
    const auto window = static_cast<std::intptr_t>(0x7ffd12345678);
    EXPECT_EQ(e.ZOLSetInteger3(16008, window), 0);

    std::int32_t version = 0;
    EXPECT_EQ(e.ZOLGetInteger3(16000, &version), 0);
    EXPECT_EQ(version, ownVersion);
    EXPECT_EQ(textOrNull(e.ZOLGetString3W(17000)), ownVersionText);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16025), 0x5A4F4C);
    EXPECT_EQ(textOrNull(e.ZOLGetString3W(17006)), ownVersionText);
    EXPECT_EQ(e.ZOLGetFlag2(26000, 8), 1);
    EXPECT_EQ(e.ZOLGetFlag2(26000, 1), 0);  // not stopping link checks
    EXPECT_EQ(e.ZOLGetInteger3EZ(16008), -1);  // a window handle does not fit the 32-bit answer

    // Read-only and unknown registrations are refused.
    EXPECT_EQ(e.ZOLSetInteger3(16000, 170000), -1);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16000), ownVersion);
    EXPECT_EQ(e.ZOLSetString3W(17000, u"99.0000"), -1);
    EXPECT_EQ(e.ZOLSetPointer(30099, reinterpret_cast<ZOLGenericFunction>(&spellCallback)), -1);
}

TEST(EngineGlobal, UnknownIdentifiersAnswerNothingUntilSet) {
    const EngineExports& e = boundEngine();
    std::int32_t out = 12345;
    EXPECT_EQ(e.ZOLGetInteger3EZ(15999), -1);
    EXPECT_EQ(e.ZOLGetInteger3(15999, &out), -1);
    EXPECT_EQ(out, 12345);
    EXPECT_EQ(e.ZOLGetInteger3(16000, nullptr), -1);
    EXPECT_EQ(e.ZOLGetFlag2(25999, 1), 0);
    EXPECT_EQ(e.ZOLGetString3W(17999), nullptr);

    EXPECT_EQ(e.ZOLSetInteger3(15999, -7), 0);
    EXPECT_EQ(e.ZOLGetInteger3(15999, &out), 0);
    EXPECT_EQ(out, -7);
    if constexpr (sizeof(std::intptr_t) > sizeof(std::int32_t)) {
        EXPECT_EQ(e.ZOLSetInteger3(15998, std::intptr_t{1} << 40), -1);  // only 16008 is pointer-wide
    }
    EXPECT_EQ(e.ZOLSetFlag2(25999, 0x30, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag2(25999, 0), 0x30);
    EXPECT_EQ(e.ZOLSetString3W(17999, u"kept"), 0);
    EXPECT_EQ(textOrNull(e.ZOLGetString3W(17999)), u"kept");

    // 16001 resets the link results when set to 0 and counts the links to check when read; it keeps nothing.
    EXPECT_EQ(e.ZOLSetInteger3(16001, 0), 0);
    EXPECT_EQ(e.ZOLSetInteger3(16001, 5), -1);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16001), 0);
}

TEST(EngineGlobal, UpdateReminderDayStartsTodayAndMovesWhenTheUserDeclines) {
    const EngineExports& e = boundEngine();
    const std::int32_t today = engine::todayDayNumber();
    EXPECT_EQ(e.ZOLGetInteger3EZ(16027), today);

    ASSERT_EQ(e.ZOLSetInteger3(16027, today - 30), 0);
    EXPECT_EQ(e.ZOLSetInteger3(16017, 1), 0);      // not the decline bit
    EXPECT_EQ(e.ZOLGetInteger3EZ(16027), today - 30);
    EXPECT_EQ(e.ZOLSetInteger3(16017, 16), 0);
    EXPECT_EQ(e.ZOLGetInteger3EZ(16027), today);

    // After the quick check (16026) the editor reminds when the day is 14 or more days back or after today;
    // the day it reads then starts the next period, so the reminder comes at most every 14 days.
    struct Case {
        std::int32_t day;
        std::int32_t afterwards;
    };
    const Case cases[] = {{today - 30, today}, {today - 14, today}, {today - 13, today - 13}, {today, today},
                          {today + 2, today}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day - today);
        ASSERT_EQ(e.ZOLSetInteger3(16027, c.day), 0);
        EXPECT_EQ(e.ZOLGetInteger3EZ(16027), c.day) << "no quick check yet: nothing moves";
        EXPECT_EQ(e.ZOLSetInteger3(16026, 1), 0);
        EXPECT_EQ(e.ZOLGetInteger3EZ(16027), c.day);
        EXPECT_EQ(e.ZOLGetInteger3EZ(16027), c.afterwards);
    }
}

TEST(EngineGlobal, ReturnedTextsAreNotDisturbedByOtherThreads) {
    const EngineExports& e = boundEngine();
    ASSERT_EQ(e.ZOLSetString3W(17998, u"first value of a text longer than a short-string buffer"), 0);
    const char16_t* mine = e.ZOLGetString3W(17998);

    std::thread other([&e] {
        for (int i = 0; i < 100; ++i) {
            e.ZOLSetString3W(17998, u"second");
            e.ZOLGetString3W(17998);
        }
    });
    other.join();

    EXPECT_EQ(std::u16string(mine), u"first value of a text longer than a short-string buffer");
    EXPECT_EQ(textOrNull(e.ZOLGetString3W(17998)), u"second");
}

}  // namespace
