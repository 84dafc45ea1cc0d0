// enginejobs_test.cpp - tests of the engine jobs on documents: checks on the real engine (the job's values, the
// result kept, the counts, file mode and checking the last file again), processing tools and jobs on bare editor
// documents against a stand-in result the test writes, downloaded bytes into a job, the log-file test and the
// validating status.
#include "document/enginejobs.h"

#include "core/char16.h"
#include "document/fileinfoclass.h"
#include "mainwindow/tzolqeform.h"
#include "mainwindow/tzolqeform_ui_p.h"
#include "platform/edit/editdocument.h"
#include "platform/edit/editview.h"
#include "platform/edit/linemarkset.h"
#include "platform/net/core/bytestream.h"
#include "platform/ui/modalreply.h"
#include "platform/ui/panel.h"
#include "platform/ui/qtstrings.h"
#include "platform/ui/reportlistview.h"
#include "platform/ui/statuslabel.h"
#include "program/enginebinding.h"
#include "program/interfaceclass.h"
#include "program/prgclass.h"
#include "program/resultswindowservices.h"
#include "program/toolsclass.h"
#include "program/volatileclass.h"
#include "tests/mainwindow/documentwindowtest.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

/// The handle of the stand-in result a run can be made to return.
constexpr std::int32_t kFakeResult = 424242;

/// What the stand-in result answers.
struct FakeResult {
    // Tool flags as the tests use them: 0x1 means the result has no text to load, 0x10 that the
    // tool changed nothing. With neither, the document is replaced by the lines below.
    std::uint32_t toolFlags = 0;  ///< 3000
    // Bit 0x2 marks a failed tool. The run then still returns a result handle, so the caller must
    // read this word as well as the handle.
    std::uint32_t runFlags = 0;   ///< 3001
    std::vector<std::u16string> lines;
    std::int32_t missingLine = -1;  ///< this line answers null
    // The default cannot be -1, because a test needs -1 as a bad count that really reaches the
    // loader.
    std::int32_t lineCount = -2;    ///< 6002; -2: the number of lines
    std::int32_t codePage = -1;     ///< 6023
    std::int32_t bom = 0;           ///< 6024
    // Answered at index 0 alone. The runs of tool kind 11 build their status text from it.
    std::int32_t quoteCount = -1;   ///< 15016
};

/// The engine calls made, recorded on the way to the real engine, and what the stand-ins answer.
struct Calls {
    // The table as it was before the test. The functions below forward through this copy; going
    // through engineEntryPoints() would lead them back into themselves.
    EngineEntryPoints real;
    std::vector<std::string> sets;   ///< "int 5001 6", "flag 2000 0x4000 1", "text 8000 name"
    std::set<std::int32_t> jobs;     ///< handles made
    // A multiset, so that a handle freed twice counts 2 and fails the check for exactly one free.
    // A plain set would hide the second call.
    std::multiset<std::int32_t> freed;
    std::vector<std::int32_t> runs;  ///< jobs run
    // Either kFakeResult, for a run that succeeds with the fake result, or a negative number, for
    // a run that fails. Empty lets the engine run the job.
    std::optional<std::int32_t> runAnswer;  ///< what ZOLRunJob answers instead of running
    // Lets a test look at the state between the set-up of a job and its result. It is called
    // whether the engine or runAnswer then gives the answer.
    std::function<void()> beforeRun;        ///< called as a run starts
    FakeResult result;
    std::int32_t confirmAnswer = 0;  ///< ZOLDisplayMessage
    std::vector<std::int32_t> questions;
};
// The engine table holds plain function pointers, which cannot capture a test object, so the
// record they share with the tests has to be reachable from a free function.
Calls& calls() {
    static Calls c;
    return c;
}

std::string narrow(std::u16string_view text) { return utf16ToUtf8(text); }
std::string hex(std::uint32_t value) {
    char buffer[16];
    // Capital digits without padding: 0x4000 gives "0x4000", not "0x00004000". The expected
    // strings in the tests depend on this form.
    std::snprintf(buffer, sizeof buffer, "0x%X", value);
    return buffer;
}

