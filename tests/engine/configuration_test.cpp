// configuration_test.cpp - the option table of configuration handles and the policy for identifiers it lacks.
#include "tests/engine/engineloader.h"

#include "platform/base/registrystore.h"
#include "support/globalconfigclass.h"
#include "tests/testsupport/registrytest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace {

std::u16string textOrNull(const char16_t* text) { return text ? std::u16string(text) : u"(null)"; }

class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { handle = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION); }
    void TearDown() override { EXPECT_EQ(e.ZOLFreeHandle(handle, 0), 0); }

    const EngineExports& e = boundEngine();
    std::int32_t handle = -1;
};

struct FlagDefault {
    std::int32_t id;
    std::uint32_t mask;
    std::int32_t answer;
};
constexpr FlagDefault kFlagDefaults[] = {
    {1004, 0x20000, 0},  // online
    {1006, 8, 0},        // no log
    {1021, 0x100000, 0}, {1022, 1, 1}, {1029, 1, 1}, {1032, 0x10000, 0}, {1035, 0x20, 1},
    {1039, 0, 0},  // mask 0 reads the whole word: destructive script functions not allowed
    {1007, 12, 1},  // program flags are on
};

struct IntegerDefault {
    std::int32_t id;
    std::int32_t answer;
};
constexpr IntegerDefault kIntegerDefaults[] = {{4003, 0}, {4005, 4}, {4006, 1}, {4008, 1}, {4017, 500}, {4018, 2000}};

struct TextDefault {
    std::int32_t id;
    const char16_t* answer;  // null: no text
};
constexpr TextDefault kTextDefaults[] = {
    {7000, nullptr}, {7001, u"Built-in"}, {7002, nullptr}, {7013, u"HH:mm:ss"}, {7014, u"yyyy-MM-dd"},
};

TEST_F(ConfigurationTest, EveryKindAndTheDefaultsHandleStartFromTheTable) {
    const std::int32_t batch = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    for (const std::int32_t h : {handle, batch, -1}) {
        SCOPED_TRACE(h);
        for (const FlagDefault& f : kFlagDefaults) {
            EXPECT_EQ(e.ZOLGetFlag(h, f.id, f.mask), f.answer) << f.id;
        }
        for (const IntegerDefault& i : kIntegerDefaults) {
            EXPECT_EQ(e.ZOLGetIntegerEZ(h, i.id), i.answer) << i.id;
        }
        for (const TextDefault& t : kTextDefaults) {
            EXPECT_EQ(textOrNull(e.ZOLGetStringW(h, t.id)), textOrNull(t.answer)) << t.id;
        }
    }
    EXPECT_EQ(e.ZOLFreeHandle(batch, 0), 0);
}

TEST_F(ConfigurationTest, FlagWordsAreReadAndWrittenByMask) {
    const std::int32_t other = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);

    EXPECT_EQ(e.ZOLSetFlag(handle, 1004, 0x20000, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1004, 0x20000), 1);  // 1, not the bit, as the offline toggle expects
    EXPECT_EQ(e.ZOLGetFlag(other, 1004, 0x20000), 0);   // each handle has its own values

    EXPECT_EQ(e.ZOLSetFlag(handle, 1041, 2, 1), 0);
    EXPECT_EQ(e.ZOLSetFlag(handle, 1041, 8, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1041, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1041, 2), 1);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1041, 0), 10);
    EXPECT_EQ(e.ZOLSetFlag(handle, 1041, 2, 0), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1041, 0), 8);

    // A default that is on can be switched off without touching its other bits.
    EXPECT_EQ(e.ZOLSetFlag(handle, 1035, 1, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1035, 0), 0x21);

    EXPECT_EQ(e.ZOLFreeHandle(other, 0), 0);
}

