// shellopen_test.cpp - tests of opening documents through xdg-open.
#include "platform/base/shellopen.h"

#include "core/char16.h"
#include "tests/testsupport/fakexdgopen.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

TEST(ShellOpen, TargetArrivesAsOneArgumentWithoutAShell) {
    FakeXdgOpen xdg;
    xdg.install();
    // Characters a shell would act on must reach xdg-open untouched, as one argument.
    const char16_t* targets[] = {u"/tmp/a b.htm", u"https://example.com/?a=1&b=2;x", u"$(touch /tmp/zol-pwned)",
                                 u"it's \"quoted\" `ls` | cat > x", u"/tmp/\u00e4\U0001F600.html"};
    for (const char16_t* target : targets) {
        SCOPED_TRACE(utf16ToUtf8(target));
        xdg.forget();
        const ShellOpenResult r = shellOpen(target);
        EXPECT_TRUE(r.opened);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(xdg.count(), "1");
        EXPECT_EQ(xdg.argument(), utf16ToUtf8(target));
    }
}

TEST(ShellOpen, FailuresAreReported) {
    {
        FakeXdgOpen xdg;
        xdg.install(/*status=*/4);
        const ShellOpenResult r = shellOpen(u"/no/such/file");
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.exitStatus, 4);
    }
    {
        FakeXdgOpen missing;  // nothing named xdg-open on PATH
        const ShellOpenResult r = shellOpen(u"https://example.com/");
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.error, ENOENT);
    }
}

TEST(ShellOpen, StillRunningAtTheDeadlineCountsAsOpened) {
    FakeXdgOpen xdg;
    xdg.install(/*status=*/0, /*sleepSeconds=*/2);
    const ShellOpenResult r = shellOpen(u"https://example.com/", /*waitMs=*/50);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(r.exitStatus, -1);
}

TEST(ShellOpen, ATargetStartingWithADashNeverReachesXdgOpenAsAnOption) {
    FakeXdgOpen xdg;
    xdg.install();
    TempFolder folder("zolshell");
    ASSERT_TRUE(folder.ok());
    std::ofstream(folder.file("-a b.htm")) << "<p>";
    // Relative paths are read from the current folder: the test's own for its duration, whatever happens.
    struct CurrentFolder {
        std::filesystem::path before = std::filesystem::current_path();
        explicit CurrentFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
        ~CurrentFolder() { std::filesystem::current_path(before); }
    } current(folder.path());

    // A relative path that names a file goes with "./" in front.
    ShellOpenResult r = shellOpen(u"-a b.htm");
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(xdg.argument(), "./-a b.htm");
    // Anything else starting with "-" is refused before xdg-open starts.
    for (const char16_t* target : {u"--help", u"-", u"--manual https://example.com/"}) {
        SCOPED_TRACE(utf16ToUtf8(target));
        xdg.forget();
        r = shellOpen(target);
        EXPECT_FALSE(r.opened);
        EXPECT_EQ(r.error, EINVAL);
        EXPECT_FALSE(xdg.ran());
    }
}
