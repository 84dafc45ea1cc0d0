// programstart_test.cpp - tests of starting programs with an argument vector, the Windows command-line split
// and the shell's "open" result codes.
#include "platform/base/programstart.h"

#include "core/char16.h"
#include "tests/testsupport/fakexdgopen.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the whole file unchanged. A file that is missing or empty gives an empty string, so a
// child that wrote nothing shows up as a failed comparison in the caller.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One command line and the arguments it must split into. The first word gets no special treatment
// as a program name: quotes and backslashes in it follow the same rules as in later words.
struct SplitCase {
    const char16_t* text;
    std::vector<std::u16string> arguments;
};

// Blank text gives no argument at all, while a pair of quotes gives one empty argument.
// Backslashes count only in front of a quote: in a\\"b c" the two halve to one and the quote then
// opens, giving the single argument a\b c, but c\\d keeps both.
const SplitCase kSplits[] = {
    {u"", {}},
    {u"  \t ", {}},
    {u"a b\tc", {u"a", u"b", u"c"}},
    {u"\"a b\" c", {u"a b", u"c"}},
    {u"\"\"", {u""}},
    {u"a\"b c\"d", {u"ab cd"}},
    {u"\"open", {u"open"}},
    {u"a\\b c\\\\d", {u"a\\b", u"c\\\\d"}},
    {u"a\\\"b", {u"a\"b"}},              // odd backslashes: a literal quote
    {u"a\\\\\"b c\"", {u"a\\b c"}},     // even backslashes: the quote opens
    {u"\"a\"\"b\"", {u"a\"b"}},         // two quotes inside quotes give one
    {u"$(x) `y` ;|&", {u"$(x)", u"`y`", u";|&"}},
};

TEST(ProgramStart, SplitsByTheWindowsCommandLineRules) {
    for (std::size_t i = 0; i < std::size(kSplits); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(splitWindowsCommandLine(kSplits[i].text), kSplits[i].arguments);
    }
}

TEST(ProgramStart, ChildGetsOnlyTheStandardDescriptorsAndItsFolder) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // A descriptor left open across exec by the program must not reach the child.
    const int leaked = fcntl(STDERR_FILENO, F_DUPFD, 50);
    // F_DUPFD takes the lowest free number from 50 up and leaves close-on-exec off in the copy, so
    // the descriptor would survive an exec unless startProgram deals with it.
    ASSERT_GE(leaked, 50);
    // $$ is the shell's own process id, so the shell looks at its own descriptors. The relative
    // name out lands in its working folder, which is where the test then looks for it.
    const std::string check = "[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked > out || pwd > out";
    // The wait is needed because the output file is read right afterwards.
    EXPECT_EQ(startProgram("/bin/sh", {"sh", "-c", check}, folder.path().string(), ChildWait::kWaitForExit), 0);
    close(leaked);
    EXPECT_EQ(readBytes(folder.file("out")), folder.path().string() + "\n");
}

TEST(ProgramStart, StartResults) {
    // A child that ran but exited with 3 is reported as ECHILD, not as its own status. A program
    // that could not be started gives the errno of the failure.
    EXPECT_EQ(startProgram("/bin/sh", {"sh", "-c", "exit 3"}, {}, ChildWait::kWaitForExit), ECHILD);
    EXPECT_EQ(startProgram("/no/such/program", {}, {}, ChildWait::kWaitForExit), ENOENT);
    EXPECT_EQ(startProgram("/bin/true", {}, {}, ChildWait::kReapInBackground), 0);
}

TEST(ProgramStart, ShellExecuteOpenCodes) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::ofstream(folder.file("doc.htm")) << "x";
    std::ofstream(folder.file("locked")) << "#!/bin/sh\n";
    // Without an execute bit the script counts as a document, despite its #! line.
    chmod(folder.file("locked").c_str(), 0600);
    FakeXdgOpen xdg;
    xdg.install();
    const std::u16string base = utf8ToUtf16(folder.path().string());
    EXPECT_EQ(shellExecuteOpen(u"", u"", u""), ShellExecuteCode::kFileNotFound);
    EXPECT_EQ(shellExecuteOpen(base + u"/none", u"", u""), ShellExecuteCode::kFileNotFound);
    EXPECT_EQ(shellExecuteOpen(u"none", u"", base), ShellExecuteCode::kFileNotFound);
    // The file x is missing too, but the missing folder decides the code.
    EXPECT_EQ(shellExecuteOpen(u"x", u"", base + u"/nofolder"), ShellExecuteCode::kPathNotFound);
    EXPECT_EQ(shellExecuteOpen(base + u"/nofolder/x", u"", u""), ShellExecuteCode::kPathNotFound);
    // A document, a file that may not run and an address go to the desktop as one argument.
    EXPECT_EQ(shellExecuteOpen(u"doc.htm", u"ignored", base), ShellExecuteCode::kStarted);
    // The relative name was joined to the folder, and the parameter text was dropped.
    EXPECT_EQ(xdg.argument(), folder.file("doc.htm").string());
    EXPECT_EQ(shellExecuteOpen(base + u"/locked", u"", u""), ShellExecuteCode::kStarted);
    EXPECT_EQ(xdg.argument(), folder.file("locked").string());
    EXPECT_EQ(shellExecuteOpen(u"https://example.org/?a=1&b", u"", u""), ShellExecuteCode::kStarted);
    EXPECT_EQ(xdg.argument(), "https://example.org/?a=1&b");
    xdg.install(/*status=*/3);
    EXPECT_EQ(shellExecuteOpen(u"doc.htm", u"", base), ShellExecuteCode::kNoAssociation);
}

TEST(ProgramStart, ASpawnerSeesEachArgumentWholeAndStartsNothing) {
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    std::ofstream(folder.file("tool")) << "#!/bin/sh\n";
    chmod(folder.file("tool").c_str(), 0755);
    std::ofstream(folder.file("doc.htm")) << "x";
    std::vector<std::vector<std::string>> seen;
    // The spawner takes the place of a real start, and its 0 is reported as kStarted.
    setProgramSpawner([&](const std::string&, const std::vector<std::string>& arguments, const std::string&) {
        seen.push_back(arguments);
        return 0;
    });
    const std::u16string base = utf8ToUtf16(folder.path().string());
    EXPECT_EQ(shellExecuteArguments(base + u"/tool", {u"-a b", u"\"; rm -rf ~", u""}, u""), ShellExecuteCode::kStarted);
    EXPECT_EQ(shellExecuteArguments(base + u"/doc.htm", {u"ignored"}, u""), ShellExecuteCode::kStarted);
    // The lambda refers to the local vector, so it must be removed before the test returns.
    setProgramSpawner({});
    const std::string tool = folder.file("tool").string();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{tool, "-a b", "\"; rm -rf ~", ""}));
    // For a document, xdg-open becomes the program and the caller's arguments are left out.
    EXPECT_EQ(seen[1], (std::vector<std::string>{"xdg-open", folder.file("doc.htm").string()}));
}

}  // namespace
