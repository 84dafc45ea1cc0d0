// batchreports_test.cpp - tests of the job's HTML report: the page frame (head, style sheet, page links,
// navigation line, footer, scripts), compiling and writing single-page and multiple-page reports, write failures,
// the progress lines and opening the finished report.
#include "batch/batchreportstyle.h"
#include "batch/batchwizardjobclass.h"

#include "core/char16.h"
#include "platform/ui/modalreply.h"
#include "program/batchwizclass.h"
#include "program/prgclass.h"
#include "batch/batchjobclock.h"
#include "batch/tbatchjobthread.h"
#include "engine/include/zolengine_ids.h"
#include "program/enginebinding.h"
#include "program/volatileclass.h"
#include "tests/batch/batchjobtestsupport.h"
#include "tests/script/scripttestsupport.h"
#include "tests/testsupport/fakexdgopen.h"
#include "tests/testsupport/guitest.h"
#include "tests/testsupport/makerhost.h"
#include "tests/testsupport/processguards.h"
#include "tests/testsupport/programtest.h"
#include "tests/testsupport/tempfolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using Job = BatchWizardJobClass;
using Target = BatchWizTargetClass;

// Reads in binary so that CR LF and the byte-order mark reach the checks as they lie on disk. A
// file that cannot be opened gives an empty string and no error, so callers that compare against a
// data file first make sure the text is not empty.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The lines of a report file, which must start with one byte-order mark and end every line with CR LF.
std::vector<std::string> reportLines(const fs::path& file) {
    std::string bytes = readBytes(file);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << file << ": byte-order mark";
    // The search starts at offset 3, behind the expected mark. A page is written in several
    // slices, and a slice that was appended with a mark of its own would show up here.
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF", 3), std::string::npos) << file << ": one byte-order mark only";
    // The mark is taken off only when it is there: the expectations above do not stop the helper,
    // and cutting three bytes blindly would spoil the first line of a file that lacks it.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Splits on the CR LF pair alone. A tail without the pair is reported and dropped, because
        // without the break the next position would be computed from npos. A CR or LF left inside
        // a piece is then a bare one by construction, which the check on the line relies on.
        const std::size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << file << ": the last line ends with CR LF";
        if (end == std::string::npos) break;
        const std::string line = bytes.substr(at, end - at);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << file << ": a bare line break in " << line;
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

// Puts plain "\n" back between the lines, so that expected texts can be written without CR. The
// last line gets one too: a whole page ends with "</html>\n" here, although the last element of
// the vector is "</html>".
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

/// The items of a page-links bar: "caption>href" for a link, "caption" for a plain item.
std::vector<std::string> barItems(const std::u16string& bar) {
    // Two alternatives share one pattern: groups 1 and 2 are the href and caption of a link, group
    // 3 is the caption of a plain item. Whether group 1 took part in the match therefore tells the
    // two kinds apart. The captions are matched non-greedily, as the whole bar is one line and a
    // greedy match would run on to its last closing tag.
    static const std::regex item(
        R"re(<a href="([^"]*)"><span class="navbarlink">(.*?)</span></a>|<span class="navbarnolink">(.*?)</span>)re");
    const std::string text = utf16ToUtf8(bar);
    std::vector<std::string> items;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        items.push_back(m[1].matched ? m[2].str() + ">" + m[1].str() : m[3].str());
    }
    return items;
}

// The fixture drives a job's report methods directly, without running a job. The host and the
// settings are declared before the job, which is built on both, so they are destroyed after it.
// They also outlive each job that newJob() replaces: shown lines and changed settings carry over
// from one job to the next unless a test resets them.
class Reports : public testing::Test {
protected:
    HeadlessJobHost host;
    batchwizclass settings;
    std::unique_ptr<Job> job;
    FunctionThread controlThread;
    TempFolder folder{"zolreports"};
    // Filled by the job's reportOpener instead of starting a viewer. An empty list therefore means
    // that the report was not opened, and the size tells how often it was.
    std::vector<std::u16string> opened;

    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        settings.optionFlags |= 0x200u;  // verbosity Maximum: every level shown
        settings.optionFlags2 &= ~0x1000u;
        newJob();
    }
    // Replaces the job by a fresh one on the same host and settings. Tests call it again after
    // changing the settings, or between table rows, to drop targets and flags of the earlier job.
    // Whatever a test set on the job itself, such as its report file name or its options, is back
    // at the values given here and must be set again afterwards.
    void newJob() {
        job = std::make_unique<Job>(host, &settings);
        job->controlThread = &controlThread;
        job->reportOpener = [this](const std::u16string& path) { opened.push_back(path); };
        job->jobType = 1;
        // These are the job's own option words, set apart from those in the settings. A test
        // switches to a single page by assigning job->optionFlags directly, whereas a change to
        // settings.optionFlags needs captureSettings() or a new job to be seen.
        job->optionFlags = batchwizclass::kOptionMultiPage;
        job->optionFlags2 = 0;
        // The footer quotes both values ("Created 14 December 2026 at 18:00:00."), so they are
        // fixed to keep the expected pages the same on each run.
        job->setJobVariable(u"startdate", u"14 December 2026");
        job->setJobVariable(u"starttime", u"18:00:00");
        job->setReportFilename(path("report.html"));
    }
    StrStoreW path(const char* name) const { return StrStoreW(utf8ToUtf16(folder.file(name).string()).c_str()); }
    /// A processed target with a section of `lines` lines, given its page as its heading would.
    Target* addTarget(const std::u16string& name, int lines = 2, std::int32_t errors = 1) {
        auto target = std::make_unique<Target>(job.get());
        target->text.setString(name.c_str());
        target->flags |= Target::kPassDone;
        target->errors = errors;
        target->warnings = 0;
        target->reportLines = std::make_unique<FileStoreW>();
        for (int i = 0; i < lines; ++i) {
            const std::u16string line = u"  <p>" + name + u" line " + utf8ToUtf16(std::to_string(i)) + u"</p>";
            target->reportLines->addTextCopy(line, 0);
        }
        // The page is assigned after the error count is set and before the target joins the list,
        // so page numbers follow the order of the addTarget calls. With ten targets a page, the
        // 11th target is the first one on page 2.
        job->reports_AssignPage(*target);
        // The list takes over ownership on the next line. The plain pointer lets a test adjust the
        // target afterwards, and it must not be used once the list is gone.
        Target* raw = target.get();
        job->tempTargets->addPointer(target.release());
        return raw;
    }
    std::vector<std::u16string> shownTexts() {
        // Progress lines can still be held back by the job. Without the flush the host would not
        // have the latest ones, and a count could come out too low.
        job->flushProgressLines();
        std::vector<std::u16string> texts;
        for (const auto& line : host.shown) texts.push_back(line.text);
        return texts;
    }
    int countShown(std::u16string_view part) {
        int count = 0;
        // Counts lines that contain the part, not occurrences: a line that has it twice adds one.
        for (const auto& text : shownTexts()) count += text.find(part) != std::u16string::npos ? 1 : 0;
        return count;
    }
    // The page is 0 for the summary, 1 and up for the numbered pages, or one of the kPage
    // constants for an extra page.
    std::u16string pageLinks(std::int32_t page) {
        StrStoreW out;
        job->reports_WritePageLinks(out, page);
        return out.toU16String();
    }
    // Runs one of the frame writers on an empty text, so the result is exactly what that writer
    // adds and can be compared from its first character.
    std::u16string frameOf(void (Job::*write)(StrStoreW&)) {
        StrStoreW out;
        (job.get()->*write)(out);
        return out.toU16String();
    }
    std::string footer() {
        // The footer goes into the job's shared line buffer, behind whatever an earlier step left
        // there. Clearing it first makes the returned text the footer alone, also on a second call
        // within one test.
        job->reportBuffer().clear();
        job->reports_WriteFooter();
        StrStoreW text;
        job->reportBuffer().joinLines(text, 0);
        return utf16ToUtf8(text.view());
    }
};

// ---- the page frame ----

TEST_F(Reports, PageLinksShowAWindowAroundThePageWithMiddleLinks) {
    // 20 numbered pages: 191 targets at 10 a page.
    job->reportedTargets = 191;
    const std::string S = "&#x2009;&bull;&#x2009;";
    auto link = [](const std::string& href, const std::string& caption) {
        return "<a href=\"" + href + "\"><span class=\"navbarlink\">" + caption + "</span></a>";
    };
    auto plain = [](const std::string& caption) { return "<span class=\"navbarnolink\">" + caption + "</span>"; };
    // Page 10 has a window of three pages to each side, 7 to 13. On either side a middle link
    // shortens the way to the ends: 7 / 2 = 3 below, and 17 above, halfway between 13 and 20
    // (16.5) rounded up. Prev and Next are the neighbours 9 and 11.
    std::string expected = "  <p class=\"navbar\">20 page report: " + link("report9.html", "&laquo;&nbsp;Prev") + S +
                           link("report.html#top", "Summary") + S + link("report1.html", "First") + S +
                           link("report3.html", "3") + S;
    for (int i = 7; i <= 13; ++i)
        expected += (i == 10 ? plain("10") : link("report" + std::to_string(i) + ".html", std::to_string(i))) + S;
    expected += link("report17.html", "17") + S + link("report20.html", "Last&nbsp;(20)") + S +
                link("report11.html", "Next&nbsp;&raquo;") + "</p>";
    EXPECT_EQ(utf16ToUtf8(pageLinks(10)), expected);

    using Items = std::vector<std::string>;
    // The window keeps its seven pages at the ends of the report: for page 1 it is 1 to 7 instead
    // of 1 to 4. The first item is plain because page 1 does not link to itself, so the summary's
    // list below puts in a linked "1" and takes the rest from the second item on.
    const Items window1to7 = {"1", "2>report2.html", "3>report3.html", "4>report4.html", "5>report5.html",
                              "6>report6.html", "7>report7.html"};
    // Prev of page 1 leads to the summary file, and First is plain as this is the first page. No
    // middle link stands below the window since it starts at 1; above it comes 14, halfway between
    // 7 and 20 rounded up.
    Items page1 = {"&laquo;&nbsp;Prev>report.html", "Summary>report.html#top", "First"};
    page1.insert(page1.end(), window1to7.begin(), window1to7.end());
    page1.insert(page1.end(), {"14>report14.html", "Last&nbsp;(20)>report20.html", "Next&nbsp;&raquo;>report2.html"});
    EXPECT_EQ(barItems(pageLinks(1)), page1);

    // The summary counts as the page before page 1: it has no Prev, its own item is plain and its
    // Next is page 1.
    Items summary = {"&laquo;&nbsp;Prev", "Summary", "First>report1.html", "1>report1.html"};
    summary.insert(summary.end(), window1to7.begin() + 1, window1to7.end());
    summary.insert(summary.end(), {"14>report14.html", "Last&nbsp;(20)>report20.html", "Next&nbsp;&raquo;>report1.html"});
    EXPECT_EQ(barItems(pageLinks(0)), summary);

    // The first three items are skipped: Prev, Summary and First. The window of the last page is
    // 14 to 20, again seven wide, so the lower middle link is 14 / 2 = 7, and Last and Next are
    // plain.
    const Items last = barItems(pageLinks(20));
    EXPECT_EQ(std::vector<std::string>(last.begin() + 3, last.end()),
              (Items{"7>report7.html", "14>report14.html", "15>report15.html", "16>report16.html", "17>report17.html",
                     "18>report18.html", "19>report19.html", "20", "Last&nbsp;(20)", "Next&nbsp;&raquo;"}));

    // The job reads the copy of the settings it took: each change is taken again.
    settings.reportNavSpread = 0;
    job->captureSettings();
    // Index 3 is the first item behind Prev, Summary and First. With a spread of 0 the window is
    // the page alone. A window that starts at 5 is too near the front for a lower middle link, so
    // the page itself comes next and then 13, halfway between 5 and 20 rounded up.
    EXPECT_EQ(barItems(pageLinks(5))[3], "5");
    EXPECT_EQ(barItems(pageLinks(5))[4], "13>report13.html");
    EXPECT_EQ(barItems(pageLinks(8))[3], "4>report4.html");  // a middle link to lo / 2 once lo is 6 or more
    EXPECT_EQ(barItems(pageLinks(0))[3], "1>report1.html");
    EXPECT_EQ(barItems(pageLinks(0))[4], "11>report11.html");
    settings.reportNavSpread = -4;  // counts as 0
    job->captureSettings();
    // The seven are Prev, Summary, First, 5, 13, Last and Next, the same bar as for a spread of 0.
    EXPECT_EQ(barItems(pageLinks(5)).size(), 7u);
    settings.reportNavSpread = 2000000000;  // a huge spread: every page, no endless widening
    job->captureSettings();
    // Three items in front, all 20 pages and two behind. With every page in the window no middle
    // link is left. A spread near the top of the 32-bit range must also not overflow when it is
    // added to the page number.
    EXPECT_EQ(barItems(pageLinks(5)).size(), 3u + 20u + 2u);
}

// The report's file name is the user's: in an href it is percent-encoded, so a quote, "&" and angle brackets
// cannot end or change the attribute, and "#", "?" and "%" stay part of the name instead of starting a fragment
// or a query or an escape.
TEST_F(Reports, PageLinksEncodeTheReportsFileName) {
    // The hrefs are written out by hand, not computed, so a mistake in the encoder cannot repeat
    // itself in the expectation. In page 2's name the number stands before the extension:
    // "r#1?x=%41 b.html" becomes "r#1?x=%41 b2.html" and is encoded after that.
    struct Case {
        const char* file;
        const char16_t* first;   ///< the summary's href, with its anchor
        const char16_t* second;  ///< page 2's href
    };
    const Case cases[] = {
        {"a&b\"<c>.html", u"a%26b%22%3Cc%3E.html#top", u"a%26b%22%3Cc%3E2.html"},
        {"r#1?x=%41 b.html", u"r%231%3Fx%3D%2541%20b.html#top", u"r%231%3Fx%3D%2541%20b2.html"},
        {"plain-report_v1.html", u"plain-report_v1.html#top", u"plain-report_v12.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        job->setReportFilename(path(c.file));
        // Fifteen targets at ten a page make two numbered pages, so the bar of page 1 holds a link
        // to page 2 to look at. The summary's link carries "#top" behind the encoded name, where
        // the "#" must stay a real one.
        job->reportedTargets = 15;
        const std::u16string links = pageLinks(1);
        EXPECT_NE(links.find(u"href=\"" + std::u16string(c.first) + u"\""), std::u16string::npos)
            << utf16ToUtf8(links);
        EXPECT_NE(links.find(u"href=\"" + std::u16string(c.second) + u"\""), std::u16string::npos)
            << utf16ToUtf8(links);
    }
    StrStoreW href;
    // A text that starts with "#" is taken as an anchor and not as a file name, so its "#" is
    // kept, unlike the one inside a name above, which became %23.
    Job::reportHref(href, StrStoreW(u"#importantmsgs"));
    EXPECT_EQ(href.toU16String(), u"#importantmsgs") << "an anchor of the same page stays as it is";
}

TEST_F(Reports, PageLinksOfSmallReportsExtraPagesAndSinglePage) {
    job->reportedTargets = 1;  // one numbered page
    EXPECT_EQ(barItems(pageLinks(1)), (std::vector<std::string>{"&laquo;&nbsp;Prev>report.html",
                                                                "Summary>report.html#top", "First", "1",
                                                                "Last&nbsp;(1)", "Next&nbsp;&raquo;"}));
    EXPECT_NE(pageLinks(1).find(u"1 page report: "), std::u16string::npos);

    // Extra pages: Next follows the chain of pages, never to the master link report without its file.
    job->reportedTargets = 25;
    // With 25 targets there are three numbered pages. The bar of an extra page links onward along
    // the extra pages and not back into the numbered ones. After the important messages the chain
    // ends, until the master link report is both asked for by its option and has a link check to
    // report on.
    EXPECT_EQ(barItems(pageLinks(Job::kPageDuplicateTitles)).back(), "Next&nbsp;&raquo;>report_imsgs.html");
    EXPECT_EQ(barItems(pageLinks(Job::kPageImportantMessages)).back(), "Next&nbsp;&raquo;");
    job->optionFlags2 = batchwizclass::kOption2MasterLinkReport;
    job->setLinkCheck(1);
    EXPECT_EQ(barItems(pageLinks(Job::kPageImportantMessages)).back(), "Next&nbsp;&raquo;>report_MLR.html");
    EXPECT_EQ(barItems(pageLinks(Job::kPageMasterLinks)).back(), "Next&nbsp;&raquo;");
    EXPECT_EQ(barItems(pageLinks(Job::kPageMasterLinks))[0], "&laquo;&nbsp;Prev");

    // Without numbered pages the bar shrinks to a sentence without links. A single-page report,
    // set up two lines further on, has no bar at all.
    job->reportedTargets = 0;
    EXPECT_EQ(pageLinks(0), u"  <p class=\"navbar\">0 page report (summary page only)</p>");
    job->optionFlags = 0;
    EXPECT_EQ(pageLinks(0), u"");
}

TEST_F(Reports, NavigationLineLinksTheSummaryAndTheExtraParts) {
    FileStoreW lines;
    // The second argument is a set of bits for the extra parts, not a page number. With 0 on a
    // multiple-page report the line links back to the summary file.
    job->reports_WriteNavigation(&lines, 0);
    job->optionFlags = 0;
    // On a single page there is no summary file to go back to. Bits 1 and 2 add the links to the
    // master link report and the important messages, both as anchors of the same page.
    job->reports_WriteNavigation(&lines, 1 | 2);
    // A null list is accepted and adds nothing: the expected text below holds just the two
    // paragraphs of the calls before.
    job->reports_WriteNavigation(nullptr, 0);
    StrStoreW text;
    lines.joinLines(text, 0);
    // Each line is one piece: an empty line, the paragraph, an empty line.
    EXPECT_EQ(text.view(),
              u"\n  <p class=\"reportfooter\">[ <a href=\"report.html#top\">Summary</a> ] [ <a href=\"#top\">To the "
              u"top</a> ]</p>\n\n\n  <p class=\"reportfooter\">[ <a href=\"#masterlinkreport\">Master Link Report</a> ] "
              u"[ <a href=\"#importantmsgs\">Important Messages Report</a> ] [ <a href=\"#top\">To the top</a> ]</p>"
              u"\n");
}

TEST_F(Reports, HeadCarriesTheBuiltInStyleBlockOrTheCopiedStyleSheet) {
    const std::string golden = readBytes(fs::path(ZOL_BATCH_TEST_DATA) / "reportstyle.golden");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(utf16ToUtf8(reportStyleBlock()), golden);
    // Ties the two forms of the style together: the block in the head is the style sheet with each
    // line indented by three more spaces, inside a style element. The "." in the pattern does not
    // match a line break, so empty lines stay empty and get no trailing spaces.
    EXPECT_EQ("  <style type=\"text/css\">\n" + std::regex_replace(utf16ToUtf8(reportStyleSheet()),
                                                                   std::regex("(^|\n)(.)"), "$1   $2") +
                  "  </style>\n",
              golden);

    // The page is compiled before the header is asked for, since the heading names the current
    // page ("[Page 3]"). reportHeadWritten is then put back to 0, the state of a page that has no
    // head yet, before the header is written by a direct call.
    job->currentReportPage = 3;
    job->reports_CompilePage();
    job->reportHeadWritten = 0;
    const MakerHostGuard host(u"maker.example");  // the head names the maker's home page
    const std::string head = utf16ToUtf8(frameOf(&Job::reports_WriteHeader));
    EXPECT_EQ(head.rfind("<!DOCTYPE html>\n\n<!-- Created by Zolvane v16.03 (16.0304). Visit ", 0), 0u);
    EXPECT_NE(head.find("  <title>Ruzoz Adurod Report - Zolvane</title>\n" + golden + " </head>\n <body>\n"
                        "  <h1 class=\"title\"><a id=\"top\">[Page 3] Ruzoz Adurod Report</a></h1>\n\n"
                        "  <div id=\"customareatop\"><!-- user customization area --></div>\n"),
              std::string::npos)
        << head;

    // With this flag set the head links the copied style sheet in place of the built-in block, and
    // the test expects no style element beside it. The file name has a quote in it, which must
    // arrive as %22 so that it does not end the href attribute.
    job->runFlags.fetch_or(Job::kRunExternalCss);
    job->reportCssPath.setString(u"my\"report.css");
    job->currentReportPage = Job::kPageImportantMessages;
    job->reports_CompilePage();
    const std::string external = utf16ToUtf8(frameOf(&Job::reports_WriteHeader));
    EXPECT_NE(external.find("  <link rel=\"stylesheet\" href=\"my%22report.css\" type=\"text/css\">\n </head>"),
              std::string::npos);
    EXPECT_EQ(external.find("<style"), std::string::npos);
    EXPECT_NE(external.find("[Important Messages Report] Ruzoz"), std::string::npos);
}

TEST_F(Reports, ListNamesAndTitlesAreEscapedInTheFrame) {
    struct Case {
        const char16_t* name;
        const char* title;
    };
    const Case cases[] = {
        {u"a&b.lst", "<title>Ruzoz Adurod Report for a&amp;b.lst - Zolvane</title>"},
        {u"</title><script>alert(\"x\")</script>.lst",
         "<title>Ruzoz Adurod Report for &lt;/title&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;.lst - "
         "Zolvane</title>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        job->targetListName.setString(c.name);
        // The frame uses a ready escaped copy of the list name. Setting the plain name does not
        // refresh that copy, so the test does it by hand; otherwise the title and the footer would
        // not show the new name.
        StrStoreW::escapeHtml(job->targetListNameHtml, job->targetListName, nullptr, 0);
        job->currentReportPage = Job::kPageSingle;
        job->reportHeadWritten = 0;
        job->reports_CompilePage();
        const std::string head = utf16ToUtf8(frameOf(&Job::reports_WriteHeader));
        EXPECT_NE(head.find(c.title), std::string::npos) << head;
        // The frame has no scripts of its own in this setup, so a "<script" here could come from
        // nowhere but the list name.
        EXPECT_EQ(head.find("<script"), std::string::npos);
        const std::string end = footer();
        EXPECT_NE(end.find("  Target list: " + utf16ToUtf8(job->targetListNameHtml.view()) + "<br>"),
                  std::string::npos);
        EXPECT_EQ(end.find("<script"), std::string::npos);
    }
}

TEST_F(Reports, FooterIsTheDefaultTheUsersOrNoneWithExtraTextAndScripts) {
    const MakerHostGuard host(u"maker.example");  // the default footer links the maker's home page
    std::string end = footer();
    EXPECT_EQ(end.rfind("\n\n<!-- Begin default footer (can be changed in the Ruzoz Adurod Options) -->\n"
                        "  <p class=\"footer\">Report created by <a href=\"",
                        0),
              0u)
        << end;
    EXPECT_NE(end.find("\">Zolvane v16.0304</a>.<br>\n  Created 14 December 2026 at 18:00:00. "), std::string::npos);
    EXPECT_EQ(end.find("Target list:"), std::string::npos);
    EXPECT_TRUE(end.ends_with("</p>\n<!-- End default footer -->\n\n </body>\n</html>")) << end;
    EXPECT_EQ(end.find("<script"), std::string::npos) << "no scripts by default";

    // The user's footer goes in unchanged, markup and replacement characters included; empty gives no paragraph.
    job->setArrayString(u"report", u"footer", u"<p class=\"mine\">\uFFFD &copy;</p>");
    job->setArrayString(u"report", u"footer2", u"<p>two</p>");
    // The list options are global to the program. They are taken away again right after the footer
    // has been made, so that no later test sees these scripts, and the job then captures the
    // settings without them.
    setCurrentListOptions(std::make_unique<batchwizclass2>());
    // Entries are separated by semicolons, spaces around them are cut and empty ones are skipped:
    // four pieces give three tags. The last entry tries to close the attribute and must come out
    // with its quote and brackets escaped.
    currentListOptions()->reportScripts.setString(u" one.js ; ;two.js ;x\"><script>y.js");
    job->captureSettings();
    // The script tags are made once and kept for all pages. Without dropping the kept block, the
    // footer would show the tags of the earlier call and not those of the new settings.
    job->reportScriptsBlock.reset();
    end = footer();
    setCurrentListOptions(nullptr);
    job->captureSettings();
    EXPECT_EQ(end, "\n<p class=\"mine\">\xEF\xBF\xBD &copy;</p>\n\n<p>two</p>\n\n  <script src=\"one.js\"></script>\n"
                   "  <script src=\"two.js\"></script>\n  <script src=\"x&quot;&gt;&lt;script&gt;y.js\"></script>\n"
                   "\n </body>\n</html>");

    job->setArrayString(u"report", u"footer", u"");
    job->setArrayString(u"report", u"footer2", u"");
    job->reportScriptsBlock.reset();
    EXPECT_EQ(footer(), "\n\n\n </body>\n</html>");
}

TEST_F(Reports, ScriptsOptionDefaultAndOpenDocumentRuns) {
    struct Case {
        const char16_t* listScripts;  // null: no list options
        std::uint32_t runMode;
        const char16_t* defaults;
        const char* tags;
    };
    // "(default)" in the list options stands for the scripts of the settings, and without list
    // options there are none, whatever the settings say. In run mode 1 the list's scripts are
    // ignored and those of the settings count. There "(default)" refers to nothing further, so it
    // gives no tag instead of a file of that name.
    const Case cases[] = {
        {u"(default)", 0, u"", ""},
        {u"(default)", 0, u"https://example.org/a.js", "  <script src=\"https://example.org/a.js\"></script>\n"},
        {nullptr, 0, u"https://example.org/a.js", ""},
        {u"list.js", 1, u"doc.js", "  <script src=\"doc.js\"></script>\n"},
        {u"list.js", 1, u"(default)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tags);
        if (c.listScripts) {
            setCurrentListOptions(std::make_unique<batchwizclass2>());
            currentListOptions()->reportScripts.setString(c.listScripts);
        }
        settings.defaultScripts.setString(c.defaults);
        job->captureSettings();
        job->runMode = c.runMode;
        job->reportScriptsBlock.reset();
        EXPECT_EQ(utf16ToUtf8(job->reports_WriteScripts().view()), c.tags);
        setCurrentListOptions(nullptr);
    }
}

TEST_F(Reports, UserVariablesGiveTextsAndNumbers) {
    // The values are set by a user function, as a user's script would do it, so the test covers an
    // integer, a floating-point number and a nested array coming from the interpreter.
    job->interpreter.program = tokenized(u"function f() { $_JOB['n'] = 12; $_JOB['report']['d'] = 1.5; "
                                         u"$_JOB['report']['a'][0] = 'x'; }");
    job->functionsLoaded = 1;
    ASSERT_TRUE(job->callUserFunction(u"f", -1, nullptr, 0));
    StrStoreW out(u"x");
    // appendUserVariable adds to the text that is there, and a missing variable adds nothing: "x"
    // becomes "x12" and stays so.
    job->appendUserVariable(u"n", out);
    job->appendUserVariable(u"missing", out);
    EXPECT_EQ(out.view(), u"x12");
    // getUserVariable replaces the text, so nothing of "x12" remains, and a floating-point value
    // comes with six decimals. An array has no text form and counts as not found, like a missing
    // key or a missing array, and the text is empty after the failed calls.
    EXPECT_TRUE(job->getUserVariable(u"report", u"d", out));
    EXPECT_EQ(out.view(), u"1.500000");
    EXPECT_FALSE(job->getUserVariable(u"report", u"a", out));
    EXPECT_FALSE(job->getUserVariable(u"report", u"missing", out));
    EXPECT_FALSE(job->getUserVariable(u"nothere", u"d", out));
    EXPECT_EQ(out.view(), u"");
}

// ---- compiling and writing ----

TEST_F(Reports, MultiplePageReportWritesSummaryAndNumberedPagesInSlices) {
    // At ten targets a page, t0 to t9 go to page 1, t10 to t19 to page 2 and t20 to t24 to page 3.
    // The checks of page 2 look at both borders: t9 and t20 must be absent, t10 and t19 present.
    for (int i = 0; i < 25; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)));
    job->reports_Create();

    for (const char* name : {"report.html", "report1.html", "report2.html", "report3.html"})
        EXPECT_TRUE(fs::exists(folder.file(name))) << name;
    EXPECT_FALSE(fs::exists(folder.file("report4.html")));
    EXPECT_EQ(job->reportTargetsCounted, 25);
    // The section lines are the bulky part of a target. The targets stay in the list after the
    // report, but their lines are freed once written, so they cannot be read or written a second
    // time.
    for (Target* target : *job->tempTargets) EXPECT_FALSE(target->reportLines) << "sections are released";

    const auto page2 = reportLines(folder.file("report2.html"));
    const std::string text = joined(page2);
    EXPECT_NE(text.find("<title>Ruzoz Adurod Report - Zolvane</title>"), std::string::npos);
    EXPECT_NE(text.find("[Page 2] Ruzoz Adurod Report</a></h1>"), std::string::npos);
    EXPECT_NE(text.find("  <p class=\"navbar\">3 page report: "), std::string::npos);
    EXPECT_NE(text.find("  <h2><a id=\"validationreports\">Validation Reports</a></h2>"), std::string::npos);
    EXPECT_EQ(text.find("<p>t9 line"), std::string::npos);
    EXPECT_NE(text.find("<p>t10 line 0</p>\n  <p>t10 line 1</p>\n\n\n  <p class=\"reportfooter\">[ <a "
                        "href=\"report.html#top\">Summary</a> ] [ <a href=\"#top\">To the top</a> ]</p>\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("<p>t19 line 1</p>"), std::string::npos);
    EXPECT_EQ(text.find("<p>t20 line"), std::string::npos);
    EXPECT_EQ(page2.back(), "</html>");
    const auto summary = joined(reportLines(folder.file("report.html")));
    EXPECT_NE(summary.find("[Summary Page] Ruzoz Adurod Report"), std::string::npos);
    EXPECT_NE(summary.find("<span class=\"navbarnolink\">Summary</span>"), std::string::npos);

    const auto texts = shownTexts();
    EXPECT_EQ(texts.front(), u"Creating report (this could take awhile for large jobs)...");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const auto& t) { return t.starts_with(u"Report created in ") && t.ends_with(u"."); }));
    EXPECT_EQ(opened, std::vector<std::u16string>{path("report.html").toU16String()});
    ASSERT_NE(job->lastReportFile(), nullptr);
    EXPECT_EQ(job->lastReportFile()->view(), path("report.html").view());
    EXPECT_EQ(job->jobFlags.load() & Job::kJobWritingReport, 0u);
}

TEST_F(Reports, PagesWithoutReportableTargetsAreNotWrittenButStillLinked) {
    settings.optionFlags |= batchwizclass::kOptionErrorsOnly;
    job->captureSettings();
    for (int i = 0; i < 30; ++i) {
        // The targets t10 to t19 have no errors, so with errors only page 2 has nothing to show.
        // It is not written, but its number is not given to the next page: t20 to t29 stay on page
        // 3.
        Target* target = addTarget(u"t" + utf8ToUtf16(std::to_string(i)), 2, /*errors=*/i / 10 == 1 ? 0 : 1);
        // The two flags are changed after the pages were assigned. t25 still counts, but its
        // section is left out of page 3. t26 is not counted, which gives 29 of 30.
        if (i == 25) target->flags2 |= Target::kProcessingFailed;
        if (i == 26) target->flags &= ~Target::kPassDone;  // not processed in this run: not even counted
    }
    job->reports_Create();
    EXPECT_TRUE(fs::exists(folder.file("report1.html")));
    EXPECT_FALSE(fs::exists(folder.file("report2.html")));
    EXPECT_TRUE(fs::exists(folder.file("report3.html")));
    EXPECT_EQ(job->reportTargetsCounted, 29);
    const std::string page3 = joined(reportLines(folder.file("report3.html")));
    EXPECT_NE(page3.find("<a href=\"report2.html\"><span class=\"navbarlink\">&laquo;&nbsp;Prev"), std::string::npos);
    EXPECT_EQ(page3.find("t25 line"), std::string::npos);
    EXPECT_NE(page3.find("t27 line"), std::string::npos);
}

TEST_F(Reports, NoTargetsGiveTheSummaryPageOnly) {
    settings.optionFlags &= ~batchwizclass::kOptionOpenReport;
    job->captureSettings();
    job->reports_Create();
    // The folder was empty before, so one entry means that the summary is the single file written.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    const std::string summary = joined(reportLines(folder.file("report.html")));
    EXPECT_NE(summary.find("  <p class=\"navbar\">0 page report (summary page only)</p>\n"), std::string::npos);
    const auto texts = shownTexts();
    EXPECT_EQ(texts.back(), u"No targets were processed.");
    EXPECT_EQ(countShown(u"Report created in"), 0);
    EXPECT_EQ(countShown(u"Report file(s) successfully written. The option to automatically open the report is not "
                         u"enabled."),
              1);
    EXPECT_TRUE(opened.empty());
}

// A run whose one processed target needs no section (no errors or warnings: it was given no page) still
// processed it, on the single page and across pages alike.
TEST_F(Reports, ACleanTargetCountsAsProcessedWithoutASection) {
    // The braces around the 0 give both list elements the same type, which the loop's initializer
    // list needs. The first round makes a single page, the second a report across pages.
    for (const std::uint32_t pages : {std::uint32_t{0}, batchwizclass::kOptionMultiPage}) {
        SCOPED_TRACE(pages);
        host.shown.clear();
        newJob();
        job->optionFlags = pages;
        // Built by hand instead of with addTarget(), which would give the target section lines and
        // a page. This one has the flag of a finished pass and nothing else, so the count of
        // processed targets cannot rest on sections or pages.
        auto target = std::make_unique<Target>(job.get());
        target->text.setString(u"clean");
        target->flags |= Target::kPassDone;
        target->errors = target->warnings = 0;
        job->tempTargets->addPointer(target.release());
        job->reports_Create();
        EXPECT_EQ(countShown(u"No targets were processed."), 0);
        EXPECT_EQ(countShown(u"Report created in "), 1);
    }
}

TEST_F(Reports, ReportNameWithoutExtensionGivesPagesWithoutOne) {
    job->setReportFilename(path("plain"));
    for (int i = 0; i < 12; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)));
    job->reports_Create();
    // Without an extension there is no place to insert the number before, so it goes to the end of
    // the name.
    for (const char* name : {"plain", "plain1", "plain2"}) EXPECT_TRUE(fs::exists(folder.file(name))) << name;
    EXPECT_NE(joined(reportLines(folder.file("plain1"))).find("<a href=\"plain2\"><span class=\"navbarlink\">2<"),
              std::string::npos);
}

