// folders_test.cpp - tests of the program, per-user and temporary folders.
#include "platform/base/folders.h"

#include "core/char16.h"

#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Whatever keeps the private temporary folder from serving is said in a sentence that names the folder. Another
// user's folder is made by chown when the test runs as root, else the folder counts as another user's through the
// ownership seam.
TEST(Folders, APrivateTempFolderThatCannotServeIsNamedWithWhy) {
    const TempFolder temp("zolfolders");
    ASSERT_TRUE(temp.ok());
    const std::string root = temp.path().string();
    const std::string folder = root + "/zolvane-" + std::to_string(getuid());
    const bool realOtherUser = canActAsOtherUser();
    const std::u16string otherUser = u"belongs to another user (user id " +
                                     decimalText(realOtherUser ? kOtherUser : getuid()) +
                                     u"), so this program cannot keep its files there. Have it removed, or set "
                                     u"TMPDIR to a folder of your own.";
    struct Case {
        const char* what;
        std::string tmpdir;
        std::function<bool()> make;  ///< puts what stands in the way at the folder's name
        std::u16string says;
    };
    const Case cases[] = {
        {"another user's folder", root,
         [&] {
             if (mkdir(folder.c_str(), 0700) != 0) return false;
             if (realOtherUser) return chown(folder.c_str(), kOtherUser, kOtherGroup) == 0;
             setPrivateFolderOwnerForTests(getuid() + 1);
             return true;
         },
         otherUser},
        {"a file", root, [&] { return std::ofstream(folder).good(); },
         u"is not a folder: a link or a file stands at its name. Remove it, or set TMPDIR to a folder of your own."},
        {"a link to a folder", root, [&] { return symlink(root.c_str(), folder.c_str()) == 0; },
         u"is not a folder: a link or a file stands at its name. Remove it, or set TMPDIR to a folder of your own."},
        {"a folder open to others", root, [&] { return mkdir(folder.c_str(), 0700) == 0 && chmod(folder.c_str(), 0755) == 0; },
         u"is open to other users (mode 755, where only its owner may use it: 700). Remove it, or make it private "
         u"with \"chmod 700\"."},
        {"no folder to make it in", root + "/missing", [] { return true; },
         u"cannot be made: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvGuard tmp("TMPDIR", c.tmpdir.c_str());
        ASSERT_TRUE(c.make());
        std::u16string problem;
        EXPECT_EQ(privateTempFolder(problem), u"");
        setPrivateFolderOwnerForTests(static_cast<unsigned>(-1));
        const std::string named = c.tmpdir + "/zolvane-" + std::to_string(getuid());
        EXPECT_EQ(problem, u"The private temporary folder \"" + utf8ToUtf16(named) + u"\" " + c.says);
        std::filesystem::remove_all(folder);
    }
    // A folder that serves leaves no problem behind.
    const EnvGuard tmp("TMPDIR", root.c_str());
    std::u16string problem = u"stale";
    EXPECT_EQ(privateTempFolder(problem), utf8ToUtf16(folder));
    EXPECT_EQ(problem, u"");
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