TEST_F(ConfigurationTest, ProgramFlagsAreAddressedByNumber) {
    EXPECT_EQ(e.ZOLSetFlag(handle, 1007, 12, 0), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 12), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 13), 1);   // not a bit mask: 12 is not 4 | 8
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 4), 1);
    // Only the flags of the table exist: others read as unknown flags and cannot be set.
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 500), 0);
    EXPECT_EQ(e.ZOLSetFlag(handle, 1007, 500, 1), -1);
    EXPECT_EQ(e.ZOLSetFlag(handle, 1007, 12, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 12), 1);
    // There is no flag 0 (callers only pass numbers above 0).
    EXPECT_EQ(e.ZOLGetFlag(handle, 1007, 0), 0);
    EXPECT_EQ(e.ZOLSetFlag(handle, 1007, 0, 1), -1);
}

TEST_F(ConfigurationTest, SettersKeepValuesOfEveryShape) {
    EXPECT_EQ(e.ZOLSetInteger(handle, 4017, 750), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4017), 750);
    EXPECT_EQ(e.ZOLSetStringW(handle, 7091, u"ZOLEditor"), 0);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7091)), u"ZOLEditor");
    EXPECT_EQ(e.ZOLSetStringW(handle, 7008, nullptr), 0);  // a null text is the empty text
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7008)), u"");

    // Per message ID and per message text.
    EXPECT_EQ(e.ZOLSetInteger2(handle, 13000, 650, 2), 0);
    EXPECT_EQ(e.ZOLGetInteger2EZ(handle, 13000, 650), 2);
    EXPECT_EQ(e.ZOLGetInteger2EZ(handle, 13000, 651), -1);
    EXPECT_EQ(e.ZOLGetInteger2EZ(handle, 13001, 650), -1);
    EXPECT_EQ(e.ZOLSetInteger4W(handle, 21004, u"<p> is empty", 0), 0);
    EXPECT_EQ(e.ZOLGetInteger4EZW(handle, 21004, u"<p> is empty"), 0);
    EXPECT_EQ(e.ZOLGetInteger4EZW(handle, 21004, u"<p> is"), -1);
    EXPECT_EQ(e.ZOLGetInteger4EZW(handle, 21005, u"<p> is empty"), -1);
}

TEST_F(ConfigurationTest, UnknownIdentifiersAnswerTheirShapesNothingUntilSet) {
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4999), -1);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1999, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1999, 0), 0);
    EXPECT_EQ(e.ZOLGetStringW(handle, 7999), nullptr);
    // Each shape has its own identifiers: 1004 is a flag, not an integer.
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 1004), -1);

    EXPECT_EQ(e.ZOLSetInteger(handle, 4999, 42), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4999), 42);
    EXPECT_EQ(e.ZOLSetFlag(handle, 1999, 4, 1), 0);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1999, 4), 1);
    EXPECT_EQ(e.ZOLGetFlag(handle, 1999, 0), 4);
    EXPECT_EQ(e.ZOLSetStringW(handle, 7999, u"kept"), 0);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7999)), u"kept");
}

TEST_F(ConfigurationTest, ReadOnlyValuesAndTheDefaultsHandleRefuseWrites) {
    EXPECT_EQ(e.ZOLSetInteger(handle, 4005, 9), -1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4005), 4);
    EXPECT_EQ(e.ZOLSetStringW(handle, 7001, u"mine"), -1);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7001)), u"Built-in");

    EXPECT_EQ(e.ZOLSetFlag(-1, 1004, 0x20000, 1), -1);
    EXPECT_EQ(e.ZOLSetInteger(-1, 4017, 1), -1);
    EXPECT_EQ(e.ZOLSetStringW(-1, 7114, u"options.veo"), -1);
    EXPECT_EQ(e.ZOLSetInteger2(-1, 13000, 650, 1), -1);
    EXPECT_EQ(e.ZOLGetFlag(-1, 1004, 0x20000), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(-1, 4017), 500);
}

