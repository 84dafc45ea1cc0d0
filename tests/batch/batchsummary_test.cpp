// batchsummary_test.cpp - tests of the report parts that summarise a run: the summary lists and Other Reports,
// the grand totals table, the important messages page and the duplicate page titles and meta descriptions.
#include "batch/batchwizardjobclass.h"
#include "batch/batchwizardjobclass_duplicates_p.h"

#include "core/char16.h"
#include "program/batchwizclass.h"
#include "program/enginebinding.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using Job = BatchWizardJobClass;
using Target = BatchWizTargetClass;

/// The text a page buffer holds after the pieces were added one by one: a piece's last line break ends its last
/// line, and the lines are joined by LF.
std::u16string pieces(std::initializer_list<std::u16string_view> list) {
    // The first flag, not a test for empty text, decides when to write a joining LF, so an empty
    // first piece still gets its line break. Only one trailing LF is dropped from a piece: "a\n\n"
    // followed by "b" gives "a\n\nb", one blank line between them. An empty last piece leaves the
    // text ending in LF.
    std::u16string text;
    bool first = true;
    for (std::u16string_view piece : list) {
        if (!first) text += u'\n';
        first = false;
        // The piece is a copy of the view, so shortening it does not touch the list the caller
        // passed.
        if (piece.ends_with(u'\n')) piece.remove_suffix(1);
        text += piece;
    }
    return text;
}

/// The window's way of keeping important messages: appended in order, empty ones too.
constexpr std::uint32_t kInOrder = StringArrayStoreW::kAppend | StringArrayStoreW::kAcceptEmpty;

std::int32_t repeatedWordsFlag(std::int32_t, std::int32_t, std::uint32_t) { return 1; }

// Fixture that builds a job without a window and calls its report parts one at a time. The helpers
// set the page fields the report code reads from the job, run one part, and return its text for an
// exact comparison. The host and the settings are declared before the job because members are
// destroyed in reverse order and the job is constructed on both of them.
class Summary : public testing::Test {
protected:
    HeadlessJobHost host;
    batchwizclass settings;
    std::unique_ptr<Job> job;
    FunctionThread controlThread;
    TempFolder folder{"zolsummary"};

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a report
        // path in a folder that could not be made.
        ASSERT_TRUE(folder.ok());
        job = std::make_unique<Job>(host, &settings);
        job->controlThread = &controlThread;
        job->jobType = Job::kToolValidate;
        // Tests start from a multi-page report with no extra pages. Setting optionFlags to 0 later
        // in a test turns it into a single-page report, whose links are plain "#" anchors.
        job->optionFlags = batchwizclass::kOptionMultiPage;
        job->optionFlags2 = 0;
        // The start date and time are fixed texts, so the "Report created" row of the grand totals
        // can be matched exactly.
        job->setJobVariable(u"startdate", u"14 December 2026");
        job->setJobVariable(u"starttime", u"18:00:00");
        // Page links are derived from this name: report.html gives report1.html for numbered page
        // 1, report_DPT.html for the duplicate titles page and report.html#top for the way back to
        // the summary.
        job->setReportFilename(StrStoreW(utf8ToUtf16(folder.file("report.html").string()).c_str()));
    }
    // Runs after failed tests too, so an engine entry point replaced by one test does not reach
    // the next.
    void TearDown() override { unbindTestEngine(); }

    /// A processed target with its counts, page and anchor "p" + anchor.
    Target* add(const std::u16string& name, std::int32_t errors, std::int32_t warnings, std::int32_t page,
                int anchor) {
        // The target is handed to the job's tempTargets by release(), so the caller must not
        // delete the returned pointer. It is there for setting further fields, such as flags or
        // bad link counts, after the target is in the list.
        auto target = std::make_unique<Target>(job.get());
        target->text.setString(name.c_str());
        // The summary leaves out targets without kPassDone, so it is set here and a test that
        // wants an unprocessed target clears it again.
        target->flags |= Target::kPassDone;
        target->errors = errors;
        target->warnings = warnings;
        target->reportPage = page;
        // Page 1 with anchor 7 is linked as report1.html#p7 from the summary page and as #p7 from
        // page 1 itself.
        target->reportAnchor.setString((u"p" + utf8ToUtf16(std::to_string(anchor))).c_str());
        Target* raw = target.get();
        job->tempTargets->addPointer(target.release());
        return raw;
    }
    // Empties the buffer after joining its lines, so the text of one report part cannot turn up in
    // the next comparison.
    std::u16string buffered() {
        StrStoreW text;
        job->reportBuffer().joinLines(text, 0);
        job->reportBuffer().clear();
        return text.toU16String();
    }
    std::u16string summary(std::int32_t page, std::int32_t pageCount) {
        // The report code takes the page being written and the number of pages from the job, not
        // from arguments. Both have to be set before the call, since together they decide between
        // a complete and a partial summary and the form of the links.
        job->currentReportPage = page;
        job->reportPageCount = pageCount;
        job->reportBuffer().clear();
        job->reports_CompileSummary();
        return buffered();
    }
    std::u16string totals(std::int32_t page) {
        // The output starts with text in it, so a result equal to the empty string proves that the
        // call cleared it, and an exact start proves that nothing was appended to old content.
        StrStoreW out(u"left over");
        job->reports_CompileGrandTotals(out, page);
        return out.toU16String();
    }
    std::u16string importantPage(std::int32_t page) {
        // The page number chooses between the multi-page form, with links to the summary file, and
        // the single-page form, with its own h1 heading.
        job->currentReportPage = page;
        job->reportBuffer().clear();
        job->reports_CompileImportantMessages_HTML();
        return buffered();
    }
};

