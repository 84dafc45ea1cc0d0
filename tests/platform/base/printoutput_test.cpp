// printoutput_test.cpp - tests of a print's private file: the files of prints that were killed go with the next
// print, a private temporary folder that cannot serve is named with why, only a whole PDF reaches the output file,
// and a full disk, under the private file or under the output file, is said plainly.
#include "platform/base/printoutput.h"

#include "core/char16.h"
#include "platform/base/folders.h"
#include "platform/base/savefile.h"

#include "tests/testsupport/childprocess.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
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
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The least PDF that ends as the print engine ends its files: its cross-reference at offset 29, then the trailer.
const std::string kWholePdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\nxref\n0 1\n0000000000 65535 f \ntrailer\n"
                              "<< /Size 1 >>\nstartxref\n29\n%%EOF\n";

// A PDF of the given objects' bodies, numbered from 1, with a cross-reference table whose entries point at them, as
// the print engine writes its files.
std::string pdfOf(const std::vector<std::string>& bodies) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t table = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string digits = std::to_string(offset);
        pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    return pdf + "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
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
    { std::ofstream(pages.path()) << kWholePdf; }
    EXPECT_EQ(pages.fullDiskRefusal(name), u"");
    EXPECT_EQ(std::filesystem::file_size(pages.path()), kWholePdf.size());
    EXPECT_EQ(pages.writeTo(name), u"");
    EXPECT_EQ(contents(target), kWholePdf);
}

// Only a PDF that ends with its trailer, its cross-reference where the trailer says and its objects where the
// cross-reference says, reaches the chosen file, whatever the disk under the private file says now:
// one cut short is refused though space was freed since, and one that filled the disk to the last byte is written.
TEST(PrintOutputCopy, OnlyAWholePdfReachesTheChosenFile) {
    enum class Ends { Written, DiskFull, NotAllWritten };
    const std::string cutShort = kWholePdf.substr(0, kWholePdf.size() - 3);
    const std::string noStartxref = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
    std::string offsetPastIt = kWholePdf;
    offsetPastIt.replace(offsetPastIt.find("\n29\n"), 4, "\n9999\n");
    const std::string threeObjects = pdfOf({"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
                                            "<< /Type /Page /Parent 2 0 R >>"});
    std::string middleLost = threeObjects;
    middleLost.erase(middleLost.find("/Kids"), 10);
    // Lost inside the table itself: startxref still meets "xref", but the entries no longer hold together.
    std::string tableCut = threeObjects;
    tableCut.erase(tableCut.find(" 00000 n") + 2, 10);
    // A stream that holds a whole PDF of its own, cut right after that PDF's end: its trailer names an offset inside
    // the file that holds no cross-reference.
    const std::string inner = pdfOf({"<< >>"});
    const std::string streamPdf = pdfOf({"<< /Length " + std::to_string(inner.size()) + " >>\nstream\n" + inner +
                                         "\nendstream"});
    const std::string cutInStream = streamPdf.substr(0, streamPdf.find("%%EOF") + 6);
    const std::string xrefStream = "%PDF-1.5\n1 0 obj\n<< /Type /XRef /Size 2 /W [1 2 1] /Length 0 >>\nstream\n\n"
                                   "endstream\nendobj\nstartxref\n9\n%%EOF\n";
    std::string notAnXrefStream = xrefStream;
    notAnXrefStream.replace(notAnXrefStream.find("/XRef"), 5, "/Page");
    const struct {
        const char* name;
        std::string bytes;
        bool diskFull;  ///< the look for room finds the private file's disk full
        Ends ends;
    } kCases[] = {
        {"whole", kWholePdf, false, Ends::Written},
        {"whole, the disk filled to the last byte", kWholePdf, true, Ends::Written},
        {"whole, white space after its end", kWholePdf + "\r\n \n", false, Ends::Written},
        {"cut short on a full disk", cutShort, true, Ends::DiskFull},
        {"cut short, space freed since", cutShort, false, Ends::NotAllWritten},
        {"its end without startxref", noStartxref, false, Ends::NotAllWritten},
        {"startxref past the file", offsetPastIt, false, Ends::NotAllWritten},
        {"three objects, whole", threeObjects, false, Ends::Written},
        {"a block lost in the middle", middleLost, false, Ends::NotAllWritten},
        {"a block lost inside the cross-reference table", tableCut, false, Ends::NotAllWritten},
        {"cut after a %%EOF inside a stream", cutInStream, false, Ends::NotAllWritten},
        {"a whole file with a stream holding a PDF", streamPdf, false, Ends::Written},
        {"its cross-reference a stream", xrefStream, false, Ends::Written},
        {"startxref at an object that is no cross-reference", notAnXrefStream, false, Ends::NotAllWritten},
        {"empty", "", false, Ends::NotAllWritten},
    };
    const TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto target = folder.file("out.pdf");
    const std::u16string name = target.u16string();
    const std::u16string in = utf8ToUtf16(folder.path().string());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(target) << "old"; }
        PrintOutputCopy pages;
        ASSERT_EQ(pages.create(name, folder.path().string()), u"");
        { std::ofstream(pages.path(), std::ios::binary) << c.bytes; }
        PrintOutputCopy::findDiskFull(c.diskFull);
        const std::u16string refused = pages.writeTo(name);
        PrintOutputCopy::findDiskFull(false);
        switch (c.ends) {
        case Ends::Written:
            EXPECT_EQ(refused, u"");
            EXPECT_EQ(contents(target), c.bytes);
            break;
        case Ends::DiskFull:
            EXPECT_EQ(refused, u"Cannot print to \"" + name +
                                   u"\": the disk is full.\n\nThe pages could not all be written to the print's "
                                   u"file in \"" + in + u"\", so \"" + name +
                                   u"\" was left as it was. Free some space on that disk, then print again.");
            EXPECT_EQ(contents(target), "old");
            break;
        case Ends::NotAllWritten:
            EXPECT_EQ(refused, u"Cannot print to \"" + name +
                                   u"\": the pages were not all written to the print's file in \"" + in +
                                   u"\", so \"" + name + u"\" was left as it was. Print again.");
            EXPECT_EQ(contents(target), "old");
            break;
        }
    }
}