TEST_F(Reports, SinglePageReportHoldsEverySectionAndEndsOnce) {
    job->optionFlags = 0;
    job->optionFlags2 = batchwizclass::kOption2ImportantMessages | batchwizclass::kOption2DuplicateTitles;
    // 1200 lines are more than the 1000 that the job keeps before it writes a slice, so the page
    // is put together from several appends. The count of 3600 lines further down would reveal a
    // slice that was lost or written twice.
    for (int i = 0; i < 3; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)), 1200);
    job->reports_Create();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    const auto lines = reportLines(folder.file("report.html"));
    const std::string text = joined(lines);
    EXPECT_NE(text.find("<h1 class=\"title\"><a id=\"top\">Ruzoz Adurod Report</a></h1>"), std::string::npos);
    // The quote belongs to the search: it finds the end of a class attribute and passes over a
    // rule for the same class name in the style block of the head.
    EXPECT_EQ(text.find("navbar\""), std::string::npos);
    EXPECT_NE(text.find("<p>t2 line 1199</p>\n\n\n  <p class=\"reportfooter\">[ <a href=\"#top\">To the top</a> ]"),
              std::string::npos);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "</html>"), 1);
    EXPECT_EQ(lines.back(), "</html>");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" line ") != l.npos; }),
              3 * 1200)
        << "every section line exactly once, whatever the slices";
    StrStoreW anchor;
    // On a single page an extra part is a place in the same file, so its name is an anchor and not
    // a file such as report_imsgs.html.
    EXPECT_EQ(job->reports_GetFilename(anchor, Job::kPageImportantMessages, true, Job::kReportAnchor).view(),
              u"#importantmsgs");
}