// ---- the summary ----

TEST_F(Summary, SummaryPageListsErrorsAndWarningsAndCountsUnlistedCleanDocuments) {
    // Two errors and one warning put this document in the error list as "(2), [and 1 warning]" and
    // keep it out of the warnings list, which takes documents that have warnings but no errors.
    // The angle brackets in the name have to come out escaped.
    add(u"a<b>.html", 2, 1, 1, 1);
    // Zero warnings are still written out, as "[and 0 warnings]". The quotes in the name stay as
    // they are, because in element text they need no escaping.
    add(u"b \"q\".html", 3, 0, 2, 2);
    add(u"c.html", 0, 4, 3, 3);
    // Without the option to list them, these three appear only as the count in the line "3
    // documents not listed here", while the heading says 0 listed.
    for (int i = 0; i < 3; ++i) add(u"clean.html", 0, 0, 1, 10 + i);
    // This target and the next three each have one error but must not be listed: a folder, a
    // failed one, one given up for its media type and one not processed. Were one let through, the
    // heading would say more than 2 listed.
    add(u"folder", 1, 0, 1, 20)->flags |= Target::kFolder;
    add(u"failed.html", 1, 0, 1, 21)->flags2 |= Target::kProcessingFailed;
    add(u"refused.html", 1, 0, 1, 22)->flags2 |= Target::kGivenUpForMediaType;
    add(u"not processed.html", 1, 0, 1, 23)->flags &= ~Target::kPassDone;

    // Compares the whole text, so an additional section, a changed blank line or a wrong count
    // fails here, which the searches further down would not notice.
    EXPECT_EQ(summary(Job::kPageSummary, 4),
              pieces({u"\n  <h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n\n",
                      u"  <h3><a id=\"docswitherrors\">1. Documents with errors (2 listed)</a></h3>\n", u"  <ul>",
                      u"   <li><a href=\"report1.html#p1\">a&lt;b&gt;.html</a> (2), [and 1 warning]</li>",
                      u"   <li><a href=\"report2.html#p2\">b \"q\".html</a> (3), [and 0 warnings]</li>", u"  </ul>",
                      u"  <h3><a id=\"docswithwarnings\">2. Documents with warnings (1 listed)</a></h3>", u"  <ul>",
                      u"   <li><a href=\"report3.html#p3\">c.html</a> (4)</li>", u"  </ul>",
                      u"\n  <h3><a id=\"docswithnoerrorsorwarnings\">3. Documents with no errors or warnings (0 "
                      u"listed)</a></h3>\n",
                      u"  <ul>",
                      u"   <li>3 documents not listed here because the reporting option to do so was not enabled."
                      u"</li>",
                      u"  </ul>", u""}));

    // With the option every clean document is listed (linked, since every document has a section), and the
    // link-check heading comes with link checking.
    job->optionFlags |= batchwizclass::kOptionSummaryListsAll;
    // Link checking adds a fourth heading, after the three that are there without it.
    job->setLinkCheck(1);
    // The first target already stands in the error list. Giving it 5 bad links shows that the bad
    // links section is filled independently of errors, so one document can be in both.
    job->tempTargets->getPointer(0)->badLinks = 5;
    const std::u16string all = summary(Job::kPageSummary, 4);
    // The searched text begins in the middle of the heading, so it ties the count of 3 to the list
    // that directly follows it.
    EXPECT_NE(all.find(pieces({u"(3 listed)</a></h3>\n", u"  <ul>",
                               u"   <li><a href=\"report1.html#p10\">clean.html</a></li>"})),
              std::u16string::npos)
        << utf16ToUtf8(all);
    EXPECT_NE(all.find(pieces({u"\n  <h3><a id=\"docswithbadlinks\">4. Documents with bad links (1 listed)</a></h3>\n",
                               u"  <ul>", u"   <li><a href=\"report1.html#p1\">a&lt;b&gt;.html</a> (5)</li>",
                               u"  </ul>", u""})),
              std::u16string::npos)
        << utf16ToUtf8(all);
    // The error-only option leaves clean documents unlinked (they have no section).
    job->optionFlags |= batchwizclass::kOptionErrorsOnly;
    EXPECT_NE(summary(Job::kPageSummary, 4).find(u"   <li>clean.html</li>"), std::u16string::npos);
}