// A full disk under the chosen file is said as a save says it, naming the safety copy when the file, written in
// place, could not be put back.
TEST(PrintOutputCopy, AFullDiskUnderTheChosenFileIsSaidAsASaveSaysIt) {
    const TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const auto target = folder.file("out.pdf");
    const std::u16string name = target.u16string();
    for (const bool putBack : {true, false}) {
        SCOPED_TRACE(putBack);
        { std::ofstream(target) << "old"; }
        // A second name for the file: it is written in place, with a safety copy of its old bytes.
        const auto second = folder.file("second.pdf");
        std::filesystem::remove(second);
        if (!putBack) std::filesystem::create_hard_link(target, second);
        PrintOutputCopy pages;
        ASSERT_EQ(pages.create(name, folder.path().string()), u"");
        { std::ofstream(pages.path(), std::ios::binary) << kWholePdf; }
        SaveFile::failNextCommit(ENOSPC);
        if (!putBack) SaveFile::failNextRestore(EIO);
        const std::u16string refused = pages.writeTo(name);
        if (putBack) {
            EXPECT_EQ(refused, u"Cannot print to \"" + name +
                                   u"\": the disk is full.\n\nThe pages were not written, and the file on disk was "
                                   u"left as it was. Free some space on the disk, then print again.");
            EXPECT_EQ(contents(target), "old");
            continue;
        }
        const std::u16string start = u"Cannot print to \"" + name +
                                     u"\": the disk is full.\n\nThe pages were not written, and the file on disk "
                                     u"could not be put back as it was; its old contents are kept in \"";
        ASSERT_EQ(refused.rfind(start, 0), 0u) << utf16ToUtf8(refused);
        const std::u16string kept = refused.substr(start.size(), refused.find(u'"', start.size()) - start.size());
        EXPECT_EQ(refused.substr(start.size() + kept.size()),
                  u"\". Free some space on the disk, then print again; keep that copy until the file is printed.");
        EXPECT_EQ(contents(utf16ToUtf8(kept)), "old");
        std::filesystem::remove(utf16ToUtf8(kept));
    }
}

}  // namespace