TEST_F(ConfigurationTest, TextStaysValidOnTheCallingThreadUntilItsNextRead) {
    ASSERT_EQ(e.ZOLSetStringW(handle, 7002, u"proxy.example"), 0);
    const char16_t* host = e.ZOLGetStringW(handle, 7002);
    for (std::int32_t id = 7500; id < 7600; ++id) {
        ASSERT_EQ(e.ZOLSetStringW(handle, id, u"another option that does not fit a short buffer"), 0);
    }
    ASSERT_EQ(e.ZOLSetStringW(handle, 7002, u"a new proxy host that does not fit a short buffer"), 0);
    EXPECT_EQ(std::u16string(host), u"proxy.example");
    EXPECT_EQ(std::u16string(e.ZOLGetStringW(handle, 7002)), u"a new proxy host that does not fit a short buffer");
}

TEST_F(ConfigurationTest, TwoThreadsSetAndReadOneTextWithoutDisturbingEachOther) {
    // One text fits a string's inline buffer and the other does not, so every set frees or allocates storage: a
    // read that handed out a pointer into the stored text would leave the reader with freed memory.
    const std::u16string texts[] = {u"short", u"a proxy host name far longer than any short-string buffer holds"};
    constexpr int kRounds = 4000;
    std::atomic<int> faults{0};
    auto setAndRead = [&](int first) {
        for (int round = 0; round < kRounds; ++round) {
            if (e.ZOLSetStringW(handle, 7002, texts[(first + round) % 2].c_str()) != 0) {
                ++faults;
            }
            // Whichever thread set it last, the text read is one of the two, whole; it stays this thread's until
            // its next ZOLGetStringW, across other calls that let the other thread in.
            const char16_t* read = e.ZOLGetStringW(handle, 7002);
            e.ZOLGetIntegerEZ(handle, 4017);
            const std::u16string copy = read ? read : u"(null)";
            if (copy != texts[0] && copy != texts[1]) {
                ++faults;
            }
        }
    };
    std::thread first(setAndRead, 0);
    std::thread second(setAndRead, 1);
    first.join();
    second.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST_F(ConfigurationTest, LoadingSucceedsWithTheBuiltInConfigurationOnly) {
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, handle, 1), 0);
    EXPECT_EQ(e.ZOLHTMLConfiguration(0, handle, 256), 0);  // the editor may close
    EXPECT_EQ(e.ZOLReadFromRegistry(handle, 0), 0);

    // An options file that does not exist fails to load, so the batch says it is not used.
    const std::int32_t batch = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    ASSERT_EQ(e.ZOLSetStringW(batch, 7115, u"/tmp/batch.veo"), 0);
    EXPECT_LT(e.ZOLHTMLConfiguration(0, batch, 1), 0);
    EXPECT_EQ(e.ZOLFreeHandle(batch, 0), 0);
}

TEST_F(ConfigurationTest, TheLogFileDefaultsToAFileInThePerUserDataFolder) {
    const EnvGuard dataHome("XDG_DATA_HOME", "/home/someone/.data");
    const std::u16string expected =
        std::u16string(u"/home/someone/.data") + GlobalConfigClass::kDataSubFolder + u"/engine.log";
    for (const std::int32_t h : {handle, -1}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(textOrNull(e.ZOLGetStringW(h, 7008)), expected);
    }
    ASSERT_EQ(e.ZOLSetStringW(handle, 7008, u"/var/log/mine.log"), 0);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(handle, 7008)), u"/var/log/mine.log");
}