std::int32_t recordNewHandle(std::int32_t kind) {
    const std::int32_t handle = calls().real.ZOLGetNewHandle(kind);
    // A negative handle means that no handle was made, so there is nothing to free later and it
    // must not enter the set.
    if (handle >= 0) calls().jobs.insert(handle);
    return handle;
}
std::int32_t recordFree(std::int32_t handle, std::int32_t all) {
    calls().freed.insert(handle);
    // The fake handle means nothing to the engine, so its release is recorded and answered here
    // with 0. Every other handle is really freed.
    return handle == kFakeResult ? 0 : calls().real.ZOLFreeHandle(handle, all);
}
std::int32_t recordSetInteger(std::int32_t handle, std::int32_t id, std::int32_t value) {
    // Recorded before the engine has judged the value, so a refused one is in the list too:
    // configuration 99 leaves "int 5004 99" although the engine turns it down.
    calls().sets.push_back("int " + std::to_string(id) + " " + std::to_string(value));
    return calls().real.ZOLSetInteger(handle, id, value);
}
std::int32_t recordSetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask, std::int32_t on) {
    calls().sets.push_back("flag " + std::to_string(id) + " " + hex(mask) + " " + std::to_string(on));
    return calls().real.ZOLSetFlag(handle, id, mask, on);
}
std::int32_t recordSetString(std::int32_t handle, std::int32_t id, const char16_t* text) {
    // The replacement text goes into the record alone; the engine still gets the null pointer it
    // was passed.
    calls().sets.push_back("text " + std::to_string(id) + " " + narrow(text ? text : u"(null)"));
    return calls().real.ZOLSetStringW(handle, id, text);
}
std::int32_t recordRun(std::intptr_t owner, std::int32_t configuration, std::int32_t job, std::int32_t mode) {
    calls().runs.push_back(job);
    // The hook has to come before both answers below. Placed after the runAnswer line, it would be
    // skipped for faked runs.
    if (calls().beforeRun) calls().beforeRun();
    if (calls().runAnswer) return *calls().runAnswer;
    return calls().real.ZOLRunJob(owner, configuration, job, mode);
}
std::int32_t fakeGetFlag(std::int32_t handle, std::int32_t id, std::uint32_t mask) {
    if (handle != kFakeResult) return calls().real.ZOLGetFlag(handle, id, mask);
    const std::uint32_t word = id == 3000 ? calls().result.toolFlags : id == 3001 ? calls().result.runFlags : 0;
    // Mask 0 asks for the whole word, any other mask for a yes or no. With toolFlags 0x10, mask 0
    // gives 16, mask 0x10 gives 1 and mask 0x1 gives 0.
    return mask == 0 ? static_cast<std::int32_t>(word) : (word & mask) != 0;
}
std::int32_t fakeGetInteger(std::int32_t handle, std::int32_t id) {
    if (handle != kFakeResult) return calls().real.ZOLGetIntegerEZ(handle, id);
    const FakeResult& r = calls().result;
    switch (id) {
    // With lines {a, b} and lineCount left at -2 the answer is 2; a lineCount of -1 or 0 is passed
    // on as it stands.
    case 6002: return r.lineCount == -2 ? static_cast<std::int32_t>(r.lines.size()) : r.lineCount;
    case 6023: return r.codePage;
    case 6024: return r.bom;
    default: return -1;
    }
}
std::int32_t fakeGetInteger2(std::int32_t handle, std::int32_t id, std::int32_t index) {
    if (handle != kFakeResult) return calls().real.ZOLGetInteger2EZ(handle, id, index);
    return id == 15016 && index == 0 ? calls().result.quoteCount : -1;
}
const char16_t* fakeGetString2(std::int32_t handle, std::int32_t id, std::int32_t index) {
    if (handle != kFakeResult) return calls().real.ZOLGetString2W(handle, id, index);
    const FakeResult& r = calls().result;
    // The negative index is ruled out before the cast, where -1 would turn into a huge number. It
    // also means that a missingLine of -1 takes no line away.
    if (id != 12000 || index < 0 || index == r.missingLine || static_cast<std::size_t>(index) >= r.lines.size())
        return nullptr;
    // The pointer leads into the vector of the shared record, so it holds until a test assigns new
    // lines or a new result.
    return r.lines[static_cast<std::size_t>(index)].c_str();
}
const char16_t* fakeToolName(std::int32_t id, std::int32_t number) {
    // The names are short and fixed so that the expected status texts do not hang on the engine's
    // own names. A kind not listed, such as 16, has no name and answers null.
    if (id != 27002) return calls().real.ZOLGetString6W(id, number);
    switch (number) {
    case 1: return u"Lowercase";
    case 5: return u"Convert";
    case 11: return u"Quote";
    case 12: return u"Tidy";
    default: return nullptr;
    }
}
std::int32_t fakeQuestion(std::intptr_t, std::int32_t id, std::int32_t) {
    // The question id is kept and no dialog appears, so a test can check both that the engine was
    // asked and that nothing was asked.
    calls().questions.push_back(id);
    return calls().confirmAnswer;
}

/// A main window on the real engine, with every job value the operations set recorded and a stand-in result
/// for the runs the real engine does not answer (the processing tools).
class EngineJobsTest : public DocumentWindowTest {
protected:
    // The order matters. The base class sets up first, then the record is emptied, then the
    // engine's table is saved, and after that the entries are replaced. Emptying the record after
    // saving would lose the table; saving after replacing would store the recorders themselves,
    // and forwarding would never end.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ASSERT_GE(heldConfigurationHandle(), 0);
        calls() = Calls{};
        EngineEntryPoints& e = engineEntryPoints();
        calls().real = e;
        e.ZOLGetNewHandle = &recordNewHandle;
        e.ZOLFreeHandle = &recordFree;
        e.ZOLSetInteger = &recordSetInteger;
        e.ZOLSetFlag = &recordSetFlag;
        e.ZOLSetStringW = &recordSetString;
        e.ZOLRunJob = &recordRun;
        e.ZOLGetFlag = &fakeGetFlag;
        e.ZOLGetIntegerEZ = &fakeGetInteger;
        e.ZOLGetInteger2EZ = &fakeGetInteger2;
        e.ZOLGetString2W = &fakeGetString2;
        e.ZOLGetString6W = &fakeToolName;
        e.ZOLDisplayMessage = &fakeQuestion;
    }
    void TearDown() override {
        // Restored before the base class clears up, so that whatever it still releases goes
        // straight to the engine. This also takes back an entry a test replaced by itself.
        engineEntryPoints() = calls().real;
        DocumentWindowTest::TearDown();
    }

    /// The recorded values that start with prefix ("flag 2000", "text 8002"), in order.
    static std::vector<std::string> sent(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& s : calls().sets)
            if (s.rfind(prefix, 0) == 0) out.push_back(s);
        return out;
    }
    static bool wasSent(const std::string& value) {
        // The whole string must match, unlike in sent(). An id alone, such as "int 5001", is not
        // found here.
        return std::find(calls().sets.begin(), calls().sets.end(), value) != calls().sets.end();
    }
    /// Every job made was freed exactly once.
    static void expectJobsFreed() {
        // With no job made the loop has nothing to check and passes, so tests that expect a job or
        // its absence look at the set itself as well. Result handles come from ZOLRunJob, not
        // ZOLGetNewHandle, so they are not in this set and need a check of their own.
        for (std::int32_t job : calls().jobs) EXPECT_EQ(calls().freed.count(job), 1u) << "job " << job;
    }
    std::string status() { return form().ui->StatusTextStatusBarLabel->text().toStdString(); }
    /// Opens a file with text as the current document.
    fileinfoclass* openFile(const std::string& name, const std::string& text) {
        fileinfoclass* d = nullptr;
        EXPECT_EQ(open(file(name, text), 0, &d), 0);
        return d;
    }
    /// Forgets what was recorded and lets the next status text through.
    void resetRecord() {
        // Just the record of calls is cleared. The settings runAnswer, beforeRun, result and
        // confirmAnswer stay in force, and so does the list of questions, so a test with several
        // steps must change those itself.
        calls().sets.clear();
        calls().jobs.clear();
        calls().freed.clear();
        calls().runs.clear();
        form().StatusLine.LastColouredStatusTime = 0;
    }
    std::u16string textOf(const fileinfoclass* d) {
        std::u16string text;
        for (std::int32_t i = 0; i < d->editDocument->lineCount(); ++i) {
            // The break goes between lines, so a text that ends in a break keeps it: the lines
            // "a", "b" and "" give "a\nb\n", while "a" and "b" give "a\nb".
            if (i > 0) text += u'\n';
            text += d->editDocument->lineText(i);
        }
        return text;
    }
    /// The job flag the document's own job options set first.
    static std::string unicodeFlag(const fileinfoclass* d) {
        return std::string("flag 2000 0x800000 ") + (d->hasUnicodeCodePage() ? "1" : "0");
    }
    /// What a document holds of its check: the result and what was imported from it.
    struct Imported {
        fileinfoclass* document = nullptr;
        std::int32_t handle = -1;
        std::uint32_t messages = 0, links = 0;
        int rows = 0;
        std::size_t markers = 0, lineMarks = 0;
        // Compares the document pointer, the handle and the counts, not the messages or links
        // themselves. Because the handle is included, a new result makes two values unequal even
        // if all counts agree.
        bool operator==(const Imported&) const = default;
    };
    Imported importedOf(fileinfoclass* d) {
        return {d,
                d->resultHandle,
                d->messages.inarray,
                d->links ? d->links->inarray : 0u,
                form().ui->ResultsListView->count(),
                d->editDocument->markerCount(),
                d->editDocument->lineMarks().size()};
    }
    /// A page with a message and a link on every line, checked, its messages listed with their markers and line
    /// colours and its links imported.
    Imported checkAndImport() {
        std::string page = "<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>\n";
        for (int i = 0; i < 40; ++i)
            page += "<p><img src=\"a.png\"><a href=\"p" + std::to_string(i) + ".htm\">l</a></p>\n";
        fileinfoclass* d = openFile("many.htm", page + "</body></html>\n");
        // The order is fixed by the data: the check gives the document its result, and the list of
        // messages and the links are then drawn from that result.
        EXPECT_EQ(validateDocument(d, 0, kValidateQuiet), kJobDone);
        EXPECT_EQ(d->fillMessageList(ResultsPage::Messages, 0), 0);
        EXPECT_EQ(d->importResults(fileinfoclass::kImportLinks), 0);
        const Imported imported = importedOf(d);
        // These lower limits give the later comparisons their force. Were all counts 0, "still the
        // same as before" would hold even after the results had been lost. The limits are 40 and
        // not exact numbers because the engine may report more for the page than one message a
        // line.
        EXPECT_GE(imported.handle, 0);
        EXPECT_GE(imported.messages, 40u);
        EXPECT_GE(imported.links, 40u);
        EXPECT_GT(imported.rows, 0);
        EXPECT_GT(imported.markers, 0u);
        EXPECT_GT(imported.lineMarks, 0u);
        return imported;
    }
    std::u16string countsText(std::int32_t result) {
        // Asks the engine directly and uses the form's own formatter, so a test can compare the
        // whole status text without fixing how many errors the engine finds in a page.
        const auto count = [result](std::int32_t id) { return calls().real.ZOLGetIntegerEZ(result, id); };
        return TZOLQEFormTestAccess::resultCountsText(count(6000), count(6001), count(6007), count(6008));
    }
};