TEST_F(Reports, ProgressLinesCountPagesAndExtras) {
    // The report goes to a missing folder: the error lines between the percentages keep each of them in the log
    // (a percentage replaces the one before only when nothing came between).
    struct Case {
        int targets;
        std::uint32_t options2;
        std::vector<std::u16string> percentages;
    };
    // Fifteen targets make two numbered pages, with the summary three, so one page done is 33.3%.
    // Without targets the summary alone is the whole report. In the second row 66.7% stands beside
    // [1<>2], so the percentage is not simply the quotient of the two numbers in the brackets.
    const Case cases[] = {
        {15, 0, {u"Report pages are 33.3% complete [1<>3]...", u"Report pages are 100.0% complete [3<>3]..."}},
        {1, batchwizclass::kOption2ImportantMessages,
         {u"Report pages are 66.7% complete [1<>2]...", u"Report pages are 100.0% complete [2<>2]..."}},
        {0, 0, {u"Report pages are 100.0% complete [1<>1]..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targets);
        newJob();
        host.shown.clear();
        opened.clear();
        // Must come after newJob(), which sets the usual file name, and before reports_Create(),
        // which writes to it.
        job->setReportFilename(path("missing/report.html"));
        job->optionFlags2 = c.options2;
        for (int i = 0; i < c.targets; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)));
        job->reports_Create();
        std::vector<std::u16string> percentages;
        for (const auto& text : shownTexts())
            if (text.find(u"% complete") != std::u16string::npos) percentages.push_back(text);
        EXPECT_EQ(percentages, c.percentages);
        EXPECT_EQ(host.progressStatus.done, job->reportPageCount);
        EXPECT_EQ(host.progressStatus.value, job->reportPageCount);
        EXPECT_EQ(host.progressStatus.total, -1);
        EXPECT_EQ(host.progressStatus.mode, 128u);
        EXPECT_TRUE(opened.empty()) << "the run goes on to the end, but an incomplete report is never opened";
    }
}