TEST_F(Summary, NumberedPageHasAPartialSummaryOfItsOwnTargets) {
    // Both options would bring up Other Reports on a summary page. Turning them on makes sure that
    // the heading is missing because of the page and not for want of anything to list.
    job->optionFlags2 = batchwizclass::kOption2ImportantMessages | batchwizclass::kOption2DuplicateTitles;
    add(u"one.html", 1, 0, 1, 1);
    add(u"two.html", 1, 0, 2, 2);
    add(u"three.html", 0, 0, 2, 3);
    // Page 2 of 4 covers the targets whose reportPage is 2, here two.html and three.html, and
    // one.html belongs to page 1.
    const std::u16string page2 = summary(2, 4);
    EXPECT_EQ(page2.find(u"Other Reports"), std::u16string::npos);
    EXPECT_NE(page2.find(u"Summary Report (Partial)"), std::u16string::npos);
    EXPECT_EQ(page2.find(u"one.html"), std::u16string::npos);
    // The section is in the same file as this partial summary, so the link is the bare anchor
    // without a file name.
    EXPECT_NE(page2.find(u"   <li><a href=\"#p2\">two.html</a> (1), [and 0 warnings]</li>"), std::u16string::npos);
    // On a numbered page a clean document with a section is listed and linked.
    EXPECT_NE(page2.find(pieces({u"(1 listed)</a></h3>\n", u"  <ul>", u"   <li><a href=\"#p3\">three.html</a></li>"})),
              std::u16string::npos)
        << utf16ToUtf8(page2);
}

TEST_F(Summary, OtherReportsNameTheExtraPagesWithTheirCounts) {
    // The master link report also needs link checking, which is why setLinkCheck follows.
    job->optionFlags2 = batchwizclass::kOption2ImportantMessages | batchwizclass::kOption2DuplicateTitles |
                        batchwizclass::kOption2DuplicateDescriptions | batchwizclass::kOption2MasterLinkReport;
    job->setLinkCheck(1);
    // A known group count is added to the link text as "(2)". The descriptions line has no number
    // because dupDescGroups was not set here.
    job->dupTitleGroups = 2;
    // Raises the count behind the important messages link to 1.
    job->importantMessages.addStringEx2(u"one", nullptr, 0);
    add(u"one.html", 1, 0, 1, 1);
    // The expected text runs on into the summary heading, so it also fixes that Other Reports come
    // first and that nothing stands between the two. The entries follow a set order that does not
    // depend on the order of the option flags.
    const std::u16string expected =
        pieces({u"\n  <h2><a id=\"otherreports\">Other Reports</a></h2>\n", u"  <ul>",
                u"   <li><a href=\"report_DMD.html\">Duplicate Meta Descriptions Report</a></li>",
                u"   <li><a href=\"report_DPT.html\">Duplicate Page Titles Report (2)</a></li>",
                u"   <li><a href=\"report_MLR.html\">Master Link Report</a></li>",
                u"   <li><a href=\"report_imsgs.html\">Important Messages/Errors From Job Run (1)</a></li>", u"  </ul>",
                u"\n  <h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n"});
    // Page 1 of a report with one numbered page is the whole run.
    EXPECT_EQ(summary(1, 2).rfind(expected, 0), 0u) << utf16ToUtf8(summary(1, 2));
    // rfind with position 0 tests whether the text starts with the expected part, without
    // searching further on.
    EXPECT_EQ(summary(Job::kPageSummary, 3).rfind(expected, 0), 0u);

    // A single-page report links the sections of its own page; the group counts are not known yet.
    job->optionFlags = 0;
    // With -1 the link text leaves the number out. Zero would not do for this, since 0 is the
    // result of a finished search that found no group.
    job->dupTitleGroups = -1;
    const std::u16string single = summary(Job::kPageSingle, 1);
    EXPECT_NE(single.find(u"   <li><a href=\"#duppagetitlereport\">Duplicate Page Titles Report</a></li>"),
              std::u16string::npos)
        << utf16ToUtf8(single);
    // The messages are already collected when the summary is written, so their count is shown here
    // even though the title groups have none.
    EXPECT_NE(single.find(u"   <li><a href=\"#importantmsgs\">Important Messages/Errors From Job Run (1)</a></li>"),
              std::u16string::npos);
    // Document links change in the same way as report links: on a single page they lose the file
    // name.
    EXPECT_NE(single.find(u"<a href=\"#p1\">one.html</a>"), std::u16string::npos);
}

