// errorreports_test.cpp - tests of the engine and function error reports, printer error help and save errors.
#include "program/errorreports.h"

#include "core/errorstorew.h"
#include "core/exception.h"
#include "core/strstorew.h"
#include "mainwindow/tzolqeform.h"
#include "platform/ui/messagebox.h"
#include "program/enginebinding.h"
#include "program/kxtdinfo.h"
#include "program/programlinks.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/makerhost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

/// Engine texts the fake ZOLGetStringW answers.
const char16_t* fakeEngineText(int32_t handle, int32_t id) {
    // Handle -1 is what a report asks with when there is no run-time state. Jobs 5 and 6 and any
    // other handle give the three answers a report must cope with: a text, an empty text and null.
    if (id == 7000 && handle == -1) return u"/etc/zolvane/config.zcf";
    if (id == 8007 && handle == 5) return u"Job <5> failed";
    if (id == 8007 && handle == 6) return u"";
    return nullptr;
}

// Before a report a test queues the button that closes the dialog with script.reply, then reads
// what was shown from the script's records.
class ErrorReportTest : public ScriptedDialogTest {
protected:
    // The table outlives the test. EngineTextsJoinTheReport counts on finding this entry null when
    // it starts.
    void TearDown() override { engineEntryPoints().ZOLGetStringW = nullptr; }

    // Valid only once a dialog has been shown, since back() on an empty list is undefined.
    const ModalDialogRecord& lastShown() { return script.shown().back(); }
};

}  // namespace

