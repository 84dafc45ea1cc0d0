// browsercopy_test.cpp - the preview copies' folder, the base element that keeps their relative links working,
// and the removal of what earlier runs left behind.
#include "document/browsercopy.h"

#include "core/char16.h"
#include "tests/testsupport/programtest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct BaseCase {
    const char* label;
    std::string html;
    std::string expected;  ///< html with "@" where the base goes; the same as html when none goes in
};

TEST(BrowserCopy, TheBaseElementGoesWhereThePageStillReadsIt) {
    // The place is the first of these that the page has: after the head tag, after the html tag,
    // or after the leading declarations, comments and blanks. No base goes in if the page has its
    // own, if text comes before the first tag, or if the doctype is never closed.
    const BaseCase cases[] = {
        {"head", "<!DOCTYPE html>\n<html lang=en>\n<HEAD>\n<title>t</title>", "<!DOCTYPE html>\n<html lang=en>\n<HEAD>@\n<title>t</title>"},
        {"head with attributes", "<html><head profile=\"x\"><link href=a.css>", "<html><head profile=\"x\">@<link href=a.css>"},
        {"header is not head", "<html><body><header>x</header>", "<html>@<body><header>x</header>"},
        {"html only", "<html>\n<body><img src=a.png>", "<html>@\n<body><img src=a.png>"},
        {"doctype stays first", "<!doctype html>\n<p><img src=a.png>", "<!doctype html>\n@<p><img src=a.png>"},
        {"declaration and comment", "<?xml version=\"1.0\"?>\n<!-- c -->\n<svg/>", "<?xml version=\"1.0\"?>\n<!-- c -->\n@<svg/>"},
        {"fragment", "  <p>one</p>", "  @<p>one</p>"},
        {"own base kept", "<html><head><BASE href=\"http://x.test/\"></head>", "<html><head><BASE href=\"http://x.test/\"></head>"},
        {"plain text", "Just text, <b> later", "Just text, <b> later"},
        {"empty", "", ""},
        {"unclosed doctype", "<!doctype html", "<!doctype html"},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t at = baseElementPosition(c.html);
        std::string got = c.html;
        // npos means that no base goes in, and the page must then stay as it is. Inserting at npos
        // would throw.
        if (at != std::string::npos) got.insert(at, "@");
        EXPECT_EQ(got, c.expected);
    }
    // The folder is escaped twice over, for the address and for the attribute: a blank becomes
    // %20, a quote %22 and an ampersand &amp;. A missing slash is added at the end, since links
    // would otherwise resolve against the parent folder. A path that is not absolute gives no
    // element.
    EXPECT_EQ(baseElementFor(u"/w/a b&c\"d"), "<base href=\"file:///w/a%20b&amp;c%22d/\" />");
    EXPECT_EQ(baseElementFor(u"/w/"), "<base href=\"file:///w/\" />");
    EXPECT_EQ(baseElementFor(u"relative"), "");
}

class BrowserCopyFolders : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start();
    }
};

