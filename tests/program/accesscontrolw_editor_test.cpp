// accesscontrolw_editor_test.cpp - tests of deleting a downloaded installer: only a regular file directly in the
// program's own download folder is deleted, and the registry values that name it always go; and of the installer's
// signature test on its own thread, whose result the queries answer from.
#include "program/accesscontrolw_editor.h"

#include "core/char16.h"
#include "support/globalconfigclass.h"
#include "support/kxregistryexw.h"
#include "platform/ui/eventwaits.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/installersigning.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class DownloadedUpdateTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
        folder = utf16ToUtf8(state().tempFolder.view());
        ASSERT_FALSE(folder.empty());
        outside = folder_ + "/outside";
        fs::create_directories(outside);
    }
    static void touch(const std::string& path) { std::ofstream(path) << "installer"; }
    static std::u16string u16(const std::string& path) { return utf8ToUtf16(path); }
    void writeValues(const std::string& file) {
        KXRegistryExW& registry = *prg->globalConfig.registry;
        const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
        ASSERT_TRUE(registry.openKey(key.c_str(), /*canCreate=*/true));
        ASSERT_TRUE(registry.writeStringValue(u"AutoUpdateFilename", u16(file)));
        ASSERT_TRUE(registry.writeInteger(u"AutoUpdateVersion", 160400));
        registry.closeKey();
    }
    bool valuesExist() {
        KXRegistryExW& registry = *prg->globalConfig.registry;
        const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
        registry.openKey(key.c_str(), /*canCreate=*/false);
        const bool exist = registry.valueExists(u"AutoUpdateFilename") || registry.valueExists(u"AutoUpdateVersion");
        registry.closeKey();
        return exist;
    }

    std::string folder;   ///< the program's download folder
    std::string outside;  ///< a folder of the user's own that must never lose a file
};

}  // namespace

TEST_F(DownloadedUpdateTest, OnlyARegularFileInTheDownloadFolderIsDeleted) {
    touch(folder + "/setup.bin");
    touch(outside + "/precious.txt");
    fs::create_directories(folder + "/sub");
    touch(folder + "/sub/inner.bin");
    ASSERT_EQ(::symlink((outside + "/precious.txt").c_str(), (folder + "/link.bin").c_str()), 0);
    struct Case {
        std::string name;
        bool deleted;
        std::string survivor;  ///< a file that must still exist afterwards ("" for none)
    };
    const Case cases[] = {
        {outside + "/precious.txt", false, outside + "/precious.txt"},                 // another folder
        {folder + "/../outside/precious.txt", false, outside + "/precious.txt"},       // climbs out
        {folder + "/sub/../../outside/precious.txt", false, outside + "/precious.txt"},
        {folder + "/link.bin", false, outside + "/precious.txt"},                      // a link to a file outside
        {folder + "/sub/inner.bin", false, folder + "/sub/inner.bin"},                 // below the folder
        {folder + "/sub", false, folder + "/sub"},                                     // not a regular file
        {folder + "/..", false, folder},
        {folder + "/", false, folder},
        {folder + "x/setup.bin", false, ""},                                           // a folder sharing its prefix
        {"", false, ""},
        {folder + "/missing.bin", false, ""},
        {folder + "/setup.bin", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deleteOwnDownloadFile(u16(c.name).c_str()), c.deleted);
        if (!c.survivor.empty()) {
            EXPECT_TRUE(fs::exists(c.survivor));
        }
    }
    EXPECT_FALSE(fs::exists(folder + "/setup.bin"));
    EXPECT_TRUE(fs::is_symlink(folder + "/link.bin"));  // the link itself is not removed either
    EXPECT_FALSE(deleteOwnDownloadFile(nullptr));
}

TEST_F(DownloadedUpdateTest, TheRegistryValuesGoEvenWhenTheFileIsRefused) {
    touch(outside + "/precious.txt");
    writeValues(outside + "/precious.txt");
    deleteDownloadedUpdate(u16(outside + "/precious.txt").c_str(), 0);
    EXPECT_TRUE(fs::exists(outside + "/precious.txt"));
    EXPECT_FALSE(valuesExist());

    touch(folder + "/setup.bin");
    writeValues(folder + "/setup.bin");
    deleteDownloadedUpdate(u16(folder + "/setup.bin").c_str(), 0);
    EXPECT_FALSE(fs::exists(folder + "/setup.bin"));
    EXPECT_FALSE(valuesExist());

    // With the key held open by the caller (start-up), the values go from that key.
    writeValues(folder + "/gone.bin");
    KXRegistryExW& registry = *prg->globalConfig.registry;
    const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
    ASSERT_TRUE(registry.openKey(key.c_str(), /*canCreate=*/true));
    deleteDownloadedUpdate(nullptr, kUpdateKeyOpen);
    EXPECT_FALSE(registry.valueExists(u"AutoUpdateFilename"));
    registry.closeKey();
}

