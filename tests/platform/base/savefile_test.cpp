// savefile_test.cpp - tests of saving through a temporary copy or in place: who can see the copy, owner,
// group and hard links kept, folders that refuse the copy, targets that are not regular files.
#include "platform/base/savefile.h"

#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Opens, writes text and commits; the first error.
int saveText(const std::string& path, std::string_view text, bool append = false) {
    SaveFile file;
    if (const int error = file.open(path, append); error != 0) return error;
    std::fwrite(text.data(), 1, text.size(), file.stream());
    return file.commit();
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct stat statOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path << ": " << std::strerror(errno);
    return info;
}

// More than the 1 MB file-size limit the failure tests set.
const std::string kTooLarge(2 << 20, 'x');

}  // namespace

class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.ok()) << std::strerror(temp_.error());
        folder_ = temp_.path().string();
        ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);  // another user may look in, not write
    }
    void TearDown() override { chmod(folder_.c_str(), 0755); }

    std::string path(const char* name) const { return folder_ + "/" + name; }
    void writeText(const char* name, std::string_view text) const {
        std::ofstream(path(name), std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // Names in a folder other than those given (left-over temporary and safety copies show here).
    static std::vector<std::string> othersIn(const std::string& folder, std::initializer_list<const char*> known) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return name == k; })) {
                found.push_back(name);
            }
        }
        return found;
    }
    std::vector<std::string> others(std::initializer_list<const char*> known) const {
        return othersIn(folder_, known);
    }
    // Whether the test can take a second user who can reach the folder.
    bool haveOtherUser() const { return otherUserCanLookIn(folder_); }

    TempFolder temp_{"zolsavefile"};
    std::string folder_;
};

TEST_F(SaveFileTest, TemporaryCopyIsClosedToOtherUsersFromTheStart) {
    if (!haveOtherUser()) GTEST_SKIP() << "needs a second user: a test running as root, in a folder open to others";
    writeText("doc.txt", "old secret");
    ASSERT_EQ(chmod(path("doc.txt").c_str(), 0600), 0);

    // Another user watches the folder and opens each copy the moment it appears; the exit code counts the
    // copies it could open.
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ChildProcess watcher([&] {
        ::close(ready[0]);
        if (!becomeOtherUser()) return 90;
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, folder_.c_str(), IN_CREATE) < 0) return 91;
        if (::write(ready[1], "r", 1) != 1) return 92;
        int opened = 0;
        alignas(inotify_event) char events[4096];
        for (;;) {
            const ssize_t got = ::read(watch, events, sizeof events);
            if (got <= 0) return 93;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const std::string name = event->len != 0 ? event->name : "";
                if (name == "done") return std::min(opened, 80);
                const int fd = ::open((folder_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0) {
                    ++opened;
                    ::close(fd);
                }
            }
        }
    });
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << watcher.wait(10s);
    ::close(ready[0]);

    for (int i = 0; i < 300; ++i) ASSERT_EQ(saveText(path("doc.txt"), "new secret " + std::to_string(i)), 0);
    writeText("done", "");
    const ChildResult result = watcher.wait(60s);
    EXPECT_EQ(result.exitCode, 0) << result << " (the number of copies another user opened)";
    EXPECT_EQ(statOf(path("doc.txt")).st_mode & 07777, 0600u);
    EXPECT_EQ(others({"doc.txt", "done"}), std::vector<std::string>{});
}

TEST_F(SaveFileTest, ANewFileGetsTheModeOfAnyNewFile) {
    const mode_t old = umask(022);
    EXPECT_EQ(saveText(path("new.txt"), "text"), 0);
    umask(old);
    EXPECT_EQ(statOf(path("new.txt")).st_mode & 07777, 0644u);
}

