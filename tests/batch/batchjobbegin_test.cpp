// batchjobbegin_test.cpp - tests of what a job sets up before its first target: the report file checks and names,
// the deletion of an older report's pages, the matching lists, admission of targets and links, and page names.
#include "batch/batchwizardjobclass.h"
#include "batch/batchwiztargetclass.h"

#include "core/char16.h"
#include "document/editorlinkstore.h"
#include "document/fileinfoclass.h"
#include "program/batchwizclass.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// This fixture builds one job directly on a headless host and does not run the first phase, so a
// test can call a single setup step and then look at the shown lines, the host's processing flags
// and the files in a temporary folder. The job is declared after the host and the settings it was
// built from, so it is destroyed before them.
class JobBegin : public testing::Test {
protected:
    HeadlessJobHost host;
    batchwizclass settings;
    std::unique_ptr<BatchWizardJobClass> job;
    FunctionThread controlThread;
    TempFolder folder{"zoljobbegin"};

    // The option bits are set before the job is built because the job works from its own copy of
    // them. A test that needs another option must either change the job's copy or change the
    // settings and build a new job, as several tests below do.
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        settings.optionFlags |= 0x200u;  // verbosity Maximum: every level shown
        settings.optionFlags2 &= ~0x1000u;
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
    }
    // This puts a script straight into the job's interpreter and marks the functions as loaded, so
    // a test can supply hooks without a functions file. The ASSERT leaves only this helper: after
    // a tokenizer error functionsLoaded is not set here, yet the calling test goes on.
    void load(std::u16string_view script) {
        job->interpreter.program = tokenized(script);
        ASSERT_FALSE(job->interpreter.program->errors->hasError) << "tokenizer";
        job->functionsLoaded = 1;
    }
    // Progress lines can still be waiting in the job, so they are flushed before the host's list
    // is read. The list itself is not emptied: each call returns everything shown since the last
    // host.shown.clear(), which matters to tests that count lines.
    std::vector<std::u16string> shownTexts() {
        job->flushProgressLines();
        std::vector<std::u16string> texts;
        for (const auto& line : host.shown) texts.push_back(line.text);
        return texts;
    }
    StrStoreW path(const char* name) const { return StrStoreW(utf8ToUtf16(folder.file(name).string()).c_str()); }
    // The one-byte body matters as much as the name: it lacks the header of a report page, so the
    // deletion of old reports takes such a file for the user's own and keeps it.
    void touch(const char* name) const { std::ofstream(folder.file(name)) << "x"; }
    /// A file that begins as the report pages this program writes.
    void page(const char* name) const {
        // The deletion looks at how a file begins, so byte order mark, doctype and the creator
        // comment must all stand here. The last hex escape ends at the "<"; a character that is a
        // hex digit in that place would be read as part of the escape.
        std::ofstream(folder.file(name)) << "\xEF\xBB\xBF<!DOCTYPE html>\r\n\r\n<!-- Created by Zolvane v1 -->\r\n";
    }
    // A set makes the comparison independent of the order in which the directory is read. Folders
    // and symbolic links are listed under their own names too, so a test can see that they
    // survived.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) names.insert(entry.path().filename().string());
        return names;
    }
    // This reads a value the way a script would find it, from the "report" array, so the tests
    // check what hooks and footers can see and not only the job's fields.
    std::u16string jobText(const char16_t* key) {
        StrStoreW out;
        job->getArrayString(u"report", key, out);
        return out.toU16String();
    }
};

bool contains(const std::vector<std::u16string>& texts, std::u16string_view part) {
    for (const auto& text : texts)
        if (text.find(part) != std::u16string::npos) return true;
    return false;
}

// ---- report file ----

TEST_F(JobBegin, ReportFileCheckCreatesWithoutTruncatingAndRefusesWhatItCannotOpen) {
    {
        // The inner block closes the stream, so the text is on disk before the job opens the file.
        // Without it "kept" could still sit in the buffer and the check on truncation would mean
        // nothing.
        std::ofstream(folder.file("old.html")) << "kept";
    }
    EXPECT_TRUE(job->checkReportFileWritable(path("old.html")));
    std::ifstream in(folder.file("old.html"));
    std::string body;
    std::getline(in, body);
    EXPECT_EQ(body, "kept");
    // The check tries the file by really opening it, so a report that did not exist is there
    // afterwards, still empty. A maintainer must not expect the check to be free of effects on the
    // disk.
    EXPECT_TRUE(job->checkReportFileWritable(path("new.html")));
    EXPECT_TRUE(fs::exists(folder.file("new.html")));
    EXPECT_EQ(host.processing.load(), 0u);

    struct Case {
        StrStoreW name;
        const char16_t* reason;
    };
    // A folder that already has the report's name exists but cannot be opened as a file for
    // writing. It gets the same hint about the folder path as a missing parent folder does.
    fs::create_directory(folder.file("dir"));
    // The cases cover four ways to fail: a web address, whose scheme is recognised in capitals
    // too, a missing parent folder, a folder in place of the file, and a name of 4097 characters
    // that the system refuses as too long.
    const Case cases[] = {
        {StrStoreW(u"HTTP://example.org/report.html"), u"It cannot be an HTTP link."},
        {path("missing/report.html"), u"Does the folder path exist?"},
        {path("dir"), u"Does the folder path exist?"},
        {StrStoreW((u"/" + std::u16string(4096, u'a')).c_str()), u"Does the folder path exist?"},
    };
    for (const Case& c : cases) {
        // The trace takes at most 60 characters of the name, because the last case would otherwise
        // print thousands of them.
        SCOPED_TRACE(utf16ToUtf8(c.name.view().substr(0, 60)));
        host.processing = 0;
        // The flush inside shownTexts() must come before the clear. A line still waiting from the
        // case before would otherwise arrive later and break the count of exactly one message.
        shownTexts();
        host.shown.clear();
        EXPECT_FALSE(job->checkReportFileWritable(c.name));
        // The comparison is exact: a failed check sets the abort flag and the failed-start flag
        // together and no other, which lets the host tell a run that never started from one
        // stopped on the way.
        EXPECT_EQ(host.processing.load(), BatchWizardJobClass::kProcessingAbort |
                                              BatchWizardJobClass::kProcessingFailedStart);
        const auto texts = shownTexts();
        ASSERT_EQ(texts.size(), 1u);
        // Searching backwards from position 0 can only match at the very start, so this tests the
        // beginning of the text without scanning the rest.
        EXPECT_EQ(texts[0].rfind(u"Cannot write to the report file \"", 0), 0u);
        EXPECT_NE(texts[0].find(c.reason), std::u16string::npos);
        EXPECT_TRUE(texts[0].ends_with(u" Aborting..."));
    }
}