const char* const kPageWithErrors =
    "<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>\n<p>one<foo>two</foo></p>\n</body></html>\n";
const char* const kCleanPage =
    "<!DOCTYPE html>\n<html><head><title>t</title></head>\n<body>\n<p>one</p>\n</body></html>\n";

}  // namespace

// ---- checks ----

TEST_F(EngineJobsTest, ACheckOfADocumentSendsItsTextKeepsTheResultAndShowsTheCounts) {
    fileinfoclass* d = openFile("errors.htm", kPageWithErrors);
    ASSERT_NE(d, nullptr);
    const std::string path = folder_ + "/errors.htm";
    // Opening the document comes before this, so that nothing recorded on the way can be taken for
    // a value of the check.
    resetRecord();

    EXPECT_EQ(validateDocument(d, kValidateOwnConfiguration, 0), kJobDone);

    ASSERT_GE(d->resultHandle, 0);
    EXPECT_GT(calls().real.ZOLGetIntegerEZ(d->resultHandle, 6000), 0);  // the engine found the errors
    EXPECT_EQ(status(), narrow(countsText(d->resultHandle)));
    EXPECT_EQ(prg->toolSettings->LastValidateToolFile.toU16String(), u16(path));
    EXPECT_TRUE(wasSent("int 5001 6"));
    // 0x100000 comes from the interface setting, on by default.
    EXPECT_EQ(sent("flag 200"), (std::vector<std::string>{unicodeFlag(d), "flag 2000 0x4000 1", "flag 2000 0x8000 1",
                                                         "flag 2000 0x100000 1", "flag 2000 0x2000 1"}));
    // The page has five line breaks, which makes six lines, and the sixth is the empty one after
    // the last break.
    EXPECT_EQ(sent("text 8002").size(), 6u);  // the document's lines, the empty last one too
    EXPECT_TRUE(wasSent("text 8000 " + path));
    // This is what makes the next line count: without a recorded job it would pass with nothing
    // checked.
    EXPECT_EQ(calls().jobs.size(), 1u);
    expectJobsFreed();
    EXPECT_EQ(calls().freed.count(d->resultHandle), 0u);  // the document keeps it
}

TEST_F(EngineJobsTest, ACheckAgainKeepsTheOldResultsUntilTheNewOnesReplaceThem) {
    const Imported old = checkAndImport();
    fileinfoclass* d = old.document;
    resetRecord();
    Imported atRun;
    // Starts as true, the wrong answer, and atRun starts empty. If the hook were not called at
    // all, both checks after the run would fail instead of passing by chance.
    bool freedAtRun = true;
    // The hook holds references to locals of this test, so it must not be called after the test
    // ends. The SetUp of the next test drops it with the rest of the record.
    calls().beforeRun = [&] {
        atRun = importedOf(d);
        freedAtRun = calls().freed.count(old.handle) > 0;
    };
    ASSERT_EQ(validateDocument(d, 0, kValidateQuiet), kJobDone);
    // While the new check runs, the old results are all there: it may yet fail.
    EXPECT_EQ(atRun, old);
    EXPECT_FALSE(freedAtRun);

    // The new result took their place, and is imported as the old one was.
    EXPECT_NE(d->resultHandle, old.handle);
    EXPECT_EQ(calls().freed.count(old.handle), 1u);
    // A quiet check swaps the result but does not list it. The old rows and markers must be gone
    // by now, since they belong to the freed result, and they come back when the list is filled
    // below.
    EXPECT_EQ(form().ui->ResultsListView->count(), 0);
    EXPECT_EQ(d->editDocument->markerCount(), 0u);
    ASSERT_EQ(d->fillMessageList(ResultsPage::Messages, 0), 0);
    EXPECT_EQ(d->messages.inarray, old.messages);
    ASSERT_EQ(d->importResults(fileinfoclass::kImportLinks), 0);
    EXPECT_EQ(d->links->inarray, old.links);
    expectJobsFreed();
}