TEST_F(Summary, SpellCheckAndLinkCheckRunsHaveTheirOwnSections) {
    // A spell check job sorts its documents by misspellings and repeated words, and the error and
    // warning sections do not appear.
    job->jobType = Job::kToolSpellCheck;
    Target* four = add(u"four.html", 0, 0, 1, 1);
    // A count of 0 repeated words means they were looked for and none found, so the line reads "(4
    // unique misspellings, 0 repeated words)".
    four->misspellings = 4;
    four->repeatedWords = 0;
    Target* one = add(u"one.html", 0, 0, 1, 2);
    // One misspelling tests the singular form, and the -1 below leaves the repeated words part out
    // altogether.
    one->misspellings = 1;
    one->repeatedWords = -1;  // repeated words not looked for
    Target* none = add(u"none.html", 0, 0, 1, 3);
    // No misspellings and no repeated words place this document in the second section, where it is
    // listed with a link though no option asks for it.
    none->misspellings = 0;
    none->repeatedWords = 0;
    EXPECT_EQ(summary(Job::kPageSummary, 2),
              pieces({u"\n  <h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n\n",
                      u"  <h3><a id=\"docswithmisspellings\">1. Documents with possible misspellings</a></h3>\n",
                      u"  <ul>",
                      u"   <li><a href=\"report1.html#p1\">four.html</a> (4 unique misspellings, 0 repeated words)"
                      u"</li>",
                      u"   <li><a href=\"report1.html#p2\">one.html</a> (1 unique misspelling)</li>", u"  </ul>",
                      u"\n  <h3><a id=\"docswithnomisspellings\">2. Documents with no found possible misspellings"
                      u"</a></h3>\n",
                      u"  <ul>", u"   <li><a href=\"report1.html#p3\">none.html</a></li>", u"  </ul>"}));
    // From here on the engine says that repeated words are looked for. The targets are unchanged,
    // so a difference in the headings comes from this answer alone. TearDown takes the replacement
    // away.
    engineEntryPoints().ZOLGetFlag = &repeatedWordsFlag;
    const std::u16string repeated = summary(Job::kPageSummary, 2);
    EXPECT_NE(repeated.find(u"1. Documents with possible misspellings or repeated words</a>"), std::u16string::npos);
    EXPECT_NE(repeated.find(u"2. Documents with no found possible misspellings or repeated words</a>"),
              std::u16string::npos);

    // The same targets are now read as a link check run. Only the first has bad links, so the
    // other two are counted as "2 documents not listed here".
    job->jobType = Job::kToolLinkCheck;
    job->tempTargets->getPointer(0)->badLinks = 2;
    EXPECT_EQ(summary(Job::kPageSummary, 2),
              pieces({u"\n  <h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n\n",
                      u"  <h3><a id=\"docswithbadlinks\">1. Documents with bad links (1 listed)</a></h3>\n", u"  <ul>",
                      u"   <li><a href=\"report1.html#p1\">four.html</a> (2)</li>", u"  </ul>",
                      u"\n  <h3><a id=\"docswithnobadlinks\">2. Documents that do not have bad links</a></h3>\n",
                      u"  <ul>",
                      u"   <li>2 documents not listed here because the reporting option to do so was not enabled."
                      u"</li>",
                      u"  </ul>", u""}));
    // Other job types have no sections.
    job->jobType = 3;
    // Only the summary heading is left. The exact comparison rules out an empty list or a stray
    // section heading below it.
    EXPECT_EQ(summary(Job::kPageSummary, 2),
              pieces({u"\n  <h2><a id=\"summaryreport\">Summary Report (Complete)</a></h2>\n\n"}));
}

// ---- grand totals ----

