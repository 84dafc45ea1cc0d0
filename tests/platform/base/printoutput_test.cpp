// printoutput_test.cpp - tests of a print's private file: the files of prints that were killed go with the next
// print, a private temporary folder that cannot serve is named with why, and a full disk under the file is said
// plainly without touching the output file.
#include "platform/base/printoutput.h"

#include "core/char16.h"
#include "platform/base/folders.h"

#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A print killed while the engine writes leaves its file; the next print removes it, but never the file of a print
// still going (here or in another process), nor a name of another form.
TEST(PrintOutputCopy, TheFilesOfKilledPrintsGoWithTheNextPrint) {
    const TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string in = folder.path().string();
    const ChildResult killed = runInChild([&in] {
        PrintOutputCopy pages;
        if (!pages.create(u"a.pdf", in).empty()) return 1;
        ::kill(::getpid(), SIGKILL);
        return 2;
    });
    ASSERT_EQ(killed.signal, SIGKILL) << killed;
    ASSERT_EQ(namesIn(folder.path()).size(), 1u) << "the killed print's file";
    { std::ofstream(folder.file("~zol_print~other.pdf")) << "x"; }

    PrintOutputCopy running;
    ASSERT_EQ(running.create(u"b.pdf", in), u"");
    PrintOutputCopy next;
    ASSERT_EQ(next.create(u"c.pdf", in), u"");
    std::vector<std::string> expected{std::filesystem::path(running.path()).filename(),
                                      std::filesystem::path(next.path()).filename(), "~zol_print~other.pdf"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder.path()), expected);
}

// The folder is someone else's: the print says so, naming it, instead of "No such file or directory".
TEST(PrintOutputCopy, APrivateTempFolderOfAnotherUserIsNamedInTheRefusal) {
    const TempFolder temp("zolprint");
    ASSERT_TRUE(temp.ok());
    const std::string root = temp.path().string();
    const EnvGuard tmp("TMPDIR", root.c_str());
    const std::string folder = root + "/zolvane-" + std::to_string(::getuid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const unsigned owner = setPrivateFolderOwnerForTests(::getuid() + 1);
    PrintOutputCopy pages;
    const std::u16string refusal = pages.create(u"/home/a.pdf");
    setPrivateFolderOwnerForTests(owner);
    EXPECT_EQ(refusal, u"Cannot print to \"/home/a.pdf\": there is no private file to print into: The private "
                       u"temporary folder \"" + utf8ToUtf16(folder) + u"\" belongs to another user (user id " +
                       decimalText(::getuid()) +
                       u"), so this program cannot keep its files there. Have it removed, or set TMPDIR to a "
                       u"folder of your own.");
    EXPECT_EQ(pages.path(), "");
}

// A device where every write finds the disk full stands for a private file on a full disk: whether or not the
// engine noticed, the print says the disk is full and writes nothing to the output file.
TEST(PrintOutputCopy, AFullDiskUnderTheFileIsSaidPlainlyAndTheOutputFileIsLeftAsItWas) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto target = folder.file("out.pdf");
    { std::ofstream(target) << "old"; }
    const std::u16string name = target.u16string();
    {
        PrintOutputCopy pages;
        PrintOutputCopy::openNextInPlace("/dev/full");
        ASSERT_EQ(pages.create(name), u"");
        const std::u16string full = u"Cannot print to \"" + name +
                                    u"\": the disk is full.\n\nThe pages could not all be written to the print's "
                                    u"file in \"/dev\", so \"" + name +
                                    u"\" was left as it was. Free some space on that disk, then print again.";
        EXPECT_EQ(pages.fullDiskRefusal(name), full);
        EXPECT_EQ(pages.writeTo(name), full);
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a file opened in place stays";

    // A disk with room: nothing to say, and the look for room leaves the file as the engine wrote it.
    PrintOutputCopy pages;
    ASSERT_EQ(pages.create(name, folder.path().string()), u"");
    { std::ofstream(pages.path()) << "pages"; }
    EXPECT_EQ(pages.fullDiskRefusal(name), u"");
    EXPECT_EQ(std::filesystem::file_size(pages.path()), 5u);
    EXPECT_EQ(pages.writeTo(name), u"");
    EXPECT_EQ(contents(target), "pages");
}

}  // namespace