TEST_F(Reports, ReportableTargets) {
    struct Case {
        std::int32_t errors, warnings, badLinks, misspellings;
        std::uint32_t flags2;
        bool errorsOnly, linkCheck, withLinks, spellCheck;
        bool reportable;
    };
    // A clean target is reportable unless the option asks for errors only. Warnings then count
    // like errors, while misspellings and bad links count just when the job checks for them. A
    // failed target or one given up for its media type is left out even with errors. The last two
    // rows show the exception: a failed target with links still has something to report as long as
    // the link check is on.
    const Case cases[] = {
        {0, 0, 0, 0, 0, false, false, false, false, true},
        {0, 0, 0, 0, Target::kProcessingFailed, false, false, false, false, false},
        {3, 0, 0, 0, Target::kGivenUpForMediaType, false, false, false, false, false},
        {0, 0, 0, 0, 0, true, false, false, false, false},
        {0, 2, 0, 0, 0, true, false, false, false, true},
        {0, 0, 0, 4, 0, true, false, false, true, true},
        {0, 0, 0, 4, 0, true, false, false, false, false},
        {0, 0, 2, 0, 0, true, true, false, false, true},
        {0, 0, 2, 0, Target::kProcessingFailed, false, true, true, false, true},
        {0, 0, 2, 0, Target::kProcessingFailed, false, false, true, false, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        Target target(job.get());
        target.errors = c.errors;
        target.warnings = c.warnings;
        target.badLinks = c.badLinks;
        target.misspellings = c.misspellings;
        target.flags2 = c.flags2;
        if (c.withLinks) target.links = std::make_unique<EditorLinkList>();
        // The option is read from the copy that the job took of the settings, so it is set or
        // cleared there for each row and captured again. Link check and job type are set on the
        // job directly.
        settings.optionFlags = c.errorsOnly ? settings.optionFlags | batchwizclass::kOptionErrorsOnly
                                            : settings.optionFlags & ~batchwizclass::kOptionErrorsOnly;
        job->captureSettings();
        job->setLinkCheck(c.linkCheck ? 1 : 0);
        job->jobType = c.spellCheck ? 8 : 1;
        EXPECT_EQ(job->reports_IsReportable(target), c.reportable);
    }
}

TEST_F(Reports, LinkOnlyTargetsGetPagesAfterTheOthers) {
    addTarget(u"first");
    job->setLinkCheck(1);
    // This target has links but no finished validation pass, and it is put in front of the list.
    // It gets its page only in reports_Begin(), after "first" took its place in addTarget(). Both
    // fit on page 1, so there are two reported targets and two pages, the summary and page 1.
    auto linkOnly = std::make_unique<Target>(job.get());
    linkOnly->links = std::make_unique<EditorLinkList>();
    linkOnly->badLinks = 1;
    Target* raw = linkOnly.get();
    job->tempTargets->insertAt(linkOnly.release(), 0);
    job->reports_Begin();
    EXPECT_EQ(raw->reportPage, 1);
    EXPECT_EQ(job->reportedTargets.load(), 2);
    EXPECT_EQ(job->reportPageCount, 2);
}

TEST_F(Reports, FourPageSampleMatchesTheExpectedFiles) {
    // Three targets at one a page: the summary page and pages 1 to 3, compared line by line. With
    // ZOL_WRITE_REPORT_SAMPLE set the files are written into the data folder instead (to review and keep).
    settings.reportsPerPage = 1;
    job->captureSettings();
    const MakerHostGuard host(u"maker.example");  // the pages name the maker's home page
    job->targetListName.setString(u"site&co.lst");
    StrStoreW::escapeHtml(job->targetListNameHtml, job->targetListName, nullptr, 0);
    // Anchors are numbered for the program's life: fixed here, so the files do not depend on the tests run before.
    addTarget(u"first")->reportAnchor.setString(u"p1");
    addTarget(u"second")->reportAnchor.setString(u"p2");
    addTarget(u"third", 3)->reportAnchor.setString(u"p3");
    job->reports_Create();
    const fs::path expected = fs::path(ZOL_BATCH_TEST_DATA) / "reportsample";
    // In this mode the loop skips the comparison, so the test then says nothing about the contents
    // beyond the checks that reportLines() makes on the new files.
    const bool write = std::getenv("ZOL_WRITE_REPORT_SAMPLE") != nullptr;
    for (const char* name : {"report.html", "report1.html", "report2.html", "report3.html"}) {
        SCOPED_TRACE(name);
        const auto actual = reportLines(folder.file(name));
        if (write) {
            fs::create_directories(expected);
            fs::copy_file(folder.file(name), expected / name, fs::copy_options::overwrite_existing);
            continue;
        }
        const auto wanted = reportLines(expected / name);
        ASSERT_FALSE(wanted.empty());
        // Runs to the longer of the two, so missing and extra lines are both found. The two
        // assertions stop the test before either vector is read past its end, and an index that is
        // too large for one is still valid for the other, whose line the message prints.
        for (std::size_t i = 0; i < std::max(actual.size(), wanted.size()); ++i) {
            ASSERT_LT(i, actual.size()) << "missing line " << i + 1 << ": " << wanted[i];
            ASSERT_LT(i, wanted.size()) << "extra line " << i + 1 << ": " << actual[i];
            EXPECT_EQ(actual[i], wanted[i]) << "line " << i + 1;
        }
    }
    EXPECT_FALSE(fs::exists(folder.file("report4.html")));
}

TEST_F(Reports, WithoutTheMakersHostThePagesNameNoAddress) {
    addTarget(u"first");
    job->reports_Create();
    const auto lines = reportLines(folder.file("report.html"));
    ASSERT_FALSE(lines.empty());
    // The loop mostly checks that something is absent, which an empty or cut-off page would
    // satisfy too. Finding the footer's line proves that the part which could name an address was
    // really written.
    bool footer = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("Visit "), std::string::npos) << line;
        EXPECT_EQ(line.find("maker"), std::string::npos) << line;
        if (line.find("Report created by Zolvane v") != std::string::npos) footer = true;
    }
    EXPECT_TRUE(footer);
}

