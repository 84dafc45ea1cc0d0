// bytestream_test.cpp - FileStream's two ways of opening a local file: open (create or truncate) never writes
// through a symbolic link and makes a file the user alone can read; create refuses anything already there.
#include "platform/net/core/bytestream.h"

#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileStream, OpenTruncatesAndWritesAFileOfTheUsersOwn) {
    // What stands at the target before open: the stream writes a file of the user's own there, or refuses.
    enum class At { Nothing, OlderFile, LinkToAFile, LinkToNothing };
    const struct {
        At at;
        bool opens;
        mode_t othersMode;  ///< the group's and others' bits of the file after open
    } cases[] = {
        {At::Nothing, true, 0},           // made for the user alone
        {At::OlderFile, true, 0044},      // the user's own file, truncated, its mode kept
        {At::LinkToAFile, false, 0},      // never written through: the linked file stays as it was
        {At::LinkToNothing, false, 0},    // nor made at the place the link names
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.at));
        TempFolder folder;
        ASSERT_TRUE(folder.ok());
        const std::filesystem::path path = folder.file("body.html");
        const std::filesystem::path elsewhere = folder.file("elsewhere.txt");
        switch (c.at) {
        case At::Nothing: break;
        case At::OlderFile:
            std::ofstream(path) << "an older and longer body";
            ::chmod(path.c_str(), 0644);
            break;
        case At::LinkToAFile:
            std::ofstream(elsewhere) << "untouched";
            std::filesystem::create_symlink(elsewhere, path);
            break;
        case At::LinkToNothing: std::filesystem::create_symlink(elsewhere, path); break;
        }

        FileStream file;
        ASSERT_EQ(file.open(path.string()), c.opens);
        if (!c.opens) {
            EXPECT_EQ(file.error(), ELOOP);
            EXPECT_FALSE(file.isOpen());
            EXPECT_FALSE(file.write("new", 3));
            EXPECT_TRUE(std::filesystem::is_symlink(path));
            if (c.at == At::LinkToAFile) EXPECT_EQ(contentOf(elsewhere), "untouched");
            else EXPECT_FALSE(std::filesystem::exists(elsewhere));
            continue;
        }
        ASSERT_TRUE(file.write("new", 3));
        EXPECT_EQ(file.size(), 3u);
        file.close();
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_EQ(contentOf(path), "new");
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_mode & 0077, c.othersMode);
    }
}

TEST(FileStream, NeitherOpenNorCreateWritesThroughALink) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::filesystem::path target = folder.file("elsewhere.txt");
    std::ofstream(target) << "untouched";
    const std::filesystem::path link = folder.file("body.html");
    std::filesystem::create_symlink(target, link);

    FileStream file;
    EXPECT_FALSE(file.open(link.string()));
    EXPECT_EQ(file.error(), ELOOP);
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.create(link.string(), 0600));
    EXPECT_EQ(file.error(), EEXIST);
    EXPECT_EQ(contentOf(target), "untouched");
}

}  // namespace