TEST_F(SaveFileTest, OwnerAndGroupAreKept) {
    if (!haveOtherUser()) GTEST_SKIP() << "needs a second user: a test running as root, in a folder open to others";

    // Root saving another user's file.
    writeText("doc.txt", "old");
    ASSERT_EQ(chown(path("doc.txt").c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(path("doc.txt").c_str(), 0640), 0);
    ASSERT_EQ(saveText(path("doc.txt"), "new"), 0);
    struct stat info = statOf(path("doc.txt"));
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readText(path("doc.txt")), "new");

    // A user saving a file shared through a group: the copy would get the user's own group.
    constexpr gid_t kShared = 4242;
    ASSERT_EQ(chown(folder_.c_str(), kOtherUser, kOtherGroup), 0);
    writeText("shared.txt", "old");
    ASSERT_EQ(chown(path("shared.txt").c_str(), kOtherUser, kShared), 0);
    ASSERT_EQ(chmod(path("shared.txt").c_str(), 0660), 0);
    const ChildResult result = runInChild([&] {
        if (!becomeOtherUser({kShared})) return 90;
        return saveText(path("shared.txt"), "new");
    });
    EXPECT_EQ(result.exitCode, 0) << result;
    info = statOf(path("shared.txt"));
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kShared);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
    EXPECT_EQ(readText(path("shared.txt")), "new");
    EXPECT_EQ(others({"doc.txt", "shared.txt"}), std::vector<std::string>{});
}

TEST_F(SaveFileTest, ExtendedAttributesGoWithTheReplacingCopy) {
    // An access control list is an extended attribute too ("system.posix_acl_access"): user ones show the path.
    writeText("tagged.txt", "old");
    const std::string value("kept\0bytes", 10);
    if (setxattr(path("tagged.txt").c_str(), "user.zolvane.test", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder takes no user attributes: " << std::strerror(errno);
    const ino_t before = statOf(path("tagged.txt")).st_ino;
    ASSERT_EQ(saveText(path("tagged.txt"), "new"), 0);
    EXPECT_NE(statOf(path("tagged.txt")).st_ino, before);  // replaced by the copy, not written in place
    EXPECT_EQ(readText(path("tagged.txt")), "new");
    std::string got(32, '\0');
    const ssize_t length = getxattr(path("tagged.txt").c_str(), "user.zolvane.test", got.data(), got.size());
    ASSERT_GE(length, 0) << std::strerror(errno);
    got.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(got, value);
    EXPECT_EQ(others({"tagged.txt"}), std::vector<std::string>{});
}

TEST_F(SaveFileTest, AnotherUsersWritableFileIsWrittenInPlace) {
    if (!haveOtherUser()) GTEST_SKIP() << "needs a second user: a test running as root, in a folder open to others";
    ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);  // the folder takes the copy: only the owner stands in the way
    writeText("doc.txt", "old text, longer than the new");
    ASSERT_EQ(chmod(path("doc.txt").c_str(), 0666), 0);
    const ino_t inode = statOf(path("doc.txt")).st_ino;

    const ChildResult result = runInChild([&] {
        if (!becomeOtherUser()) return 90;
        return saveText(path("doc.txt"), "new");
    });
    EXPECT_EQ(result.exitCode, 0) << result;
    const struct stat info = statOf(path("doc.txt"));
    EXPECT_EQ(info.st_uid, 0u) << "the owner stays";
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(readText(path("doc.txt")), "new");
    EXPECT_EQ(others({"doc.txt"}), std::vector<std::string>{}) << "the safety copy is gone";
}

TEST_F(SaveFileTest, HardLinksKeepSharingTheText) {
    writeText("doc.txt", "old text");
    ASSERT_EQ(link(path("doc.txt").c_str(), path("other.txt").c_str()), 0);
    ASSERT_EQ(saveText(path("doc.txt"), "new"), 0);
    EXPECT_EQ(readText(path("other.txt")), "new");
    EXPECT_EQ(statOf(path("doc.txt")).st_ino, statOf(path("other.txt")).st_ino);
    EXPECT_EQ(others({"doc.txt", "other.txt"}), std::vector<std::string>{});

    // A discarded save and a write that fails part-way give the old bytes back under both names.
    {
        SaveFile file;
        ASSERT_EQ(file.open(path("doc.txt"), false), 0);
        std::fputs("changed and longer", file.stream());
        std::fflush(file.stream());
        file.discard();
    }
    EXPECT_EQ(readText(path("other.txt")), "new");
    {
        const FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.active());
        SaveFile file;
        ASSERT_EQ(file.open(path("doc.txt"), false), 0);
        EXPECT_LT(std::fwrite(kTooLarge.data(), 1, kTooLarge.size(), file.stream()), kTooLarge.size());
        EXPECT_NE(file.commit(), 0);
    }
    EXPECT_EQ(readText(path("doc.txt")), "new");
    EXPECT_EQ(readText(path("other.txt")), "new");
    EXPECT_EQ(others({"doc.txt", "other.txt"}), std::vector<std::string>{});
}