TEST_F(BrowserCopyFolders, LeftoversOfEndedRunsGoAndThoseOfRunningOnesStay) {
    const fs::path temp = utf16ToUtf8(state().tempFolder.view());
    const fs::path mine = utf16ToUtf8(browserCopyFolder());
    ASSERT_EQ(mine, temp / ("preview-" + std::to_string(::getpid())));
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);

    // A process that has ended: its id names no running process any more.
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs the exit handlers nor writes out buffers
    // it inherited from the test program.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    // An ended child keeps its id until it is waited for, and would still look like a running
    // process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const fs::path ended = temp / ("preview-" + std::to_string(child));
    // The parent of the test process stands for another running program, whose folder must stay.
    const fs::path running = temp / ("preview-" + std::to_string(::getppid()));
    for (const fs::path& folder : {ended, running}) {
        fs::create_directories(folder);
        std::ofstream(folder / "~zol_wb_page.html") << "<p>left</p>";
    }
    // The clean-up takes this process's own folder for a leftover as well, since ids are used
    // again. It therefore has to run before the first copy is written, or it would delete that
    // copy.
    std::ofstream(mine / "~zol_wb_old.html") << "from an earlier run with this id";
    const fs::path other = temp / "preview-notes";
    fs::create_directories(other);
    // The browser sources of the same runs, and the parts their saves cut short.
    const auto source = [&](pid_t pid, const char* suffix) {
        const fs::path path = temp / ("~zol_WBSource-" + std::to_string(pid) + suffix);
        std::ofstream(path) << "<p>source</p>";
        return path;
    };
    // Sources follow the same rule as folders: those of the ended child and of this process go,
    // while the parent's stay.
    const fs::path gone[] = {source(child, ""), source(child, ".part"), source(::getpid(), ""),
                             source(::getpid(), ".part")};
    const fs::path kept[] = {source(::getppid(), ""), source(::getppid(), ".part")};
    // The name must match to its end: one without an id, one with a letter after the id and one
    // with more after .part are left alone.
    const fs::path lookAlikes[] = {temp / "~zol_WBSource", temp / ("~zol_WBSource-" + std::to_string(child) + "x"),
                                   temp / ("~zol_WBSource-" + std::to_string(child) + ".part.htm")};
    for (const fs::path& path : lookAlikes) std::ofstream(path) << "not a run's source";

    removeLeftoverBrowserCopies();
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(running / "~zol_wb_page.html"));
    EXPECT_TRUE(fs::exists(other)) << "only folders named by a process id";
    for (const fs::path& path : gone) EXPECT_FALSE(fs::exists(path)) << path;
    for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path << ": its process runs";
    for (const fs::path& path : lookAlikes) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(fs::path(utf16ToUtf8(browserCopyFolder())), mine) << "made again when needed";
    // The clean-up rightly kept the parent's folder and files, so the test has to remove them
    // itself.
    fs::remove_all(running);
    for (const fs::path& path : kept) fs::remove(path);
}

// What stands at the folder's name before the first copy: a link is removed rather than followed (the copies
// would go into the folder it names), a file likewise; a folder of this process is taken as it is.
TEST_F(BrowserCopyFolders, ALinkOrAFileAtTheFoldersNameIsReplacedByAFolder) {
    const fs::path temp = utf16ToUtf8(state().tempFolder.view());
    const fs::path name = temp / ("preview-" + std::to_string(::getpid()));
    const fs::path elsewhere = fs::path(folder_) / "elsewhere";
    fs::create_directories(elsewhere);
    const struct {
        const char* label;
        void (*place)(const fs::path& name, const fs::path& elsewhere);
    } cases[] = {
        {"link to a folder", [](const fs::path& n, const fs::path& e) { fs::create_directory_symlink(e, n); }},
        {"dangling link", [](const fs::path& n, const fs::path& e) { fs::create_symlink(e / "gone", n); }},
        {"file", [](const fs::path& n, const fs::path&) { std::ofstream(n) << "not a folder"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // remove_all deletes a link itself and not what it points to, so elsewhere outlives the
        // link cases.
        fs::remove_all(name);
        c.place(name, elsewhere);
        EXPECT_EQ(fs::path(utf16ToUtf8(browserCopyFolder())), name);
        // symlink_status does not follow links. With status, a link left in place would pass as
        // the folder it names.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(name)));
        EXPECT_EQ(fs::symlink_status(name).permissions() & fs::perms::all, fs::perms::owner_all);
        // Creating a folder through the dangling link would have made its target, so gone must
        // still be missing.
        EXPECT_FALSE(fs::exists(elsewhere / "gone"));
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
    std::ofstream(name / "kept.html") << "<p>a copy</p>";
    EXPECT_EQ(fs::path(utf16ToUtf8(browserCopyFolder())), name);
    EXPECT_TRUE(fs::exists(name / "kept.html")) << "the folder of this process stays as it is";
}

}  // namespace