TEST_F(Summary, GrandTotalsShowCountsAndPercentages) {
    job->optionFlags |= batchwizclass::kOptionGrandTotals;
    // No document has been processed yet, so a percentage would mean dividing by zero. The table
    // shows "-" in that column and 0 in the count columns.
    const std::u16string empty = totals(Job::kPageSummary);
    EXPECT_EQ(empty.rfind(u"\n  <h2><a id=\"grandtotalsreport\">Grand Totals Report</a></h2>\n\n"
                          u"  <table class=\"grandtotal\">\n  <tr><th scope=\"col\">&nbsp;</th><th scope=\"col\"># of "
                          u"docs with</th><th scope=\"col\">% of docs with</th><th scope=\"col\">Total number of</th>"
                          u"</tr>\n  <tr><td><a href=\"#docswitherrors\">Errors</a></td><td class=\"grandtotaldata1\">0"
                          u"</td><td class=\"grandtotaldata1\">-</td><td class=\"grandtotaldata1\">0</td></tr>\n",
                          0),
              0u)
        << utf16ToUtf8(empty);
    // The row for clean documents has "-" in the last column even when there are documents,
    // because there is nothing to add up for it.
    EXPECT_NE(empty.find(u"<a href=\"#docswithnoerrorsorwarnings\">No errors or warnings</a></td><td class=\""
                         u"grandtotaldata1\">0</td><td class=\"grandtotaldata1\">-</td><td class=\"grandtotaldata1\">-"
                         u"</td></tr>\n"),
              std::u16string::npos);
    // Link checking is off, so the table has no row for bad links.
    EXPECT_EQ(empty.find(u"Bad links"), std::u16string::npos);
    // The run time differs from run to run, so a pattern accepts whatever text stands there up to
    // the next tag. The rest of the last rows is spelled out, and the pattern ends with the
    // closing table tag.
    EXPECT_TRUE(std::regex_search(utf16ToUtf8(empty),
                                  std::regex("<tr><td>Total documents processed</td><td class=\"grandtotaldata2\" "
                                             "colspan=\"3\">0 documents in [^<]+</td></tr>\n  <tr><td>Report created"
                                             "</td><td class=\"grandtotaldata2\" colspan=\"3\">14 December 2026 at "
                                             "18:00:00</td></tr>\n  </table>\n$")))
        << utf16ToUtf8(empty);
    // The duration row needs an end time, so the job must have one once the table has been made.
    EXPECT_NE(job->endTicks, 0u);

    // 3 of 8 documents with errors; the single page has no links in its labels.
    job->documentsProcessed = 8;
    // With 8 documents the shares are 3/8 = 37.5%, 1/8 = 12.5% and 4/8 = 50.0%, written with one
    // decimal even when it is zero. The last column holds the totals, 11 errors, and not the
    // number of documents.
    job->targetsWithErrors = 3;
    job->errorTotal = 11;
    job->targetsWithWarnings = 1;
    job->warningTotal = 1;
    job->cleanTargets = 4;
    const std::u16string single = totals(Job::kPageSingle);
    EXPECT_NE(single.find(u"  <tr><td>Errors</td><td class=\"grandtotaldata1\">3</td><td class=\"grandtotaldata1\">"
                          u"37.5%</td><td class=\"grandtotaldata1\">11</td></tr>\n  <tr><td>Warnings</td><td class=\""
                          u"grandtotaldata1\">1</td><td class=\"grandtotaldata1\">12.5%</td>"),
              std::u16string::npos)
        << utf16ToUtf8(single);
    EXPECT_NE(single.find(u"<td class=\"grandtotaldata1\">50.0%</td><td class=\"grandtotaldata1\">-</td>"),
              std::u16string::npos);
    EXPECT_NE(single.find(u"colspan=\"3\">8 documents in "), std::u16string::npos);
    // A single document is written in the singular, "1 document in", whereas 0 above takes the
    // plural.
    job->documentsProcessed = 1;
    EXPECT_NE(totals(Job::kPageSummary).find(u"colspan=\"3\">1 document in "), std::u16string::npos);

    // Numbered and extra pages have no table, nor does a run without the option.
    for (std::int32_t page : {1, 7, Job::kPageImportantMessages, Job::kPageDuplicateTitles})
        EXPECT_EQ(totals(page), u"");
    job->optionFlags &= ~batchwizclass::kOptionGrandTotals;
    // The summary page had a table a moment ago, so the empty result here is due to the option.
    EXPECT_EQ(totals(Job::kPageSummary), u"");
}

TEST_F(Summary, LinkCheckRunWithoutBadLinksShowsOnlyTheBadLinksRow) {
    job->optionFlags |= batchwizclass::kOptionGrandTotals;
    job->jobType = Job::kToolLinkCheck;
    job->setLinkCheck(1);
    // Five documents with no bad links give 0/5 = 0.0%, unlike the "-" shown when no document was
    // processed.
    job->documentsProcessed = 5;
    job->cleanTargets = 5;
    const std::u16string table = totals(Job::kPageSummary);
    // The angle brackets around the label match it both as plain text and inside a link, so the
    // row is found missing in either form.
    EXPECT_EQ(table.find(u">Errors<"), std::u16string::npos);
    EXPECT_EQ(table.find(u">Warnings<"), std::u16string::npos);
    EXPECT_EQ(table.find(u">No errors or warnings<"), std::u16string::npos);
    // The bad links row is followed directly by the total, so no other row has slipped in between.
    EXPECT_NE(table.find(u"  <tr><td><a href=\"#docswithbadlinks\">Bad links</a></td><td class=\"grandtotaldata1\">0"
                         u"</td><td class=\"grandtotaldata1\">0.0%</td><td class=\"grandtotaldata1\">0</td></tr>\n"
                         u"  <tr><td>Total documents processed</td>"),
              std::u16string::npos)
        << utf16ToUtf8(table);
}

// ---- important messages ----