// ---- failures ----

TEST_F(Reports, MissingTemporaryListIsLoggedPerPageAndTheRunGoesOn) {
    // The list is gone before the report starts, as if it had never been made. Two steps run into
    // it; each logs one line with its own number and the report goes on. No write failed, so the
    // report is still opened.
    job->tempTargets.reset();
    job->optionFlags2 = batchwizclass::kOption2DuplicateDescriptions;
    job->reports_Create();
    EXPECT_EQ(countShown(u"2011120606: "), 1);
    EXPECT_EQ(countShown(u"2011020700: "), 1);
    EXPECT_EQ(countShown(u"BatchWizardJobClass::reports_Compile2(): array is NULL"), 2);
    EXPECT_EQ(opened.size(), 1u);
    // On a single page there is no other page to go on with: the same missing list then leaves
    // reports_Compile2() as an exception for the caller.
    job->optionFlags = 0;
    EXPECT_THROW(job->reports_Compile2(), Exception);
}

TEST_F(Reports, VanishedFolderGivesOneLinePerFailedWriteAndTheRunGoesOn) {
    // 150 lines for each target make 1500 on a full page. The seventh target passes 1000 kept
    // lines (7 * 150 = 1050), so page 2 is written in more than one slice and its later slices can
    // fail on their own.
    for (int i = 0; i < 25; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)), 150);
    job->reports_Begin();
    job->currentReportPage = 1;
    job->reports_Compile2();
    ASSERT_TRUE(fs::exists(folder.file("report1.html")));
    // The folder goes away between pages.
    const StrStoreW gone = path("gone/report.html");
    job->setReportFilename(gone);
    job->currentReportPage = 2;
    // The name of the file in progress is emptied so that page 2 starts as a new file under the
    // new report name, not as a further slice of the file before it.
    job->currentReportFile.setString(u"");
    job->reports_Compile2();
    const std::u16string name = path("gone/report2.html").toU16String();
    EXPECT_EQ(countShown(u"*** Error writing report file \"" + name + u"\": No such file or directory. ***"), 1);
    // The heading slice, every target once the kept lines pass 1000, and the page end: one line for each.
    EXPECT_GE(countShown(u"*** Error appending to report file \"" + name + u"\": No such file or directory. ***"), 3);
    for (const auto& line : host.shown) {
        if (line.text.starts_with(u"*** Error")) {
            // The bit 0x200 may or may not be set on a line and is masked out; the rest must be
            // exactly the error flag.
            EXPECT_EQ(line.flags & ~0x200, Job::kLineError);
            EXPECT_EQ(line.level, 1);
        }
    }
    // The summary is tried as well, although page 2 has failed: its own failed write brings the
    // count to two or more.
    job->currentReportPage = 0;
    job->reports_Compile2();
    EXPECT_GE(countShown(u"*** Error writing report file"), 2);
}