TEST_F(EngineJobsTest, TheJobKindFollowsTheFileTypeExceptForALinkRun) {
    struct Case {
        int fileType;
        std::int32_t configuration;
        int kind;
    };
    // With index -1, types 1, 11, 13 and 39 have kinds of their own (6, 10, 14 and 20) and type 33
    // shares kind 6 with type 1. Index -2 gives kind 8 for each type tried.
    const Case cases[] = {{1, -1, 6}, {11, -1, 10}, {13, -1, 14}, {39, -1, 20}, {33, -1, 6},
                          {1, -2, 8}, {11, -2, 8}, {13, -2, 8}, {39, -2, 8}};
    fileinfoclass* d = openFile("kind.htm", kCleanPage);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file type " << c.fileType << ", index " << c.configuration);
        resetRecord();
        // The type is set by hand while the text stays the same page. That is enough here, because
        // the kind is taken from this field and not from the content.
        d->fileType = c.fileType;
        EXPECT_EQ(validateDocument(d, c.configuration, kValidateQuiet), kJobDone);
        // Comparing the whole list also shows that the kind was sent just once; a second "int
        // 5001" would make it longer.
        EXPECT_EQ(sent("int 5001"), std::vector<std::string>{"int 5001 " + std::to_string(c.kind)});
        expectJobsFreed();
    }
}

TEST_F(EngineJobsTest, OptionsAndTheInterfaceSettingChooseTheJobFlagsInTheirOrder) {
    struct Case {
        std::uint32_t options;
        bool interfaceFlag;
        std::vector<std::string> flags;
    };
    fileinfoclass* d = openFile("flags.htm", kCleanPage);
    // Computed from the open document rather than written out, because its last digit depends on
    // whether the document has a Unicode code page.
    const std::string unicode = unicodeFlag(d);  // the document's job options come first
    const Case cases[] = {
        {0, false, {unicode, "flag 2000 0x4000 1", "flag 2000 0x8000 1", "flag 2000 0x2000 1"}},
        {kValidateResultsShown | kValidateInSeries | kValidateManyDocuments, true,
         {unicode, "flag 2002 0x20 1", "flag 2000 0x40000 0", "flag 2000 0x4000 1", "flag 2000 0x8000 1",
          "flag 2000 0x100000 1", "flag 2000 0x2000 1", "flag 2000 0x40000000 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        resetRecord();
        // Bit 0x800 alone is set or cleared, so the other interface settings keep their values. It
        // decides whether "flag 2000 0x100000 1" is sent.
        if (c.interfaceFlag) prg->interfaceSettings->Flags3 |= 0x800;
        else prg->interfaceSettings->Flags3 &= ~0x800u;
        EXPECT_EQ(validateDocument(d, 0, kValidateQuiet | c.options), kJobDone);
        EXPECT_EQ(sent("flag 200"), c.flags);
    }
}

TEST_F(EngineJobsTest, TheConfigurationIndexIsTheDocumentsOwnOrTheGivenOneWhichItKeeps) {
    fileinfoclass* d = openFile("config.htm", kCleanPage);
    // Different from the index given in the next step, so that the two sources can be told apart:
    // 2 must come from the document, 1 from the argument.
    d->configIndex = 2;
    resetRecord();
    EXPECT_EQ(validateDocument(d, kValidateOwnConfiguration, kValidateQuiet), kJobDone);
    EXPECT_EQ(sent("int 5004"), std::vector<std::string>{"int 5004 2"});

    resetRecord();
    EXPECT_EQ(validateDocument(d, 1, kValidateQuiet), kJobDone);
    EXPECT_EQ(sent("int 5004"), std::vector<std::string>{"int 5004 1"});
    EXPECT_EQ(d->configIndex, 1);

    // A number the engine refuses: one report, the job freed, nothing else sent.
    resetRecord();
    // The answer has to be waiting before the call, because the dialog is shown and answered
    // inside it.
    script.reply(1);
    EXPECT_EQ(validateDocument(d, 99, kValidateQuiet), kJobKindRefused);
    EXPECT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(sent("flag 2000").size(), 1u);  // only the document's own job options
    EXPECT_TRUE(calls().runs.empty());
    // Still 1 from the step before. The document takes over a given index after the engine has
    // accepted it, so the refused 99 leaves no trace.
    EXPECT_EQ(d->configIndex, 1);
    expectJobsFreed();
}

TEST_F(EngineJobsTest, DocumentModeWithoutADocumentMakesNoJob) {
    EXPECT_EQ(validateDocument(nullptr, 0, 0), kJobNoDocument);
    EXPECT_TRUE(calls().jobs.empty());
}

TEST_F(EngineJobsTest, AFailedCheckOrToolRunReturnsMinusThreeWithADialogOnlyForOtherFailures) {
    struct Case {
        bool tool;
        std::int32_t run;
        std::size_t dialogs;
    };
    // -10 and -20 end a run without a dialog, for checks and tools alike. Other failures, here -1
    // and -4, bring one. The return value is the same in all six cases, so the dialog and the
    // status text are what tells them apart.
    const Case cases[] = {{false, -10, 0}, {false, -20, 0}, {false, -1, 1},
                          {true, -10, 0},  {true, -20, 0},  {true, -4, 1}};
    // The document was checked before: a check that fails keeps those results.
    const Imported before = checkAndImport();
    fileinfoclass* d = before.document;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.run) + (c.tool ? " tool" : " check"));
        resetRecord();
        // A script made inside the loop starts with no dialogs shown, so the count below is that
        // of the one case.
        ModalReplyScript dialogs;
        if (c.dialogs) dialogs.reply(1);
        calls().runAnswer = c.run;
        if (c.tool) {
            EXPECT_EQ(runToolOnDocument(nullptr, 1, kToolReplaceText), kJobRunFailed);
            EXPECT_EQ(status(), "Processing not done.");
            EXPECT_EQ(form().getCurrentFileInfo(), d);
        } else {
            EXPECT_EQ(validateDocument(d, 0, 0), kJobRunFailed);
            EXPECT_EQ(status(), "Validation failed.");
        }
        // Equality includes the document pointer and the old handle, so this shows that the failed
        // run neither swapped the document nor touched its result.
        EXPECT_EQ(importedOf(d), before);
        EXPECT_EQ(calls().freed.count(before.handle), 0u);
        EXPECT_EQ(dialogs.shown().size(), c.dialogs);
        expectJobsFreed();
    }
    // A configuration the engine refuses fails before the run, and keeps them too.
    calls().runAnswer.reset();
    resetRecord();
    ModalReplyScript dialogs;
    dialogs.reply(1);
    EXPECT_EQ(validateDocument(d, 99, kValidateQuiet), kJobKindRefused);
    EXPECT_EQ(importedOf(d), before);
    EXPECT_EQ(calls().freed.count(before.handle), 0u);
    expectJobsFreed();
}