TEST_F(Summary, ImportantMessagesAreEscapedAndOnlyWebAddressesLinked) {
    // The full stop that ends the sentence stays outside the link. The ampersand in the address is
    // escaped both in the href and in the visible text.
    job->importantMessages.addStringEx2(u"<script>alert(\"x\")</script> at https://example.org/a?b=1&c=2.", nullptr,
                                        kInOrder);
    // An empty message is kept and counted, which makes the heading say 3, but it gets no list
    // item: only two follow.
    job->importantMessages.addStringEx2(u"", nullptr, kInOrder);
    // Text that looks like an address with another scheme stays plain text and gets no link. The
    // control character at the end is shown as "?".
    job->importantMessages.addStringEx2(u"javascript:alert(1) and file:///etc/passwd \x0001", nullptr, kInOrder);
    EXPECT_EQ(importantPage(Job::kPageImportantMessages),
              pieces({u"\n  <h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (3)</h2>\n",
                      u"  <ol class=\"importantmessages\">",
                      u"   <li>&lt;script&gt;alert(\"x\")&lt;/script&gt; at <a href=\"https://example.org/a?b=1&amp;c=2"
                      u"\">https://example.org/a?b=1&amp;c=2</a>.</li>",
                      u"   <li>javascript:alert(1) and file:///etc/passwd ?</li>", u"  </ol>\n",
                      u"\n  <p class=\"reportfooter\">[ <a href=\"report.html#top\">Summary</a> ] [ <a href=\"#top\">"
                      u"To "
                      u"the top</a> ]</p>\n\n"}));

    // A single-page report has its heading, and the navigation line links the part itself.
    job->optionFlags = 0;
    // The heading on a single page carries the id "importantmsgs", the target of the Other Reports
    // link and of the navigation line.
    const std::u16string single = importantPage(Job::kPageSingle);
    EXPECT_EQ(single.rfind(pieces({u"\n  <h1 class=\"title\"><a id=\"importantmsgs\">Important Messages/Errors From "
                                   u"Job Run</a></h1>\n",
                                   u"\n  <h2 class=\"impmsgs_header\">"}),
                           0),
              0u)
        << utf16ToUtf8(single);
    EXPECT_NE(single.find(u"[ <a href=\"#importantmsgs\">Important Messages Report</a> ]"), std::u16string::npos);
}

TEST_F(Summary, RunWithoutImportantMessagesSaysSo) {
    // Without messages there is neither a list nor a navigation line, only the count of 0 and one
    // sentence.
    EXPECT_EQ(importantPage(Job::kPageImportantMessages),
              pieces({u"\n  <h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (0)</h2>\n",
                      u"\n  <p>No important messages/errors to report.</p>\n"}));
}

// ---- duplicate page titles and meta descriptions ----

class Duplicates : public Summary {
protected:
    /// A target with a page record; null texts stand for a missing title or description.
    Target* page(const std::u16string& name, const char16_t* title, const char16_t* description = nullptr) {
        // The anchor is taken from the list length before the target is added, so the first page
        // gets p1, the second p2 and so on.
        Target* target = add(name, 0, 0, 1, static_cast<int>(job->tempTargets->inarray) + 1);
        // Adding a target does not make its page record. The duplicate reports work from these
        // records, so a target made with add() alone would not take part. A title left null
        // differs from an empty one: null is skipped, while empty titles form a group of their
        // own.
        Job::PageVariableClass* record = job->addPageVariable(target);
        if (title) record->title = std::make_unique<StrStoreW>(title);
        if (description) record->description = std::make_unique<StrStoreW>(description);
        return target;
    }
    // Mode 1 reports titles and mode 2 descriptions. The page only sets headings and links, so
    // either mode can be run on a single page.
    std::u16string report(int mode, std::int32_t at = Job::kPageDuplicateTitles) {
        job->currentReportPage = at;
        job->reportBuffer().clear();
        job->reports_CompileDup_Work(mode);
        return buffered();
    }
};