TEST_F(JobBegin, ATargetTheJobAddsTakesTheJobsOptionsNotTheLiveSettings) {
    // The job copied the settings without "follow links"; the window turns it on meanwhile.
    ASSERT_FALSE(settings.optionFlags & 0x400u);
    // The change comes after SetUp built the job, so only code that reads the live settings would
    // see it. If addTargetToList did so, targets found during one run could be handled under
    // different options.
    settings.optionFlags |= 0x400u;
    touch("found.htm");
    BatchTargetList list;
    BatchWizTargetClass* added = nullptr;
    ASSERT_EQ(addTargetToList(job.get(), &list, path("found.htm").c_str(),
                              BatchWizTargetClass::kCreateFile | kAddNoRow, &added),
              kAddAdded);
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->flags & BatchWizTargetClass::kFollowLinks);
}

TEST_F(JobBegin, ReportFilenameSplitsBaseTitleAndExtension) {
    struct Case {
        const char16_t *name, *base, *title, *ext, *folderPart;
    };
    // The extension is what follows the last dot of the file name, not of the whole path:
    // "/r.d/batch" has none, although its folder contains a dot. "/r/batch." loses the dot in its
    // base name and has an empty extension, while the "filename" value keeps the name exactly as
    // given.
    const Case cases[] = {
        {u"/r/batch.html", u"/r/batch", u"batch", u"html", u"/r"},
        {u"/r/batch.", u"/r/batch", u"batch", u"", u"/r"},
        {u"/r/batch", u"/r/batch", u"batch", u"", u"/r"},
        {u"/r.d/batch", u"/r.d/batch", u"batch", u"", u"/r.d"},
        {u"batch.htm", u"batch", u"batch", u"htm", u""},
    };
    load(u"function f() { }");
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        job->setReportFilename(StrStoreW(c.name));
        EXPECT_EQ(job->reportBaseName.view(), c.base);
        EXPECT_EQ(job->reportFileTitle.view(), c.title);
        EXPECT_EQ(jobText(u"filename"), c.name);
        EXPECT_EQ(jobText(u"filenameext"), c.ext);
        EXPECT_EQ(jobText(u"folder"), c.folderPart);
    }
}

TEST_F(JobBegin, DeletesOnlyTheOldReportsPages) {
    // A page belongs to the report "rep.html" when its name is the base alone, the base and
    // digits, or the base and a known suffix, followed by the same extension. The suffix is
    // compared without case, so "rep_dmd.html" goes, but "rep3.HTML" stays. "rep_x.html" and
    // "repx3.html" stay because what follows the base is neither a number nor a known suffix.
    for (const char* name : {"rep.html", "rep3.html", "rep12.html", "rep_MLR.html", "rep_IMSGS.html", "rep_DPT.html",
                             "rep_dmd.html", "rep3.htm", "rep.css", "rep_x.html", "repx3.html", "rep3.HTML",
                             "other.html", "rep3.html.bak"})
        page(name);
    fs::create_directory(folder.file("rep7.html"));  // folders are never deleted
    // Files with a page's name that no run wrote: the user's own page, an empty file, a link to a report page.
    touch("rep5.html");
    std::ofstream(folder.file("rep6.html")).close();
    // This file has a proper page header, so reading through the link rep8.html would find a
    // report page. Only the fact that rep8.html is a link can save it, and that is what the case
    // tests.
    page("elsewhere.txt");
    fs::create_symlink(folder.file("elsewhere.txt"), folder.file("rep8.html"));
    job->deleteOldReportFiles(path("rep.html"), 1);
    EXPECT_EQ(files(), (std::set<std::string>{"rep3.htm", "rep.css", "rep_x.html", "repx3.html", "rep3.HTML",
                                              "other.html", "rep3.html.bak", "rep7.html", "rep5.html", "rep6.html",
                                              "elsewhere.txt", "rep8.html"}));
    // The log has to tell the user three things: the pattern that is searched, each file that
    // goes, and each file that has a page's name but is kept, with the reason.
    const auto texts = shownTexts();
    EXPECT_TRUE(contains(texts, u"Deleting old report files \"" + path("rep*.html").toU16String() + u"\"..."));
    EXPECT_TRUE(contains(texts, u"-- Deleting \"" + path("rep12.html").toU16String() + u"\"..."));
    EXPECT_TRUE(contains(texts, u"-- Keeping \"" + path("rep5.html").toU16String() + u"\": it is not a report page."));

    touch("rep4.html");
    job->deleteOldReportFiles(path("rep.html"), 0);  // any other request does nothing
    EXPECT_TRUE(fs::exists(folder.file("rep4.html")));
}

