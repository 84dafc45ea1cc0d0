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

namespace {

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileStream, OpenTruncatesAndWritesAFileOfTheUsersOwn) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::filesystem::path path = folder.file("body.html");
    std::ofstream(path) << "an older and longer body";
    ::chmod(path.c_str(), 0644);

    FileStream file;
    ASSERT_TRUE(file.open(path.string()));
    ASSERT_TRUE(file.write("new", 3));
    EXPECT_EQ(file.size(), 3u);
    file.close();
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_EQ(contentOf(path), "new");

    // A new file is readable by the user alone.
    const std::filesystem::path fresh = folder.file("fresh.html");
    ASSERT_TRUE(file.open(fresh.string()));
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);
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