TEST_F(EngineJobsTest, FileModeChecksTheToolInputFileAndFreesTheResult) {
    const std::string path = file("ondisk.htm", kPageWithErrors);
    // In file mode no document is passed. The file to check is taken from this shared field, which
    // must be set before the call.
    prg->runtimeState->toolInputFile.setString(u16(path).c_str());
    resetRecord();

    EXPECT_EQ(validateDocument(nullptr, 0, kValidateFileMode | kValidateNoCounts), kJobDone);

    // kValidateNoCounts keeps the first status in place; without that option the counts would
    // follow it, as in the document check.
    EXPECT_EQ(status(), "Validating " + path + "...");  // no counts after it
    EXPECT_TRUE(wasSent("text 8000 " + path));
    EXPECT_TRUE(wasSent("flag 2000 0x812 1"));
    // No lines are sent, because in file mode the engine gets the path and reads the file itself.
    EXPECT_TRUE(sent("text 8002").empty());
    EXPECT_EQ(prg->toolSettings->LastValidateToolFile.toU16String(), u16(path));
    // No document is there to keep the result, so it must be freed along with the job. Since the
    // result is not among the recorded jobs, this count is what proves its release.
    ASSERT_EQ(calls().freed.size(), 2u);  // the job and its result
    expectJobsFreed();
}

TEST_F(EngineJobsTest, CheckingTheLastDocumentAgainReadsTheFileOnDiskNeverTheEditorText) {
    // Nothing checked yet.
    script.reply(1);
    EXPECT_EQ(revalidateLastDocument(), 1);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: No Previous Document");
    EXPECT_EQ(script.shown()[0].instruction, u"Validate a document first.");
    EXPECT_EQ(script.shown()[0].text, u"There is no previous document to validate. Please validate a document first.");
    EXPECT_TRUE(calls().jobs.empty());

    fileinfoclass* d = openFile("again.htm", kPageWithErrors);
    ASSERT_EQ(validateDocument(d, 0, kValidateQuiet), kJobDone);
    // The handle from the first check, kept to show later that the second one goes through file
    // mode and gives its result to no document.
    const std::int32_t kept = d->resultHandle;
    // Makes the editor and the disk differ. If the text were taken from the editor, its lines
    // would appear as "text 8002" values.
    d->editDocument->setText(u"<p>edited, not saved</p>");
    resetRecord();

    EXPECT_EQ(revalidateLastDocument(), 0);
    EXPECT_EQ(prg->runtimeState->toolInputFile.toU16String(), u16(folder_ + "/again.htm"));
    EXPECT_TRUE(wasSent("flag 2000 0x812 1"));
    EXPECT_TRUE(sent("text 8002").empty());
    EXPECT_EQ(d->resultHandle, kept);  // the open document's result is left alone
    // Still the one dialog from the first part: a repeated check that works shows none.
    EXPECT_EQ(script.shown().size(), 1u);
    expectJobsFreed();
}

// ---- processing tools ----

TEST_F(EngineJobsTest, AToolRunReplacesTheDocumentOrSaysWhatHappened) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint32_t toolFlags;
        std::uint32_t runFlags;
        std::int32_t quoteCount;
        int answer;
        bool replaced;
        std::string status;
    };
    // The last case shows that answer and replacement are separate: a failed tool whose result has
    // text still replaces the document, yet the call returns kJobNoDocument. The quote counts 0, 1
    // and 3 cover the wording, where only 1 takes the singular.
    const Case cases[] = {
        {"changed", 1, 0, 0, -1, kJobDone, true, "Lowercase processing completed successfully."},
        {"unchanged", 1, 0x10, 0, -1, kJobDone, false, "Lowercase did not change anything."},
        {"no text", 1, 0x1, 0, -1, kJobDone, false, "Lowercase processing completed successfully."},
        {"one value", 11, 0, 0, 1, kJobDone, true, "1 attribute value quoted or changed."},
        {"values", 11, 0, 0, 3, kJobDone, true, "3 attribute values quoted or changed."},
        {"no value", 11, 0, 0, 0, kJobDone, true, "0 attribute values quoted or changed."},
        {"tool failed", 1, 0, 0x2, -1, kJobNoDocument, true, "Lowercase processing encountered an error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens a file of its own, named after the case, so that a document replaced in
        // an earlier case cannot affect this one.
        fileinfoclass* old = openFile(std::string(c.name) + ".htm", "<P>One</P>\n<P>Two</P>\n");
        ASSERT_NE(old, nullptr);
        resetRecord();
        calls().runAnswer = kFakeResult;
        // A fresh result for each case, with the fields not named back at their defaults. The
        // names have to follow the order in which the struct declares them.
        calls().result = FakeResult{.toolFlags = c.toolFlags,
                                    .runFlags = c.runFlags,
                                    .lines = {u"<p>one</p>", u"<p>two</p>"},
                                    .quoteCount = c.quoteCount};

        EXPECT_EQ(runToolOnDocument(nullptr, c.kind, kToolReplaceText), c.answer);

        fileinfoclass* now = form().getCurrentFileInfo();
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(wasSent("int 5001 " + std::to_string(c.kind)));
        EXPECT_TRUE(wasSent("text 8000 " + folder_ + "/" + c.name + ".htm"));
        // The result must be released whatever the outcome, so this stands before the branch for
        // documents that stay.
        EXPECT_EQ(calls().freed.count(kFakeResult), 1u);
        expectJobsFreed();
        if (!c.replaced) {
            EXPECT_EQ(now, old);
            EXPECT_EQ(textOf(old), u"<P>One</P>\n<P>Two</P>\n");
            continue;
        }
        ASSERT_NE(now, old);
        // No break at the end, because the fake result has just two lines while the opened file
        // had an empty third one. The text is thus the result's, not an altered copy of the old
        // one.
        EXPECT_EQ(textOf(now), u"<p>one</p>\n<p>two</p>");
        // Undo works by keeping the old document whole: the new one points to it, it carries the
        // tool's name, and it leaves the list of open documents.
        EXPECT_EQ(now->undoCopy, old);
        EXPECT_EQ(old->majorChangeName.toU16String(), std::u16string(fakeToolName(27002, c.kind)));
        EXPECT_TRUE(now->isModified());
        EXPECT_EQ(documents().indexOf(old), -1);
        EXPECT_GE(documents().indexOf(now), 0);
        EXPECT_EQ(now->path.toU16String(), u16(folder_ + "/" + c.name + ".htm"));
    }
}