TEST_F(JobBegin, OldReportDeletionRefusesAnEmptyBaseName) {
    // "<folder>/.html" would make the pattern "<folder>/*.html": every numbered or suffixed page would go.
    for (const char* name : {"3.html", "_MLR.html", ".html", "a.html"}) touch(name);
    job->deleteOldReportFiles(path(".html"), 1);
    EXPECT_EQ(files(), (std::set<std::string>{"3.html", "_MLR.html", ".html", "a.html"}));
    EXPECT_TRUE(contains(shownTexts(), u"Not deleting old report files"));
}

// ---- matching lists ----

TEST_F(JobBegin, StringListsSplitTrimAndCaseBlindRules) {
    // The exclude list is cut at semicolons and trimmed, and entries left empty are dropped. Here
    // the pieces are " *.bak ", "", "x" and " ", which leaves "*.bak" and "x".
    job->setStringList(1, u" *.bak ;;x; ");
    ASSERT_EQ(job->excludeStrings.count(), 2u);
    EXPECT_EQ(job->excludeStrings[0]->text.view(), u"*.bak");
    EXPECT_EQ(job->excludeStrings[1]->text.view(), u"x");
    // Setting a list replaces the former one, so an empty text clears it and does not add to it.
    job->setStringList(1, u"");
    EXPECT_EQ(job->excludeStrings.count(), 0u);

    struct Case {
        const char16_t* text;
        std::uint32_t bits;
        std::vector<std::u16string> entries;
    };
    // List 2 follows other rules than the exclude list. A lone "*" and an empty text become flags
    // with no entries, and a real list has neither flag. Its entries are not trimmed: ";; a ;"
    // gives the single entry " a " with both blanks, and only the empty pieces fall away.
    const Case cases[] = {
        {u"*", BatchWizardJobClass::kRunAllCaseBlind, {}},
        {u"", BatchWizardJobClass::kRunNoCaseBlindList, {}},
        {u"a;;bb", 0, {u"a", u"bb"}},
        {u";; a ;", 0, {u" a "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        // The exclusive or starts both bits at the opposite of what the case expects. For "a;;bb",
        // which expects 0, both are set beforehand, so setStringList must write each bit in both
        // directions and cannot pass by leaving one alone.
        job->runFlags = 0x06 ^ c.bits;  // stale bits are cleared
        job->setStringList(2, c.text);
        EXPECT_EQ(job->runFlags.load() & 0x06u, c.bits);
        std::vector<std::u16string> entries;
        for (std::uint32_t i = 0; i < job->ciStrings.count(); ++i) entries.push_back(job->ciStrings[i]->text.toU16String());
        EXPECT_EQ(entries, c.entries);
    }
}

// ---- admission ----

TEST_F(JobBegin, TargetAdmissionByListsAndHook) {
    struct Case {
        const char16_t *only, *exclude, *text;
        bool added;
    };
    const Case cases[] = {
        {u"", u"*.bak", u"/w/a.bak", false},
        {u"", u"*.bak", u"/w/a.html", true},
        {u"", u"*.BAK", u"/w/a.bak", false},  // case ignored
        {u"http://x/*", u"", u"http://y/a", false},
        {u"http://x/*", u"*.png", u"http://x/a.png", false},
        {u"http://x/*", u"*.png", u"http://X/a.htm", true},
        {u"", u"", u"anything", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.text));
        job->setStringList(5, c.only);
        job->setStringList(1, c.exclude);
        EXPECT_EQ(job->canAddTarget(c.text), c.added);
    }
    // The hook finds the verdict of the lists in $otca_add and turns it round. "a.bak", refused by
    // the list, is therefore admitted and "a.html" is refused, which proves both that the hook
    // receives the verdict and that it has the last word.
    load(u"function onTargetCanAdd() { if ($otca_add == 0) { $otca_add = 1; } else { $otca_add = 0; } }");
    job->setStringList(5, u"");
    job->setStringList(1, u"*.bak");
    EXPECT_TRUE(job->canAddTarget(u"a.bak"));
    EXPECT_FALSE(job->canAddTarget(u"a.html"));
}

TEST_F(JobBegin, LinkAdmissionMarksCheckedLinks) {
    job->setStringList(4, u"https://*");
    job->setStringList(3, u"*/private/*");
    struct Case {
        const char16_t* link;
        bool checked;
    };
    const Case cases[] = {{u"http://x/a", false}, {u"https://x/a", true}, {u"https://x/private/a", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.link));
        EditorLinkStore_Main link;
        link.setString(c.link);
        EXPECT_EQ(job->canLinkCheck(link), c.checked);
        // The answer is also stored in the link as a flag, so later steps can read it there
        // without asking the lists and the hook again. Return value and flag must agree.
        EXPECT_EQ((link.flags & BatchWizardJobClass::kLinkMarkedForCheck) != 0, c.checked);
        EXPECT_FALSE(link.userVariables) << "no hook, no user variables";
    }
    // The address used next fails list 4, so only the hook can admit it. What the script puts into
    // the array $olclc stays with the link as its user variables; links judged without a hook
    // carry none.
    load(u"function onLinkCanLinkCheck() { $olclc_check = 1; $olclc[\"k\"] = \"v\"; }");
    EditorLinkStore_Main link;
    link.setString(u"http://x/a");
    EXPECT_TRUE(job->canLinkCheck(link));
    ASSERT_TRUE(link.userVariables);
    EXPECT_EQ(link.userVariables->type, VariableStore::kTypeArray);
}