TEST_F(SaveFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    // The folder refuses new files: as another user when the test runs as root (root writes anywhere), else
    // by taking the folder's write permission away.
    const bool asOther = canActAsOtherUser();
    if (asOther && !haveOtherUser()) GTEST_SKIP() << "the second user cannot reach the test's folder";
    const std::string temporaryFolder = path("tmp");
    ASSERT_EQ(mkdir(temporaryFolder.c_str(), 0700), 0);
    writeText("doc.txt", "old text");
    if (asOther) {
        ASSERT_EQ(chown(temporaryFolder.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(chown(path("doc.txt").c_str(), kOtherUser, kOtherGroup), 0);
    } else {
        ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    }

    const ChildResult result = runInChild([&] {
        if (asOther && !becomeOtherUser()) return 90;
        setenv("TMPDIR", temporaryFolder.c_str(), 1);  // where the private temporary folder is made
        if (saveText(path("doc.txt"), "new") != 0) return 1;
        if (readText(path("doc.txt")) != "new") return 2;
        const FileSizeLimit limit(1 << 20);
        SaveFile file;
        if (file.open(path("doc.txt"), false) != 0) return 3;
        if (std::fwrite(kTooLarge.data(), 1, kTooLarge.size(), file.stream()) == kTooLarge.size()) return 4;
        if (file.commit() == 0) return 5;
        return readText(path("doc.txt")) == "new" ? 0 : 6;
    });
    EXPECT_EQ(result.exitCode, 0) << result;
    chmod(folder_.c_str(), 0755);
    EXPECT_EQ(readText(path("doc.txt")), "new");
    EXPECT_EQ(others({"doc.txt", "tmp"}), std::vector<std::string>{});
    // The safety copies went to the private temporary folder and are gone from there too.
    for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder)) {
        EXPECT_EQ(othersIn(entry.path().string(), {}), std::vector<std::string>{}) << entry.path();
    }
}