TEST_F(EngineJobsTest, AToolThatKeepsThePositionLeavesTheCaretWhereItWas) {
    fileinfoclass* old = openFile("caret.htm", "<P>One</P>\n<P>Two</P>\n");
    // The first line has 10 characters and its break one, so offset 13 is two characters into the
    // second line, after "<P". The tool's lines are just as long, so the same offset is the same
    // place afterwards.
    form().ui->ActiveEditView->setCaretOffset(13, /*cancelSelection=*/true);
    calls().runAnswer = kFakeResult;
    calls().result.lines = {u"<p>one</p>", u"<p>two</p>"};

    EXPECT_EQ(runToolOnDocument(nullptr, 1, kToolReplaceText | kToolQuiet), kJobDone);

    ASSERT_NE(form().getCurrentFileInfo(), old);
    // The view must show the new document; a caret at 13 in the old one would prove nothing.
    EXPECT_EQ(form().ui->ActiveEditView->editDocument(), form().getCurrentFileInfo()->editDocument);
    EXPECT_EQ(form().ui->ActiveEditView->caretOffset(), 13);
    // The view must accept repaints when the run is over, or the new text would not be drawn.
    EXPECT_TRUE(form().ui->ActiveEditView->updatesEnabled());
}

TEST_F(EngineJobsTest, ATidyRunOnAnotherDocumentTypeNeedsTheEnginesConsent) {
    fileinfoclass* d = openFile("style.css", "p { color: red }\n");
    // Setting the type by hand makes canRunTools() false, which is the condition for the engine's
    // question. The assertion below guards this precondition.
    d->fileType = 11;  // a style sheet
    ASSERT_FALSE(d->canRunTools());
    calls().runAnswer = kFakeResult;
    calls().result.lines = {u"p { color: red; }"};

    calls().confirmAnswer = 0;
    EXPECT_EQ(runToolOnDocument(nullptr, 12, kToolReplaceText), kJobDeclined);
    EXPECT_EQ(calls().questions, std::vector<std::int32_t>{34003});
    EXPECT_EQ(status(), "Processing not done.");
    // The question comes before the job is made, so a refusal leaves nothing to free.
    EXPECT_TRUE(calls().jobs.empty());

    calls().confirmAnswer = 1;
    form().StatusLine.LastColouredStatusTime = 0;
    EXPECT_EQ(runToolOnDocument(nullptr, 12, kToolReplaceText), kJobDone);
    fileinfoclass* now = form().getCurrentFileInfo();
    ASSERT_NE(now, d);
    EXPECT_NE(now->flags & fileinfoclass::kDetectEncodingAgain, 0u);
    // In file mode nothing is asked.
    calls().questions.clear();
    prg->runtimeState->toolInputFile.setString(u16(folder_ + "/style.css").c_str());
    EXPECT_EQ(runToolOnDocument(nullptr, 12, kToolFileMode | kToolQuiet), kJobDone);
    EXPECT_TRUE(calls().questions.empty());
}

TEST_F(EngineJobsTest, AConversionInFileModeNamesTheChosenFileNotTheCurrentDocument) {
    openFile("current.htm", kCleanPage);
    const std::string chosen = file("chosen.htm", kCleanPage);
    prg->runtimeState->toolInputFile.setString(u16(chosen).c_str());
    resetRecord();
    calls().runAnswer = kFakeResult;
    // Bit 0x1 says that the result has no text, as when the engine has written the file itself, so
    // the run ends without loading lines.
    calls().result.toolFlags = 0x1;

    EXPECT_EQ(runToolOnDocument(nullptr, 5, kToolFileMode), kJobDone);

    // The whole list is compared, so the current document's path must not have been sent either,
    // not even before the chosen one.
    EXPECT_EQ(sent("text 8000"), std::vector<std::string>{"text 8000 " + chosen});
    EXPECT_TRUE(wasSent("flag 2000 0x812 1"));
    EXPECT_TRUE(sent("text 8002").empty());
    EXPECT_EQ(prg->toolSettings->LastToolFile.toU16String(), u16(chosen));
    EXPECT_EQ(status(), "Convert processing completed successfully.");
    expectJobsFreed();
}

TEST_F(EngineJobsTest, TheEnginesToolsRewriteTheDocumentOrItsFile) {
    // Puts one real entry back. The runs are real as well, since this test sets no runAnswer.
    engineEntryPoints().ZOLGetString6W = calls().real.ZOLGetString6W;  // the engine's own tool names
    struct Case {
        std::int32_t kind;
        std::u16string text;
        std::string status;
    };
    // The cases form a chain, each working on the text the one before it left, so their order
    // cannot be changed. Kind 11 first quotes a and 5, two values; run again it finds both quoted
    // and reports no change.
    const Case cases[] = {
        {2, u"<P CLASS=a>One</P>\n<TD WIDTH=5>\n", "Quick Uppercase processing completed successfully."},
        {1, u"<p class=a>One</p>\n<td width=5>\n", "Quick Lowercase processing completed successfully."},
        {11, u"<p class=\"a\">One</p>\n<td width=\"5\">\n", "2 attribute values quoted or changed."},
        {11, u"<p class=\"a\">One</p>\n<td width=\"5\">\n", "Quick Quote did not change anything."},
        {3, u"One\n\n", "Quick Remove Tags processing completed successfully."},
    };
    openFile("tools.htm", "<p class=a>One</p>\n<td width=5>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        form().StatusLine.LastColouredStatusTime = 0;
        EXPECT_EQ(runToolOnDocument(nullptr, c.kind, kToolReplaceText), kJobDone);
        // The current document is fetched anew in each round, because a run that changes the text
        // puts another document in its place.
        EXPECT_EQ(textOf(form().getCurrentFileInfo()), c.text);
        EXPECT_EQ(status(), c.status);
    }

    // File mode: the engine rewrites the chosen file; the open document stays as it is.
    const std::string chosen = file("chosen.htm", "<P>x</P>\r\n");
    prg->runtimeState->toolInputFile.setString(u16(chosen).c_str());
    fileinfoclass* current = form().getCurrentFileInfo();
    form().StatusLine.LastColouredStatusTime = 0;
    EXPECT_EQ(runToolOnDocument(nullptr, 1, kToolFileMode), kJobDone);
    EXPECT_EQ(form().getCurrentFileInfo(), current);
    // Read as binary so that the CR LF pair is compared as written; a text-mode read could turn it
    // into a single break on Windows.
    std::ifstream in(chosen, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "<p>x</p>\r\n");
    EXPECT_EQ(status(), "Quick Lowercase processing completed successfully.");
    // The record is not cleared in this test, so this covers the jobs of all six runs, five on the
    // document and one on the file.
    expectJobsFreed();
}

