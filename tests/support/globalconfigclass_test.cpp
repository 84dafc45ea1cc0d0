// globalconfigclass_test.cpp - tests of the machine facts and places learnt at start-up.
#include "support/globalconfigclass.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "support/kxregistryexw.h"
#include "tests/testsupport/registrytest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <string>

// Checks what a GlobalConfigClass reports before and after initFolders. A new object has no
// registry and an empty data folder, while its system facts can be read at once. The folder tests
// first set up what initFolders reads, the XDG_DATA_HOME variable or the AppDataFolder setting
// written by the helper here, and only then call it on a fresh object.
class GlobalConfigTest : public RegistryTest {
protected:
    void setAppDataFolder(const char16_t* value) {
        KXRegistryExW settings(/*fallback=*/false);
        ASSERT_TRUE(settings.openKey(GlobalConfigClass::kSettingsKey, true));
        ASSERT_TRUE(settings.writeText(u"AppDataFolder", value, 0));
    }
};

TEST_F(GlobalConfigTest, FoldersAndRegistry) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string dataHome = folder.file("data").string();
    // Has to be in place before initFolders runs, because both expected paths below start with
    // this folder.
    EnvGuard data("XDG_DATA_HOME", dataHome.c_str());
    GlobalConfigClass config;
    EXPECT_EQ(config.registry, nullptr);
    EXPECT_TRUE(config.dataFolder.isEmpty());
    config.initFolders();
    ASSERT_NE(config.registry, nullptr);
    EXPECT_TRUE(config.registry->flags() & KXRegistryExW::kFallbackOn);
    EXPECT_TRUE(config.dataFolderAvailable);
    EXPECT_EQ(config.appDataFolder.toU16String(), utf8ToUtf16(dataHome));
    EXPECT_EQ(config.dataFolder.toU16String(), utf8ToUtf16(dataHome + "/Brackenfold/Zolvane/16.0"));
    EXPECT_EQ(config.programFolder.toU16String(), programFolder());
}

TEST_F(GlobalConfigTest, AppDataFolderNoneSwitchesTheDataFolderOff) {
    for (const char16_t* value : {u"NONE", u"/some/folder"}) {
        setAppDataFolder(value);
        GlobalConfigClass config;
        config.initFolders();
        // Only the first letter tells the two cases apart: "NONE" gives true, so no data folder is
        // expected, and "/some/folder" gives false.
        const bool off = value[0] == u'N';
        EXPECT_EQ(config.dataFolderAvailable, !off);
        EXPECT_EQ(config.dataFolder.isEmpty(), off);
    }
}

TEST_F(GlobalConfigTest, SystemFactsTellTheTruth) {
    GlobalConfigClass config;
    EXPECT_EQ(config.osVersion.size, 276u);
    EXPECT_EQ(config.osVersion.majorVersion, 0u);  // no Windows version, so no Windows notice fires
    EXPECT_EQ(config.osVersion.csdVersion.substr(0, 6), u"Linux ");
    EXPECT_EQ(std::u16string(GlobalConfigClass::getPlatformName()), u"Linux");
    ASSERT_NE(config.tickCount64, nullptr);
    const auto first = config.tickCount64();
    // Two readings can fall within the same tick, so equal values pass and only a step backwards
    // fails.
    EXPECT_GE(config.tickCount64(), first);
    // Starts with other text, so a call that left the store alone or appended to it would fail the
    // comparison.
    StrStoreW temp(u"x");
    EXPECT_TRUE(GlobalConfigClass::getTempFolder(temp));
    EXPECT_EQ(temp.toU16String(), privateTempFolder());
}