// A write that fails as on a full disk would fail for every further page: the report phase stops at the first
// one with one line saying why, keeps no lines, and the incomplete report is not opened.
TEST_F(Reports, AFullDiskStopsTheReportAtTheFirstFailureWithOneLine) {
    settings.optionFlags |= batchwizclass::kOptionOpenReport;
    newJob();
    for (int i = 0; i < 20; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)), 300);
    job->optionFlags2 = batchwizclass::kOption2ImportantMessages;
    {
        // The limit holds within these braces only, so the checks below run without it. Page 1
        // cannot fit: ten targets of 300 lines with at least 20 bytes each are 60000 bytes,
        // without counting the head. It starts well and fails in a later slice, which leaves an
        // incomplete file of at most 40000 bytes.
        FileSizeLimit full(40000);  // the first slices fit, then every write fails as on a full disk
        ASSERT_TRUE(full.active());
        job->reports_Create();
    }
    // The reason is the system's own text for EFBIG, the error of a write beyond the size limit.
    // It is asked for at run time because its wording depends on the system.
    const std::u16string reason = u"\": " + utf8ToUtf16(std::strerror(EFBIG)) +
                                  u". Writing the report stops here: every further report file would fail the "
                                  u"same way. ***";
    std::vector<std::u16string> errors;
    for (const auto& text : shownTexts())
        if (text.starts_with(u"*** Error")) errors.push_back(text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].ends_with(reason)) << utf16ToUtf8(errors[0]);
    EXPECT_NE(errors[0].find(folder.path().u16string()), std::u16string::npos) << "the line names the file";
    EXPECT_TRUE(job->reportWritingStopped);
    EXPECT_EQ(job->reportBuffer().getLineCount(), 0u) << "lines that were tried are not held for ever";
    EXPECT_LE(fs::file_size(folder.file("report1.html")), 40000u);
    EXPECT_FALSE(fs::exists(folder.file("report2.html"))) << "no page is tried after the failure";
    EXPECT_EQ(countShown(u"successfully written"), 0);
    EXPECT_EQ(countShown(u"The report is incomplete: 1 report file write failed (see the errors above). The "
                         u"incomplete report is not opened."),
              1);
    EXPECT_TRUE(opened.empty());

    // A failure of one page alone (a folder that vanished) is not one that every page repeats: the run goes on.
    newJob();
    addTarget(u"t");
    job->setReportFilename(path("gone/report.html"));
    job->reports_Create();
    EXPECT_FALSE(job->reportWritingStopped);
    EXPECT_TRUE(opened.empty());
}