TEST_F(ErrorReportTest, EachBitNamesItsCallWithTheSupportFooter) {
    const MakerHostGuard host(u"maker.example");
    struct Case {
        std::uint32_t bit;
        const char16_t* text;
        const char16_t* caption;
    };
    // One row for each bit whose report needs no engine text. The configuration file bit is tested
    // separately because its text includes a file name.
    const Case cases[] = {
        {kEngineErrorConfigEditor, u"The Configuration Editor could not be opened.",
         u"Zolvane: Error Opening Configuration Editor"},
        {kEngineErrorNewHandle, u"ZOLGetNewHandle() or GetNewHandle() failed.", u"Zolvane: ZOLGetNewHandle() Failed"},
        {kEngineErrorSetInteger, u"ZOLSetInteger() failed.", u"Zolvane: ZOLSetInteger() Failed"},
        {kEngineErrorRunJob, u"ZOLRunJob() failed.", u"Zolvane: ZOLRunJob() Failed"},
        {kEngineErrorFreeHandle, u"ZOLFreeHandle() failed.", u"Zolvane: ZOLFreeHandle() Failed"},
        {kEngineErrorSetString, u"ZOLSetStringW() failed.", u"Zolvane: ZOLSetStringW() Failed"},
        {kEngineErrorGetFlag, u"ZOLGetFlag() failed.", u"Zolvane: ZOLGetFlag() Failed"},
        {kEngineErrorSetFlag, u"ZOLSetFlag() failed.", u"Zolvane: ZOLSetFlag() Failed"},
        {kEngineErrorSetString3, u"ZOLSetString3() failed.", u"Zolvane: ZOLSetString3() Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        script.reply(kIdOk);
        // The job handle -1 stands for no job, so the ZOLRunJob() row expects the bare sentence
        // with no engine message after it.
        EXPECT_EQ(reportEngineError(c.bit, -1), 0);
        EXPECT_EQ(lastShown().text, c.text);
        EXPECT_EQ(lastShown().caption, c.caption);
        EXPECT_EQ(lastShown().instruction, u"Function failure.");
        EXPECT_EQ(lastShown().icon, 0x10);
    }
    // The footer is markup, so the expected address is escaped in the same way as the report must
    // do it. The later search for "&amp;v=" makes sure the address really holds a character that
    // escaping changes; otherwise the comparison would prove less.
    StrStoreW address;
    StrStoreW::escapeHtml(address, StrStoreW(supportFormAddress()), nullptr, 0);
    EXPECT_EQ(lastShown().footer, u"Please <a href=\"" + address.toU16String() +
                                      u"\">contact Brackenfold LLC</a> if you believe that you've found a bug or "
                                      u"need assistance.");
    EXPECT_NE(lastShown().footer.find(u"&amp;v="), std::u16string::npos);
    EXPECT_EQ(lastShown().footerIcon, 4);

    // No reply is queued here because no dialog may open; the unchanged record count proves that
    // none did.
    const std::size_t before = script.shown().size();
    EXPECT_EQ(reportEngineError(0x400, -1), 0);  // no call named: nothing shown
    EXPECT_EQ(script.shown().size(), before);
}

TEST_F(ErrorReportTest, EngineTextsJoinTheReport) {
    script.reply(kIdOk);
    reportEngineError(kEngineErrorConfigFile, -1);  // no engine bound: the file name is left out
    // rfind with position 0 can match only at the start, so this is a prefix test. The missing
    // name leaves an empty pair of quotes.
    EXPECT_EQ(lastShown().text.rfind(u"There was an error opening the configuration file \"\". The configuration", 0),
              0u);
    EXPECT_EQ(lastShown().caption, u"Zolvane: Error Opening Configuration File");

    // Only this one entry is bound; the reports below need nothing else from the engine.
    engineEntryPoints().ZOLGetStringW = &fakeEngineText;
    script.reply(kIdOk);
    reportEngineError(kEngineErrorConfigFile, -1);  // no run-time state: the configuration handle is -1
    EXPECT_EQ(lastShown().text.rfind(u"There was an error opening the configuration file \"/etc/zolvane/config.zcf\".",
                                     0),
              0u);
    EXPECT_NE(lastShown().text.find(u"'Config File' page of the Validator Engine Options."), std::u16string::npos);

    struct Case {
        int32_t job;
        const char16_t* text;
    };
    // Job 5 adds its message after a blank line, with the angle brackets unescaped. Job 6 answers
    // an empty text and -1 a null one, and neither may leave a trailing blank line behind.
    const Case jobs[] = {{5, u"ZOLRunJob() failed.\n\nJob <5> failed"}, {6, u"ZOLRunJob() failed."},
                         {-1, u"ZOLRunJob() failed."}};
    for (const Case& c : jobs) {
        script.reply(kIdOk);
        reportEngineError(kEngineErrorRunJob, c.job);
        EXPECT_EQ(lastShown().text, c.text);
    }
}

// Takes the other display route: with an active main window the report goes through the form,
// which shows the caption as the instruction instead of "Function failure.".
TEST_F(ErrorReportTest, TheActiveMainWindowShowsTheReportItself) {
    TZOLQEForm main;
    // Constructing the form is enough to set the global pointer through which the report finds the
    // main window.
    ASSERT_EQ(ZOLQEForm, &main);
    ASSERT_TRUE(showActive(main));
    script.reply(kIdOk);
    reportEngineError(kEngineErrorSetFlag, -1);
    EXPECT_EQ(lastShown().caption, u"Zolvane: ZOLSetFlag() Failed");
    EXPECT_EQ(lastShown().instruction, u"Zolvane: ZOLSetFlag() Failed");  // no instruction: the caption
    EXPECT_EQ(lastShown().icon, 0x10);
    EXPECT_EQ(lastShown().footerIcon, 4);
}

TEST_F(ErrorReportTest, AReportFromABatchThreadIsShownOnTheMainThread) {
    script.reply(kIdOk);
    // Written by the batch thread and polled by the main thread, hence atomic. It is set only
    // after the report call has returned.
    std::atomic<bool> done = false;
    std::thread batch([&] {
        reportEngineError(kEngineErrorSetInteger, -1);
        done = true;
    });
    // The main thread must be waiting here while the report is made, because it is the one that
    // shows the dialog. Joining first would block it.
    waitForEnd([&] { return done.load(); });
    batch.join();
    // Read after the join, so the batch thread can no longer be adding records.
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(lastShown().caption, u"Zolvane: ZOLSetInteger() Failed");
}

TEST_F(ErrorReportTest, FunctionErrors) {
    script.reply(kIdOk);
    // The first argument is only handed back, so a caller can report and return its error code in
    // one statement. The text keeps its angle brackets as they are.
    EXPECT_EQ(reportFunctionError(-7, u"loadList", u"bad <list>"), -7);
    EXPECT_EQ(lastShown().text, u"Zolvane error in function or function call for loadList(): bad <list>");
    EXPECT_EQ(lastShown().caption, u"Zolvane Error");
    EXPECT_EQ(lastShown().instruction, u"Error in function or function call.");
    EXPECT_EQ(lastShown().icon, 0x10);

    script.reply(kIdOk);
    // Null name and null text both count as empty, which leaves just the fixed wording around
    // them.
    reportFunctionError(1, nullptr, nullptr);
    EXPECT_EQ(lastShown().text, u"Zolvane error in function or function call for (): ");

    script.reply(kIdOk);
    // ZOLError turns an error code into its text and then reports like reportFunctionError,
    // returning the first argument.
    EXPECT_EQ(ZOLError(3, u"openList", kZolErrorNullParameter), 3);
    EXPECT_EQ(lastShown().text, u"Zolvane error in function or function call for openList(): NULL passed for needed "
                                u"parameter");
    script.reply(kIdOk);
    // Code 2 has no text of its own here, so the report names ZOLError() instead of openList. The
    // caller still gets its 4 back.
    EXPECT_EQ(ZOLError(4, u"openList", 2), 4);
    EXPECT_EQ(lastShown().text, u"Zolvane error in function or function call for ZOLError(): internal error in "
                                u"ZOLError(); an error generated another error");
}

TEST(ErrorReports, PrinterErrorHelp) {
    KXTDInfo info;
    StrStoreW message(u"Printing failed.");
    // An exception without a message adds nothing, not even the "Error:" label, and still returns
    // true.
    EXPECT_TRUE(appendPrinterErrorHelp(Exception(u""), message, &info));
    EXPECT_EQ(message.toU16String(), u"Printing failed.");

    EXPECT_TRUE(appendPrinterErrorHelp(Exception(u"Out of paper"), message, &info));
    EXPECT_EQ(message.toU16String(), u"Printing failed.\n\nError: Out of paper");
    EXPECT_EQ(info.footerText, nullptr);

    // This message, capitals and all, is recognised as the missing default printer: the result
    // turns false and the footer gets the advice. An ordinary error such as "Out of paper" returns
    // true and leaves the footer null.
    EXPECT_FALSE(appendPrinterErrorHelp(Exception(u"INVALID (or not set) default system PRINTER"), message, &info));
    EXPECT_EQ(info.footerText->toU16String(), u"Please make sure that at least one printer has been added "
                                              u"(installed) and that a default printer has been set.");
    EXPECT_EQ(info.footerIcon, 4);
}

TEST(ErrorReports, SaveErrorText) {
    KXTDInfo info;
    // The old contents show that the builder replaces the text and does not append to it.
    StrStoreW out(u"old");
    // The name arrives already quoted. The builder adds no quotes itself, as the plain x below
    // shows.
    buildSaveErrorText(out, u"\"a<b>.htm\"", &info, nullptr);
    EXPECT_EQ(out.toU16String(), u"Error saving \"a<b>.htm\".");
    EXPECT_EQ(info.footerText->toU16String(), u"Check the path, filename, and disk access rights (is the file "
                                              u"read-only?, is it in use by another process?).");

    ErrorStoreW error;
    // Both pointers are optional: a null info just means that no footer is set.
    buildSaveErrorText(out, u"x", nullptr, &error);  // no error held: no more info
    EXPECT_EQ(out.toU16String(), u"Error saving x.");
    // Only the error's text reaches the message; the number is left out.
    error.setError(2006040600, u"Disk full");
    buildSaveErrorText(out, u"x", nullptr, &error);
    EXPECT_EQ(out.toU16String(), u"Error saving x.\n\nMore info: Disk full");
}

// What the full-disk text says of the file on disk: left as it was, or not put back with the copy of its old
// contents named.
TEST(ErrorReports, DiskFullTextSaysWhatBecameOfTheFile) {
    // An empty keptCopy selects the wording for an untouched file. A path selects the wording that
    // names the copy and asks the user to keep it until the document is saved.
    const struct {
        const char* name;
        const char16_t* keptCopy;
        const char16_t* text;
    } kCases[] = {
        {"the file left as it was", u"",
         u"Error saving \"a.htm\": the disk is full.\n\nThe document was not saved, and the file on disk was left as it "
         u"was. Free some space on the disk, then save again."},
        {"a save in place not put back", u"/home/u/~zol_Ab12Cd",
         u"Error saving \"a.htm\": the disk is full.\n\nThe document was not saved, and the file on disk could not be "
         u"put back as it was; its old contents are kept in \"/home/u/~zol_Ab12Cd\". Free some space on the disk, "
         u"then save again; keep that copy until the document is saved."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StrStoreW out(u"old");
        buildDiskFullSaveText(out, u"\"a.htm\"", c.keptCopy);
        EXPECT_EQ(out.toU16String(), c.text);
    }
}
