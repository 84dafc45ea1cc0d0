// downloadfile_test.cpp - tests of the exclusively created download files.
#include "platform/base/downloadfile.h"

#include "core/char16.h"

#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// Creates download files in a temporary folder and checks the name, type, mode and size of each,
// then the error codes of refused calls. A made name keeps the stem and extension of the wanted
// one, with a dash and six characters between them.
TEST(DownloadFile, EachCallMakesANewPrivateFileBesideAFixedNameItLeavesAlone) {
    const TempFolder temp("zoldownload");
    ASSERT_TRUE(temp.ok());
    const std::u16string folder = utf8ToUtf16(temp.path().string());
    // Occupies the first case's plain name, so that writing to it would show when the text is read
    // back at the end.
    std::ofstream(temp.file("ZOLBatchWizardOpenURL.txt")) << "someone else's";

    struct NameCase {
        const char16_t* name;
        const char* prefix;
        const char* extension;
    };
    // The split is at the last dot, and a leading dot starts no extension: "a.b.html" gives "a.b-"
    // and ".html", while ".hidden" stays whole.
    const NameCase cases[] = {{u"ZOLBatchWizardOpenURL.txt", "ZOLBatchWizardOpenURL-", ".txt"},
                              {u"plain", "plain-", ""},
                              {u".hidden", ".hidden-", ""},
                              {u"a.b.html", "a.b-", ".html"}};
    // Shared by all cases and both rounds, so a path returned twice fails the insert.
    std::set<std::u16string> made;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        for (int i = 0; i < 2; ++i) {
            // Starts at -1 so that the 0 expected below must come from the call.
            int error = -1;
            const std::u16string path = createDownloadFile(folder, c.name, &error);
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(error, 0);
            EXPECT_TRUE(made.insert(path).second);
            const std::filesystem::path file(utf16ToUtf8(path));
            EXPECT_EQ(file.parent_path(), temp.path());
            const std::string name = file.filename().string();
            EXPECT_EQ(name.rfind(c.prefix, 0), 0u) << name;
            // For "plain" this is 6 + 6 + 0 = 12 characters.
            EXPECT_EQ(name.size(), std::string(c.prefix).size() + 6 + std::string(c.extension).size());
            EXPECT_TRUE(name.ends_with(c.extension));
            struct stat info {};
            // lstat does not follow links, so a symbolic link would fail the regular-file check.
            ASSERT_EQ(::lstat(file.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(info.st_size, 0);
        }
    }
    std::ifstream fixed(temp.file("ZOLBatchWizardOpenURL.txt"));
    std::string kept;
    std::getline(fixed, kept);
    EXPECT_EQ(kept, "someone else's");
    // A trailing "/" on the folder changes nothing.
    const std::u16string slashed = createDownloadFile(folder + u"/", u"x.txt");
    EXPECT_EQ(std::filesystem::path(utf16ToUtf8(slashed)).parent_path(), temp.path());
}

TEST(DownloadFile, RefusalsSayWhy) {
    const TempFolder temp("zoldownload");
    ASSERT_TRUE(temp.ok());
    const std::u16string folder = utf8ToUtf16(temp.path().string());
    struct RefusalCase {
        std::u16string folder;
        const char16_t* name;
        int error;
    };
    // An empty or missing folder gives ENOENT; an empty name, or one that leads out of the folder,
    // gives EINVAL.
    const RefusalCase cases[] = {{u"", u"x.txt", ENOENT},
                                 {folder, u"", EINVAL},
                                 {folder, u"../escape.txt", EINVAL},
                                 {folder + u"/gone", u"x.txt", ENOENT}};
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.folder) + " " + utf16ToUtf8(c.name));
        int error = 0;
        EXPECT_TRUE(createDownloadFile(c.folder, c.name, &error).empty());
        EXPECT_EQ(error, c.error);
    }
    // Also shows that the missing "gone" folder was not created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}