TEST_F(Reports, PipesAndLinksAtPageNamesAreRefusedWithoutWaitingOrFollowing) {
    for (int i = 0; i < 25; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)));
    ASSERT_EQ(::mkfifo(folder.file("report1.html").c_str(), 0600), 0);
    std::ofstream(folder.file("victim.html")) << "the user's page";
    // One link leads to an existing file and one to nowhere. Following the first would overwrite
    // the user's page, following the second would create a new file in an unexpected place.
    fs::create_symlink(folder.file("victim.html"), folder.file("report2.html"));
    fs::create_symlink(folder.file("nowhere.html"), folder.file("report3.html"));
    job->reports_Create();  // must return: a write to the pipe would wait for a reader for good

    EXPECT_EQ(readBytes(folder.file("victim.html")), "the user's page");
    EXPECT_FALSE(fs::exists(folder.file("nowhere.html")));
    // symlink_status looks at the entry itself and not at what it leads to. Refusing also means
    // leaving alone: the pipe and the link are still there and were not replaced by pages.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder.file("report1.html"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.file("report2.html"))));
    EXPECT_EQ(countShown(u"*** Error writing report file \"" + path("report1.html").toU16String() +
                         u"\": it is not a regular file (a pipe, a device or a socket). ***"),
              1);
    for (const char* name : {"report2.html", "report3.html"}) {
        EXPECT_EQ(countShown(u"*** Error writing report file \"" + path(name).toU16String() +
                             u"\": it is a symbolic link, which a report page never follows. ***"),
                  1);
    }
    // Three pages failed, but the closing line about the incomplete report comes once.
    EXPECT_EQ(countShown(u"The report is incomplete: "), 1);
    // The summary page was written all the same.
    EXPECT_NE(joined(reportLines(folder.file("report.html"))).find("</html>"), std::string::npos);
}

TEST_F(Reports, AFileThatIsNotAReportPageIsReplacedOnlyWhenTheUserSaysSo) {
    using Answer = BatchJobHost::OverwriteAnswer;
    struct Case {
        Answer answer;
        bool replaced;
        const char16_t* line;
    };
    const Case cases[] = {
        {Answer::NoUser, false, u"and there is no user to ask whether to replace it. ***"},
        {Answer::Keep, false, u"and the user chose to keep it. ***"},
        {Answer::Replace, true, u"which is not a report page, as the user chose."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // The host is shared by the rounds, so its shown lines and its recorded questions are
        // cleared; otherwise the counts of one answer would include those of the answer before.
        host.shown.clear();
        host.overwriteAsked.clear();
        host.overwriteAnswer = c.answer;
        newJob();
        addTarget(u"t");
        // Written anew in each round, so that the page is a foreign file again whatever the round
        // before did to it.
        std::ofstream(folder.file("report1.html"), std::ios::trunc) << "<p>the user's own page</p>";
        job->reports_Create();
        // The question goes to the host for this one file and just once, even when there is no
        // user: it is the host that answers so.
        EXPECT_EQ(host.overwriteAsked, std::vector<std::u16string>{path("report1.html").toU16String()});
        EXPECT_EQ(readBytes(folder.file("report1.html")) == "<p>the user's own page</p>", !c.replaced);
        EXPECT_EQ(countShown(c.line), 1);
        EXPECT_EQ(countShown(u"The report is incomplete: 1 report file write failed"), c.replaced ? 0 : 1);
        // The summary page is an earlier run's report page: it is replaced without a question.
        EXPECT_NE(joined(reportLines(folder.file("report.html"))).find("</html>"), std::string::npos);
    }
}

TEST_F(Reports, TheWindowsHostAsksThroughTheTaskDialogs) {
    // The headless host replies with a prepared answer. Going back to the base class's method here
    // brings in the real question with its dialog, which the script below answers in the order of
    // its replies.
    struct AskingHost : HeadlessJobHost {
        OverwriteAnswer confirmReportOverwrite(const StrStoreW& name) override {
            return BatchJobHost::confirmReportOverwrite(name);
        }
    } asking;
    ModalReplyScript script;
    script.reply(6);  // Yes
    script.reply(7);  // No
    EXPECT_EQ(asking.confirmReportOverwrite(path("a.html")), BatchJobHost::OverwriteAnswer::Replace);
    EXPECT_EQ(asking.confirmReportOverwrite(path("a.html")), BatchJobHost::OverwriteAnswer::Keep);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[0].caption, u"Zolvane: Replace File");
    EXPECT_NE(script.shown()[0].text.find(path("a.html").toU16String()), std::u16string::npos);
}

TEST_F(Reports, MarkupInTheReportsFileNameStaysTextOnEveryPage) {
    // A valid Linux file name, as it has no slash. It would close an href attribute and start an
    // element if any page wrote it unescaped.
    const char* name = "r\"><img src=x onerror=alert(1)>&.html";
    job->setReportFilename(path(name));
    job->optionFlags2 = batchwizclass::kOption2ImportantMessages;
    for (int i = 0; i < 25; ++i) addTarget(u"t" + utf8ToUtf16(std::to_string(i)));
    job->reports_Create();
    int pages = 0;
    // Goes through whatever files the report made instead of a fixed list, so a page kind that
    // forgets to encode the name is caught too. The count at the end makes sure that the loop saw
    // them all.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string text = readBytes(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        ++pages;
        EXPECT_EQ(text.find("<img"), std::string::npos);
        EXPECT_NE(text.find("r%22%3E%3Cimg"), std::string::npos) << "the name stays in the page links, encoded";
    }
    EXPECT_EQ(pages, 5) << "the summary, three numbered pages and the important messages";
}