TEST_F(SaveFileTest, RefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
    // In a child: a save that waits for the pipe's reader hangs, and the wait below ends it.
    const ChildResult result = runInChild(
        [&] {
            const std::string targets[] = {path("pipe"), "/dev/null"};
            int step = 0;
            for (const std::string& target : targets) {
                for (bool append : {false, true}) {
                    ++step;
                    SaveFile file;
                    if (file.open(target, append) != SaveFile::kNotRegularFile) return step;
                }
            }
            // A reader on the pipe changes nothing.
            const int reader = ::open(path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (reader < 0) return 80;
            for (bool append : {false, true}) {
                ++step;
                SaveFile file;
                if (file.open(path("pipe"), append) != SaveFile::kNotRegularFile) return step;
            }
            return 0;
        },
        20s);
    EXPECT_EQ(result.exitCode, 0) << result << " (the step that failed)";
    EXPECT_EQ(others({"pipe"}), std::vector<std::string>{});
}

TEST_F(SaveFileTest, WithoutFollowingLinksALinkAtTheNameIsRefused) {
    writeText("target", "old");
    ASSERT_EQ(::symlink(path("target").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(::symlink(path("none").c_str(), path("dangling").c_str()), 0);
    for (const char* name : {"link", "dangling"}) {
        for (bool append : {false, true}) {
            SCOPED_TRACE(std::string(name) + (append ? " append" : " replace"));
            SaveFile file;
            EXPECT_EQ(file.open(path(name), append, SaveFile::kNoFollow), ELOOP);
        }
    }
    EXPECT_EQ(readText(path("target")), "old");
    EXPECT_FALSE(std::filesystem::exists(path("none")));
    EXPECT_TRUE(std::filesystem::is_symlink(path("link")));
    EXPECT_EQ(others({"target", "link", "dangling"}), std::vector<std::string>{});
    // A regular file is saved as ever.
    SaveFile file;
    ASSERT_EQ(file.open(path("target"), /*append=*/true, SaveFile::kNoFollow | SaveFile::kNoSync), 0);
    std::fputs("er", file.stream());
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(readText(path("target")), "older");
}

TEST_F(SaveFileTest, TheTemporaryCopyIsNamedAfterItsTarget) {
    writeText("page.htm", "old");
    ASSERT_EQ(::symlink(path("page.htm").c_str(), path("link.htm").c_str()), 0);
    const std::string longName(250, 'n');
    const struct {
        std::string name;
        std::string copyStart;  // what the copy's name starts with, six letters or digits after it
    } cases[] = {
        {"page.htm", "~zol_page.htm~"},
        {"new.htm", "~zol_new.htm~"},
        {"link.htm", "~zol_page.htm~"},  // the file the link names is replaced: its copy is named after it
        {longName, "~zol_"},             // too long to carry: the plain name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copyStart);
        SaveFile file;
        ASSERT_EQ(file.open(path(c.name.c_str()), /*append=*/false), 0);
        const std::vector<std::string> copies = others({"page.htm", "link.htm"});
        ASSERT_EQ(copies.size(), 1u);
        const std::string& copy = copies[0];
        EXPECT_EQ(copy.size(), c.copyStart.size() + 6) << copy;
        EXPECT_TRUE(copy.starts_with(c.copyStart)) << copy;
        const auto letterOrDigit = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; };
        EXPECT_TRUE(std::all_of(copy.end() - 6, copy.end(), letterOrDigit)) << copy;
        file.discard();
    }
    EXPECT_EQ(others({"page.htm", "link.htm"}), std::vector<std::string>{});
}

TEST_F(SaveFileTest, StaleCopiesOfTheTargetGoAndNothingElse) {
    writeText("page.htm", "text");
    writeText("keep.txt", "keep");
    // A save cut short before its rename leaves its copy with the name a save gives it.
    const ChildResult cut = runInChild(
        [&] {
            auto* file = new SaveFile;  // never discarded: the process ends as a kill would end it
            if (file->open(path("page.htm"), /*append=*/false) != 0) return 1;
            std::fputs("unsaved", file->stream());
            std::fflush(file->stream());
            ::_exit(0);
        },
        20s);
    ASSERT_EQ(cut.exitCode, 0) << cut;
    const std::vector<std::string> leftBehind = others({"page.htm", "keep.txt"});
    ASSERT_EQ(leftBehind.size(), 1u);

    const char* const removed[] = {"~zol_page.htm~a1B2c3", "~zol_page.htm~ZZZZZZ"};
    const char* const kept[] = {
        "~zol_other.htm~a1B2c3",  // another document's copy
        "~zol_page.html~a1B2c3",  // and another's
        "~zol_page.htm",          // look-alikes of the user's
        "~zol_page.htm~a1B2c3d",
        "~zol_page.htm~a1B2c",
        "~zol_page.htm~a1-2c3",
        "~zol_page.htm.a1B2c3",
        "x~zol_page.htm~a1B2c3",
        "~zol_a1B2c3",            // a safety copy, perhaps the one whole copy of old bytes
    };
    for (const char* name : removed) writeText(name, "copy");
    for (const char* name : kept) writeText(name, "user's");
    ASSERT_EQ(::symlink(path("keep.txt").c_str(), path("~zol_page.htm~L1nk00").c_str()), 0);
    ASSERT_EQ(::mkdir(path("~zol_page.htm~D1r000").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(path("~zol_page.htm~F1f000").c_str(), 0600), 0);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        writeText("~zol_page.htm~0ther0", "another user's");
        ASSERT_EQ(::chown(path("~zol_page.htm~0ther0").c_str(), kOtherUser, kOtherGroup), 0);
    }

    EXPECT_EQ(removeStaleSaveCopies(path("page.htm")), 3);
    for (const std::string& name : {leftBehind[0], std::string(removed[0]), std::string(removed[1])})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path(name.c_str())))) << name;
    for (const char* name : kept) EXPECT_EQ(readText(path(name)), "user's") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(path("~zol_page.htm~L1nk00")));
    EXPECT_EQ(readText(path("keep.txt")), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(path("~zol_page.htm~D1r000")));
    EXPECT_TRUE(std::filesystem::is_fifo(path("~zol_page.htm~F1f000")));
    if (asRoot) {
        EXPECT_EQ(readText(path("~zol_page.htm~0ther0")), "another user's");
    }
    EXPECT_EQ(readText(path("page.htm")), "text");

    // Through a link to the document: the copies beside the file it names.
    writeText("~zol_page.htm~b2C3d4", "copy");
    ASSERT_EQ(::symlink(path("page.htm").c_str(), path("link.htm").c_str()), 0);
    EXPECT_EQ(removeStaleSaveCopies(path("link.htm")), 1);
    EXPECT_FALSE(std::filesystem::exists(path("~zol_page.htm~b2C3d4")));
    EXPECT_EQ(removeStaleSaveCopies(path("no such folder/page.htm")), 0);
}