TEST_F(ConfigurationTest, OptionsSavedForAClientAreLoadedForThatClientOnly) {
    ASSERT_EQ(e.ZOLSetStringW(handle, 7091, u"EngineTestEditor"), 0);
    ASSERT_EQ(e.ZOLSetFlag(handle, 1006, 8, 1), 0);        // logging on
    ASSERT_EQ(e.ZOLSetFlag(handle, 1035, 0x20, 0), 0);     // a flag word with a default bit cleared
    ASSERT_EQ(e.ZOLSetInteger(handle, 4017, 750), 0);
    ASSERT_EQ(e.ZOLSetStringW(handle, 7002, u"proxy.example"), 0);
    ASSERT_EQ(e.ZOLSetFlag(handle, 1007, 12, 0), 0);       // program flags are on unless stored off
    ASSERT_EQ(e.ZOLSetFlag(handle, 1007, 3, 0), 0);
    ASSERT_EQ(e.ZOLSetInteger2(handle, 13000, 5, 2), 0);   // kept in the message-ID file, not the registry
    EXPECT_EQ(e.ZOLWriteToRegistry(0, handle, 0), 0);

    // The values under the client's key, as the installer or a later version may read them.
    RegistryStore store;
    ASSERT_TRUE(store.openKey(u"\\Software\\Brackenfold\\Zolvane v4\\Engine\\EngineTestEditor", /*canCreate=*/false));
    EXPECT_EQ(store.readInteger(u"LogOptions"), 8);
    EXPECT_EQ(store.readInteger(u"SpellingOptions"), 0);
    EXPECT_EQ(store.readInteger(u"LinkTimeFast"), 750);
    EXPECT_EQ(store.readInteger(u"LinkTimeNormal"), 2000);  // defaults are stored too
    EXPECT_EQ(store.readString(u"ProxyHost"), u"proxy.example");
    EXPECT_EQ(store.readString(u"ProgramFlags"), u"3,12");
    EXPECT_FALSE(store.valueExists(u"LogFile"));  // never set: its default follows the user's folders
    store.writeInteger(u"NetworkOptions", 0x20000);  // as another run would have stored it

    const std::int32_t loaded = e.ZOLGetNewHandle(ZOLENGINE_KIND_EDITOR_CONFIGURATION);
    ASSERT_EQ(e.ZOLSetStringW(loaded, 7091, u"EngineTestEditor"), 0);
    EXPECT_EQ(e.ZOLReadFromRegistry(loaded, 0), 0);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1006, 8), 1);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1035, 0x20), 0);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1004, 0x20000), 1);
    EXPECT_EQ(e.ZOLGetIntegerEZ(loaded, 4017), 750);
    EXPECT_EQ(textOrNull(e.ZOLGetStringW(loaded, 7002)), u"proxy.example");
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1007, 12), 0);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1007, 3), 0);
    EXPECT_EQ(e.ZOLGetFlag(loaded, 1007, 4), 1);
    EXPECT_EQ(e.ZOLGetInteger2EZ(loaded, 13000, 5), 2);
    EXPECT_FALSE(store.valueExists(u"13000"));

    // Another client has nothing stored: its options keep their defaults.
    const std::int32_t other = e.ZOLGetNewHandle(ZOLENGINE_KIND_BATCH_CONFIGURATION);
    ASSERT_EQ(e.ZOLSetStringW(other, 7091, u"EngineTestBatch"), 0);
    EXPECT_EQ(e.ZOLReadFromRegistry(other, 0), 0);
    EXPECT_EQ(e.ZOLGetFlag(other, 1006, 8), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(other, 4017), 500);

    EXPECT_EQ(e.ZOLFreeHandle(loaded, 0), 0);
    EXPECT_EQ(e.ZOLFreeHandle(other, 0), 0);
}

TEST_F(ConfigurationTest, WithoutAClientNothingIsSavedOrLoaded) {
    ASSERT_EQ(e.ZOLSetInteger(handle, 4017, 750), 0);
    EXPECT_EQ(e.ZOLWriteToRegistry(0, handle, 0), -1);
    EXPECT_EQ(e.ZOLReadFromRegistry(handle, 0), 0);
    EXPECT_EQ(e.ZOLGetIntegerEZ(handle, 4017), 750);
    // A client name holding a backslash would reach another client's key: it names no client.
    ASSERT_EQ(e.ZOLSetStringW(handle, 7091, u"EngineTestEditor\\..\\Other"), 0);
    EXPECT_EQ(e.ZOLWriteToRegistry(0, handle, 0), -1);
}

}  // namespace