TEST_F(EngineJobsTest, AToolWithoutACurrentDocumentMakesNoJob) {
    ASSERT_EQ(form().getCurrentFileInfo(), nullptr);
    // A different answer from kJobNoDocument, which a tool run also returns when the tool itself
    // fails.
    EXPECT_EQ(runToolOnDocument(nullptr, 1, kToolReplaceText), kJobNoCurrentDocument);
    EXPECT_TRUE(calls().jobs.empty());
}

// ---- jobs on bare editor documents ----

TEST_F(EngineJobsTest, AJobOnAnEditorDocumentReplacesItsLinesAndClearsTheUndoHistory) {
    EditDocument document;
    // Two lines without a break at the end, so two "text 8002" values are expected below, with no
    // empty third one.
    document.setText(u"/one\n/two");
    const StrStoreW path(u"/w/page.htm");
    calls().runAnswer = kFakeResult;
    calls().result.lines = {u"C:\\one", u"C:\\two"};
    calls().result.codePage = 65001;
    calls().result.bom = 1;

    EXPECT_EQ(runJobOnDocument(nullptr, &document, &path, 16), kJobDone);

    EXPECT_EQ(document.lineText(0), u"C:\\one");
    EXPECT_EQ(document.lineText(1), u"C:\\two");
    EXPECT_EQ(document.codePage(), 65001);
    EXPECT_EQ(document.writeBom(), 1);
    // The lines are replaced as a whole and the history goes with them, so there is no step back
    // to the old text in this document.
    EXPECT_FALSE(document.canUndo());
    EXPECT_EQ(sent("text 8002"), (std::vector<std::string>{"text 8002 /one", "text 8002 /two"}));
    EXPECT_TRUE(wasSent("text 8000 /w/page.htm"));
    // Checked before the next run, which returns the same fake handle and frees it again, raising
    // the count.
    EXPECT_EQ(calls().freed.count(kFakeResult), 1u);
    expectJobsFreed();

    calls().result.runFlags = 0x2;
    // The path may be null. With bit 0x2 still set in the shared result, the run succeeds but the
    // tool counts as failed.
    EXPECT_EQ(runJobOnDocument(nullptr, &document, nullptr, 16), kJobNoDocument);
    calls().runAnswer = -20;
    EXPECT_EQ(runJobOnDocument(nullptr, &document, nullptr, 16), kJobRunFailed);
    expectJobsFreed();
}

TEST_F(EngineJobsTest, LoadingAResultTextStopsAtAMissingLineOrABadCount) {
    struct Case {
        std::int32_t lineCount;
        std::int32_t missingLine;
        bool loaded;
        std::u16string text;
    };
    const Case cases[] = {{-2, -1, true, u"a\nb\nc"}, {-2, 1, false, u"a"}, {-1, -1, false, u""}, {0, -1, true, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missingLine);
        fileinfoclass owner;
        owner.editDocument->setText(u"old");
        calls().result = FakeResult{.lines = {u"a", u"b", u"c"}, .missingLine = c.missingLine, .lineCount = c.lineCount,
                                    .codePage = 1252};
        EXPECT_EQ(loadDocumentFromEngine(owner.editDocument, &owner, kFakeResult), c.loaded);
        EXPECT_EQ(textOf(&owner), c.text);
        // With a count of -1 the code page is left unchecked. For a missing line it is checked, so
        // it must be taken over even though the loading as a whole fails.
        if (c.lineCount != -1) {
            EXPECT_EQ(owner.codePage, 1252);
            EXPECT_EQ(owner.saveCodePage, 1252);
        }
    }
    EXPECT_FALSE(loadDocumentFromEngine(nullptr, nullptr, kFakeResult));
}

// ---- downloaded bytes ----