TEST_F(SaveFileTest, TheSweepLeavesCopiesThatSavesAreStillWriting) {
    writeText("page.htm", "old");
    // A second instance's save: its copy locked through an open file description of its own.
    writeText("~zol_page.htm~Held00", "in flight");
    UniqueFd held(::open(path("~zol_page.htm~Held00").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
    writeText("~zol_page.htm~Stale0", "cut short");
    // And a save of this process, written but not yet renamed into place.
    SaveFile inFlight;
    ASSERT_EQ(inFlight.open(path("page.htm"), /*append=*/false), 0);
    std::fputs("new", inFlight.stream());
    std::fflush(inFlight.stream());

    EXPECT_EQ(removeStaleSaveCopies(path("page.htm")), 1);
    EXPECT_FALSE(std::filesystem::exists(path("~zol_page.htm~Stale0")));
    EXPECT_EQ(readText(path("~zol_page.htm~Held00")), "in flight");
    EXPECT_EQ(inFlight.commit(), 0) << "its copy is still there to be renamed";
    EXPECT_EQ(readText(path("page.htm")), "new");

    // Once its save lets go, the copy counts as cut short.
    held.reset();
    EXPECT_EQ(removeStaleSaveCopies(path("page.htm")), 1);
    EXPECT_EQ(others({"page.htm"}), std::vector<std::string>{});
}

// A save cut short while it writes a write-only file (mode 0200) leaves a copy with that mode, which its user
// cannot open for reading: the sweep still removes it. As another user when the test runs as root, who opens any
// file.
TEST_F(SaveFileTest, TheSweepRemovesTheCutShortCopyOfAWriteOnlyFile) {
    const bool asOther = canActAsOtherUser();
    if (asOther && !haveOtherUser()) GTEST_SKIP() << "the second user cannot reach the test's folder";
    const std::string work = path("work");
    ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
    if (asOther) {
        ASSERT_EQ(chown(work.c_str(), kOtherUser, kOtherGroup), 0);
    }
    const std::string page = work + "/page.htm";

    const ChildResult result = runInChild([&] {
        if (asOther && !becomeOtherUser()) return 90;
        if (saveText(page, "old") != 0 || ::chmod(page.c_str(), 0200) != 0) return 1;
        const ChildResult cut = runInChild(
            [&] {
                auto* file = new SaveFile;  // never discarded: the process ends as a kill would end it
                if (file->open(page, /*append=*/false) != 0) return 1;
                std::fputs("unsaved", file->stream());
                std::fflush(file->stream());
                ::_exit(0);
            },
            20s);
        if (cut.exitCode != 0) return 2;
        const std::vector<std::string> left = othersIn(work, {"page.htm"});
        if (left.size() != 1 || !left[0].starts_with("~zol_page.htm~")) return 3;
        struct stat copy {};
        if (::stat((work + "/" + left[0]).c_str(), &copy) != 0 || (copy.st_mode & 07777) != 0200) return 4;
        if (removeStaleSaveCopies(page) != 1) return 5;
        return othersIn(work, {"page.htm"}).empty() ? 0 : 6;
    });
    EXPECT_EQ(result.exitCode, 0) << result;
}

// The kernel's rule for links in folders others may write, whose owner, follower and folder are given.
TEST(SaveFile, AnotherUsersLinkIsFollowedOnlyWhereNoOneElseMayWrite) {
    constexpr uid_t kRoot = 0, kUser = 1000, kOther = 2000;
    const struct {
        const char* name;
        uid_t linkOwner;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t user;
        bool followed;
    } kCases[] = {
        {"one's own link in a shared sticky folder", kUser, kRoot, 01777, kUser, true},
        {"another user's link there", kOther, kRoot, 01777, kUser, false},
        {"the folder owner's link there", kRoot, kRoot, 01777, kUser, true},
        {"another user's link, followed by root", kOther, kRoot, 01777, kRoot, false},
        {"another user's link in a world-writable folder", kOther, kUser, 0777, kUser, false},
        {"another user's link in a group-writable folder", kOther, kUser, 02775, kUser, false},
        {"the owner's link in a group-writable folder of theirs", kOther, kOther, 0775, kUser, true},
        {"another user's link where only the owner writes", kOther, kRoot, 0755, kUser, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maySaveThroughLink(c.linkOwner, c.folderOwner, c.folderMode, c.user), c.followed);
    }
}

// A link in a folder others may write (a sticky one, like the system's temporary folder) is followed when the user
// made it; another user's link there is refused, naming it, and the file it names is left alone. Other users' links
// need a test running as root.
TEST_F(SaveFileTest, ASaveFollowsOnlyTheLinksTheKernelWouldInASharedFolder) {
    const std::string shared = path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    writeText("victim", "victim's");
    const std::string link = shared + "/out.pdf";
    ASSERT_EQ(::symlink(path("victim").c_str(), link.c_str()), 0);

    // One's own link: the file it names is written and the link stays.
    EXPECT_EQ(saveText(link, "own"), 0);
    EXPECT_EQ(readText(path("victim")), "own");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs a test running as root";
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append);
        SaveFile file;
        EXPECT_EQ(file.open(link, append), EACCES);
        EXPECT_EQ(file.refusedLink(), link);
        EXPECT_EQ(file.stream(), nullptr);
    }
    EXPECT_EQ(removeStaleSaveCopies(link), 0);
    EXPECT_EQ(readText(path("victim")), "own");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(othersIn(shared, {"out.pdf"}), std::vector<std::string>{});
    EXPECT_EQ(others({"victim", "shared"}), std::vector<std::string>{});

    // Further down a chain of links too, and not where the folder's owner made the link.
    const std::string chain = shared + "/chain.pdf";
    ASSERT_EQ(::symlink(link.c_str(), chain.c_str()), 0);
    SaveFile file;
    EXPECT_EQ(file.open(chain, /*append=*/false), EACCES);
    EXPECT_EQ(file.refusedLink(), link);
    ASSERT_EQ(::chown(shared.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    EXPECT_EQ(saveText(chain, "through the owner's link"), 0);
    EXPECT_EQ(readText(path("victim")), "through the owner's link");
}

// A link standing for a folder in the middle of the path is judged as one at its end: another user's folder link in
// a shared folder is refused, whether the path names it or a link of the user's own leads through it, and nothing
// is written or swept behind it; the user's own folder link there is followed. Other users' links need a test
// running as root.
TEST_F(SaveFileTest, AFolderLinkInTheMiddleOfThePathIsJudgedAsOneAtItsEnd) {
    const std::string shared = path("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string real = path("real");
    ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
    writeText("real/doc.txt", "victim's");
    const std::string link = shared + "/folder";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    const std::string through = link + "/doc.txt";

    EXPECT_EQ(saveText(through, "own"), 0);
    EXPECT_EQ(readText(real + "/doc.txt"), "own");
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs a test running as root";
    ASSERT_EQ(::lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
    // The user's own link at the end, whose text goes through the other user's folder link.
    const std::string own = path("own.txt");
    ASSERT_EQ(::symlink(through.c_str(), own.c_str()), 0);
    { std::ofstream(real + "/~zol_doc.txt~0ld0ne") << "a cut-short copy"; }
    const struct {
        const char* name;
        std::string path;
        bool append;
        unsigned options;
    } kCases[] = {
        {"named in the path", through, false, 0},
        {"named in the path, appended to", through, true, 0},
        {"named in the path, links at the end refused", through, false, SaveFile::kNoFollow},
        {"a new file behind it", link + "/new.txt", false, 0},
        {"reached through a link of one's own", own, false, 0},
        {"reached through a link of one's own, appended to", own, true, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SaveFile file;
        EXPECT_EQ(file.open(c.path, c.append, c.options), EACCES);
        EXPECT_EQ(file.refusedLink(), link);
        EXPECT_EQ(file.stream(), nullptr);
        EXPECT_EQ(removeStaleSaveCopies(c.path), 0);
    }
    EXPECT_EQ(readText(real + "/doc.txt"), "own");
    EXPECT_EQ(othersIn(real, {"doc.txt", "~zol_doc.txt~0ld0ne"}), std::vector<std::string>{});
    EXPECT_EQ(othersIn(shared, {"folder"}), std::vector<std::string>{});
}

TEST(SaveFile, OnlyWhatCanPassIsRetried) {
    for (int error : {EAGAIN, EBUSY, EINTR, ETXTBSY, EMFILE, ENFILE, ENOMEM, EEXIST}) {
        EXPECT_TRUE(SaveFile::mayPassOnRetry(error)) << std::strerror(error);
    }
    for (int error : {EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENOSPC, EDQUOT, SaveFile::kNotRegularFile}) {
        EXPECT_FALSE(SaveFile::mayPassOnRetry(error)) << error;
    }
}