namespace {

/// A downloaded installer signed with a key of the test's own, pinned in the settings.
class InstallerCheckTest : public DownloadedUpdateTest {
protected:
    void SetUp() override {
        DownloadedUpdateTest::SetUp();
        ASSERT_TRUE(maker.ok()) << "openssl could not make the maker's key";
        KXRegistryExW& registry = *prg->globalConfig.registry;
        const std::u16string key = std::u16string(u"\\") + GlobalConfigClass::kSettingsKey;
        ASSERT_TRUE(registry.openKey(key.c_str(), /*canCreate=*/true));
        ASSERT_TRUE(registry.writeStringValue(kUpdatePublicKeyValue, utf8ToUtf16(maker.publicPem())));
        registry.closeKey();
        installer = folder + "/setup.run";
        // Big enough that hashing takes many blocks.
        ASSERT_TRUE(maker.sign("#!/bin/sh\n" + std::string(3 * 1024 * 1024, '#') + "\nexit 0\n", installer));
        ::chmod(installer.c_str(), 0700);
    }
    AccessControlW_Editor& updates() { return *prg->updateCheck; }
    /// Waits for the hash thread's result, however long a loaded machine takes (the watchdog ends a hang).
    void waitForCheck() { waitForEnd([&] { return !updates().isCheckingUpdate(); }); }

    TempFolder keys{"zolkeys"};
    InstallerSigningKey maker{keys.path(), "maker"};
    std::string installer;
};

}  // namespace

// The file is hashed on a thread of its own and the result comes back as an event; the queries answer from the
// stored result and deliver no event meanwhile, and a file changed after its test is no longer trusted.
TEST_F(InstallerCheckTest, TheQueriesAnswerFromTheResultTheHashThreadSendsBack) {
    updates().setPendingUpdate(u16(installer).c_str(), 160400);
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    EXPECT_TRUE(updates().isCheckingUpdate());
    EXPECT_FALSE(updates().hasValidUpdate());
    EXPECT_FALSE(updates().pendingUpdate->openValid().valid());
    EXPECT_FALSE(delivered);   // none of them ran the event loop
    waitForCheck();
    EXPECT_TRUE(updates().hasValidUpdate());
    const UniqueFd open = updates().pendingUpdate->openValid();
    EXPECT_TRUE(open.valid());

    // Written to after its test: deleted with its values, the record cleared.
    writeValues(installer);
    std::ofstream(installer, std::ios::app) << "#";
    EXPECT_FALSE(updates().hasValidUpdate());
    EXPECT_FALSE(fs::exists(installer));
    EXPECT_FALSE(valuesExist());
    EXPECT_EQ(updates().pendingUpdate->check(), AccessControlW_Editor::AutoUpdateClass::Check::kNone);
}

// Freed or replaced while its file is hashed, a record takes no result back; the start-up takes the result at once.
TEST_F(InstallerCheckTest, ARecordFreedWhileItsFileIsHashedTakesNothingBack) {
    for (int round = 0; round < 3; ++round) {
        updates().setPendingUpdate(u16(installer).c_str(), 160400);
        if (round == 1) updates().setPendingUpdate(u16(installer).c_str(), 160400);   // replaced
        updates().pendingUpdate.reset();   // its thread is stopped and joined here
        pumpMessages();
    }
    EXPECT_TRUE(fs::exists(installer));

    updates().setPendingUpdate(u16(installer).c_str(), 160400);
    updates().pendingUpdate->finishCheck();
    EXPECT_EQ(updates().pendingUpdate->check(), AccessControlW_Editor::AutoUpdateClass::Check::kValid);
    EXPECT_TRUE(updates().hasValidUpdate());
    pumpMessages();   // the thread's own event finds the result taken
    EXPECT_TRUE(updates().hasValidUpdate());
}