TEST_F(JobBegin, TargetLimitIsReportedOnce) {
    // The limit is set by hand because the message quotes it. The first call sets addingStopped,
    // and the second must stay silent, since every target refused after the limit could otherwise
    // add the same line.
    job->maxTargets = 25;
    job->reportTargetLimit();
    job->reportTargetLimit();
    EXPECT_EQ(job->addingStopped.load(), 1);
    const auto texts = shownTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], u"No more new targets will be added for processing because maximum number of targets (25) "
                        u"has been reached.");
    EXPECT_EQ(host.shown[0].flags & 0x1401, 0x1401);
}

// ---- report pages ----

TEST_F(JobBegin, PagesAreAssignedAndCounted) {
    settings.reportsPerPage = 10;
    job->optionFlags |= batchwizclass::kOptionMultiPage;
    job->reports_CountPages();
    EXPECT_EQ(job->reportPageCount, 1);
    std::vector<std::unique_ptr<BatchWizTargetClass>> targets;
    // With 10 reports to a page, targets 0 to 9 get page 1, targets 10 to 19 page 2 and targets 20
    // to 24 page 3. The number depends on the order in which targets ask for a page, not on their
    // place in a list.
    for (int i = 0; i < 25; ++i) {
        targets.push_back(std::make_unique<BatchWizTargetClass>());
        job->reports_AssignPage(*targets.back());
    }
    EXPECT_EQ(targets[0]->reportPage, 1);
    EXPECT_EQ(targets[9]->reportPage, 1);
    EXPECT_EQ(targets[10]->reportPage, 2);
    EXPECT_EQ(targets[24]->reportPage, 3);
    // A target that already has a page keeps it and is not counted again. A second count would
    // raise the total to 26 and move the page borders for the targets that follow.
    job->reports_AssignPage(*targets[0]);  // has one already
    EXPECT_EQ(job->reportedTargets.load(), 25);
    // The total is one more than the pages the targets fill: 25 targets fill three pages and give
    // 4, and with no target at all the count was 1.
    job->reports_CountPages();
    EXPECT_EQ(job->reportPageCount, 4);

    // Without the multi-page option the target keeps page 0, which stands for no page of its own.
    job->optionFlags &= ~batchwizclass::kOptionMultiPage;
    BatchWizTargetClass single;
    job->reports_AssignPage(single);
    EXPECT_EQ(single.reportPage, 0);
}