TEST_F(EngineJobsTest, DownloadedBytesReachTheJobDecodedAndSplitIntoLines) {
    struct Case {
        const char* name;
        // Bytes with zeros inside need the constructor with a length, or the text would end at the
        // first zero. Literals are split after an escape where the next character is a hexadecimal
        // digit, as in "\xFE" before "a", because the escape would take it in.
        std::string bytes;
        const char16_t* charset;
        std::int32_t fileType;
        std::vector<std::u16string> lines;
        // A known name wins over the mark: "hi" behind a UTF-16LE mark but named UTF-8 is read as
        // 65001. An unknown name falls back to the mark, and with neither a known name, a mark nor
        // a declaration the answer is -1.
        std::int32_t codePage;  ///< -1: none passed on
        // The mark found in the bytes, reported apart from the code page: 1 for UTF-8, 2 for
        // UTF-16BE, 4 for UTF-16LE and 8 for none. The mark itself does not appear in the lines.
        std::uint32_t mark;
    };
    // Half a UTF-16 unit at the end becomes U+FFFD and is not dropped. The name utf-16 leaves the
    // byte order open: a mark decides it, otherwise a space stored as 20 00 shows LE, and without
    // such a sign BE is taken. CR LF, CR and LF each end a line, and a break at the very end adds
    // no empty line, unlike in an editor document.
    const Case cases[] = {
        {"empty", "", nullptr, 1, {}, -1, 8},
        {"only a UTF-16LE mark", "\xFF\xFE", nullptr, 1, {}, 1200, 4},
        {"one byte", "a", nullptr, 1, {u"a"}, -1, 8},
        {"UTF-16LE of odd length", std::string("\xFF\xFE" "a\0b", 5), nullptr, 1, {u"a\uFFFD"}, 1200, 4},
        {"UTF-16BE of odd length", std::string("\xFE\xFF\0a\0", 5), nullptr, 1, {u"a\uFFFD"}, 1201, 2},
        {"lone byte named UTF-16", "a", u"UTF-16", 1, {u"\uFFFD"}, 1201, 8},
        {"UTF-8 named, UTF-16 mark", "\xFF\xFEhi", u"UTF-8", 1, {u"hi"}, 65001, 4},
        {"utf-16 with a space: LE", std::string("a\0 \0b\0", 6), u"utf-16", 1, {u"a b"}, 1200, 8},
        {"utf-16 without one: BE", std::string("\0a\0b", 4), u"utf-16", 1, {u"ab"}, 1201, 8},
        {"utf-16 follows the mark", std::string("\xFE\xFF\0 \0b", 6), u"utf-16", 1, {u" b"}, 1201, 2},
        {"a named page", "caf\xE9", u"iso-8859-1", 1, {u"caf\u00E9"}, 28591, 8},
        {"unknown name: the mark", "\xEF\xBB\xBF" "caf\xC3\xA9", u"x-bogus", 1, {u"caf\u00E9"}, 65001, 1},
        {"unknown name, no mark", "caf\xE9", u"x-bogus", 1, {u"caf\u00E9"}, -1, 8},
        {"declared in a meta element", "<html><meta charset=\"utf-8\">\n\xC3\xA9", nullptr, 1,
         {u"<html><meta charset=\"utf-8\">", u"\u00E9"}, 65001, 8},
        {"line breaks", "a\r\nb\rc\n\nd\n", nullptr, 1, {u"a", u"b", u"c", u"", u"d"}, -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made and freed through the real table, so the job does not enter the record and the test
        // has to free it itself.
        const std::int32_t job = calls().real.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
        ASSERT_GE(job, 0);
        MemoryStream stream;
        stream.write(c.bytes.data(), c.bytes.size());
        sendStreamToEngine(&stream, job, c.charset, c.fileType);

        std::vector<std::u16string> lines;
        // The job is not asked for a count. The first null ends the lines, so a gap in the middle
        // would show up as a list that is too short.
        for (std::int32_t i = 0;; ++i) {
            const char16_t* line = calls().real.ZOLGetString2W(job, 10000, i);
            if (!line) break;
            lines.emplace_back(line);
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(calls().real.ZOLGetIntegerEZ(job, 5008), c.codePage);
        // Mask 0 returns the whole word, so a second mark bit set by mistake would fail the
        // comparison.
        EXPECT_EQ(calls().real.ZOLGetFlag(job, 2003, 0), static_cast<std::int32_t>(c.mark));
        // Holds for all cases, the empty stream too: the job is prepared even if there are no
        // lines to send.
        EXPECT_EQ(calls().real.ZOLGetIntegerEZ(job, 5000), 2);
        calls().real.ZOLFreeHandle(job, 0);
    }
}

TEST_F(EngineJobsTest, ANullStreamOrANegativeJobSendsNothing) {
    const std::int32_t job = calls().real.ZOLGetNewHandle(ZOLENGINE_KIND_JOB);
    // The job is valid here and the stream is valid in the second call, so each call has one bad
    // argument and tests one check.
    sendStreamToEngine(static_cast<const MemoryStream*>(nullptr), job, nullptr, 1);
    MemoryStream stream;
    stream.write("a", 1);
    sendStreamToEngine(&stream, -1, nullptr, 1);
    // Shows that no integer, flag or string was set, as those are the calls that write to this
    // list.
    EXPECT_TRUE(calls().sets.empty());
    calls().real.ZOLFreeHandle(job, 0);
}

// ---- log file and validating status ----

TEST_F(EngineJobsTest, AMissingLogFileIsToldOnce) {
    const std::string log = file("engine.log", "x");
    EXPECT_TRUE(checkLogFileExists(u16(log).c_str()));
    EXPECT_TRUE(script.shown().empty());

    // A path to a file that is not there and an empty path must both end in the same dialog. The
    // answer is queued anew in each round, since each call shows one.
    for (const std::u16string& path : {u16(folder_ + "/gone.log"), std::u16string()}) {
        script.reply(1);
        EXPECT_FALSE(checkLogFileExists(path.c_str()));
        ASSERT_FALSE(script.shown().empty());
        const ModalDialogRecord& shown = script.shown().back();
        EXPECT_EQ(shown.caption, u"Zolvane: No Log File On Disk");
        EXPECT_EQ(shown.instruction, u"No log file.");
        EXPECT_EQ(shown.text, u"There is currently no log file on disk.");
    }
    // The record of dialogs runs through the whole test, so 2 means one for each path and none for
    // the file that exists.
    EXPECT_EQ(script.shown().size(), 2u);
}

TEST_F(EngineJobsTest, TheValidatingStatusGoesToTheControlOrTheMessagesPanel) {
    // Two kinds of control are tried because the text goes to different places: the caption of a
    // panel and the text of a label.
    Panel panel;
    QLabel label;
    struct Case {
        QWidget* control;
        std::uint32_t options;
        QString controlText;
        QString panelText;
    };
    // The option for the messages panel takes the text away from the control: the label stays
    // empty in the third case. With neither a control nor that option nothing is shown, and the
    // null control must be accepted.
    const Case cases[] = {
        {&panel, 0, "Validating...", ""},
        {&label, kValidatingFailed, "A problem occurred.", ""},
        {&label, kValidatingInMessagesPanel, "", "Validating..."},
        {nullptr, kValidatingInMessagesPanel | kValidatingFailed, "", "A problem occurred."},
        {nullptr, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // All three places are emptied first, or a text left from the case before could pass for
        // this one's.
        panel.setCaption(QString());
        label.setText(QString());
        form().ui->MessagesPanel->setCaption(QString());
        showValidatingStatus(c.control, c.options);
        // For the null control this reads the unused panel, which was just emptied, so the
        // expected text there is empty.
        const QString shown = c.control == &label ? label.text() : panel.caption();
        EXPECT_EQ(shown, c.controlText);
        EXPECT_EQ(form().ui->MessagesPanel->caption(), c.panelText);
    }
}