TEST_F(Duplicates, TitlesEqualIgnoringCaseFormGroupsWithTheNote) {
    // The records are first put in address order, so a.html's title is the first of its group.
    page(u"b.html", u"Home");
    // Added after b.html on purpose. Sorting by address puts a.html first, so the group is headed
    // "HOME" although "Home" was added earlier.
    page(u"a.html", u"HOME");
    page(u"c.html", u"\u00C9t\u00E9");
    // Differs from c.html only in the case of its letters, accented ones included, so folding
    // ASCII letters alone would miss this pair.
    page(u"d.html", u"\u00E9T\u00C9");
    page(u"e.html", u"Unique");
    page(u"f.html", nullptr, u"only a description");  // no title element: not counted
    page(u"g.html", u"");
    page(u"h.html", u"");
    // Seven titles make three groups, and "Unique" appears nowhere. The groups come out in title
    // order, the empty one first and the accented one last, and the pages within a group in
    // address order.
    EXPECT_EQ(report(1),
              pieces({u"\n  <h2 class=\"dpt_header\">Duplicate Page Titles (3)</h2>\n", u"  <ul class=\"dpt_titles\">",
                      u"   <li><span class=\"dpt_title\">Title: \"\" (empty/missing)</span>",
                      u"    <ul class=\"dpt_targets\">", u"     <li><a href=\"g.html\">g.html</a></li>",
                      u"     <li><a href=\"h.html\">h.html</a></li>", u"    </ul>", u"   </li>",
                      u"   <li><span class=\"dpt_title\">Title: \"HOME\"</span>", u"    <ul class=\"dpt_targets\">",
                      u"     <li><a href=\"a.html\">a.html</a></li>", u"     <li><a href=\"b.html\">b.html</a></li>",
                      u"    </ul>", u"   </li>",
                      u"   <li><span class=\"dpt_title\">Title: \"\u00C9t\u00E9\"</span>",
                      u"    <ul class=\"dpt_targets\">", u"     <li><a href=\"c.html\">c.html</a></li>",
                      u"     <li><a href=\"d.html\">d.html</a></li>", u"    </ul>", u"   </li>", u"  </ul>\n\n",
                      u"  <div class=\"note\"><p><strong>NOTE:</strong> If page titles are the same, then they cannot "
                      u"be used to distinguish pages. Consider changing the page titles so that every page has a "
                      u"unique title.</p><p>This is also a WCAG 2.0 Level A accessibility issue (see <a href=\""
                      u"https://www.w3.org/TR/WCAG20-TECHS/F25.html\">F25</a>) [A, 2.4.2; F25].</p></div>",
                      u"\n  <p class=\"reportfooter\">[ <a href=\"report.html#top\">Summary</a> ] [ <a href=\"#top\">"
                      u"To "
                      u"the top</a> ]</p>\n\n"}));
    // The same number the heading shows is left in the job, where the Other Reports list picks it
    // up.
    EXPECT_EQ(job->dupTitleGroups, 3);
    // The list ends sorted by title, records without one last, in the order of the compare function.
    for (std::uint32_t i = 1; i < job->pageVariables.inarray; ++i)
        EXPECT_LE(Job::comparePageVariablesByTitle(job->pageVariables[i - 1], job->pageVariables[i]), 0) << i;
    // f.html is the one record without a title, so it has to end up behind the empty titles of
    // g.html and h.html, which do count as titles.
    EXPECT_EQ(job->pageVariables[job->pageVariables.inarray - 1]->title, nullptr);

    // Descriptions: one description among eight records, no group, no note; a single page has its heading.
    job->optionFlags = 0;
    // Run on the records that the title report has just sorted by title, so the description report
    // must not rely on finding them in address order.
    EXPECT_EQ(report(2, Job::kPageSingle),
              pieces({u"\n  <h1 class=\"title\"><a id=\"dupmetadescreport\">Duplicate Meta Descriptions</a></h1>\n",
                      u"\n  <h2 class=\"dmd_header\">Duplicate Meta Descriptions (0)</h2>\n",
                      u"  <ul class=\"dmd_descriptions\">",
                      u"   <li>No duplicate meta descriptions to report (out of 1 description extracted)</li>",
                      u"  </ul>\n\n",
                      u"\n  <p class=\"reportfooter\">[ <a href=\"#importantmsgs\">Important Messages Report</a> ] [ "
                      u"<a href=\"#top\">To the top</a> ]</p>\n\n"}));
    // Zero after a search, not -1: the report was made and found no group.
    EXPECT_EQ(job->dupDescGroups, 0);
}

TEST_F(Duplicates, NothingFoundCountsTheTitlesExtracted) {
    page(u"a.html", u"One");
    const std::u16string one = report(1);
    EXPECT_NE(one.find(u"   <li>No duplicate page titles to report (out of 1 title extracted)</li>"),
              std::u16string::npos);
    // The note advises changing equal titles, so it comes only when there is a group.
    EXPECT_EQ(one.find(u"class=\"note\""), std::u16string::npos);
    page(u"b.html", u"Two");
    page(u"c.html", u"Three");
    // The report is made a second time on a grown list, which must count all three titles afresh
    // and not add to the earlier 1.
    EXPECT_NE(report(1).find(u"(out of 3 titles extracted)</li>"), std::u16string::npos);
    EXPECT_EQ(job->dupTitleGroups, 0);
    // Only modes 1 and 2 have a report, and another number raises an exception. Called directly
    // with the arguments below, the helper raises one as well.
    EXPECT_THROW(job->reports_CompileDup_Work(3), Exception);
    FileStoreW lines;
    EXPECT_THROW(job->reports_CompileDup_Aux(0, lines, 0, 1), Exception);
}