TEST_F(JobBegin, PageFileNames) {
    using J = BatchWizardJobClass;
    struct Case {
        const char16_t* report;
        std::int32_t page;
        bool ext;
        std::uint32_t flags;
        const char16_t* expected;
    };
    // The page number or suffix goes between base name and extension, and no dot is added when the
    // report has no extension. The wildcard form builds the pattern for finding old pages. An
    // anchor is given only for pages that are sections of a single-page report, so a numbered page
    // asked for with the anchor flag still gets its file name.
    const Case cases[] = {
        {u"/r/batch.html", J::kPageSummary, true, 0, u"/r/batch.html"},
        {u"/r/batch.html", J::kPageSingle, true, 0, u"/r/batch.html"},
        {u"/r/batch.html", 3, true, 0, u"/r/batch3.html"},
        {u"/r/batch.html", 3, true, J::kReportNameOnly, u"batch3.html"},
        {u"/r/batch.html", 3, false, 0, u"/r/batch3"},
        {u"/r/batch", 3, true, 0, u"/r/batch3"},
        {u"/r/batch.html", J::kPageImportantMessages, true, 0, u"/r/batch_imsgs.html"},
        {u"/r/batch.html", J::kPageDuplicateTitles, true, 0, u"/r/batch_DPT.html"},
        {u"/r/batch.html", J::kPageDuplicateDescriptions, true, 0, u"/r/batch_DMD.html"},
        {u"/r/batch.html", J::kPageMasterLinks, true, 0, u""},  // no link check
        {u"/r/batch.html", J::kPageSummary, true, J::kReportWildcard, u"/r/batch*.html"},
        {u"/r/batch.html", J::kPageSummary, false, J::kReportWildcard, u"/r/batch*"},
        {u"/r/batch.html", J::kPageImportantMessages, true, J::kReportAnchor, u"#importantmsgs"},
        {u"/r/batch.html", J::kPageMasterLinks, true, J::kReportAnchor, u"#masterlinkreport"},
        {u"/r/batch.html", 2, true, J::kReportAnchor, u"/r/batch2.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.expected));
        job->setReportFilename(StrStoreW(c.report));
        // The output starts with old text so that a call which leaves it untouched is noticed,
        // above all in the case where the expected name is empty.
        StrStoreW out(u"stale");
        EXPECT_EQ(job->reports_GetFilename(out, c.page, c.ext, c.flags).view(), c.expected);
    }
    job->setReportFilename(StrStoreW(u"/r/batch.html"));
    // The master link report has a name only when links are checked and its option is on. Link
    // checking alone still gives an empty name, which callers can take as "no such page".
    job->setLinkCheck(1);
    StrStoreW out;
    EXPECT_EQ(job->reports_GetFilename(out, J::kPageMasterLinks, true, 0).view(), u"");
    job->optionFlags2 |= batchwizclass::kOption2MasterLinkReport;
    EXPECT_EQ(job->reports_GetFilename(out, J::kPageMasterLinks, true, 0).view(), u"/r/batch_MLR.html");
    job->currentReportPage = 1;  // anchors belong to the single-page report only
    EXPECT_EQ(job->reports_GetFilename(out, J::kPageMasterLinks, true, J::kReportAnchor).view(), u"/r/batch_MLR.html");
}

// ---- credentials ----

TEST_F(JobBegin, CredentialsCoverTheirFolderOnly) {
    auto target = [&](const char16_t* text, const char16_t* user) {
        auto t = std::make_unique<BatchWizTargetClass>(job.get());
        t->text.setString(text);
        t->request = std::make_unique<fileinfoextraclass>();
        t->request->credentials = std::make_unique<KXAuthStore>();
        t->request->credentials->username.setString(user);
        t->request->credentials->password.setString(u"pw");
        return t;
    };
    EXPECT_EQ(job->findAuthStoreForURL(StrStoreW(u"http://a.com/x")), nullptr) << "no list";
    job->addTargetCredentials(*target(u"http://a.com/d/page.html", u"first"));
    job->addTargetCredentials(*target(u"http://A.com/d/other.html", u"second"));  // same prefix: first wins
    job->addTargetCredentials(*target(u"not an address", u"anywhere"));          // no prefix: not registered
    job->addTargetCredentials(*target(u"", u"anywhere"));
    job->addTargetCredentials(*target(u"https://b.org:8443/", u"root"));
    ASSERT_TRUE(job->credentials);
    EXPECT_EQ(job->credentials->inarray, 2u);

    struct Case {
        const char16_t* address;
        const char16_t* user;  // null: none found
    };
    const Case cases[] = {
        {u"http://a.com/d/x.html", u"first"},
        {u"http://a.com/d/sub/x.html", u"first"},
        {u"http://a.com/D/x.html", u"first"},  // paths compare without case, as the links do
        {u"http://a.com/x.html", nullptr},
        {u"http://a.com/dd/x.html", nullptr},
        {u"http://a.com.evil/d/x.html", nullptr},
        {u"http://a.com@evil/d/x.html", nullptr},
        {u"https://a.com/d/x.html", nullptr},
        {u"http://a.com:81/d/x.html", nullptr},
        {u"https://b.org:8443/any/x", u"root"},
        {u"https://b.org/any/x", nullptr},
        {u"elsewhere", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.address));
        const KXAuthStoreWithPath* found = job->findAuthStoreForURL(StrStoreW(c.address));
        if (!c.user) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->username.view(), c.user);
        EXPECT_EQ(found->password.view(), u"pw");
    }
}

// ---- temporary list ----

std::unique_ptr<BatchWizTargetClass> listTarget(const char16_t* text, std::uint32_t flags) {
    auto t = std::make_unique<BatchWizTargetClass>();
    t->text.setString(text);
    t->flags = flags;
    return t;
}

