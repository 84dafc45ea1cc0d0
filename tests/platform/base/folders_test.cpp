// folders_test.cpp - tests of the program, per-user and temporary folders.
#include "platform/base/folders.h"

#include "core/char16.h"

#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(Folders, ProgramFolderHoldsTheProgram) {
    const std::u16string path = programPath();
    const std::u16string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(path.substr(0, folder.size() + 1), folder + u"/");
    EXPECT_EQ(path.find(u'/', folder.size() + 1), std::u16string::npos);
}

TEST(Folders, XdgVariablesAndFallbacks) {
    EnvGuard home("HOME", "/home/someone/");
    {
        EnvGuard config("XDG_CONFIG_HOME", "/cfg/");
        EnvGuard data("XDG_DATA_HOME", "relative/is/ignored");
        EXPECT_EQ(userConfigFolder(), u"/cfg");
        EXPECT_EQ(userDataFolder(), u"/home/someone/.local/share");
    }
    EnvGuard noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(userConfigFolder(), u"/home/someone/.config");
    EXPECT_EQ(homeFolder(), u"/home/someone");
    EXPECT_EQ(documentsFolder(), u"/home/someone");  // no documents folder there: the home folder
}

TEST(Folders, PrivateTempFolderIsOursAndClosed) {
    const TempFolder temp("zolfolders");
    ASSERT_TRUE(temp.ok());
    const std::string root = temp.path().string();
    EnvGuard tmp("TMPDIR", root.c_str());
    const std::u16string folder = privateTempFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(lstat(utf16ToUtf8(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(privateTempFolder(), folder);  // the second call finds it

    // A folder someone opened up, or a link planted in its place, is refused.
    chmod(utf16ToUtf8(folder).c_str(), 0755);
    EXPECT_TRUE(privateTempFolder().empty());
    std::filesystem::remove_all(utf16ToUtf8(folder));
    std::filesystem::create_directory_symlink(root, utf16ToUtf8(folder));
    EXPECT_TRUE(privateTempFolder().empty());
}

// A umask that takes the owner's search bit must not leave a folder that every later call refuses.
TEST(Folders, PrivateTempFolderIgnoresTheUmask) {
    const TempFolder temp("zolfolders");
    ASSERT_TRUE(temp.ok());
    const std::string root = temp.path().string();
    EnvGuard tmp("TMPDIR", root.c_str());
    const mode_t old = umask(0177);
    const std::u16string folder = privateTempFolder();
    umask(old);
    ASSERT_FALSE(folder.empty());
    struct stat st {};
    ASSERT_EQ(lstat(utf16ToUtf8(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(privateTempFolder(), folder);
}

TEST(Folders, CreateFolderPath) {
    const TempFolder temp("zolfolders");
    ASSERT_TRUE(temp.ok());
    const std::string root = temp.file("new").string();
    EXPECT_TRUE(createFolderPath(utf8ToUtf16(root + "/a/b/c"), 0700));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/c"));
    EXPECT_TRUE(createFolderPath(utf8ToUtf16(root + "/a/b/c"), 0700));
    EXPECT_FALSE(createFolderPath(u"", 0700));
}