TEST_F(Duplicates, TargetsRedirectedToOneAddressCountOnce) {
    Target* first = page(u"http://example.org/old", u"Same");
    Target* second = page(u"http://example.org/other", u"Same");
    for (Target* t : {first, second}) {
        // Both requests ended at the same location although the targets were named differently, so
        // they stand for one page.
        t->request = std::make_unique<fileinfoextraclass>();
        t->request->location.setString(u"http://example.org/new");
    }
    page(u"http://example.org/NEW", u"same");  // another address: case counts in addresses
    job->optionFlags2 = batchwizclass::kOption2DuplicateTitles;
    // Records are matched by their final address, which is known only through the request. That is
    // why this step has to run before the requests are released below.
    job->reports_Begin();  // matched while the requests are still there
    first->request.reset();
    second->request.reset();
    // Three records were added and one redirected duplicate is gone. The check is fatal because
    // the next lines index the list.
    ASSERT_EQ(job->pageVariables.inarray, 2u);
    // The list is now sorted by address ("NEW" before "new"), the first record of an address kept.
    EXPECT_EQ(job->pageVariables[1]->target, first);
    EXPECT_EQ(job->pageVariables[0]->target->text.view(), u"http://example.org/NEW");
    // The two remaining titles, "Same" and "same", still form a group because case is ignored in
    // titles though not in addresses. The list shows a target's own name, not the address it was
    // redirected to.
    const std::u16string text = report(1);
    EXPECT_NE(text.find(u"Duplicate Page Titles (1)"), std::u16string::npos);
    EXPECT_NE(text.find(pieces({u"     <li><a href=\"http://example.org/NEW\">http://example.org/NEW</a></li>",
                                u"     <li><a href=\"http://example.org/old\">http://example.org/old</a></li>",
                                u"    </ul>"})),
              std::u16string::npos)
        << utf16ToUtf8(text);
}

TEST_F(Duplicates, HostileTitlesAndNamesAreEscaped) {
    // A title of about a million characters exercises the length as well as the escaping. The
    // replaced start holds markup, a control character, half of a surrogate pair and an entity
    // written out as text.
    std::u16string huge(1u << 20, u'x');
    huge.replace(0, 40, u"<script>\"x\"</script>\x0007\xD800&amp;tail ");
    page(u"a\"><script>.html", huge.c_str());
    // A second page with the same title is needed, because only titles of a group are printed.
    page(u"b.html", huge.c_str());
    const std::u16string text = report(1);
    EXPECT_EQ(text.find(u"<script"), std::u16string::npos);
    // The control character and the lone surrogate each become "?", hence two of them. The entity
    // counts as plain characters, so its ampersand is escaped again and "&amp;" is written as
    // "&amp;amp;". The quotes in the title remain.
    EXPECT_NE(text.find(u"Title: \"&lt;script&gt;\"x\"&lt;/script&gt;??&amp;amp;tail xxx"), std::u16string::npos);
    // The name is used in an attribute, where a raw quote would end the href early, so its quotes
    // are written as entities.
    EXPECT_NE(text.find(u"<a href=\"a&quot;&gt;&lt;script&gt;.html\">a&quot;&gt;&lt;script&gt;.html</a>"),
              std::u16string::npos);
}

TEST_F(Duplicates, OneHundredThousandTargetsWithOneTitleAreOneGroup) {
    constexpr int kCount = 100000;
    // Even numbers get "SAME" and odd ones "Same". The address t0 sorts first and is even, so the
    // group must be headed "SAME".
    for (int i = 0; i < kCount; ++i) page(u"t" + utf8ToUtf16(std::to_string(i)), i % 2 ? u"Same" : u"SAME");
    const std::u16string text = report(1);
    EXPECT_EQ(job->dupTitleGroups, 1);
    EXPECT_NE(text.find(u"Title: \"SAME\""), std::u16string::npos);
    // Items sorted by their characters: "t0", "t1", "t10", ...
    EXPECT_NE(text.find(pieces({u"     <li><a href=\"t0\">t0</a></li>", u"     <li><a href=\"t1\">t1</a></li>",
                                u"     <li><a href=\"t10\">t10</a></li>"})),
              std::u16string::npos);
}

// Calls the grouping without a job or a report, on texts given by index.
TEST(PageTextGroups, GroupsIgnoreCaseAndKeepInputOrderWithinARun) {
    const StrStoreW a(u"Beta"), b(u"alpha"), c(u"BETA"), d(u"gamma"), e(u"beta");
    const StrStoreW* texts[] = {&a, nullptr, &b, &c, nullptr, &d, &e};
    PageTextGroups groups;
    groupPageTextsNoCase(texts, groups);
    // The order lists indexes: alpha is 2, the three spellings of beta are 0, 3 and 6 in input
    // order, gamma is 5, and the null texts 1 and 4 come last.
    EXPECT_EQ(groups.order, (std::vector<std::uint32_t>{2, 0, 3, 6, 5, 1, 4}));
    EXPECT_EQ(groups.withText, 5u);
    // A group is a start position in the order and a length, so {1, 3} covers the entries 0, 3 and
    // 6. Single texts make no group, and nulls are not counted in withText.
    EXPECT_EQ(groups.groups, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 3}}));
    // The result object is reused, so an empty input has to clear what the previous call left in
    // it.
    groupPageTextsNoCase({}, groups);
    EXPECT_TRUE(groups.order.empty());
    EXPECT_TRUE(groups.groups.empty());
}

}  // namespace