TEST_F(JobBegin, CopiesOnlyTheTargetsTheToolProcesses) {
    using T = BatchWizTargetClass;
    BatchTargetList window;
    insertTarget(nullptr, window, listTarget(u"http://a/1", T::kUrl | T::kProcess));
    insertTarget(nullptr, window, listTarget(u"http://a/2", T::kUrl | T::kProcess));
    insertTarget(nullptr, window, listTarget(u"/f/a.html", T::kFile | T::kProcess));
    insertTarget(nullptr, window, listTarget(u"/f/n.html", T::kFile | T::kProcess | T::kNeverValidate));
    insertTarget(nullptr, window, listTarget(u"/f/off.html", T::kFile));
    struct Case {
        std::uint32_t tool;
        std::vector<std::u16string> copied;
    };
    // The target without the process flag is copied for no tool. Tool 1 also leaves out the one
    // marked never to be validated, which tools 7 and 8 take, and tool 4 takes files but no
    // addresses.
    const Case cases[] = {
        {1, {u"http://a/1", u"http://a/2", u"/f/a.html"}},
        {7, {u"http://a/1", u"http://a/2", u"/f/a.html", u"/f/n.html"}},
        {8, {u"http://a/1", u"http://a/2", u"/f/a.html", u"/f/n.html"}},
        {4, {u"/f/a.html", u"/f/n.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // The tool number must be in the settings before the job is built, because the job decides
        // by its own copy. Each case therefore gets a fresh job, which also starts with an empty
        // temporary list.
        settings.jobType = c.tool;
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        copyTargets(job.get(), &window);
        std::vector<std::u16string> copied;
        for (std::uint32_t i = 0; i < job->tempTargets->inarray; ++i) {
            const BatchWizTargetClass* copy = (*job->tempTargets)[i];
            copied.push_back(copy->text.toU16String());
            EXPECT_EQ(copy->job, job.get());
            // The parent pointer of a copy leads back to the target in the window's list. It is
            // the only link between the two and the path by which results return after the run, so
            // the window's targets must outlive the temporary list.
            ASSERT_NE(copy->parent, nullptr);
            EXPECT_EQ(copy->parent->text.view(), copy->text.view());
        }
        EXPECT_EQ(copied, c.copied);
    }
    copyTargets(job.get(), nullptr);  // nothing without a list
}

TEST_F(JobBegin, ResultsClimbToTheWindowList) {
    using T = BatchWizTargetClass;
    BatchTargetList window;
    insertTarget(nullptr, window, listTarget(u"/f/a.html", T::kFile | T::kProcess));
    insertTarget(nullptr, window, listTarget(u"/f/b.html", T::kFile));  // not in this run
    BatchWizTargetClass* a = window[0];
    BatchWizTargetClass* b = window[1];
    a->errors = 99;  // an older run's result is replaced
    b->errors = 5;
    // The owning list deletes the targets pushed into it. The parent pointers are taken with get()
    // before release() empties the unique pointers, and they stay valid because the objects
    // themselves do not move.
    BatchTargetList temporary(/*owning=*/true);
    auto copy = listTarget(u"/f/a.html", T::kFile | T::kProcess);
    copy->parent = a;
    copy->errors = 2;
    copy->badLinks = 1;
    auto link1 = listTarget(u"/f/x.html", T::kFile);
    link1->parent = copy.get();
    link1->errors = 1;
    link1->badLinks = 2;
    auto link2 = listTarget(u"/f/y.html", T::kFile);
    link2->parent = link1.get();  // found in a followed page: two levels below the copy
    link2->errors = 3;
    auto unprocessed = listTarget(u"/f/z.html", T::kFile);
    unprocessed->parent = copy.get();
    // Children before their parents, so one pass is not enough.
    temporary.push(link2.release());
    temporary.push(unprocessed.release());
    temporary.push(link1.release());
    temporary.push(copy.release());

    updateArrayFromArray(job.get(), &temporary, &window);
    // Each result is added to every ancestor up to the window's target: 2 from the copy, 1 from
    // the page it links to and 3 from the page below that make 6. The old value 99 is replaced,
    // not added to, and the unprocessed target contributes nothing.
    EXPECT_EQ(a->errors, 6);
    EXPECT_EQ(a->badLinks, 3);
    EXPECT_EQ(a->warnings, -1) << "no warnings counted anywhere";
    // This target has no copy in the temporary list, so its result from an earlier run must stay
    // as it was and not be reset.
    EXPECT_EQ(b->errors, 5);
    EXPECT_TRUE(shownTexts().back().starts_with(u"Updated target list in "));

    EXPECT_THROW(updateArrayFromArray(job.get(), nullptr, &window), Exception);
    EXPECT_THROW(updateArrayFromArray(job.get(), &temporary, nullptr), Exception);
}

// ---- the first phase ----

class JobBeginPhase : public JobBegin {
protected:
    // The base fixture has already built a job, but from settings without these values, so it is
    // built again once they are complete. CSS and footer names start empty, which selects the
    // internal defaults unless a test names its own files.
    void SetUp() override {
        JobBegin::SetUp();
        setCurrentListOptions(std::make_unique<batchwizclass2>());
        settings.jobType = 1;
        settings.optionFlags2 &= ~0x04u;
        settings.defaultReportFile = path("report.XML");
        settings.defaultCssFile.setString(u"");
        settings.defaultFooterFile.setString(u"");
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
    }
    // The list options are set through a free function and not held by the fixture, so they are
    // taken back here. Otherwise the next test would run with the options of this one.
    void TearDown() override { setCurrentListOptions(nullptr); }
    void write(const char* name, const std::string& body) const { std::ofstream(folder.file(name)) << body; }
};

TEST_F(JobBeginPhase, NamesTheReportAndUsesCssAndFooter) {
    write("site.css", "body { }");
    write("footer.html", "<p>$\"CURRENTDATE\" at $\"CURRENTTIME\"</p>");
    settings.defaultCssFile = path("site.css");
    settings.defaultFooterFile = path("footer.html");
    job->jobBegin(nullptr, 0);
    EXPECT_EQ(host.processing.load() & BatchWizardJobClass::kProcessingAbort, 0u);
    // The options ask for "report.XML", but the run writes HTML and therefore takes "report.html".
    // The same name must reach the scripts and the disk.
    EXPECT_EQ(jobText(u"filename"), path("report.html").toU16String());
    EXPECT_TRUE(fs::exists(folder.file("report.html")));
    // The sheet is copied beside the report under the report's base name, and the pages refer to
    // it by that bare name. Report and sheet can then be moved together without breaking the
    // reference.
    EXPECT_EQ(job->reportCssPath.view(), u"report.css");
    EXPECT_NE(job->runFlags.load() & BatchWizardJobClass::kRunExternalCss, 0u);
    EXPECT_TRUE(fs::exists(folder.file("report.css")));
    // The footer is compared with the job's own start date and time and not with a new reading of
    // the clock, so the test cannot fail when a second passes. The check for a non-empty date
    // keeps two empty texts from passing as equal.
    StrStoreW date, time;
    job->getJobVariable(u"startdate", date);
    job->getJobVariable(u"starttime", time);
    EXPECT_FALSE(date.isEmpty());
    EXPECT_EQ(jobText(u"footer"), u"<p>" + date.toU16String() + u" at " + time.toU16String() + u"</p>");
    const auto texts = shownTexts();
    EXPECT_TRUE(texts[0].starts_with(u"Begin processing at "));
    EXPECT_TRUE(contains(texts, u"0 initial targets to process."));
    EXPECT_TRUE(contains(texts, u"0 active targets added to the temporary list."));
}

// The copy "<report>.css" never replaces a file of that name without a question: a copy of the same sheet is
// used as it is, another file only when the user says so, and a link there is never followed.
TEST_F(JobBeginPhase, TheStyleSheetCopyReplacesAnotherFileOnlyWhenTheUserSaysSo) {
    using Answer = BatchJobHost::OverwriteAnswer;
    const std::string sheet = "body { color: navy }\n";
    struct Case {
        const char* name;
        const char* existing;  ///< report.css before the run; null: none, "->": a link to victim.css
        Answer answer;
        bool asked;
        bool copied;           ///< report.css holds the sheet afterwards and the run uses it
        const char16_t* line;
    };
    // An identical copy is used without a question, since there is nothing to lose. A different
    // file leads to a question, and having no user to answer counts as "keep". The link is refused
    // without a question, even though the prepared answer is "replace".
    const Case cases[] = {
        {"none", nullptr, Answer::NoUser, false, true, u"Successfully copied external CSS file "},
        {"same", "body { color: navy }\n", Answer::NoUser, false, true, u"\" is already copied to \""},
        {"other, kept", "p { the user's own }", Answer::Keep, true, false, u": a file of that name is there and is kept."},
        {"other, no user", "p { the user's own }", Answer::NoUser, true, false, u"is there and is kept."},
        {"other, replaced", "p { the user's own }", Answer::Replace, true, true, u"Successfully copied external "},
        {"link", "->", Answer::Replace, false, false, u"Failed to copy external CSS file "},
    };
    write("site.css", sheet);
    settings.defaultCssFile = path("site.css");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the path deletes a link itself and not the file it points to, so every case
        // starts without report.css, also after the one that made a link there.
        fs::remove(folder.file("report.css"));
        write("victim.css", "p { the victim }");
        if (c.existing && std::string(c.existing) == "->") {
            fs::create_symlink(folder.file("victim.css"), folder.file("report.css"));
        } else if (c.existing) {
            write("report.css", c.existing);
        }
        host.shown.clear();
        host.styleSheetAsked.clear();
        host.overwriteAnswer = c.answer;
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
        job->jobBegin(nullptr, 0);
        EXPECT_EQ(host.styleSheetAsked.size(), c.asked ? 1u : 0u);
        EXPECT_EQ((job->runFlags.load() & BatchWizardJobClass::kRunExternalCss) != 0, c.copied);
        EXPECT_TRUE(contains(shownTexts(), c.line));
        // The victim is read back in every case, not only for the link, so a write that went
        // through a link would show at once.
        std::ifstream copy(folder.file("victim.css"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "p { the victim }");
        if (c.copied) {
            std::ifstream in(folder.file("report.css"));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sheet);
        } else if (c.existing && std::string(c.existing) != "->") {
            std::ifstream in(folder.file("report.css"));
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.existing);
        }
    }
}