TEST_F(Reports, LoneSurrogateInASectionDoesNotLoseThePage) {
    // Half of a surrogate pair has no valid UTF-8 form, so a strict conversion of the section
    // could fail and take the page with it. The hexadecimal escape ends at the "n", which is not a
    // hexadecimal digit; a name starting with a to f would become part of the number.
    addTarget(std::u16string(u"bad\xD800name"));
    job->optionFlags = 0;
    job->reports_Create();
    const std::string text = joined(reportLines(folder.file("report.html")));
    EXPECT_NE(text.find("</html>"), std::string::npos);
    EXPECT_EQ(countShown(u"*** Error"), 0);
}

// ---- opening ----

TEST_F(Reports, OpeningFollowsTheOptionAndTheUserFunction) {
    struct Case {
        bool option;
        const char16_t* script;  // null: no functions
        bool opened;
    };
    // The function finds $obro_open preset from the option: adding 1 to it with the option off
    // opens the report. Setting it to 0 keeps the report closed and removing it counts as yes. In
    // the last row the function sets 1 but then runs unset(5), and the report stays closed as the
    // option says.
    const Case cases[] = {
        {true, nullptr, true},
        {false, nullptr, false},
        {false, u"function onBeforeReportOpen() { unDefine('obro_open'); }", true},
        {true, u"function onBeforeReportOpen() { $obro_open = 0; }", false},
        {false, u"function onBeforeReportOpen() { $obro_open = $obro_open + 1; }", true},
        {false, u"function onBeforeReportOpen() { $obro_open = 1; unset(5); }", false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        opened.clear();
        // The option is changed before newJob(), so the new job starts with it and needs no
        // captureSettings().
        settings.optionFlags = c.option ? settings.optionFlags | batchwizclass::kOptionOpenReport
                                        : settings.optionFlags & ~batchwizclass::kOptionOpenReport;
        newJob();
        if (c.script) {
            job->interpreter.program = tokenized(c.script);
            job->functionsLoaded = 1;
        }
        job->reports_Open();
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u);
        // The last report file is remembered when the report is opened, not when it is merely
        // written, so it stays null in the rows that do not open it.
        EXPECT_EQ(job->lastReportFile() != nullptr, c.opened);
    }
}

// ---- the default style sheet ----

class ReportStyleSheet : public ProgramTest {};

TEST_F(ReportStyleSheet, DefaultIsWrittenOnFirstUseAndNeverOverwritten) {
    start();
    prg->runtimeState->configurationHandle = 0;  // held already: no engine is loaded for the job subtype
    TempFolder data("zolreportcss");
    prg->globalConfig.dataFolder.setString(utf8ToUtf16(data.path().string()).c_str());
    const StrStoreW css(utf8ToUtf16(data.file("batchreporttemplate.css").string()).c_str());
    // The default style sheet is recognised by its place and name in the data folder, which
    // therefore has to be set first. The file does not exist yet at this point.
    EXPECT_TRUE(isDefaultReportStyleSheet(css));
    EXPECT_FALSE(isDefaultReportStyleSheet(StrStoreW(utf8ToUtf16(data.file("other.css").string()).c_str())));

    HeadlessJobHost host;
    batchwizclass settings;
    settings.jobType = 1;
    settings.optionFlags2 &= ~0x04u;
    settings.defaultCssFile = css;
    settings.defaultFooterFile.setString(u"");
    TempFolder reports("zolreportout");
    settings.defaultReportFile.setString(utf8ToUtf16(reports.file("r.html").string()).c_str());
    setCurrentListOptions(std::make_unique<batchwizclass2>());
    {
        // The block ends the job before the files are read and before the next job starts.
        // jobBegin() alone is enough here: it prepares the style sheet without any target being
        // processed.
        Job job(host, &settings);
        job.jobBegin(nullptr, 0);
        EXPECT_NE(job.runFlags.load() & Job::kRunExternalCss, 0u);
    }
    const std::string written = readBytes(data.file("batchreporttemplate.css"));
    EXPECT_EQ(written.rfind("body { background-color: white;", 0), 0u);
    EXPECT_NE(written.find("}\r\n\r\n*.reportfooter { text-align: right; }\r\n"), std::string::npos);
    // The job copies the style sheet next to the report under the report's own name, r.html giving
    // r.css, so the pages can link to it from their own folder.
    EXPECT_EQ(readBytes(reports.file("r.css")), written);

    // Plays a user who edited the file in the data folder. The second job finds it there and must
    // leave it as it is, since writing the default again would lose the user's changes.
    std::ofstream(data.file("batchreporttemplate.css"), std::ios::trunc) << "h1 { color: red; }";
    {
        Job job(host, &settings);
        job.jobBegin(nullptr, 0);
    }
    EXPECT_EQ(readBytes(data.file("batchreporttemplate.css")), "h1 { color: red; }");
    setCurrentListOptions(nullptr);
}

// ---- a whole run ----

/// A clock whose sleeps only move its time on.
class QuickClock : public BatchJobClock {
public:
    // Atomic because the clock can be read and moved on from different threads during a run. The
    // waits add their full length to it at once, so time limits pass without real waiting, and the
    // yield gives the other thread a chance to run in a waiting loop.
    std::atomic<std::uint64_t> now{1000};
    void sleep(std::uint32_t ms) override {
        now += ms;
        std::this_thread::yield();
    }
    std::uint64_t ticks() override { return now.load(); }
    void pump(std::uint32_t ms) override {
        now += ms;
        std::this_thread::yield();
    }
};

class ReportRun : public BatchRunTest {
protected:
    ReportRun() : BatchRunTest("zolreportrun") {}
    HeadlessJobHost host;
    QuickClock clock;

    void SetUp() override {
        // Must come first: the base class sets up the program whose settings the next line
        // changes.
        BatchRunTest::SetUp();
        prg->batchSettings->optionFlags |= 0x10000u;  // the report opened with the desktop
    }
};

TEST_F(ReportRun, AWholeRunWritesItsReportAndOpensItWithTheDesktop) {
    FakeXdgOpen opener;
    opener.install();
    for (const char* name : {"a.html", "b.html"}) {
        // The <b> is never closed, so the validator finds something in each file and both get a
        // section in the report.
        std::ofstream(folder.file(name)) << "<html><body><p><b>x</p></body></html>\n";
        BatchWizTargetClass* added = nullptr;
        ASSERT_EQ(addTargetToList(nullptr, state().batchTargets.get(), utf8ToUtf16(folder.file(name).string()).c_str(),
                                  BatchWizTargetClass::kCreateFile | kAddNoRow, &added),
                  kAddAdded);
    }
    runWholeJob(host, clock);

    const std::string summary = joined(reportLines(folder.file("report.html")));
    EXPECT_NE(summary.find("[Summary Page] Ruzoz Adurod Report"), std::string::npos);
    // Both targets' sections share the one numbered page that the summary links to.
    EXPECT_NE(summary.find("1 page report: "), std::string::npos);
    const std::string page = joined(reportLines(folder.file("report1.html")));
    EXPECT_NE(page.find("a.html"), std::string::npos);
    EXPECT_NE(page.find("b.html"), std::string::npos);
    EXPECT_TRUE(page.ends_with(" </body>\n</html>\n"));
    EXPECT_TRUE(summary.ends_with(" </body>\n</html>\n"));
    std::vector<std::u16string> texts;
    for (const auto& line : host.shown) texts.push_back(line.text);
    // Compares whole lines, unlike countShown(), so a changed number or a missing full stop makes
    // the check fail.
    auto has = [&](std::u16string_view text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
    EXPECT_TRUE(has(u"Creating report (this could take awhile for large jobs)..."));
    EXPECT_TRUE(has(u"Opening HTML report file..."));
    EXPECT_TRUE(has(u"2 targets validated, 2 target reports generated."));
    EXPECT_TRUE(has(u"Report pages are 100.0% complete [2<>2]..."));
    EXPECT_TRUE(opener.ran());
    // The fake opener counts its runs. Exactly one is expected, with the summary page as its
    // argument and not the numbered page that was also written.
    EXPECT_EQ(opener.count(), "1");
    EXPECT_EQ(opener.argument(), folder.file("report.html").string());
    EXPECT_EQ(prg->batchSettings->lastReportFile.view(), utf8ToUtf16(folder.file("report.html").string()));
}

}  // namespace