TEST_F(JobBeginPhase, MissingCssAndFooterFallBack) {
    struct Case {
        const char *css, *footer;
        const char16_t* line;
    };
    const Case cases[] = {
        {"missing.css", "", u"cannot be accessed. Does it exist? Falling back to using the internal default CSS"},
        {"", "missing.html", u"cannot be opened. Does it exist? Falling back to using the internal default footer"},
        {"", "", u"Footer filename not specified so using internal default footer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? utf16ToUtf8(c.line) : "");
        host.shown.clear();
        // An empty name means that no file was chosen and must stay empty. Passed through path()
        // it would become the name of the temporary folder, which is a different case.
        settings.defaultCssFile = *c.css ? path(c.css) : StrStoreW(u"");
        settings.defaultFooterFile = *c.footer ? path(c.footer) : StrStoreW(u"");
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
        // A missing sheet or footer costs only the look of the report, so the run carries on with
        // the internal default and says so. An unwritable report, tested next, does stop it.
        job->jobBegin(nullptr, 0);
        EXPECT_EQ(host.processing.load() & BatchWizardJobClass::kProcessingAbort, 0u) << "no abort";
        EXPECT_EQ(job->runFlags.load() & BatchWizardJobClass::kRunExternalCss, 0u);
        EXPECT_TRUE(contains(shownTexts(), c.line));
    }
}

TEST_F(JobBeginPhase, AbortsOnAnUnwritableReportOrBadFunctions) {
    write("bad.zfn", "function onFunctionsLoad() { $x = ; ");
    struct Case {
        const char16_t* report;
        const char* functions;
        const char16_t* line;
    };
    // A null report name stands for a normal, writable one, so the last two cases can fail only
    // through their functions file: one does not parse, the other does not exist.
    const Case cases[] = {
        {u"http://example.org/r.html", "", u"It cannot be an HTTP link."},
        {nullptr, "bad.zfn", u"Cannot properly initialize the user functions file(s) "},
        {nullptr, "missing.zfn", u"Cannot properly initialize the user functions file(s) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions);
        host.processing = 0;
        host.shown.clear();
        settings.defaultReportFile = c.report ? StrStoreW(c.report) : path("r.html");
        currentListOptions()->functionsFiles = *c.functions ? path(c.functions) : StrStoreW(u"");
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
        job->jobBegin(nullptr, 0);
        EXPECT_EQ(host.processing.load(), BatchWizardJobClass::kProcessingAbort |
                                              BatchWizardJobClass::kProcessingFailedStart);
        // The flag must stay 0 after a failed load, or later steps would call hooks from a program
        // that was never completed. The absent line about initial targets shows that the phase
        // ended at the failure.
        EXPECT_EQ(job->functionsLoaded.load(), 0);
        const auto texts = shownTexts();
        EXPECT_TRUE(contains(texts, c.line));
        EXPECT_FALSE(contains(texts, u"initial target")) << "the phase stops";
    }
}

TEST_F(JobBeginPhase, AListsReportNameIsTakenOnlyInsideTheChosenReportFolder) {
    // The options choose <folder>/out/report.html; the list names its own report.
    fs::create_directory(folder.file("out"));
    fs::create_directory(folder.file("out/sub"));
    fs::create_directory(folder.file("site"));
    fs::create_directory_symlink(folder.file("site"), folder.file("out/away"));
    settings.defaultReportFile = path("out/report.html");
    const std::string out = folder.file("out").string();
    struct Case {
        std::string listName;
        std::string used;  ///< the report file the run takes
        bool warned;
    };
    // A relative name is resolved against the chosen report folder, so "sub/../list.html" becomes
    // "out/list.html". A place outside keeps only its last part: "../site/index.html" turns into
    // "out/index.html", with a warning. "/" has no last part, so the name from the options is
    // used.
    const Case cases[] = {
        {out + "/sub/list.html", out + "/sub/list.html", false},
        {"list.html", out + "/list.html", false},
        {"sub/../list.html", out + "/list.html", false},
        {folder.file("site/index.html").string(), out + "/index.html", true},
        {"../site/index.html", out + "/index.html", true},
        {out + "/away/index.html", out + "/index.html", true},  // inside by name, outside through the link
        {"/", out + "/report.html", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listName);
        host.shown.clear();
        currentListOptions()->reportFile.setString(utf8ToUtf16(c.listName).c_str());
        job = std::make_unique<BatchWizardJobClass>(host, &settings);
        job->controlThread = &controlThread;
        job->jobBegin(nullptr, 0);
        EXPECT_EQ(host.processing.load() & BatchWizardJobClass::kProcessingAbort, 0u);
        EXPECT_EQ(jobText(u"filename"), utf8ToUtf16(c.used));
        EXPECT_EQ(contains(shownTexts(), u"of the target list is outside the report folder"), c.warned);
    }
    EXPECT_TRUE(fs::is_empty(folder.file("site"))) << "nothing was made outside the report folder";
}

TEST_F(JobBegin, ReportFileCheckNeitherFollowsALinkNorWaitsForAPipe) {
    std::ofstream(folder.file("target.html")) << "kept";
    fs::create_symlink(folder.file("target.html"), folder.file("link.html"));
    fs::create_symlink(folder.file("none.html"), folder.file("dangling.html"));
    // Opening a pipe for writing normally waits until someone reads from it. Nobody does here, so
    // a check that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(folder.file("pipe.html").c_str(), 0600), 0);
    for (const char* name : {"link.html", "dangling.html", "pipe.html"}) {
        SCOPED_TRACE(name);
        host.processing = 0;
        EXPECT_FALSE(job->checkReportFileWritable(path(name)));
    }
    // Creating a file through a dangling link makes the file the link points to. That none.html is
    // still missing shows the link was refused before anything was created.
    EXPECT_FALSE(fs::exists(folder.file("none.html"))) << "a dangling link made no file where it points";
}

TEST_F(JobBegin, CompactionShrinksTextsAndTheLinkArray) {
    BatchWizTargetClass target;
    target.text.setString(std::u16string(2000, u'a').c_str());
    target.text.setString(u"/f/a.html");  // a long text's block stays until compacted
    target.links = std::make_unique<EditorLinkList>();
    target.links->reserveExactly(64);
    auto entry = std::make_unique<EditorLinkStore_Loc>();
    target.links->push(entry.release());
    EXPECT_EQ(compactTarget(target), -1) << "no result handle: the handle is the answer";
    // The nine characters of "/f/a.html" and one place for the terminator give a capacity of 10,
    // although the block once held 2000 characters. The link array likewise shrinks from 64 places
    // to the one in use.
    EXPECT_EQ(target.text.capacity, target.text.length + 1);
    EXPECT_EQ(target.links->allocated, 1u);
    EXPECT_EQ(target.text.view(), u"/f/a.html");
}

TEST_F(JobBegin, TenThousandExcludePatterns) {
    std::u16string list;
    for (int i = 0; i < 10000; ++i) list += u"*.x" + utf8ToUtf16(std::to_string(i)) + u";";
    job->setStringList(1, list.c_str());
    EXPECT_EQ(job->excludeStrings.count(), 10000u);
    // This name matches only the last of the patterns, so the whole list has to be kept and
    // searched. The next one matches none and must pass. The semicolon after the last pattern adds
    // no empty entry, which is why the count is exact.
    EXPECT_FALSE(job->canAddTarget(u"/f/a.x9999"));
    EXPECT_TRUE(job->canAddTarget(u"/f/a.html"));
}

TEST_F(JobBeginPhase, BinaryCssAndFooterAreTakenAsTheyAre) {
    // The lengths are given explicitly because both texts contain zero bytes, and a string built
    // from the bare literal would end at the first one.
    write("bin.css", std::string("\0\x01\xff\xfe\0\x80", 6));
    write("bin.html", std::string("\xff\0\x01\x80\r\n\0", 7));
    settings.defaultCssFile = path("bin.css");
    settings.defaultFooterFile = path("bin.html");
    job->jobBegin(nullptr, 0);
    EXPECT_EQ(host.processing.load() & BatchWizardJobClass::kProcessingAbort, 0u);
    // All six bytes must arrive: a copy that stopped at a zero byte or converted the text on the
    // way would give another size.
    EXPECT_EQ(fs::file_size(folder.file("report.css")), 6u);
}

}
